// The small dialog forms of the program and the text window. Their users
// fill and read the components; only the text window has handlers here.
#pragma once

#include "platform/vcl/vcl.h"

// Up to three numbers, for the measurement tools.
class Tdlog_3n : public TForm {
 public:
  explicit Tdlog_3n(TComponent* AOwner);
  TLabel *Label1, *Label2, *Label3;
  TEdit *Edit1, *Edit2, *Edit3;
  TButton *but_ok, *but_cancel;
};

class Tform_ask_for_info : public TForm {
 public:
  explicit Tform_ask_for_info(TComponent* AOwner);
  TLabel* Label1;
  TEdit* Edit1;
  TComboBox* ComboBox1;
};

// The text window: a memo with a text file opened into it and saved back.
class Tform_texts : public TForm {
 public:
  explicit Tform_texts(TComponent* AOwner);
  TMemo* Memo1;
  TBitBtn *BitBtn2, *BitBtn3, *BitBtn1;  // "Open", "Save", Close
  TOpenDialog* OpenDialog1;
  TSaveDialog* SaveDialog1;
  void BitBtn2Click(TObject* Sender);
  void BitBtn3Click(TObject* Sender);
  void BitBtn1Click(TObject* Sender);
};

// Up to five answers, for the language warnings.
class Tdlog_multi : public TForm {
 public:
  explicit Tdlog_multi(TComponent* AOwner);
  TLabel* Title;
  TMemo* memo;
  TButton *Button1, *Button2, *Button3, *Button4, *Button5;
};

class Tdlog_op_qn : public TForm {
 public:
  explicit Tdlog_op_qn(TComponent* AOwner);
  TMemo* memo;
  TButton* but_ok;
  TBitBtn* BitBtn2;
};

// The progress display of the palletising lines.
class Tdlog_info : public TForm {
 public:
  explicit Tdlog_info(TComponent* AOwner);
  THTMListBox* List_Texts;
};

class Twrong_val_msg : public TForm {
 public:
  explicit Twrong_val_msg(TComponent* AOwner);
  TLabel* Label1;
  TButton* Button1;
};

extern Tdlog_3n* dlog_3n;
extern Tform_ask_for_info* form_ask_for_info;
extern Tform_texts* form_texts;
extern Tdlog_multi* dlog_multi;
extern Tdlog_op_qn* dlog_op_qn;
extern Tdlog_info* dlog_info;
extern Twrong_val_msg* wrong_val_msg;

// The file last chosen in the text window; empty at load.
extern char texts_file_name[900];

void texts_open();
void texts_close();
void texts_save();
