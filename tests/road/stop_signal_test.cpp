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

#include <QElapsedTimer>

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

}  // namespace
