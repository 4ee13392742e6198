#include "app/robot/robot_driver_table.h"

#include <cstdio>

#include "app/shell/trace_format.h"
#include "shared/host_callbacks.h"
#include "shared/library_trace.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"

sPass_To_Dll robot_driver_table = {};
int robot_connected[MAX_ROBOTS] = {};
int robot_comm_state[MAX_ROBOTS] = {};
void (*robot_comm_state_display)(int robot, int state) = nullptr;
void (*robot_test_form_memo)(const char* text) = nullptr;

double robot_link_lost_ms[MAX_ROBOTS] = {};
double robot_link_retry_ms = ROBOT_LINK_RETRY_MS;
// A lost robot whose next exchange is to be tried at once. Kept beside the
// time of the loss, which stays as it was: moved back by the interval, it
// fell to 0 or below in a program's first seconds, and the robot passed
// for one whose link works (shown talking, logged back) before an exchange
// said so.
static bool robot_link_retry_due[MAX_ROBOTS] = {};

void robot_set_comm_state(int robot, int state) {
  const bool known = robot >= 0 && robot < MAX_ROBOTS;
  // A lost link stays shown lost while an exchange tries it again; only
  // the exchange's result says whether it is back.
  if (known && state == 2 && robot_link_lost_ms[robot] > 0) return;
  if (known) robot_comm_state[robot] = state;
  if (robot_comm_state_display) robot_comm_state_display(robot, state);
}

bool robot_link_lost(int code) {
  return code > 0 && code < ROBOT_CONTROLLER_ERROR && (code & ROBOT_TIMEOUT);
}

bool robot_link_resting(int robot) {
  if (robot < 0 || robot >= MAX_ROBOTS || robot_link_lost_ms[robot] <= 0 || robot_link_retry_due[robot]) return false;
  return sys_time_ms() - robot_link_lost_ms[robot] < robot_link_retry_ms;
}

void robot_link_retry_now(int robot) {
  if (robot >= 0 && robot < MAX_ROBOTS && robot_link_lost_ms[robot] > 0) robot_link_retry_due[robot] = true;
}

void robot_note_link_result(int robot, int code) {
  if (robot < 0 || robot >= MAX_ROBOTS) return;
  if (code == 0 || robot_link_lost(code)) robot_link_retry_due[robot] = false;
  if (code == 0)
    robot_link_lost_ms[robot] = 0;
  else if (robot_link_lost(code))
    robot_link_lost_ms[robot] = sys_time_ms();
}

void robot_feedback_to_test_form(int, const char* text) {
  if (robot_test_form_memo) robot_test_form_memo(text);
}

void robot_call_result_callback(sPass_To_Dll* table, int robot, int kind, int code,
                                const char* text) {
  if (table && table->result_fn) table->result_fn(robot, kind, code, text);
}

void robot_result_text(char* text, int size, int code) {
  struct Bit {
    int bit;
    const char* text;
  };
  // The order in which the bit texts are written.
  static const Bit bits[] = {
      {2, " Timeout "},          {4, " Bad Bcc "},          {8, " Bad Length "},
      {16, " Bad Data "},        {32, " Err Nak "},         {64, " Unexpected Data "},
      {128, " cant write file "}, {256, " cant read file "}, {1, " Bad Socket "},
      {512, " Unknown Function "}, {1024, " Out of Range "}, {2048, " No More Jobs "},
      {4096, " Cant Open On PC "},
  };
  if (size <= 0) return;
  text[0] = 0;
  if (code == 0) return;
  if (code >= ROBOT_CONTROLLER_ERROR) {
    snprintf(text, size, "Robot Error %d", code);
    return;
  }
  snprintf(text, size, "Com Error %d: ", code);
  const unsigned value = static_cast<unsigned>(code);
  for (const Bit& b : bits)
    if (value & static_cast<unsigned>(b.bit)) add_string(text, b.text, size);
}

int robot_report_result(sPass_To_Dll* table, int robot, int code) {
  if (!table || !table->report_results) return 0;
  robot_note_link_result(robot, code);
  robot_set_comm_state(robot, code == 0 ? 1 : 0);
  char text[TEXT_SIZE];
  robot_result_text(text, sizeof text, code);
  robot_call_result_callback(table, robot, 2, code, text);
  return code;
}

void robot_trace(const char* text, int value) { dll_trace_int(text, value); }

void robot_trace(const char* text, const char* detail) { dll_trace_text(text, detail); }

void robot_trace(const char* text) { dll_tracef("%s", text ? text : ""); }

namespace {

// Communication lines go to the host's trace line as kind 1, as the
// driver's own lines do.
constexpr int TRACE_COM = 1;

void com_line(const char* line) {
  if (vKey_Base.trace_line) vKey_Base.trace_line(TRACE_COM, line);
}

}  // namespace

void robot_com_trace(const char* text, int value) {
  if (!dll_trace_on()) return;
  char line[TEXT_SIZE];
  format_text(line, TEXT_SIZE, "%s =%d", text ? text : "", value);
  com_line(line);
}

void robot_com_trace(const char* text, const char* detail) {
  if (!dll_trace_on()) return;
  char line[TEXT_SIZE];
  format_text(line, TEXT_SIZE, "%s %s", text ? text : "", detail ? detail : "");
  com_line(line);
}

void robot_com_trace(const char* text) {
  if (dll_trace_on()) com_line(text ? text : "");
}
