#include "app/palletising/pall_front_page.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "app/cell/app_setup.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/line_services.h"
#include "app/palletising/pall_buttons.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/product_selection.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/robot/robot_cell_items.h"
#include "app/screens/control_factory.h"
#include "app/screens/panel_arrangement.h"
#include "app/screens/screens.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/ring_buffer.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"

namespace {

constexpr int PANEL_FLAGS = LAY_PCT_AREA | LAY_FIXED;
constexpr int ROW_FLAGS = LAY_PCT_AREA | LAY_FIXED | LAY_NEW_ROW;
constexpr int MAX_PANELS = 1 + 2 * MAX_SCREEN_COLUMNS;
constexpr int ROBOT_ROWS = 5;

#define TAG(t) {t, t, nullptr, nullptr, 0, {}}
sLangText general_captions[6] = {TAG("ONOF:"), TAG("UPDA"), TAG("HOME1"), TAG("HOME2"), TAG("REMOTE"), TAG("GINI")};
sLangText box_captions[LINE_BOXES] = {TAG("Base"), TAG("Program"), TAG("Product"), TAG("Source"), TAG("Barcode"), TAG("Camera")};
sLangText mode_caption[1] = {TAG("---")};
sLangText speed_captions[3] = {TAG("+"), TAG("-"), TAG("REMOTE")};
#undef TAG
// Captions of the graphics item's rows, made when the page is built.
sLangText function_captions[MAX_LINE_BUTTONS];
sLangText check_captions[MAX_LINE_CHECKS];
constexpr int MAX_ROBOT_BUTTONS = 100;
sLangText robot_captions[MAX_ROBOT_BUTTONS];

sRow_Def general_rows[1] = {{"general", CTL_GLOW_BUTTON, 6, ROW_FLAGS, 80, 15, nullptr, general_captions, 0}};
sRow_Def line_rows[LINE_ROWS] = {
    {"base", CTL_COMBO, 1, ROW_FLAGS, 5, 95, nullptr, &box_captions[0], 0},
    {"program", CTL_COMBO, 1, ROW_FLAGS, 5, 95, nullptr, &box_captions[1], 0},
    {"product", CTL_COMBO, 1, ROW_FLAGS, 5, 95, nullptr, &box_captions[2], 0},
    {"source", CTL_COMBO, 1, ROW_FLAGS, 5, 95, nullptr, &box_captions[3], 0},
    {"barcode", CTL_COMBO, 1, ROW_FLAGS, 5, 95, nullptr, &box_captions[4], 0},
    {"camera", CTL_COMBO, 1, ROW_FLAGS, 5, 95, nullptr, &box_captions[5], 0},
    {"mode", CTL_GLOW_BUTTON, 1, ROW_FLAGS, 7, 95, nullptr, mode_caption, 0},
    {"functions", CTL_GLOW_BUTTON, 0, ROW_FLAGS, 7, 30, nullptr, function_captions, 0},
    {"checks", CTL_CHECK_BOX, 0, ROW_FLAGS, 5, 45, nullptr, check_captions, 0},
    {"chart", CTL_CHART, 1, ROW_FLAGS, 30, 95, nullptr, nullptr, 0},
    {"infos", CTL_NUM_LABEL, 0, ROW_FLAGS, 5, 95, nullptr, nullptr, 0},
};
sRow_Def robot_rows[ROBOT_ROWS] = {
    {"buttons", CTL_GLOW_BUTTON, 0, ROW_FLAGS, 8, 90, nullptr, robot_captions, 0},
    {"speed", CTL_GLOW_BUTTON, 3, ROW_FLAGS, 8, 30, nullptr, speed_captions, 0},
    {"bar", CTL_TRACK_BAR, 1, ROW_FLAGS, 30, 40, nullptr, nullptr, 0},
    {"label", CTL_LABEL, 1, ROW_FLAGS, 6, 90, nullptr, nullptr, 0},
    {"meter", CTL_METER, 1, ROW_FLAGS, 30, 90, nullptr, nullptr, 0},
};

// A box row is a box: the screen engine reports a changed box as a press.
long line_panel_event(const char* text, long code, sUser* event) {
  // Texts put into the boxes by the program are no operator's choice.
  if (selection_restoring) return 0;
  if (code == GUI_BUTTON && event && event->group_index < LINE_BOXES)
    return line_column_event(text, GUI_SELECTOR_CHANGED, event);
  return line_column_event(text, code, event);
}

sPanel_Def general_panel = {"General Butttons", 8, 100, 0, 0, general_rows, 1, general_buttons_event};
sPanel_Def line_panel = {"Durovazod Bottom Process", 90, 30, 0, 0, line_rows, LINE_ROWS, line_panel_event};
sPanel_Def robot_panel = {"", 90, 20, 0, 0, robot_rows, ROBOT_ROWS, robot_column_event};

sScreen area_screens[MAX_FRONT_SCREENS];
char area_names[MAX_FRONT_SCREENS][32];

void set_captions(sLangText* captions, int n, const char* (*text)(int)) {
  for (int i = 0; i < n; i++) captions[i] = sLangText{text(i), text(i), nullptr, nullptr, 0, {}};
}

template <typename T>
T* control(sScreen* s, int panel, int row, int i) {
  TControl** controls = s->panels[panel].row_controls[row];
  return controls ? dynamic_cast<T*>(controls[i]) : nullptr;
}

// The sources a line may take: the input segments of the lines its robot
// serves, each allowed when its "Valid_In_Lines:" is empty or names the line.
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

// The lists the boxes offer: products or patterns, the two cameras, the
// line's programs, the sources, the barcode sources and the bases.
void fill_boxes(int line, sLine_Column& c) {
  if (TComboBox* source = c.boxes[LINE_BOX_SOURCE]) fill_source_box(source, line);
  if (TComboBox* barcode = c.boxes[LINE_BOX_BARCODE]) {
    s1P* codes = item_table_slot(&Plint_Setup_Application, "Source_Barcode:");
    for (int r = 0; codes && r < table_row_count(codes); r++)
      barcode->Items->Add(String(bline_cell(table_row(codes, r), 1)));
  }
  if (TComboBox* base = c.boxes[LINE_BOX_BASE]) {
    for (int i = 0; i < num_items_in_group(GRP_PALL_BASE); i++)
      if (const sUser* item = get_item_by_index(GRP_PALL_BASE, i)) base->Items->Add(String(item->Name));
  }
  if (TComboBox* product = c.boxes[LINE_BOX_PRODUCT]) {
    const bool products = strings_compare(item_field_value(&Plint_Setup_Application, APPLICATION_FIELD_USE_PRODUCTS_SELECTION), "Yes");
    const int group = products ? GRP_PRODUCT : GRP_PALLETTE;
    for (int i = 0; i < num_items_in_group(group); i++)
      if (const sUser* item = get_item_by_index(group, i))
        if (item->Name[0]) product->Items->Add(String(item->Name));
  }
  if (TComboBox* camera = c.boxes[LINE_BOX_CAMERA]) {
    camera->Items->Add(String(camera_title(0)));
    camera->Items->Add(String(camera_title(1)));
    camera->ItemIndex = 0;
  }
  if (TComboBox* program = c.boxes[LINE_BOX_PROGRAM]) {
    const int n = atoi(get_item_field_value(&pall_app_item, "Download_Programs_Per_Line:", 0)
                           ? get_item_field_value(&pall_app_item, "Download_Programs_Per_Line:", 0)
                           : "");
    for (int k = 0; k < n && k < 26; k++) {
      char entry[32];
      format_text(entry, sizeof entry, "[Program:%d:%c]", k, 'A' + k);
      program->Items->Add(String(entry));
    }
  }
}

// One area's robots and the lines they serve.
void area_columns(int area, sFront_Screen* f) {
  const bool areas = area_robot_count[0] > 0;
  f->robot_count = 0;
  for (int r = 0; r < num_robot_items && f->robot_count < MAX_SCREEN_COLUMNS; r++)
    if (!areas || robot_area[r] == area) f->robots[f->robot_count++] = r;
  f->line_count = 0;
  for (int l = 0; l < pall_line_count(); l++) {
    const int robot = get_line_robot(l);
    for (int k = 0; k < f->robot_count; k++)
      if (f->robots[k] == robot) {
        // A page holds so many columns: a line beyond them gets none.
        if (f->line_count == MAX_SCREEN_COLUMNS)
          tracef("%s =%d =%d", "Panel Refused", area, l);
        else
          f->lines[f->line_count++] = l;
        break;
      }
  }
}

void register_columns(int index, sScreen* s) {
  sFront_Screen& f = front_screens[index];
  for (int c = 0; c < f.line_count; c++) {
    const int p = f.first_line_panel + c;
    sLine_Column& col = line_columns[f.lines[c]];
    col.screen = index;
    col.column = c;
    for (int b = 0; b < LINE_BOXES; b++) {
      TComboBox* box = control<TComboBox>(s, p, b, 0);
      const bool present = selection_box_present(b);
      if (box) box->Visible = present;
      col.boxes[b] = present ? box : nullptr;
    }
    col.mode_button = control<TAdvGlowButton>(s, p, LINE_ROW_MODE, 0);
    col.chart = control<TRChart>(s, p, LINE_ROW_CHART, 0);
    col.button_count = line_rows[LINE_ROW_FUNCTIONS].count;
    for (int b = 0; b < col.button_count; b++) col.buttons[b] = control<TAdvGlowButton>(s, p, LINE_ROW_FUNCTIONS, b);
    col.check_count = line_rows[LINE_ROW_CHECKS].count;
    for (int b = 0; b < col.check_count; b++) col.checks[b] = control<TCheckBox>(s, p, LINE_ROW_CHECKS, b);
    col.info_count = line_rows[LINE_ROW_INFOS].count;
    for (int b = 0; b < col.info_count; b++) col.infos[b] = control<TNumLab>(s, p, LINE_ROW_INFOS, b);
    fill_boxes(f.lines[c], col);
  }
  for (int c = 0; c < f.robot_count; c++) {
    const int p = f.first_robot_panel + c;
    sRobot_Column& col = robot_columns[f.robots[c]];
    col.screen = index;
    col.speed_bar = control<TTrackBar>(s, p, 2, 0);
    col.speed_label = control<TLabel>(s, p, 3, 0);
    col.speed_meter = control<TMeter>(s, p, 4, 0);
  }
}

int bounded(int n, int most) { return n < 0 ? 0 : n > most ? most : n; }

}  // namespace

long pall_screen_event(const char*, long, sUser*) { return 0; }

int build_pall_front_page() {
  clear_front_registry();
  selection_restoring = true;
  const int buttons = bounded(line_function_button_count(), MAX_LINE_BUTTONS);
  const int checks = bounded(graphics_rows(GRAPHICS_FIELD_CHECKS), MAX_LINE_CHECKS);
  const int infos = bounded(graphics_rows(GRAPHICS_FIELD_INFOS), MAX_LINE_INFOS);
  set_captions(function_captions, buttons, [](int i) -> const char* {
    const char* c = i < pall_function_button_count ? pall_function_buttons[i].caption : nullptr;
    return c ? c : "";
  });
  set_captions(check_captions, checks, [](int i) -> const char* {
    return bline_cell(graphics_row(GRAPHICS_FIELD_CHECKS, i), CHECK_COL_CAPTION);
  });
  set_captions(robot_captions, bounded(pall_robot_button_count, MAX_ROBOT_BUTTONS), [](int i) -> const char* {
    return pall_robot_buttons[i].caption ? pall_robot_buttons[i].caption : "";
  });
  line_rows[LINE_ROW_FUNCTIONS].count = buttons;
  line_rows[LINE_ROW_FUNCTIONS].width_percent = buttons > 0 ? 95.0 / buttons : 95;
  line_rows[LINE_ROW_CHECKS].count = checks;
  line_rows[LINE_ROW_INFOS].count = infos;
  robot_rows[0].count = bounded(pall_robot_button_count, MAX_ROBOT_BUTTONS);

  int areas = 0;
  for (int a = 0; a < MAX_AREAS; a++)
    if (area_robot_count[a] > 0) areas = a + 1;
  if (areas == 0) areas = 1;
  int opened = 0;
  for (int a = 0; a < areas && a < MAX_FRONT_SCREENS; a++) {
    sFront_Screen& f = front_screens[front_screen_count];
    area_columns(a, &f);
    if (f.line_count == 0 && f.robot_count == 0) continue;
    const int columns = f.line_count + f.robot_count;
    line_panel.width_percent = 70 / (f.line_count > 0 ? f.line_count : 1);
    robot_panel.width_percent = 28 / (f.robot_count > 0 ? f.robot_count : 1);
    sScreen* s = &area_screens[front_screen_count];
    format_text(area_names[front_screen_count], sizeof area_names[0], "Pall_Area_%d", a + 1);
    // The screen's fourth number is the margin between its panels, in percent.
    *s = sScreen{area_names[front_screen_count], nullptr, 1 + columns, 1, pall_screen_event, "", nullptr};
    void* storage = nullptr;
    check_jelly(area_names[front_screen_count], &storage, MAX_PANELS, sizeof(sScreen_Panel));
    s->panels = static_cast<sScreen_Panel*>(storage);
    if (s->panels == nullptr) break;
    s->panels[0].definition = &general_panel;
    s->panels[0].flags = PANEL_FLAGS;
    f.first_line_panel = 1;
    f.first_robot_panel = 1 + f.line_count;
    f.first_camera_panel = f.first_conveyor_panel = 1 + columns;
    for (int p = 1; p <= columns; p++) {
      s->panels[p].definition = p < f.first_robot_panel ? &line_panel : &robot_panel;
      s->panels[p].flags = p == 1 ? PANEL_FLAGS | LAY_NEW_ROW : PANEL_FLAGS;
    }
    const int slot = open_screen(s);
    if (slot < 0) break;
    for (int p = 0; p < s->panel_count; p++)
      if (s->panels[p].panel) s->panels[p].panel->Visible = true;
    f.page = slot;
    register_columns(front_screen_count, s);
    front_screen_count++;
    opened++;
  }
  for (int l = 0; l < MAX_PALL_LINES; l++) show_line_buttons(l, line_button_page[l]);
  selection_restoring = false;
  return opened;
}
