// The tray application's start-up, as the program starts it on a cell: the
// batches listed by their limits with the trace lines of each, the front
// page as the first screen opened, the menu, the serial link opened for the
// serial makes of robot 0 only (on the simulated serial robot), and the
// Start caption made of the first three characters of its text.
#include <gtest/gtest.h>

#include <cstring>

#include "app/pick_place/pp_start.h"
#include "app/robot/robot_serial_link.h"
#include "app/shell/start_steps.h"
#include "platform/vcl/system_beep.h"
#include "platform/win/com_devices.h"
#include "shared/periodic_tasks.h"
#include "tests/pick_place/run/tray_cell.h"
#include "tests/robot_serial/serial_fixture.h"

namespace {

using namespace tray_test;

// One batch with its expected outcome: whether the start-up lists it, and its trace lines. The
// lines are compared in full and in order, so a missing, extra or reordered line fails, also for a
// batch that isn't listed.
struct Limits_Case {
  Batch batch;
  bool listed;
  std::vector<std::string> traces;  // the start-up's lines of this batch
};

// The last four fields of a batch appear in its traces as MaxT, MaxP, NumT and NumP. A limit of 0
// is no limit: 500 parts against MaxP 0 stay listed. A limit is reached at equality, as 10 parts
// of 10. With both limits reached only the parts line is traced, 9 against 8. A limit of -1 counts
// as set, so 0 trays already reach it. Empty or non-numeric text reads as 0.
const std::vector<Limits_Case> limits_cases = {
    {{"Parts_Reached", "Bracket", "0", "10", "0", "10"}, false,
     {"BAT Parts_Reached", "MaxT =0", "MaxP =10", "NumT =0", "NumP =10", "Over Li Parts =10"}},
    {{"No_Part_Limit", "Bracket", "0", "0", "0", "500"}, true,
     {"BAT No_Part_Limit", "MaxT =0", "MaxP =0", "NumT =0", "NumP =500"}},
    {{"Trays_Reached", "Bracket", "2", "10", "2", "3"}, false,
     {"BAT Trays_Reached", "MaxT =2", "MaxP =10", "NumT =2", "NumP =3", "Over Li Trays =2"}},
    {{"Both_Reached", "Cover", "4", "8", "5", "9"}, false,
     {"BAT Both_Reached", "MaxT =4", "MaxP =8", "NumT =5", "NumP =9", "Over Li Parts =9"}},
    {{"Negative_Limit", "Cover", "-1", "0", "0", "0"}, false,
     {"BAT Negative_Limit", "MaxT =-1", "MaxP =0", "NumT =0", "NumP =0", "Over Li Trays =0"}},
    {{"Empty_Fields", "Cover", "", "abc", "", ""}, true,
     {"BAT Empty_Fields", "MaxT =0", "MaxP =0", "NumT =0", "NumP =0"}},
};

// The start-up's trace lines from "BAT <name>" up to the next "BAT" line or
// the first line of another kind.
std::vector<std::string> batch_traces(const std::string& name) {
  const std::vector<std::string> all = trace_texts();
  std::vector<std::string> out;
  // The whole line must match, so a batch whose name merely begins with this one isn't taken for
  // it.
  auto at = std::find(all.begin(), all.end(), "BAT " + name);
  // A batch without a heading gives an empty list, which no case expects, so it shows as a
  // failure.
  if (at == all.end()) return out;
  out.push_back(*at);
  // Steps past the batch's own heading first, otherwise the "BAT " test would end the loop at
  // once.
  for (++at; at != all.end() && at->rfind("BAT ", 0) != 0; ++at) {
    const bool batch_line = at->rfind("Max", 0) == 0 || at->rfind("Num", 0) == 0 || at->rfind("Over Li", 0) == 0;
    if (!batch_line) break;
    out.push_back(*at);
  }
  return out;
}

// Compares the list with the order of the batch ring and not with the order of the table, since
// the ring decides what order the entries take.
TEST(TrayStartup, ListsTheBatchesWithinTheirLimitsInRingOrderWithTheirTraces) {
  Tray_Cell cell;
  std::vector<Batch> batches;
  for (const Limits_Case& c : limits_cases) batches.push_back(c.batch);
  cell.batches = batches;
  start_tray_cell(cell);
  // Both checks must stop the test: the first tab entry is only meaningful when a tab was opened,
  // and the rest reads the tray screen.
  ASSERT_GE(now_tabs.count, 1);
  ASSERT_EQ(screens[now_tabs.entries[0]], &tray_screen);
  EXPECT_EQ(front->Atabs->ActivePage(), tray_screen.tab_sheet);
  EXPECT_EQ(batch_list()->Text().utf8(), "***");
  EXPECT_FALSE(tray_rows_shown()) << "no batch is chosen yet";

  std::vector<std::string> expected;
  S0buffer* ring = &Any_Groups[GRP_BATCH]->items;
  for (int i = 0; i < num_in_buffer(ring); i++) {
    const std::string name = static_cast<const sUser*>(position_in_buffer(ring, i))->Name;
    for (const Limits_Case& c : limits_cases)
      if (c.batch.name == name && c.listed) expected.push_back(name);
  }
  // No_Part_Limit and Empty_Fields. Without this count, a ring that lacks the batches would
  // compare an empty expectation with an empty list and pass.
  EXPECT_EQ(expected.size(), 2u);
  EXPECT_EQ(batch_entries(), expected) << "the listed batches in ring order";
  for (const Limits_Case& c : limits_cases) EXPECT_EQ(batch_traces(c.batch.name), c.traces) << c.batch.name;

  EXPECT_EQ(mlist_menu, tray_app_menu);
  EXPECT_EQ(num_in_mlist_menu, TRAY_MENU_ENTRIES);
  // The batch group is loaded and listed on the screen, yet no menu entry may lead to it.
  for (const sLayered_Menu& entry : tray_app_menu) EXPECT_NE(entry.group, GRP_BATCH);
  EXPECT_EQ(tray_start_mode[0], 0);
  EXPECT_EQ(tray_look(0).caption, "INI") << "the first three characters of the demo's \"INIT\"";
}

TEST(TrayStartup, NoBatchesLeavesTheListEmpty) {
  Tray_Cell cell;
  // An empty vector isn't the same as leaving the member alone: an untouched cell lists the demo's
  // own order.
  cell.batches = std::vector<Batch>{};
  start_tray_cell(cell);
  ASSERT_EQ(screens[now_tab(0)], &tray_screen);
  EXPECT_TRUE(batch_entries().empty());
  EXPECT_EQ(batch_list()->Text().utf8(), "***");
}

TEST(TrayStartup, TheDemoListsItsOpenOrderOnly) {
  start_tray_cell(Tray_Cell{});
  EXPECT_EQ(batch_entries(), std::vector<std::string>{"Order_Brackets"});
}

// The type is compared with regard to case, but a trailing tab doesn't matter. The rejected type
// has to be started first, because the tab sheet is only null until a start succeeds.
TEST(TrayStartup, AnotherLetterCaseOfTheTypeStartsNothing) {
  Tray_Cell cell;
  cell.type = "pick and place on a tray";
  start_tray_cell(cell);
  EXPECT_EQ(now_tabs.count, 0);
  EXPECT_EQ(tray_screen.tab_sheet, nullptr);
  Tray_Cell tab;
  tab.type = "Pick And Place On a Tray\t";
  start_tray_cell(tab);
  EXPECT_EQ(screens[now_tab(0)], &tray_screen);
}

// The text is cut before it is translated: the caption is the translation of the three characters
// and so may be longer than three, here five. Counting bytes would fail, as each Hebrew letter
// takes two in UTF-8.
TEST(TrayStartup, TheStartCaptionIsTheFirstThreeCharactersOfAHebrewText) {
  Tray_Cell cell;
  cell.start_translation = "אתחל והפעל";
  start_tray_cell(cell);
  EXPECT_STREQ(tray_start_text, "אתח");
  EXPECT_EQ(tray_look(0).caption, "אתחול") << "the three characters as the demo translates them";
}

TEST(TrayStartCaption, CopiesWholeCharactersWithinItsRoom) {
  struct Case {
    const char* text;
    int size;
    const char* copied;
  };
  // Two limits apply, the number of characters and the bytes of the buffer including the
  // terminator. Three Hebrew letters need 6 bytes and a terminator, so a size of 6 keeps two
  // letters. In 4 bytes "a" and the 3-byte euro sign would leave no room for the terminator, so
  // only "a" stays. A null text gives an empty string.
  const Case cases[] = {
      {"Button INIT+ON+OFF", TRAY_START_TEXT_SIZE, "But"}, {"Go", TRAY_START_TEXT_SIZE, "Go"},
      {"", TRAY_START_TEXT_SIZE, ""},                       {"שלום", TRAY_START_TEXT_SIZE, "שלו"},
      {"שלום", 6, "של"},                                     {"a€b€", TRAY_START_TEXT_SIZE, "a€b"},
      {"a€b€", 4, "a"},                                     {nullptr, TRAY_START_TEXT_SIZE, ""},
  };
  for (const Case& c : cases) {
    char out[TRAY_START_TEXT_SIZE];
    // Filled with a visible character so that a missing terminator shows up in the string
    // comparison.
    std::memset(out, 'x', sizeof out);
    copy_first_characters(out, c.size, c.text, TRAY_START_CHARACTERS);
    EXPECT_STREQ(out, c.copied) << (c.text ? c.text : "null") << " in " << c.size;
  }
}

// The make is what the cell is configured with, blanks and case included, while the simulated make
// is the robot at the other end of the line. The name becomes part of the test's name, so it can't
// hold blanks.
struct Robot_Case {
  const char* name;
  const char* make;
  bool serial;
  const char* simulated_make;
};

class TrayRobotStart : public ::testing::TestWithParam<Robot_Case> {};

// Looks through the whole capacity, so the task is found whichever slot it was given.
bool service_task_registered() {
  for (int i = 0; i < SYS_prance.capacity; i++)
    if (std::strcmp(SYS_prance.entries[i].name, "Get rs232") == 0) return true;
  return false;
}

bool step_passed(const char* name) {
  for (int i = 0; i < num_start_steps_passed; i++)
    if (std::strcmp(start_steps_passed[i], name) == 0) return true;
  return false;
}

TEST_P(TrayRobotStart, OpensTheSerialLinkForASerialMakeOnly) {
  const Robot_Case& c = GetParam();
  constexpr int PORT = 44;
  SerialPair pair;
  ASSERT_TRUE(pair.ready());
  // The port number has to lead to one end of the pair before the cell starts, since the link is
  // opened during the start-up. The simulated robot holds the other end.
  com_device_set(PORT, pair.a());
  serial_test::SimulatedRobot robot(pair.b(), c.simulated_make);
  Tray_Cell cell;
  cell.robot_type = c.make;
  cell.serial_port = PORT;
  // Online only where the line is sent: a robot of another make is not
  // connected over its driver here.
  cell.online = c.serial ? "On" : "Simulate";
  // The count runs on across tests, so only its growth during this start is compared.
  const int beeps = system_beep_count();
  start_tray_cell(cell);
  ASSERT_EQ(screens[now_tab(0)], &tray_screen);
  EXPECT_EQ(system_beep_count() - beeps, c.serial ? 10 : 0);
  EXPECT_EQ(step_passed("rs_init"), c.serial);
  EXPECT_EQ(service_task_registered(), c.serial);
  EXPECT_EQ(robot_serial_ports[0].open != 0, c.serial);
  if (c.serial) {
    // An open port alone doesn't prove the link; a command has to arrive at the other end. The
    // wait runs the application in 20 ms slices for at most 3 seconds and ends with the first line
    // received.
    send_robot_command_with(1061, 0);
    const double until = sys_time_ms() + 3000;
    while (sys_time_ms() < until && robot.lines().empty()) run_for(20);
    ASSERT_FALSE(robot.lines().empty()) << "the line reached the simulated robot";
    EXPECT_EQ(robot.lines()[0].rfind("1061,", 0), 0u) << robot.lines()[0];
  }
  // The port record and the device table outlive this case. They are reset while the pair still
  // exists, so that the next make starts with a closed port and no device left over.
  serial_port_close(&robot_serial_ports[0]);
  robot_serial_ports[0] = serial_port_rec{};
  com_device_set(PORT, nullptr);
}

// Trailing blanks after a serial make are accepted, another letter case isn't. For a make without
// a serial link the simulated make has no effect on the checks.
INSTANTIATE_TEST_SUITE_P(Makes, TrayRobotStart,
                         ::testing::Values(Robot_Case{"Motoman", "Motoman", false, "Adept"},
                                           Robot_Case{"Adept", "Adept", true, "Adept"},
                                           Robot_Case{"ToshibaWithBlanks", "Toshiba   ", true, "Toshiba"},
                                           Robot_Case{"LowerCaseToshiba", "toshiba", false, "Toshiba"}),
                         [](const ::testing::TestParamInfo<Robot_Case>& info) { return std::string(info.param.name); });

}  // namespace
