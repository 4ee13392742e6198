/*
 * Builds the small dialogs and runs the text window. Each constructor stores the new form in its
 * global pointer and creates the controls in code, so a form is reached through that pointer,
 * which is null until the form has been made. The text window's buttons pass to texts_open,
 * texts_save and texts_close, which share texts_file_name: opening sets it, and saving writes the
 * memo back to it.
 */
#include "app/shell/dialog_forms.h"

#include <unistd.h>

#include <cstdio>

#include "app/shell/dialogs.h"
#include "app/shell/message_line.h"
#include "app/shell/trace.h"
#include "app/shell/window_texts.h"
#include "shared/library_trace.h"
#include "shared/text_utils.h"

Tdlog_3n* dlog_3n = nullptr;
Tform_ask_for_info* form_ask_for_info = nullptr;
Tform_texts* form_texts = nullptr;
Tdlog_multi* dlog_multi = nullptr;
Tdlog_op_qn* dlog_op_qn = nullptr;
Tdlog_info* dlog_info = nullptr;
Twrong_val_msg* wrong_val_msg = nullptr;

// Saving relies on this name, so cancelling the open dialog must leave it alone; it then still
// names the file chosen before.
char texts_file_name[900];

namespace {

// A button whose non-zero result ends the ShowModal of its form and becomes the value that call
// returns, so no click handler is needed. The size is fixed at 90 by 28; callers give just the
// position.
TButton* modal_button(TForm* parent, const char* name, int left, int top,
                      const char* caption, int result) {
  TButton* b = dialog_control<TButton>(parent, name, left, top, 90, 28, caption);
  b->ModalResult = result;
  return b;
}

}  // namespace

Tdlog_3n::Tdlog_3n(TComponent* AOwner) : TForm(AOwner) {
  dlog_3n = this;
  Name = "dlog_3n";
  FormStyle = fsStayOnTop;
  BorderStyle = bsSingle;
  Position = poScreenCenter;
  SetBounds(0, 0, 298, 244);
  Label1 = dialog_control<TLabel>(this, "Label1", 16, 20, 110, 24, "D1_Y");
  Label2 = dialog_control<TLabel>(this, "Label2", 16, 68, 110, 24, "D2_X");
  Label3 = dialog_control<TLabel>(this, "Label3", 16, 116, 110, 24, "D2_Y");
  Edit1 = dialog_control<TEdit>(this, "Edit1", 136, 16, 146, 28);
  Edit2 = dialog_control<TEdit>(this, "Edit2", 136, 64, 146, 28);
  Edit3 = dialog_control<TEdit>(this, "Edit3", 136, 112, 146, 28);
  // The initialiser list needs one element type, hence the casts from labels and edits to their
  // common base TControl.
  for (TControl* c : {static_cast<TControl*>(Label1), static_cast<TControl*>(Label2),
                      static_cast<TControl*>(Label3), static_cast<TControl*>(Edit1),
                      static_cast<TControl*>(Edit2), static_cast<TControl*>(Edit3)}) {
    c->Font.Color = clBlue;
    c->Font.Size = 11;
  }
  but_ok = modal_button(this, "but_ok", 40, 190, "OK", mrOk);
  // Enter answers OK and Escape answers Cancel, while typing begins in the first edit.
  but_ok->Default = true;
  but_cancel = modal_button(this, "but_cancel", 168, 190, "Cancel", mrCancel);
  but_cancel->Cancel = true;
  ActiveControl = Edit1;
}

Tform_ask_for_info::Tform_ask_for_info(TComponent* AOwner) : TForm(AOwner) {
  form_ask_for_info = this;
  Name = "form_ask_for_info";
  Caption = "form_ask_for_info";
  SetBounds(0, 0, 300, 130);
  Label1 = dialog_control<TLabel>(this, "Label1", 8, 8, 280, 20);
  Edit1 = dialog_control<TEdit>(this, "Edit1", 8, 36, 280, 24);
  ComboBox1 = dialog_control<TComboBox>(this, "ComboBox1", 8, 70, 280, 24);
  translate_window(this);
}

Tform_texts::Tform_texts(TComponent* AOwner) : TForm(AOwner) {
  form_texts = this;
  Name = "form_texts";
  Caption = "form_texts";
  FormStyle = fsStayOnTop;
  SetBounds(0, 0, 520, 420);
  Memo1 = dialog_control<TMemo>(this, "Memo1", 8, 8, 504, 350);
  BitBtn2 = dialog_control<TBitBtn>(this, "BitBtn2", 8, 370, 90, 28, "Open");
  BitBtn3 = dialog_control<TBitBtn>(this, "BitBtn3", 108, 370, 90, 28, "Save");
  BitBtn1 = dialog_control<TBitBtn>(this, "BitBtn1", 422, 370, 90, 28, "Close");
  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->Filter = "TEXT Files (*.txt)|*.txt";
  OpenDialog1->InitialDir = "../texts";
  SaveDialog1 = new TSaveDialog(this);
  BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
  BitBtn3->OnClick = [this](TObject* s) { BitBtn3Click(s); };
  BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
  translate_window(this);
}

void Tform_texts::BitBtn2Click(TObject*) { texts_open(); }
void Tform_texts::BitBtn3Click(TObject*) { texts_save(); }
void Tform_texts::BitBtn1Click(TObject*) { texts_close(); }

Tdlog_multi::Tdlog_multi(TComponent* AOwner) : TForm(AOwner) {
  dlog_multi = this;
  Name = "dlog_multi";
  SetBounds(0, 0, 520, 300);
  Title = dialog_control<TLabel>(this, "Title", 8, 8, 504, 20);
  memo = dialog_control<TMemo>(this, "memo", 8, 32, 504, 200);
  // Pointers to the members themselves, so the loop fills Button1 to Button5. For i = 2 the name
  // and caption are Button3, the left edge is 8 + 2 * 101 = 210 and the modal result is 3.
  TButton** buttons[] = {&Button1, &Button2, &Button3, &Button4, &Button5};
  for (int i = 0; i < 5; i++) {
    char name[20];
    snprintf(name, sizeof name, "Button%d", i + 1);
    *buttons[i] = modal_button(this, name, 8 + i * 101, 244, name, i + 1);
  }
}

Tdlog_op_qn::Tdlog_op_qn(TComponent* AOwner) : TForm(AOwner) {
  dlog_op_qn = this;
  Name = "dlog_op_qn";
  Caption = "Please Check";
  SetBounds(0, 0, 420, 280);
  memo = dialog_control<TMemo>(this, "memo", 8, 8, 404, 210);
  but_ok = modal_button(this, "but_ok", 100, 230, "OK", mrOk);
  BitBtn2 = dialog_control<TBitBtn>(this, "BitBtn2", 220, 230, 90, 28, "Cancel");
  BitBtn2->ModalResult = mrCancel;
  translate_window(this);
}

Tdlog_info::Tdlog_info(TComponent* AOwner) : TForm(AOwner) {
  dlog_info = this;
  Name = "dlog_info";
  Caption = "Progress Information";
  FormStyle = fsStayOnTop;
  SetBounds(0, 0, 420, 300);
  List_Texts = dialog_control<THTMListBox>(this, "List_Texts", 0, 0, 420, 300);
  List_Texts->Align = alClient;
  List_Texts->Color = clNavy;
  translate_window(this);
}

Twrong_val_msg::Twrong_val_msg(TComponent* AOwner) : TForm(AOwner) {
  wrong_val_msg = this;
  Name = "wrong_val_msg";
  Caption = "wrong value";
  SetBounds(0, 0, 260, 110);
  Label1 = dialog_control<TLabel>(this, "Label1", 8, 8, 244, 40);
  Button1 = dialog_control<TButton>(this, "Button1", 85, 60, 90, 28, "OK");
}

// Loads the chosen file into the memo and keeps its name for texts_save. Cancelling the dialog
// changes neither the memo nor the name.
void texts_open() {
  if (!form_texts) return;
  char here[TEXT_SIZE];
  // The folder is restored at the end only if it could be read here; otherwise the buffer holds
  // nothing usable for chdir.
  const bool remembered = getcwd(here, sizeof here) != nullptr;
  form_texts->OpenDialog1->FileName = String("");
  if (form_texts->OpenDialog1->Execute()) {
    const char* chosen = to_text(form_texts->OpenDialog1->FileName);
    dll_trace_text("US File", chosen);
    str_set(texts_file_name, chosen, sizeof texts_file_name);
    if (texts_file_name[0])
      load_lines_from_file(form_texts->Memo1->Lines, texts_file_name, nullptr);
  }
  // Choosing a file in another folder must not move the working folder.
  if (remembered && chdir(here) != 0) dll_trace_text("Folder Lost", here);
}

void texts_close() {
  if (form_texts) form_texts->Hide();
}

// Hides the window first and then writes the memo, whose lines outlive the hiding. The name is
// empty until a file has been chosen, and then the window just closes without writing.
void texts_save() {
  if (!form_texts) return;
  form_texts->Hide();
  if (texts_file_name[0]) save_lines_to_file(form_texts->Memo1->Lines, texts_file_name);
}
