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
#include <algorithm>
#include <cstdio>

#include "app/program/program.h"
#include "tests/road/road_cell.h"

namespace {

using namespace road;

// The program itself, started as a process of its own on the copy.
class Started_Program {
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

class StopSignal : public ::testing::TestWithParam<int>, public Started_Program {};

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

// A long load at start-up: a store of many item files (a group of a font
// item's copies), the signal sent while the program has that group's folder
// open. The load stops between two files and the start-up steps left are
// not run: the program ends within 5 s, never connects its peers, and the
// files its exit functions write (the box tracking of the run before) and
// the store's files stay as they were.
class StopSignalInALoad : public ::testing::Test, public Started_Program {
 protected:
  static constexpr int FONT_COPIES = 60000;
  // Whether one of the process's open files is the folder.
  static bool has_open(pid_t pid, const fs::path& folder) {
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
      std::error_code gone;
      if (fs::read_symlink(fd.path(), gone) == folder) return true;
    }
    return false;
  }
  static std::vector<std::string> names_under(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(StopSignalInALoad, EndsTheProgramWithinFiveSecondsAndLeavesItsFilesAsTheyWere) {
  cell.start_peers();
  const fs::path fonts = fs::canonical(cell.demo.app() / "Fonts");
  const std::string font = file_text(fonts / "Default.txt");
  ASSERT_FALSE(font.empty());
  for (int i = 0; i < FONT_COPIES; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "Font_%05d.txt", i);
    std::ofstream(fonts / name, std::ios::binary) << font;
  }
  const fs::path misc = cell.demo.root / "bin" / "Misc_Vars";
  fs::create_directories(misc);
  const std::vector<std::pair<std::string, std::string>> left_before = {
      {"Boxs_In_Transit.txt", "Box:777:IN_TRANSIT_777:1:0\n"},
      {"Boxs_On_Line_Tip.txt", "Box:0:778:ON_TIP_778\n"},
      {"Durovazod_Line_Info.txt", "Robot_Line_Info:1:\n"}};
  for (const auto& [name, text] : left_before) std::ofstream(misc / name, std::ios::binary) << text;
  const std::vector<std::string> store_before = names_under(cell.demo.root / "APP_DATA");

  const pid_t program = start_program();
  ASSERT_GT(program, 0);
  QElapsedTimer loading;
  loading.start();
  bool reading = false;
  while (!(reading = has_open(program, fonts)) && loading.elapsed() < 120000 && waitpid(program, nullptr, WNOHANG) == 0)
    usleep(1000);
  if (!reading) kill(program, SIGKILL);
  ASSERT_TRUE(reading) << "the program read the large group";

  QElapsedTimer stopping;
  stopping.start();
  ASSERT_EQ(kill(program, SIGTERM), 0);
  const int status = ended(program, 5000);
  EXPECT_EQ(status, 0) << "the program ended by itself within 5 s of the signal, with status 0 ("
                       << stopping.elapsed() << " ms)";

  for (const auto& [name, text] : left_before) EXPECT_EQ(file_text(misc / name), text) << name;
  EXPECT_EQ(names_under(cell.demo.root / "APP_DATA"), store_before) << "no file made or left in the store";
  EXPECT_EQ(file_text(fonts / "Font_00000.txt"), font);
  EXPECT_EQ(cell.plc.count_of("CONNECTED"), 0) << "the start-up went no further than the store";
  EXPECT_EQ(cell.controller.count_of("CONNECTED"), 0);
}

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
  long plc_requests() {
    const std::string v = cell.plc.ask("requests", "REQUESTS");
    return v.size() > 9 ? std::stol(v.substr(9)) : -1;
  }
  RoadCell cell;
};

TEST_P(StopSignalAtQuestion, EndsTheProgramWithItsExitFunctions) {
  const Start_Question& question = GetParam();
  cell.start_peers();
  const fs::path misc = cell.demo.root / "bin" / "Misc_Vars";
  for (const char* name : {"Boxs_In_Transit.txt", "Boxs_On_Line_Tip.txt", "Durovazod_Line_Info.txt",
                           "Plant_PLC Registers.txt"})
    fs::remove(misc / name);
  // The PLC as a cell killed while running left it: told "OK to Run".
  ASSERT_EQ(cell.plc.ask("set 0 1", "OK"), "OK");
  int told[2];
  ASSERT_EQ(pipe(told), 0);
  const pid_t program = start_program(told[1]);
  ASSERT_GT(program, 0);
  close(told[1]);
  const std::string title = told_title(told[0], 60000);
  close(told[0]);
  ASSERT_EQ(title, question.title) << "the question opened";
  long requests_before = 0;
  if (question.application) {
    ASSERT_FALSE(cell.plc.wait_line("CONNECTED", 30000).empty()) << "the start-up opened the PLC's link";
    ASSERT_EQ(cell.plc_register(0), 1) << "nothing was written to the PLC before the signal";
    requests_before = plc_requests();
  }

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
    // What the exit functions said to the PLC stand-in, never polled yet:
    // "OK to Run" 0, and then the link closed.
    EXPECT_EQ(cell.plc_register(0), 0) << "the exit functions told the PLC the cell stopped";
    EXPECT_GT(plc_requests(), requests_before) << "requests the PLC answered after the signal";
    EXPECT_FALSE(cell.plc.wait_line("CLOSED").empty()) << "the PLC's link closed";
  } else {
    EXPECT_EQ(cell.plc_register(0), 1) << "no application, no PLC link: nothing told";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Questions, StopSignalAtQuestion,
    ::testing::Values(Start_Question{"UserCode", {"op", "=", "Technician"}, true, "Log On - Technician"},
                      Start_Question{"NewSetup", {"setup", "=", "New"}, false, "New"}),
    [](const ::testing::TestParamInfo<Start_Question>& info) { return std::string(info.param.name); });

}  // namespace
