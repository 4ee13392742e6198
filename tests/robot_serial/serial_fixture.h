// A cell with a serial robot 0: its set-up item with the keys of the Robots
// group, the set-up's "Online:" and "polling_ms:", robot 0's serial port on
// one end of a socat pseudo-terminal pair, and on the other end either the
// test itself (PtyPeer) or the simulated serial robot. Trace lines and the
// communication states are collected.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/plant_io/serial_port.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_serial_commands.h"
#include "app/robot/robot_serial_link.h"
#include "app/robot/robot_sequences.h"
#include "app/shell/basics.h"
#include "app/shell/trace.h"
#include "platform/vacomm/vacomm.h"
#include "platform/win/com_devices.h"
#include "shared/folders.h"
#include "shared/host_callbacks.h"
#include "shared/periodic_tasks.h"
#include "shared/stopwatch.h"
#include "shared/store_item.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"
#include "shared/watchdog.h"
#include "tests/plant_io/pty_peer.h"
#include "tests/vcl/offscreen_app.h"

namespace serial_test {

constexpr int TEST_PORT = 43;

inline std::vector<std::string> traces;
inline std::vector<std::pair<int, std::string>> trace_kinds;
inline std::vector<std::pair<int, int>> comm_states;
inline int trace_switch = 1;

// The simulated serial robot on the far end of the pair.
class SimulatedRobot {
 public:
  SimulatedRobot(const char* device, const char* make, std::vector<std::string> extra = {}) {
    std::string folder = (std::filesystem::temp_directory_path() / "serial_robotXXXXXX").string();
    if (mkdtemp(folder.data())) log_ = folder + "/lines.txt";
    moves_ = log_.substr(0, log_.rfind('/')) + "/moves.txt";
    std::vector<std::string> args = {SERIAL_ROBOT, "--device", device, "--make", make,
                                     "--moves", moves_, "--log", log_};
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    // The robot is listening once its log file exists.
    const double until = sys_time_ms() + 5000;
    while (sys_time_ms() < until && access(log_.c_str(), F_OK) != 0) usleep(2000);
  }
  ~SimulatedRobot() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    unlink(log_.c_str());
    unlink(moves_.c_str());
    rmdir(log_.substr(0, log_.rfind('/')).c_str());
  }
  SimulatedRobot(const SimulatedRobot&) = delete;
  SimulatedRobot& operator=(const SimulatedRobot&) = delete;
  // Every line the robot received, in order.
  std::vector<std::string> lines() const { return read(log_); }
  // What the robot carried out ("EJECT <seq>", "EJECT STOPPED <seq>").
  std::vector<std::string> moves() const { return read(moves_); }
  // The lines of one command.
  std::vector<std::string> lines_of(int command) const {
    std::vector<std::string> out;
    for (const std::string& l : lines())
      if (std::atoi(l.c_str()) == command) out.push_back(l);
    return out;
  }

 private:
  static std::vector<std::string> read(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  pid_t pid_ = -1;
  std::string log_, moves_;
};

// The fields of a robot item up to "Ethernet_Mode:", with their keys.
inline const char* robot_keys[] = {
    "Robot_Title:", "Simulate:",  "rob_Type:",        "Controller:",   "Com_Type:",
    "Robot_Jobs_Software_Version:", "mm_frame_calculation:", "Hold_Write:", "Hold_Jobs_Write:",
    "Jobs_Write_On_Teach:", "Delay_Comm:", "Deg_Freedom:", "Safe_Hite:", "Rob_Max_Reach:",
    "Com_Ready_Delay:", "Serial:", "Ethernet_IP:", "DCI:", "Ethernet_Mode:"};

class SerialCell : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    // A working folder with the logs folder beside it, for the event log.
    std::string folder = (std::filesystem::temp_directory_path() / "serial_cellXXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    cell_folder = folder;
    std::filesystem::create_directories(cell_folder + "/work");
    std::filesystem::create_directories(cell_folder + "/logs");
    str_set(WORKING_DIRECTORY, (cell_folder + "/work").c_str(), TEXT_SIZE);
    traces.clear();
    trace_kinds.clear();
    comm_states.clear();
    cKey_Base keys{};
    keys.trace_switch = &trace_switch;
    keys.trace_line = [](int kind, const char* text) {
      traces.push_back(text);
      trace_kinds.push_back({kind, text});
    };
    store_zero_functions(keys);
    robot_comm_state_display = [](int r, int s) { comm_states.push_back({r, s}); };
    ongo_trace_on = 1;
    set_setup(SETUP_FIELD_ONLINE, "On");
    set_setup(SETUP_FIELD_POLLING, "0");
    make_robot("Adept");
    dog_init(0);
    // The machines of an earlier test are not this one's.
    std::memset(static_cast<void*>(&reset_com_machine), 0, sizeof reset_com_machine);
    std::memset(static_cast<void*>(&move_machine), 0, sizeof move_machine);
    std::memset(static_cast<void*>(&send_vars_machine), 0, sizeof send_vars_machine);
    std::memset(static_cast<void*>(&send_io_machine), 0, sizeof send_io_machine);
    std::memset(static_cast<void*>(&alarm_mode_machine), 0, sizeof alarm_mode_machine);
    robot_horn_unsent = false;
    while (sequence_queue.data && num_in_buffer(&sequence_queue) > 0) get_from_buffer(&sequence_queue);
    robot_stop_wait_ms = 100;
    robot_reply_timeout_ms = 600;
    robot_move_timeout_ms = 600;
    robot_reopen_interval_ms = 2000;
    ASSERT_TRUE(pair.ready());
    com_device_set(TEST_PORT, pair.a());
    serial_port_rec& rec = robot_serial_ports[0];
    rec = serial_port_rec{};
    rec.port_number = TEST_PORT;
    rec.baud = 9600;
    rec.port = &serial;
    robot_command_sequence = 1;
    // The mode values the robot reported to a test before are not this cell's.
    std::fill(std::begin(robot_mode_values), std::end(robot_mode_values), 0);
    // The link as a cell's start opens it: nothing of an earlier test's
    // lines is known.
    open_robot_serial_link();
    ASSERT_TRUE(serial.Active());
  }
  void TearDown() override {
    serial_port_close(&robot_serial_ports[0]);
    robot_serial_ports[0] = serial_port_rec{};
    com_device_set(TEST_PORT, nullptr);
    robot_comm_state_display = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(cell_folder, ignored);
  }
  static void set_setup(int field, const char* value) {
    while (num_in_buffer(&Plint_Setup.params) <= field) add_slot(&Plint_Setup, "", "");
    str_set(item_slot(&Plint_Setup, field)->value, value, SLOT_VALUE_SIZE);
  }
  static void add_slot(sUser* item, const char* key, const char* value) {
    s1P slot;
    std::memset(static_cast<void*>(&slot), 0, sizeof slot);
    str_set(slot.key, key, sizeof slot.key);
    str_set(slot.value, value, sizeof slot.value);
    if (!item->params.data) fillin_empty_obj(nullptr, 12, item, item->Name[0] ? item->Name : "R");
    put_to_buffer(&item->params, &slot);
  }
  // Robot 0 of that make, with an empty "Safe_Hite:" and "Com_Ready_Delay:" 0.
  static void make_robot(const char* make) {
    sUser& r = robot_items[0];
    r = sUser{};
    fillin_empty_obj(nullptr, 12, &r, "Robot1");
    for (const char* key : robot_keys) add_slot(&r, key, "");
    set_robot("rob_Type:", make);
    set_robot("Com_Ready_Delay:", "0");
    num_robot_items = 1;
  }
  static void set_robot(const char* key, const char* value) {
    char* v = get_item_field_value(&robot_items[0], key, 0);
    ASSERT_NE(v, nullptr) << key;
    str_set(v, value, SLOT_VALUE_SIZE);
  }
  // Services the link and steps the watchdogs until the test holds or ms pass.
  static bool run_until(const std::function<bool()>& done, double ms) {
    const double until = sys_time_ms() + ms;
    while (sys_time_ms() < until) {
      service_robot_serial_link();
      update_dog_fn();
      if (done()) return true;
      usleep(1000);
    }
    return done();
  }
  static void run_for(double ms) {
    run_until([] { return false; }, ms);
  }
  static bool traced(const std::string& line) {
    for (const std::string& t : traces)
      if (t == line) return true;
    return false;
  }
  static int count_traced(const std::string& line) {
    int n = 0;
    for (const std::string& t : traces) n += t == line;
    return n;
  }
  std::string cell_folder;
  SerialPair pair;
  TVaSerial serial;
};

}  // namespace serial_test

namespace serial_test {

// The program clock held still, so that a test moves it: the robot's stop
// time and the machines' time-outs then pass without waiting.
inline void freeze_clock() {
  sys_time_ms();
  stopwatch(2);
}
inline void advance_clock(int ms) {
  for (int i = 0; i < ms / 100; i++) stopwatch(3);
}
// One pass of what serves a serial robot on a main-loop tick: the link's
// task, then the watchdogs.
inline void serial_tick() {
  service_robot_serial_link();
  update_dog_fn();
}
// "RESET COM" started by the pass before, its robot never answering: the
// robot's stop time, then the 2 s the reset waits for the ready report.
inline void run_out_unanswered_reset(void (*tick)()) {
  tick();
  advance_clock(20100);
  tick();
  advance_clock(2100);
  tick();
}

}  // namespace serial_test
