/*
 * Runs two kinds of modal dialog: a warning with up to five captioned buttons, and a check whose
 * lines the user confirms. A warning's text comes from a file in the current language's folder,
 * with its keys replaced line by line. A check's lines come from a file or from the first column
 * of an item's table. Both dialogs are made on first use and then reused, so each run must set
 * again what the last one left behind.
 */
#include "app/shell/lang_warnings.h"

#include <cstdio>
#include <cstring>

#include "app/shell/basics.h"
#include "app/shell/dialog_forms.h"
#include "app/shell/message_boxes.h"
#include "app/shell/message_line.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "shared/file_tests.h"
#include "shared/lang_text.h"
#include "shared/library_trace.h"
#include "shared/text_utils.h"

double warning_missing_seconds = 12;

namespace {

// Set by the warning dialog's close box during its modal run: the close box
// answers nothing, although the window library reports it as a cancel, the
// result of the second button.
bool warning_closed_without_answer = false;

// The result of new is not kept here: the lines after it rely on dlog_op_qn being set once the
// form is constructed. The direction is set on every call because the language can change between
// two checks.
Tdlog_op_qn* check_dialog() {
  if (!dlog_op_qn) new Tdlog_op_qn(Application);
  // Laid out for the language's reading direction.
  const bool rtl = is_rtl_language(&Plint_Lang);
  dlog_op_qn->BiDiMode = rtl ? bdRightToLeft : bdLeftToRight;
  dlog_op_qn->memo->BiDiMode = rtl ? bdRightToLeft : bdLeftToRight;
  dlog_op_qn->memo->Alignment = rtl ? taCenter : taLeftJustify;
  return dlog_op_qn;
}

// 0 means confirmed; any other way of ending the dialog gives 1.
int run_check_dialog() { return check_dialog()->ShowModal() == mrOk ? 0 : 1; }

}  // namespace

// Returns the chosen button counted from 0, so a modal result of 3 gives 2. -1 stands for no
// answer: a null warning, a text file that cannot be opened, the close box, or a result outside
// the buttons.
int ask_warning(sLang_Warning* w) {
  if (!w) return -1;
  if (!dlog_multi) new Tdlog_multi(Application);
  dlog_multi->OnClose = [](TObject*, TCloseAction&) {
    if (dlog_multi->ModalResult == mrNone) warning_closed_without_answer = true;
  };
  static char relative[TEXT_SIZE];
  format_text(relative, TEXT_SIZE, "../langs/%s/warnings/%s.txt", Plint_Lang.Name, w->file_name);
  static char path[TEXT_SIZE];
  // The language folders were made on Windows: found whatever their case.
  existing_path(working_path_text(relative), path, TEXT_SIZE);
  // Opened only to test that it can be read; fill_lines_from_file gets the path and loads the text
  // itself.
  FILE* file = fopen(path, "r");
  if (!file) {
    show_msg_timed("Couldnt find File SRC ", path, "", warning_missing_seconds);
    return -1;
  }
  fclose(file);
  dlog_multi->Caption = String(w->title);
  dlog_multi->Title->Caption = String(w->title);
  fill_lines_from_file(dlog_multi->memo->Lines, path, w->substitutions);
  TButton* buttons[WARNING_BUTTONS] = {dlog_multi->Button1, dlog_multi->Button2, dlog_multi->Button3,
                                       dlog_multi->Button4, dlog_multi->Button5};
  for (int i = 0; i < WARNING_BUTTONS; i++) {
    const char* caption = w->buttons[i].caption;
    const bool shown = caption && caption[0];
    if (shown) buttons[i]->Caption = String(caption);
    buttons[i]->Visible = shown;
  }
  // Cleared just before the run, or a close box used in an earlier warning would void this answer.
  warning_closed_without_answer = false;
  const int result = dlog_multi->ShowModal();
  if (warning_closed_without_answer || result < 1 || result > WARNING_BUTTONS) return -1;
  return result - 1;
}

void add_warning_text(S0buffer* list, const char* key, const char* text) {
  if (!list) return;
  sWarning_Text pair{};
  str_set(pair.key, key ? key : "", sizeof pair.key);
  str_set(pair.text, text ? text : "", sizeof pair.text);
  put_to_buffer(list, &pair);
}

// Without substitutions the text stays as loaded. Each line is replaced separately, so a key
// broken over two lines is not matched.
void fill_lines_from_file(TStrings* lines, const char* path, S0buffer* substitutions) {
  if (!lines || !load_lines_from_file(lines, path, nullptr) || !substitutions) return;
  for (int i = 0; i < lines->Count(); i++)
    lines->SetString(i, String(apply_substitution_buffer(to_text(lines->Strings(i)), substitutions)));
}

int ask_check_file(const char* path) {
  Tdlog_op_qn* d = check_dialog();
  // A file that cannot be read must not leave the previous check's texts
  // to be confirmed in its place.
  d->Caption = String("Please Check");
  d->memo->Lines->Clear();
  load_check_file(path);
  return run_check_dialog();
}

int load_check_file(const char* path) {
  FILE* file = path ? fopen(path, "r") : nullptr;
  if (!file) {
    dll_trace_text("Check File Missing", path ? path : "");
    return 0;
  }
  Tdlog_op_qn* d = check_dialog();
  d->memo->Lines->Clear();
  bool caption_set = false;
  char line[TEXT_SIZE];
  // A line longer than the buffer arrives in pieces, each handled as a line of its own.
  while (fgets(line, TEXT_SIZE, file)) {
    rtrail(line);
    // Tested before the caption is chosen: from "/ note", "Doors" and "Door A shut", the caption
    // becomes "Doors" and the memo gets one line.
    if (line[0] == '/') continue;
    if (!caption_set) {
      d->Caption = String(line);
      caption_set = true;
    } else {
      d->memo->Lines->Add(String(line));
    }
  }
  fclose(file);
  return 0;
}

// With no item, no such field or no text in the first column, returns 0 without showing the
// dialog, the same answer as a confirmed check.
int ask_check_list(sUser* item, int field) {
  s1P* slot = item ? item_slot(item, field) : nullptr;
  if (!slot) return 0;
  Tdlog_op_qn* d = check_dialog();
  d->Caption = String("Please Check");
  d->memo->Lines->Clear();
  for (int i = 0; i < num_in_buffer(&slot->blines); i++) {
    auto* row = static_cast<const sBLine*>(position_in_buffer(&slot->blines, i));
    const char* text = row ? bline_cell(row, 0) : "";
    if (text[0]) d->memo->Lines->Add(String(text));
  }
  if (d->memo->Lines->Count() == 0) return 0;
  return run_check_dialog();
}
