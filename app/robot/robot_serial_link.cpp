#include "app/robot/robot_serial_link.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/plant_io/serial_port.h"
#include "app/robot/dde_link.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/shell/basics.h"
#include "app/shell/event_log.h"
#include "app/shell/message_boxes.h"
#include "shared/periodic_tasks.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"

int robot_command_sequence = 1;
char robot_in_flight[ROBOT_LINE_SIZE] = "";
int robot_link_free = 1;
robot_reply robot_replies[ROBOT_REPLY_SLOTS];
int robot_mode_values[ROBOT_MODE_VALUES] = {};

namespace {

double ready_time = 0;  // 0: no ready report pending
char receive_line[ROBOT_RECEIVE_MAX + 1] = "";
int receive_length = 0;

constexpr double REPLY_AGE_MS = 7000;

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

void open_port_if_closed() {
  serial_port_rec* p = port();
  if (p->open) return;
  // The port record takes robot 0's serial item the first time it is used.
  if (!p->port) robot_serial_port_from_item(0);
  serial_port_open(p);
}

void write_in_flight(const char* label) {
  open_port_if_closed();
  robot_com_trace(label, robot_in_flight);
  log_event_texts(0, "", robot_in_flight);
  serial_port_send_line(port(), robot_in_flight);
  robot_link_free = 0;
}

// The command, sequence and sum followed by the values, as one line.
void send_values(int command, const int32_t* values, int count) {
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
  send_values(command, list, k + 1);
}

void send_robot_command_plain(int command) { send_robot_command(command, nullptr, 0); }

void send_robot_command_with(int command, int last) { send_robot_command(command, nullptr, last); }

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
  send_values(command, list, n);
}

void robot_serial_send_direct(const char* text) {
  if (!text) return;
  if (!robot_link_free) robot_trace("CANNOT SND");
  if (robot_in_flight[0]) robot_trace("Confirmation Missing");
  robot_trace("Send Direct", text);
  if (!setup_online()) return;
  // Only what a command line is made of goes out.
  int n = 0;
  for (const char* c = text; *c && n < ROBOT_LINE_SIZE - 1; c++)
    if ((*c >= '0' && *c <= '9') || *c == '-' || *c == '.' || *c == ',') robot_in_flight[n++] = *c;
  robot_in_flight[n] = 0;
  write_in_flight("SND->");
}

void classify_robot_line(const char* line) {
  log_event_texts(1, "", line);
  breakpars(line, 'w');
  if (word_0_or_1("MIRROR")) {
    robot_com_trace("MIRROR ->", line);
  } else if (word_0_or_1("REC")) {
    robot_com_trace("E ->", line);
    if (is_word(2, "ERR")) {
      wait_ms(robot_ready_delay_ms());
      write_in_flight("RETRY");
    } else {
      robot_trace("## niklat", 0);
      robot_in_flight[0] = 0;
    }
  } else if (word_0_or_1("R")) {
    robot_com_trace("READY");
    ready_time = sys_time_ms();
  } else if (line[0] == '*') {
    char text[ROBOT_LINE_SIZE + 2];
    std::snprintf(text, sizeof text, "%s ", line);
    robot_com_trace(text);
  } else if (word_0_or_1("Mode")) {
    const int index = npari > 3 ? atol_text(pars[3]) : 0;
    const int value = npari > 4 ? atol_text(pars[4]) : 0;
    robot_com_trace("Mode");
    if (index >= 0 && index < ROBOT_MODE_VALUES && npari > 3) robot_mode_values[index] = value;
  } else {
    robot_com_trace("msg ->", line);
    store_reply(line);
  }
}

robot_reply* find_robot_reply(const char* name) {
  if (!name) return nullptr;
  for (robot_reply& r : robot_replies) {
    if (!r.text[0]) continue;
    breakpars(r.text, 'w');
    if (word_0_or_1(name)) return &r;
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

}  // namespace

void remove_robot_replies(const char* name) { empty_replies(name, false); }

void drop_robot_replies(const char* name) { empty_replies(name, true); }

void reset_robot_serial_link() {
  for (robot_reply& r : robot_replies) r = robot_reply{};
  robot_in_flight[0] = 0;
  robot_link_free = 1;
  open_port_if_closed();
}

void open_robot_serial_link() {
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
  if (port()->port_number != 0 && port()->open) {
    receive();
    age_ready_report();
  }
  poll_dde_input();
  return 0;
}
