#include "app/palletising/pall_work.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/cell/app_setup.h"
#include "app/palletising/line_services.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_front_page.h"
#include "app/palletising/product_selection.h"
#include "app/palletising/robot_net_monitor.h"
#include "app/palletising/show_map_tab.h"
#include "app/pallet_design/products.h"
#include "app/plant_io/pall_work_hooks.h"
#include "app/shell/front.h"
#include "shared/setup_items.h"
#include "app/pallet_design/history_tab.h"
#include "app/pallet_design/pall_line_hooks.h"
#include "app/pallet_design/production_records.h"
#include "app/pallet_design/production_stats.h"
#include "app/robot/robot_cell_items.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "shared/library_trace.h"
#include "shared/host_callbacks.h"
#include "shared/names.h"
#include "shared/text_utils.h"

sPall_Work* pall_work = nullptr;
sSource_Segment source_segments[MAX_PALL_LINES];
uint8_t robot_net_write_pending[MAX_ROBOTS];
int robot_net_read_index = 0;
sUser pall_app_item;
sUser pall_external_selection_item;
sUser pall_graphics_item;
sUser pall_switch_item;
int line_robot[MAX_PALL_LINES];
int line_robot_slot[MAX_PALL_LINES];
int robot_lines[MAX_ROBOTS][MAX_LINES_PER_ROBOT];
int robot_line_count[MAX_ROBOTS];

namespace {

void copy_item(sUser* to, const sUser* from) {
  std::memcpy(static_cast<void*>(to), from, sizeof(sUser));
  repoint_item(to);
}

// The item of the group named by the application's field, copied when found.
sUser* copy_named(int group, int field, sUser* to) {
  const char* name = item_field_value(&pall_app_item, field);
  sUser* item = name[0] ? get_item_by_name(group, name) : nullptr;
  if (item) copy_item(to, item);
  return item;
}

// A line refused from its robot's table is told once per run.
bool refusal_told[MAX_PALL_LINES];

}  // namespace

int pall_line_count() {
  const int n = atol_text(item_field_value(&pall_app_item, PALL_APP_FIELD_LINES));
  return n < 0 ? 0 : n > MAX_PALL_LINES ? MAX_PALL_LINES : n;
}

sUser* get_pall_line(int n) {
  if (n < 0 || n >= pall_line_count()) return nullptr;
  char key[32];
  format_text(key, sizeof key, "Line[%d]:", n + 1);
  return get_obj_reference(&pall_app_item, key, 0);
}

int build_line_robot_table() {
  std::memset(robot_line_count, 0, sizeof robot_line_count);
  const int lines = pall_line_count();
  for (int n = 0; n < lines; n++) {
    line_robot[n] = 0;
    if (sUser* line = get_pall_line(n)) {
      const char* robot = item_field_value(line, PALL_LINE_FIELD_ROBOT);
      for (int r = 0; r < num_robot_items && r < MAX_ROBOTS; r++) {
        if (strings_compare(robot_items[r].Name, robot)) {
          line_robot[n] = r;
          break;
        }
      }
    }
    const int r = line_robot[n];
    if (robot_line_count[r] >= MAX_LINES_PER_ROBOT) {
      // No slot: its robot variables and frames would be another line's.
      line_robot_slot[n] = -1;
      if (!refusal_told[n]) {
        refusal_told[n] = true;
        format_text(guse, TEXT_SIZE, "line %d: robot %s serves %d lines already", n + 1,
                    robot_items[r].Name, MAX_LINES_PER_ROBOT);
        dll_warn("Palletising Line Refused", guse);
      }
      continue;
    }
    line_robot_slot[n] = robot_line_count[r];
    robot_lines[r][robot_line_count[r]] = n;
    robot_line_count[r]++;
  }
  return 0;
}

int get_line_robot(int line) {
  build_line_robot_table();
  if (line < 0 || line >= pall_line_count()) return 0;
  return line_robot[line];
}

namespace {

// Production reporting reads the lines through these answers.
void hook_production_to_lines() {
  pall_line_hooks.line_count = pall_line_count;
  pall_line_hooks.line_robot = get_line_robot;
  // A line refused a place among its robot's lines has no variable block.
  pall_line_hooks.line_var_base = line_var_base;
  pall_line_hooks.line_active = [](int line) {
    return pall_work != nullptr && line_robot_slot[line] >= 0 && pall_work->lines[line].line_active != 0;
  };
  pall_line_hooks.line_product_name = [](int line) -> const char* { return pall_line_dogs[line].product_name; };
  pall_line_hooks.line_pattern_name = [](int line) -> const char* { return pall_line_dogs[line].pattern_name; };
  pall_line_hooks.line_title = [](int line) -> const char* {
    sUser* item = get_pall_line(line);
    return item ? get_item_field_value(item, "Line_Title:", 0) : nullptr;
  };
  pall_line_hooks.robot_counts_read = [](int line, int pallets, int units) {
    if (pall_work == nullptr) return;
    pall_work->lines[line].pallets_done = pallets;
    pall_work->lines[line].units_done = units;
  };
}

// The plant links choose products and read the robots' network outputs. A
// hook the plant side was given already (a test's stand-in) is kept.
template <typename Fn>
void hook(Fn* slot, Fn fn) {
  if (*slot == nullptr) *slot = fn;
}

void hook_selection_to_plant() {
  sPall_Work_Hooks& h = pall_work_hooks;
  hook(&h.select_line_product, +[](int line, const char* product) { return select_line_product(line, product); });
  hook(&h.line_product, +[](int line) -> const char* {
    return line >= 0 && line < MAX_PALL_LINES ? pall_line_dogs[line].product_name : "";
  });
  hook(&h.product_pattern, +[](const char* product, int line) -> const char* {
    sUser* pattern = get_product_pallette(get_item_by_name(GRP_PRODUCT, product), line);
    return pattern ? pattern->Name : nullptr;
  });
  hook(&h.robot_outputs, +[](int robot) -> const uint8_t* {
    return pall_work && robot >= 0 && robot < MAX_ROBOTS ? pall_work->robots[robot].net_output_bytes : nullptr;
  });
  hook(&h.robot_read_counter, +[](int robot) {
    return pall_work && robot >= 0 && robot < MAX_ROBOTS ? pall_work->robots[robot].net_read_count : 0;
  });
}

}  // namespace

void init_durovazod_module() {
  if (pall_work == nullptr) {
    pall_work = static_cast<sPall_Work*>(std::calloc(1, sizeof(sPall_Work)));
    if (pall_work == nullptr) {
      dll_tracef("%s", "FAIL ALLOC PALL mem");
      return;
    }
  }
  sUser* application = get_first_item(GRP_ONE_PALL_APP);
  if (application == nullptr) {
    dll_tracef("%s", "FAIL ZAPP");
    return;
  }
  copy_item(&pall_app_item, application);
  if (item_field_value(&pall_app_item, PALL_APP_FIELD_EXTERNAL_SELECTION)[0])
    copy_named(GRP_EXTERNAL_SELECTIONS, PALL_APP_FIELD_EXTERNAL_SELECTION, &pall_external_selection_item);
  if (copy_named(GRP_ONE_PALL_GRAPHICS, PALL_APP_FIELD_GRAPHICS, &pall_graphics_item) == nullptr) {
    dll_tracef("%s", "GRAPH FAIL ???");
    return;
  }
  copy_named(GRP_PALL_SWITCH, PALL_APP_FIELD_DIVERSION, &pall_switch_item);
  build_button_records();
  for (int line = 0; line < MAX_PALL_LINES; line++) {
    line_button_page[line] = 0;
    line_override_count[line] = 100;
  }
  if (front != nullptr) build_pall_front_page();
  for (int line = 0; line < pall_line_count(); line++) read_selected_file(0, line);
  register_robot_net_monitor();
  if (strings_compare(item_field_value(&Plint_Setup_Application, APPLICATION_FIELD_USE_PRODUCTS_SELECTION), "Yes"))
    show_products_tab(1);
  hook_selection_to_plant();
  hook_production_to_lines();
  register_production_tasks();
  build_history_tab();
  // The Show_Map tab shows what the plant link sees: only with a plant link.
  if (S0buffer* telegrams = item_table_rows(&Plint_Setup_Application, "Telegram:");
      telegrams && num_in_buffer(telegrams) > 0)
    build_show_map_tab();
  stats_time_now(0);
}

void register_pall_module() { app_modules.durovazod = init_durovazod_module; }
