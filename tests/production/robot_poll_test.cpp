// The robot poll against the simulated controller over UDP: the pallets and
// units the robot counts in D base+48 and D base+49 become production
// records once, across polls and restarts.
#include "app/pallet_design/production_records.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "tests/production/production_support.h"
#include "tests/robot_link/link_fixture.h"

#include <filesystem>

using namespace production_test;

namespace {

// Each case writes pallet and unit totals into the simulated controller, polls, and compares the
// pending records, the counters file and the counters in memory. A poll books the difference
// between the robot's totals and those last held for the line, so the held totals and the pending
// records have to stay in step. Restart cases wipe memory and call register_production_tasks,
// which reads the state back from the files. Lines, counters, hooks and buffers are globals shared
// with the code under test, so SetUp prepares them before each case and the link has to be
// connected before its table is copied.
class RobotPoll : public Cell {
 protected:
  void SetUp() override {
    Cell::SetUp();
    set_history(HISTORY_COLLECT_ROBOT, "Yes");
    ASSERT_TRUE(link.start());
    ASSERT_EQ(link.connect(), 0);
    robot_driver_table = link.table;
    num_robot_items = 2;
    for (int r = 0; r < MAX_ROBOTS; r++) {
      str_set(robot_items[r].param_slots[ROBOT_FIELD_SIMULATE].value, "", SLOT_VALUE_SIZE);
      robot_connected[r] = 0;
    }
    // Of the two robots only robot 0 is connected; the failed-read case moves a line to robot 1 to
    // get a poll that cannot read.
    robot_connected[0] = 1;
    lines.resize(2);
    // The base shifts the D numbers, so this line's pallets are in D 48 + 20 = 68 and its units in
    // D 69.
    lines[1].base = 20;  // the second line of robot 0
    // The vector is static and keeps its entries from one case to the next unless emptied here.
    read_counts.clear();
    pall_line_hooks.robot_counts_read = [](int line, int pallets, int units) {
      read_counts.push_back({line, pallets, units});
    };
  }
  void TearDown() override {
    // The link is a member and is destroyed after TearDown, so the global copy of its table is
    // emptied first.
    robot_driver_table = sPass_To_Dll{};
    Cell::TearDown();
  }
  // What the robot's job counts.
  void robot_counts(int d, int pallets, int units) {
    // A failed ASSERT leaves only this helper; the case that called it runs on.
    ASSERT_EQ(robot_write_d(&robot_driver_table, 0, d, pallets), 0);
    ASSERT_EQ(robot_write_d(&robot_driver_table, 0, d + 1, units), 0);
  }
  // Returns copies, so a case can go on using them after the buffer is flushed or changed.
  static std::vector<sProd_Record> pending() {
    std::vector<sProd_Record> out;
    for (int i = 0; i < num_in_buffer(&pending_production); i++)
      out.push_back(*static_cast<sProd_Record*>(position_in_buffer(&pending_production, i)));
    return out;
  }
  struct Counts {
    int line, pallets, units;
  };
  // Static because the hook's lambda captures nothing and could not reach a member of the fixture
  // object.
  static inline std::vector<Counts> read_counts;
  link_test::Link link{link_test::Transport::udp};
};

TEST_F(RobotPoll, CountersBecomeRecordsAndTwoPollsMerge) {
  robot_counts(48, 2, 30);
  robot_counts(68, 0, 4);
  clock_now = local_moment(2025, 12, 14, 10, 0);
  ASSERT_EQ(poll_robot_counters(), 0);
  ASSERT_EQ(read_counts.size(), 2u);
  EXPECT_EQ(read_counts[1].line, 1);
  EXPECT_EQ(read_counts[1].units, 4);
  // Totals, not increments: the second poll books 3 - 2 = 1 pallet and 45 - 30 = 15 units, which
  // merge with the first 2 and 30 into one record.
  robot_counts(48, 3, 45);
  clock_now = local_moment(2025, 12, 14, 10, 30);
  ASSERT_EQ(poll_robot_counters(), 0);

  std::vector<sProd_Record> p = pending();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_STREQ(p[0].name, "Pattern 0");
  EXPECT_EQ(p[0].units, 45);
  EXPECT_EQ(p[0].pallets, 3);
  // 46005 is the day number of 14 December 2025 and the fraction is the time of day. Merging keeps
  // the first poll's time here and moves only the last time, to 10:30.
  EXPECT_NEAR(p[0].first, 46005 + 10.0 / 24, 1e-9);
  EXPECT_NEAR(p[0].last, 46005 + 10.5 / 24, 1e-9);
  EXPECT_EQ(p[1].keys[0], 1);
  EXPECT_EQ(p[1].units, 4);
  // The file holds the robot's totals as last read, the base for the next difference.
  EXPECT_EQ(read_text(counters_file()), "Robot_Line_Counters:0:3:45\nRobot_Line_Counters:1:0:4\n");
}

TEST_F(RobotPoll, APolledLineIsRecordedAsThatLine) {
  // Line 1 is fed from input segment 0, which feeds line 0.
  lines[1].source = 0;
  pall_line_hooks.source_to_line = [](int s) { return s == 1 ? 0 : s; };
  robot_counts(68, 1, 10);
  ASSERT_EQ(poll_robot_line(1), 0);
  std::vector<sProd_Record> p = pending();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].keys[0], 1);
  EXPECT_EQ(p[0].keys[1], 0);
  EXPECT_EQ(p[0].units, 10);
}

TEST_F(RobotPoll, ARestartCountsNothingTwice) {
  prance_init();
  robot_counts(48, 1, 12);
  ASSERT_EQ(poll_robot_counters(), 0);
  ASSERT_EQ(write_production_day_file(), 0);
  // The program starts again: the counters come back from their file.
  for (auto& c : robot_line_counters) c = {0, 0};
  register_production_tasks();
  EXPECT_EQ(robot_line_counters[0].units, 12);
  ASSERT_EQ(poll_robot_counters(), 0);
  EXPECT_TRUE(pending().empty());
  robot_counts(48, 2, 20);
  ASSERT_EQ(poll_robot_counters(), 0);
  ASSERT_EQ(pending().size(), 1u);
  // 20 - 12 units and 2 - 1 pallets, counted from the base that was read back.
  EXPECT_EQ(pending()[0].units, 8);
  EXPECT_EQ(pending()[0].pallets, 1);
}

// The program stopped dead (a crash, a power cut) at each point between a
// robot poll and the flush after it: the next start books what the poll
// took from the robot once, and its own poll takes nothing again.
TEST_F(RobotPoll, APollBeforeACrashIsBookedOnceByTheNextStart) {
  // Each value names the files a stop at that moment leaves on disk; the switch below recreates
  // them after a complete poll.
  enum Stop { AFTER_THE_POLL, BEFORE_THE_COUNTERS_FILE, BEFORE_THE_APPEND, AFTER_THE_APPEND, AFTER_THE_FLUSH };
  const std::string pending_file = work + "/Misc_Vars/Pending_Production.txt";
  for (Stop stop : {AFTER_THE_POLL, BEFORE_THE_COUNTERS_FILE, BEFORE_THE_APPEND, AFTER_THE_APPEND, AFTER_THE_FLUSH}) {
    SCOPED_TRACE(stop);
    // Every pass starts without day files, saved variables or pending records, so the sums at the
    // end belong to one stop only.
    std::filesystem::remove_all(production_folder_path());
    std::filesystem::remove_all(work + "/Misc_Vars");
    std::memset(static_cast<void*>(&pending_production), 0, sizeof(S0buffer));
    prance_init();
    robot_counts(68, 0, 0);
    robot_counts(48, 3, 45);
    // A base other than zero: the poll has to book 45 - 10 = 35 units and 3 - 1 = 2 pallets, not
    // the robot's whole totals.
    store_robot_line_counters(0, 1, 10);
    store_robot_line_counters(1, 0, 0);
    const std::string counters_before = read_text(counters_file());
    clock_now = local_moment(2025, 12, 14, 10, 0);
    ASSERT_EQ(poll_robot_counters(), 0);
    // The pending file as a flush at noon leaves it before its append.
    std::string flushing = read_text(pending_file);
    const size_t stamp = flushing.find("[0.000000,1]");
    EXPECT_NE(stamp, std::string::npos) << flushing;
    // Only the nine characters "[0.000000" are replaced, so ",1]" stays; 46005.5 is noon of the
    // day. The guard matters because replace throws when the position is npos.
    if (stamp != std::string::npos) flushing.replace(stamp, 9, "[46005.500000");
    clock_now = local_moment(2025, 12, 14, 12, 0);
    switch (stop) {
      case AFTER_THE_POLL: break;
      // The pending file already holds the poll's record while the counters file still says 10
      // units. The start must nevertheless arrive at 45, or its own poll would book the 35 again.
      case BEFORE_THE_COUNTERS_FILE: write_text(counters_file(), counters_before); break;
      case BEFORE_THE_APPEND: write_text(pending_file, flushing); break;
      case AFTER_THE_APPEND:
        ASSERT_EQ(write_production_day_file(), 0);
        // The day file already has the record and the pending file still offers it under a noon
        // stamp, so the next start must not append it again.
        write_text(pending_file, flushing);
        break;
      case AFTER_THE_FLUSH: ASSERT_EQ(write_production_day_file(), 0); break;
    }
    // The stop: nothing held in memory survives; the program starts again.
    for (auto& c : robot_line_counters) c = {0, 0};
    std::memset(static_cast<void*>(&pending_production), 0, sizeof(S0buffer));
    register_production_tasks();
    EXPECT_EQ(robot_line_counters[0].units, 45);
    ASSERT_EQ(poll_robot_counters(), 0);
    clock_now = local_moment(2025, 12, 14, 12, 5);
    ASSERT_EQ(write_production_day_file(), 0);
    windows.clear();
    read_production_windows(46005, 46006, 1, collect_window, 0);
    ASSERT_EQ(windows.size(), 1u);
    int units = 0, pallets = 0;
    for (const sProd_Record& r : windows[0].records) {
      units += r.units;
      pallets += r.pallets;
    }
    // A record booked twice would give 70 units and 4 pallets, a lost one 0.
    EXPECT_EQ(units, 35) << read_text(day_file(46005));
    EXPECT_EQ(pallets, 2);
    EXPECT_EQ(read_text(counters_file()), "Robot_Line_Counters:0:3:45\nRobot_Line_Counters:1:0:0\n");
  }
}

// The line initialised for one product, another chosen and the program
// started again before the next initialisation: what the robot places
// meanwhile is still booked under the names of the initialisation, kept
// through the restart; the next initialisation's names replace them.
TEST_F(RobotPoll, TheNamesOfTheLastInitialisationBookOnAfterARestart) {
  // With "No" the pattern's name is booked, with "Yes" the product's. The commas, colons and
  // brackets check that names survive being written to a file and read back.
  struct Case {
    const char* products;  // "Use_Products_Selection:"
    const char* product;
    const char* pattern;
    const char* category;
    const char* booked;
  } cases[] = {{"No", "Cartons", "Pattern A", "Cat A", "Pattern A"},
               {"Yes", "Cartons, 12:4 (100%)", "Pattern A", "", "Cartons, 12:4 (100%)"},
               {"Yes", "Cartons", "Pattern [B]", "Cat: B", "Cartons"}};
  int units = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.product);
    set_field(&Plint_Setup_Application, "Use_Products_Selection:", c.products);
    lines[0].product = c.product;
    lines[0].pattern = c.pattern;
    lines[0].category = c.category;
    robot_counts(48, 0, 0);
    units = 0;
    // This call fixes the names to book under, so it has to come before the line's product and
    // pattern are changed.
    reset_robot_line_counters(0);
    lines[0].product = lines[0].pattern = "Chosen Later";
    lines[0].category = "Cat Later";
    for (int restart = 0; restart < 2; restart++) {
      // The program starts again: counters and names come back from their
      // files.
      prance_init();
      for (auto& counters : robot_line_counters) counters = {0, 0};
      forget_counted_names();
      register_production_tasks();
      // The robot's total goes to 5, then 10. The second pass gives 5 again only if the counters
      // came back from their file.
      robot_counts(48, 0, units += 5);
      ASSERT_EQ(poll_robot_counters(), 0);
      ASSERT_EQ(pending().size(), 1u);
      EXPECT_STREQ(pending()[0].name, c.booked);
      EXPECT_STREQ(pending()[0].category, c.category);
      EXPECT_EQ(pending()[0].units, 5);
      // Flushed so that the next pass finds exactly one pending record, its own.
      ASSERT_EQ(write_production_day_file(), 0);
    }
  }
  // The next initialisation books under the names chosen since.
  reset_robot_line_counters(0);
  robot_counts(48, 0, 0);
  prance_init();
  forget_counted_names();
  register_production_tasks();
  robot_counts(48, 0, 3);
  ASSERT_EQ(poll_robot_counters(), 0);
  ASSERT_EQ(pending().size(), 1u);
  EXPECT_STREQ(pending()[0].name, "Chosen Later");
  EXPECT_STREQ(pending()[0].category, "Cat Later");
}

// A fall from 100 units to 3 books nothing and makes 3 the new base, so the later total of 10
// books 7.
TEST_F(RobotPoll, ACounterThatGoesDownIsANewBase) {
  robot_counts(48, 5, 100);
  ASSERT_EQ(poll_robot_counters(), 0);
  write_production_day_file();
  robot_counts(48, 0, 3);
  ASSERT_EQ(poll_robot_counters(), 0);
  EXPECT_TRUE(pending().empty()) << "no negative record";
  EXPECT_TRUE(traced("Robot counters reset"));
  EXPECT_EQ(robot_line_counters[0].pallets, 0);
  EXPECT_EQ(robot_line_counters[0].units, 3);
  robot_counts(48, 1, 10);
  ASSERT_EQ(poll_robot_counters(), 0);
  ASSERT_EQ(pending().size(), 1u);
  EXPECT_EQ(pending()[0].units, 7);
  EXPECT_EQ(pending()[0].pallets, 1);
}

TEST_F(RobotPoll, AFailedReadEndsTheRunAndChangesNothing) {
  robot_counts(68, 1, 9);
  lines[0].robot = 1;  // a robot whose link is not open
  EXPECT_EQ(poll_robot_counters(), 1);
  EXPECT_TRUE(pending().empty());
  EXPECT_TRUE(read_counts.empty()) << "line 1 waits for the next run";
  EXPECT_FALSE(link_test::file_exists(counters_file()));
}

TEST_F(RobotPoll, NothingIsReadWhenTheRobotIsNotCollectedOrOffLine) {
  robot_counts(48, 1, 9);
  set_history(HISTORY_COLLECT_ROBOT, "No");
  EXPECT_EQ(poll_robot_counters(), 0);
  EXPECT_TRUE(read_counts.empty());
  // Each condition is put back before the next is tried, so one alone explains why nothing is
  // booked.
  set_history(HISTORY_COLLECT_ROBOT, "Yes");
  set_field(&Plint_Setup, "Online:", "Off");
  EXPECT_EQ(poll_robot_counters(), 0);
  EXPECT_TRUE(pending().empty());
  lines[0].active = false;
  lines[1].active = false;
  set_field(&Plint_Setup, "Online:", "On");
  EXPECT_EQ(poll_robot_counters(), 0);
  EXPECT_TRUE(pending().empty()) << "inactive lines are not polled";
}

TEST_F(RobotPoll, CountersAdvanceOnlyForAKeptRecord) {
  lines.resize(30);
  for (int i = 0; i < 30; i++) lines[i].pattern = "P" + std::to_string(i);
  for (int line = 0; line < 25; line++)
    for (int source = 0; source < 4; source++) ASSERT_EQ(record_production(line, source, 1, 0), 0);
  robot_counts(48, 1, 9);
  ASSERT_EQ(poll_robot_line(0), 0);
  EXPECT_EQ(robot_line_counters[0].units, 9) << "merged into a record held";
  lines[29].base = 60;
  robot_counts(108, 1, 9);
  ASSERT_EQ(poll_robot_line(29), 0);
  EXPECT_EQ(robot_line_counters[29].units, 0) << "the full list kept no record";
  write_production_day_file();
  // The counters stayed at 0 when the record was refused, so the same 9 units are booked once the
  // flush has made room.
  ASSERT_EQ(poll_robot_line(29), 0);
  EXPECT_EQ(robot_line_counters[29].units, 9);
}

}  // namespace
