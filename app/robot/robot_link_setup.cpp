/*
 * Picks the robot driver and opens and closes the robots' links through the one table that driver
 * fills. robots_com_type_start installs the driver, then connect_cell_robots takes each robot
 * through robot_connect, which goes by Ethernet or by serial line. Opens and closes both end in
 * link_marking, which keeps robot_connected in step with the results; robot_close_all later goes
 * by those marks. The driver has to be installed first, because an empty slot is answered with
 * ROBOT_UNKNOWN_FUNCTION.
 */
#include "app/robot/robot_link_setup.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "app/plant_io/serial_port.h"
#include "app/robot/motocom_driver.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/robot/robot_start.h"
#include "app/robot/robot_test_window.h"
#include "app/shell/basics.h"
#include "app/shell/link_icons.h"
#include "app/shell/main_loop.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "platform/vacomm/vacomm.h"
#include "robot_link/trusk.h"
#include "shared/host_callbacks.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

namespace {

// The serial port that carries each robot's host-control line.
TVaSerial robot_ports[MAX_ROBOTS];

// The host fields both drivers get.
void fill_common_host_fields(sPass_To_Dll* t) {
  // robot_close_all_at_exit sets this back to 0 before it closes the links.
  t->report_results = 1;
  t->result_fn = show_robot_test_result;
  t->trace_switch = &ongo_trace_on;
  t->time_fn = program_ms;
  t->log_fn = log_line;
  t->feedback_fn = robot_feedback_to_test_form;
}

// Wraps the link operations that mark the link open or closed: code is the
// slot's own result, whatever the report gives back.
template <typename Slot, typename... Args>
int link_marking(sPass_To_Dll* t, int r, bool opening, Slot sPass_To_Dll::*slot, Args... args) {
  int result;
  // When the gate refuses, its own result goes back and neither the slot nor the mark is touched.
  if (!robot_gate(t, r, false, &result)) return result;
  robot_set_comm_state(r, 2);
  if (!(t->*slot)) return robot_report_result(t, r, ROBOT_UNKNOWN_FUNCTION);
  const int code = (t->*slot)(r, args...);
  // A failed open clears the mark, but a failed close leaves it set, so robot_close_all still
  // counts that link as open and tries it again.
  if (opening) robot_connected[r] = code == 0 ? 1 : 0;
  else if (code == 0) robot_connected[r] = 0;
  return robot_report_result(t, r, code);
}

// A rate outside the list gives brUser; robot_open_serial also puts the plain number in
// UserBaudrate, so 14400 travels as brUser with 14400 beside it.
TVaBaudrate baud_of(int baud) {
  switch (baud) {
    case 2400: return br2400;
    case 4800: return br4800;
    case 9600: return br9600;
    case 19200: return br19200;
    case 38400: return br38400;
    case 57600: return br57600;
    case 115200: return br115200;
    default: return brUser;
  }
}

}  // namespace

void robots_com_type_start() {
  // Robot 0's field decides for the whole cell, since all robots share one driver table.
  const int type = atol_text(robot_field(0, ROBOT_FIELD_COM_TYPE));
  robot_trace("Robots_Com_Type", type);
  if (type == COM_TYPE_HOST_CONTROL) setup_robot_serial_driver();
  else if (type == COM_TYPE_MOTOCOM) setup_motocom_driver();
}

int connect_cell_robots(void (*connected)(int robot)) {
  int failures = 0;
  for (int r = 0; r < num_robot_items && r < MAX_ROBOTS; r++) {
    // A robot skipped here is not a failure: it is neither counted nor passed to connected.
    if (!robot_communication_on() || robot_simulated(r)) continue;
    sound_file_ready("check_tikk.wav");
    if (robot_connect(&robot_driver_table, r) != 0) {
      failures++;
      trace_number(" COM ERR", r);
      // One dead link does not stop the loop; the robots after it still get their turn.
      continue;
    }
    trace_number(" COM OK", r);
    sound_file_ready("rob_tikk_ok.wav");
    if (connected) connected(r);
  }
  return failures;
}

int start_cell_robots() {
  robots_com_type_start();
  return connect_cell_robots(nullptr);
}

void setup_robot_serial_driver() {
  robot_trace("Setup_New_Yask_Com");
  sPass_To_Dll* t = &robot_driver_table;
  fill_common_host_fields(t);
  t->delay_send_ms = atol_text(robot_field(0, ROBOT_FIELD_DELAY_COMM));
  // The host-control link has no port of its own here: its characters pass through these two
  // functions to robot_ports, so they are in the table before Trusk_Feedbacks receives it.
  t->write_char_fn = robot_comm_write_char;
  t->read_char_fn = robot_comm_read_char;
  Trusk_Feedbacks(t);
  add_exit_fn(robot_close_all_at_exit);
}

void setup_motocom_driver() {
  sPass_To_Dll* t = &robot_driver_table;
  fill_common_host_fields(t);
  t->delay_send_ms = robot_test_send_delay_ms();
  fill_motocom_table(t);
}

int robot_link_setup(sPass_To_Dll* t, int r, const char* address) {
  // Only hands over the address; the link is not opened and robot_connected stays as it is.
  return robot_guarded_call(t, r, false, &sPass_To_Dll::set_address, address);
}

int robot_open_ethernet(sPass_To_Dll* t, int r, const char* address) {
  return link_marking(t, r, true, &sPass_To_Dll::connect_ethernet, address);
}

int robot_open_serial(sPass_To_Dll* t, int r, int port, int baud, int data_bits, float stop_bits,
                      int parity) {
  int result;
  // link_marking asks the gate again, but it is needed here too, so that a refused call never
  // opens the port or raises the alarm.
  if (!robot_gate(t, r, false, &result)) return result;
  if (atol_text(robot_field(0, ROBOT_FIELD_COM_TYPE)) == COM_TYPE_HOST_CONTROL) {
    // The wrapper's check: "Com_Robot_Status" is 0 when the port exists and
    // 1 when it is missing; port 0 is not looked for (0). Port 0 is no port:
    // nothing is opened and the host-control link is not switched to a
    // serial line, which would take the other robots' links with it.
    sVar status{};
    str_set(status.name, "Com_Robot_Status", sizeof status.name);
    if (serial_port_check(port, &status) != 0 || port == 0) {
      // The variable is made before it is set, one per robot index. The message below counts from
      // 1, so index 0 reads "Robot 1".
      make_variable("Alarm_Robot_Com", r, 1);
      set_variable("Alarm_Robot_Com", r, 1);
      robot_set_comm_state(r, 0);
      char text[100];
      snprintf(text, sizeof text, "Robot %d - Missing Com Port %d", r + 1, port);
      dll_warn(text, "");
      return ROBOT_BAD_SOCKET;
    }
    TVaSerial& p = robot_ports[r];
    p.PortNum = port;
    p.Baudrate = baud_of(baud);
    p.UserBaudrate = baud;
    p.Databits = data_bits == 7 ? db7 : db8;
    // As the wrapper reads "Serial_Stop_Bits:": its whole number 1 gives one
    // stop bit, any other two.
    p.Stopbits = static_cast<int>(stop_bits) == 1 ? sb1 : sb2;
    p.Parity = parity == 1 ? paOdd : parity == 2 ? paEven : paNone;
    // The port is opened before use_serial is called, because the driver's characters for this
    // robot go through it.
    p.Open();
  }
  return link_marking(t, r, true, &sPass_To_Dll::use_serial, port, baud, data_bits, stop_bits,
                      parity);
}

int robot_connect(sPass_To_Dll* t, int r) {
  int result;
  if (!robot_gate(t, r, false, &result)) return result;
  const char* address = robot_field(r, ROBOT_FIELD_ETHERNET_IP);
  if (address[0]) {
    // The address has to be set before the Ethernet open; if that fails, its code is returned and
    // no open is tried.
    result = robot_link_setup(t, r, address);
    if (result) return result;
    return robot_open_ethernet(t, r, address);
  }
  sUser* serial = &robot_serial_items[r];
  const int port = atol_text(serial->param_slots[SERIAL_FIELD_PORT].value);
  const int baud = atol_text(serial->param_slots[SERIAL_FIELD_BAUD].value);
  const int data_bits = atol_text(serial->param_slots[SERIAL_FIELD_DATA_BITS].value);
  // Read as a fraction, so "1.5" reaches the driver slot as 1.5, while the whole number taken for
  // the port's own setting is 1.
  const float stop_bits =
      static_cast<float>(std::atof(serial->param_slots[SERIAL_FIELD_STOP_BITS].value));
  const char* parity_text = serial->param_slots[SERIAL_FIELD_PARITY].value;
  // Letter case does not matter, and any text other than the two words, an empty one included,
  // means no parity (0).
  const int parity = strcasecmp(parity_text, "Odd") == 0 ? 1 : strcasecmp(parity_text, "Even") == 0 ? 2 : 0;
  robot_trace("Baud", baud);
  robot_trace("Data Bits", data_bits);
  robot_trace("Parity", parity);
  if (dll_trace_on()) {
    char line[100];
    snprintf(line, sizeof line, "%s =%6.8f", "Stop Bits", stop_bits);
    robot_trace(line);
  }
  return robot_open_serial(t, r, port, baud, data_bits, stop_bits, parity);
}

int robot_close(sPass_To_Dll* t, int r) {
  return link_marking(t, r, false, &sPass_To_Dll::close_link);
}

int robot_close_all(sPass_To_Dll* t) {
  if (!robot_communication_on() || robot_simulated(0)) {
    robot_trace("OFFLINE");
    return 0;
  }
  int result = 0;
  // Only links marked open are closed, so a second call passes over those that closed well.
  for (int r = 0; r < MAX_ROBOTS; r++)
    if (robot_connected[r]) result = robot_close(t, r);
  return result;
}

void robot_close_all_at_exit() {
  // Cleared before the closing starts, so that the closes at program end run without reports.
  robot_driver_table.report_results = 0;
  robot_close_all(&robot_driver_table);
}

TVaSerial* robot_serial_port(int r) { return r >= 0 && r < MAX_ROBOTS ? &robot_ports[r] : nullptr; }

int robot_comm_write_char(int r, int character) {
  if (r < 0 || r >= MAX_ROBOTS) return 0;
  return robot_ports[r].WriteChar(static_cast<char>(character)) ? 1 : 0;
}

int robot_comm_read_char(int r, char* out) {
  if (r < 0 || r >= MAX_ROBOTS || !out) return 0;
  // The character is read into a local first, so out keeps its old value when nothing is waiting.
  char c;
  if (!robot_ports[r].ReadChar(c)) return 0;
  *out = c;
  return 1;
}
