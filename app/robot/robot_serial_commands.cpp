#include "app/robot/robot_serial_commands.h"

#include <cstdio>
#include <cstring>

#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/robot/robot_serial_link.h"
#include "app/shell/basics.h"
#include "app/shell/message_boxes.h"
#include "app/shell/message_line.h"
#include "app/store/location_teach.h"
#include "shared/library_trace.h"
#include "shared/stopwatch.h"

int robot_var_sets[ROBOT_VAR_SETS][ROBOT_VAR_SET_SIZE] = {};
int robot_stop_wait_ms = 20000;

sReset_Com_Machine reset_com_machine;
sMove_Machine move_machine;
sSend_Vars_Machine send_vars_machine;

namespace {

constexpr double READY_AFTER_STOP_MS = 2000;

sLangText reset_com_states[] = {
    {"Start ", "Start "}, {"Wait Confirm", "Wait Confirm"}, {"END", "END"}, {"error", "error"}};
enum { RC_START, RC_WAIT, RC_END, RC_ERROR, RC_STATES };

sLangText move_states[] = {{"Plan ", "Plan "},
                           {"Send POSit", "Send POSit"},
                           {"MOVE POS Wait ", "MOVE POS Wait "},
                           {"END", "END"},
                           {"error", "error"}};
enum { MV_PLAN, MV_SEND, MV_WAIT, MV_END, MV_ERROR, MV_STATES };

sLangText send_vars_states[] = {{"Plan ", "Plan "},
                                {"Send Var to Robot ", "Send Var to Robot "},
                                {"Rob Msg Wait ", "Rob Msg Wait "},
                                {"next", "next"},
                                {"END", "END"},
                                {"error", "error"}};
enum { SV_PLAN, SV_SEND, SV_WAIT, SV_NEXT, SV_END, SV_ERROR, SV_STATES };

// Where "SEND VARS" is: the set and the position in its block.
int current_set = 0;
int current_position = 1;
// When "RESET COM" finished its stop wait.
double reset_started = 0;

long reset_com_step(sDog* d) {
  auto* m = static_cast<sReset_Com_Machine*>(reinterpret_cast<sRobot_Machine*>(d));
  while (robot_machine_state(m)) {
    switch (d->step) {
      case RC_START:
        // The robot is given its stop time as a wait of this state on the
        // program clock: the cell goes on meanwhile and the link's task
        // reads what the robot sends.
        if (!m->stop_sent) {
          show_info_line("Opening Communication with Robot");
          m->ready_at_stop = robot_ready_reports();
          send_robot_command_plain(ROBOT_CMD_STOP);
          robot_machine_sent(m);
          m->stop_sent = 1;
          m->stop_went_out = setup_online() ? 1 : 0;
          m->stop_sent_at = sys_time_ms();
        }
        if (sys_time_ms() - m->stop_sent_at < robot_stop_wait_ms) return 0;
        reset_started = sys_time_ms();
        d->step = RC_WAIT;
        break;
      case RC_WAIT:
        // Nothing went out when the set-up is not online: nothing to confirm.
        // Otherwise the link must be open, the stop not given up, and the
        // robot must have reported ready since the stop went out: a ready
        // report from before a drop opens nothing.
        if (!m->stop_went_out) {
          d->step = RC_END;
        } else if (!robot_serial_link_open() || robot_line_given_up(m->sent_sequence) ||
                   robot_link_losses() != m->losses_at_send) {
          // A line lost since the stop may hold another robot now, one
          // that never got the stop: its ready report opens nothing.
          d->step = RC_ERROR;
        } else if (robot_link_free && robot_ready_reports() > m->ready_at_stop) {
          // What the robot owed for commands given up before is no longer
          // awaited: it was stopped and is ready.
          forget_late_replies();
          d->step = RC_END;
        } else if (sys_time_ms() - reset_started > READY_AFTER_STOP_MS) {
          d->step = RC_ERROR;
        } else {
          return 0;
        }
        if (d->step == RC_END) {
          show_info_line("Communication Open with Robot");
          robot_set_comm_state(0, 1);
        }
        break;
      case RC_END:
        d->active = 0;
        return 0;
      case RC_ERROR:
        forget_robot_command(m->sent_sequence, "", false);
        d->error = -1;
        robot_set_comm_state(0, 0);
        flash_message("No Communication With Robot");
        d->active = 0;
        return 0;
    }
  }
  return 0;
}

long move_step(sDog* d) {
  auto* m = static_cast<sMove_Machine*>(reinterpret_cast<sRobot_Machine*>(d));
  while (robot_machine_state(m)) {
    switch (d->step) {
      case MV_PLAN:
        d->step = MV_SEND;
        break;
      case MV_SEND:
        robot_trace("PSEND", 1);
        send_robot_position(m->move_kind + ROBOT_CMD_MOVE_BASE, m->destination);
        // A cell that is not online writes nothing on the link, so no robot
        // answers: the move ends at once, without error.
        if (!setup_online()) {
          d->step = MV_END;
          break;
        }
        robot_machine_sent_move(m);
        d->step = MV_WAIT;
        break;
      case MV_WAIT:
        robot_trace("WT_mov", 1);
        switch (await_robot_move(m, "OK")) {
          case 0: return 0;
          case 1: d->step = MV_END; break;
          default: d->step = MV_ERROR;
        }
        break;
      case MV_END:
        d->active = 0;
        return 0;
      case MV_ERROR: {
        // The robot never reported the move done; it was stopped.
        d->error = -1;
        robot_trace("ERROR");
        char text[120];
        std::snprintf(text, sizeof text, "Robot Move Failed %s", m->failure ? m->failure : "");
        flash_message(text);
        d->step = MV_END;
        break;
      }
    }
  }
  return 0;
}

int* current_row() { return robot_var_sets[current_set]; }

int block_length() {
  const int l = current_row()[1];
  return l < 0 ? 0 : l >= ROBOT_VAR_SET_SIZE ? ROBOT_VAR_SET_SIZE - 1 : l;
}

void send_chunk() {
  const int k = robot_values_per_command();
  int values[ROBOT_COMMAND_VALUES] = {};
  for (int i = 0; i < k; i++) {
    const int at = current_position + i;
    values[i] = at < ROBOT_VAR_SET_SIZE ? current_row()[at] : 0;
  }
  send_robot_command(ROBOT_CMD_VAR_CHUNK, values, current_set * 1000 + current_position);
}

// The robot's answer to a chunk: the next state, or -1 to keep waiting.
int judge_var_reply() {
  const char* verdict = reply_word(2);
  if (strings_compare(verdict, "ERR")) return SV_ERROR;
  if (!strings_compare(verdict, "OK")) return -1;
  const int k = robot_values_per_command();
  const int length = block_length();
  int expected = 0;
  for (int i = 1; i <= length; i++) expected += current_row()[i];
  robot_trace("EXPECT SUM", expected);
  robot_trace("vsend  ", current_position);
  const int sum = atol_text(reply_word(4));
  // The set is complete only once the chunk holding the block's last element
  // went out: a block whose tail sums to 0 matched the robot's running sum
  // earlier, and the robot never got its last values.
  if (sum == expected && current_position + k > length) {
    robot_trace("FINI OK", sum);
    return SV_NEXT;
  }
  current_position += k;
  return current_position <= length ? SV_SEND : SV_ERROR;
}

long send_vars_step(sDog* d) {
  auto* m = static_cast<sSend_Vars_Machine*>(reinterpret_cast<sRobot_Machine*>(d));
  while (robot_machine_state(m)) {
    switch (d->step) {
      case SV_PLAN:
        current_set = m->first_set;
        current_position = 1;
        d->step = current_set >= 0 && current_set < ROBOT_VAR_SETS ? SV_SEND : SV_ERROR;
        break;
      case SV_SEND:
        send_chunk();
        robot_machine_sent(m);
        d->step = SV_WAIT;
        break;
      case SV_WAIT: {
        int next = -1;
        while (next < 0 && take_robot_reply("VAR")) next = judge_var_reply();
        if (next >= 0) {
          d->step = next;
        } else if (robot_machine_waited(m) > robot_reply_limit_ms() ||
                   robot_line_given_up(m->sent_sequence) || robot_machine_interrupted(m)) {
          robot_machine_give_up(m, "VAR", false);
          d->step = SV_ERROR;
        } else {
          return 0;
        }
        break;
      }
      case SV_NEXT:
        current_set++;
        current_position = 1;
        if (current_set > m->last_set) d->step = SV_END;
        else d->step = current_set < ROBOT_VAR_SETS ? SV_SEND : SV_ERROR;
        break;
      case SV_END:
        d->active = 0;
        return 0;
      case SV_ERROR:
        d->error = -1;
        robot_trace("ERROR");
        d->active = 0;
        return 0;
    }
  }
  return 0;
}

}  // namespace

void trace_robot_matrix(const char* label, sMatrix m) {
  matrix_calculate_and_fill_Rotations(&m);
  dll_tracef("%s =X,Y,Z  %5.0f:%5.0f:%5.0f ROTS %5.0f:%5.0f:%5.0f", label, m.elements[0][3],
             m.elements[1][3], m.elements[2][3], m.elements[0][MATRIX_WORLD_COLUMN],
             m.elements[1][MATRIX_WORLD_COLUMN], m.elements[2][MATRIX_WORLD_COLUMN]);
}

void stop_robot_and_wait() {
  send_robot_command_plain(ROBOT_CMD_STOP);
  wait_ms(robot_stop_wait_ms);
}

int start_robot_com_reset() {
  std::memset(static_cast<void*>(&reset_com_machine), 0, sizeof reset_com_machine);
  return start_robot_machine(&reset_com_machine, "RESET COM", reset_com_step, reset_com_states,
                             RC_STATES);
}

int robot_com_reset_outcome(int registered) {
  if (!registered) return -1;
  if (reset_com_machine.dog.active) return 0;
  return reset_com_machine.dog.error ? -1 : 1;
}

int move_robot(sMatrix frame, sMatrix location, int move_kind) {
  const sMatrix destination = frame.valid ? matrix_operate("", &frame, &location) : location;
  trace_robot_matrix("Dest ", destination);
  if (robot0_is("Motoman")) {
    int result = robot_write_p(&robot_driver_table, teach_data.robot, 6, destination);
    if (result == 0) result = robot_write_d(&robot_driver_table, teach_data.robot, 6, move_kind);
    robot_com_trace("Write  And Do", result == 0 ? "OK" : "NOK");
    return 1;
  }
  std::memset(static_cast<void*>(&move_machine), 0, sizeof move_machine);
  move_machine.destination = destination;
  move_machine.move_kind = move_kind;
  return start_robot_machine(&move_machine, "Move", move_step, move_states, MV_STATES);
}

void end_robot_move(const char* why) {
  sDog* d = &move_machine.dog;
  if (!d->active || d->step != MV_WAIT) return;
  robot_machine_give_up(&move_machine, "OK", true);
  move_machine.failure = why;
  d->step = MV_ERROR;
  move_step(d);
}

int send_var_sets(int first_set, int last_set) {
  std::memset(static_cast<void*>(&send_vars_machine), 0, sizeof send_vars_machine);
  send_vars_machine.first_set = first_set;
  send_vars_machine.last_set = last_set;
  return start_robot_machine(&send_vars_machine, "SEND VARS", send_vars_step, send_vars_states,
                             SV_STATES);
}
