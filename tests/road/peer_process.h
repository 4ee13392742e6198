// A peer of the cell run as a process of its own: its standard input and
// output on pipes, its lines read as they come (never longer than a limit),
// commands written one a line. Killed when the test ends, also when the
// test itself is killed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <string>
#include <vector>

namespace road {

class Peer {
 public:
  Peer() = default;
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  ~Peer() { kill_now(); }

  bool start(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(in[0], 0);
      dup2(out[1], 1);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
    fcntl(from_, F_SETFL, O_NONBLOCK);
    signal(SIGPIPE, SIG_IGN);
    return pid_ > 0;
  }

  // Every whole line the peer printed since the last call, in order.
  std::vector<std::string> lines() {
    char buf[4096];
    for (ssize_t n; (n = read(from_, buf, sizeof buf)) > 0;) pending_.append(buf, n);
    std::vector<std::string> out;
    for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
      out.push_back(pending_.substr(0, end));
      pending_.erase(0, end + 1);
    }
    for (const std::string& l : out) seen_.push_back(l);
    return out;
  }
  // Every line printed so far.
  const std::vector<std::string>& seen() {
    lines();
    return seen_;
  }
  int count_of(const std::string& line) {
    int n = 0;
    for (const std::string& l : seen())
      if (l == line) n++;
    return n;
  }

  // Waits (without running the cell) for a line starting with the prefix
  // that no earlier wait took; the line, or "" when the time is up.
  std::string wait_line(const std::string& prefix, int limit_ms = 10000) {
    QElapsedTimer t;
    t.start();
    for (;;) {
      lines();
      used_.resize(seen_.size(), false);
      for (size_t i = 0; i < seen_.size(); i++)
        if (!used_[i] && seen_[i].rfind(prefix, 0) == 0) {
          used_[i] = true;
          return seen_[i];
        }
      if (t.elapsed() > limit_ms) return "";
      pollfd p{from_, POLLIN, 0};
      poll(&p, 1, 20);
    }
  }
  // Sends a command and waits for its answer, the line that starts with
  // the prefix.
  std::string ask(const std::string& command, const std::string& answer_prefix) {
    tell(command);
    return wait_line(answer_prefix);
  }
  void tell(const std::string& command) {
    const std::string line = command + "\n";
    if (write(to_, line.data(), line.size()) < 0) {
    }
  }

  void kill_now() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    for (int* fd : {&to_, &from_})
      if (*fd >= 0) close(*fd);
    to_ = from_ = -1;
    pending_.clear();
    seen_.clear();
    used_.clear();
  }
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string pending_;
  std::vector<std::string> seen_;
  std::vector<bool> used_;
};

}  // namespace road
