/*
 * Sends input/output sequences and alarm modes to a serial robot with two step machines that the
 * watchdog runs. start_sequence puts an entry in sequence_queue, and send_io_step resets the link,
 * sends the entry's variables, orders the sequence and waits for its end, entry after entry until
 * the queue is empty. send_alarm_modes fills alarm_mode_machine, whose steps reset the link and
 * send the modes once. Both machines lean on reset_com_machine and go on only when it has stopped.
 */
#include "app/robot/robot_sequences.h"

#include <cstring>

#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_serial_commands.h"
#include "app/robot/robot_serial_link.h"
#include "shared/ring_buffer.h"

// Storage is allocated by the first start_sequence, which looks for a null data pointer.
S0buffer sequence_queue = heap_buffer("Do Se", sizeof(sSequence_Entry), SEQUENCE_QUEUE_SIZE);
sSend_Io_Machine send_io_machine;
sAlarm_Mode_Machine alarm_mode_machine;
// Set when a horn mode is requested and cleared once the command carrying it has been sent. It
// lives outside the machine record, so clearing that record for a new request does not lose it.
bool robot_horn_unsent = false;

namespace {

// The texts stand in the order of the enum below, which indexes them; a state added to one must be
// added to the other at the same place.
sLangText send_io_states[] = {{"Plan ", "Plan "},
                              {"Plan Wait", "Plan Wait"},
                              {"Send POSit", "Send POSit"},
                              {"MOVE POS Wait ", "MOVE POS Wait "},
                              {"do POSit", "do POSit"},
                              {"MOVE POS Wait ", "MOVE POS Wait "},
                              {"END", "END"},
                              {"error", "error"}};
enum { IO_PLAN, IO_PLAN_WAIT, IO_SEND, IO_VARS_WAIT, IO_DO, IO_SEQ_WAIT, IO_END, IO_ERROR, IO_STATES };

sLangText alarm_mode_states[] = {{"plan ", "plan "},
                                 {"AL_MODE_com_robot ", "AL_MODE_com_robot "},
                                 {"AL_MODE_com_robot_wait ", "AL_MODE_com_robot_wait "},
                                 {"AL_MODE_Send_Code ", "AL_MODE_Send_Code "},
                                 {"AL_MODE_wait_remove ", "AL_MODE_wait_remove "},
                                 {"AL_MODE_error ", "AL_MODE_error "},
                                 {"End ", "End "}};
enum { AM_PLAN, AM_RESET, AM_RESET_WAIT, AM_SEND, AM_AFTER, AM_ERROR, AM_END, AM_STATES };

// The horn is alarm mode 2.
constexpr int HORN_MODE = 2;

// Values are pairs of mode and value, so only even places are compared: {3, 0, 2, 1} carries the
// horn, {3, 2} does not. A last mode without a value is ignored.
bool carries_horn(const sAlarm_Mode_Machine& m) {
  for (int i = 0; i + 1 < m.count; i += 2)
    if (m.values[i] == HORN_MODE) return true;
  return false;
}

// The state after waiting for another machine: stay (-1) while it runs,
// else ok or failed by its error word.
int after_machine(const sRobot_Machine& other, int ok, int failed) {
  // The error word is read only after the other machine has stopped, since until then its outcome
  // is open.
  if (other.dog.active) return -1;
  return other.dog.error ? failed : ok;
}

long send_io_step(sDog* d) {
  auto* m = static_cast<sSend_Io_Machine*>(reinterpret_cast<sRobot_Machine*>(d));
  // Runs through as many states as it can in one pass; a wait returns 0 and the next pass resumes
  // in the same state.
  while (robot_machine_state(m)) {
    switch (d->step) {
      case IO_PLAN:
        d->step = start_robot_com_reset() ? IO_PLAN_WAIT : IO_ERROR;
        break;
      case IO_PLAN_WAIT: {
        const int next = after_machine(reset_com_machine, IO_SEND, IO_ERROR);
        if (next < 0) return 0;
        d->step = next;
        break;
      }
      case IO_SEND: {
        robot_trace("Ready To Send", num_in_buffer(&sequence_queue));
        const auto* entry = static_cast<const sSequence_Entry*>(get_from_buffer(&sequence_queue));
        // An empty queue is the normal end, not an error.
        if (!entry) {
          d->step = IO_END;
          break;
        }
        m->set = entry->set;
        // The row is filled just before it is sent, and the sequence is ordered only after
        // send_vars_machine has ended without error, so the robot does not start on an unfinished
        // set.
        fill_var_set(entry->set, entry->count, entry->steps);
        d->step = send_var_sets(entry->set, entry->set) ? IO_VARS_WAIT : IO_ERROR;
        break;
      }
      case IO_VARS_WAIT: {
        const int next = after_machine(send_vars_machine, IO_DO, IO_ERROR);
        if (next < 0) return 0;
        d->step = next;
        break;
      }
      case IO_DO: {
        int values[ROBOT_COMMAND_VALUES] = {m->set};
        send_robot_command(ROBOT_CMD_SEQUENCE, values, m->set);
        // Has to follow the send directly: it notes the last sequence number, which
        // await_robot_move uses to tell this move's reply from an earlier one's.
        robot_machine_sent_move(m);
        d->step = IO_SEQ_WAIT;
        break;
      }
      case IO_SEQ_WAIT:
        switch (await_robot_move(m, "SEQ")) {
          case 0: return 0;
          // Looks at the queue again after each move, so entries added while the robot was busy
          // are run without a new start.
          case 1: d->step = num_in_buffer(&sequence_queue) > 0 ? IO_SEND : IO_END; break;
          default: d->step = IO_ERROR;
        }
        break;
      case IO_END:
        d->active = 0;
        return 0;
      case IO_ERROR:
        // The error is stored before IO_END clears active, so whoever sees the machine stopped
        // also finds its outcome.
        d->error = -1;
        robot_trace("ERROR");
        d->step = IO_END;
        break;
    }
  }
  return 0;
}

long alarm_mode_step(sDog* d) {
  auto* m = static_cast<sAlarm_Mode_Machine*>(reinterpret_cast<sRobot_Machine*>(d));
  while (robot_machine_state(m)) {
    switch (d->step) {
      case AM_PLAN:
        d->step = AM_RESET;
        break;
      case AM_RESET:
        d->step = start_robot_com_reset() ? AM_RESET_WAIT : AM_ERROR;
        break;
      case AM_RESET_WAIT: {
        const int next = after_machine(reset_com_machine, AM_SEND, AM_ERROR);
        if (next < 0) return 0;
        d->step = next;
        break;
      }
      case AM_SEND: {
        int values[ROBOT_COMMAND_VALUES] = {};
        for (int i = 0; i < ROBOT_COMMAND_VALUES && i < m->count; i++) values[i] = m->values[i];
        send_robot_command(ROBOT_CMD_ALARM_MODES, values, m->count);
        if (carries_horn(*m)) robot_horn_unsent = false;
        d->step = AM_AFTER;
        break;
      }
      case AM_AFTER:
        // No reply is awaited for alarm modes; the machine ends once the command has been handed
        // over.
        d->step = AM_END;
        break;
      case AM_ERROR:
        d->error = 1;
        robot_trace("ERROR");
        d->step = AM_END;
        break;
      case AM_END:
        d->active = 0;
        return 0;
    }
  }
  return 0;
}

}  // namespace

int fill_var_set(int set, int count, const sIO_Step* steps) {
  if (set < 0 || set >= ROBOT_VAR_SETS) return 0;
  const int n = count < 0 ? 0 : count > SEQUENCE_STEPS ? SEQUENCE_STEPS : count;
  int* row = robot_var_sets[set];
  // The count covers one value more than the pairs: two steps give 5, with the pairs in row[2] to
  // row[5]. No steps give 0.
  row[1] = n ? 2 * n + 1 : 0;
  for (int i = 0; i < n && steps; i++) {
    // The letter travels as its character code, so 'A' is sent as 65.
    row[2 + 2 * i] = static_cast<signed char>(steps[i].letter);
    row[3 + 2 * i] = steps[i].number;
    robot_trace("SEQ Code", row[2 + 2 * i]);
    robot_trace("SEQ Num", row[3 + 2 * i]);
  }
  return n;
}

int start_sequence(int set, int count, const sIO_Step* steps) {
  sSequence_Entry entry{};
  entry.set = set;
  entry.count = count < 0 ? 0 : count > SEQUENCE_STEPS ? SEQUENCE_STEPS : count;
  for (int i = 0; i < entry.count && steps; i++) entry.steps[i] = steps[i];
  if (!sequence_queue.data) quick_allocate_buffer(&sequence_queue);
  const bool queued = add_to_buffer(&sequence_queue, &entry) == 0;
  robot_trace("Seq To Do", num_in_buffer(&sequence_queue));
  // A running machine will reach the new entry by itself, so only the queueing decides the result;
  // a second start would throw it back to state 0.
  if (send_io_machine.dog.active) return queued ? 1 : 0;
  const int runs = start_robot_machine(&send_io_machine, "Send io", send_io_step, send_io_states,
                                       IO_STATES);
  return queued && runs ? 1 : 0;
}

int send_alarm_modes(const int* values, int count) {
  // For this robot type nothing is sent or noted, and the call counts as done.
  if (robot0_is("Motoman")) return 1;
  // Clearing the whole record means a request made while an earlier one is still running replaces
  // it and begins again at state 0.
  std::memset(static_cast<void*>(&alarm_mode_machine), 0, sizeof alarm_mode_machine);
  const int c = count < 0 ? 0 : count > ALARM_MODE_VALUES ? ALARM_MODE_VALUES : count;
  alarm_mode_machine.count = c;
  for (int i = 0; i < c && values; i++) alarm_mode_machine.values[i] = values[i];
  robot_trace("Num Modes ", c);
  if (carries_horn(alarm_mode_machine)) robot_horn_unsent = true;
  for (int i = 0; i + 1 < c; i += 2) {
    const int mode = alarm_mode_machine.values[i];
    const int value = alarm_mode_machine.values[i + 1];
    robot_trace("Mode ", mode);
    robot_trace("Val  ", value);
    // Modes outside the table are still sent to the robot, but only those within it are remembered
    // in robot_mode_values.
    if (mode >= 0 && mode < ROBOT_MODE_VALUES) {
      robot_mode_values[mode] = value;
      robot_trace("New Modes Sent  ", value);
    }
  }
  return start_robot_machine(&alarm_mode_machine, "AL_MODE", alarm_mode_step, alarm_mode_states,
                             AM_STATES);
}

int robot_horn_owed() {
  // Owed only while no alarm machine is running, as that one may yet send it, and only with the
  // link open.
  return robot_horn_unsent && !alarm_mode_machine.dog.active && robot_serial_link_open() ? 1 : 0;
}

int send_alarm_modes_3() {
  if (!setup_online()) return 0;
  const int pair[2] = {3, 0};
  return send_alarm_modes(pair, 2);
}
