/*
 * Asks the user for a choice, a text, a number or a yes or no. The options window pages through a
 * table without blocking its opener and leaves the answer in options_choice and options_done. The
 * list and entry windows run modally, are made at first use and then kept, so select_from_list and
 * ask_text refill them before showing them. ask_number repeats ask_text until the value is in
 * range. The keyboard and the key grid work on the same edit, the grid through keypad_key.
 */
#include "app/shell/dialogs.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "app/shell/basics.h"
#include "app/shell/printing.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/shell/window_texts.h"
#include "shared/lang_text.h"
#include "shared/text_utils.h"

Tdlog_options* dlog_options = nullptr;
Tdlog_sel_any* dlog_sel_any = nullptr;
Tdlog_number* dlog_number = nullptr;

// Borrowed from the caller of open_options_dialog, not copied: the table must stay alive while the
// window can still page through it.
const sText_Table* options_table = nullptr;
int32_t options_line = 0;
// The index of the accepted line, or -1 after Cancel. Read it once options_done is true: opening
// the window resets the flag but not this value.
int32_t options_choice = -1;
bool options_done = false;

// The characters of the key grid, row by row. Each string needs KEYPAD_COLUMNS characters, because
// the grid and keypad_key index it without looking at its length. Row 1, column 2 is C.
const char* const keypad_letters[4] = {"1234567890", "ABCDEFGHIJ", "KLMNOPQRST", "UVWXYZ,.;-"};

namespace {

constexpr int KEYPAD_ROWS = 4, KEYPAD_COLUMNS = 10;
constexpr int KEYPAD_TEXT_MAX = 898;  // the keypad appends below this length

// Shows one table line in the memo, one entry per column that has text. The range check also
// covers an empty table, where paging leaves options_line at -1 or 0.
void show_options_line() {
  if (!options_table || !dlog_options) return;
  if (options_line < 0 || options_line >= options_table->line_count) return;
  memo_prepare(dlog_options->Memo);
  const sText_Line& line = options_table->lines[options_line];
  for (int c = 0; c < options_table->column_count; c++) {
    const char* text = line.columns ? line.columns[c] : nullptr;
    if (!text) continue;
    tracef("%s:%d:%d", "Ask Num", options_line, c);
    memo_add(dlog_options->Memo, text);
  }
}

}  // namespace

// ---------------------------------------------------------------- the pager

Tdlog_options::Tdlog_options(TComponent* AOwner) : TForm(AOwner) {
  dlog_options = this;
  Name = "dlog_options";
  SetBounds(0, 0, 420, 300);
  Memo = dialog_control<TMemo>(this, "Memo", 8, 8, 404, 200);
  Memo->ReadOnly = true;
  Image2 = dialog_control<TImage>(this, "Image2", 8, 216, 40, 40);
  Image1 = dialog_control<TImage>(this, "Image1", 372, 216, 40, 40);
  BitBtn1 = dialog_control<TBitBtn>(this, "BitBtn1", 120, 224, 80, 28);
  BitBtn1->Caption = "Cancel";
  BitBtn2 = dialog_control<TBitBtn>(this, "BitBtn2", 220, 224, 80, 28);
  BitBtn2->Caption = "OK";
  Image2->OnClick = [this](TObject* s) { Image2Click(s); };
  Image1->OnClick = [this](TObject* s) { Image1Click(s); };
  BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
  BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
  translate_window(this);
}

void Tdlog_options::Image2Click(TObject*) {
  if (!options_table) return;
  // Wraps round at the start: with 3 lines, going back from 0 gives 2; the other arrow goes from 2
  // to 0.
  if (--options_line < 0) options_line = options_table->line_count - 1;
  show_options_line();
}

void Tdlog_options::Image1Click(TObject*) {
  if (!options_table) return;
  if (++options_line >= options_table->line_count) options_line = 0;
  show_options_line();
}

void Tdlog_options::BitBtn1Click(TObject*) {
  options_choice = -1;
  options_done = true;
  Hide();
}

void Tdlog_options::BitBtn2Click(TObject*) {
  options_choice = options_line;
  options_done = true;
  Hide();
}

// Returns with the window still open; the answer comes later through options_done. Unlike the
// modal dialogs below, it does not create its form, and without one it does nothing.
void open_options_dialog(const char* title, const sText_Table* table) {
  if (!dlog_options) return;
  options_line = 0;
  options_table = table;
  dlog_options->Caption = String(title ? title : "");
  dlog_options->Show();
  show_options_line();
  options_done = false;
}

// ---------------------------------------------------------------- pick one

Tdlog_sel_any::Tdlog_sel_any(TComponent* AOwner) : TForm(AOwner) {
  dlog_sel_any = this;
  Name = "dlog_sel_any";
  SetBounds(0, 0, 300, 360);
  Label1 = dialog_control<TLabel>(this, "Label1", 8, 8, 284, 20);
  Label1->Caption = "Select Tray And Press OK";
  any_list = dialog_control<TListBox>(this, "any_list", 8, 32, 284, 220);
  Button1 = dialog_control<TButton>(this, "Button1", 8, 260, 24, 24);
  Selection = dialog_control<TEdit>(this, "Selection", 40, 260, 252, 24);
  but_ok = dialog_control<TButton>(this, "but_ok", 40, 296, 100, 28);
  but_ok->Caption = "OK";
  but_ok->ModalResult = mrOk;
  but_ok->Visible = false;
  BitBtn2 = dialog_control<TBitBtn>(this, "BitBtn2", 160, 296, 100, 28);
  BitBtn2->Caption = "Cancel";
  BitBtn2->ModalResult = mrCancel;
  // Runs when ShowModal shows the window, after select_from_list has set ItemIndex, which it
  // reads.
  OnShow = [this](TObject* s) { FormActivate(s); };
  any_list->OnClick = [this](TObject* s) { any_listClick(s); };
  Button1->OnClick = [this](TObject* s) { Button1Click(s); };
  translate_window(this);
}

// The entry the caller preselected is the answer OK gives at once: its text
// stands in the edit and OK is shown, so a highlighted entry is confirmed
// with one press. Without one, OK waits for a click on the list or on the
// empty button.
void Tdlog_sel_any::FormActivate(TObject*) {
  const int i = any_list->ItemIndex;
  const bool chosen = i >= 0 && i < any_list->Items->Count();
  Selection->Text = chosen ? any_list->Items->Strings(i) : String("");
  but_ok->Visible = chosen;
  Selection->Visible = true;
}

void Tdlog_sel_any::any_listClick(TObject*) {
  const int i = any_list->ItemIndex;
  if (i < 0 || i >= any_list->Items->Count()) return;
  Selection->Text = any_list->Items->Strings(i);
  but_ok->Visible = true;
}

// Choosing nothing is a deliberate answer here, so OK appears; select_from_list can match it only
// to an entry that is empty or null.
void Tdlog_sel_any::Button1Click(TObject*) {
  Selection->Text = String("");
  but_ok->Visible = true;
}

// Returns 1 and sets index for a chosen entry, or 0 on Cancel or when the edit's text matches
// none, with index left alone. The answer is found by text, not by list position, so typed text
// counts as well, and of equal entries the first wins: for A, B, A a click on the last gives 0.
int32_t select_from_list(const char* caption, const char*, const char* const* texts, int32_t count,
                         int32_t* index) {
  if (!dlog_sel_any) new Tdlog_sel_any(Application);
  Tdlog_sel_any* d = dlog_sel_any;
  d->Caption = String(caption ? caption : "");
  d->any_list->Items->Clear();
  for (int i = 0; i < count; i++) d->any_list->Items->Add(String(texts[i] ? texts[i] : ""));
  // Each choice starts from its own entries: the window is kept, and OK
  // must not answer with the entry chosen the time before.
  d->any_list->ItemIndex = index && *index >= 0 && *index < count ? *index : -1;
  d->Selection->Text = String("");
  if (d->ShowModal() != mrOk) return 0;
  const char* chosen = to_text(d->Selection->Text);
  for (int i = 0; i < count; i++) {
    const char* t = texts[i] ? texts[i] : "";
    if (t[0] == chosen[0] && strings_compare(chosen, t)) {
      if (index) *index = i;
      return 1;
    }
  }
  return 0;
}

// ---------------------------------------------------------------- text entry

Tdlog_number::Tdlog_number(TComponent* AOwner) : TForm(AOwner) {
  dlog_number = this;
  Name = "dlog_number";
  SetBounds(0, 0, 420, 380);
  BorderIcons = biHelp;
  lab_1 = dialog_control<TLabel>(this, "lab_1", 8, 4, 404, 20);
  lab_2 = dialog_control<TLabel>(this, "lab_2", 8, 26, 404, 20);
  Image = dialog_control<TImage>(this, "Image", 8, 48, 60, 40);
  Edit = dialog_control<TEdit>(this, "Edit", 76, 56, 336, 24);
  grid_abc = dialog_control<TAdvStringGrid>(this, "grid_abc", 8, 96, 404, 164);
  grid_abc->ColCount = KEYPAD_COLUMNS;
  grid_abc->RowCount = KEYPAD_ROWS;
  grid_abc->FixedCols = 0;
  grid_abc->FixedRows = 0;
  grid_abc->DefaultColWidth = 40;
  grid_abc->DefaultRowHeight = 40;
  BitBtn1 = dialog_control<TBitBtn>(this, "BitBtn1", 8, 268, 60, 28);
  BitBtn1->Caption = "BS";
  but_ok = dialog_control<TButton>(this, "but_ok", 120, 268, 90, 28);
  but_ok->Caption = "OK";
  but_ok->ModalResult = mrOk;
  BitBtn2 = dialog_control<TBitBtn>(this, "BitBtn2", 220, 268, 90, 28);
  BitBtn2->Caption = "Cancel";
  BitBtn2->ModalResult = mrCancel;
  // The code is typed at once: the entry has the focus, Enter is OK and
  // Escape cancels.
  ActiveControl = Edit;
  but_ok->Default = true;
  BitBtn2->Cancel = true;
  lab_3 = dialog_control<TLabel>(this, "lab_3", 8, 304, 404, 24);
  for (TLabel* l : {lab_1, lab_2, lab_3}) {
    l->Color = clNavy;
    l->Font.Color = clYellow;
    l->Alignment = taCenter;
  }
  for (int r = 0; r < KEYPAD_ROWS; r++)
    for (int c = 0; c < KEYPAD_COLUMNS; c++) {
      const char key[2] = {keypad_letters[r][c], 0};
      grid_abc->SetCell(c, r, String(key));
    }
  lab_3->Caption = String("");
  auto key = [this](TObject* s, int row, int col) { grid_abcDblClickCell(s, row, col); };
  grid_abc->OnClickCell = key;
  grid_abc->OnDblClickCell = key;
  BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
  translate_window(this);
}

void Tdlog_number::grid_abcDblClickCell(TObject*, int ARow, int ACol) { keypad_key(ARow, ACol); }

void Tdlog_number::BitBtn1Click(TObject*) { keypad_key(-1, -1); }

// Applies one key press to the edit's text: row -1 is backspace, a cell inside the grid appends
// its character, and other positions are ignored. Characters go to the end wherever the cursor
// stands.
void keypad_key(int row, int column) {
  if (!dlog_number) return;
  char text[TEXT_SIZE];
  str_set(text, to_text(dlog_number->Edit->Text), TEXT_SIZE);
  // The keys of a code are its characters: they are not traced.
  if (dlog_number->Edit->PasswordChar == 0) {
    trace_number("rr", row);
    trace_number("cc", column);
  }
  const int len = static_cast<int>(std::strlen(text));
  if (row == -1) {
    if (len == 0) return;
    text[len - 1] = 0;
  } else if (row >= 0 && row < KEYPAD_ROWS && column >= 0 && column < KEYPAD_COLUMNS) {
    if (len >= KEYPAD_TEXT_MAX) return;
    text[len] = keypad_letters[row][column];
    text[len + 1] = 0;
  } else {
    return;
  }
  dlog_number->Edit->Text = String(text);
}

// Returns 1 with the entry in text, or 0 on Cancel with text untouched. limit counts the
// terminator: with limit 10, nine characters pass and ten bring the window back with a message.
// The edit is then refilled from text, so the rejected entry is gone. With a null text the entry
// starts empty and is not handed back.
int32_t ask_text(const char* caption, const char* picture, const char* hint, char* text,
                 int32_t limit, wchar_t password) {
  if (!dlog_number) new Tdlog_number(Application);
  Tdlog_number* d = dlog_number;
  char entered[ASK_TEXT_KEEP + 1];
  for (;;) {
    d->Caption = String(caption ? caption : "");
    d->lab_1->Caption = String("");
    d->lab_2->Caption = String(hint ? hint : "");
    d->lab_2->Visible = hint != nullptr && hint[0] != 0;
    d->Edit->Text = String(text ? text : "");
    // Left-to-right only for a language that says so; the entry's lines
    // read the same way.
    const TBiDiMode direction =
        strings_compare(item_field_value(&Plint_Lang, 0), "LTR") ? bdLeftToRight : bdRightToLeft;
    for (TControl* c : std::initializer_list<TControl*>{d->Edit, d->lab_1, d->lab_2, d->lab_3})
      c->BiDiMode = direction;
    // Set before the window opens because keypad_key also reads it: a non-zero mask character
    // keeps the keys out of the trace.
    d->Edit->PasswordChar = password;
    // The window is reused, so a picture from an earlier call must be hidden when none is given or
    // loading fails.
    d->Image->Visible = picture != nullptr && d->Image->Picture.LoadFromFile(String(picture));
    if (d->ShowModal() != mrOk) return 0;
    str_set(entered, to_text(d->Edit->Text), sizeof entered);
    if (static_cast<int32_t>(std::strlen(entered)) < limit) break;
    d->lab_3->Caption = String("Enter Shorter Text");
  }
  if (text) str_set(text, entered, limit);
  return 1;
}

// Returns 0 with the number in value and 1 on Cancel, the reverse of ask_text. entry lives outside
// the loop, so a refused number is shown again for correction: with 1 to 50, typing 70 reopens the
// window with 70 in it.
int32_t ask_number(const char* caption, int32_t* value, int32_t min, int32_t max) {
  char hint[TEXT_SIZE];
  format_text(hint, TEXT_SIZE, "[Min %d , Max %d]", min, max);
  char entry[TEXT_SIZE] = "";
  int32_t number = 0;
  do {
    if (!ask_text(caption, nullptr, hint, entry, TEXT_SIZE, 0)) return 1;
    // Text without a leading number reads as 0, which is accepted when the range includes 0.
    number = atol_text(entry);
    trace_pair("Told", entry);
  } while (number < min || number > max);
  if (value) *value = number;
  return 0;
}

// Anything but Yes counts as no, and so does a missing Application.
int32_t ask_yes_no(const char* text) {
  char shown[200];
  str_set(shown, text ? text : "", sizeof shown);
  if (!Application) return 0;
  return Application->MessageBox(String(shown), String("Info to user"), MB_YESNO) == IDYES ? 1 : 0;
}
