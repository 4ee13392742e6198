/*
 * Shows a conveyor with the boxes and the gripper drawn to scale on two tabs, run and teach, and
 * saves the offset typed on the run tab. Opening the window remembers the conveyor and draws both
 * charts through one routine, which also fills the edits. OK checks the three edits, writes them
 * as one text into the remembered item's "Mesila:" field and saves the item to its store group.
 * The window is created once, on first use, and afterwards only shown and hidden.
 */
#include "app/palletising/incoming_conveyor.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/cell/connection_points.h"
#include "app/cell/robot_groups.h"
#include "app/cell/tools.h"
#include "app/shell/basics.h"
#include "app/store/operator_change.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "shared/item_file.h"
#include "shared/library_trace.h"
#include "shared/text_utils.h"

Twin_dlift* win_dlift = nullptr;
// The conveyor last shown, which is the one a save writes to. Only the pointer is kept, so the
// item must stay valid for as long as the window can be used.
sUser* incoming_conveyor_item = nullptr;

namespace {

constexpr int EDIT_WIDTH = 90;
// In chart units, which are the conveyor's millimetres, not pixels.
constexpr int CHART_MARGIN = 50;
constexpr TColor CONVEYOR_GREY = 0x808080;

TLabel* label_at(Twin_dlift* form, TWinControl* parent, const char* name, const char* caption,
                 int left, int top) {
  TLabel* label = make_control<TLabel>(form, parent, name);
  label->Caption = String(caption);
  label->SetBounds(left, top, 24, 18);
  label->Color = clSkyBlue;
  return label;
}

TEdit* edit_at(Twin_dlift* form, TWinControl* parent, const char* name, int left, int top) {
  TEdit* edit = make_control<TEdit>(form, parent, name);
  edit->SetBounds(left, top, EDIT_WIDTH, 24);
  edit->Color = clYellow;
  return edit;
}

// The offset panel of a tab: "X:", "Y:", "Z:", each before its edit.
TPanel* offset_panel(Twin_dlift* form, TTabSheet* tab, const char* name, const char* prefix, TLabel** labels,
                     TEdit** edits) {
  TPanel* panel = make_control<TPanel>(form, tab, name);
  panel->SetBounds(0, 0, 806, 44);
  const char* axes[3] = {"X:", "Y:", "Z:"};
  // The prefix keeps the control names of the two tabs apart: "run" with i = 1 gives lab_run_y and
  // ed_run_y. Each pair sits 180 pixels right of the one before, so the labels start at 150, 330
  // and 510.
  for (int i = 0; i < 3; i++) {
    char control[40];
    std::snprintf(control, sizeof control, "lab_%s_%c", prefix, "xyz"[i]);
    labels[i] = label_at(form, panel, control, axes[i], 150 + i * 180, 13);
    std::snprintf(control, sizeof control, "ed_%s_%c", prefix, "xyz"[i]);
    edits[i] = edit_at(form, panel, control, 178 + i * 180, 10);
  }
  return panel;
}

// A chart between two decorative sides, below the tab's offset panel.
TRChart* side_chart(Twin_dlift* form, TTabSheet* tab, const char* name, const char* side, TPanel** left,
                    TPanel** right) {
  char control[40];
  std::snprintf(control, sizeof control, "pan_%s_left", side);
  *left = make_control<TPanel>(form, tab, control);
  (*left)->SetBounds(0, 48, 120, 420);
  TRChart* chart = make_control<TRChart>(form, tab, name);
  // The three parts fill the 806 pixels of the offset panel with 5 pixel gaps: 0 to 120, 125 to
  // 681 and 686 to 806.
  chart->SetBounds(125, 48, 556, 420);
  std::snprintf(control, sizeof control, "pan_%s_right", side);
  *right = make_control<TPanel>(form, tab, control);
  (*right)->SetBounds(686, 48, 120, 420);
  return chart;
}

// A whole-millimetre size field, at least 10 (empty text included).
int size_field(sUser* conveyor, const char* key) {
  const char* text = get_item_field_value(conveyor, key, 0);
  const int value = text ? static_cast<int>(atol_text(text)) : 0;
  // The minimum keeps the drawn conveyor and its axes from collapsing when the field is missing,
  // zero or negative.
  return value < 10 ? 10 : value;
}

// The conveyor's offset "Mesila:" as X, Y, Z (missing values 0).
void conveyor_offset(sUser* conveyor, double offset[3]) {
  offset[0] = offset[1] = offset[2] = 0;
  const char* text = get_item_field_value(conveyor, "Mesila:", 0);
  // Scanning stops at the first value that does not fit, and the rest keep the zeros set above:
  // "120,40" gives 120, 40, 0.
  if (text) std::sscanf(text, "%lf,%lf,%lf", &offset[0], &offset[1], &offset[2]);
}

// A whole number as the edit holds it: blanks around an optional sign and
// digits, within the 32-bit range.
bool whole_number(const std::string& text, int* out) {
  // For " -12 " b is 1 and e is 3, which leaves "-12". Text of blanks only has no first character
  // and is refused before e is used.
  size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
  if (b == std::string::npos) return false;
  const std::string t = text.substr(b, e - b + 1);
  size_t digits = t[0] == '-' || t[0] == '+' ? 1 : 0;
  // Refuses a sign without digits, and anything but digits after the sign, so "12.5" and "1e3" do
  // not pass.
  if (digits == t.size() || t.find_first_not_of("0123456789", digits) != std::string::npos) return false;
  // strtol reports an overflow only through errno and never clears it, so an older error would
  // otherwise be taken for one of this number.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(t.c_str(), &end, 10);
  // The range test is needed where long has 64 bits; where it has 32, ERANGE already covers it.
  if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
  *out = static_cast<int>(value);
  return true;
}

void refuse_offset(const char* text) {
  dll_trace_text("Offset Refused", text);
  if (Application) Application->MessageBox(String(text), String("Incoming Conveyor"), MB_OK);
}

}  // namespace

Twin_dlift::Twin_dlift(TComponent* AOwner) : TForm(AOwner) {
  // The constructor registers the window itself, which is why show_incoming_conveyor can drop the
  // result of new.
  win_dlift = this;
  Name = "win_dlift";
  Caption = "Incoming Conveyor";
  Font.Name = String("Tahoma");
  SetBounds(0, 0, 814, 588);
  lab_rob = make_control<TLabel>(this, this, "lab_rob");
  lab_rob->Caption = String("lab_rob");
  lab_rob->BiDiMode = bdRightToLeft;
  lab_rob->Color = clAqua;
  lab_rob->Font.Size = 14;
  lab_rob->SetBounds(600, 4, 200, 24);
  lab_line = make_control<TLabel>(this, this, "lab_line");
  lab_line->Visible = false;
  pan_midot = make_control<TPanel>(this, this, "pan_midot");
  pan_midot->SetBounds(0, 30, 814, 8);
  pan_bot = make_control<TPanel>(this, this, "pan_bot");
  pan_bot->SetBounds(0, 540, 814, 48);
  const struct {
    TButton** button;
    const char* name;
    const char* caption;
    int result;
  } buttons[] = {{&but_Cancel, "but_Cancel", "Cancel", mrCancel},
                 {&But_OK, "But_OK", "OK", mrNone},
                 {&but_Apply, "but_Apply", "Apply", mrNone}};
  // Cancel alone carries a closing result. The buttons start at 470, 580 and 690, each 100 wide.
  for (int i = 0; i < 3; i++) {
    *buttons[i].button = make_control<TButton>(this, pan_bot, buttons[i].name);
    (*buttons[i].button)->Caption = String(buttons[i].caption);
    (*buttons[i].button)->SetBounds(470 + i * 110, 10, 100, 30);
    (*buttons[i].button)->ModalResult = buttons[i].result;
  }
  // OK closes the window itself, and only once the offset is saved.
  But_OK->OnClick = [this](TObject* sender) { But_OKClick(sender); };
  LayerTabs = make_control<TPageControl>(this, this, "LayerTabs");
  LayerTabs->SetBounds(0, 40, 814, 498);
  TabRun = make_control<TTabSheet>(this, LayerTabs, "TabRun");
  TabRun->PageControl = LayerTabs;
  TabRun->Caption = "Run ";
  TabTeach = make_control<TTabSheet>(this, LayerTabs, "TabTeach");
  TabTeach->PageControl = LayerTabs;
  TabTeach->Caption = "Teach";
  TLabel* labels[3];
  TEdit* edits[3];
  Panel3 = offset_panel(this, TabRun, "Panel3", "run", labels, edits);
  // The two arrays are reused for the teach tab, so the run controls must be copied to their
  // members before the next offset_panel call overwrites them.
  lab_run_x = labels[0], lab_run_y = labels[1], lab_run_z = labels[2];
  ed_run_x = edits[0], ed_run_y = edits[1], ed_run_z = edits[2];
  Chart_Conveyor = side_chart(this, TabRun, "Chart_Conveyor", "run", &pan_run_left, &pan_run_right);
  pan_teach_top = offset_panel(this, TabTeach, "pan_teach_top", "tch", labels, edits);
  lab_tch_x = labels[0], lab_tch_y = labels[1], lab_tch_z = labels[2];
  ed_tch_x = edits[0], ed_tch_y = edits[1], ed_tch_z = edits[2];
  Chart_As_Teach = side_chart(this, TabTeach, "Chart_As_Teach", "tch", &pan_tch_left, &pan_tch_right);
}

// The result can be ignored: the save hides the window on success and reports refused input or a
// failed save itself.
void Twin_dlift::But_OKClick(TObject*) { save_conveyor_offset(); }

// Fills the three edits and draws one tab's chart. With teach set, the conveyor's offset is left
// out: the edits show 0 and the boxes are placed by the tool's teaching alone.
int draw_conveyor_chart(sUser* conveyor, TRChart* chart, TEdit* x, TEdit* y, TEdit* z, int teach) {
  if (conveyor == nullptr || chart == nullptr) return 0;
  const int width = size_field(conveyor, "Width_X:");
  const int depth = size_field(conveyor, "Depth_Y:");
  double offset[3] = {0, 0, 0};
  if (!teach) {
    conveyor_offset(conveyor, offset);
    dll_tracef("%s =X,Y,Z  %5.0f:%5.0f:%5.0f ROTS %5.0f:%5.0f:%5.0f", "mesila_offset", offset[0], offset[1],
               offset[2], 0.0, 0.0, 0.0);
  }
  TEdit* edits[3] = {x, y, z};
  for (int i = 0; i < 3; i++) {
    char text[40];
    // %g writes a whole offset without decimals, so 150.0 appears as "150", a form that
    // whole_number accepts when the window is saved.
    std::snprintf(text, sizeof text, "%g", offset[i]);
    if (edits[i]) edits[i]->Text = String(text);
  }
  const char* tool_name = get_item_field_value(conveyor, "Use_Tool_Calc:", 0);
  sUser* tool = tool_name && tool_name[0] ? get_item_by_name(GRP_TOOLS, tool_name) : nullptr;
  // The edits are filled before this point, so the offset can be seen and changed even when the
  // conveyor names no known tool.
  if (tool == nullptr) return 0;
  const sBox_Teaching box = teach ? get_tool_box_teaching(tool) : get_tool_demo_pic(tool);
  chart->Scale1X.Caption = String("Width");
  chart->Scale1Y.Caption = String("Depth");
  for (TRChartScale* scale : {&chart->Scale1X, &chart->Scale1Y}) {
    scale->DecPlaces = 0;
    scale->LabelType = 0;
  }
  // The margin leaves room on both sides of the conveyor: a width of 600 gives an axis from -50 to
  // 650.
  chart->Scale1X.RangeLow = -CHART_MARGIN;
  chart->Scale1X.RangeHigh = width + CHART_MARGIN;
  chart->Scale1Y.RangeLow = -CHART_MARGIN;
  chart->Scale1Y.RangeHigh = depth + CHART_MARGIN;
  chart->LineWidth = 3;
  chart->LRim = 40;
  chart->TRim = 20;
  chart->BRim = 40;
  chart->RRim = 20;
  chart->ClearGraf();
  chart->DataCol = CONVEYOR_GREY;
  chart->FillCol = CONVEYOR_GREY;
  chart->Rectangle(0, 0, width, depth);
  // The block's box points, the gripper's points at the origin and, where
  // the tool names its connection points, where the gripper waits.
  if (teach)
    make_teach_box_points(conveyor, tool);
  else
    make_run_box_points(conveyor, tool, box);
  sMatrix dimensions{};
  make_matrix_from_loc_string(&dimensions, "Tool Dim", get_item_field_value(tool, "Dimensions:", 0));
  // The tool's size is read from the translation column of the matrix. Without valid dimensions it
  // is 0 by 0 and the gripper rectangle has no extent.
  const double tool_x = dimensions.valid ? dimensions.elements[0][3] : 0;
  const double tool_y = dimensions.valid ? dimensions.elements[1][3] : 0;
  const sMatrix origin{};
  make_connection_points(&gripper_points, "G", origin, static_cast<int>(tool_x), static_cast<int>(tool_y), 0);
  sMatrix wave{};
  if (gripper_wave_position(tool, &wave)) {
    dll_tracef("Wave %s %.0f:%.0f:%.0f", teach ? "Teach" : "Run", wave.elements[0][3], wave.elements[1][3],
               wave.elements[2][3]);
    make_connection_points(&gripper_points, "G", wave, static_cast<int>(tool_x), static_cast<int>(tool_y), 0);
  } else {
    // Drops whatever the failed call may have left in the matrix, because the gripper rectangle
    // below reads it in either case.
    wave = sMatrix{};
  }
  const double corner_x = offset[0] + box.offset_x, corner_y = offset[1] + box.offset_y;
  for (int i = 0; i < box.nn_held_x; i++)
    for (int k = 0; k < box.nn_held_y; k++) {
      chart->DataCol = clYellow;
      chart->FillCol = clPurple;
      // Each corner is computed from the first one, so rounding does not add up along the row.
      // With corner_x 100.7 and box_x 300, the boxes start at 100 and 400.
      const double x0 = std::trunc(corner_x + i * box.box_x), y0 = std::trunc(corner_y + k * box.box_y);
      chart->Rectangle(x0, y0, x0 + box.box_x, y0 + box.box_y);
    }
  chart->FillCol = clFuchsia;
  const double wave_x = wave.elements[0][3], wave_y = wave.elements[1][3];
  chart->Rectangle(wave_x, wave_y, wave_x + tool_x, wave_y + tool_y);
  // The names are drawn last so that the filled rectangles do not cover them.
  for (S0buffer* list : {&box_points, &gripper_points}) {
    const int n = num_in_buffer(list);
    for (int i = 0; i < n; i++) {
      const auto* point = static_cast<const connection_point*>(position_in_buffer(list, i));
      if (point == nullptr) continue;
      const sMatrix at = connection_point_position(*point);
      chart->DataCol = clYellow;
      chart->FillCol = clYellow;
      chart->TextSize = 12;
      chart->Text(at.elements[0][3], at.elements[1][3], String(point->name));
    }
  }
  chart->ShowGraf();
  return 0;
}

int show_incoming_conveyor(sUser* conveyor) {
  if (conveyor == nullptr) return 0;
  if (win_dlift == nullptr) new Twin_dlift(nullptr);
  // Must be set before the user can press OK, since the save takes its target from here and not
  // from the window.
  incoming_conveyor_item = conveyor;
  Twin_dlift* w = win_dlift;
  draw_conveyor_chart(conveyor, w->Chart_Conveyor, w->ed_run_x, w->ed_run_y, w->ed_run_z, 0);
  draw_conveyor_chart(conveyor, w->Chart_As_Teach, w->ed_tch_x, w->ed_tch_y, w->ed_tch_z, 1);
  w->LayerTabs->ActivePageIndex = 0;
  // Hides only the teach tab's offset panel from users below level 3; the tab and its chart stay.
  // The save does not read the teach edits.
  w->pan_teach_top->Visible = current_user_level() >= 3;
  w->Show();
  return 0;
}

int save_conveyor_offset() {
  if (win_dlift == nullptr || incoming_conveyor_item == nullptr) return -1;
  TEdit* edits[3] = {win_dlift->ed_run_x, win_dlift->ed_run_y, win_dlift->ed_run_z};
  int values[3];
  // All three edits are checked before anything is written, so a bad Z cannot leave a new X and Y
  // in the item.
  for (int i = 0; i < 3; i++) {
    const std::string text = edits[i]->Text.get().utf8();
    if (!whole_number(text, &values[i])) {
      char message[160];
      // The typed text is cut to 60 bytes so that the explanation after it still fits into the
      // message.
      std::snprintf(message, sizeof message, "%c: \"%.60s\" is not a whole number of millimetres", "XYZ"[i],
                    text.c_str());
      refuse_offset(message);
      return -1;
    }
  }
  // This points into the item itself, so writing through it changes the conveyor in memory at
  // once.
  char* field = get_item_field_value(incoming_conveyor_item, "Mesila:", 0);
  if (field == nullptr) {
    refuse_offset("The conveyor has no \"Mesila:\"");
    return -1;
  }
  // The old text must be copied before the write below, as it is the only way back if the save
  // fails.
  char before[SLOT_VALUE_SIZE];
  str_set(before, field, sizeof before);
  // The same comma-separated form that conveyor_offset reads: 120, -40 and 0 become "120,-40,0".
  std::snprintf(field, SLOT_VALUE_SIZE, "%d,%d,%d", values[0], values[1], values[2]);
  if (Save_Any_Item(store_group(GRP_CONVEYORS), incoming_conveyor_item) != 0) {
    // The item in memory stays what its file holds.
    str_set(field, before, SLOT_VALUE_SIZE);
    refuse_offset("The conveyor could not be saved");
    return -1;
  }
  // Reached only after a successful save; every refusal above returns with the window still open
  // and the typed values in place.
  win_dlift->Hide();
  return 0;
}

void register_incoming_conveyor() {
  // The lambda drops the int result to fit the hook. Until this has run, the hook does not lead to
  // this window.
  incoming_conveyor_window = [](sUser* conveyor) { show_incoming_conveyor(conveyor); };
}
