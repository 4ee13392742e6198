/*
 * Appends marks to a program's graphics list, asks for up to three numbers in a shared modal
 * dialog, and fills the property grid's drop-down for tool options. The option hooks compare the
 * grid row with fixed row numbers and pass their text table to one helper, which translates a copy
 * and loads it into the grid. The dialog is created on first use and kept, so each question sets
 * its texts and visibility afresh.
 */
#include "app/vision/tool_marks.h"

#include <cstdio>
#include <cstdlib>

#include "app/shell/dialog_forms.h"
#include "app/shell/trace.h"
#include "shared/lang_text.h"
#include "shared/text_utils.h"

namespace {

#define MEZ_OPTION(t) {t, t, nullptr, nullptr, 0, {}}
// In these tables an entry's position decides the number its option gets, so reordering the texts
// changes what a choice means.
sLangText Find_Algorithms[3] = {MEZ_OPTION("Standard"), MEZ_OPTION("Via Ends"),
                                MEZ_OPTION("Simple")};
sLangText Crack_Types[3] = {MEZ_OPTION("Vertical"), MEZ_OPTION("Horizontal"),
                            MEZ_OPTION("Vertical+Horizontal")};
sLangText Filter_Types[3] = {MEZ_OPTION("Vertical"), MEZ_OPTION("Horizontal"),
                             MEZ_OPTION("Vertical+Horizontal")};
sLangText Blob_Positions[3] = {MEZ_OPTION("Blob_Mid"), MEZ_OPTION("Blob_Top"),
                               MEZ_OPTION("Blob_Bot")};
sLangText Blob_Selections[3] = {MEZ_OPTION("Sel_Biggest"), MEZ_OPTION("Sel_Max_Y"),
                                MEZ_OPTION("Sel_Min_Y")};
sLangText Blob_Algorithms[3] = {MEZ_OPTION("As_Table"), MEZ_OPTION("As_Bright"),
                                MEZ_OPTION("algo_Dark")};
#undef MEZ_OPTION

// The grid's drop-down editor.
constexpr int DROP_DOWN_EDITOR = 2;

// Fills the drop-down list with the three translated texts, numbered by
// index or by bit.
void offer_options(TAdvStringGrid* grid, sLangText* texts, bool bits, int& editor) {
  // Set before the null check, so the editor kind changes even without a grid.
  editor = DROP_DOWN_EDITOR;
  if (grid == nullptr) return;
  grid->ClearComboString();
  // The translation works on a copy, so whatever it writes into the entries stays out of the
  // shared tables.
  sLangText shown[3] = {texts[0], texts[1], texts[2]};
  toto_list("MEZURE", shown, 3);
  for (int i = 0; i < 3; i++)
    grid->AddComboString(String(bits ? make_tt_indexed_bits_option(shown, i)
                                     : make_tt_indexed_option(shown, i)));
}

void show_value(TEdit* edit, int show_values, double value) {
  if (show_values == 0) {
    edit->Text = String("");
    return;
  }
  char text[64];
  // %g keeps six significant digits: 0.1234567 is shown as 0.123457, and OK reads back that
  // shorter number.
  std::snprintf(text, sizeof text, "%g", value);
  edit->Text = String(text);
}

}  // namespace

int add_graphic_point(mez_program* program, int kind, int x, int y, int width, int height) {
  if (program == nullptr) return -1;
  graphic_mark mark = program->mark_template;
  mark.kind = kind;
  mark.x1 = x;
  mark.y1 = y;
  // x2 and y2 carry the size, not a second corner: x 10 with width 30 stores 30, not 40.
  mark.x2 = width;
  mark.y2 = height;
  if (program->graphic_items.data == nullptr) allocate_buffer(&program->graphic_items);
  return make_room_and_add_to_buffer(&program->graphic_items, &mark);
}

int ask_three_values(const char* caption, int count, int show_values, const char* label_1,
                     const char* label_2, const char* label_3, double& value_1, double& value_2,
                     double& value_3) {
  if (dlog_3n == nullptr) new Tdlog_3n(Application);
  Tdlog_3n* d = dlog_3n;
  d->Caption = String(caption ? caption : "");
  // All three values are read here whatever the count, so callers showing values must initialise
  // even the unused ones.
  show_value(d->Edit1, show_values, value_1);
  show_value(d->Edit2, show_values, value_2);
  show_value(d->Edit3, show_values, value_3);
  TEdit* edits[3] = {d->Edit1, d->Edit2, d->Edit3};
  TLabel* labels[3] = {d->Label1, d->Label2, d->Label3};
  const char* texts[3] = {label_1, label_2, label_3};
  for (int k = 0; k < 3; k++) {
    edits[k]->Visible = count >= k + 1;
    labels[k]->Visible = count >= k + 1;
    labels[k]->Caption = String(texts[k] ? texts[k] : "");
  }
  int result = d->ShowModal();
  if (result != mrOk) return result;
  // atof stops at the first character that doesn't fit, so "12abc" gives 12. With count 2, value_3
  // keeps the caller's number.
  value_1 = std::atof(to_text(d->Edit1->Text));
  if (count >= 2) value_2 = std::atof(to_text(d->Edit2->Text));
  if (count >= 3) value_3 = std::atof(to_text(d->Edit3->Text));
  return 1;
}

// On other rows the editor keeps the kind the caller passed in.
void find_option_list(TAdvStringGrid* grid, int row, int, int& editor) {
  if (row == 10) offer_options(grid, Find_Algorithms, false, editor);
}

void cracks_option_list(TAdvStringGrid* grid, int row, int, int& editor) {
  if (row == 8) offer_options(grid, Crack_Types, true, editor);
}

void filter_option_list(TAdvStringGrid* grid, int row, int, int& editor) {
  if (row == 7) offer_options(grid, Filter_Types, true, editor);
}

void blob_option_lists(TAdvStringGrid* grid, int row, int, int& editor) {
  if (row == 8) offer_options(grid, Blob_Positions, false, editor);
  if (row == 9) offer_options(grid, Blob_Selections, false, editor);
  if (row == 10) offer_options(grid, Blob_Algorithms, false, editor);
}
