#include "app/robot/robot_machines.h"

#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_serial_link.h"
#include "shared/library_trace.h"
#include "shared/stopwatch.h"
#include "shared/text_cut.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"

int robot_reply_timeout_ms = 5000;
int robot_move_timeout_ms = 60000;

namespace {

// The words of the reply taken last. The tokenizer's own words do not
// last: reading an item's field by its key splits texts too.
char taken_words[PARS_MAX][PARS_WORD_SIZE];
int taken_count = 0;

}  // namespace

int start_robot_machine(sRobot_Machine* m, const char* name, dog_step_fn step,
                        sLangText* state_names, int state_count) {
  m->state_since = sys_time_ms();
  return add_active_dog(DOG_REUSE, name, &m->dog, step, state_names, state_count);
}

bool robot_machine_state(sRobot_Machine* m) {
  sDog* d = &m->dog;
  if (d->step < 0 || d->step >= d->state_count) return false;
  if (d->step != d->previous_step) {
    dll_tracef("%s %d %s ", d->name, d->step, dog_state_name(d));
    d->previous_step = d->step;
    m->state_since = sys_time_ms();
  }
  return true;
}

double robot_machine_waited(const sRobot_Machine* m) { return sys_time_ms() - m->state_since; }

bool take_robot_reply(const char* name, int trace_size) { return take_robot_reply_to(name, 0, trace_size); }

bool take_robot_reply_to(const char* name, int sequence, int trace_size) {
  robot_reply* r = find_robot_reply_to(name, sequence);
  if (!r) return false;
  taken_count = npari;
  for (int i = 0; i < npari; i++) str_set(taken_words[i], pars[i], PARS_WORD_SIZE);
  // "RECE ", the blank between, the reply: the reply cut so that the line
  // fits the trace text, at a whole character.
  static constexpr char label[] = "RECE ";
  char shown[ROBOT_LINE_SIZE];
  const int room = (trace_size < ROBOT_LINE_SIZE ? trace_size : ROBOT_LINE_SIZE) -
                   static_cast<int>(sizeof label) - 1;
  copy_whole_characters(shown, r->text, room);
  robot_trace(label, shown);
  r->text[0] = 0;
  return true;
}

void robot_machine_sent(sRobot_Machine* m) {
  m->sent_sequence = robot_last_sequence();
  m->losses_at_send = robot_link_losses();
  m->stops_at_send = robot_stops_sent();
  m->failure = nullptr;
}

void robot_machine_sent_move(sRobot_Machine* m) {
  robot_machine_sent(m);
  note_robot_move(m->sent_sequence);
}

const char* robot_machine_interrupted(const sRobot_Machine* m) {
  // A cell that is not online has no line to lose and sends no stop.
  if (!setup_online()) return nullptr;
  if (!robot_serial_link_open() || robot_link_losses() != m->losses_at_send) return "Robot Serial Link Lost";
  if (robot_stops_sent() != m->stops_at_send) return "Robot Stopped";
  return nullptr;
}

void robot_machine_give_up(sRobot_Machine* m, const char* name, bool halts) {
  forget_robot_command(m->sent_sequence, name, halts);
}

int await_robot_reply(sRobot_Machine* m, const char* name, double ms, bool halts, int trace_size) {
  // The reply to a command that moves the robot must be its own: a late one
  // to an earlier move would end this one while the robot still moves.
  if (take_robot_reply_to(name, halts ? m->sent_sequence : 0, trace_size)) {
    robot_command_answered(m->sent_sequence);
    return 1;
  }
  const char* why = robot_machine_interrupted(m);
  if (!why && robot_line_given_up(m->sent_sequence)) why = "Robot Refused The Command";
  if (!why && robot_machine_waited(m) > ms) why = "No Answer From Robot";
  if (!why) return 0;
  robot_trace(why, m->sent_sequence);
  robot_machine_give_up(m, name, halts);
  m->failure = why;
  return -1;
}

int await_robot_move(sRobot_Machine* m, const char* name, int trace_size) {
  const bool moving = robot_line_confirmed(m->sent_sequence);
  return await_robot_reply(m, name, moving ? robot_move_limit_ms() : robot_reply_limit_ms(), true,
                           trace_size);
}

const char* reply_word(int n) { return n >= 0 && n < taken_count ? taken_words[n] : ""; }
