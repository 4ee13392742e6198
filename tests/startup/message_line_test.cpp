// The message line and its task, the link icons, the sound-file check, the
// run counter and the text-file helpers, on the real main window offscreen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/robot/robot_cell_items.h"
#include "app/shell/front.h"
#include "app/shell/link_icons.h"
#include "app/shell/main_loop.h"
#include "app/shell/message_line.h"
#include "app/program/program.h"
#include "app/shell/trace.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/text_utils.h"
#include "shared/variables.h"
#include "tests/file_size_limit.h"
#include "tests/run_folder.h"
#include "tests/vcl/offscreen_app.h"

namespace fs = std::filesystem;

namespace {

// Each test works in a folder of its own, named after the test, with bin inside it as the working
// directory. Relative paths such as RUN_COUNTER_FILE and "../audio" therefore resolve inside that
// folder and cannot meet another test's files.
class Header : public ::testing::Test {
 protected:
  fs::path folder;
  void SetUp() override {
    folder = run_folder() / "header_runs" /
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Emptied first, so that files left by an earlier run cannot decide a result.
    fs::remove_all(folder);
    fs::create_directories(folder / "bin");
    // A fatal failure in SetUp keeps the test body from running, so no test writes its files into
    // a wrong directory.
    ASSERT_EQ(chdir((folder / "bin").c_str()), 0);
    ensure_application();
    create_program_windows();
    start_up_done = 1;
    // Plint_Setup needs its fields in place before online() can write into one of them.
    fillin_empty_obj(store_group(GRP_SETUPS), GRP_SETUPS, &Plint_Setup, "Default");
  }
  // Writes straight into the set-up's slot, cut to SLOT_VALUE_SIZE. Nothing is told about the
  // change; the code under test finds the new value when it next looks.
  void online(const char* value) {
    str_set(item_slot(&Plint_Setup, SETUP_FIELD_ONLINE)->value, value, SLOT_VALUE_SIZE);
  }
};

}  // namespace

TEST_F(Header, FlashingLineAlternatesForTenTicksThenHides) {
  flash_message("Check the pallet");
  EXPECT_TRUE(front->pan_4t->Visible);
  EXPECT_EQ(to_text(front->msg1->Caption), std::string("Check the pallet"));
  TColor seen[2];
  for (int tick = 0; tick < 10; tick++) {
    // Visibility is checked before each tick: the check at tick 9 still sees the panel, and only
    // the tenth call of dog_msg_task hides it.
    EXPECT_TRUE(front->pan_4t->Visible) << tick;
    dog_msg_task();
    // Two samples give both colours of the alternation; the later ticks check visibility and
    // contrast.
    if (tick < 2) seen[tick] = front->msg1->Color;
    // The text colour is the complement of the background, so it changes with every flash: a
    // background of 0x00FF00 would give 0xFF00FF.
    EXPECT_EQ(static_cast<TColor>(front->msg1->Font.Color), 0xFFFFFF - front->msg1->Color);
  }
  EXPECT_EQ(seen[0], MSG_GREEN);
  EXPECT_EQ(seen[1], MSG_BLUE);
  EXPECT_FALSE(front->pan_4t->Visible);
  EXPECT_EQ(msg_line_active, 0);

  // The info line keeps one colour but is timed as well: one tick after it is shown the counter
  // stands at 9.
  show_info_line("Opening Communication with Robot");
  EXPECT_EQ(front->msg1->Color, MSG_GREEN);
  dog_msg_task();
  EXPECT_EQ(front->msg1->Color, MSG_GREEN);  // steady
  EXPECT_EQ(msg_line_ticks, 9);
  // Null hides the label without ending the timing, so msg_line_active stays 'Y'. After the
  // flashing line had run out it was 0.
  show_info_line(nullptr);
  EXPECT_FALSE(front->msg1->Visible);
  EXPECT_EQ(msg_line_active, 'Y');  // the timing goes on
}

TEST_F(Header, RobotLinkAlarmFollowsOnlineAndTheLink) {
  // Two robots, numbers 0 and 1, so that the one without a link variable lies inside the range the
  // task goes through.
  num_robot_items = 2;
  make_variable("Communication_Robot", 1, 0);
  // 0.5 is neither of the values the alarm is expected to take, so a variable the task leaves
  // alone can be told from one it has set.
  make_variable("Robot_Com_Alarm", 1, 0.5);
  make_variable("Robot_Com_Alarm", 0, 0.5);  // robot 0 has no link variable
  struct Case {
    const char* online;
    double link, alarm;
  } cases[] = {{"On", 0, 1.0}, {"On", 1, 0.0}, {"Off", 0, 0.0}, {"On", 2.9, 0.0}};
  for (const Case& c : cases) {
    online(c.online);
    set_variable("Communication_Robot", 1, c.link);
    dog_msg_task();
    double alarm = -1;
    ASSERT_EQ(get_variable("Robot_Com_Alarm", 1, &alarm), 0);
    EXPECT_EQ(alarm, c.alarm) << c.online << " " << c.link;
    ASSERT_EQ(get_variable("Robot_Com_Alarm", 0, &alarm), 0);
    EXPECT_EQ(alarm, 0.5);
  }
  // The count is global and would otherwise reach the tests that follow in this process.
  num_robot_items = 0;
}

// Robot numbers start at 0 and the icon names at 1, so robot 3 drives icon_robot_4_connect. Number
// 7 lands on icon_robot_connect, the icon without a number.
TEST_F(Header, RobotAndVisionIcons) {
  online("On");
  make_variable("Communication_Robot", 3, 0);
  EXPECT_FALSE(front->icon_robot_4_connect->Visible);
  set_robot_communication(3, 1);
  EXPECT_TRUE(front->icon_robot_4_connect->Visible);
  EXPECT_EQ(to_text(front->icon_robot_4_connect->Hint), std::string("~ Robot Connected ~"));
  // Showing the icon again would write the connected text over this mark, so the mark surviving
  // the second call proves that an unchanged state is not shown again.
  front->icon_robot_4_connect->Hint = String("marked");
  set_robot_communication(3, 1);  // no change, nothing shown again
  EXPECT_EQ(to_text(front->icon_robot_4_connect->Hint), std::string("marked"));

  show_robot_icon(7, 2);
  EXPECT_TRUE(front->icon_robot_connect->Visible);
  EXPECT_EQ(front->icon_robot_connect->Tag, 2);

  online("Off");
  set_robot_communication(2, 2);  // no variable: set_variable changes nothing
  EXPECT_FALSE(front->icon_robot_3_connect->Visible);

  online("On");
  // During shutdown the change to 0 is dropped: the variable still holds the 1 set above. Starting
  // v at -1 makes a read that delivers nothing fail too.
  shutting_down = 1;
  set_robot_communication(3, 0);
  double v = -1;
  get_variable("Communication_Robot", 3, &v);
  EXPECT_EQ(v, 1);
  shutting_down = 0;

  show_vision_icon(4);
  EXPECT_TRUE(front->icon_viz_connect->Visible);
  EXPECT_EQ(to_text(front->icon_viz_connect->Hint), std::string("~ Viz Connected ~"));
  // States 7 and -1 are ignored, so Tag keeps the 4 of the last accepted call.
  show_vision_icon(7);
  show_vision_icon(-1);
  EXPECT_EQ(front->icon_viz_connect->Tag, 4);
}

// The exchanges of one robot read change the robot's icon many times within
// a moment: the first change is shown at once, the last one at the next tick
// of the main loop, and a change after the moment at once again.
TEST_F(Header, ARobotIconShowsTheLastStateOfAMomentAtTheNextTick) {
  online("On");
  usleep(150 * 1000);  // this icon not painted in the last 0.1 s
  TImage* icon = front->icon_robot_2_connect;
  show_robot_icon(1, 2);
  EXPECT_EQ(icon->Tag, 2) << "the first change is shown at once";
  // These changes end on 1 while the icon still shows 2, so the tick has a real difference to
  // paint. Ending on 2 would pass even if the waiting state were lost.
  show_robot_icon(1, 1);
  show_robot_icon(1, 2);
  show_robot_icon(1, 1);
  EXPECT_EQ(icon->Tag, 2) << "the later changes of the moment wait";
  main_loop_tick(front->Timer1);
  EXPECT_EQ(icon->Tag, 1);
  EXPECT_EQ(to_text(icon->Hint), std::string("~ Robot Connected ~"));
  // Longer than the 0.1 s moment, so the next change is painted by the call itself, with no tick
  // in between.
  usleep(150 * 1000);
  show_robot_icon(1, 0);
  EXPECT_EQ(icon->Tag, 0) << "a change after the moment is shown at once";
  EXPECT_EQ(to_text(icon->Hint), std::string("Robot Disconnected !"));
}

TEST_F(Header, RunCounterAndSoundFiles) {
  struct Case {
    const char* file;  // null: no file
    int runs;
    const char* written;
  } cases[] = {{"41\n", 42, "42\n"}, {"x\n", 1, "1\n"}, {"", 0, "0\n"}};
  for (const Case& c : cases) {
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // count_program_runs reads it.
    std::ofstream(RUN_COUNTER_FILE) << c.file;
    program_runs = 0;
    count_program_runs();
    EXPECT_EQ(program_runs, c.runs) << c.file;
    std::ifstream in(RUN_COUNTER_FILE);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, c.written);
  }

  // A folder with a sound file's name: the check must look for a regular file, not just for the
  // name.
  fs::create_directories(folder / "audio" / "folder.wav");
  std::ofstream(folder / "audio" / "check_tikk.wav") << "RIFF";
  // With the sound off even an existing file is reported as not ready.
  sound_on = 0;
  EXPECT_EQ(sound_file_ready("check_tikk.wav"), 0);
  sound_on = 1;
  EXPECT_EQ(sound_file_ready("check_tikk.wav"), 1);
  EXPECT_EQ(sound_file_ready("missing.wav"), 0);
  EXPECT_EQ(sound_file_ready("folder.wav"), 0);
  EXPECT_STREQ(find_file("../audio", "check_tikk.wav"), "../audio/check_tikk.wav");
}

TEST(TextFiles, HexDigits) {
  struct Case {
    const char* text;
    int n, value;
  } cases[] = {{"1F", 2, 31}, {"1G", 2, 16}, {"A", 4, 10}, {"ff00", 2, 255}, {"", 3, 0}};
  for (const Case& c : cases) EXPECT_EQ(hex_to_int(c.text, c.n), c.value) << c.text;
}

TEST(TextFiles, LinesInPiecesWithSubstitutionsAndBack) {
  const fs::path dir = run_folder() / "text_files";
  fs::create_directories(dir);
  TStrings list;
  list.Add(String("kept"));
  // Loading returns 1 when it succeeds and 0 when it fails, while saving returns 0 when it
  // succeeds and 1 when it fails. A failed load leaves the list as it was.
  EXPECT_EQ(load_lines_from_file(&list, (dir / "missing.txt").c_str(), nullptr), 0);
  EXPECT_EQ(list.Count(), 1);

  std::ofstream((dir / "in.txt")) << std::string(2000, 'a') << "\nRobot %R on %L  \n";
  sSubstitution subs[] = {{"%R", 1, "R1"}, {"%L", 1, "Line 2"}, {"a", 0, "never"}};
  ASSERT_EQ(load_lines_from_file(&list, (dir / "in.txt").c_str(), subs), 1);
  // The load replaced "kept": the 2000 characters come in pieces of 899, 899 and 202, and the
  // second line makes the fourth entry. Its trailing spaces are gone, and the row with 0 has not
  // touched the a's.
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Strings(0).utf8().size(), 899u);
  EXPECT_EQ(list.Strings(1).utf8().size(), 899u);
  EXPECT_EQ(list.Strings(2).utf8().size(), 202u);
  EXPECT_EQ(list.Strings(3).utf8(), "Robot R1 on Line 2");

  TStrings lines;
  lines.Add(String("first"));
  lines.Add(String(""));
  lines.Add(String("third"));
  EXPECT_EQ(save_lines_to_file(&lines, (dir / "out.txt").c_str()), 0);
  TStrings back;
  load_lines_from_file(&back, (dir / "out.txt").c_str(), nullptr);
  EXPECT_EQ(back.Text().utf8(), "first\n\nthird");
  EXPECT_EQ(save_lines_to_file(&list, (dir / "no_such" / "out.txt").c_str()), 1);

  char text[] = "same";
  // Both sides are pointers, so this checks that the same buffer comes back, not an equal text.
  EXPECT_EQ(apply_substitutions(text, nullptr), text);
}

// A list of lines that cannot be written whole (a full disk: here a file size
// limit, and the full device) is reported as not written, and the file keeps
// what it held.
TEST(TextFiles, LinesNotWrittenWholeAreReportedAndTheFileKeepsItsLines) {
  const fs::path dir = run_folder() / "text_files_full";
  fs::create_directories(dir);
  const fs::path file = dir / "kept.txt";
  std::ofstream(file) << "old line\n";
  TStrings lines;
  for (int i = 0; i < 40; i++) lines.Add(String("a line of the memo, number " + std::to_string(i)));
  int result = -1;
  // The 40 lines need more than 1,100 bytes, so a limit of 256 stops the write part of the way
  // through.
  ASSERT_TRUE(with_file_size_limit(256, [&] { result = save_lines_to_file(&lines, file.c_str()); }));
  EXPECT_EQ(result, 1);
  TStrings back;
  ASSERT_EQ(load_lines_from_file(&back, file.c_str(), nullptr), 1);
  EXPECT_EQ(back.Text().utf8(), "old line");
  // Linux answers every write to this device with "no space left", which tests the error without
  // filling a disk.
  EXPECT_EQ(save_lines_to_file(&lines, "/dev/full"), 1);
  // The same save without the limit succeeds, so the failed attempt left nothing behind that
  // blocks the file.
  EXPECT_EQ(save_lines_to_file(&lines, file.c_str()), 0);
  ASSERT_EQ(load_lines_from_file(&back, file.c_str(), nullptr), 1);
  EXPECT_EQ(back.Count(), 40);
}
