// The dialogs every subsystem asks its users through: the pager of a table
// of texts, pick-one-from-a-list, text entry with an on-screen keypad,
// number entry and yes/no.
#pragma once

#include <cstdint>

#include "platform/vcl/vcl.h"

// A control of a dialog form, placed and captioned.
template <class T>
T* dialog_control(TForm* form, const char* name, int left, int top, int width, int height,
                  const char* caption = nullptr) {
  T* c = make_control<T>(form, form, name);
  c->SetBounds(left, top, width, height);
  if (caption) c->Caption = String(caption);
  return c;
}

// A table of texts for the pager, built by its caller; null: an empty column.
struct sText_Line {
  char** columns;
  char* pool;
};
struct sText_Table {
  int32_t line_count;
  int32_t column_count;
  sText_Line* lines;
};

// The pager: one line of the table at a time, stepped with the two images.
class Tdlog_options : public TForm {
 public:
  explicit Tdlog_options(TComponent* AOwner);
  TMemo* Memo;
  TImage *Image2, *Image1;  // left, right
  TBitBtn *BitBtn1, *BitBtn2;  // Cancel, OK
  void Image2Click(TObject* Sender);
  void Image1Click(TObject* Sender);
  void BitBtn1Click(TObject* Sender);
  void BitBtn2Click(TObject* Sender);
};
extern Tdlog_options* dlog_options;

class Tdlog_sel_any : public TForm {
 public:
  explicit Tdlog_sel_any(TComponent* AOwner);
  TLabel* Label1;
  TListBox* any_list;
  TButton* Button1;
  TEdit* Selection;
  TButton* but_ok;
  TBitBtn* BitBtn2;
  void FormActivate(TObject* Sender);
  void any_listClick(TObject* Sender);
  void Button1Click(TObject* Sender);
};
extern Tdlog_sel_any* dlog_sel_any;

class Tdlog_number : public TForm {
 public:
  explicit Tdlog_number(TComponent* AOwner);
  TLabel *lab_1, *lab_2, *lab_3;
  TImage* Image;
  TEdit* Edit;
  TAdvStringGrid* grid_abc;
  TBitBtn* BitBtn1;  // "BS"
  TButton* but_ok;
  TBitBtn* BitBtn2;
  void grid_abcDblClickCell(TObject* Sender, int ARow, int ACol);
  void BitBtn1Click(TObject* Sender);
};
extern Tdlog_number* dlog_number;

extern const sText_Table* options_table;
extern int32_t options_line;
// Also known as `option_chosen`.
extern int32_t options_choice;  // -1 after Cancel, else the line of OK
// Also known as `option_done`.
extern bool options_done;

extern const char* const keypad_letters[4];
constexpr int ASK_TEXT_KEEP = 398;  // characters an entry keeps at most

void open_options_dialog(const char* title, const sText_Table* table);
int32_t select_from_list(const char* caption, const char* unused, const char* const* texts,
                         int32_t count, int32_t* index);
int32_t ask_text(const char* caption, const char* picture, const char* hint, char* text,
                 int32_t limit, wchar_t password);
// 0 on OK with min <= value <= max, 1 on Cancel (the reverse of ask_text).
int32_t ask_number(const char* caption, int32_t* value, int32_t min, int32_t max);
int32_t ask_yes_no(const char* text);
// The keypad's key at (row, column); (-1, -1) is "BS".
void keypad_key(int row, int column);
