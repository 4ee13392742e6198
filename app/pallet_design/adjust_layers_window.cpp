/*
 * Lets the engineer adjust the box sides and the number of layers of one line's pattern, see the
 * result and accept it. show_adjust_layers copies the line's pattern into adjust_copy; from then
 * on the entries go into the copy, while the stored pattern supplies the values they are compared
 * with. Apply recalculates and draws the copy and reveals OK only when nothing is wrong. OK checks
 * once more, passes the copy to the line and reports it through the line_adjusted hook. The
 * window, the copy and the current line are globals, so only one adjustment can be open at a time.
 */
#include "app/pallet_design/adjust_layers_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/pallet_design/layer_places.h"
#include "app/pallet_design/pallet_drawing.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/pallet_design/pattern_copy.h"
#include "app/robot/robot_cell_items.h"
#include "app/shell/basics.h"
#include "app/shell/dialogs.h"
#include "app/shell/message_boxes.h"
#include "app/shell/window_texts.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/object_details.h"
#include "app/store/object_grid.h"
#include "app/store/store_groups.h"
#include "shared/lang_text.h"
#include "shared/text_utils.h"

Tform_adj_pal* form_adj_pal = nullptr;
int adjust_robot = 0;
int adjust_line = 0;
// Set at each opening, and null when no hook is installed or the line has no pattern; the
// functions below test for that.
sUser* adjust_pattern = nullptr;
sUser adjust_copy;
sAdjust_Line_Hooks adjust_line_hooks;

namespace {

sLangText Adjust_Texts[1] = {{"Adj_Page", "Adj_Page", nullptr, nullptr, 0, {}}};

// The tab letters alef, bet, gimel.
const char* const tab_letters[ADJUST_TABS] = {"א", "ב", "ג"};
const char* const latin_tab_letters[ADJUST_TABS] = {"A", "B", "C"};

// Shared by opening and applying and refilled for each layout, so a layout must be drawn before
// the next one is calculated.
sPall_Layer scratch_layer;
// Whether adjust_copy owns the table rows it holds.
bool copy_owns_rows = false;

String text_of(const char* t) { return String(t ? t : ""); }

bool right_to_left() { return strings_compare(item_field_value(&Plint_Lang, 0), "RTL"); }

int text_number(const char* t) { return t ? atoi(t) : 0; }

// A missing hook, application or field all give empty text, which text_number turns into 0.
const char* app_value(const char* key) {
  sUser* app = pallet_app_hooks.application ? pallet_app_hooks.application() : nullptr;
  const char* v = app ? get_item_field_value(app, key, 0) : nullptr;
  return v ? v : "";
}

// Needs an existing window. Every index other than 0 and 1 gives the third chart, so callers keep
// to 0 to ADJUST_TABS - 1.
TRChart* tab_chart(int i) {
  if (i == 0) return form_adj_pal->Chart_Bottom_Layer;
  if (i == 1) return form_adj_pal->Chart_Layer_1;
  return form_adj_pal->Chart_Layer_2;
}

void ensure_window() {
  // The result of new may be dropped because the constructor itself sets form_adj_pal. Cancel and
  // OK only hide the window, so one form serves every opening.
  if (form_adj_pal == nullptr) new Tform_adj_pal(nullptr);
}

// Whether the adjusted copy's places still fit: no group over another or
// beyond the pallet, no place naming what is not there. The first fault is
// shown, naming its place and why.
bool adjusted_places_fit() {
  char fault[BOX_TEXT];
  // A result of 0 means that everything fits; otherwise the text in fault goes both to the trace
  // and to the engineer.
  if (check_pattern_places(&adjust_copy, adjust_robot, fault, sizeof fault) == 0) return true;
  trace_pair("Adjusted Places", fault);
  show_msg_timed("Adjust Layers", fault, "Please Correct", 2);
  return false;
}

// Handed to translate_window as a function without arguments, which is why it reaches the form
// through form_adj_pal. The window must exist before it runs.
void set_captions() {
  Tform_adj_pal* f = form_adj_pal;
  const bool rtl = right_to_left();
  toto_list("ADJUST_PAL", Adjust_Texts, 1);
  f->a_memo->BiDiMode = rtl ? bdRightToLeft : bdLeftToRight;
  f->Label_X->Caption = String("X");
  f->Label_Y->Caption = String("Y");
  f->Label_Z->Caption = String(rtl ? "גובה" : "Z");
  f->Label_Floors->Caption = String(rtl ? "קומות" : "Layers");
  f->but_Cancel->Caption = String(rtl ? "ביטול" : "Cancel");
  f->but_Apply->Caption = String(rtl ? "הדגם" : "Apply");
  // The layouts' tabs: the language's word for a layout and its letter.
  const std::string layout = window_text(f, "Layout_Tab", "סידור").utf8();
  for (int i = 0; i < ADJUST_TABS; i++) {
    char caption[64];
    // The letter is taken from the list for the language's direction, so the first tab ends in
    // alef or in A.
    format_text(caption, sizeof caption, "%s %s", layout.c_str(), (rtl ? tab_letters : latin_tab_letters)[i]);
    f->tabs[i]->Caption = String(caption);
  }
}

void colour(TEdit* edit, bool valid) { edit->Color = valid ? ADJUST_VALID : ADJUST_INVALID; }

}  // namespace

Tform_adj_pal::Tform_adj_pal(TComponent* AOwner) : TForm(AOwner) {
  form_adj_pal = this;
  Name = "form_adj_pal";
  Caption = "Adjust Layers";
  SetBounds(0, 0, 768, 558);
  lab_pall = dialog_control<TLabel>(this, "lab_pall", 8, 8, 360, 28);
  lab_pall->Font.Size = 16;
  lab_rob = dialog_control<TLabel>(this, "lab_rob", 380, 8, 380, 28);
  lab_line = dialog_control<TLabel>(this, "lab_line", 8, 36, 200, 20);
  lab_line->Visible = false;
  pan_midot = dialog_control<TPanel>(this, "pan_midot", 8, 60, 200, 300);
  // The table holds the addresses of the form's members, so the loop can create each label and
  // edit box and store it in its place.
  struct Entry {
    TLabel** label;
    TEdit** edit;
    const char* label_name;
    const char* edit_name;
  } entries[] = {{&Label_X, &ed_x, "Label_X", "ed_x"},
                 {&Label_Y, &ed_y, "Label_Y", "ed_y"},
                 {&Label_Z, &ed_z, "Label_Z", "ed_z"},
                 {&Label_Floors, &ed_floors, "Label_Floors", "ed_floors"}};
  int top = 8;
  for (const Entry& e : entries) {
    *e.label = make_control<TLabel>(this, pan_midot, e.label_name);
    (*e.label)->SetBounds(8, top, 180, 22);
    (*e.label)->Font.Size = 12;
    *e.edit = make_control<TEdit>(this, pan_midot, e.edit_name);
    (*e.edit)->SetBounds(8, top + 24, 180, 34);
    (*e.edit)->Font.Size = 16;
    (*e.edit)->Color = clYellow;
    // The four pairs start at 8, 80, 152 and 224. The last box ends at 282, inside the panel's
    // height of 300; a fifth pair would not fit.
    top += 72;
  }
  LayerTabs = dialog_control<TPageControl>(this, "LayerTabs", 216, 60, 544, 400);
  // The order must agree with tab_chart, which finds the same charts by index when they are drawn.
  TRChart** charts[ADJUST_TABS] = {&Chart_Bottom_Layer, &Chart_Layer_1, &Chart_Layer_2};
  const char* chart_names[ADJUST_TABS] = {"Chart_Bottom_Layer", "Chart_Layer_1", "Chart_Layer_2"};
  for (int i = 0; i < ADJUST_TABS; i++) {
    tabs[i] = new TTabSheet(this);
    tabs[i]->PageControl = LayerTabs;
    *charts[i] = make_control<TRChart>(this, tabs[i], chart_names[i]);
    (*charts[i])->SetBounds(4, 4, 532, 360);
  }
  TEdit** shifts[4] = {&ed_0_x, &ed_0_y, &ed_1_x, &ed_1_y};
  const char* shift_names[4] = {"ed_0_x", "ed_0_y", "ed_1_x", "ed_1_y"};
  // k / 2 picks the tab and k % 2 the place on it: k = 3 is ed_1_y on the second tab, 84 from the
  // left. The boxes are hidden and only carry the shifts written at opening.
  for (int k = 0; k < 4; k++) {
    *shifts[k] = make_control<TEdit>(this, tabs[k / 2], shift_names[k]);
    (*shifts[k])->SetBounds(4 + (k % 2) * 80, 4, 70, 24);
    (*shifts[k])->Visible = false;
  }
  a_memo = dialog_control<TMemo>(this, "a_memo", 8, 368, 200, 92);
  a_memo->ReadOnly = true;
  but_Cancel = dialog_control<TButton>(this, "but_Cancel", 8, 476, 160, 64, "Cancel");
  but_Apply = dialog_control<TButton>(this, "but_Apply", 304, 476, 160, 64, "Apply");
  But_OK = dialog_control<TButton>(this, "But_OK", 600, 476, 160, 64, "OK");
  for (TButton* b : {but_Cancel, but_Apply, But_OK}) b->Font.Size = 18;
  // Stays hidden until an Apply without faults, so values that have not been checked and drawn
  // cannot be accepted.
  But_OK->Visible = false;
  but_Cancel->OnClick = [this](TObject* s) { but_CancelClick(s); };
  But_OK->OnClick = [this](TObject* s) { But_OKClick(s); };
  but_Apply->OnClick = [this](TObject* s) { but_ApplyClick(s); };
}

// The copy keeps its changes, but that does no harm to the next opening, which fills it again from
// the line's pattern.
void Tform_adj_pal::but_CancelClick(TObject*) { Hide(); }
void Tform_adj_pal::But_OKClick(TObject*) { accept_adjust_layers(); }
void Tform_adj_pal::but_ApplyClick(TObject*) { apply_adjust_layers(); }

void show_adjust_layers(sUser* line_item, int robot, int line) {
  ensure_window();
  Tform_adj_pal* f = form_adj_pal;
  adjust_pattern = adjust_line_hooks.line_pattern ? adjust_line_hooks.line_pattern(line) : nullptr;
  adjust_robot = robot;
  adjust_line = line;
  if (adjust_pattern) notes_to_memo(adjust_pattern, f->a_memo);
  // The title and the buttons from the language table, then the captions
  // that follow the language's direction (again after a language change).
  translate_window(f, set_captions);
  // Without a line item or a pattern the window is not brought up; only its captions, the notes of
  // a pattern that exists and the OK button are brought up to date.
  if (line_item != nullptr && adjust_pattern != nullptr) {
    // The ownership flag is passed by address and outlives the call, so at the next opening it is
    // still known whether adjust_copy owns its rows.
    copy_pattern_item(&adjust_copy, &copy_owns_rows, adjust_pattern);
    f->Show();
    f->lab_pall->Caption = text_of(adjust_pattern->Name);
    // The robot's title is shown only where there is a choice, with two robots or more, and only
    // for an index that exists.
    if (num_robot_items >= 2 && robot >= 0 && robot < num_robot_items) {
      f->lab_rob->Visible = true;
      f->lab_rob->Caption = text_of(get_item_field_value(&robot_items[robot], "Robot_Title:", 0));
    } else {
      f->lab_rob->Visible = false;
    }
    f->ed_x->Text = text_of(item_field_value(&adjust_copy, PAT_FIELD_BOX_SIDE_X));
    f->ed_y->Text = text_of(item_field_value(&adjust_copy, PAT_FIELD_BOX_SIDE_Y));
    f->ed_z->Text = text_of(item_field_value(&adjust_copy, PAT_FIELD_BOX_SIDE_Z));
    const int rows = table_row_count(item_slot(&adjust_copy, PAT_FIELD_LAYERS));
    // The number shown is kept between 0 and the rows the layer table has: a count of 12 with 8
    // rows is shown as 8.
    const int floors = std::max(0, std::min(adjust_copy.layer_count, rows));
    char text[16];
    format_text(text, sizeof text, "%d", floors);
    f->ed_floors->Text = String(text);
    // Must follow the filling of all four boxes, since it reads them back. It colours them and
    // sets the copy's layer count to the number shown.
    check_adjust_entries();
    const int layouts = pattern_layout_count(adjust_pattern);
    for (int i = 0; i < ADJUST_TABS; i++) {
      // A pattern with two layouts shows the first two tabs. Apply later goes by this visibility
      // to decide which layouts to calculate.
      const bool visible = i < layouts;
      f->tabs[i]->TabVisible = visible;
      if (!visible) continue;
      // The third layout has no shift boxes and is not drawn at opening; its chart is drawn by
      // Apply.
      if (i == 2) continue;
      // Layout tables are asked for by a number from 1, while the tabs and the calculation count
      // from 0.
      compute_layer_places(&scratch_layer, adjust_pattern, pattern_layout_table(adjust_pattern, i + 1),
                           i, robot);
      char shift[16];
      format_text(shift, sizeof shift, "%d", scratch_layer.adjust_x);
      (i == 0 ? f->ed_0_x : f->ed_1_x)->Text = String(shift);
      format_text(shift, sizeof shift, "%d", scratch_layer.adjust_y);
      (i == 0 ? f->ed_0_y : f->ed_1_y)->Text = String(shift);
      draw_pall_base(adjust_pattern, &scratch_layer, tab_chart(i), 1, 1);
    }
  }
  f->But_OK->Visible = false;
}

// Writes the entries into adjust_copy, colours the boxes and returns how many entries are wrong, 0
// to 4. Callers rely on both the count and the updated copy. Without a window it returns 4, as if
// every entry were wrong, so nothing can be accepted.
int check_adjust_entries() {
  if (form_adj_pal == nullptr) return 4;
  Tform_adj_pal* f = form_adj_pal;
  TEdit* sides[3] = {f->ed_x, f->ed_y, f->ed_z};
  // Counts on the fields for the sides X, Y and Z following one another, in the same order as
  // sides.
  for (int k = 0; k < 3; k++)
    if (s1P* slot = item_slot(&adjust_copy, PAT_FIELD_BOX_SIDE_X + k))
      take_text(slot->value, sides[k]->Text.get(), SLOT_VALUE_SIZE);
  // An empty box or one without a number gives 0 layers, which the lower limit of 1 marks as
  // wrong.
  adjust_copy.layer_count = atoi(to_text(f->ed_floors->Text.get()));
  // The upper limit comes from the stored pattern, whose layer table the engineer does not change
  // here.
  const int rows = adjust_pattern ? table_row_count(item_slot(adjust_pattern, PAT_FIELD_LAYERS)) : 0;
  const bool floors = adjust_copy.layer_count >= 1 && adjust_copy.layer_count <= rows;
  const int max_xy = text_number(app_value("Adjust_Max_XY:"));
  const int max_z = text_number(app_value("Adjust_Max_Z:"));
  bool valid[3];
  for (int k = 0; k < 3; k++) {
    // Only whole numbers are compared, so 300.7 counts as 300; the copy still holds the text as
    // typed.
    const int entry = text_number(item_field_value(&adjust_copy, PAT_FIELD_BOX_SIDE_X + k));
    const int stored = adjust_pattern ? text_number(item_field_value(adjust_pattern, PAT_FIELD_BOX_SIDE_X + k)) : 0;
    // The difference must be smaller than the limit, not equal to it. With a stored side of 300
    // and a limit of 10, 291 to 309 are accepted and 310 is not. With no limit set the value is 0,
    // and then even an unchanged side is refused.
    valid[k] = std::abs(entry - stored) < (k < 2 ? max_xy : max_z);
  }
  int red = 0;
  for (int k = 0; k < 3; k++) {
    colour(sides[k], valid[k]);
    red += valid[k] ? 0 : 1;
  }
  colour(f->ed_floors, floors);
  return red + (floors ? 0 : 1);
}

void apply_adjust_layers() {
  if (form_adj_pal == nullptr) return;
  Tform_adj_pal* f = form_adj_pal;
  // The layouts are drawn even if some entries are wrong, so the engineer sees their effect; the
  // count only decides about the OK button.
  const int count = check_adjust_entries();
  for (int i = 0; i < ADJUST_TABS; i++) {
    if (!f->tabs[i]->TabVisible.get()) continue;
    s1P* table = pattern_layout_table(&adjust_copy, i + 1);
    if (table == nullptr) continue;
    // The order of the three steps matters. The first calculation gives centre_layout_rows the
    // places it works from; centring changes the table's rows, so the places are calculated again
    // before they are drawn.
    compute_layer_places(&scratch_layer, &adjust_copy, table, i, adjust_robot);
    centre_layout_rows(table, &scratch_layer);
    compute_layer_places(&scratch_layer, &adjust_copy, table, i, adjust_robot);
    draw_pall_base(&adjust_copy, &scratch_layer, tab_chart(i), 1, 1);
  }
  // The places are checked only when all entries are right, so the message about a place does not
  // come on top of red boxes.
  f->But_OK->Visible = count == 0 && adjusted_places_fit();
}

void accept_adjust_layers() {
  if (form_adj_pal == nullptr) return;
  // Checked again because the boxes can be changed after Apply has revealed OK. On a fault OK
  // disappears, the window stays open and Apply is needed once more.
  if (check_adjust_entries() != 0 || !adjusted_places_fit()) {
    form_adj_pal->But_OK->Visible = false;
    return;
  }
  // A line without a copy, or a missing hook, skips only the copying; the line_adjusted hook is
  // still called.
  sUser* copy = adjust_line_hooks.line_copy ? adjust_line_hooks.line_copy(adjust_line) : nullptr;
  if (copy != nullptr) {
    // A line copy with a name holds rows this window gave it.
    bool owns = copy->Name[0] != 0;
    copy_pattern_item(copy, &owns, &adjust_copy);
  }
  form_adj_pal->Hide();
  // The hook gets the window's own copy, which the next opening overwrites, so a receiver that
  // needs the pattern for longer has to take its own.
  hook_call(adjust_line_hooks.line_adjusted, "line_adjusted", &adjust_copy, adjust_line);
}
