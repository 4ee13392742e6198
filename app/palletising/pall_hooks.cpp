// The palletising runtime's answers to the layers below it, in one place.
#include "app/palletising/pall_hooks.h"

#include <cstdlib>
#include <cstring>

#include "app/pallet_design/adjust_layers_window.h"
#include "app/pallet_design/pall_line_hooks.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/pallet_design/products.h"
#include "app/palletising/box_cycle_frames.h"
#include "app/palletising/cell_map.h"
#include "app/palletising/drop_procedure.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/line_init.h"
#include "app/palletising/line_lookup.h"
#include "app/palletising/line_monitor.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/line_switching.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_start.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/product_selection.h"
#include "app/palletising/show_map_tab.h"
#include "app/plant_io/box_tracking.h"
#include "app/plant_io/io_polling.h"
#include "app/plant_io/pall_work_hooks.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/shell/basics.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/ring_buffer.h"
#include "shared/text_utils.h"

namespace {

// A slot given already (a test's stand-in) is kept.
template <typename Fn>
void hook(Fn* slot, Fn fn) {
  // Both arguments must deduce the same Fn, so each lambda below carries a plus sign that turns it
  // into a plain function pointer, and spells out its return type where the body alone would give
  // another one. Because only a null slot is filled, hooking twice changes nothing, and of two
  // answers offered to one slot the first stays.
  if (*slot == nullptr) *slot = fn;
}

// The bound is the size of the per-line arrays, not the number of configured lines. An answer that
// must refuse an unconfigured line has to compare with pall_line_count() as well, as plan_of does.
bool is_line(int line) { return line >= 0 && line < MAX_PALL_LINES; }
bool is_robot(int robot) { return robot >= 0 && robot < MAX_ROBOTS; }

// The line's work area, null before the module allocated it.
sLine_Work* work(int line) { return pall_work && is_line(line) ? &pall_work->lines[line] : nullptr; }

// Stricter than work(): the line must also be a configured one. Callers get null in every other
// case and turn it into 0, false, an empty text or null for their own slot.
const sPall_Plan* plan_of(int line) {
  return pall_work && is_line(line) && line < pall_line_count() ? line_pall_plan(line) : nullptr;
}

// A missing field reads as an empty text, so the result can go straight into atol_text or out
// through a slot without a null test.
const char* app_text(const char* key) {
  const char* v = get_item_field_value(&pall_app_item, key, 0);
  return v ? v : "";
}

// The lambdas capture nothing and look at pall_work each time they are called, not when they are
// hooked. The slots can therefore be filled before the work area exists; until then the reading
// answers give 0 or null and the writing ones do nothing.
void hook_line_records() {
  sPall_Work_Hooks& h = pall_work_hooks;
  hook(&h.work_exists, +[] { return pall_work != nullptr; });
  hook(&h.line_robot, +[](int line) { return get_line_robot(line); });
  // A line out of range or with a negative slot is answered with 0, the same value as the first
  // slot. The result can serve as an index, but it does not tell whether the line has a place at
  // its robot.
  hook(&h.line_slot, +[](int line) { return is_line(line) && line_robot_slot[line] >= 0 ? line_robot_slot[line] : 0; });
  // The bytes are not copied here: the caller reads the robot's record as it stands at that
  // moment, and must allow for null.
  hook(&h.robot_outputs, +[](int robot) -> const uint8_t* {
    return pall_work && is_robot(robot) ? pall_work->robots[robot].net_output_bytes : nullptr;
  });
  hook(&h.robot_read_counter, +[](int robot) {
    return pall_work && is_robot(robot) ? pall_work->robots[robot].net_read_count : 0;
  });
  hook(&h.set_robot_status, +[](int robot, int first, int second) {
    if (!pall_work || !is_robot(robot)) return;
    pall_work->robots[robot].net_status[0] = first;
    pall_work->robots[robot].net_status[1] = second;
  });
  // This is the number of boxes the whole plan holds, not the number placed so far; a line without
  // a plan has capacity 0.
  hook(&h.line_capacity, +[](int line) {
    const sPall_Plan* plan = plan_of(line);
    return plan ? plan->total_boxes : 0;
  });
  hook(&h.set_line_boxes, +[](int line, int boxes) {
    if (sLine_Work* w = work(line)) w->boxes_on_line = boxes;
  });
  hook(&h.set_line_pallet, +[](int line, int pallet) {
    if (sLine_Work* w = work(line)) w->pallet_count = pallet;
  });
  // Byte 14 of the line's slot is the drop error code the robot reports;
  // the dropped-box answer sends it back to the robot.
  hook(&h.set_line_extras, +[](int line, int first, int second) {
    if (sLine_Work* w = work(line)) {
      // The comma operator keeps both assignments in one statement. The first value is stored a
      // second time below as the drop error code, so the two copies change together.
      w->robot_extras[0] = first, w->robot_extras[1] = second;
      w->drop_error_code = first;
    }
  });
  hook(&h.set_line_pallet_identity, +[](int line, const char* text) {
    if (sLine_Work* w = work(line)) str_set(w->pallet_id, text ? text : "", sizeof w->pallet_id);
  });
  hook(&h.send_robot_word, +[](int robot, int byte, int value) {
    // A word covers two bytes, so the byte after the given one must exist too: the highest byte
    // accepted is ROBOT_NET_BYTES - 2.
    if (pall_work == nullptr || !is_robot(robot) || byte < 0 || byte + 1 >= ROBOT_NET_BYTES) return;
    int16_t* inputs = pall_work->robots[robot].robot_net_image;
    // The image holds one entry per bit, lowest bit first, so byte 2 starts at entry 16. Value 5
    // sent there sets entries 16 and 18 to 1 and the other fourteen up to entry 31 to 0. Bits of
    // the value above the sixteenth are dropped.
    for (int k = 0; k < 16; k++) inputs[8 * byte + k] = static_cast<int16_t>((value >> k) & 1);
    // Marked only after all sixteen entries are written, so that whoever acts on the mark finds
    // the complete word.
    robot_net_changed[robot] = 1;
  });
  hook(&h.line_product, +[](int line) -> const char* { return is_line(line) ? pall_line_dogs[line].product_name : ""; });
  hook(&h.set_product_display, +[](int line, const char* text) {
    if (is_line(line)) str_set(pall_line_dogs[line].product_display, text ? text : "", sizeof pall_line_dogs[line].product_display);
  });
  // A segment a line has taken (state 1) and its title, whose first five
  // characters are the elevator's.
  hook(&h.source_segment, +[](int segment, const char** text) {
    // Out of range, the caller's text pointer is left untouched. In range it receives the title
    // even when the answer is false, so the return value decides whether the segment counts as
    // taken, not the presence of a title.
    if (!is_line(segment)) return false;
    if (text) *text = source_segments[segment].title;
    return source_segments[segment].line_mode == 1;
  });
  hook(&h.source_to_pall_line, +[](int segment) { return source_to_pall_line(segment); });
  hook(&h.line_pallet_type, +[](int line) -> const char* {
    const sPall_Plan* plan = plan_of(line);
    // The type is read from the pattern item held inside the plan, so it belongs to the plan the
    // line is working with. The cast is needed because the field look-up takes a non-const item.
    const char* type = plan ? get_item_field_value(const_cast<sUser*>(&plan->base), "Pallet_Type_ID:", 0) : nullptr;
    return type ? type : "";
  });
}

void hook_external_selection() {
  sPall_Work_Hooks& h = pall_work_hooks;
  hook(&h.external_selection_name, +[] { return app_text("External_Selection:"); });
  hook(&h.robot_vars_per_line, +[] { return atol_text(app_text("Robot_Vars_Per_Line:")); });
  // Goes from the product's name to its item in the product group, and from there to the pattern
  // for this line. The name returned is the pattern item's own, not a copy, so it must not outlive
  // that item.
  hook(&h.product_pattern, +[](const char* product, int line) -> const char* {
    sUser* pattern = get_product_pallette(get_item_by_name(GRP_PRODUCT, product), line);
    return pattern ? pattern->Name : nullptr;
  });
  hook(&h.external_selection_on, +[] { return external_program_active != 0; });
  hook(&h.external_selection_grid, +[] { return external_selection_grid(); });
  // Here a line without an item gives null, not an empty text as line_product does, so the caller
  // has to test for it.
  hook(&h.line_title, +[](int line) -> const char* {
    sUser* item = get_pall_line(line);
    return item ? get_item_field_value(item, "Line_Title:", 0) : nullptr;
  });
  // The slave of the line's shadow takes the choice too, as it does from the
  // line's product box: the initialisation that follows initialises the
  // slave with its pattern of the moment.
  hook(&h.select_line_product, +[](int line, const char* product) { return select_line_and_slave_product(line, product); });
  hook(&h.init_pall_line, +[](int line) { return init_pall_line(line); });
  hook(&h.set_line_active, +[](int line, int on) { return set_line_active(line, on); });
  hook(&h.show_line_info_text, +[](int line, const char* text) { show_line_info_text(line, text); });
  hook(&h.set_line_network_input, +[](int line, int value) {
    if (sLine_Work* w = work(line)) w->net_input_mirror = value;
  });
  // The 30 in the parameter is not checked by the language, which passes a bare pointer: the
  // caller must supply thirty flags, because all thirty are read. They are stored as 1 or 0.
  hook(&h.set_line_output_flags, +[](int line, const bool flags[30]) {
    if (sLine_Work* w = work(line))
      for (int k = 0; k < 30; k++) w->net_output_flags[k] = flags[k] ? 1 : 0;
  });
  // The four robot calls from here on put robot_driver_table in front of the caller's arguments,
  // so the layer below names only the robot and never needs the driver table.
  hook(&h.robot_write_b, +[](int robot, int number, int value) {
    return robot_write_b(&robot_driver_table, robot, number, value);
  });
  hook(&h.robot_write_d, +[](int robot, int number, int value) {
    return robot_write_d(&robot_driver_table, robot, number, value);
  });
  hook(&h.robot_read_network_output, +[](int robot, int first, int count, unsigned short* values) {
    return robot_read_network_output(&robot_driver_table, robot, first, count, values);
  });
  hook(&h.robot_write_network_input, +[](int robot, int n, int count, unsigned short* values) {
    return robot_write_network_input(&robot_driver_table, robot, n, count, values);
  });
}

}  // namespace

// Only function pointers are stored here and no line is touched, which is why this can run while
// the store is still loading.
void hook_pall_groups() {
  // The pattern pages list the current application's lines.
  hook(&pallet_app_hooks.application, +[]() -> sUser* { return pall_app_item.Name[0] ? &pall_app_item : nullptr; });
  hook(&pallet_app_hooks.line, +[](int n) { return get_pall_line(n); });
  hook(&adjust_line_hooks.line_pattern, +[](int n) { return get_line_pallette(n); });
  // This hands out the line's own copy, not a duplicate. What is changed through the pointer is
  // what line_pattern above returns, as long as the copy's name and file date still match the
  // stored pattern.
  hook(&adjust_line_hooks.line_copy, +[](int n) -> sUser* { return is_line(n) ? &pall_line_copies[n] : nullptr; });
  // A line running an adjusted copy takes its product variables, working
  // pattern and plan from it at once.
  hook(&adjust_line_hooks.line_adjusted, +[](sUser*, int n) {
    // The adjusted item handed over is not used: both calls get null in its place and work from
    // the line number alone.
    set_product_variables(nullptr, n);
    refresh_line_pallette(nullptr, n, 1);
  });
  // The front page's external selection panel and the shadow-slave look-up.
  hook(&front_page_hooks.fill_external_selection_panel, +[](int area, sScreen_Panel* panel) {
    fill_external_selection_panel(area, panel);
  });
  hook(&front_page_hooks.external_selection_event, +[](const char* text, long code, sUser* event) {
    return external_selection_panel_event(text, code, event);
  });
  hook(&front_page_hooks.is_shadow_slave, +[](int line) { return is_shadow_slave(line); });
  // The line-empty buttons ask their question and request the line's state.
  hook(&pall_owner_hooks.declare_line_content, +[](int line, const char* function) {
    ask_line_empty_state(line, function);
  });
  // Offered here already so that a line can be initialised before the module's own hooks are set.
  // hook_external_selection later offers the same function and finds the slot taken.
  hook(&pall_work_hooks.init_pall_line, +[](int line) { return init_pall_line(line); });
}

void hook_plant_io_to_lines() {
  // The plant links know the lines only through these answers.
  hook(&pall_lines_hooks.line_count, +[] { return pall_line_count(); });
  hook(&pall_lines_hooks.line_active, +[](int line) {
    // The comparison stops lines above the configured count; a negative line passes it, but work()
    // then answers null.
    const sLine_Work* w = line < pall_line_count() ? work(line) : nullptr;
    return w && w->line_active != 0 ? 1 : 0;
  });
  hook(&pall_lines_hooks.line_pattern_number, +[](int line) {
    // An empty name means the line holds no pattern. That gives 0, as does a pattern without a
    // number, so 0 cannot be told from either case.
    if (!is_line(line) || pall_line_patterns[line].Name[0] == 0) return 0;
    const char* number = get_item_field_value(&pall_line_patterns[line], "PNum:", 0);
    return number ? static_cast<int>(atol_text(number)) : 0;
  });
  hook_line_records();
  hook_external_selection();
}

void hook_production_to_lines() {
  sPall_Line_Hooks& h = pall_line_hooks;
  hook(&h.line_count, +[] { return pall_line_count(); });
  hook(&h.line_robot, +[](int line) { return get_line_robot(line); });
  // A line refused a place among its robot's lines has no variable block.
  hook(&h.line_var_base, +[](int line) { return line_var_base(line); });
  hook(&h.line_active, +[](int line) {
    // The range is tested before line_robot_slot is indexed. Unlike the answer given to the plant
    // links, this one asks for a slot at the robot, so a line refused a place is never reported
    // active here, whatever its work record says.
    return pall_work != nullptr && is_line(line) && line_robot_slot[line] >= 0 && pall_work->lines[line].line_active != 0;
  });
  hook(&h.line_to_source, +[](int line) { return pall_line_to_source(line); });
  hook(&h.source_to_line, +[](int source) { return source_to_pall_line(source); });
  hook(&h.line_product_name, +[](int line) -> const char* { return pall_line_dogs[line].product_name; });
  hook(&h.line_pattern_name, +[](int line) -> const char* { return pall_line_dogs[line].pattern_name; });
  // The category of the pattern the segment's line runs.
  hook(&h.source_category, +[](int source) -> const char* {
    // Read from the stored pattern, so adjusting the line's copy does not change the category. An
    // empty category is answered as null, which leaves the caller a single test.
    sUser* pattern = get_line_pallette_item(source);
    const char* category = pattern ? get_item_field_value(pattern, "Pall_Cat:", 0) : nullptr;
    return category && category[0] ? category : nullptr;
  });
  hook(&h.line_title, +[](int line) -> const char* {
    sUser* item = get_pall_line(line);
    return item ? get_item_field_value(item, "Line_Title:", 0) : nullptr;
  });
  hook(&h.robot_counts_read, +[](int line, int pallets, int units) {
    if (sLine_Work* w = work(line)) w->pallets_done = pallets, w->units_done = units;
  });
  // The five values are copied, so the caller keeps no pointer into the plan and sees later
  // changes only by asking again. When the answer is false, out has not been written.
  hook(&h.line_plan, +[](int line, sStage_Plan* out) {
    const sPall_Plan* plan = plan_of(line);
    if (plan == nullptr || out == nullptr) return false;
    out->bring_base = plan->bring_base;
    out->paper_layers = plan->paper_layers;
    out->total_places = plan->total_places;
    out->total_boxes = plan->total_boxes;
    out->boxes_per_place = plan->boxes_per_place;
    return true;
  });
  hook(&h.stage_sample_added, +[](int line) {
    // Nothing stops the count at zero: started at 3, it stands at -1 after the fourth sample.
    if (is_line(line)) pall_line_dogs[line].stage_counter--;
  });
}

// Every value the tab asks for has a neutral answer, 0 or an empty text, when the line, robot or
// work area is absent. The tab can draw without null tests, but cannot tell a missing line from an
// idle one.
void hook_show_map_to_lines() {
  sShow_Map_Hooks& h = show_map_hooks;
  // The robot's alarm state: its B16 as the robot watchdog last read it.
  hook(&h.robot_alarm, +[](int robot) { return pall_work && is_robot(robot) ? pall_work->robots[robot].b16_alarm : 0; });
  hook(&h.line_warning, +[](int line) {
    const sLine_Work* w = work(line);
    return w ? w->line_warning : 0;
  });
  hook(&h.line_mode, +[](int line) { return is_line(line) ? source_segments[line].line_mode : 0; });
  // What the plant PLC exchange wrote for the line: its product and elevator.
  hook(&h.sourced_from, +[](int line) -> const char* { return is_line(line) ? pall_line_dogs[line].product_display : ""; });
  hook(&h.pallet_id, +[](int line) -> const char* {
    const sLine_Work* w = work(line);
    return w ? w->pallet_id : "";
  });
  hook(&h.boxes_on_line, +[](int line) {
    const sLine_Work* w = work(line);
    return w ? w->boxes_on_line : 0;
  });
  hook(&h.pallet, +[](int line) {
    const sLine_Work* w = work(line);
    return w ? w->pallet_count : 0;
  });
  hook(&h.boxes_incoming, +[](int line) {
    // A negative ring means the line has none, so it is tested before it is used as an index; the
    // same holds for the buffered count below.
    const int ring = box_tracking_line_ring(line);
    return ring >= 0 ? box_tracking.feed_box_count[ring] : 0;
  });
  hook(&h.boxes_buffered, +[](int line) {
    const int ring = box_tracking_line_ring(line);
    // A ring whose storage is not there yet counts as empty, and num_in_buffer is asked only about
    // one that has it.
    return ring >= 0 && box_tracking.waiting[ring].data ? num_in_buffer(&box_tracking.waiting[ring]) : 0;
  });
  hook(&h.drop_procedure, +[](int line) { show_drop_procedure(line); });
}

void hook_cell_map_to_lines() {
  sCell_Map_Hooks& h = cell_map_hooks;
  hook(&h.line_mode, +[](int line) { return is_line(line) ? source_segments[line].line_mode : 0; });
  hook(&h.source_title, +[](int line) -> const char* { return is_line(line) ? source_segments[line].title : ""; });
  hook(&h.camera_index, +[](int line) { return is_line(line) ? source_segments[line].camera_index : 0; });
  hook(&h.camera_title, +[](int camera) { return camera_title(camera); });
  hook(&h.bottom_layer, +[](int line) -> sPall_Layer* {
    // The layer returned is the plan's own first one, not a copy, so a change made through it
    // alters the line's plan. The cast is there because the slot's type is not const.
    const sPall_Plan* plan = plan_of(line);
    return plan ? const_cast<sPall_Layer*>(&plan->layers[0]) : nullptr;
  });
  hook(&h.box_cycle, +[](int line) { return get_line_box_cycle(line); });
}

// The four calls fill different hook records, so their order does not matter.
void hook_pall_module() {
  hook_plant_io_to_lines();
  hook_production_to_lines();
  hook_show_map_to_lines();
  hook_cell_map_to_lines();
}
