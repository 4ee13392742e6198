#include "app/palletising/pall_front_page.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/cell/app_setup.h"
#include "app/pallet_design/pall_debug_page.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/palletising/camera_chart.h"
#include "app/palletising/cell_map.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/line_lookup.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/mezure_data.h"
#include "app/palletising/pall_buttons.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_start.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/product_selection.h"
#include "app/robot/robot_cell_items.h"
#include "app/screens/control_factory.h"
#include "app/screens/panel_arrangement.h"
#include "app/screens/screens.h"
#include "app/shell/front.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/lang_text.h"
#include "shared/ring_buffer.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"

namespace {

// Panel flags of the two layouts.
constexpr int CLASSIC_FIRST_LINE_FLAGS = 0x4000A;
constexpr int CLASSIC_LINE_FLAGS = 0x40008;
constexpr int GENERAL_PANEL_FLAGS = 0x40002;
constexpr int SPEED_PANEL_FLAGS = 0x40000;
constexpr int PAGES_PANEL_FLAGS = 0x40008;
// A tab of the layout page control (cell map, debug page) and of the
// process page control (lines, external selection, robots, cameras,
// conveyors); the page-control number stands in bits 28 to 30.
constexpr int LAYOUT_TAB_FLAGS = 0x18040008;
constexpr int PROCESS_TAB_FLAGS = 0x8040008;
constexpr int LAYOUT_PAGES = 1;
constexpr int PROCESS_PAGES = 0;
// Row flags: a row of its own, sized in percent of its area.
constexpr int ROW_FLAGS = LAY_PCT_AREA | LAY_FIXED | LAY_NEW_ROW;
constexpr int CHART_METER_ROW_FLAGS = 0x48002;
constexpr int MAX_PANELS = 30;
constexpr int MAX_ROBOT_BUTTONS = 100;
constexpr int CAMERA_LAMPS = 5;

#define TAG(t, c) {t, c, nullptr, nullptr, 0, {}}
sLangText general_captions[5] = {TAG("ONOF:", "ONOF"), TAG("UPDA", "UPDA"), TAG("HOME1", "HOME1"), TAG("HOME2", "HOME2"),
                                 TAG("REMOTE", "REMOTE")};
sLangText gini_caption[1] = {TAG("GINI", "GINI")};
sLangText plus_minus_captions[2] = {TAG("+", "+"), TAG("-", "-")};
sLangText external_captions[1] = {TAG("es_onof", "es_onof")};
sLangText camera_captions[3] = {TAG("Live", "Live"), TAG("FIND", "FIND"), TAG("Auto_Chuck", "Auto_Chuck")};
sLangText camera_line_captions[CAMERA_LINE_BUTTONS] = {TAG("mbt_line1", "mbt_line1"), TAG("mbt_line2", "mbt_line2"),
                                                        TAG("mbt_line3", "mbt_line3"), TAG("mbt_line4", "mbt_line4"),
                                                        TAG("mbt_line5", "mbt_line5")};
sLangText conveyor_captions[2] = {TAG("Manual", "Manual"), TAG("Automatic", "Automatic")};
#undef TAG
// Captions of the graphics item's rows, made when the pages are built.
sLangText function_captions[MAX_LINE_BUTTONS];
sLangText check_captions[MAX_LINE_CHECKS];
sLangText robot_captions[MAX_ROBOT_BUTTONS];

constexpr int GROUP = ROW_GROUP_VERTICAL;
sRow_Def line_rows[LINE_ROWS] = {
    {"details", CTL_PANEL, 1, GROUP, 20, 100, nullptr, nullptr, 0},
    {"infos", CTL_NUM_LABEL, 0, ROW_FLAGS, 50, 95, nullptr, nullptr, 0},
    {"graph", CTL_PANEL, 1, GROUP, 40, 100, nullptr, nullptr, 0},
    {"chart", CTL_CHART, 1, CHART_METER_ROW_FLAGS, 95, 95, nullptr, nullptr, 0},
    {"meter_area", CTL_PANEL, 1, GROUP, 15, 100, nullptr, nullptr, 0},
    {"meters", CTL_METER, 0, CHART_METER_ROW_FLAGS, 95, 0, nullptr, nullptr, 0},
    {"button_area", CTL_PANEL, 1, GROUP, 20, 100, nullptr, nullptr, 0},
    {"functions", CTL_GLOW_BUTTON, 0, ROW_FLAGS, 45, 95, nullptr, function_captions, 0},
    {"checks", CTL_CHECK_BOX, 0, ROW_FLAGS, 45, 95, nullptr, check_captions, 0},
    {"counter_area", CTL_PANEL, 1, GROUP, 5, 100, nullptr, nullptr, 0},
    {"counters", CTL_HTML_TEXT, 1, ROW_FLAGS, 95, 95, nullptr, nullptr, 0},
};
sRow_Def general_rows[1] = {{"general", CTL_GLOW_BUTTON, 5, ROW_FLAGS, 18, 95, nullptr, general_captions, 0}};
sRow_Def speed_rows[3] = {
    {"bar", CTL_TRACK_BAR, 1, ROW_FLAGS, 65, 95, nullptr, nullptr, 0},
    {"gini", CTL_GLOW_BUTTON, 1, ROW_FLAGS, 18, 95, nullptr, gini_caption, 0},
    {"label", CTL_LABEL, 1, ROW_FLAGS, 12, 95, nullptr, nullptr, 0},
};
sRow_Def pages_rows[2] = {
    {"layout", CTL_PAGE_CONTROL, 1, LAY_PCT_AREA | LAY_FIXED | LAY_NEW_ROW | page_control_flags(LAYOUT_PAGES), 100, 50,
     nullptr, nullptr, 0},
    {"process", CTL_PAGE_CONTROL, 1, LAY_PCT_AREA | LAY_FIXED | page_control_flags(PROCESS_PAGES), 100, 50, nullptr,
     nullptr, 0},
};
sRow_Def map_rows[1] = {{"map", CTL_CHART, 1, ROW_FLAGS, 98, 98, reinterpret_cast<void*>(cell_map_click), nullptr, 0}};
sRow_Def external_rows[2] = {
    {"es_onof", CTL_GLOW_BUTTON, 1, ROW_FLAGS, 10, 95, nullptr, external_captions, 0},
    {"grid", CTL_GRID, 1, ROW_FLAGS, 85, 95, nullptr, nullptr, 0},
};
sRow_Def robot_rows[3] = {
    {"buttons", CTL_GLOW_BUTTON, 0, ROW_FLAGS, 15, 95, nullptr, robot_captions, 0},
    {"speed", CTL_METER, 1, ROW_FLAGS, 60, 95, nullptr, nullptr, 0},
    {"plus_minus", CTL_GLOW_BUTTON, 2, ROW_FLAGS, 15, 45, nullptr, plus_minus_captions, 0},
};
sRow_Def camera_rows[6] = {
    {"picture", CTL_CHART, 1, ROW_FLAGS, 60, 95, reinterpret_cast<void*>(draw_camera_chart), nullptr, 0},
    {"labels", CTL_LABEL, 2, ROW_FLAGS, 6, 45, nullptr, nullptr, 0},
    {"numbers", CTL_NUM_LABEL, 4, ROW_FLAGS, 6, 22, nullptr, nullptr, 0},
    {"lamps", CTL_SHAPE, CAMERA_LAMPS, ROW_FLAGS, 6, 18, nullptr, nullptr, 0},
    {"buttons", CTL_GLOW_BUTTON, 3, ROW_FLAGS, 8, 30, nullptr, camera_captions, 0},
    {"line_buttons", CTL_GLOW_BUTTON, CAMERA_LINE_BUTTONS, ROW_FLAGS, 8, 18, nullptr, camera_line_captions, 0},
};
sRow_Def conveyor_rows[2] = {
    {"grid", CTL_GRID, 1, ROW_FLAGS, 80, 95, nullptr, nullptr, 0},
    {"buttons", CTL_GLOW_BUTTON, 2, ROW_FLAGS, 10, 45, nullptr, conveyor_captions, 0},
};

long line_panel_event(const char* text, long code, sUser* event) {
  // Texts put into the boxes by the program are no operator's choice.
  if (selection_restoring) return 0;
  return line_column_event(text, code, event);
}

long external_selection_event(const char* text, long code, sUser* event) {
  return hook_value(front_page_hooks.external_selection_event, "external_selection_event", 0L, text, code, event);
}

sPanel_Def general_panel = {"General Butttons", 50, 13, 0, 0, general_rows, 1, general_buttons_event};
sPanel_Def speed_panel = {"Speed", 20, 13, 0, 0, speed_rows, 3, general_buttons_event};
sPanel_Def pages_panel = {"", 100, 100, 0, 0, pages_rows, 2, pall_screen_event};
sPanel_Def map_panel = {"", 100, 100, 0, 0, map_rows, 1, chart_panel_event};
sPanel_Def external_selection_panel = {"External_Selection", 100, 0, 0, 0, external_rows, 2, external_selection_event};
sPanel_Def robot_panel = {"Robot", 100, 0, 0, 0, robot_rows, 3, robot_column_event};
sPanel_Def camera_panel = {"Durovazod Camera", 100, 0, 0, 0, camera_rows, 6, camera_column_event};
sPanel_Def conveyor_panel = {"Conveyor", 100, 0, 0, 0, conveyor_rows, 2, conveyor_column_event};
// One line panel definition per page: the pages differ in their heights.
sPanel_Def line_panels[MAX_FRONT_SCREENS];

sScreen area_screens[MAX_FRONT_SCREENS];
char area_names[MAX_FRONT_SCREENS][100];

void set_captions(sLangText* captions, int n, const char* (*text)(int)) {
  for (int i = 0; i < n; i++) captions[i] = sLangText{text(i), text(i), nullptr, nullptr, 0, {}};
}

template <typename T>
T* control(sScreen* s, int panel, int row, int i) {
  if (panel < 0 || panel >= s->panel_count) return nullptr;
  TControl** controls = s->panels[panel].row_controls[row];
  return controls ? dynamic_cast<T*>(controls[i]) : nullptr;
}

int bounded(int n, int most) { return n < 0 ? 0 : n > most ? most : n; }

const char* graphics_text(const char* key) {
  const char* v = get_item_field_value(&pall_graphics_item, key, 0);
  return v ? v : "";
}

const char* app_text(const char* key) {
  const char* v = get_item_field_value(&pall_app_item, key, 0);
  return v ? v : "";
}

bool graphical_layout() { return is_switch_on(item_field_value(&pall_graphics_item, GRAPHICS_FIELD_FRONT_GRAPHICAL)); }

bool right_to_left() { return strings_compare(item_field_value(&Plint_Lang, 0), "RTL"); }

// A "PALL" text, or the fallback while the language has none (a tag the
// table does not know is collected with the tag as its text).
const char* pall_text(const char* tag, const char* fallback) {
  const sLangText t = toto("PALL", tag);
  return t.status == 0 && t.text && t.text[0] && strcmp(t.text, tag) != 0 ? t.text : fallback;
}

// A caption the graphics item gives (a number label's name or units) in the
// current language: the "BUTTON" text of that name, as the row buttons and
// check boxes of the line panels are captioned; the name itself where the
// language has none.
String graphics_caption(const char* name) {
  if (!name || !name[0]) return String("");
  const sLangText t = toto("BUTTON", name);
  return String(t.status == 0 && t.text && t.text[0] ? t.text : name);
}

// The first value of a comma list of the graphics item (and the second,
// when there is one), or false when the field is empty.
bool area_values(const char* key, double* first, double* second) {
  const char* text = graphics_text(key);
  if (text[0] == 0) return false;
  get_broke(text);
  *first = atol_text(broke[0][0]);
  if (second && broke[0][1][0]) *second = atol_text(broke[0][1]);
  return true;
}

// The row sizes that the graphics item and the tables give.
void size_rows() {
  const int per_line = std::max(1, atoi(graphics_text("Buttons_On_A_Line:")));
  const int button_lines = atoi(graphics_text("Pall_App_Lines_Of_Buttons:"));
  const int infos = bounded(graphics_rows(GRAPHICS_FIELD_INFOS), MAX_LINE_INFOS);
  const int meters = bounded(graphics_rows(GRAPHICS_FIELD_METERS), MAX_LINE_METERS);
  const int checks = bounded(graphics_rows(GRAPHICS_FIELD_CHECKS), MAX_LINE_CHECKS);
  int buttons = per_line * std::max(button_lines, 0);
  if (buttons > MAX_LINE_BUTTONS) {
    tracef("%s =%d", "Buttons Refused", buttons - MAX_LINE_BUTTONS);
    buttons = MAX_LINE_BUTTONS;
  }
  line_rows[LINE_ROW_INFOS].count = infos;
  if (infos > 0) line_rows[LINE_ROW_INFOS].height_percent = 199 / (infos + 1);
  line_rows[LINE_ROW_METERS].count = meters;
  line_rows[LINE_ROW_METERS].width_percent = meters > 0 ? 99 / meters : 0;
  line_rows[LINE_ROW_FUNCTIONS].count = buttons;
  line_rows[LINE_ROW_FUNCTIONS].height_percent = 99 / (std::max(button_lines, 1) + checks);
  line_rows[LINE_ROW_FUNCTIONS].width_percent = 99 / per_line;
  line_rows[LINE_ROW_CHECKS].count = checks;
  line_rows[LINE_ROW_CHECKS].height_percent = line_rows[LINE_ROW_FUNCTIONS].height_percent;
  const int robot_buttons = bounded(pall_robot_button_count, MAX_ROBOT_BUTTONS);
  robot_rows[0].count = robot_buttons;
  robot_rows[0].width_percent = robot_buttons > 0 ? 99 / robot_buttons : 0;
  double first = 0, second = 0;
  if (area_values("Div_Now:", &first, nullptr)) {
    pages_rows[0].width_percent = first;
    pages_rows[1].width_percent = 100 - first;
  }
  const struct {
    const char* key;
    int row;
  } areas[] = {{"Details_Area:", LINE_ROW_DETAILS_AREA},
               {"Graphs_Area:", LINE_ROW_GRAPH_AREA},
               {"Meters_Area:", LINE_ROW_METER_AREA},
               {"Buttons_Area:", LINE_ROW_BUTTON_AREA},
               {"Counters_Area:", LINE_ROW_COUNTER_AREA}};
  for (const auto& a : areas) {
    second = -1;
    if (!area_values(a.key, &first, &second)) continue;
    line_rows[a.row].height_percent = first;
    if (a.row == LINE_ROW_BUTTON_AREA && second >= 0) line_rows[LINE_ROW_FUNCTIONS].width_percent = second;
  }
}

void make_captions() {
  set_captions(function_captions, line_rows[LINE_ROW_FUNCTIONS].count, [](int i) -> const char* {
    const char* c = i < pall_function_button_count ? pall_function_buttons[i].caption : nullptr;
    return c ? c : "";
  });
  set_captions(check_captions, line_rows[LINE_ROW_CHECKS].count, [](int i) -> const char* {
    return bline_cell(graphics_row(GRAPHICS_FIELD_CHECKS, i), CHECK_COL_CAPTION);
  });
  set_captions(robot_captions, robot_rows[0].count, [](int i) -> const char* {
    return pall_robot_buttons[i].caption ? pall_robot_buttons[i].caption : "";
  });
}

// The cameras of the vision set-up: "Total_Num_Of_Cameras:" of the Vision
// item the application names (the camera columns' items are bound by the
// vision set-up, camera_item).
sUser* vision_item() {
  return get_item_by_name(GRP_VISION, item_field_value(&Plint_Setup_Application, APPLICATION_FIELD_VISION));
}

int camera_count() {
  sUser* vision = vision_item();
  const char* n = vision ? get_item_field_value(vision, "Total_Num_Of_Cameras:", 0) : nullptr;
  return n ? std::max(0L, static_cast<long>(atol_text(n))) : 0;
}




// The panel list of one area page; false when a panel had to be refused.
struct sPanel_Plan {
  sPanel_Def* definition;
  int flags;
};

struct sArea_Page {
  int area;
  int lines[MAX_PALL_LINES], line_count;
  int robots[MAX_ROBOTS], robot_count;
  int cameras, conveyors;
  bool external;
  sPanel_Plan panels[MAX_PANELS];
  int panel_count;
};

bool add_panel(sArea_Page* a, sPanel_Def* definition, int flags) {
  if (a->panel_count == MAX_PANELS) {
    tracef("%s =%d =%d", "Panel Refused", a->area, a->panel_count);
    return false;
  }
  a->panels[a->panel_count++] = {definition, flags};
  return true;
}

void plan_area(int area, int areas_in_table, sArea_Page* a, sFront_Screen* f) {
  std::memset(static_cast<void*>(a), 0, sizeof *a);
  a->area = area;
  a->line_count = area < PALL_AREAS ? std::min(area_line_count[area], MAX_PALL_LINES) : 0;
  for (int i = 0; i < a->line_count; i++) a->lines[i] = area_lines[area][i];
  for (int r = 0; r < num_robot_items && r < MAX_ROBOTS; r++)
    if (areas_in_table == 0 || robot_area[r] == area) a->robots[a->robot_count++] = r;
  a->external = app_text("External_Selection:")[0] != 0;
  a->cameras = std::min(camera_count(), MAX_CAMERA_COLUMNS);
  a->conveyors = table_rows(&Plint_Setup_Application, "Conveyors:");
  sPanel_Def& line = line_panels[front_screen_count];
  line = sPanel_Def{"Durovazod Bottom Process", 100, 87, line_choice_rows.count, 0, line_rows, LINE_ROWS, line_panel_event};
  f->area = area;
  f->graphical = graphical_layout();
  f->general_buttons_panel = f->speed_panel = f->area_external_panel = f->area_external_tab = -1;
  f->layout_tab = f->debug_tab = -1;
  f->line_count = f->robot_count = f->camera_count = f->conveyor_count = 0;
  if (!f->graphical) {
    line.height_percent = a->line_count > 0 ? 100 / a->line_count : 100;
    f->area_first_line_panel = 0;
    for (int i = 0; i < a->line_count; i++)
      if (add_panel(a, &line, i == 0 ? CLASSIC_FIRST_LINE_FLAGS : CLASSIC_LINE_FLAGS)) f->lines[f->line_count++] = a->lines[i];
    str_set(general_panel.title, pall_text("PL_Title_Gen_Buttons", "General Butttons"), sizeof general_panel.title);
    str_set(speed_panel.title, pall_text("PL_Title_Speeds", "Speed"), sizeof speed_panel.title);
    if (add_panel(a, &general_panel, GENERAL_PANEL_FLAGS)) f->general_buttons_panel = a->panel_count - 1;
    if (add_panel(a, &speed_panel, SPEED_PANEL_FLAGS)) f->speed_panel = a->panel_count - 1;
    // The page's robots have no panels; the speed panel serves the first.
    for (int r = 0; r < a->robot_count && r < MAX_SCREEN_COLUMNS; r++) f->robots[f->robot_count++] = a->robots[r];
    f->area_first_robot_panel = f->first_camera_panel = f->first_conveyor_panel = a->panel_count;
    return;
  }
  line.width_percent = 0;
  add_panel(a, &pages_panel, PAGES_PANEL_FLAGS);
  add_panel(a, &map_panel, LAYOUT_TAB_FLAGS);
  add_panel(a, &pall_debug_panel, LAYOUT_TAB_FLAGS);
  f->layout_tab = 0;
  f->debug_tab = 1;
  int tab = 0;
  f->area_first_line_panel = a->panel_count;
  f->first_line_tab = tab;
  for (int i = 0; i < a->line_count; i++)
    if (add_panel(a, &line, PROCESS_TAB_FLAGS)) {
      f->lines[f->line_count++] = a->lines[i];
      tab++;
    }
  if (a->external && add_panel(a, &external_selection_panel, PROCESS_TAB_FLAGS)) {
    f->area_external_panel = a->panel_count - 1;
    f->area_external_tab = tab++;
  }
  f->area_first_robot_panel = a->panel_count;
  f->first_robot_tab = tab;
  for (int r = 0; r < a->robot_count && f->robot_count < MAX_SCREEN_COLUMNS; r++)
    if (add_panel(a, &robot_panel, PROCESS_TAB_FLAGS)) {
      f->robots[f->robot_count++] = a->robots[r];
      tab++;
    }
  tracef("%s =%d", "Cam #", a->cameras);
  f->first_camera_panel = a->panel_count;
  f->first_camera_tab = tab;
  for (int k = 0; k < a->cameras; k++)
    if (add_panel(a, &camera_panel, PROCESS_TAB_FLAGS)) {
      trace_number("Cam", k);
      f->camera_count++;
      tab++;
    }
  f->first_conveyor_panel = a->panel_count;
  for (int k = 0; k < a->conveyors; k++)
    if (add_panel(a, &conveyor_panel, PROCESS_TAB_FLAGS)) {
      trace_number("Num_Conveyors_Installed", k);
      f->conveyor_count++;
      tab++;
    }
}

// The tab sheet that holds a tab page panel, or null.
TTabSheet* panel_sheet(sScreen* s, int panel) {
  if (panel < 0 || panel >= s->panel_count || s->panels[panel].panel == nullptr) return nullptr;
  return dynamic_cast<TTabSheet*>(s->panels[panel].panel->Parent.get());
}

// Title label and, in the graphical layout, tab caption of a panel.
void title_panel(sScreen* s, int panel, const char* title, bool tab) {
  if (panel < 0 || panel >= s->panel_count) return;
  if (TLabel* label = s->panels[panel].title_label) label->Caption = String(title ? title : "");
  if (tab)
    if (TTabSheet* sheet = panel_sheet(s, panel)) sheet->Caption = String(title ? title : "");
}

// An operator's pick in a choice box of a line panel.
void line_box_changed(TObject* sender) {
  if (selection_restoring) return;
  for (int line = 0; line < MAX_PALL_LINES; line++) {
    sLine_Column* c = line_column(line);
    if (c == nullptr) continue;
    for (int b = 0; b < LINE_BOXES; b++) {
      if (c->boxes[b] == nullptr || c->boxes[b] != sender) continue;
      static sUser event;
      std::memset(static_cast<void*>(&event), 0, sizeof event);
      event.event_panel = front_screens[c->screen].area_first_line_panel + c->column;
      event.group_index = -1;
      event.event_index = b;
      line_column_event(c->boxes[b]->Text().utf8().c_str(), GUI_SELECTOR_CHANGED, &event);
      return;
    }
  }
}

void register_line_panels(int index, sScreen* s) {
  sFront_Screen& f = front_screens[index];
  const sLine_Choice_Rows& r = line_choice_rows;
  const int positions[LINE_BOXES] = {r.base, r.program, r.product, r.source, r.barcode, r.camera};
  for (int c = 0; c < f.line_count; c++) {
    const int p = f.area_first_line_panel + c;
    sScreen_Panel& panel = s->panels[p];
    sLine_Column& col = line_columns[f.lines[c]];
    col.screen = index;
    col.column = c;
    for (int b = 0; b < LINE_BOXES; b++) {
      const int at = positions[b];
      const bool present = at >= 0 && at < PANEL_MAX_SELECTORS;
      col.boxes[b] = present ? panel.selector_combos[at] : nullptr;
      col.box_labels[b] = present ? panel.selector_states[at] : nullptr;
      if (col.boxes[b]) {
        col.boxes[b]->Items->Clear();
        col.boxes[b]->SetText(String(""));
        col.boxes[b]->OnChange = line_box_changed;
      }
    }
    col.title = panel.title_label;
    col.chart = control<TRChart>(s, p, LINE_ROW_CHART, 0);
    col.info_count = line_rows[LINE_ROW_INFOS].count;
    for (int b = 0; b < col.info_count; b++) col.infos[b] = control<TNumLab>(s, p, LINE_ROW_INFOS, b);
    col.meter_count = line_rows[LINE_ROW_METERS].count;
    for (int b = 0; b < col.meter_count; b++) col.meters[b] = control<TMeter>(s, p, LINE_ROW_METERS, b);
    col.button_count = line_rows[LINE_ROW_FUNCTIONS].count;
    for (int b = 0; b < col.button_count; b++) col.buttons[b] = control<TAdvGlowButton>(s, p, LINE_ROW_FUNCTIONS, b);
    col.check_count = line_rows[LINE_ROW_CHECKS].count;
    for (int b = 0; b < col.check_count; b++) col.checks[b] = control<TCheckBox>(s, p, LINE_ROW_CHECKS, b);
  }
  for (int c = 0; c < f.robot_count; c++) {
    sRobot_Column& col = robot_columns[f.robots[c]];
    col.screen = index;
    if (f.graphical) {
      col.speed_meter = control<TMeter>(s, f.area_first_robot_panel + c, 1, 0);
    } else if (c == 0) {
      col.speed_bar = control<TTrackBar>(s, f.speed_panel, 0, 0);
      col.speed_label = control<TLabel>(s, f.speed_panel, 2, 0);
    }
  }
  for (int k = 0; k < f.camera_count && index == 0; k++) {
    const int p = f.first_camera_panel + k;
    for (int b = 0; b < 3; b++) camera_columns[k].buttons[b] = control<TAdvGlowButton>(s, p, 4, b);
    for (int b = 0; b < CAMERA_LINE_BUTTONS; b++) camera_columns[k].line_buttons[b] = control<TAdvGlowButton>(s, p, 5, b);
  }
}

// The number labels of an "Infos:" row: caption and units on the sides
// the language's direction puts them.
void fill_info_labels(int line) {
  sLine_Column* c = line_column(line);
  const bool rtl = right_to_left();
  for (int r = 0; c && r < c->info_count; r++) {
    TNumLab* label = c->infos[r];
    if (label == nullptr) continue;
    const sBLine* row = graphics_row(GRAPHICS_FIELD_INFOS, r);
    const String caption = graphics_caption(bline_cell(row, 0)), units = graphics_caption(bline_cell(row, 2));
    const int width = label->Width;
    label->LabelWidth = width * 3 / 10;
    label->LeftSpace = width * (rtl ? 2 : 5) / 10;
    label->LeftTextAlignment = label->RightTextAlignment = rtl ? taRightJustify : taLeftJustify;
    label->LeftText = rtl ? units : caption;
    label->RightText = rtl ? caption : units;
    label->ColorOutBakG = static_cast<TColor>(0xff0000);
    label->Color = static_cast<TColor>(0xf0caa6);
    label->Precision = 0;
    label->Invalidate();
  }
}

// The meters' units and hints: the "Pall" texts of their functions in the
// language now chosen.
void caption_meters(int line) {
  sLine_Column* c = line_column(line);
  for (int r = 0; c && r < c->meter_count; r++) {
    TMeter* meter = c->meters[r];
    if (meter == nullptr) continue;
    const sLangText t = toto("Pall", bline_cell(graphics_row(GRAPHICS_FIELD_METERS, r), BUTTON_COL_FUNCTION));
    meter->UnitLabel = String(t.text ? t.text : "");
    meter->Hint = String(t.hint ? t.hint : "");
    meter->Invalidate();
  }
}

void fill_meters(int line) {
  caption_meters(line);
  sLine_Column* c = line_column(line);
  for (int r = 0; c && r < c->meter_count; r++) {
    TMeter* meter = c->meters[r];
    if (meter == nullptr) continue;
    const char* function = bline_cell(graphics_row(GRAPHICS_FIELD_METERS, r), BUTTON_COL_FUNCTION);
    if (line_meter_counts(function)) meter->DecPlaces = 0;
    meter->MaxValue = 10;
    meter->LowLimit = 0.1 * meter->MaxValue;
    meter->HighLimit = 0.9 * meter->MaxValue;
  }
}

TRect screen_rect(TControl* c) {
  const TPoint at = c->ClientOrigin();
  return TRect{at.X, at.Y, at.X + c->Width.get(), at.Y + c->Height.get()};
}

// The line panels of the front page in front, with their buttons and
// choices (the graphical layout's page control of the lines with its tabs),
// for the windows the program opens by itself to leave in sight.
void line_panels_in_sight(std::vector<TRect>* in_sight) {
  if (!front || !front->Atabs) return;
  for (int index = 0; index < front_screen_count; index++) {
    const sFront_Screen& f = front_screens[index];
    sScreen* s = screens[f.page];
    if (s == nullptr || s != &area_screens[index] || !s->tab_sheet ||
        s->tab_sheet->PageIndex() != front->Atabs->ActivePageIndex)
      continue;
    if (f.process_tabs) {
      if (f.process_tabs->Visible) in_sight->push_back(screen_rect(f.process_tabs));
      continue;
    }
    for (int c = 0; c < f.line_count; c++)
      if (TControl* panel = s->panels[f.area_first_line_panel + c].content; panel && panel->Visible)
        in_sight->push_back(screen_rect(panel));
  }
}

// What the front page places itself, after the engine placed the rows (and
// again after every re-arrangement): the line panels' rows fill the panel
// below the choice boxes, and the output lamps of the camera panels are
// square.
void place_front_page_controls() {
  for (int index = 0; index < front_screen_count; index++) {
    const sFront_Screen& f = front_screens[index];
    sScreen* s = screens[f.page];
    if (s == nullptr || s != &area_screens[index]) continue;
    for (int c = 0; c < f.line_count; c++) {
      sScreen_Panel& panel = s->panels[f.area_first_line_panel + c];
      if (panel.row_area == nullptr || panel.content == nullptr) continue;
      const int top = panel.selector_area && panel.selector_area->Visible ? panel.selector_area->Height.get() : 0;
      panel.row_area->SetBounds(0, top, panel.content->Width.get(), std::max(0, panel.content->Height.get() - top));
      // The number's box is a share of the label's width at its new size;
      // the pattern keeps the pallet's proportions in the chart's new size.
      fill_info_labels(f.lines[c]);
      caption_meters(f.lines[c]);
      redraw_line_pattern(f.lines[c]);
    }
    for (int k = 0; k < f.camera_count; k++)
      for (int i = 0; i < CAMERA_LAMPS; i++)
        if (TShape* lamp = control<TShape>(s, f.first_camera_panel + k, 3, i)) {
          const int side = std::min(lamp->Width.get(), lamp->Height.get());
          lamp->SetBounds(lamp->Left.get(), lamp->Top.get(), side, side);
        }
  }
  // The trace window, unless moved away, stays beside the line panels as
  // they are now placed.
  place_trace_window();
}

// Every re-arrangement gives the cell maps' charts their panels' sizes
// again, and only a full drawing fits a chart to its cell's proportions:
// each map is drawn again in full, as a change of language draws it.
void redraw_cell_maps() {
  for (int i = 0; i < front_screen_count; i++) {
    const sFront_Screen& f = front_screens[i];
    if (f.graphical && f.layout_tabs && f.area < LAYOUT_AREAS) show_line_cell_map(f.area, 1);
  }
}

void fill_camera_panel(sScreen* s, const sFront_Screen& f, int k) {
  const int p = f.first_camera_panel + k;
  sUser* camera = camera_item(k);
  title_panel(s, p, camera ? item_field_value(camera, 0) : "", true);
  const char* outputs = camera ? get_item_field_value(camera, "Num_Outputs:", 0) : nullptr;
  const int lamps = outputs ? atoi(outputs) : 0;
  for (int i = 0; i < CAMERA_LAMPS; i++)
    if (TShape* lamp = control<TShape>(s, p, 3, i)) lamp->Visible = i < lamps;
  if (TRChart* chart = control<TRChart>(s, p, 0, 0)) {
    chart->Visible = false;
    chart->ClearGraf();
    chart->Scale1X.RangeLow = chart->Scale1Y.RangeLow = 0;
    chart->Scale1X.RangeHigh = chart->Scale1Y.RangeHigh = 500;
    chart->Scale1X.DecPlaces = chart->Scale1Y.DecPlaces = 0;
    chart->WindCol = clWhite;
    chart->BRim = 10;
    chart->TRim = 10;
    chart->LRim = 30;
    chart->RRim = 10;
    chart->ChartCol = static_cast<TColor>(0x808080);
    chart->Visible = true;
    // The area's own slot: the page is filled after it was counted, so
    // front_screen_count names the next area by now.
    const long area = &f - front_screens;
    if (k == 0 && area >= 0 && area < PALL_AREA_PAGES) area_camera_charts[area] = chart;
  }
  for (int b = 0; b < 3; b++)
    if (TAdvGlowButton* button = control<TAdvGlowButton>(s, p, 4, b)) set_button_colour(button, static_cast<TColor>(0x80));
  for (int b = 0; b < CAMERA_LINE_BUTTONS; b++)
    if (TAdvGlowButton* button = control<TAdvGlowButton>(s, p, 5, b)) {
      set_button_colour(button, static_cast<TColor>(0x800000));
      button->Font.Size = 11;
    }
}

void fill_graphical(int index, sScreen* s) {
  sFront_Screen& f = front_screens[index];
  reset_stats_now();
  if (f.area_external_panel >= 0) {
    title_panel(s, f.area_external_panel, item_field_value(&pall_external_selection_item, 0), true);
    hook_call(front_page_hooks.fill_external_selection_panel, "fill_external_selection_panel", f.area,
              &s->panels[f.area_external_panel]);
  }
  for (int c = 0; c < f.robot_count; c++)
    title_panel(s, f.area_first_robot_panel + c, get_item_field_value(&robot_items[f.robots[c]], "Robot_Title:", 0), true);
  s1P* conveyors = item_table_slot(&Plint_Setup_Application, "Conveyors:");
  for (int k = 0; k < f.conveyor_count; k++) {
    // A conveyor that is not found leaves its panel without a title.
    sUser* conveyor = get_item_by_name(GRP_CONVEYORS, bline_cell(conveyors ? table_row(conveyors, k) : nullptr, 0));
    if (conveyor) title_panel(s, f.first_conveyor_panel + k, item_field_value(conveyor, 0), true);
  }
  for (int k = 0; k < f.camera_count; k++) fill_camera_panel(s, f, k);
  if (index < PALL_AREA_PAGES) {
    area_first_camera_panel[index] = f.first_camera_panel;
    area_first_conveyor_panel[index] = f.first_conveyor_panel;
  }
}

// The source conveyors a line may take: the input segments of the lines its
// robot serves, each allowed when its "Valid_In_Lines:" is empty or names
// the line.
void fill_source_box(TComboBox* box, int line) {
  box->Items->Clear();
  sUser* own = get_pall_line(line);
  const int robot = get_line_robot(line);
  for (int k = 0; own && k < robot_line_count[robot]; k++) {
    sUser* item = get_pall_line(robot_lines[robot][k]);
    if (item == nullptr) continue;
    s1P* valid = item_table_slot(item, "Valid_In_Lines:");
    const int rows = valid ? table_row_count(valid) : 0;
    bool allowed = rows == 0;
    trace_label(allowed ? "No Check Allowable" : "Check Allowable");
    for (int r = 0; r < rows && !allowed; r++) {
      allowed = strcasecmp(bline_cell(table_row(valid, r), 0), own->Name) == 0;
      if (allowed) trace_label("OK Line");
    }
    const char* title = get_item_field_value(item, "input_segment_title:", 0);
    if (allowed)
      box->Items->Add(String(title ? title : ""));
    else
      trace_pair("Not Allowable In", item->Name);
  }
}

// The choice boxes of every line of the page.
void fill_choices(const sFront_Screen& f) {
  for (int c = 0; c < f.line_count; c++) {
    const int line = f.lines[c];
    sLine_Column& col = line_columns[line];
    if (TComboBox* camera = col.boxes[LINE_BOX_CAMERA]) {
      camera->Items->Clear();
      camera->Items->Add(String(camera_title(0)));
      camera->Items->Add(String(camera_title(1)));
      camera->ItemIndex = 0;
    }
  }
  build_line_robot_table();
  for (int c = 0; c < f.line_count; c++) {
    const int line = f.lines[c];
    sLine_Column& col = line_columns[line];
    if (TComboBox* source = col.boxes[LINE_BOX_SOURCE]) fill_source_box(source, line);
    if (TComboBox* barcode = col.boxes[LINE_BOX_BARCODE]) {
      s1P* codes = item_table_slot(&Plint_Setup_Application, "Source_Barcode:");
      for (int r = 0; codes && r < table_row_count(codes); r++)
        barcode->Items->Add(String(bline_cell(table_row(codes, r), 1)));
    }
    if (TComboBox* base = col.boxes[LINE_BOX_BASE]) {
      base->Visible = true;
      for (int i = 0; i < num_items_in_group(GRP_PALL_BASE); i++)
        if (const sUser* item = get_item_by_index(GRP_PALL_BASE, i)) base->Items->Add(String(item->Name));
    }
    if (TComboBox* program = col.boxes[LINE_BOX_PROGRAM]) {
      program->Visible = true;
      const long n = atol_text(app_text("Download_Programs_Per_Line:"));
      for (long k = 0; k < n && k < 26; k++) {
        char entry[32];
        format_text(entry, sizeof entry, "Sub Prog:%ld", k);
        program->Items->Add(String(entry));
      }
    }
  }
}

// A graphical page's two layout tabs in the language now chosen.
void caption_layout_tabs(const sFront_Screen& f) {
  TPageControl* tabs = f.graphical ? f.layout_tabs : nullptr;
  if (!tabs) return;
  if (tabs->PageCount() > 0) tabs->Pages(0)->Caption = String(pall_text("PL_Layout", "PL_Layout"));
  if (tabs->PageCount() > 1)
    tabs->Pages(1)->Caption = String(pall_text("PL_Debug_Robot_etc_Info", "PL_Debug_Robot_etc_Info"));
}

// The pages' texts in the language now chosen: the number labels (their
// caption and units change sides with the reading direction), the layout
// tabs and the cell map, which names its cameras in it.
void refresh_front_page_texts() {
  for (int i = 0; i < MAX_FRONT_SCREENS; i++) {
    const sFront_Screen& f = front_screens[i];
    for (int c = 0; c < f.line_count; c++) {
      fill_info_labels(f.lines[c]);
      caption_meters(f.lines[c]);
      // The status button says the line's state in the new language.
      show_line_status_button(f.lines[c], line_button_state[f.lines[c]], 0);
    }
    if (!f.graphical || !f.layout_tabs) continue;
    caption_layout_tabs(f);
    if (f.area < LAYOUT_AREAS) show_line_cell_map(f.area, 1);
  }
}

void fill_page(int index, sScreen* s) {
  sFront_Screen& f = front_screens[index];
  // Captioned again after every change of language (the callback runs at
  // once only when it is registered, for the first page of the first start).
  add_fresh_text_fn("pall front page texts", refresh_front_page_texts);
  if (f.graphical) {
    take_pall_debug_panel(&s->panels[2]);
    show_pall_debug_page();
  }
  for (int c = 0; c < f.line_count; c++) {
    const int line = f.lines[c];
    const int p = f.area_first_line_panel + c;
    hook_line_product_list(f.area, c);
    if (s->panels[p].row_area) s->panels[p].row_area->Visible = true;
    sUser* item = get_pall_line(line);
    title_panel(s, p, item ? get_item_field_value(item, "Line_Title:", 0) : "", f.graphical);
    fill_info_labels(line);
    fill_meters(line);
  }
  if (!f.graphical) {
    if (TAdvGlowButton* gini = control<TAdvGlowButton>(s, f.speed_panel, 1, 0)) set_button_colour(gini, static_cast<TColor>(0x80));
  } else {
    fill_graphical(index, s);
  }
  place_front_page_controls();
  static const bool registered = [] {
    add_placement_fn(place_front_page_controls);
    add_placement_fn(redraw_cell_maps);
    add_kept_in_sight_fn(line_panels_in_sight);
    return true;
  }();
  (void)registered;
  fill_choices(f);
  fill_line_product_lists();
  for (int c = 0; c < f.line_count; c++) hide_line_choices(f.area, f.lines[c]);
  caption_layout_tabs(f);
  if (f.graphical && f.area < LAYOUT_AREAS) show_line_cell_map(f.area, 1);
}

}  // namespace

long pall_screen_event(const char*, long, sUser*) { return 0; }

int build_pall_front_page() {
  clear_front_registry();
  std::memset(static_cast<void*>(area_camera_charts), 0, sizeof area_camera_charts);
  selection_restoring = true;
  size_rows();
  make_captions();
  const int table_areas = table_rows(&Plint_Setup_Application, "Areas:");
  const int areas = std::min(std::max(table_areas, 1), MAX_FRONT_SCREENS);
  s1P* area_table = item_table_slot(&Plint_Setup_Application, "Areas:");
  static sArea_Page plan;
  int opened = 0;
  for (int a = 0; a < areas; a++) {
    const int index = front_screen_count;
    sFront_Screen& f = front_screens[index];
    plan_area(a, table_areas, &plan, &f);
    sScreen* s = &area_screens[index];
    const char* title = area_table ? bline_cell(table_row(area_table, a), 0) : "";
    if (title[0])
      str_set(area_names[index], title, sizeof area_names[0]);
    else
      format_text(area_names[index], sizeof area_names[0], "Pall_Area_%d", a + 1);
    // The screen's fourth number is the margin between its panels, in percent.
    // A page built again (the module started once more) gets its panels in
    // place of those of the page before, which nothing else holds.
    void* storage = s->panels;
    *s = sScreen{area_names[index], nullptr, plan.panel_count, 1, pall_screen_event, "", nullptr};
    check_jelly(area_names[index], &storage, MAX_PANELS, sizeof(sScreen_Panel));
    s->panels = static_cast<sScreen_Panel*>(storage);
    if (s->panels == nullptr) break;
    for (int p = 0; p < plan.panel_count; p++) {
      s->panels[p].definition = plan.panels[p].definition;
      s->panels[p].flags = plan.panels[p].flags;
    }
    const int slot = open_screen(s);
    if (slot < 0) break;
    f.page = slot;
    if (index == 0) first_area_page = slot;
    if (f.graphical) {
      f.layout_tabs = control<TPageControl>(s, 0, 0, 0);
      f.process_tabs = control<TPageControl>(s, 0, 1, 0);
      f.cell_map = control<TRChart>(s, 1, 0, 0);
      if (a < LAYOUT_AREAS) cell_map_charts[a] = f.cell_map;
    }
    front_screen_count++;
    register_line_panels(index, s);
    fill_page(index, s);
    opened++;
  }
  for (int l = 0; l < MAX_PALL_LINES; l++) show_line_function_buttons(l, line_button_page[l]);
  selection_restoring = false;
  return opened;
}
