/*
 * Moves the robots' network inputs and outputs between the robot driver and the shared pall_work
 * block, and copies robot variables into a line's check boxes. The network part runs as a periodic
 * task: robot_net_changed marks the robots whose input image waits to be written, and
 * robot_net_read_index carries the reading turn from one run to the next. A pending write goes
 * before any read, and a successful read leads straight to the box count. The check boxes are
 * filled on a separate call, outside the task.
 */
#include "app/palletising/robot_net_monitor.h"

#include <cstdlib>
#include <cstring>

#include "app/palletising/front_registry.h"
#include "app/palletising/line_services.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_info_log.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/product_selection.h"
#include "app/plant_io/box_tracking.h"
#include "app/robot/robot_cell_items.h"
#include "app/shell/basics.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/shell/trace_format.h"
#include "shared/periodic_tasks.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

namespace {

// The cap keeps every loop over the robots inside the arrays that hold MAX_ROBOTS entries, however
// many robot items are set up.
int robot_count() { return num_robot_items < MAX_ROBOTS ? num_robot_items : MAX_ROBOTS; }

}  // namespace

// Each row stands alone: when its read fails, its check box and variable keep their values and the
// next row is tried.
void read_line_check_boxes(int line) {
  sLine_Column* column = line_column(line);
  if (column == nullptr) return;
  Make_sure_Var_List_is_init();
  const int robot = get_line_robot(line);
  const int base = line_var_base(line);
  const int rows = graphics_rows(GRAPHICS_FIELD_CHECKS);
  for (int i = 0; i < rows; i++) {
    const sBLine* row = graphics_row(GRAPHICS_FIELD_CHECKS, i);
    const char* type = bline_cell(row, CHECK_COL_TYPE);
    if (type[0] == 0 || base < 0) continue;
    const int index = base + atoi(bline_cell(row, CHECK_COL_NUMBER)) + LINE_VAR_FIRST;
    int v = 0, result = -1;
    // Only the exact types "B", "I" and "D" get a label; any other text, such as "BX", is skipped
    // here, so the reads below may test the first letter alone.
    const char* label = strcmp(type, "B") == 0 ? "Read B" : strcmp(type, "I") == 0 ? "Read I"
                                                          : strcmp(type, "D") == 0 ? "Read D" : nullptr;
    if (label == nullptr) continue;
    trace_number(label, index);
    pall_info_msg(PALL_INFO_TEXT, PALL_MSG_GET_FROM_ROBOT);
    if (type[0] == 'B') result = robot_read_b(&robot_driver_table, robot, index, &v);
    if (type[0] == 'I') result = robot_read_i(&robot_driver_table, robot, index, &v);
    if (type[0] == 'D') result = robot_read_d(&robot_driver_table, robot, index, &v);
    pall_info_msg(PALL_INFO_TEXT, result == 0 ? PALL_MSG_OK : PALL_MSG_FAILURE);
    if (result != 0) continue;
    // Row i belongs to check box i. A row beyond the column's check boxes still sets its program
    // variable.
    if (i < column->check_count && column->checks[i]) column->checks[i]->Checked = v != 0;
    const char* name = bline_cell(row, CHECK_COL_VARIABLE);
    if (set_variable(name, line, v) != 0) {
      trace_pair("Set Var", name);
      continue;
    }
    double back = 0;
    if (get_variable(name, line, &back) != 0) tracef("%s =%6.8f", "NVAL", back);
  }
  refresh_line_infos(line);
}

void register_robot_net_monitor() {
  const char* scan = get_item_field_value(&Plint_Setup_Application, "Scan_Net_Secs:", 0);
  const int seconds = scan ? atoi(scan) : 0;
  const int robots = robot_count();
  // This test also keeps the division by robots below from dividing by zero.
  if (seconds < 1 || robots < 1) return;
  if (!robot_communication_on() || robot_simulated(0)) {
    trace_label("OFFLINE");
    return;
  }
  prs task{};
  str_set(task.name, "monitor_robot_net", sizeof task.name);
  task.flags = PRANCE_PLANT_DATA;
  task.clock_type = CLOCK_TIME_MS;
  // The scan time is shared out among the robots, as a run reads one of them: 2 s with 4 robots
  // gives a run every 500 ms, and each robot's turn comes round every 2 s.
  task.period = seconds * 1000 / robots;
  task.fn = monitor_robot_net;
  add_any_prance(&SYS_prance, task);
}

int monitor_robot_net() {
  const int robots = robot_count();
  for (int r = 0; r < robots; r++) {
    if (!robot_net_changed[r]) continue;
    trace_number(" Write Net - Robot ", r);
    // A write that failed stays pending: the inputs the robot should have
    // are sent again at the next run, not lost until the next change.
    if (write_robot_net_inputs(r) == 0) robot_net_changed[r] = 0;
    // One exchange a run, but the read the write put off comes at the next
    // tick, not a period later: a pallet number sent back does not hold the
    // count of the next boxes.
    if (prs* self = SYS_prance.running_entry; self && self->fn == monitor_robot_net) self->last_run -= self->period;
    return 0;
  }
  // The turn moves on before the read and whatever its result, so a robot that fails to answer
  // does not hold up the others. With 3 robots the index goes 0, 1, 2 and back to 0; with one it
  // stays 0.
  if (robots > 1) robot_net_read_index++;
  if (robot_net_read_index < 0 || robot_net_read_index >= robots) robot_net_read_index = 0;
  trace_number(" Read Net - Robot ", robot_net_read_index);
  // The boxes the read brings are counted at once, not at the PLC's next
  // poll: the plant hears of a box within the read's period and a moment.
  if (read_robot_net_outputs(robot_net_read_index) == 0) count_pallet_boxes();
  return 0;
}

int write_robot_net_inputs(int robot) {
  if (pall_work == nullptr) return -3;
  if (robot < 0 || robot >= MAX_ROBOTS) return -3;
  unsigned short values[ROBOT_NET_INPUTS];
  for (int i = 0; i < ROBOT_NET_INPUTS; i++) values[i] = static_cast<unsigned short>(pall_work->robots[robot].robot_net_image[i]);
  return robot_write_network_input(&robot_driver_table, robot, 1, ROBOT_NET_INPUTS, values);
}

int read_robot_net_outputs(int robot) {
  if (pall_work == nullptr || robot < 0 || robot >= MAX_ROBOTS) return -3;
  unsigned short values[ROBOT_NET_INPUTS] = {};
  // The driver fills a local array first, so a failed read leaves the previous image, bytes and
  // count untouched.
  const int result = robot_read_network_output(&robot_driver_table, robot, 1, ROBOT_NET_INPUTS, values);
  if (result != 0) return result;
  robot_status& s = pall_work->robots[robot];
  static char text[2 * ROBOT_NET_INPUTS + 1];
  for (int i = 0; i < ROBOT_NET_INPUTS; i++) {
    s.net_outputs[i] = values[i] != 0 ? 1 : 0;
    text[2 * i] = values[i] != 0 ? '+' : '-';
    text[2 * i + 1] = ',';
  }
  text[2 * ROBOT_NET_INPUTS] = 0;
  trace_pair(" Net O", text);
  // Packs the outputs eight to a byte, the lowest output in bit 0: with only outputs 1 and 3 on,
  // byte 0 becomes 1 + 4 = 5. ROBOT_NET_BYTES x 8 must not exceed ROBOT_NET_INPUTS.
  for (int j = 0; j < ROBOT_NET_BYTES; j++) {
    int byte = 0;
    for (int k = 0; k < 8; k++)
      if (values[8 * j + k] != 0) byte |= 1 << k;
    s.net_output_bytes[j] = static_cast<uint8_t>(byte);
  }
  s.net_read_count++;
  return 0;
}
