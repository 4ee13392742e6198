#include "app/robot/robot_serial_link.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "app/plant_io/serial_port.h"
#include "app/robot/dde_link.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_machines.h"
#include "app/shell/basics.h"
#include "app/shell/event_log.h"
#include "app/shell/message_boxes.h"
#include "platform/win/com_devices.h"
#include "shared/periodic_tasks.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"

int robot_command_sequence = 1;
char robot_in_flight[ROBOT_LINE_SIZE] = "";
int robot_link_free = 1;
robot_reply robot_replies[ROBOT_REPLY_SLOTS];
int robot_mode_values[ROBOT_MODE_VALUES] = {};
int robot_reopen_interval_ms = 2000;

namespace {

double ready_time = 0;  // 0: no ready report pending
int ready_reports = 0;
char receive_line[ROBOT_RECEIVE_MAX + 1] = "";
int receive_length = 0;

constexpr double REPLY_AGE_MS = 7000;
constexpr int STOP_COMMAND = 1061;
constexpr int DEFAULT_RESENDS = 3;
constexpr int DEFAULT_RESEND_WINDOW_MS = 3000;
// A late reply is awaited this long after its command was given up.
constexpr double LATE_REPLY_WINDOW_MS = 600000;

// The lines written last, newest at `sent_next - 1`: what the robot made of
// each and whether a user gave it up.
struct Sent_Line {
  int sequence;
  int confirmed;
  int given_up;  // the link gave it up: refused to the end, or not written
  int forgotten;  // a user gave up on it
  int halts;  // its user wants the robot stopped should it be carried out
  int moves;  // a command that moves the robot
  int settled;  // a moving command answered, or a stop written after it
  char reply_name[40];
};
constexpr int SENT_LINES = 16;
Sent_Line sent_lines[SENT_LINES];
int sent_next = 0;
int in_flight_sequence = 0;

// The refusals of the line in flight: how many resends went out since the
// first refusal, and when that came. One trace line tells the whole burst.
int burst_resends = 0;
double burst_started = 0;  // 0: no burst

// Replies the robot still owes for commands it confirmed and a user gave up.
struct Owed_Reply {
  char name[40];
  int sequence;
  double since;  // 0: free
};
constexpr int OWED_REPLIES = 8;
Owed_Reply owed_replies[OWED_REPLIES];

// When the link last tried to open its port, and whether it is known lost.
double last_open_attempt = 0;
int link_lost_told = 0;
// How often the link was lost, and how many stops went out.
int link_losses = 0;
int stops_written = 0;
// A stop could not be written, or the link was lost under a moving command
// not yet settled: the robot gets the stop before any other line.
int stop_owed = 0;

serial_port_rec* port() { return &robot_serial_ports[0]; }

// Robot 0's field by its key, else by its number in the Robots group.
const char* robot0_field(const char* key, int number) {
  const char* v = get_item_field_value(&robot_items[0], key, 0);
  return v ? v : robot_field(0, number);
}

bool is_word(int n, const char* name) { return n < npari && strings_compare(pars[n], name); }
bool word_0_or_1(const char* name) { return is_word(0, name) || is_word(1, name); }

int32_t add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int next_sequence() {
  robot_command_sequence++;
  if (robot_command_sequence > ROBOT_SEQUENCE_MAX) robot_command_sequence = 1;
  return robot_command_sequence;
}

Sent_Line* sent_line(int sequence) {
  if (sequence <= 0) return nullptr;
  for (Sent_Line& l : sent_lines)
    if (l.sequence == sequence) return &l;
  return nullptr;
}

// The second field of a command line.
int sequence_of(const char* line) {
  const char* comma = std::strchr(line, ',');
  return comma ? std::atoi(comma + 1) : 0;
}

void note_sent(int sequence) {
  // Sequence numbers come round again: an older line of the same number is
  // no longer this one.
  for (Sent_Line& old : sent_lines)
    if (old.sequence == sequence) old = Sent_Line{};
  Sent_Line& l = sent_lines[sent_next];
  l = Sent_Line{};
  l.sequence = sequence;
  sent_next = (sent_next + 1) % SENT_LINES;
}

void owe_stop_if_moving() {
  for (const Sent_Line& l : sent_lines)
    if (l.sequence && l.moves && !l.settled) stop_owed = 1;
}

// The link is down: the port is closed, the robot's link shows lost, and
// nothing in flight is kept for a resend.
void link_lost(const char* why) {
  serial_port_close(port());
  if (!link_lost_told) link_losses++;
  owe_stop_if_moving();
  if (!link_lost_told) {
    robot_com_trace("Robot Serial Link Lost", why);
    log_event_texts(0, "Robot Serial Link Lost", why);
    link_lost_told = 1;
  }
  robot_set_comm_state(0, 0);
  if (robot_in_flight[0]) {
    if (Sent_Line* l = sent_line(in_flight_sequence)) l->given_up = 1;
    robot_in_flight[0] = 0;
  }
  burst_started = 0;
  burst_resends = 0;
}

bool open_port_if_closed() {
  serial_port_rec* p = port();
  if (p->open) return true;
  // The port record takes robot 0's serial item the first time it is used.
  if (!p->port) robot_serial_port_from_item(0);
  last_open_attempt = sys_time_ms();
  if (serial_port_open(p) != 0) return false;
  if (link_lost_told) robot_com_trace("Robot Serial Link Open");
  link_lost_told = 0;
  return true;
}

// Writes the line in flight; quiet (neither traced nor logged) for the
// resends of a burst after its first.
void write_in_flight(const char* label, bool quiet = false) {
  if (!open_port_if_closed()) {
    link_lost("Port Not Open");
    robot_link_free = 0;
    return;
  }
  if (!quiet) {
    robot_com_trace(label, robot_in_flight);
    log_event_texts(0, "", robot_in_flight);
  }
  robot_link_free = 0;
  if (serial_port_send_line(port(), robot_in_flight) != 0) link_lost("Write Failed");
}

// The end of a burst of resends: one event record of how it ended (the
// burst's trace line is its first "RETRY"; a line given up is traced too,
// beside the robot's link alarm).
void end_burst(const char* outcome) {
  if (!burst_started) return;
  char text[ROBOT_LINE_SIZE + 80];
  std::snprintf(text, sizeof text, "%s, %d Resends: %s", outcome, burst_resends, robot_in_flight);
  if (std::strcmp(outcome, "Accepted") != 0) robot_com_trace("Robot Refused Line", text);
  log_event_texts(0, "Robot Refused Line", text);
  burst_started = 0;
  burst_resends = 0;
}

// The robot refused the line of that sequence number. The line in flight is
// resent while the robot's resends last, else given up with the robot's link
// alarm raised; an earlier line is given up at once.
void refused(int sequence) {
  Sent_Line* earlier = sequence != in_flight_sequence ? sent_line(sequence) : nullptr;
  if (earlier) {
    // A line written before the one in flight: resending the line in flight
    // would carry that command out twice and the refused one never. The
    // refused line is given up, so that its user fails at once. (A number
    // of no recent line is the line in flight's, its number garbled.)
    if (earlier->confirmed || earlier->given_up || earlier->forgotten) return;
    earlier->given_up = 1;
    char text[80];
    std::snprintf(text, sizeof text, "Given Up, Not In Flight: %d", sequence);
    robot_com_trace("Robot Refused Line", text);
    log_event_texts(0, "Robot Refused Line", text);
    return;
  }
  if (!robot_in_flight[0]) return;  // given up or forgotten: nothing goes out again
  const double now = sys_time_ms();
  if (!burst_started) burst_started = now;
  if (burst_resends >= robot_resend_limit() || now - burst_started > robot_resend_window_ms()) {
    if (Sent_Line* l = sent_line(in_flight_sequence)) l->given_up = 1;
    end_burst("Given Up");
    robot_in_flight[0] = 0;
    robot_set_comm_state(0, 0);
    return;
  }
  wait_ms(robot_ready_delay_ms());
  burst_resends++;
  write_in_flight("RETRY", burst_resends > 1);
}

void send_stop() {
  int none[ROBOT_COMMAND_VALUES] = {};
  send_robot_command(STOP_COMMAND, none, 0);
}

void stop_given_up() {
  robot_trace("Robot Stopped, Command Given Up");
  send_stop();
}

// A stop that went out settles every moving command sent before it.
void stop_written() {
  stops_written++;
  stop_owed = 0;
  for (Sent_Line& l : sent_lines)
    if (l.moves) l.settled = 1;
}

void owe_reply(const Sent_Line& l) {
  Owed_Reply* slot = &owed_replies[0];
  for (Owed_Reply& o : owed_replies) {
    if (!o.since) {
      slot = &o;
      break;
    }
    if (o.since < slot->since) slot = &o;
  }
  str_set(slot->name, l.reply_name, sizeof slot->name);
  slot->sequence = l.sequence;
  slot->since = sys_time_ms();
}

// The robot confirmed a line: a given-up one it is now carrying out.
void confirmed(int sequence) {
  Sent_Line* l = sent_line(sequence);
  if (!l) return;
  l->confirmed = 1;
  if (!l->forgotten) return;
  // The robot was sent its stop and owes the reply since the command was
  // given up.
  robot_trace("Late Confirmation", sequence);
}

// A number of the robot's words 0 and 1 that is a sequence number.
int reply_sequence() {
  for (int n = 0; n < 2 && n < npari; n++) {
    char* end = nullptr;
    const long v = std::strtol(pars[n], &end, 10);
    if (end != pars[n] && *end == 0 && v >= 1 && v <= ROBOT_SEQUENCE_MAX) return static_cast<int>(v);
  }
  return 0;
}

// A reply owed by a given-up command: traced, and taken by nobody.
bool late_reply(const char* line) {
  const double now = sys_time_ms();
  const int sequence = reply_sequence();
  for (Owed_Reply& o : owed_replies) {
    if (!o.since) continue;
    if (now - o.since > LATE_REPLY_WINDOW_MS) {
      o.since = 0;
      continue;
    }
    if (!(is_word(0, o.name) || is_word(1, o.name))) continue;
    if (sequence && sequence != o.sequence) continue;
    robot_com_trace("Late Reply", line);
    o.since = 0;
    return true;
  }
  return false;
}

// The command, sequence and sum followed by the values, as one line.
// Builds and sends one `robot_serial_msg` line.
void send_robot_values(int command, const int32_t* values, int count) {
  const int sequence = next_sequence();
  int32_t sum = add32(command, sequence - 1000);
  for (int i = 0; i < count; i++) sum = add32(sum, values[i]);
  char line[ROBOT_LINE_SIZE];
  int n = std::snprintf(line, sizeof line, "%d,%ld,%ld", command, static_cast<long>(sequence),
                        static_cast<long>(sum));
  for (int i = 0; i < count && n > 0 && n < static_cast<int>(sizeof line); i++)
    n += std::snprintf(line + n, sizeof line - n, ",%ld", static_cast<long>(values[i]));
  robot_serial_send_direct(line);
}

int32_t hundredths(double v) { return static_cast<int32_t>(v * 100); }

void store_reply(const char* line) {
  for (robot_reply& r : robot_replies) {
    if (r.text[0]) continue;
    str_set(r.text, line, sizeof r.text);
    r.time = sys_time_ms();
    return;
  }
}

void receive() {
  if (!robot0_is_serial_make() || !port()->open) return;
  while (serial_port_bytes_waiting(port()) > 0) {
    const int c = serial_port_read_char(port());
    if (c < 0) break;
    if (c == '\n') continue;
    if (c == '\r') {
      receive_line[receive_length] = 0;
      classify_robot_line(receive_line);
      receive_length = 0;
      receive_line[0] = 0;
      continue;
    }
    if (receive_length < ROBOT_RECEIVE_MAX) receive_line[receive_length++] = static_cast<char>(c);
  }
}

void age_ready_report() {
  if (ready_time == 0) return;
  const int delay = robot_ready_delay_ms();
  if (delay == 0 || sys_time_ms() - ready_time > delay) {
    robot_link_free = 1;
    ready_time = 0;
  }
}

}  // namespace

const char* robot0_type() { return robot0_field("rob_Type:", ROBOT_FIELD_ROB_TYPE); }

bool robot0_is(const char* make) { return strings_compare(robot0_type(), make); }

bool robot0_is_serial_make() {
  return robot0_is("Toshiba") || robot0_is("Adept") || robot0_is("Staubli_V2");
}

int robot_values_per_command() { return robot0_is("Toshiba") ? 4 : ROBOT_COMMAND_VALUES; }

int robot_ready_delay_ms() {
  return atol_text(robot0_field("Com_Ready_Delay:", ROBOT_FIELD_COM_READY_DELAY));
}

bool setup_online() {
  return strings_compare(item_field_value(&Plint_Setup, SETUP_FIELD_ONLINE), "On");
}

bool setup_online_or_simulate() {
  return setup_online() ||
         strings_compare(item_field_value(&Plint_Setup, SETUP_FIELD_ONLINE), "Simulate");
}

void send_robot_command(int command, const int values[ROBOT_COMMAND_VALUES], int last) {
  const int k = robot_values_per_command();
  int32_t list[ROBOT_COMMAND_VALUES + 1] = {};
  for (int i = 0; i < k; i++) list[i] = values ? values[i] : 0;
  list[k] = last;
  send_robot_values(command, list, k + 1);
}

void send_robot_command_plain(int command) { send_robot_command(command, nullptr, 0); }

void send_robot_command_with(int command, int last) { send_robot_command(command, nullptr, last); }

// Its value list is `add_position_values`: the position's numbers in order.
void send_robot_position(int command, sMatrix position) {
  const int safe = atol_text(robot0_field("Safe_Hite:", ROBOT_FIELD_SAFE_HITE));
  const int extra = safe > 0 ? safe : ROBOT_DEFAULT_SAFE_HEIGHT;
  if (!robot0_is_serial_make()) return;
  matrix_calculate_and_fill_Rotations(&position);
  int32_t list[8];
  int n = 0;
  for (int row = 0; row < 3; row++) list[n++] = hundredths(position.elements[row][3]);
  if (robot0_is("Toshiba")) {
    list[n] = hundredths(position.elements[2][MATRIX_WORLD_COLUMN]);
    robot_trace("$$ Tosh Rot", list[n]);
    n++;
  } else {
    for (int row = 0; row < 3; row++)
      list[n++] = hundredths(position.elements[row][MATRIX_EULER_COLUMN]);
  }
  list[n++] = extra;
  send_robot_values(command, list, n);
}

void robot_serial_send_direct(const char* text) {
  if (!text) return;
  if (!robot_link_free) robot_trace("CANNOT SND");
  if (robot_in_flight[0]) robot_trace("Confirmation Missing");
  robot_trace("Send Direct", text);
  if (!setup_online()) return;
  const bool stop = std::atoi(text) == STOP_COMMAND;
  char held[ROBOT_LINE_SIZE];
  if (stop_owed && !stop) {
    // The stop the robot is owed goes out before this line.
    str_set(held, text, sizeof held);
    text = held;
    if (open_port_if_closed()) {
      robot_trace("Owed Stop");
      send_stop();
    }
  }
  end_burst("Replaced");
  // Only what a command line is made of goes out.
  int n = 0;
  for (const char* c = text; *c && n < ROBOT_LINE_SIZE - 1; c++)
    if ((*c >= '0' && *c <= '9') || *c == '-' || *c == '.' || *c == ',') robot_in_flight[n++] = *c;
  robot_in_flight[n] = 0;
  in_flight_sequence = sequence_of(robot_in_flight);
  if (in_flight_sequence > 0) note_sent(in_flight_sequence);
  write_in_flight("SND->");
  if (!stop) return;
  if (port()->open) stop_written();
  else owe_stop_if_moving();
}

void classify_robot_line(const char* line) {
  breakpars(line, 'w');
  // While the robot refuses a line, its refusals and ready reports are told
  // by the one line that ends the burst.
  const bool confirmation = word_0_or_1("REC");
  const bool quiet = burst_started && ((confirmation && is_word(2, "ERR")) || word_0_or_1("R"));
  if (!quiet) {
    log_event_texts(1, "", line);
    breakpars(line, 'w');
  }
  if (word_0_or_1("MIRROR")) {
    robot_com_trace("MIRROR ->", line);
  } else if (confirmation) {
    if (!quiet) robot_com_trace("E ->", line);
    // "<seq> REC" or "REC <seq> ERR": the line it speaks of, else the
    // line in flight.
    const int at = is_word(0, "REC") ? 1 : 0;
    const int sequence = at < npari ? atol_text(pars[at]) : 0;
    if (is_word(2, "ERR")) {
      refused(sequence);
    } else {
      robot_trace("## niklat", 0);
      // The confirmation of a line written before the one in flight leaves
      // the line in flight waiting for its own, so that a refusal of it
      // still resends it.
      const bool earlier = sequence != in_flight_sequence && sent_line(sequence);
      confirmed(sequence > 0 ? sequence : in_flight_sequence);
      if (!earlier) {
        end_burst("Accepted");
        robot_in_flight[0] = 0;
      }
    }
  } else if (word_0_or_1("R")) {
    if (!quiet) robot_com_trace("READY");
    ready_time = sys_time_ms();
    ready_reports++;
  } else if (line[0] == '*') {
    char text[ROBOT_LINE_SIZE + 2];
    std::snprintf(text, sizeof text, "%s ", line);
    robot_com_trace(text);
  } else if (word_0_or_1("Mode")) {
    const int index = npari > 3 ? atol_text(pars[3]) : 0;
    const int value = npari > 4 ? atol_text(pars[4]) : 0;
    robot_com_trace("Mode");
    if (index >= 0 && index < ROBOT_MODE_VALUES && npari > 3) robot_mode_values[index] = value;
  } else if (!late_reply(line)) {
    robot_com_trace("msg ->", line);
    store_reply(line);
  }
}

robot_reply* find_robot_reply(const char* name) { return find_robot_reply_to(name, 0); }

robot_reply* find_robot_reply_to(const char* name, int sequence) {
  if (!name) return nullptr;
  for (robot_reply& r : robot_replies) {
    if (!r.text[0]) continue;
    breakpars(r.text, 'w');
    if (!word_0_or_1(name)) continue;
    const int carried = reply_sequence();
    if (sequence > 0 && carried > 0 && carried != sequence) continue;
    return &r;
  }
  const double now = sys_time_ms();
  for (robot_reply& r : robot_replies)
    if (r.text[0] && now - r.time > REPLY_AGE_MS) robot_trace("QUE", r.text);
  return nullptr;
}

namespace {

// Empties every stored reply whose word 0 (or, with either, word 0 or 1)
// is the name; all of them with a null or empty name.
void empty_replies(const char* name, bool either) {
  const bool all = !name || !name[0];
  for (robot_reply& r : robot_replies) {
    if (all) {
      r.text[0] = 0;
      continue;
    }
    if (!r.text[0]) continue;
    breakpars(r.text, 'w');
    if (!(either ? word_0_or_1(name) : is_word(0, name))) continue;
    robot_trace("GARBAGE REMOVED", r.text);
    r.text[0] = 0;
  }
}

// Empties the stored replies of that name that carry the sequence number.
void drop_replies_to(const char* name, int sequence) {
  for (robot_reply& r : robot_replies) {
    if (!r.text[0]) continue;
    breakpars(r.text, 'w');
    if (!word_0_or_1(name) || reply_sequence() != sequence) continue;
    robot_com_trace("Late Reply", r.text);
    r.text[0] = 0;
  }
}

}  // namespace

void remove_robot_replies(const char* name) { empty_replies(name, false); }

void drop_robot_replies(const char* name) { empty_replies(name, true); }

void reset_robot_serial_link() {
  for (robot_reply& r : robot_replies) r = robot_reply{};
  robot_in_flight[0] = 0;
  in_flight_sequence = 0;
  burst_started = 0;
  burst_resends = 0;
  robot_link_free = 1;
  // A robot of another make talks over its driver and has no message link:
  // there is no port to open, and its link is not lost for want of one.
  if (!robot0_is_serial_make()) return;
  if (!open_port_if_closed()) link_lost("Port Not Open");
  // What the robot may still carry out is stopped, never forgotten: the
  // records of the lines sent and the replies owed stay.
  stop_robot_commands();
}

void open_robot_serial_link() {
  // A link opened afresh knows no line sent before.
  for (Sent_Line& l : sent_lines) l = Sent_Line{};
  forget_late_replies();
  stop_owed = 0;
  reset_robot_serial_link();
  prs task{};
  str_set(task.name, "Get rs232", sizeof task.name);
  task.flags = PRANCE_REPLACE;
  task.clock_type = CLOCK_TIME_MS;
  task.period = atol_text(item_field_value(&Plint_Setup, SETUP_FIELD_POLLING));
  task.fn = service_robot_serial_link;
  add_any_prance(&SYS_prance, task);
}

int service_robot_serial_link() {
  serial_port_rec* p = port();
  if (p->port_number != 0 && p->port && robot0_is_serial_make()) {
    if (p->open && serial_port_hung_up(p)) link_lost("Hung Up");
    // A closed link tries its device again at an interval, once it is there.
    char name[24], target[200];
    std::snprintf(name, sizeof name, "COM%d", p->port_number);
    if (!p->open && sys_time_ms() - last_open_attempt >= robot_reopen_interval_ms) {
      last_open_attempt = sys_time_ms();
      if (QueryDosDevice(name, target, sizeof target) > 0 && open_port_if_closed() && stop_owed &&
          setup_online()) {
        // The line is back: the robot's first line is the stop it is owed.
        robot_trace("Owed Stop");
        send_stop();
      }
    }
  }
  if (p->port_number != 0 && p->open) {
    receive();
    age_ready_report();
  }
  poll_dde_input();
  return 0;
}

int robot_resend_limit() {
  const char* v = get_item_field_value(&robot_items[0], "Com_Resends:", 0);
  const int n = v && v[0] ? atol_text(v) : DEFAULT_RESENDS;
  return n < 0 ? 0 : n;
}

namespace {

int robot_ms_field(const char* key, int fallback) {
  const char* v = get_item_field_value(&robot_items[0], key, 0);
  const int ms = v ? atol_text(v) : 0;
  return ms > 0 ? ms : fallback;
}

}  // namespace

int robot_resend_window_ms() { return robot_ms_field("Com_Resend_ms:", DEFAULT_RESEND_WINDOW_MS); }
int robot_reply_limit_ms() { return robot_ms_field("Reply_Limit_ms:", robot_reply_timeout_ms); }
int robot_move_limit_ms() { return robot_ms_field("Move_Limit_ms:", robot_move_timeout_ms); }

int robot_last_sequence() { return in_flight_sequence; }

bool robot_line_confirmed(int sequence) {
  const Sent_Line* l = sent_line(sequence);
  return l && l->confirmed;
}

bool robot_line_given_up(int sequence) {
  const Sent_Line* l = sent_line(sequence);
  return l && l->given_up;
}

void forget_robot_command(int sequence, const char* reply_name, bool halts) {
  Sent_Line* l = sent_line(sequence);
  if (sequence > 0 && sequence == in_flight_sequence && robot_in_flight[0]) {
    end_burst("Given Up By Its User");
    robot_in_flight[0] = 0;
  }
  if (l && l->forgotten) return;
  if (l) {
    l->forgotten = 1;
    l->halts = halts ? 1 : 0;
    if (halts) l->moves = 1;
    str_set(l->reply_name, reply_name ? reply_name : "", sizeof l->reply_name);
    robot_trace("Command Given Up", sequence);
    // Confirmed or not, the robot may have the command: its reply is owed,
    // and one stored already, carrying its sequence number, goes too.
    if (l->reply_name[0]) {
      owe_reply(*l);
      drop_replies_to(l->reply_name, sequence);
    }
  }
  // A command that can move the robot is stopped whatever the link knows of
  // it: a confirmation lost on the line is no proof the robot has not got it.
  if (halts && setup_online()) {
    stop_given_up();
    if (!port()->open) stop_owed = 1;
  }
}

void note_robot_move(int sequence) {
  if (Sent_Line* l = sent_line(sequence)) l->moves = 1;
}

void robot_command_answered(int sequence) {
  if (Sent_Line* l = sent_line(sequence)) l->settled = 1;
}

bool stop_robot_commands() {
  if (!setup_online()) return false;
  bool moving = stop_owed != 0;
  for (const Sent_Line& l : sent_lines)
    if (l.sequence && l.moves && !l.settled) moving = true;
  if (!moving) return false;
  robot_trace("Robot Stopped, Commands Ended");
  send_stop();
  return true;
}

int robot_link_losses() { return link_losses; }

int robot_stops_sent() { return stops_written; }

void forget_late_replies() {
  for (Owed_Reply& o : owed_replies) o.since = 0;
}

int robot_ready_reports() { return ready_reports; }

bool robot_serial_link_open() { return port()->open != 0; }
