// A pair of connected pseudo-terminals made by socat, as a serial cable
// between two programs. The ends appear as links in a folder of their own.
#pragma once

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shared/stopwatch.h"

class SerialPair {
 public:
  SerialPair() {
    std::string folder = (std::filesystem::temp_directory_path() / "kelvo_ptyXXXXXX").string();
    if (!mkdtemp(folder.data())) return;
    folder_ = folder;
    a_ = folder_ + "/a";
    b_ = folder_ + "/b";
    start();
  }
  ~SerialPair() {
    stop();
    unlink(a_.c_str());
    unlink(b_.c_str());
    rmdir(folder_.c_str());
  }
  SerialPair(const SerialPair&) = delete;
  SerialPair& operator=(const SerialPair&) = delete;

  bool ready() const { return ready_; }
  // Pulls the adapter: socat ends, both terminals hang up, and the links go
  // with them. A link left behind would name a terminal number the system
  // gives the next pseudo-terminal made, often another test program's when
  // tests run side by side, and a port opened again on it would write there.
  void cut() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    unlink(a_.c_str());
    unlink(b_.c_str());
  }
  // Makes a new pair under the same links (new terminals), as an adapter
  // put back.
  bool remake() {
    cut();
    start();
    return ready_;
  }
  const char* a() const { return a_.c_str(); }
  const char* b() const { return b_.c_str(); }

 private:
  void start() {
    ready_ = false;
    std::string end_a = "pty,raw,echo=0,link=" + a_;
    std::string end_b = "pty,raw,echo=0,link=" + b_;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      execlp("socat", "socat", end_a.c_str(), end_b.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    double until = sys_time_ms() + 10000;
    struct stat st {};
    while (sys_time_ms() < until) {
      if (stat(a_.c_str(), &st) == 0 && stat(b_.c_str(), &st) == 0) {
        ready_ = true;
        break;
      }
      usleep(10000);
    }
  }
  void stop() {
    if (pid_ > 0) {
      // socat ends on SIGTERM; should it not within two seconds (its
      // handler can stall on a lock it interrupted), it is killed, so a
      // test never waits for it for ever.
      kill(pid_, SIGTERM);
      const double until = sys_time_ms() + 2000;
      while (waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (sys_time_ms() > until) {
          kill(pid_, SIGKILL);
          waitpid(pid_, nullptr, 0);
          break;
        }
        usleep(5000);
      }
    }
    pid_ = -1;
  }
  pid_t pid_ = -1;
  bool ready_ = false;
  std::string folder_, a_, b_;
};
