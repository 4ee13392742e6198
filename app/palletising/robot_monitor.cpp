#include "app/palletising/robot_monitor.h"

#include <algorithm>
#include <cstring>

#include "app/cell/app_setup.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/pallet_design/production_records.h"
#include "app/palletising/cell_map.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/line_monitor.h"
#include "app/palletising/line_services.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_info_log.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/robot_net_monitor.h"
#include "app/plant_io/io_board.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/robot/robot_link_setup.h"
#include "app/screens/control_factory.h"
#include "app/shell/basics.h"
#include "app/shell/link_icons.h"
#include "app/shell/message_boxes.h"
#include "app/shell/message_line.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/setup_items.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

sDog robot_monitor_dog;
int32_t robot_data_counter = 0;
int32_t robot_lines_read = 0;
double last_scan_ms = 0, last_data_ms = 0, last_var_check_ms = 0;
int32_t robot_inputs_seen[MAX_ROBOTS];
int32_t pc_inputs = 0;
int robot_monitor_index = 0;

namespace {

// Per robot its network outputs when the monitor last looked.
uint8_t outputs_seen[MAX_ROBOTS][ROBOT_NET_BYTES];

#define STATE(t) {t, t, nullptr, nullptr, 0, {}}
sLangText robot_dog_states[ROBOT_DOG_STATES] = {
    STATE("plan "),
    STATE("MONITOR_MOTO_PAL_com_robot "),
    STATE("MONITOR_MOTO_PAL_Monitor_Robot"),
    STATE("MONITOR_MOTO_GET_DATA"),
    STATE("MONITOR_MOTO_PAL_Set_Runmode"),
    STATE("MONITOR_MOTO_PAL_INT_ROB_SPEED"),
    STATE("MONITOR_MOTO_PAL_SET_REMOTE"),
    STATE("MONITOR_MOTO_PAL_com_robot_fails "),
    STATE("plan "),
    STATE("MONITOR_MOTO_PAL_end "),
};
#undef STATE

// The waits between the reads of one line: each holds the whole cell.
constexpr double READ_WAIT_MS = 10;
constexpr double SCAN_PERIOD_MS = 1000;
constexpr double COUNT_PERIOD_MS = 20000;

sPass_To_Dll* table() { return &robot_driver_table; }

bool online() { return robot_communication_on(); }

bool robot_status_present(int r) { return pall_work != nullptr && r >= 0 && r < MAX_ROBOTS; }

const char* robot_value(int r, const char* key) {
  const char* v = r >= 0 && r < num_robot_items ? get_item_field_value(&robot_items[r], key, 0) : nullptr;
  return v ? v : "";
}

const char* app_value(const char* key) {
  const char* v = get_item_field_value(&pall_app_item, key, 0);
  if (v == nullptr) v = get_item_field_value(&Plint_Setup_Application, key, 0);
  return v ? v : "";
}

void status_sound(const char* name) {
  // The answer only tells whether the sound could be played; the cell PC
  // plays no sounds of its own (see app/palletising/DESIGN.md).
  sound_file_ready(name);
}

void log_result(int result) { pall_info_msg(PALL_INFO_TEXT, result == 0 ? PALL_MSG_OK : PALL_MSG_FAILURE); }

// Takes the request that the front page wrote: the state and its robot (one
// a tick; the next one queued waits for the next tick). A robot request for
// a robot the cell does not have is refused.
void take_request(sDog* dog) {
  const int request = robot_dog_request;
  if (request == 0) return;
  const int robot = robot_request_index;
  next_robot_request();
  if (request == ROBOT_DOG_SET_RUNMODE || request == ROBOT_DOG_SPEED || request == ROBOT_DOG_REMOTE) {
    if (robot < 0 || robot >= num_robot_items || robot >= MAX_ROBOTS) {
      tracef("%s =%d =%d", "Robot Request Refused", request, robot);
      return;
    }
    robot_monitor_index = robot;
    if (request == ROBOT_DOG_SET_RUNMODE && pall_work) pall_work->robots[robot].run_mode = robot_request_word[robot];
  }
  dog->step = request;
}

void set_speed_variable(int r, double value) {
  if (set_variable("Robot_Speed", r, value) != 0) make_variable("Robot_Speed", r, value);
}

void connect_robots() {
  connect_cell_robots([](int r) {
    robot_monitor_index = r;
    trace_number(" GET STAT", r);
    read_robot_status_and_speed(r);
    read_robot_line_counters(r);
  });
  robot_monitor_index = num_robot_items;
  start_line_monitors();
}

// One call of the monitoring state: true when it hands over to the data
// read.
bool monitor(double now) {
  int inputs = 0;
  if (read_io_inputs(&inputs) == 0) pc_inputs = inputs;
  bool read_now = false;
  if (now - last_scan_ms > SCAN_PERIOD_MS) {
    last_scan_ms = now;
    // Looked up once a scan, not at every tick: it is only used here.
    const int seconds = atol_text(app_value("Monitor_Times:"));
    const bool net = atol_text(app_value("Scan_Net_Secs:")) > 0;
    for (int r = 0; r < num_robot_items && r < MAX_ROBOTS && !read_now; r++) {
      bool changed = false;
      if (net) {
        // The robot's own network outputs as the network monitor last read
        // them: a status the robot changes shows here. (The network inputs
        // are the PC's own image, which only the PC changes.)
        if (pall_work) {
          const uint8_t* now_bytes = pall_work->robots[r].net_output_bytes;
          changed = std::memcmp(outputs_seen[r], now_bytes, ROBOT_NET_BYTES) != 0;
          std::memcpy(outputs_seen[r], now_bytes, ROBOT_NET_BYTES);
          robot_inputs_seen[r] = now_bytes[0];
        }
      } else if (robot_value(r, "Alarm_I:")[0]) {
        const uint32_t bit = 1u << (atol_text(robot_value(r, "Alarm_I:")) & 31);
        changed = (bit & static_cast<uint32_t>(pc_inputs)) != (bit & static_cast<uint32_t>(robot_inputs_seen[r]));
        robot_inputs_seen[r] = pc_inputs;
      }
      if (changed) {
        trace_number("Inputs Ch", robot_inputs_seen[r]);
        if (online()) read_now = true;
      }
      if (seconds != 0 && (last_data_ms == 0 || now - last_data_ms > seconds * 1000.0)) read_now = true;
    }
    if (read_now) return true;
    if (now - last_var_check_ms > COUNT_PERIOD_MS) {
      last_var_check_ms = now;
      robot_data_counter++;
    }
  }
  check_cell_map_variables();
  return false;
}

// A data read under way: the robot and the line it reads next (line -1: the
// robot's alarm bits first). It reads one line a tick, so that its waits
// hold the window thread for one line's reads at a time.
struct sData_Read {
  bool under_way = false;
  int robot = 0;
  int line = -1;
};
sData_Read data_read;

void read_data_step();
int next_counted_line(int r, int n);
void read_line_counters(int n);
void begin_robot_read(int r);
void end_robot_read();

void get_data(double now) {
  trace_label("GET DATA");
  last_data_ms = now;
  data_read = sData_Read{true, 0, -1};
  read_data_step();
}

// Reads up to the next line with counters, or to the end of the read, which
// counts up robot_data_counter: the line watchdogs take the counters then.
void read_data_step() {
  const int robots = std::min(num_robot_items, static_cast<int>(MAX_ROBOTS));
  while (data_read.robot < robots) {
    const int r = data_read.robot;
    if (data_read.line < 0) {
      begin_robot_read(r);
      data_read.line = 0;
    }
    const int n = next_counted_line(r, data_read.line);
    if (n >= 0) {
      read_line_counters(n);
      robot_lines_read++;
      data_read.line = n + 1;
      if (next_counted_line(r, n + 1) >= 0) return;
    }
    end_robot_read();
    data_read.robot++;
    data_read.line = -1;
    if (n >= 0 && data_read.robot < robots) return;
  }
  data_read.under_way = false;
  robot_data_counter++;
}

// The monitoring state's call: a data read under way goes on; otherwise the
// scan may start one.
void monitor_or_read(double now) {
  if (data_read.under_way) read_data_step();
  else if (monitor(now)) get_data(now);
}

int write_run_mode(int r) {
  if (!robot_status_present(r)) return -1;
  const bool hold = robot_writes_held();
  if (hold) robot_hold(table(), r, 1);
  const int result = robot_write_d(table(), r, 6, pall_work->robots[r].run_mode);
  if (hold) robot_hold(table(), r, 0);
  return result;
}

void end_all_watchdogs(sDog* dog) {
  dog->active = 0;
  data_read = sData_Read{};
  // The library steps every registered watchdog while it is active: the
  // program's watchdogs all stop until they are started again.
  for (sDog* d : active_dogs)
    if (d) d->active = 0;
  dogs_on = 0;
}

}  // namespace

void start_robot_monitor() {
  std::memset(static_cast<void*>(&robot_monitor_dog), 0, sizeof robot_monitor_dog);
  add_active_dog(DOG_REUSE, "Mon Robot ", &robot_monitor_dog, robot_monitor_step, robot_dog_states, ROBOT_DOG_STATES);
  sUser* vision = get_item_by_name(GRP_VISION, item_field_value(&Plint_Setup_Application, APPLICATION_FIELD_VISION));
  const char* cameras = vision ? get_item_field_value(vision, "Total_Num_Of_Cameras:", 0) : nullptr;
  if (cameras && atol_text(cameras) >= 1) {
    if (pall_owner_hooks.start_measurement_dog) pall_owner_hooks.start_measurement_dog();
    else trace_not_available("start_measurement_dog");
  }
  if (item_field_value(&Plint_Setup_Application, APPLICATION_FIELD_SHOW_HISTORY)[0]) register_production_tasks();
}

long robot_monitor_step(sDog* dog) {
  if (dog->step >= ROBOT_DOG_MONITOR) take_request(dog);
  const double now = sys_time_ms();
  switch (dog->step) {
    case ROBOT_DOG_START:
      robot_data_counter = 0;
      data_read = sData_Read{};
      last_scan_ms = last_data_ms = last_var_check_ms = 0;
      std::memset(robot_inputs_seen, 0, sizeof robot_inputs_seen);
      std::memset(outputs_seen, 0, sizeof outputs_seen);
      robots_com_type_start();
      dog->step = ROBOT_DOG_CONNECT;
      return 0;
    case ROBOT_DOG_CONNECT:
      connect_robots();
      dog->step = ROBOT_DOG_MONITOR;
      monitor_or_read(now);
      return -100;
    case ROBOT_DOG_MONITOR:
      monitor_or_read(now);
      return -100;
    case ROBOT_DOG_GET_DATA:
      dog->step = ROBOT_DOG_MONITOR;
      if (data_read.under_way) read_data_step();
      else get_data(now);
      return -100;
    case ROBOT_DOG_SET_RUNMODE:
      write_run_mode(robot_monitor_index);
      break;
    case ROBOT_DOG_SPEED:
      trace_label("Set Sp1");
      apply_speed_request_with_hold(robot_monitor_index);
      break;
    case ROBOT_DOG_REMOTE:
      break;
    case ROBOT_DOG_COM_FAILS:
      trace_label("FAILUUUUURE");
      show_robot_icon(0, 0);
      status_sound("rob_tikk_fail.wav");
      end_all_watchdogs(dog);
      return -100;
    case ROBOT_DOG_ERROR:
      trace_label("ERROR");
      end_all_watchdogs(dog);
      return -100;
    case ROBOT_DOG_END:
      end_all_watchdogs(dog);
      return -100;
    default:
      trace_number("GOT TO BAD VAL", dog->step);
      return -100;
  }
  dog->step = ROBOT_DOG_MONITOR;
  monitor_or_read(now);
  return -100;
}

int read_robot_alarm_bits(int r) {
  if (!online() || robot_simulated(r)) {
    trace_label("OFFLINE");
    return 0;
  }
  if (!robot_status_present(r)) return 1024;
  int b16 = 0, b17 = 0;
  int result = robot_read_b(table(), r, 16, &b16);
  if (result != 0) {
    trace_number("Fail 16 ", result);
    return result;
  }
  pall_work->robots[r].b16_alarm = b16;
  result = robot_read_b(table(), r, 17, &b17);
  if (result != 0) {
    trace_number("Fail 17 ", result);
    return result;
  }
  pall_work->robots[r].b17 = b17;
  if (sVar* alarm = get_pnt_variable("Robot_Gen_Alarm", r)) alarm->value = b16;
  return 0;
}

namespace {

// The next line of robot r from line n on that has a variable block of its
// own (the lines without one have no counters to read): -1 when none.
int next_counted_line(int r, int n) {
  const int lines = pall_line_count();
  for (; n < lines && pall_work != nullptr; n++)
    if (get_line_robot(n) == r && line_var_base(n) >= 0) return n;
  return -1;
}

// The five reads of one line, each after its 10 ms wait.
void read_line_counters(int n) {
  const int r = get_line_robot(n);
  const int base = line_var_base(n);
  sLine_Work& w = pall_work->lines[n];
  read_line_check_boxes(n);
  wait_ms(READ_WAIT_MS);
  trace_number("R LINE", n);
  double speed = w.line_speed;
  int result = robot_read_r(table(), r, base + LINE_R_SPEED, &speed);
  log_result(result);
  if (result != 0) return;
  w.line_speed = speed;
  tracef("%s =%6.8f", "Line Sp", speed);
  struct Counter {
    int offset;
    int32_t* into;
    const char* label;
  } counters[] = {{LINE_D_PALLETS_DONE, &w.pallets_done, "Palls Done"},
                  {LINE_D_PLACES_DONE, &w.places_done, "Places Done"},
                  {LINE_D_LAYERS_DONE, &w.layers_done, "Layers Done"},
                  {LINE_D_ROBOT_STATE, &w.robot_line_state, "State "}};
  for (const Counter& c : counters) {
    wait_ms(READ_WAIT_MS);
    int v = 0;
    result = robot_read_d(table(), r, base + c.offset, &v);
    log_result(result);
    if (result == 0) *c.into = v;
    trace_number(c.label, *c.into);
  }
}

void begin_robot_read(int r) {
  pall_info_msg_text(PALL_MSG_GET_INFO);
  read_robot_alarm_bits(r);
}

// A message shown keeps its 10 seconds: the reads come more often.
void end_robot_read() { flash_shown_message(); }

}  // namespace

int read_robot_line_counters(int r) {
  begin_robot_read(r);
  for (int n = next_counted_line(r, 0); n >= 0; n = next_counted_line(r, n + 1)) read_line_counters(n);
  end_robot_read();
  return 0;
}

int read_robot_status_and_speed(int r) {
  TTrackBar* bar = nullptr;
  TLabel* label = nullptr;
  TMeter* meter = nullptr;
  find_robot_speed_controls(r, &bar, &label, &meter);
  tracef("%s =%d =%d", "Get Rob Stat", r, 6);
  if (!robot_status_present(r)) return 1024;
  robot_status& s = pall_work->robots[r];
  int mode = s.run_mode;
  int result = robot_read_d(table(), r, 6, &mode);
  if (result != 0) return result;
  s.run_mode = mode;
  double speed = s.speed;
  result = robot_read_r(table(), r, 9, &speed);
  if (result != 0) return result;
  s.speed = speed;
  set_speed_variable(r, speed);
  if (bar) bar->Position = static_cast<int>(bar->Max * (1 - speed));
  if (label) {
    char text[32];
    format_text(text, sizeof text, "%3.2f", speed);
    set_control_text(label, text);
  }
  if (meter) meter->Value = speed * 100;
  return 0;
}

int apply_speed_request(int r) {
  pall_info_msg_text(PALL_MSG_SET_SPEED);
  TTrackBar* bar = nullptr;
  TLabel* label = nullptr;
  TMeter* meter = nullptr;
  find_robot_speed_controls(r, &bar, &label, &meter);
  if (bar && label && bar->Max != 0) {
    const double s = 1 - static_cast<double>(bar->Position) / bar->Max;
    if (s > 0) {
      make_variable("Op_Request_Robot_Speed", r, s);
      if (robot_status_present(r)) pall_work->robots[r].requested_speed = pall_work->robots[r].speed = s;
      char text[32];
      format_text(text, sizeof text, "%2.2f", s);
      set_control_text(label, text);
    }
  }
  trace_number("Set Sp R", r);
  if (sVar* requested = get_pnt_variable("Op_Request_Robot_Speed", r)) {
    double v = requested->value;
    v = v < 0.1 ? 0.1 : v > 1.0 ? 1.0 : v;
    pall_info_msg_text(PALL_MSG_START_INIT);
    if (robot_write_d(table(), r, 7, static_cast<int>(v * 100)) != 0) {
      pall_info_msg(PALL_INFO_TEXT, PALL_MSG_FAILURE);
      return -1;
    }
    pall_info_msg_text(PALL_MSG_SUCCESFUL_COMPLETION);
    set_speed_variable(r, v);
    if (meter) meter->Value = v * 100;
  }
  // A message shown keeps its 10 seconds: the reads come more often.
  flash_shown_message();
  return 0;
}

int apply_speed_request_with_hold(int r) {
  const bool hold = robot_writes_held();
  if (hold) robot_hold(table(), r, 1);
  const int result = apply_speed_request(r);
  if (hold) robot_hold(table(), r, 0);
  return result;
}

void find_robot_speed_controls(int r, TTrackBar** bar, TLabel** label, TMeter** meter) {
  get_robot_speed_controls(r, bar, label, meter);
}
