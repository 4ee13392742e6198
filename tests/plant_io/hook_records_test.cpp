// The hook records through which a lower layer asks a higher one, as the
// program's own start-up leaves them on the demo installation: every slot of
// every record is set, with nothing stood in. The list of slots cannot fall
// behind a record (each record's size is its listed slots' size, checked by
// the compiler), nor the list of records behind the sources (every
// "struct s..._Hooks" of app/ is listed).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/pallet_design/adjust_layers_window.h"
#include "app/pallet_design/pall_line_hooks.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/palletising/camera_chart.h"
#include "app/palletising/cell_map.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/line_services.h"
#include "app/palletising/show_map_tab.h"
#include "app/plant_io/io_polling.h"
#include "app/plant_io/modbus_links.h"
#include "app/plant_io/pall_work_hooks.h"
#include "app/shell/service_hooks.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/vision/editor/measurement_opener.h"
#include "tests/plant_io/plant_demo.h"

namespace {

namespace fs = std::filesystem;

// A slot by name and whether it is set.
struct Hook_Slot {
  const char* name;
  bool set;
};
struct Hook_Record {
  const char* type;
  std::vector<Hook_Slot> (*slot_list)();
  void (*clear)();  // null: filled when the program loads, before any start-up
};

// One macro call per slot, for lists of up to 64 slots.
#define HOOK_PARENS ()
#define HOOK_EXPAND(...) HOOK_EXPAND3(HOOK_EXPAND3(HOOK_EXPAND3(HOOK_EXPAND3(__VA_ARGS__))))
#define HOOK_EXPAND3(...) HOOK_EXPAND2(HOOK_EXPAND2(HOOK_EXPAND2(HOOK_EXPAND2(__VA_ARGS__))))
#define HOOK_EXPAND2(...) HOOK_EXPAND1(HOOK_EXPAND1(HOOK_EXPAND1(HOOK_EXPAND1(__VA_ARGS__))))
#define HOOK_EXPAND1(...) __VA_ARGS__
#define HOOK_FOR_EACH(macro, ...) __VA_OPT__(HOOK_EXPAND(HOOK_FOR_EACH_HELPER(macro, __VA_ARGS__)))
#define HOOK_FOR_EACH_HELPER(macro, a1, ...) macro(a1) __VA_OPT__(HOOK_FOR_EACH_AGAIN HOOK_PARENS(macro, __VA_ARGS__))
#define HOOK_FOR_EACH_AGAIN() HOOK_FOR_EACH_HELPER

#define HOOK_SIZE(slot) +sizeof(Record::slot)
#define HOOK_ENTRY(slot) Hook_Slot{#slot, record.slot != nullptr},
// A record, its object, whether the start-up fills it (clear) or the
// program's load, and every slot it has.
#define HOOK_RECORD(Type, object, cleared, ...)                                                  \
  Hook_Record {                                                                                  \
    #Type,                                                                                       \
        [] {                                                                                     \
          using Record = Type;                                                                   \
          static_assert((0 HOOK_FOR_EACH(HOOK_SIZE, __VA_ARGS__)) == sizeof(Record),             \
                        #Type " has a slot this list does not name");                            \
          const Record& record = object;                                                         \
          return std::vector<Hook_Slot>{HOOK_FOR_EACH(HOOK_ENTRY, __VA_ARGS__)};                 \
        },                                                                                       \
        cleared ? +[] { object = Type{}; } : nullptr                                             \
  }

const std::vector<Hook_Record>& hook_records() {
  static const std::vector<Hook_Record> records = {
      HOOK_RECORD(sModbus_Plc_Hooks, modbus_plc_hooks, true, write_status_registers, registers_read),
      HOOK_RECORD(sPall_Work_Hooks, pall_work_hooks, true, work_exists, line_robot, line_slot, robot_outputs,
                  robot_read_counter, set_robot_status, line_capacity, set_line_boxes, set_line_pallet,
                  set_line_extras, set_line_pallet_identity, send_robot_word, line_product, set_product_display,
                  source_segment, source_to_pall_line, line_pallet_type, external_selection_name,
                  robot_vars_per_line, product_pattern, external_selection_on, external_selection_grid, line_title,
                  select_line_product, init_pall_line, set_line_active, show_line_info_text, set_line_network_input,
                  set_line_output_flags, robot_write_b, robot_write_d, robot_read_network_output,
                  robot_write_network_input),
      HOOK_RECORD(sPall_Lines_Hooks, pall_lines_hooks, true, line_count, line_active, line_pattern_number),
      HOOK_RECORD(sCamera_Chart_Hooks, camera_chart_hooks, true, paint, last_grabbed, camera_chart_ready),
      HOOK_RECORD(sCell_Map_Hooks, cell_map_hooks, true, line_mode, source_title, camera_index, camera_title,
                  bottom_layer, box_cycle),
      HOOK_RECORD(sFront_Page_Hooks, front_page_hooks, true, fill_external_selection_panel,
                  external_selection_event, is_shadow_slave),
      HOOK_RECORD(sPall_Owner_Hooks, pall_owner_hooks, true, declare_line_content, camera_count, camera_live,
                  camera_live_video, purge_exit_buffer, reset_all_camera_outputs, continue_all_cameras,
                  start_measurement_dog, start_camera_tuning),
      HOOK_RECORD(sShow_Map_Hooks, show_map_hooks, true, robot_alarm, line_warning, line_mode, sourced_from,
                  pallet_id, boxes_on_line, pallet, boxes_incoming, boxes_buffered, drop_procedure),
      HOOK_RECORD(sPall_Line_Hooks, pall_line_hooks, true, line_count, line_robot, line_var_base, line_active,
                  line_to_source, source_to_line, line_product_name, line_pattern_name, source_category,
                  line_title, robot_counts_read, line_plan, stage_sample_added),
      HOOK_RECORD(sPallet_App_Hooks, pallet_app_hooks, true, application, line),
      HOOK_RECORD(sAdjust_Line_Hooks, adjust_line_hooks, true, line_pattern, line_copy, line_adjusted),
      HOOK_RECORD(sService_Hooks, service_hooks, false, setup_item, alarm_item, status_list, language_item,
                  item_reader, translate_groups, screens_mirrored, robot_count, robot_horn,
                  robot_horn_owed),
      HOOK_RECORD(sMez_Editor_Hooks, mez_editor_hooks, true, chart, run, fill_find_tree, fill_colour_grid,
                  show_first_pages, draw_histograms),
  };
  return records;
}

std::string file_text(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(HookRecords, TheListNamesEveryHookRecordOfTheProgram) {
  const fs::path app = fs::path(TEST_FIXTURES).parent_path().parent_path() / "app";
  std::set<std::string> declared, listed;
  const std::regex record(R"(struct\s+(s\w+_Hooks)\s*\{)");
  for (const auto& entry : fs::recursive_directory_iterator(app)) {
    if (entry.path().extension() != ".h") continue;
    const std::string text = file_text(entry.path());
    for (std::sregex_iterator m(text.begin(), text.end(), record), end; m != end; ++m) declared.insert((*m)[1]);
  }
  for (const Hook_Record& r : hook_records()) listed.insert(r.type);
  EXPECT_FALSE(declared.empty());
  EXPECT_EQ(declared, listed);
}

// The demo installation started as the program starts it, every record the
// start-up fills emptied first: afterwards no slot is empty.
TEST(HookRecords, TheProgramsStartUpSetsEverySlot) {
  for (const Hook_Record& r : hook_records())
    if (r.clear) r.clear();
  plant_test::PlantDemo demo;
  demo.start();
  for (const Hook_Record& r : hook_records())
    for (const Hook_Slot& slot : r.slot_list()) EXPECT_TRUE(slot.set) << r.type << "." << slot.name << " is not set";
}

// A slot nobody set says so once in the trace and gives its fallback.
TEST(HookRecords, ASlotNobodySetIsTracedOnceAsNotAvailable) {
  plant_test::PlantDemo demo;
  demo.start();
  const int trace_was = ongo_trace_on;
  ongo_trace_on = 1;
  int (*empty_count)(int) = nullptr;
  void (*empty_action)(int) = nullptr;
  EXPECT_EQ(hook_value(empty_count, "test_count_slot", 7, 0), 7);
  EXPECT_EQ(hook_value(empty_count, "test_count_slot", 7, 1), 7);
  hook_call(empty_action, "test_action_slot", 0);
  hook_call(empty_action, "test_action_slot", 1);
  EXPECT_EQ(traced_with("test_count_slot not available").size(), 1u);
  EXPECT_EQ(traced_with("test_action_slot not available").size(), 1u);
  ongo_trace_on = trace_was;
}

}  // namespace
