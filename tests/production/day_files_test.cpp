// Production records and their day files: the file as the plant's tools read
// it, the pending list between flushes, the windows read back, the counter
// file, the tasks and the local date-times.
#include "tests/production/production_support.h"
#include "app/pallet_design/production_stats.h"

using namespace production_test;

namespace {

class DayFiles : public Cell {
 protected:
  // Sets the fixture's clock on 14 December 2025, which is day 46005 in the day files' count. The
  // fraction of a stamp is the time of day, so noon is 46005.5.
  void at(int hour, int minute, int second = 0) { clock_now = local_moment(2025, 12, 14, hour, minute, second); }
};

TEST_F(DayFiles, NoonFlushAndEmptyFlushWriteTheFileByteForByte) {
  lines[2].pattern = "P1";
  lines[2].category = "C1";
  at(11, 40);
  // The arguments are line, source, units and pallets. Both calls name the same line and source,
  // so the second adds to the first record, giving 12 units and 1 pallet.
  ASSERT_EQ(record_production(2, 2, 5, 0), 0);
  at(11, 58);
  ASSERT_EQ(record_production(2, 2, 7, 1), 0);
  EXPECT_EQ(num_in_buffer(&pending_production), 1) << "the two events are one record";
  at(12, 0);
  ASSERT_EQ(write_production_day_file(), 0);
  EXPECT_EQ(num_in_buffer(&pending_production), 0);
  // Once the list is written out, no flush is due any more.
  EXPECT_EQ(pending_flush_time, 0);
  at(12, 5);
  // Nothing is pending now, yet a flush still writes a line, one with a record count of 0. The
  // fixture therefore holds a line for noon and one for 12:05.
  ASSERT_EQ(write_production_day_file(), 0);
  EXPECT_EQ(read_text(day_file(46005)), fixture("46005.DAY"));
}

TEST_F(DayFiles, ProductNamesOnlyWhenTheApplicationSelectsProducts) {
  struct Case {
    const char* use_products;
    const char* name;
  } cases[] = {{"Yes", "Product 1"}, {"yes", "Pattern 1"}, {"", "Pattern 1"}};
  // The setting is compared exactly: "Yes" gives the product's name, while "yes" and an empty
  // value fall back to the pattern's name.
  for (const Case& c : cases) {
    set_field(&Plint_Setup_Application, "Use_Products_Selection:", c.use_products);
    ASSERT_EQ(record_production_for_line(1, 1, 0), 0);
    auto* r = static_cast<sProd_Record*>(position_in_buffer(&pending_production, 0));
    EXPECT_STREQ(r->name, c.name) << c.use_products;
    EXPECT_STREQ(r->category, "Cat 1");
    EXPECT_EQ(r->keys[2], 1);
    // Empties the pending list, so that the next case finds its own record at position 0.
    write_production_day_file();
  }
}

TEST_F(DayFiles, RecordsOutsideTheLinesAreRefused) {
  // Lines run from 0 to 29, so 30 is the first one refused. A negative source is refused as well,
  // and none of these calls leaves a record behind.
  EXPECT_EQ(record_production(30, 0, 1, 0), -1);
  EXPECT_EQ(record_production(0, -1, 1, 0), -1);
  EXPECT_EQ(record_production_for_source(-2, 1, 0), -1);
  EXPECT_EQ(num_in_buffer(&pending_production), 0);
}

TEST_F(DayFiles, SignalsCountOnlyWhenCollectingViaSignals) {
  for (const char* off : {"", "No", "Off"}) {
    set_history(HISTORY_COLLECT_SIGNALS, off);
    // The result is 0 with collecting switched off too, so only the pending list tells whether the
    // signal was counted.
    EXPECT_EQ(count_produced_if_enabled(0), 0);
    EXPECT_EQ(num_in_buffer(&pending_production), 0) << off;
  }
  for (const char* on : {"Yes", "ON", "true"}) {
    set_history(HISTORY_COLLECT_SIGNALS, on);
    EXPECT_EQ(count_produced_if_enabled(0), 0);
  }
  ASSERT_EQ(num_in_buffer(&pending_production), 1);
  // Each of the three accepted spellings counted one unit, and all merged into one record.
  EXPECT_EQ(static_cast<sProd_Record*>(position_in_buffer(&pending_production, 0))->units, 3);
}

TEST_F(DayFiles, MoreThanTenDistinctRecordsAreAllKeptAndReadBack) {
  lines.resize(12);
  for (int i = 0; i < 12; i++) {
    // A pattern name for each line keeps the twelve records apart. With equal keys and names they
    // would merge.
    lines[i].pattern = "P" + std::to_string(i);
    ASSERT_EQ(record_production(i, i, i + 1, 1), 0);
  }
  ASSERT_EQ(write_production_day_file(), 0);
  const std::string file = read_text(day_file(46005));
  // A line of the file holds at most ten records, so twelve become a line of 10 and a line of 2
  // with the same stamp.
  EXPECT_EQ(file.rfind("[46005.500000,10]", 0), 0u);
  EXPECT_NE(file.find("\n[46005.500000,2]"), std::string::npos);
  std::istringstream in(file);
  // Adds the newline that getline drops, so a line with its end stays below 900 characters.
  for (std::string line; std::getline(in, line);) EXPECT_LT(line.size() + 1, 900u);

  windows.clear();
  ASSERT_EQ(read_production_windows(46005.0, 46006.0, 1.0, collect_window, 0), 0);
  ASSERT_EQ(windows.size(), 1u);
  ASSERT_EQ(windows[0].records.size(), 12u);
  int units = 0;
  for (const sProd_Record& r : windows[0].records) units += r.units;
  // The units are 1 to 12, whose sum is 78. A record lost or counted twice between the two lines
  // would change it.
  EXPECT_EQ(units, 78);
}

TEST_F(DayFiles, AFullPendingListRefusesTheRecord) {
  lines.resize(30);
  for (int i = 0; i < 30; i++) lines[i].pattern = "P" + std::to_string(i);
  int kept = 0;
  for (int line = 0; line < 30; line++)
    for (int source = 0; source < 4; source++) kept += record_production(line, source, 1, 0) == 0;
  // The loops offer 30 times 4, that is 120, different pairs of line and source. The comparison
  // with 0 is made before the addition, so kept rises by one for each accepted record.
  EXPECT_EQ(kept, PENDING_CAPACITY);
  // Source 29 was not offered before, so this needs a new place in the full list and is refused.
  // The pair 0, 0 below is already held and needs none.
  EXPECT_EQ(record_production(29, 29, 1, 0), -1);
  EXPECT_TRUE(traced("not kept"));
  EXPECT_EQ(record_production(0, 0, 1, 0), 0) << "a record already held still merges";
}

TEST_F(DayFiles, ADayFileThatCannotBeOpenedKeepsTheRecords) {
  // A plain file stands where the folder should be, so the day file under it cannot be opened.
  write_text(production_folder_path(), "not a folder");
  ASSERT_EQ(record_production(0, 0, 4, 1), 0);
  EXPECT_EQ(write_production_day_file(), -1);
  EXPECT_TRUE(traced("Could not open day file"));
  EXPECT_EQ(num_in_buffer(&pending_production), 1);
  // With the obstacle gone, the next flush can make the folder and write the records that were
  // kept.
  unlink(production_folder_path().c_str());
  at(12, 5);
  ASSERT_EQ(write_production_day_file(), 0);
  // The line is stamped with the time of the flush, 12:05 or 0.503472 of the day, while the record
  // keeps the noon at which it was made.
  EXPECT_EQ(read_text(day_file(46005)),
            "[46005.503472,1][Pattern 0,Cat 0][46005.50000,46005.50000,4,1][0,0,1,0,0,0,0,0,0,0]\n");
}

// A full disk: the day file opens but its lines do not go. The records wait
// for the next flush and are written then, once.
TEST_F(DayFiles, ADayFileOnAFullDiskKeepsTheRecords) {
  mkdir(production_folder_path().c_str(), 0755);
  // Opening /dev/full succeeds, but data written to it fails as on a full disk. This reaches the
  // failure after the open, which the case above cannot.
  ASSERT_EQ(symlink("/dev/full", day_file(46005).c_str()), 0);
  ASSERT_EQ(record_production(0, 0, 4, 1), 0);
  EXPECT_EQ(write_production_day_file(), -1);
  EXPECT_TRUE(traced("Day file not written whole, records kept"));
  EXPECT_EQ(num_in_buffer(&pending_production), 1);
  // Removes only the link, so the next flush creates a real file under the same name.
  unlink(day_file(46005).c_str());
  at(12, 5);
  ASSERT_EQ(write_production_day_file(), 0);
  EXPECT_EQ(read_text(day_file(46005)),
            "[46005.503472,1][Pattern 0,Cat 0][46005.50000,46005.50000,4,1][0,0,1,0,0,0,0,0,0,0]\n");
  EXPECT_EQ(num_in_buffer(&pending_production), 0);
}

// A stop while a line was being written (power cut, crash) leaves the file
// ending within that line, or with the zeros of a block whose data never
// reached the disk. The next flush starts a line of its own, so what it
// writes is read back whole and not as the rest of the broken line.
TEST_F(DayFiles, AFlushAfterABrokenLastLineStartsALineOfItsOwn) {
  // The ends run from a line that lacks only its newline, over cuts in the second record, in the
  // first one and in the stamp, to four zero bytes. The zeros need the explicit length, as a
  // string built from the literal alone would be empty.
  const std::string broken_ends[] = {
      "[46005.400000,1][A,C][46005.40000,46005.40000,3,0][0,0,1,0,0,0,0,0,0,0]",
      "[46005.400000,2][A,C][46005.40000,46005.40000,3,0][0,0,1,0,0,0,0,0,0,0][B,C][46005.4",
      "[46005.400000,1][A,C][46",
      "[46005.4",
      std::string("\0\0\0\0", 4),
  };
  for (const std::string& broken : broken_ends) {
    mkdir(production_folder_path().c_str(), 0755);
    write_text(day_file(46005), "[46005.300000,0]\n" + broken);
    lines[0].pattern = "P1";
    at(12, 0);
    ASSERT_EQ(record_production(0, 0, 5, 1), 0);
    ASSERT_EQ(write_production_day_file(), 0);
    const std::string file = read_text(day_file(46005));
    // The flush puts a newline after the broken end before its own line. Without it the new stamp
    // would be read as part of the old line.
    EXPECT_NE(file.find(broken + "\n[46005.500000,1][P1,"), std::string::npos) << file;
    windows.clear();
    read_production_windows(46005.0, 46006.0, 1.0, collect_window, 0);
    ASSERT_EQ(windows.size(), 1u);
    // P1 is looked up by name, because what is left of a broken line may give records of its own
    // ahead of it.
    const sProd_Record* p1 = nullptr;
    for (const sProd_Record& r : windows[0].records)
      if (!std::strcmp(r.name, "P1")) p1 = &r;
    EXPECT_NE(p1, nullptr) << broken;
    // A test by if and not an assertion, so that a failed case still removes its file below and
    // the next one starts afresh.
    if (p1) {
      EXPECT_EQ(p1->units, 5) << broken;
      EXPECT_EQ(p1->pallets, 1) << broken;
      EXPECT_EQ(p1->keys[2], 1) << broken;
    }
    unlink(day_file(46005).c_str());
  }
}

TEST_F(DayFiles, NamesWithSeparatorsSurviveTheRoundTrip) {
  // These names hold the characters the file itself uses as separators, and others a reader or a
  // format string could take for its own, besides letters outside ASCII.
  const char* names[] = {"A,B", "x:y", "[box]", "<tag>", "f(1,2)", "100%", "Ш,ok"};
  lines.resize(7);
  for (int i = 0; i < 7; i++) {
    lines[i].pattern = names[i];
    // The categories take the same names in reverse, so each text is tried in both fields: record
    // 0 is "A,B" with the category "Ш,ok".
    lines[i].category = std::string(names[6 - i]);
    ASSERT_EQ(record_production(i, i, i + 1, 0), 0);
  }
  ASSERT_EQ(write_production_day_file(), 0);
  windows.clear();
  read_production_windows(46005.0, 46006.0, 1.0, collect_window, 0);
  ASSERT_EQ(windows.size(), 1u);
  ASSERT_EQ(windows[0].records.size(), 7u);
  for (int i = 0; i < 7; i++) {
    EXPECT_STREQ(windows[0].records[i].name, names[i]);
    EXPECT_STREQ(windows[0].records[i].category, names[6 - i]);
    EXPECT_EQ(windows[0].records[i].units, i + 1);
    // Line and source were both i, so the first key shows that the records also come back in the
    // order they were made.
    EXPECT_EQ(windows[0].records[i].keys[0], i);
  }
}

TEST_F(DayFiles, WindowsTakeTheLinesStampedAtTheirBoundaries) {
  mkdir(production_folder_path().c_str(), 0755);
  const std::string rec = "[A,C][46005.25000,46005.25000,1,0][0,0,1,0,0,0,0,0,0,0]\n";
  write_text(day_file(46005), "[46005.249999,1]" + rec + "[46005.250000,1]" + rec +
                                  "[46005.375000,1]" + rec + "[46005.500000,1]" + rec +
                                  "[46005.500001,1]" + rec);
  windows.clear();
  ASSERT_EQ(read_production_windows(46005.25, 46005.5, 0.25, collect_window, 0), 0);
  ASSERT_EQ(windows.size(), 1u);
  ASSERT_EQ(windows[0].records.size(), 1u);
  // Of the five lines, those at .25, .375 and .5 count, so both ends of a window belong to it. The
  // other two miss it by one millionth of a day. The three are alike and merge into one record of
  // 3 units.
  EXPECT_EQ(windows[0].records[0].units, 3);
  EXPECT_DOUBLE_EQ(windows[0].start, 46005.25);

  windows.clear();
  // A window length of 0 would never reach the end, so it is refused before any window is handed
  // out.
  EXPECT_EQ(read_production_windows(46005.0, 46006.0, 0, collect_window, 0), -1);
  EXPECT_TRUE(windows.empty());
}

// A flush just before midnight: its line goes to the file of the day its
// stamp (six decimals) names, and exactly that day's window, as the History
// tab has it, counts it.
TEST_F(DayFiles, AFlushAtMidnightIsCountedByTheDayItsStampNames) {
  struct Case {
    int day, hour, minute, second, ms;
    const char* stamp;
    int file;
  } cases[] = {
      {14, 23, 59, 59, 980, "[46006.000000,1]", 46006},
      {14, 23, 59, 59, 950, "[46005.999999,1]", 46005},
      {15, 0, 0, 0, 0, "[46006.000000,1]", 46006},
      {14, 12, 0, 0, 20, "[46005.500000,1]", 46005},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(production_folder_path());
    clock_now = local_moment(2025, 12, c.day, c.hour, c.minute, c.second);
    production_clock_ms = c.ms;
    ASSERT_EQ(record_production(0, 0, 4, 0), 0);
    ASSERT_EQ(write_production_day_file(), 0);
    const int day = c.file;
    EXPECT_EQ(read_text(day_file(day)).rfind(c.stamp, 0), 0u) << c.stamp;
    // The line must not be in the other day's file as well.
    EXPECT_FALSE(path_exists(day_file(day == 46005 ? 46006 : 46005))) << c.stamp;
    int counted = 0;
    for (int d : {46005, 46006}) {
      windows.clear();
      // A window also takes lines stamped exactly at its end. Ending day 46005 at 46006 would
      // count a line stamped 46006.000000 in both days, so the end comes from the function the
      // statistics use.
      const double end = stats_window_end(d, 1);
      read_production_windows(d, end, end - d, collect_window, 0);
      ASSERT_EQ(windows.size(), 1u);
      for (const sProd_Record& r : windows[0].records) {
        counted += r.units;
        EXPECT_EQ(d, day) << c.stamp << " counted by the window of " << d;
      }
    }
    // A sum of 4 over both days shows that the flush was neither lost nor counted twice.
    EXPECT_EQ(counted, 4) << c.stamp;
  }
}

TEST_F(DayFiles, MergedWindowRecordsGetTheirRate) {
  mkdir(production_folder_path().c_str(), 0755);
  write_text(day_file(46005),
             "[46005.100000,2][A,C][46005.10000,46005.10000,720,1][0,0,1,0,0,0,0,0,0,0]"
             "[B,C][46005.10000,46005.10000,9,0][1,1,1,0,0,0,0,0,0,0]\n"
             "[46005.600000,1][A,C][46005.60000,46005.60000,720,1][0,0,1,0,0,0,0,0,0,0]\n");
  windows.clear();
  read_production_windows(46005.0, 46006.0, 1.0, collect_window, 0);
  ASSERT_EQ(windows.at(0).records.size(), 2u);
  const sProd_Record& a = windows[0].records[0];
  EXPECT_EQ(a.units, 1440);
  EXPECT_EQ(a.pallets, 2);
  // The rate is units per day between the first and last time: 1440 over 0.6 less 0.1, that is 0.5
  // days, gives 2880. B has a single time and so no span to divide by, and its rate stays 0.
  EXPECT_NEAR(a.rate, 2880, 1e-6) << "1440 units in half a day";
  EXPECT_EQ(windows[0].records[1].rate, 0) << "seen once";
  EXPECT_EQ(a.first, std::strtod("46005.10000", nullptr)) << "read as exactly as strtod reads it";
  EXPECT_EQ(a.last, std::strtod("46005.60000", nullptr));
}

TEST_F(DayFiles, LinesOfOtherShapesAreSplitAsEveryBracketedText) {
  mkdir(production_folder_path().c_str(), 0755);
  write_text(day_file(46005),
             "[46005.300000,1]<A(1,2),C>[  46005.30000, 46005.30000, 4, 1][3,2,1]\n"
             "[46005.400000,2][B,C][46005.40000,46005.40000,-2,0][0,0,1,0,0,0,0,0,0,0]\n");
  windows.clear();
  read_production_windows(46005.0, 46006.0, 1.0, collect_window, 0);
  ASSERT_EQ(windows.size(), 1u);
  const std::vector<sProd_Record>& r = windows[0].records;
  ASSERT_EQ(r.size(), 3u) << "a line that says 2 records and holds 1 gives an empty second";
  // The comma inside the parentheses does not split the name, and angle brackets serve as well as
  // square ones. Blanks before a number are skipped, and a short list of keys is accepted.
  EXPECT_STREQ(r[0].name, "A(1,2)");
  EXPECT_STREQ(r[0].category, "C");
  EXPECT_EQ(r[0].units, 4);
  EXPECT_EQ(r[0].pallets, 1);
  EXPECT_EQ(r[0].keys[0], 3);
  EXPECT_EQ(r[0].keys[1], 2);
  EXPECT_STREQ(r[1].name, "B");
  EXPECT_EQ(r[1].units, -2);
  EXPECT_STREQ(r[2].name, "");
}

TEST_F(DayFiles, WindowCountRoundsHalvesToEven) {
  struct Case {
    double end;
    size_t windows;
  } cases[] = {{46007.5, 2}, {46008.5, 4}, {46008.4, 3}, {46005.0, 0}};
  for (const Case& c : cases) {
    windows.clear();
    read_production_windows(46005.0, c.end, 1.0, collect_window, 0);
    EXPECT_EQ(windows.size(), c.windows) << c.end;
  }
}

TEST_F(DayFiles, RobotCountersFileIsWrittenAndReadBack) {
  store_robot_line_counters(0, 3, 120);
  store_robot_line_counters(2, 7, 300);
  store_robot_line_counters(30, 9, 9);
  EXPECT_EQ(read_text(counters_file()), fixture("Robot_Counters.txt"));
  // Clears the counters in memory, so that the values checked below can only come from the file.
  for (auto& c : robot_line_counters) c = {0, 0};
  // Lines that are not this file's own are skipped, not taken as line 0.
  write_text(counters_file(), fixture("Robot_Counters.txt") + "Robot_Line_Counters:x:5:5\nOther:1:2:3\n"
                                                               "Robot_Line_Counters:31:1:1\n");
  EXPECT_EQ(read_robot_counters(), 0);
  EXPECT_EQ(robot_line_counters[0].pallets, 3);
  EXPECT_EQ(robot_line_counters[0].units, 120);
  EXPECT_EQ(robot_line_counters[2].pallets, 7);
  EXPECT_EQ(robot_line_counters[2].units, 300);
  reset_robot_line_counters(2);
  EXPECT_EQ(read_text(counters_file()), "Robot_Line_Counters:0:3:120\nRobot_Line_Counters:1:0:0\n"
                                        "Robot_Line_Counters:2:0:0\n");
}

TEST_F(DayFiles, TasksAreRegisteredOnlyOnLine) {
  // The poll period is the minutes in milliseconds but at least 30 seconds: 0.4 minutes would be
  // 24 seconds and is raised, 0.75 gives 45. Zero, blank or negative minutes mean no poll. Only
  // the exact "On" counts as on line, so "on" registers neither task, shown here as -1.
  struct Case {
    const char* online;
    const char* minutes;
    int poll_ms;  // 0: no poll
  } cases[] = {{"On", "0.4", 30000}, {"On", "2", 120000}, {"On", "0.75", 45000}, {"On", "0.2", 30000},
               {"On", "0", 0},       {"On", "", 0},       {"On", "-1", 0},       {"Off", "2", -1},
               {"on", "2", -1}};
  for (const Case& c : cases) {
    // Empties the task table, or tasks registered by the case before would still be found.
    prance_init();
    set_field(&Plint_Setup, "Online:", c.online);
    set_history(HISTORY_POLL_MINS, c.minutes);
    register_production_tasks();
    // -1 stands for a task that is not in the table, as no registered period is negative.
    int record = -1, poll = -1;
    for (int i = 0; i < SYS_prance.capacity; i++) {
      if (!std::strcmp(SYS_prance.entries[i].name, "Record")) record = SYS_prance.entries[i].period;
      if (!std::strcmp(SYS_prance.entries[i].name, "Poll_Robot")) poll = SYS_prance.entries[i].period;
    }
    if (c.poll_ms < 0) {
      EXPECT_EQ(record, -1) << c.online;
      EXPECT_EQ(poll, -1) << c.online;
      continue;
    }
    // The recording task runs every five minutes, whatever the poll setting says.
    EXPECT_EQ(record, 300000) << c.minutes;
    EXPECT_EQ(poll, c.poll_ms == 0 ? -1 : c.poll_ms) << c.minutes;
  }
}

TEST_F(DayFiles, LocalDateTimesCrossTheDaylightSavingDays) {
  // 29 March 2026: 01:59:59 CET is followed by 03:00:00 CEST.
  const time_t before = local_moment(2026, 3, 29, 1, 59, 59);
  EXPECT_NEAR(local_date_time(before), 46110 + (1 * 3600 + 59 * 60 + 59) / 86400.0, 1e-9);
  // One second later the wall clock reads 03:00, so the value jumps by an hour and a second.
  // Dividing the seconds since midnight would give 02:00.
  EXPECT_NEAR(local_date_time(before + 1), 46110 + 3.0 / 24, 1e-9);
  // 25 October 2026: the hour from 02:00 to 03:00 comes twice; the wall
  // clock stays on the same day.
  const time_t noon = local_moment(2026, 10, 25, 12, 0);
  EXPECT_NEAR(local_date_time(noon), 46320.5, 1e-9);
  // Twelve hours before noon it was 01:00 in summer time, not midnight, because one of the hours
  // between was repeated.
  EXPECT_NEAR(local_date_time(noon - 12 * 3600), 46320 + 1.0 / 24, 1e-9) << "the day has 25 hours";

  // A flush on the short day goes to that day's file with its wall-clock time.
  clock_now = local_moment(2026, 3, 29, 3, 30);
  ASSERT_EQ(write_production_day_file(), 0);
  // 03:30 on the wall clock is 0.145833 of a day, though only two and a half hours have passed
  // since midnight. With nothing pending the line says 0 records.
  EXPECT_EQ(read_text(day_file(46110)), "[46110.145833,0]\n");
  // Day 1 of the count was a Sunday.
  EXPECT_EQ(decode_date_time(1).day, 31);
}

}  // namespace
