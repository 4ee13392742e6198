// The guarded robot operations: the only way the program reaches the robot
// driver table. Each one passes the gate first: with robot communication off
// ("Online:" not "On") or the robot simulated it traces "OFFLINE" and returns
// 0, so a cell without robots runs every road. A robot that should talk but
// whose link is not open gets 1 (link failure), not a false success. Past the
// gate the robot is marked as communicating, one slot is called and its
// result is reported.
#pragma once

#include "app/robot/robot_driver_table.h"
#include "robot_link/pass_to_dll.h"
#include "shared/matrix.h"

// The gate: 1 when the operation may call the driver. Otherwise *result is
// what the operation returns: 0 after "OFFLINE", 1 when the link is not
// open, 1024 for a robot index outside 0 to 9. Link operations (which open
// the link) pass need_link false.
int robot_gate(sPass_To_Dll* table, int r, bool need_link, int* result);

// One guarded call of a slot: the gate, the state "in progress", the slot
// (512 when empty) and the report of its result.
template <typename Slot, typename... Args>
int robot_guarded_call(sPass_To_Dll* table, int r, bool need_link, Slot sPass_To_Dll::*slot,
                       Args... args) {
  int result;
  if (!robot_gate(table, r, need_link, &result)) return result;
  robot_set_comm_state(r, 2);
  if (!(table->*slot)) return robot_report_result(table, r, ROBOT_UNKNOWN_FUNCTION);
  return robot_report_result(table, r, (table->*slot)(r, args...));
}

// Robot communication on: "Online:" of the set-up reads "On".
bool robot_communication_on();
// Robot r is simulated: its "Simulate:" is "Yes", "On" or "True" in any case.
bool robot_simulated(int r);

int robot_hold(sPass_To_Dll* table, int r, unsigned char on);
int robot_servo(sPass_To_Dll* table, int r, unsigned char on);
int robot_select_mode(sPass_To_Dll* table, int r, unsigned char mode);
int robot_start_job(sPass_To_Dll* table, int r, const char* job);
int robot_read_job_directory(sPass_To_Dll* table, int r);
int robot_job_list_first(sPass_To_Dll* table, int r, char* name, int size);
int robot_job_list_next(sPass_To_Dll* table, int r, char* name, int size);
int robot_delete_job(sPass_To_Dll* table, int r, const char* job);
int robot_upload_job(sPass_To_Dll* table, int r, const char* job);
int robot_read_b(sPass_To_Dll* table, int r, int number, int* out);
int robot_read_i(sPass_To_Dll* table, int r, int number, int* out);
int robot_read_d(sPass_To_Dll* table, int r, int number, int* out);
int robot_read_r(sPass_To_Dll* table, int r, int number, double* out);
int robot_read_p(sPass_To_Dll* table, int r, int number, sMatrix* out);
int robot_write_b(sPass_To_Dll* table, int r, int number, int value);
int robot_write_i(sPass_To_Dll* table, int r, int number, int value);
int robot_write_d(sPass_To_Dll* table, int r, int number, int value);
int robot_write_r(sPass_To_Dll* table, int r, int number, double value);
int robot_write_p(sPass_To_Dll* table, int r, int number, sMatrix location);
int robot_write_user_frame(sPass_To_Dll* table, int r, int frame, sMatrix origin, float distance_mm);
int robot_write_location(sPass_To_Dll* table, int r, int number, sMatrix location, int k);
int robot_read_location(sPass_To_Dll* table, int r, sMatrix* out);
int robot_read_status(sPass_To_Dll* table, int r, unsigned short* status);
int robot_read_job_state(sPass_To_Dll* table, int r, char* name, int* line, int* step);
int robot_read_io(sPass_To_Dll* table, int r, int address, int count, unsigned short* values);
int robot_write_io(sPass_To_Dll* table, int r, int address, int count, unsigned short* values);

// The controller address of signal n (from 1) of a signal group: signals
// come in eights at addresses ending in 0 to 7, from base + 10 on. -1 for n
// below 1.
int robot_io_address(int base, int n);

int robot_write_network_input(sPass_To_Dll* table, int r, int n, int count, unsigned short* values);
int robot_read_general_input(sPass_To_Dll* table, int r, int n, int count, unsigned short* values);
int robot_read_general_output(sPass_To_Dll* table, int r, int n, int count, unsigned short* values);
int robot_read_network_output(sPass_To_Dll* table, int r, int n, int count, unsigned short* values);

// Reads the robot status; teach tells whether the robot is in teach mode.
int robot_status_flag(sPass_To_Dll* table, int r, bool* teach);
// Selects teach mode when the robot is not in it.
int robot_ensure_mode(sPass_To_Dll* table, int r, bool* teach);
