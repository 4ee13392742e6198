/*
 * Puts one gate in front of each driver slot, so that set-up, simulation and link state are judged
 * in a single place. A plain operation goes through guarded to robot_guarded_call, which asks
 * robot_gate, marks the robot busy, calls the slot and reports the result. The signal-group
 * operations first turn a signal number into a controller address, then take the same path through
 * robot_read_io or robot_write_io. Operations that trace or compute beforehand ask the gate
 * themselves, so it may be passed more than once for one request. The set-up item, the robot items
 * and the link arrays of the driver table are shared state here.
 */
#include "app/robot/robot_guarded.h"

#include <strings.h>

#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "shared/text_utils.h"

namespace {

constexpr unsigned short TEACH_MODE_BIT = 32;  // status word 1

// One plain guarded operation, on an open link.
template <typename Slot, typename... Args>
int guarded(sPass_To_Dll* table, int r, Slot sPass_To_Dll::*slot, Args... args) {
  // The fixed true makes a closed or resting link refuse the operation before the slot is looked
  // at.
  return robot_guarded_call(table, r, true, slot, args...);
}

bool robot_0_is_dx200() {
  // The count is tested first, so an item left unfilled when there are no robots does not decide
  // the address base.
  return num_robot_items > 0 &&
         strings_compare(robot_items[0].param_slots[ROBOT_FIELD_CONTROLLER].value, "DX200");
}

// The four signal-group operations: address from the group's base, 1024
// (not reported) for a signal number below 1.
int signal_group(sPass_To_Dll* table, int r, int base, int n, int count, unsigned short* values,
                 bool write) {
  int result;
  // The gate comes before the range test: offline, signal 0 returns 0 and not 1024.
  if (!robot_gate(table, r, true, &result)) return result;
  robot_set_comm_state(r, 2);
  const int address = robot_io_address(base, n);
  // Only n below 1 gives a negative address with the bases used here, and no slot is called for
  // it.
  if (address < 0) return ROBOT_OUT_OF_RANGE;
  return write ? robot_write_io(table, r, address, count, values)
               : robot_read_io(table, r, address, count, values);
}

}  // namespace

bool robot_communication_on() {
  return strings_compare(Plint_Setup.param_slots[SETUP_FIELD_ONLINE].value, "On") != 0;
}

bool robot_simulated(int r) {
  // An index outside the array counts as not simulated. robot_gate has already refused such an
  // index before it asks.
  if (r < 0 || r >= MAX_ROBOTS) return false;
  const char* simulate = robot_items[r].param_slots[ROBOT_FIELD_SIMULATE].value;
  return strcasecmp(simulate, "Yes") == 0 || strcasecmp(simulate, "On") == 0 ||
         strcasecmp(simulate, "True") == 0;
}

int robot_gate(sPass_To_Dll* table, int r, bool need_link, int* result) {
  // This must stay first, because the tests below index arrays with r. A bad index takes
  // precedence over a null table when both apply.
  if (r < 0 || r >= MAX_ROBOTS || !table) {
    *result = r < 0 || r >= MAX_ROBOTS ? ROBOT_OUT_OF_RANGE : ROBOT_UNKNOWN_FUNCTION;
    return 0;
  }
  // Tested before the link, since a simulated robot needs no open connection: its operations
  // return 0 even while robot_connected is 0.
  if (!robot_communication_on() || robot_simulated(r)) {
    robot_trace("OFFLINE");
    *result = 0;
    return 0;
  }
  if (need_link && !robot_connected[r]) {
    // Not a simulated robot: its operation did not happen and must not
    // pass for one that did.
    robot_trace("Link Not Open", r);
    // Reporting sets the communication state to 0 and shows the failure. This code lacks the
    // timeout bit, so it starts no retry interval.
    robot_report_result(table, r, ROBOT_BAD_SOCKET);
    *result = ROBOT_BAD_SOCKET;
    return 0;
  }
  if (need_link && robot_link_resting(r)) {
    // The robot did not answer its last exchange: no new one until its
    // retry interval has passed. The operation did not happen.
    robot_trace("Link Lost, Retry Later", r);
    *result = ROBOT_TIMEOUT;
    // Returned without a report on purpose: robot_report_result would note a timeout as a new loss
    // and restart the interval, so a caller asking more often than the interval would never reach
    // the retry.
    return 0;
  }
  // *result is left unset here, so callers may read it only after a 0.
  return 1;
}

int robot_hold(sPass_To_Dll* t, int r, unsigned char on) { return guarded(t, r, &sPass_To_Dll::hold, on); }
int robot_servo(sPass_To_Dll* t, int r, unsigned char on) { return guarded(t, r, &sPass_To_Dll::servo, on); }
int robot_select_mode(sPass_To_Dll* t, int r, unsigned char mode) {
  return guarded(t, r, &sPass_To_Dll::select_mode, mode);
}
int robot_start_job(sPass_To_Dll* t, int r, const char* job) {
  return guarded(t, r, &sPass_To_Dll::start_job, job);
}
int robot_read_job_directory(sPass_To_Dll* t, int r) {
  return guarded(t, r, &sPass_To_Dll::read_job_directory);
}
int robot_job_list_first(sPass_To_Dll* t, int r, char* name, int size) {
  return guarded(t, r, &sPass_To_Dll::first_job_name, name, size);
}
int robot_job_list_next(sPass_To_Dll* t, int r, char* name, int size) {
  return guarded(t, r, &sPass_To_Dll::next_job_name, name, size);
}
int robot_delete_job(sPass_To_Dll* t, int r, const char* job) {
  return guarded(t, r, &sPass_To_Dll::delete_job, job);
}
// The gate is asked before the trace, so the job is named in the trace only when the upload is
// really tried; guarded then asks it again.
int robot_upload_job(sPass_To_Dll* t, int r, const char* job) {
  int result;
  if (!robot_gate(t, r, true, &result)) return result;
  robot_trace("uPLOAD JOB", job);
  return guarded(t, r, &sPass_To_Dll::upload_job, job);
}
int robot_read_b(sPass_To_Dll* t, int r, int n, int* out) { return guarded(t, r, &sPass_To_Dll::read_b_var, n, out); }
int robot_read_i(sPass_To_Dll* t, int r, int n, int* out) { return guarded(t, r, &sPass_To_Dll::read_i_var, n, out); }
int robot_read_d(sPass_To_Dll* t, int r, int n, int* out) { return guarded(t, r, &sPass_To_Dll::read_d_var, n, out); }
int robot_read_r(sPass_To_Dll* t, int r, int n, double* out) { return guarded(t, r, &sPass_To_Dll::read_r_var, n, out); }
int robot_read_p(sPass_To_Dll* t, int r, int n, sMatrix* out) { return guarded(t, r, &sPass_To_Dll::read_p_var, n, out); }
int robot_write_b(sPass_To_Dll* t, int r, int n, int v) { return guarded(t, r, &sPass_To_Dll::write_b_var, n, v); }
int robot_write_i(sPass_To_Dll* t, int r, int n, int v) { return guarded(t, r, &sPass_To_Dll::write_i_var, n, v); }
int robot_write_d(sPass_To_Dll* t, int r, int n, int v) { return guarded(t, r, &sPass_To_Dll::write_d_var, n, v); }
int robot_write_r(sPass_To_Dll* t, int r, int n, double v) { return guarded(t, r, &sPass_To_Dll::write_r_var, n, v); }
int robot_write_p(sPass_To_Dll* t, int r, int n, sMatrix location) {
  return guarded(t, r, &sPass_To_Dll::write_p_var, n, location);
}
int robot_write_user_frame(sPass_To_Dll* t, int r, int frame, sMatrix origin, float distance_mm) {
  int result;
  if (!robot_gate(t, r, true, &result)) return result;
  // The cast drops the fraction toward zero: 12.9 becomes 12 and -12.9 becomes -12. The driver
  // receives this whole number.
  const int mm = static_cast<int>(distance_mm);
  robot_trace("want mm", mm);
  return guarded(t, r, &sPass_To_Dll::write_user_frame_2, frame, origin, mm);
}
int robot_write_location(sPass_To_Dll* t, int r, int n, sMatrix location, int k) {
  return guarded(t, r, &sPass_To_Dll::write_p_var_2, n, location, k);
}
int robot_read_location(sPass_To_Dll* t, int r, sMatrix* out) {
  return guarded(t, r, &sPass_To_Dll::read_position, out);
}
int robot_read_status(sPass_To_Dll* t, int r, unsigned short* status) {
  return guarded(t, r, &sPass_To_Dll::read_status, status);
}
int robot_read_job_state(sPass_To_Dll* t, int r, char* name, int* line, int* step) {
  return guarded(t, r, &sPass_To_Dll::read_job_sequence, name, line, step);
}
int robot_read_io(sPass_To_Dll* t, int r, int address, int count, unsigned short* values) {
  return guarded(t, r, &sPass_To_Dll::read_io, address, count, values);
}
int robot_write_io(sPass_To_Dll* t, int r, int address, int count, unsigned short* values) {
  return guarded(t, r, &sPass_To_Dll::write_io, address, count, values);
}

// Works from the zero-based number m: m / 8 picks the group of ten addresses, m % 8 the last
// digit. With base 25000, signal 8 gives 25017, signal 9 gives 25020 and signal 12 gives 25023.
int robot_io_address(int base, int n) {
  if (n < 1) return -1;
  const int m = n - 1;
  return base + 10 + (m / 8) * 10 + (m % 8);
}

// The controller of the first robot chooses the base for whichever robot r is addressed.
int robot_write_network_input(sPass_To_Dll* t, int r, int n, int count, unsigned short* values) {
  return signal_group(t, r, robot_0_is_dx200() ? 27000 : 25000, n, count, values, true);
}

int robot_read_general_input(sPass_To_Dll* t, int r, int n, int count, unsigned short* values) {
  int result;
  if (!robot_gate(t, r, true, &result)) return result;
  robot_trace("Read_Gen_Input", n);
  return signal_group(t, r, 0, n, count, values, false);
}

// The traced address is computed just as signal_group computes it again for the read; for n below
// 1 the trace shows -1.
int robot_read_general_output(sPass_To_Dll* t, int r, int n, int count, unsigned short* values) {
  int result;
  if (!robot_gate(t, r, true, &result)) return result;
  robot_trace("Read_Gen_Output", n);
  robot_trace("Read_Gen_Output o_addr", robot_io_address(10000, n));
  return signal_group(t, r, 10000, n, count, values, false);
}

// A number below 1 is only traced at this point; signal_group then refuses it with 1024.
int robot_read_network_output(sPass_To_Dll* t, int r, int n, int count, unsigned short* values) {
  int result;
  if (!robot_gate(t, r, true, &result)) return result;
  if (n < 1) robot_trace("Network_Output Out of Range", n);
  return signal_group(t, r, robot_0_is_dx200() ? 37000 : 35000, n, count, values, false);
}

// teach may be null, and it is written only after a successful read, so a caller should give it a
// starting value.
int robot_status_flag(sPass_To_Dll* t, int r, bool* teach) {
  int result;
  if (!robot_gate(t, r, true, &result)) return result;
  unsigned short status[2] = {0, 0};
  result = robot_read_status(t, r, status);
  if (result) return result;
  if (teach) *teach = (status[0] & TEACH_MODE_BIT) != 0;
  return 0;
}

// teach receives the mode found before any switch, so it stays false after mode 0 has been
// selected. A failed status read also gives false, and no mode is selected then. If the gate
// refuses, teach is not touched.
int robot_ensure_mode(sPass_To_Dll* t, int r, bool* teach) {
  int result;
  if (!robot_gate(t, r, true, &result)) return result;
  bool in_teach = false;
  result = robot_status_flag(t, r, &in_teach);
  if (teach) *teach = in_teach;
  if (result) return result;
  if (in_teach) return 0;
  return robot_select_mode(t, r, 0);
}
