// The program stopped by a signal, as a display-less demo is stopped (Ctrl+C
// in its terminal, SIGTERM from a service manager, SIGHUP when its terminal
// goes): the program itself, started as a process of its own on a copy of
// the demo against its peers, ends as closing its main window ends it. The
// exit functions run once (the robot's link closed, the box-tracking files
// and the PLC's register list written, the PLC told "OK to Run" 0) and the
// process ends with status 0.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "app/program/program.h"
#include "tests/road/road_cell.h"

namespace {

using namespace road;

class StopSignal : public ::testing::TestWithParam<int> {
 protected:
  // The program on the copy, with the offscreen platform as on a machine
  // without a display.
  pid_t start_program() {
    const fs::path bin = cell.demo.root / "bin";
    const pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (chdir(bin.c_str()) != 0) _exit(126);
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execl(DUROVAZOD_PROGRAM, DUROVAZOD_PROGRAM, static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
  // The program's status once it ended within the limit; -1 when it did not.
  static int ended(pid_t pid, int limit_ms) {
    QElapsedTimer t;
    t.start();
    int status = 0;
    while (t.elapsed() < limit_ms) {
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
      usleep(20000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  int plc_register_within(int r, int value, int limit_ms) {
    QElapsedTimer t;
    t.start();
    int v = -1;
    while (t.elapsed() < limit_ms && (v = cell.plc_register(r)) != value) usleep(50000);
    return v;
  }
  RoadCell cell;
};

TEST_P(StopSignal, EndsTheProgramAsItsExitDoes) {
  const int signal = GetParam();
  cell.start_peers();
  const pid_t program = start_program();
  ASSERT_GT(program, 0);
  ASSERT_FALSE(cell.plc.wait_line("CONNECTED", 30000).empty()) << "the program polls the PLC";
  ASSERT_FALSE(cell.plant.wait_line("CONNECTED", 30000).empty()) << "the plant is connected";
  ASSERT_FALSE(cell.controller.wait_line("CONNECTED", 30000).empty()) << "the robot is connected";
  ASSERT_EQ(plc_register_within(0, 1, 10000), 1) << "OK to Run";
  // A box in transit: read at entry 1 for line 1 and echoed by the program.
  cell.scan_box(0, 777, "IN_TRANSIT_777", 1);
  ASSERT_EQ(plc_register_within(20, 777, 10000), 777);

  ASSERT_EQ(kill(program, signal), 0);
  EXPECT_EQ(ended(program, 20000), 0) << "the program ended by itself with status 0";

  const fs::path misc = cell.demo.root / "bin" / "Misc_Vars";
  EXPECT_EQ(file_text(misc / "Boxs_In_Transit.txt"), "Box:777:IN_TRANSIT_777:1:0\n");
  EXPECT_TRUE(fs::exists(misc / "Boxs_On_Line_Tip.txt"));
  EXPECT_EQ(file_text(misc / "Durovazod_Line_Info.txt").rfind("Robot_Line_Info:0:", 0), 0u);
  EXPECT_NE(file_text(misc / "Plant_PLC Registers.txt").find("Register:20:<Scan 1 Seen ID>:777"), std::string::npos)
      << "the PLC's register list";
  EXPECT_EQ(cell.plc_register(0), 0) << "the PLC was told the cell stopped";
  EXPECT_FALSE(cell.controller.wait_line("CLOSED").empty()) << "the robot's link closed";
  EXPECT_EQ(cell.controller.count_of("CLOSED"), 1) << "the exit functions ran once";
  EXPECT_FALSE(cell.plc.wait_line("CLOSED").empty()) << "the PLC's link closed";
  EXPECT_FALSE(cell.plant.wait_line("CLOSED").empty()) << "the plant's link closed";
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGINT    ? "SIGINT"
                                              : info.param == SIGTERM ? "SIGTERM"
                                                                      : "SIGHUP");
                         });

// A question open at start-up: the user the command line names must give
// his code, or the set-up it names is not stored and the engineer is asked
// for a new one. The program's own entry runs in a process of its own on
// the copy; the first modal window it opens is told on a pipe by its
// title, and the stop signal is sent while it is open.
struct Start_Question {
  const char* name;
  std::vector<std::string> words;  // after the program's name
  bool application;                // the application (its PLC, its lines) is loaded
  const char* title;               // of the question's window
};

void PrintTo(const Start_Question& question, std::ostream* out) { *out << question.name; }

class StopSignalAtQuestion : public ::testing::TestWithParam<Start_Question> {
 protected:
  pid_t start_program(int told) {
    const pid_t pid = fork_with_windows();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    cell.demo.enter_and_forget_start_before();
    splash_ticks = 0;
    start_up_done = 0;
    str_set(startup_setup_name, "Default", sizeof startup_setup_name);
    startup_operator_name[0] = 0;
    auto* watch = new QTimer(qApp);
    QObject::connect(watch, &QTimer::timeout, [told, watch] {
      QWidget* open = QApplication::activeModalWidget();
      if (!open || !open->isVisible()) return;
      const std::string line = open->windowTitle().toStdString() + "\n";
      [[maybe_unused]] const ssize_t n = write(told, line.data(), line.size());
      watch->stop();
    });
    watch->start(20);
    std::vector<std::string> words{DUROVAZOD_PROGRAM};
    words.insert(words.end(), GetParam().words.begin(), GetParam().words.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int status = run_program(static_cast<int>(words.size()), argv.data());
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
  }
  // The title of the window told, empty when none was within the limit.
  static std::string told_title(int fd, int limit_ms) {
    std::string text;
    QElapsedTimer t;
    t.start();
    while (text.find('\n') == std::string::npos && t.elapsed() < limit_ms) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char bytes[256];
      const ssize_t n = read(fd, bytes, sizeof bytes);
      if (n <= 0) break;
      text.append(bytes, static_cast<size_t>(n));
    }
    return text.substr(0, text.find('\n'));
  }
  RoadCell cell;
};

TEST_P(StopSignalAtQuestion, EndsTheProgramWithItsExitFunctions) {
  const Start_Question& question = GetParam();
  cell.start_peers();
  const fs::path misc = cell.demo.root / "bin" / "Misc_Vars";
  for (const char* name : {"Boxs_In_Transit.txt", "Boxs_On_Line_Tip.txt", "Durovazod_Line_Info.txt"})
    fs::remove(misc / name);
  int told[2];
  ASSERT_EQ(pipe(told), 0);
  const pid_t program = start_program(told[1]);
  ASSERT_GT(program, 0);
  close(told[1]);
  const std::string title = told_title(told[0], 60000);
  close(told[0]);
  ASSERT_EQ(title, question.title) << "the question opened";

  QElapsedTimer stopping;
  stopping.start();
  ASSERT_EQ(kill(program, SIGTERM), 0);
  int status = 0;
  while (stopping.elapsed() < 5000 && waitpid(program, &status, WNOHANG) != program) usleep(20000);
  const bool ended = stopping.elapsed() < 5000;
  if (!ended) {
    kill(program, SIGKILL);
    waitpid(program, &status, 0);
  }
  ASSERT_TRUE(ended) << "the program ended within 5 s of the signal, \"" << title << "\" open";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  if (question.application) {
    EXPECT_TRUE(fs::exists(misc / "Boxs_In_Transit.txt"));
    EXPECT_TRUE(fs::exists(misc / "Boxs_On_Line_Tip.txt"));
    EXPECT_EQ(file_text(misc / "Durovazod_Line_Info.txt").rfind("Robot_Line_Info:0:", 0), 0u);
    EXPECT_EQ(cell.plc_register(0), 0) << "the PLC is not left told \"OK to Run\"";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Questions, StopSignalAtQuestion,
    ::testing::Values(Start_Question{"UserCode", {"op", "=", "Technician"}, true, "Log On - Technician"},
                      Start_Question{"NewSetup", {"setup", "=", "New"}, false, "New"}),
    [](const ::testing::TestParamInfo<Start_Question>& info) { return std::string(info.param.name); });

}  // namespace
