// A fresh copy of the demo installation started the way the program starts,
// with its three peers running as processes of their own on 127.0.0.1: the
// simulated robot controller (UDP), the plant PLC stand-in (Modbus TCP) and
// the plant's line-control system (TCP client of the cell's telegram
// server). The copy's items point at the peers' ports and the set-up is
// online. The main loop is driven through the main window's timer; the
// nominal clock of the periodic tasks moves by the timer's interval.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/palletising/front_registry.h"
#include "app/plant_io/modbus_links.h"
#include "app/plant_io/telegram_link.h"
#include "app/robot/robot_driver_table.h"
#include "app/shell/front.h"
#include "app/shell/main_loop.h"
#include "platform/vcl/vcl.h"
#include "shared/stopwatch.h"
#include "tests/palletising/pall_info_lines.h"
#include "tests/plant_io/plant_demo.h"
#include "tests/road/peer_process.h"

namespace road {

namespace fs = std::filesystem;

inline std::string file_text(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Replaces the whole line that starts with the key.
inline void set_line(const fs::path& p, const std::string& key, const std::string& line) {
  std::string text = file_text(p);
  const size_t at = text.find("\n" + key);
  ASSERT_NE(at, std::string::npos) << p << " " << key;
  const size_t end = text.find('\n', at + 1);
  text.replace(at + 1, end - at - 1, line);
  std::ofstream(p, std::ios::binary) << text;
}

// Takes the rows out of an item file's table, which is then its key's line
// and its three rules alone.
inline void empty_table(std::string& text, const std::string& key) {
  const size_t rows = text.find('\n', text.find("\n" + key) + 1) + 1;
  size_t end = rows;
  for (int rule = 0; rule < 3; rule++) end = text.find('\n', text.find("-----", end)) + 1;
  text.erase(rows, end - rows);
}

// A port no one listens on at the moment.
inline int free_tcp_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

// Runs the program as a process of its own, one that ends as the program
// does; true when that run ended without a failure. What it printed is
// written out before it ends.
// The run's exit code, or -1 when it ended otherwise.
inline int run_in_a_process(const std::function<int()>& run) {
  const pid_t program = fork_with_windows();
  if (program == 0) {
    const int status = run();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
  }
  int status = -1;
  return waitpid(program, &status, 0) == program && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
inline bool run_as_a_process(const std::function<int()>& run) { return run_in_a_process(run) == 0; }

// One telegram as the plant peer recorded it, and its sub-messages.
struct Sub {
  std::string type, line_in, line_out, barcode, capacity, so_far, pall_id;
};
struct Telegram {
  std::string header;
  std::vector<Sub> subs;
};

inline std::string trimmed(const std::string& s) {
  const size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

inline std::vector<Telegram> recorded_telegrams(const fs::path& record) {
  std::vector<Telegram> out;
  std::istringstream in(file_text(record));
  for (std::string line; std::getline(in, line);) {
    if (line.size() != 1020) continue;
    Telegram t;
    t.header = line.substr(0, 20);
    const int count = std::stoi(line.substr(16, 2));
    for (int i = 0; i < count; i++) {
      const std::string s = line.substr(20 + 100 * i, 100);
      t.subs.push_back({trimmed(s.substr(0, 8)), s.substr(8, 2), s.substr(10, 2),
                        trimmed(s.substr(12, 35)), s.substr(47, 2), s.substr(49, 2),
                        trimmed(s.substr(51, 30))});
    }
    out.push_back(t);
  }
  return out;
}

class RoadCell {
 public:
  RoadCell() {
    fs::create_directories(demo.root / "robot");
    record = demo.root / "plant_received.txt";
  }

  // The peers, then the copy's items pointed at them.
  void start_peers() {
    ASSERT_TRUE(start_controller());
    ASSERT_TRUE(start_plc());
    plant_port = free_tcp_port();
    ASSERT_TRUE(start_plant());
    const fs::path setup = demo.root / "APP_DATA" / "Setups" / "Default.txt";
    set_line(setup, "Online:", "Online: On");
    set_line(demo.app() / "Robots" / "Robot_1.txt", "Ethernet_IP:",
             "Ethernet_IP: 127.0.0.1:" + std::to_string(robot_port));
    set_line(demo.app() / "Ethernets" / "PLC_Link.txt", "Ethernet_Port:",
             "Ethernet_Port: " + std::to_string(plc_port));
    set_line(demo.app() / "Ethernets" / "Plant_Server.txt", "Ethernet_Port:",
             "Ethernet_Port: " + std::to_string(plant_port));
    setenv("TRUSK_LOCAL_BASE_PORT", "0", 1);
  }
  // The robot of a running cell is in play mode (its master job at the
  // cursor); a restarted controller keeps the memory of its folder.
  bool start_controller() {
    const fs::path state = demo.root / "robot" / "state.txt";
    if (!fs::exists(state)) std::ofstream(state) << "MODE 2\n";
    std::vector<std::string> args{ROBOT_CONTROLLER, "--udp-port",
                                  robot_port ? std::to_string(robot_port) : "0", "--folder",
                                  (demo.root / "robot").string()};
    args.insert(args.end(), play.begin(), play.end());
    if (!controller.start(args)) return false;
    const std::string ready = controller.wait_line("PORT ");
    if (ready.empty()) return false;
    robot_port = std::stoi(ready.substr(5));
    return true;
  }
  bool start_plc() {
    if (!plc.start({PLC_SERVER, "--port", plc_port ? std::to_string(plc_port) : "0", "--registers",
                    "300"}))
      return false;
    const std::string ready = plc.wait_line("PORT ");
    if (ready.empty()) return false;
    plc_port = std::stoi(ready.substr(5));
    return true;
  }
  bool start_plant() {
    std::vector<std::string> args{PLANT_PEER, "--port", std::to_string(plant_port), "--record", record.string()};
    args.insert(args.end(), plant_options.begin(), plant_options.end());
    return plant.start(args);
  }

  // The program's start-up on the copy, its main window shown. The
  // library's clock counts from this start, as from a program's first
  // reading: the robot watchdog's first scan waits its period from the
  // start, so its reads fall where they fall in a program's run and not
  // where the clock of the cases before puts them.
  void start_program() {
    stopwatch(0);
    demo.start(true);
  }

  // One main-loop tick through the main window's timer, then the window
  // events it caused.
  void tick(int interval_ms = LOOP_INTERVAL_MS) {
    front->Timer1->Interval = interval_ms;
    front->Timer1Timer(front->Timer1);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  // Ticks until the condition holds; false when it did not within the limit
  // of ticks.
  bool tick_until(const std::function<bool()>& done, int ticks = 2000,
                  int interval_ms = LOOP_INTERVAL_MS) {
    for (int i = 0; i < ticks; i++) {
      if (done()) return true;
      tick(interval_ms);
    }
    return done();
  }

  // Ticks, at most one a millisecond, until the condition holds or the
  // time is up: for what the peers do at their own pace (the controller's
  // counting), never for the program's periodic tasks.
  bool tick_paced_until(const std::function<bool()>& done, int limit_ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > limit_ms) return false;
      QElapsedTimer one;
      one.start();
      tick();
      if (one.elapsed() < 1) poll(nullptr, 0, 1);
    }
    return true;
  }

  std::string robot_state() { return file_text(demo.root / "robot" / "state.txt"); }
  std::string robot_job(const std::string& name) {
    return file_text(demo.root / "robot" / "JOBS" / (name + ".JBI"));
  }
  std::vector<std::string> robot_state_lines(const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(robot_state());
    for (std::string l; std::getline(in, l);)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

  // A box read by entry e (0, 1, 2 quality control): its id, barcode and
  // destination in the PLC's registers.
  void scan_box(int entry, int id, const std::string& barcode, int destination) {
    EXPECT_EQ(plc.ask("text " + std::to_string(51 + 26 * entry) + " 12 " + barcode, "OK"), "OK");
    EXPECT_EQ(plc.ask("set " + std::to_string(164 + entry) + " " + std::to_string(destination), "OK"), "OK");
    EXPECT_EQ(plc.ask("set " + std::to_string(50 + 26 * entry) + " " + std::to_string(id), "OK"), "OK");
  }
  int plc_register(int r) {
    const std::string v = plc.ask("get " + std::to_string(r), "VALUES");
    return v.size() > 7 ? std::stoi(v.substr(7)) : -1;
  }

  // The controller's counting of the running job (see start_controller).
  std::vector<std::string> play;
  // The plant peer's own options (see start_plant).
  std::vector<std::string> plant_options;
  plant_test::PlantDemo demo;
  Peer controller, plc, plant;
  int robot_port = 0, plc_port = 0, plant_port = 0;
  fs::path record;
};

}  // namespace road
