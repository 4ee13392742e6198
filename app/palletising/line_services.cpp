#include "app/palletising/line_services.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cell/app_setup.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/product_selection.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/screens/control_factory.h"
#include "app/shell/lang_warnings.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "shared/file_copy.h"
#include "shared/file_tests.h"
#include "shared/folders.h"
#include "shared/lang_text.h"
#include "shared/ring_buffer.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

int line_dog_request[MAX_PALL_LINES];
int robot_dog_request = 0;
int robot_request_index = 0;
int robot_request_word[MAX_ROBOTS];
int line_shown_mode[MAX_PALL_LINES];
sButton_Record function_buttons[MAX_BUTTON_RECORDS];
int function_button_count = 0;
sButton_Record robot_buttons[MAX_BUTTON_RECORDS];
int robot_button_count = 0;
int line_button_page[MAX_PALL_LINES];
int line_override_count[MAX_PALL_LINES];
int32_t wood_extra_z = 0;
int32_t levels_value = 0;
int32_t width_value = 0;
int external_program_active = 0;
sPall_Owner_Hooks pall_owner_hooks;
int robot_map_fresh[MAX_ROBOTS];

namespace {

const char* const mode_tags[LINE_MODES] = {"---", "STOP", "RUN", "INIT_LINE", "LINE IS EMPTY"};

void build_records(int field, sButton_Record* records, int* count) {
  *count = 0;
  const int rows = graphics_rows(field);
  for (int r = 0; r < rows && *count < MAX_BUTTON_RECORDS; r++) {
    const sBLine* row = graphics_row(field, r);
    sButton_Record& b = records[(*count)++];
    str_set(b.function, bline_cell(row, BUTTON_COL_FUNCTION), sizeof b.function);
    str_set(b.caption, bline_cell(row, BUTTON_COL_CAPTION), sizeof b.caption);
    b.kind = BUTTON_KIND_FUNCTION;
    b.row = r;
  }
}

int at_least_one(int field) {
  const int n = atoi(item_field_value(&pall_graphics_item, field));
  return n < 1 ? 1 : n;
}

}  // namespace

const char* line_mode_text(int mode) {
  if (mode < 0 || mode >= LINE_MODES) return "";
  const char* t = toto("PALL", mode_tags[mode]).text;
  return t && t[0] ? t : mode_tags[mode];
}

void show_line_mode(int line, int mode, int write) {
  if (line < 0 || line >= MAX_PALL_LINES || mode < 0 || mode >= LINE_MODES) return;
  line_shown_mode[line] = mode;
  if (sLine_Column* c = line_column(line)) {
    if (c->mode_button) {
      set_control_text(c->mode_button, line_mode_text(mode));
      set_button_colour(c->mode_button, static_cast<TColor>(mode == LINE_MODE_STOP ? 0xffff : 0x7fff));
    }
  }
  if (!write) return;
  const bool products = strings_compare(item_field_value(&Plint_Setup_Application, APPLICATION_FIELD_USE_PRODUCTS_SELECTION), "Yes");
  write_selected_names(products ? pall_line_dogs[line].product_name : pall_line_dogs[line].pattern_name, line, mode);
}

int graphics_rows(int field) {
  s1P* slot = item_slot(&pall_graphics_item, field);
  return slot ? table_row_count(slot) : 0;
}

sBLine* graphics_row(int field, int r) {
  s1P* slot = item_slot(&pall_graphics_item, field);
  return slot ? table_row(slot, r) : nullptr;
}

void build_button_records() {
  build_records(GRAPHICS_FIELD_FUNCTION_BUTTONS, function_buttons, &function_button_count);
  build_records(GRAPHICS_FIELD_ROBOT_BUTTONS, robot_buttons, &robot_button_count);
}

sBLine* function_button_row(int record) {
  if (record < 0 || record >= function_button_count) return nullptr;
  return graphics_row(GRAPHICS_FIELD_FUNCTION_BUTTONS, function_buttons[record].row);
}

sBLine* robot_button_row(int record) {
  if (record < 0 || record >= robot_button_count) return nullptr;
  return graphics_row(GRAPHICS_FIELD_ROBOT_BUTTONS, robot_buttons[record].row);
}

int line_function_button_count() {
  return at_least_one(GRAPHICS_FIELD_BUTTONS_ON_A_LINE) * at_least_one(GRAPHICS_FIELD_LINES_OF_BUTTONS);
}

void show_line_buttons(int line, int page) {
  sLine_Column* c = line_column(line);
  if (c == nullptr) return;
  for (int b = 0; b < c->button_count; b++) {
    TAdvGlowButton* button = c->buttons[b];
    if (button == nullptr) continue;
    const int record = page + b;
    const bool shown = record >= 0 && record < function_button_count;
    button->Visible = shown;
    if (shown) set_control_text(button, toto("BUTTON", function_buttons[record].caption).text);
  }
}

int ask_warnings(const char* name) {
  trace_pair("Ask Verification", name);
  char folder[TEXT_SIZE];
  format_text(folder, sizeof folder, "%s/%s/warnings/%s", LANG_DIRECTORY, Plint_Lang.Name, name ? name : "");
  // The listing's buffer is overwritten by the next call: the names are
  // taken first, then asked.
  constexpr int MAX_WARNINGS = 50;
  static char files[MAX_WARNINGS][TEXT_SIZE];
  int n = 0;
  for (char* f = get_a_file_fn(folder, "*.txt", 0); f && n < MAX_WARNINGS; f = get_a_file_fn(folder, "*.txt", 1))
    str_set(files[n++], f, TEXT_SIZE);
  for (int i = 0; i < n; i++) {
    const int answer = ask_check_file(files[i]);
    trace_pair("MUST ASK", files[i]);
    if (answer != 0) return answer;
  }
  return 0;
}

const char* camera_title(int camera) {
  static char title[64];
  format_text(title, sizeof title, "%s %d", "מצלמה", camera + 1);
  return title;
}

int write_misc_vars() {
  char folder[TEXT_SIZE];
  make_misc_vars_dir(folder);
  if (!dir_exist_qn(folder)) mkdir(folder, 0777);
  char path[TEXT_SIZE];
  format_text(path, sizeof path, "%s/Misc_Vars.txt", folder);
  FILE* f = fopen(path, "w");
  if (f == nullptr) {
    trace_pair("Couldnt write", path);
    return -1;
  }
  fprintf(f, "%s:%d\n", "Wood_Extra_Z", wood_extra_z);
  fprintf(f, "%s:%d\n", "External_Program_Active", external_program_active);
  fclose(f);
  return 0;
}

void declare_line_content(int line, const char* function) {
  if (pall_owner_hooks.declare_line_content)
    pall_owner_hooks.declare_line_content(line, function);
  else
    trace_not_available("declare_line_content");
}

void show_drop_procedure(int line) {
  if (pall_owner_hooks.show_drop_procedure)
    pall_owner_hooks.show_drop_procedure(line);
  else
    trace_not_available("show_drop_procedure");
}

namespace {

constexpr int SWITCH_FIELD_SWITCH = 0;
constexpr int SWITCH_FIELD_SHADOWS = 1;
constexpr int SWITCH_COL_LINE = 0, SWITCH_COL_THING = 1, SWITCH_COL_CONVEYOR = 2, SWITCH_COL_VARIABLE = 3;
constexpr int SHADOW_COL_SLAVE = 0, SHADOW_COL_MASTER = 1, SHADOW_COL_THING = 2;

int switch_rows(int field) {
  s1P* slot = item_slot(&pall_switch_item, field);
  return slot ? table_row_count(slot) : 0;
}

const sBLine* switch_row(int field, int r) { return table_row(item_slot(&pall_switch_item, field), r); }

int cell_option(const sBLine* row, int col) { return get_indexed_option(bline_cell(row, col)); }

}  // namespace

int recognised_source_line(int source, int thing) {
  if (pall_switch_item.Name[0] == 0) return source;
  int c = source;
  for (int r = 0; r < switch_rows(SWITCH_FIELD_SHADOWS); r++) {
    const sBLine* row = switch_row(SWITCH_FIELD_SHADOWS, r);
    if (atoi(bline_cell(row, SHADOW_COL_THING)) == thing && cell_option(row, SHADOW_COL_SLAVE) == c)
      c = cell_option(row, SHADOW_COL_MASTER);
  }
  int result = c;
  for (int r = 0; r < switch_rows(SWITCH_FIELD_SWITCH); r++) {
    const sBLine* row = switch_row(SWITCH_FIELD_SWITCH, r);
    const char* name = bline_cell(row, SWITCH_COL_VARIABLE);
    const int conveyor = cell_option(row, SWITCH_COL_CONVEYOR);
    double value = 0;
    const bool enabled = name[0] == 0 || get_variable(name, conveyor, &value) != 0 || value != 0.0;
    if (enabled && atoi(bline_cell(row, SWITCH_COL_THING)) == thing && conveyor == c) {
      result = cell_option(row, SWITCH_COL_LINE);
      tracef("%s =%d =%d", "Recognised Src", r, result);
    }
  }
  return result;
}

sUser* get_diverted_pall_line(int line, int thing) { return get_pall_line(recognised_source_line(line, thing)); }

bool get_slave_line(int line, int* slave) {
  if (pall_switch_item.Name[0] == 0) return false;
  for (int r = 0; r < switch_rows(SWITCH_FIELD_SHADOWS); r++) {
    const sBLine* row = switch_row(SWITCH_FIELD_SHADOWS, r);
    if (cell_option(row, SHADOW_COL_MASTER) == line) {
      if (slave) *slave = cell_option(row, SHADOW_COL_SLAVE);
      return true;
    }
  }
  return false;
}

int pall_line_to_source(int line) { return line >= 0 && line < pall_line_count() ? line : -1; }

int source_to_pall_line(int source) { return source >= 0 && source < pall_line_count() ? source : -1; }
