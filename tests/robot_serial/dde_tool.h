// The client tool playing the vision program on the main window's DDE
// conversation: run as its own process while the program polls its input,
// as the DDE task does between the tool's messages. Tests that use it
// define DDE_CLIENT (the tool's path) and depend on the tool's target.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "app/robot/dde_link.h"
#include "app/shell/front.h"
#include "shared/stopwatch.h"

namespace dde_tool {

struct Tool {
  int code;  // the tool's exit code; -1 when it did not end in time
  std::string out;
};

inline TDdeServerConv* conv() { return front->DdeServerConv1; }

// Polls the input until the test's condition holds; false after ms.
inline bool poll_until(const std::function<bool()>& done, int ms = 5000) {
  const double until = sys_time_ms() + ms;
  while (!done()) {
    if (sys_time_ms() > until) return false;
    poll_dde_input();
    usleep(1000);
  }
  return true;
}

// Runs the tool with its arguments (options first) and the conversation's
// socket, service, topic and a 2000 ms time-out unless given, polling the
// input and calling each_poll after every poll until the tool ends.
inline Tool run(std::vector<std::string> args, const std::function<void()>& each_poll = {}) {
  // The conversation listens before the tool connects: a tool that finds no
  // socket gives up at once.
  conv()->Listen();
  std::vector<std::string> all = {DDE_CLIENT};
  while (!args.empty() && args[0].rfind("--", 0) == 0) {
    all.insert(all.end(), args.begin(), args.begin() + 2);
    args.erase(args.begin(), args.begin() + 2);
  }
  for (const char* o : {"--socket", "--service", "--topic", "--timeout"}) {
    bool given = false;
    for (const std::string& a : all) given |= a == o;
    if (given) continue;
    all.push_back(o);
    all.push_back(std::string(o) == "--socket"    ? conv()->SocketPath
                  : std::string(o) == "--service" ? std::string(program_invocation_short_name)
                  : std::string(o) == "--topic"   ? conv()->Topic()
                                                  : std::string("2000"));
  }
  all.insert(all.end(), args.begin(), args.end());
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {-1, ""};
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(out[1], 1);
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  Tool t{-1, ""};
  const double until = sys_time_ms() + 5000;
  int status = 0;
  while (sys_time_ms() < until) {
    poll_dde_input();
    if (each_poll) each_poll();
    char buffer[256];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) t.out.append(buffer, n);
    if (waitpid(pid, &status, WNOHANG) == pid) {
      while ((n = read(out[0], buffer, sizeof buffer)) > 0) t.out.append(buffer, n);
      t.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    usleep(1000);
  }
  if (t.code == -1 && waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(out[0]);
  // The tool's end of the conversation is closed once it has ended: the
  // next poll drops its client, so its advised items count no more.
  poll_dde_input();
  if (!t.out.empty() && t.out.back() == '\n') t.out.pop_back();
  return t;
}

// The vision program answering the next request: the tool waits for a
// change of the output item and pokes the reply into the input item. The
// request is made (publish) only once the tool has asked to be told of the
// output's changes; a request made earlier would never reach it. Returns
// the request the tool saw, or "" when the exchange failed.
inline std::string answer_next(const std::string& reply, const std::function<void()>& publish) {
  // A tool that has ended may still be counted until its client is dropped.
  if (!poll_until([] { return conv()->AdviseCount() == 0; })) return "";
  bool published = false;
  Tool t = run({"answer", "DdeServerItem1", "DdeServerItem2", reply}, [&] {
    if (published || conv()->AdviseCount() == 0) return;
    published = true;
    publish();
  });
  return t.code == 0 && published ? t.out : "";
}

}  // namespace dde_tool

