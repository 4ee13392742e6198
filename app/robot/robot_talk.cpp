/*
 * Carries out one variable, position or reset exchange with a serial robot and returns when it is
 * answered, refused or out of time. robot_talk runs a small state machine: it waits for a free
 * link, sends the command that the kind tables give, then polls the link's reply store until
 * write_answer or read_answer recognises a result. The request record carries the values in both
 * directions, so a successful read overwrites part of it. Each pass services the link itself,
 * because replies reach the store only that way while the caller is blocked here.
 */
#include "app/robot/robot_talk.h"

#include <cstdlib>

#include "app/plant_io/serial_port.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_machines.h"
#include "app/robot/robot_serial_commands.h"
#include "app/robot/robot_serial_link.h"
#include "app/shell/basics.h"
#include "platform/vacomm/vacomm.h"
#include "shared/library_trace.h"
#include "shared/stopwatch.h"

namespace {

struct sTalk_Kind {
  int kind;
  int command;
  bool from_position;
};

// A row matches the whole kind, not a single bit of it: flags 66 are 64 + 2, a write of kind 64,
// which goes out as command 1044 with values taken from the position. Two kinds combined match no
// row.
const sTalk_Kind write_kinds[] = {
    {4, 1040, false},     {8, 1041, false},    {16, 1042, false},  {32, 1043, false},
    {64, 1044, true},     {128, 1045, true},   {256, 1020, false}, {512, 1021, true},
    {1024, 1022, true},   {2048, 1023, false}, {4096, 1024, false}, {8192, 1101, true}};
const sTalk_Kind read_kinds[] = {
    {4, 1030, false}, {8, 1031, false}, {16, 1032, false}, {32, 1033, false}, {64, 1034, false}};

constexpr int KIND_REAL = 32;
constexpr int KIND_POSITION = 64;
constexpr int KIND_RESET = 256;

// Cuts towards zero and does not round: 12.345 becomes 1234, and -0.019 becomes -1.
int32_t hundredths(double v) { return static_cast<int32_t>(v * 100); }

// Only "On" touches the driver's state; under "Simulate" it stays as it was. robot_talk reports 2
// while it waits for the link, 1 after success and 0 after a refusal or timeout.
void online_comm_state(int state) {
  if (setup_online()) robot_set_comm_state(0, state);
}

template <size_t N>
const sTalk_Kind* find_kind(const sTalk_Kind (&table)[N], int kind) {
  for (const sTalk_Kind& k : table)
    if (k.kind == kind) return &k;
  return nullptr;
}

void send_write(robot_talk_rec* r, int kind) {
  const sTalk_Kind* k = find_kind(write_kinds, kind);
  if (!k) return;
  int values[6];
  for (int i = 0; i < 6; i++) values[i] = r->values[i];
  if (kind == KIND_REAL) values[0] = hundredths(r->real_value);
  if (k->from_position) {
    // Worked on as a copy, so filling in the rotations leaves the caller's position unchanged. The
    // coordinates replace values 0 to 3; values 4 and 5 still come from the request.
    sMatrix p = r->position;
    matrix_calculate_and_fill_Rotations(&p);
    for (int row = 0; row < 3; row++) values[row] = hundredths(p.elements[row][3]);
    values[3] = hundredths(p.elements[2][MATRIX_WORLD_COLUMN]);
  }
  send_robot_command(k->command, values, r->last);
}

void send_read(robot_talk_rec* r, int kind) {
  const sTalk_Kind* k = find_kind(read_kinds, kind);
  if (k) send_robot_command(k->command, r->values, r->last);
}

// The state after the answer of a write, or -1 to go on waiting.
int write_answer(int kind) {
  if (kind == KIND_RESET) {
    // A reset is settled by its first reply, where anything but "OK" counts as refused. A "VAR"
    // reply with neither word is passed over and the next one is tried.
    if (!take_robot_reply("RESET")) return -1;
    return strings_compare(reply_word(2), "OK") ? ROB_TALK_OK : ROB_TALK_ERR;
  }
  while (take_robot_reply("VAR")) {
    if (strings_compare(reply_word(2), "ERR")) return ROB_TALK_ERR;
    if (strings_compare(reply_word(2), "OK")) return ROB_TALK_OK;
  }
  return -1;
}

int read_answer(robot_talk_rec* r, int kind) {
  while (take_robot_reply("VAL")) {
    robot_trace("WOT ", reply_word(2));
    if (strings_compare(reply_word(2), "ERR")) return ROB_TALK_ERR;
    if (!strings_compare(reply_word(2), "OK")) continue;
    if (kind == 4 || kind == 8 || kind == 16) {
      r->values[0] = atol_text(reply_word(5));
    } else if (kind == KIND_REAL) {
      // Taken as the decimal number in the reply, without scaling, whereas send_write sends a real
      // value in hundredths.
      r->real_value = std::atof(reply_word(5));
    } else if (kind == KIND_POSITION) {
      // Words 5 to 7 are the coordinates and word 8 the last angle; the two angles between them
      // are set to 0.
      r->position = matrix_make_transform_from_coords("OFF", std::atof(reply_word(5)),
                                                      std::atof(reply_word(6)),
                                                      std::atof(reply_word(7)), 0, 0,
                                                      std::atof(reply_word(8)));
      trace_robot_matrix("Read P", r->position);
    } else {
      continue;
    }
    return ROB_TALK_OK;
  }
  return -1;
}

}  // namespace

int robot_talk(robot_talk_rec* r) {
  if (!r) return -1;
  const double start = sys_time_ms();
  dll_trace_int("Time Start", static_cast<int>(start / 1000) % 100);
  // Replies are found by name only, so a "VAR" or "VAL" left from an earlier request would
  // otherwise be taken as the answer to this one.
  remove_robot_replies(nullptr);
  const bool write = r->flags & ROBOT_TALK_WRITE;
  const bool read = !write && (r->flags & ROBOT_TALK_READ);
  const int kind = r->flags & ~3;
  int state = ROB_WAIT_ROBOT_READY;
  // Stays 0 until a command has gone out, so a timeout while still waiting for the link has
  // nothing to forget.
  int sent = 0;  // the sequence number of the request's command
  for (;;) {
    if (sys_time_ms() - start > ROBOT_TALK_LIMIT_MS) {
      robot_trace("Timeout Error - No Response", r->label);
      // Given up: never sent again, and a late answer answers nothing else.
      if (sent) forget_robot_command(sent, write ? (kind == KIND_RESET ? "RESET" : "VAR") : "VAL", false);
      online_comm_state(0);
      return -1;
    }
    service_robot_serial_link();
    int next = state;
    switch (state) {
      case ROB_WAIT_ROBOT_READY:
        online_comm_state(2);
        if (robot_link_free) {
          next = ROB_TALK_WAIT;
        } else if (sys_time_ms() - start > ROBOT_TALK_WAKE_MS) {
          robot_trace("Send Away", r->label);
          robot_serial_send_direct("0");
          next = ROB_WAIT_ROBOT_READY2;
        }
        break;
      case ROB_WAIT_ROBOT_READY2:
        if (robot_link_free) next = ROB_TALK_WAIT;
        break;
      // With neither the write nor the read flag set the state stays here until the time limit
      // ends the call with -1.
      case ROB_TALK_WAIT:
        if (write) next = ROB_TALK_WRITE_START;
        else if (read) next = ROB_TALK_READ_START;
        break;
      case ROB_TALK_WRITE_START:
        send_write(r, kind);
        // Read straight after sending, since it tells of the last line written and any later line
        // would change it.
        sent = robot_last_sequence();
        next = ROB_TALK_WRITE_WAIT_RESP;
        break;
      case ROB_TALK_READ_START:
        send_read(r, kind);
        sent = robot_last_sequence();
        next = ROB_TALK_READ_WAIT_RESP;
        break;
      case ROB_TALK_WRITE_WAIT_RESP:
      case ROB_TALK_READ_WAIT_RESP: {
        // Without a robot the request counts as done, and a read leaves the record's values as
        // they were.
        if (!setup_online_or_simulate()) {
          robot_trace("OFFLINE ");
          next = ROB_TALK_OK;
          break;
        }
        const int answer = state == ROB_TALK_WRITE_WAIT_RESP ? write_answer(kind)
                                                             : read_answer(r, kind);
        // -1 keeps the state; the other answers are themselves the next state, ROB_TALK_ERR or
        // ROB_TALK_OK.
        if (answer >= 0) next = answer;
        break;
      }
      case ROB_TALK_ERR:
        online_comm_state(0);
        r->result = -1;
        return -1;
      case ROB_TALK_OK:
        online_comm_state(1);
        r->result = 0;
        return 0;
    }
    // A pass that changed nothing waits for the robot's next byte (at most
    // a millisecond) rather than spinning.
    if (next == state && robot_serial_ports[0].port) robot_serial_ports[0].port->WaitForData(1);
    state = next;
  }
}
