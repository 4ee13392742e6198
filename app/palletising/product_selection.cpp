/*
 * Turns the name of a product or pattern into a line's working state and keeps that state in a
 * small text file. A choice looks the pattern up first, then sets the line's names, writes the
 * file, sets the product variables and last refreshes the working copy, the plan and the drawing.
 * Restoring reads the file in the order it was written and ends in the same refresh and variable
 * steps. The steps meet in shared per-line records: the names in pall_line_dogs, the box texts in
 * source_segments and the plans in line_plans. The names must therefore be set before the steps
 * that look up the line's current pattern.
 */
#include "app/palletising/product_selection.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cell/app_setup.h"
#include "app/cell/work_area_groups.h"
#include "app/pallet_design/pallet_drawing.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/pallet_design/products.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/line_lookup.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/line_switching.h"
#include "app/palletising/mezure_data.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_work.h"
#include "app/robot/robot_cell_items.h"
#include "app/screens/control_factory.h"
#include "app/screens/screens.h"
#include "app/shell/message_line.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/file_tests.h"
#include "shared/lang_text.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

char line_product_choice[MAX_PALL_LINES][900];
double line_product_z[MAX_PALL_LINES];
bool selection_restoring = false;

namespace {

// Pallet plans are large: one per line, made when the line first needs it.
sPall_Plan* line_plans[MAX_PALL_LINES];

// This checks the size of the per-line arrays, not the configured number of lines, so a line
// beyond "Lines:" still passes.
bool valid_line(int line) { return line >= 0 && line < MAX_PALL_LINES; }

// Set while a line's plan is fresh zeroed memory that nothing has written
// yet: its first computing needs no clear.
bool line_plan_fresh[MAX_PALL_LINES];

// The line's plan, made when missing.
sPall_Plan* line_plan(int line) {
  // When the allocation fails the slot stays null and the fresh flag false, so the next call tries
  // again. Callers must expect null both for that and for a line out of range.
  if (!valid_line(line)) return nullptr;
  if (line_plans[line] == nullptr) {
    line_plans[line] = static_cast<sPall_Plan*>(std::calloc(1, sizeof(sPall_Plan)));
    line_plan_fresh[line] = line_plans[line] != nullptr;
  }
  return line_plans[line];
}

// The line's plan computed for the pattern (no plan: nothing).
void compute_line_plan(int line, sUser* pattern, int robot) {
  sPall_Plan* plan = line_plan(line);
  if (plan == nullptr) return;
  // The flag is read before it is cleared, because the computing below writes the plan. From the
  // second computing on, the variant for used memory runs.
  const bool fresh = line_plan_fresh[line];
  line_plan_fresh[line] = false;
  if (fresh)
    compute_fresh_pall_plan(pattern, plan, robot);
  else
    compute_pall_plan(pattern, plan, robot);
}

const char* app_value(const char* key) {
  // A missing field comes back as an empty text, so callers can pass the result straight to atoi,
  // which then gives 0, or test its first character.
  const char* v = get_item_field_value(&pall_app_item, key, 0);
  return v ? v : "";
}

bool product_mode() {
  return strings_compare(item_field_value(&Plint_Setup_Application, APPLICATION_FIELD_USE_PRODUCTS_SELECTION), "Yes");
}

// The name as a line record keeps it: at most 899 characters, without
// trailing blanks and control characters.
void take_name(char* to, const char* name) {
  str_set(to, name ? name : "", 900);
  rtrail(to);
}

// The box text field of the selection record that keeps the box's text.
char* recorded_text(int line, int box) {
  // The product and camera boxes have no text here and give null: the camera is kept as
  // camera_index and the product text in line_product_choice. Code that writes through the result
  // must pass one of the four text boxes.
  sSource_Segment& s = source_segments[line];
  switch (box) {
    case LINE_BOX_BASE: return s.base_text;
    case LINE_BOX_PROGRAM: return s.program_text;
    case LINE_BOX_SOURCE: return s.title;
    case LINE_BOX_BARCODE: return s.barcode_text;
    default: return nullptr;
  }
}

TComboBox* line_box(int line, int box) {
  sLine_Column* c = line_column(line);
  return c ? c->boxes[box] : nullptr;
}

void show_box_text(int line, int box, const char* text) {
  if (TComboBox* b = line_box(line, box)) b->SetText(String(text));
}

void diverted_title(int line) {
  // With no recognised item the recorded title stays as it was. A recognised item without the
  // title field empties it.
  if (sUser* item = recognised_source_line_item(line, SWITCH_THING_PRODUCT)) {
    const char* title = get_item_field_value(item, "input_segment_title:", 0);
    str_set(source_segments[line].title, title ? title : "", 900);
  }
}

// One line of Selected.txt, ended as a text file on the cell's PC ends it.
void put_line(FILE* f, const char* text) { fprintf(f, "%s\r\n", text); }

// A line of the file, at most 899 characters, without its line end and
// trailing blanks; false at the end of the file.
bool get_line(FILE* f, char* out) {
  // An empty line still counts as read. The file has no labels, so an empty text must keep its
  // place or the texts after it would land in the wrong boxes.
  if (!fgets(out, 900, f)) return false;
  rtrail(out);
  return true;
}

// Two cameras can be chosen, 0 and 1; any other number, such as -1 or 2, becomes 0.
int camera_index_of(int value) { return value < 0 || value >= 2 ? 0 : value; }

double decimal(sUser* item, const char* key) {
  const char* v = get_item_field_value(item, key, 0);
  return v ? atof(v) : 0;
}

}  // namespace

sPall_Plan* line_pall_plan(int line) {
  sPall_Plan* plan = line_plan(line);
  if (plan) line_plan_fresh[line] = false;  // the caller may write it
  return plan;
}

// The answer also fixes the layout of Selected.txt: writer and reader both skip a box that is
// absent. A file is read back correctly under the same box settings it was written with.
bool selection_box_present(int box) {
  switch (box) {
    case LINE_BOX_BASE: return is_switch_on(app_value("Ask_Base:"));
    case LINE_BOX_PROGRAM: return atoi(app_value("Download_Programs_Per_Line:")) != 0;
    case LINE_BOX_PRODUCT: return true;
    case LINE_BOX_SOURCE: return is_switch_on(app_value("Ask_Source_Conveyor:"));
    case LINE_BOX_BARCODE: {
      sUser* app = &Plint_Setup_Application;
      const char* key = "Source_Barcode:";
      // The setup item's slots are searched up to the first null one, and the first slot with this
      // key decides. A table without rows counts as no box.
      for (int k = 0; k < ITEM_MAX_SLOTS; k++) {
        s1P* slot = item_slot(app, k);
        if (slot == nullptr) break;
        if (strcmp(slot->key, key) == 0) return table_row_count(slot) > 0;
      }
      return false;
    }
    case LINE_BOX_CAMERA: return is_switch_on(app_value("Ask_Op_Camera:"));
    default: return false;
  }
}

const char* line_box_text(int line, int box) {
  if (!valid_line(line)) return "";
  // The box's text is returned in one static buffer that the next call overwrites, for whichever
  // line or box, so a caller must copy it before asking again.
  if (TComboBox* b = line_box(line, box)) {
    static char text[900];
    take_name(text, to_text(b->Text()));
    return text;
  }
  const char* recorded = recorded_text(line, box);
  return recorded ? recorded : "";
}

void make_selected_file_name(char* path, int line) {
  char folder[TEXT_SIZE];
  make_run_time_info_dir(folder, line);
  format_text(path, TEXT_SIZE, "%s/Selected.txt", folder);
}

int select_line_product(int line, const char* name) {
  // A return of -1 comes before anything is recorded, so the line keeps its earlier choice. A
  // return of 0 says that the choice was taken, not that the file was written: write_selected_file
  // reports its own failure on the message line.
  if (!valid_line(line) || name == nullptr) return -1;
  tracef("%s %s", "Select", name);
  sUser* pattern = nullptr;
  if (product_mode()) {
    sUser* product = store_group(GRP_PRODUCT) ? get_item_by_name(GRP_PRODUCT, name) : nullptr;
    // The pattern is looked up before anything is recorded: a product
    // that gives the line no pattern must not leave the line naming one
    // product while its robot builds another.
    if (product) pattern = get_product_pallette(product, line);
    if (pattern) {
      // The old mode and pattern name are traced here because the lines below overwrite them.
      tracef("%s =%d", "OMODE", source_segments[line].line_mode);
      tracef("%s %s", "ZPART", item_field_value(product, PRODUCT_FIELD_ARRANGE));
      tracef("%s %s", "OPART", pall_line_dogs[line].pattern_name);
      take_name(pall_line_dogs[line].product_name, product->Name);
      tracef("%s =%d", "NEW MODE", LINE_MODE_INIT);
      // The pattern's name is the line's before the mode display rewrites
      // the file, so that the file and the line agree.
      take_name(pall_line_dogs[line].pattern_name, pattern->Name);
      write_selected_file(product, line, LINE_MODE_INIT);
      show_line_status_button(line, LINE_MODE_INIT, 1);
    }
  } else {
    pattern = get_item_by_name(GRP_PALLETTE, name);
    tracef("%s %s", "Select 2", name);
    if (pattern) {
      trace_label("Select 3");
      take_name(pall_line_dogs[line].pattern_name, pattern->Name);
      take_name(pall_line_dogs[line].product_name, pattern->Name);
      write_selected_file(pattern, line, LINE_MODE_INIT);
      show_line_status_button(line, LINE_MODE_INIT, 1);
    }
  }
  if (pattern == nullptr) {
    tracef("%s %s", "Not Found", name);
    return -1;
  }
  char taken[900];
  take_name(taken, pattern->Name);
  trace_label("Select 4");
  trace_label("Select 5");
  str_set(pall_line_dogs[line].pattern_name, taken, 900);
  // Null selects the line's current pattern, so the line's pattern name has to be in place by now.
  set_product_variables(nullptr, line);
  trace_label("Select 6");
  refresh_line_pallette(taken, line, 1);
  return 0;
}

// The arguments stand in the opposite order to select_line_and_slave_product, and the line's own
// result is dropped.
int select_line_product_and_slave(const char* name, int line) {
  select_line_and_slave_product(line, name);
  return 0;
}

int select_line_and_slave_product(int line, const char* name) {
  // The slave is given the name even when the line itself refused it, since each of the two may
  // find a different pattern for the same product. Only the first line's result goes back to the
  // caller.
  const int result = select_line_product(line, name);
  int slave = 0;
  if (find_shadow_slave(line, &slave)) {
    tracef("%s =%d", "slave_li2", slave);
    tracef("%s =%d", "slave_li2", slave);
    select_line_product(slave, name);
  }
  return result;
}

int write_selected_file(sUser* item, int line, int mode) {
  // A null item writes an empty first line; the mode, the count and the box texts are still
  // recorded.
  return write_selected_names(item ? item->Name : "", line, mode);
}

// The file holds one value a line: name, mode, selection count, then source, barcode, program and
// base texts and the camera index, each of these five only when its box is configured. With just
// base and camera configured it has five lines: name, mode, count, base, camera index.
// read_selected_file relies on this order, so change both together.
int write_selected_names(const char* name, int line, int mode) {
  if (!valid_line(line)) return 0;
  sSource_Segment& s = source_segments[line];
  char folder[TEXT_SIZE];
  make_run_time_info_dir(folder, line);
  if (!is_such_Dir(folder)) {
    tracef("%s %s", "Making Dir", folder);
    mkdir(folder, 0777);
  }
  // The second buffer is 8 characters longer, so ".new" fits behind a path of full length.
  char path[TEXT_SIZE], written[TEXT_SIZE + 8];
  make_selected_file_name(path, line);
  // The new file is written beside the old one and then takes its place:
  // a write that fails half-way never leaves the line without its choice.
  format_text(written, sizeof written, "%s.new", path);
  bool ok = false;
  // Binary mode keeps the "\r\n" of put_line exactly as written on any platform.
  if (FILE* f = fopen(written, "wb")) {
    char number[32];
    put_line(f, name ? name : "");
    s.line_mode = mode;
    format_text(number, sizeof number, "%d", mode);
    put_line(f, number);
    format_text(number, sizeof number, "%ld", s.selection_count);
    put_line(f, number);
    if (pall_switch_item.Name[0]) diverted_title(line);
    const int text_boxes[] = {LINE_BOX_SOURCE, LINE_BOX_BARCODE, LINE_BOX_PROGRAM, LINE_BOX_BASE};
    for (int box : text_boxes) {
      if (!selection_box_present(box)) continue;
      str_set(recorded_text(line, box), line_box_text(line, box), 900);
      put_line(f, recorded_text(line, box));
    }
    if (selection_box_present(LINE_BOX_CAMERA)) {
      if (TComboBox* b = line_box(line, LINE_BOX_CAMERA)) {
        // A box with nothing chosen has index -1; it is set to the first camera, on the screen as
        // well as in the record. Without a box the index recorded earlier is written.
        if (b->ItemIndex < 0 || b->ItemIndex >= 2) b->ItemIndex = 0;
        s.camera_index = b->ItemIndex;
      }
      s.camera_index = camera_index_of(s.camera_index);
      format_text(number, sizeof number, "%d", s.camera_index);
      put_line(f, number);
    }
    ok = ferror(f) == 0;
    // Buffered data may reach the disk only at fclose, so its result counts too. It stands before
    // "&& ok" so that the file is closed even after a write error, and the rename comes last, when
    // the content is known to be complete.
    ok = fclose(f) == 0 && ok;
    ok = ok && rename(written, path) == 0;
    if (!ok) remove(written);
  }
  if (!ok) {
    char message[TEXT_SIZE];
    format_text(message, sizeof message, "Couldnt write %s", path);
    trace_text(message);
    flash_message(message);
  }
  // The mode is set again for the case where the file could not be opened: the line's mode in
  // memory follows the request even when the old file stays in place.
  s.line_mode = mode;
  const int robot = get_line_robot(line);
  if (robot >= 0 && robot < MAX_ROBOTS) robot_map_fresh[robot] = 0;
  return ok ? 1 : 0;
}

// Brings back what write_selected_names stored, line by line. A file that ends early leaves the
// remaining records as they were, and a missing file is only traced; the variables and the status
// button are set in either case.
int read_selected_file(int, int line) {
  if (!valid_line(line)) return 0;
  sSource_Segment& s = source_segments[line];
  char path[TEXT_SIZE];
  make_selected_file_name(path, line);
  // Mode 0 stands when the file is missing or has no second line.
  int mode = 0;
  // The earlier value is put back at the end instead of false, so a caller that has set the flag
  // itself keeps it set.
  const bool was_restoring = selection_restoring;
  selection_restoring = true;
  if (FILE* f = fopen(path, "r")) {
    char text[900];
    if (get_line(f, text)) {
      if (product_mode()) {
        if (sUser* product = get_item_by_name(GRP_PRODUCT, text)) {
          take_name(pall_line_dogs[line].product_name, text);
          if (sUser* pattern = get_product_pallette(product, line)) {
            take_name(pall_line_dogs[line].pattern_name, pattern->Name);
            refresh_line_pallette(pattern->Name, line, 1);
          }
        }
      } else {
        // As a choice in pattern mode does, the pattern names the line's
        // product too: the PLC's product registers, the Show_Map tab and the
        // cell map show the line's product name from the start.
        take_name(pall_line_dogs[line].pattern_name, text);
        take_name(pall_line_dogs[line].product_name, text);
        refresh_line_pallette(text, line, 1);
      }
      // The box shows the stored name even when the lookup above found no item for it.
      show_box_text(line, LINE_BOX_PRODUCT, text);
      str_set(line_product_choice[line], text, 900);
    }
    if (get_line(f, text)) {
      mode = atoi(text);
      s.line_mode = mode;
    }
    if (get_line(f, text)) s.selection_count = atol(text);
    const int text_boxes[] = {LINE_BOX_SOURCE, LINE_BOX_BARCODE, LINE_BOX_PROGRAM, LINE_BOX_BASE};
    for (int box : text_boxes) {
      // The test for the box comes first, so an absent box takes no line from the file.
      if (!selection_box_present(box) || !get_line(f, text)) continue;
      show_box_text(line, box, text);
      str_set(recorded_text(line, box), text, 900);
    }
    if (selection_box_present(LINE_BOX_CAMERA) && get_line(f, text)) {
      s.camera_index = camera_index_of(atoi(text));
      if (TComboBox* b = line_box(line, LINE_BOX_CAMERA)) {
        b->ItemIndex = s.camera_index;
        b->SetText(String(camera_title(s.camera_index)));
      }
    }
    fclose(f);
  } else {
    tracef("%s %s", "Couldnt open", path);
    tracef("%s =%d", "Couldnt open", line);
  }
  if (pall_switch_item.Name[0]) {
    tracef("%s =%d", "SETTING UP line", line);
    // This runs after the file was read, so the title of a recognised source replaces the one
    // stored in the file.
    diverted_title(line);
    tracef("%s %s", "source", s.title);
  }
  selection_restoring = was_restoring;
  if (pall_work) pall_work->lines[line].line_active = mode == LINE_MODE_STOP ? 1 : 0;
  show_line_status_button(line, mode, 0);
  set_product_variables(nullptr, line);
  return 0;
}

void set_product_variables(const char* pattern_name, int line) {
  if (!valid_line(line)) return;
  // Without a pattern the variables keep their values and just the info labels are refreshed.
  sUser* pattern = pattern_name ? get_item_by_name(GRP_PALLETTE, pattern_name) : get_line_pallette(line);
  if (pattern) {
    make_variable("Product_Side_X", line, decimal(pattern, "Box_Side_X:"));
    make_variable("Product_Side_Y", line, decimal(pattern, "Box_Side_Y:"));
    make_variable("Product_Side_Z", line, decimal(pattern, "Box_Side_Z:"));
    make_variable("Product_Layers", line, product_layer_count(pattern, line));
    if (product_mode()) {
      if (sUser* product = get_line_product(line)) {
        const float h = static_cast<float>(atof(item_field_value(product, PRODUCT_FIELD_HIGHT)));
        // The product's height replaces the pattern's only above 10: with "250" the side becomes
        // 250, with "10" or an empty field the pattern's value stays.
        if (h > 10.0f) make_variable("Product_Side_Z", line, h);
      }
    }
    double z = 0;
    // Reading the variable back gives line_product_z whichever height was written last, the
    // pattern's or the product's.
    get_variable("Product_Side_Z", line, &z);
    line_product_z[line] = z;
    make_variable("Product_Press_prc", line, decimal(pattern, "Squeeze:"));
    make_variable("Extra_Gripper_open_prc", line, 0);
    make_variable("Incoming_Rotation", line, 0);
    make_variable("Incoming_Sub_Line", line, 0);
    const char* subtract = app_value("Line_Count_Subtract:");
    const int t = source_to_pall_line(line);
    // An empty setting leaves "Incoming_Count" alone, while "0" still sets it. With 12 in the
    // first layout row's cell and a setting of 2 the count becomes 10; it is stored under the line
    // number that source_to_pall_line gives, which may differ from this one.
    if (subtract[0] && t >= 0) {
      s1P* layout = pattern_layout_table(pattern, 1);
      const sBLine* first = layout ? table_row(layout, 0) : nullptr;
      const int boxes = first ? atoi(bline_cell(first, LAYOUT_COL_BOXS_Y)) : 0;
      make_variable("Incoming_Count", t, boxes - atoi(subtract));
    }
    int flags = 0;
    s1P* vars = item_slot(pattern, PAT_FIELD_VARS);
    for (int i = 0; i < table_row_count(vars); i++) {
      const sBLine* row = table_row(vars, i);
      const char* var_name = bline_cell(row, 0);
      const char* value = bline_cell(row, 1);
      // Row i sets bit i when its value is above zero: the values 1, 0 and 5 give 1 + 4 = 5.
      if (atoi(value) > 0) flags += 1 << i;
      // The rows come after the fixed variables above, so a row that names one of them, such as
      // "Incoming_Rotation", has the last word.
      make_variable(var_name, line, value[0] == '(' ? get_indexed_option(value) : atof(value));
    }
    make_variable("Line_Flags", line, flags);
  }
  refresh_line_infos(line);
}

int product_layer_count(sUser* pattern, int line) {
  if (pattern == nullptr) return 0;
  const int rows = table_row_count(item_slot(pattern, PAT_FIELD_LAYERS));
  // The smallest limit wins: a layer count of 6 with 5 rows gives 5, and a product with 3 layers
  // lowers that to 3. A product with 0 or 8 leaves 5, since it can lower the number but not raise
  // it.
  int layers = pattern->layer_count < rows ? pattern->layer_count : rows;
  if (layers < 0) layers = 0;
  if (product_mode() && valid_line(line))
    if (sUser* product = get_line_product(line)) {
      const int n = atoi(item_field_value(product, PRODUCT_FIELD_LAYERS));
      if (n > 0 && n < layers) layers = n;
    }
  return layers;
}

void set_product_layers(sUser* pattern, int line) {
  if (!valid_line(line) || pattern == nullptr) return;
  // Just the layer variable is written, so the line's other product variables keep their present
  // values, which set_product_variables would reset.
  make_variable("Product_Layers", line, product_layer_count(pattern, line));
  refresh_line_infos(line);
}

void redraw_line_pattern(int line) {
  sLine_Column* column = line_column(line);
  // A line without a pattern has no plan to draw: its plan is left fresh.
  if (column == nullptr || column->chart == nullptr || pall_line_patterns[line].Name[0] == 0) return;
  // The plan is drawn as it was last computed, from the working copy; nothing is computed again
  // here.
  sPall_Plan* plan = line_pall_plan(line);
  if (plan == nullptr) return;
  draw_pall_base(&pall_line_patterns[line], &plan->layers[0], column->chart, 0, 3);
}

// The name passed in is ignored: the pattern is the line's current one, so callers set the line's
// pattern name first. A line without a column returns 0 at once, with neither copy nor plan
// renewed.
int refresh_line_pallette(const char*, int line, int draw) {
  sLine_Column* column = line_column(line);
  if (column == nullptr) return 0;
  if (now_tab(0) < 0) return -1;
  sUser* pattern = get_line_pallette(line);
  if (pattern == nullptr) return -1;
  refresh_line_camera_columns(line);
  // The current pattern may already be the working copy itself, and then there is nothing to copy.
  if (&pall_line_patterns[line] != pattern) {
    copy_pages(&pall_line_patterns[line], pattern, sizeof(sUser));
    repoint_item(&pall_line_patterns[line]);
  }
  const int robot = get_line_robot(line);
  // The plan must be computed before the totals and the drawing below, which both use it.
  compute_line_plan(line, pattern, robot);
  if (sPall_Plan* plan = line_pall_plan(line)) {
    if (product_mode())
      if (sUser* product = get_line_product(line)) sum_pall_plan_totals(line, pattern, plan, product);
    if (draw && column->chart) draw_pall_base(pattern, &plan->layers[0], column->chart, 0, 3);
  }
  if (robot >= 0 && robot < num_robot_items) {
    TTrackBar* bar = nullptr;
    TLabel* label = nullptr;
    TMeter* meter = nullptr;
    get_robot_speed_controls(robot, &bar, &label, &meter);
    if (bar) {
      bar->Max = 20;
      bar->SliderVisible = true;
      bar->Orientation = trVertical;
      bar->TickMarks = tmTopLeft;
      bar->Hint = String(toto("Pall", "Gen_Speed_Slide").hint ? toto("Pall", "Gen_Speed_Slide").hint : "");
    }
    if (meter) {
      meter->MaxValue = 100.0;
      // The limits come to 10 and 90 on the meter's scale of 100.
      meter->LowLimit = 0.1 * meter->MaxValue;
      meter->HighLimit = meter->MaxValue * 9.0 * 0.1;
    }
  }
  refresh_line_infos(line);
  return 0;
}

void refresh_line_infos(int line) {
  sLine_Column* column = line_column(line);
  if (column == nullptr) return;
  const int rows = graphics_rows(GRAPHICS_FIELD_INFOS);
  // Labels and table rows are paired by position, and the shorter of the two lists ends the loop.
  // A label whose variable does not exist keeps the value it shows.
  for (int r = 0; r < rows && r < column->info_count; r++) {
    TNumLab* label = column->infos[r];
    const sVar* v = get_pnt_variable(bline_cell(graphics_row(GRAPHICS_FIELD_INFOS, r), INFO_COL_VARIABLE), line);
    if (label && v) label->Value = v->value;
  }
}

void refresh_all_camera_columns() {
  const int lines = atoi(app_value("Lines:"));
  for (int line = 0; line < lines; line++) refresh_line_camera_columns(line);
}

int refresh_line_camera_columns(int line) {
  if (work_area_items[0].Name[0] == 0) return 0;
  if (!is_switch_on(item_field_value(&pall_graphics_item, GRAPHICS_FIELD_FRONT_GRAPHICAL))) return 0;
  // The camera count comes from an optional hook; without it there are no cameras and the loop
  // does nothing.
  const int cameras = pall_owner_hooks.camera_count ? pall_owner_hooks.camera_count() : 0;
  for (int k = 0; k < cameras && k < MAX_CAMERA_COLUMNS; k++) {
    const bool automatic = auto_chuck[k] != 0;
    const bool held = camera_hold[k] != 0;
    // This button belongs to the camera, not to a line, so it is set before the line is checked: a
    // line outside the button range still refreshes it.
    if (TAdvGlowButton* b = camera_columns[k].buttons[2]) {
      set_button_colour(b, static_cast<TColor>(automatic ? 0xff : 0x80));
      b->Font.Size = 11;
      if (k >= 1) b->Visible = false;
    }
    if (line < 0 || line >= CAMERA_LINE_BUTTONS) continue;
    TAdvGlowButton* b = camera_columns[k].line_buttons[line];
    if (b == nullptr) continue;
    // The first camera's line buttons appear only while it is held and not automatic; the other
    // cameras do not depend on these two flags.
    if (k == 0 && (automatic || !held)) {
      b->Visible = false;
      continue;
    }
    // The caption is cleared first, so a button whose source line has no item does not keep an old
    // title.
    set_control_text(b, "");
    const int s = pall_line_to_source(line);
    if (s >= 0)
      if (sUser* item = get_pall_line(s)) set_control_text(b, get_item_field_value(item, "Line_Title:", 0));
    b->Visible = s >= 0;
  }
  return 0;
}
