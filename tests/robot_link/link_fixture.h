// Test harness for the host-control link: a temporary working folder with
// the job and log folders beside it, the simulated controller as a child
// process (over UDP on 127.0.0.1 or a socat pseudo-terminal pair), and the
// host callbacks a program gives the driver table.
#pragma once

#include <fcntl.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "robot_link/trusk.h"

namespace link_test {

inline double clock_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

inline std::vector<std::string>& trace_lines() {
  static std::vector<std::string> lines;
  return lines;
}

inline int serial_fd = -1;
inline int trace_on = 1;

inline void log_line(int kind, const char* text) {
  trace_lines().push_back(std::to_string(kind) + ":" + text);
}
inline void feedback(int, const char*) {}
inline int write_char(int, int c) {
  const unsigned char b = static_cast<unsigned char>(c);
  for (int tries = 0; tries < 1000; tries++) {
    if (write(serial_fd, &b, 1) == 1) return 1;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return 0;
}
inline int read_char(int, char* out) {
  unsigned char b;
  if (serial_fd >= 0 && read(serial_fd, &b, 1) == 1) {
    *out = static_cast<char>(b);
    return 1;
  }
  return 0;
}

inline bool traced(const std::string& part) {
  for (const std::string& l : trace_lines())
    if (l.find(part) != std::string::npos) return true;
  return false;
}

inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

inline bool file_exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// An INFORM-like job text of the given number of lines.
inline std::string job_text(const std::string& name, int lines) {
  std::string t = "/JOB\r\n//NAME " + name + "\r\n//POS\r\n///NPOS 0,0,0,0,0,0\r\nNOP\r\n";
  for (int i = 0; i < lines; i++) t += "MOVJ VJ=50.00 PL=0 ' line " + std::to_string(i) + "\r\n";
  return t + "END\r\n";
}

// A child process with its stdout on a pipe; killed on destruction.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { stop(); }

  bool start(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      // The child goes when the test does, even when the test is killed.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
    return pid_ > 0;
  }

  // The first line the child prints, waiting up to the limit.
  std::string first_line(int limit_ms = 20000) {
    std::string line;
    const double until = clock_ms() + limit_ms;
    while (clock_ms() < until) {
      char c;
      fd_set set;
      FD_ZERO(&set);
      FD_SET(out_, &set);
      timeval tv{0, 100000};
      if (select(out_ + 1, &set, nullptr, nullptr, &tv) <= 0) continue;
      if (read(out_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }

  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (out_ >= 0) close(out_);
    out_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

enum class Transport { udp, serial };

// One link to one simulated controller, with a fresh working folder.
class Link {
 public:
  explicit Link(Transport t) : transport(t) {}
  ~Link() {
    controller.stop();
    socat.stop();
    if (serial_fd >= 0) close(serial_fd);
    serial_fd = -1;
    if (!root.empty()) {
      if (chdir("/") != 0) {
      }
      std::system(("rm -rf '" + root + "'").c_str());
    }
  }

  // Starts the controller with the extra arguments; 0 on success.
  // The working folder "work" with "logs", "mdown" and "MUP" beside it, and
  // the controller's memory folder "robot".
  bool prepare() {
    if (!root.empty()) return true;
    std::string tmpl = (std::filesystem::temp_directory_path() / "trusk_test_XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return false;
    root = tmpl;
    setenv("TRUSK_LOCAL_BASE_PORT", "0", 1);
    for (const char* d : {"/work", "/logs", "/mdown", "/MUP", "/robot"})
      mkdir((root + d).c_str(), 0755);
    return chdir((root + "/work").c_str()) == 0;
  }

  bool start(const std::vector<std::string>& extra = {}) {
    if (!prepare()) return false;
    std::vector<std::string> args{ROBOT_CONTROLLER, "--folder", root + "/robot"};
    if (transport == Transport::udp) {
      args.insert(args.end(), {"--udp-port", "0"});
    } else {
      const std::string host = root + "/host.pty", robot = root + "/robot.pty";
      if (!socat.start({"/usr/bin/socat", "pty,raw,echo=0,link=" + host,
                        "pty,raw,echo=0,link=" + robot}))
        return false;
      const double until = clock_ms() + 20000;
      while (!(file_exists(host) && file_exists(robot)) && clock_ms() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      serial_fd = open(host.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      if (serial_fd < 0) return false;
      termios tio{};
      tcgetattr(serial_fd, &tio);
      cfmakeraw(&tio);
      tcsetattr(serial_fd, TCSANOW, &tio);
      args.insert(args.end(), {"--serial", robot});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    if (!controller.start(args)) return false;
    const std::string ready = controller.first_line();
    if (transport == Transport::udp) {
      if (ready.rfind("PORT ", 0) != 0) return false;
      address = "127.0.0.1:" + ready.substr(5);
    } else if (ready != "READY") {
      return false;
    }
    fill_table();
    return true;
  }

  void fill_table() {
    std::memset(&table, 0, sizeof table);
    table.trace_switch = &trace_on;
    table.time_fn = clock_ms;
    table.log_fn = log_line;
    table.feedback_fn = feedback;
    table.write_char_fn = write_char;
    table.read_char_fn = read_char;
    Trusk_Feedbacks(&table);
  }

  // Opens robot 0's link over the chosen transport.
  int connect() {
    if (transport == Transport::udp) {
      const int err = table.set_address(0, address.c_str());
      if (err) return err;
      return table.connect_ethernet(0, address.c_str());
    }
    return table.use_serial(0, 1, 9600, 8, 1.0f, 0);
  }

  std::string robot_state() { return read_file(root + "/robot/state.txt"); }
  std::string robot_job(const std::string& name) {
    return read_file(root + "/robot/JOBS/" + name + ".JBI");
  }
  // Gives the controller's folder a state before it starts.
  void preset(const std::string& state_lines) {
    prepare();
    write_file(root + "/robot/state.txt", state_lines);
  }

  Transport transport;
  std::string root, address;
  sPass_To_Dll table{};
  Child controller, socat;
};

}  // namespace link_test
