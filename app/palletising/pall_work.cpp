#include "app/palletising/pall_work.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/cell/app_setup.h"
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
#include "shared/text_utils.h"

sPall_Work* pall_work = nullptr;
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
  pall_line_hooks.line_var_base = [](int line) {
    const int per_line = std::max(20, atoi(get_item_field_value(&pall_app_item, "Robot_Vars_Per_Line:", 0)));
    // A line refused a place among its robot's lines has no variable block.
    return line_robot_slot[line] < 0 ? -1 : per_line * line_robot_slot[line];
  };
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
  hook_production_to_lines();
  register_production_tasks();
  build_history_tab();
  stats_time_now(0);
}

void register_pall_module() { app_modules.durovazod = init_durovazod_module; }
