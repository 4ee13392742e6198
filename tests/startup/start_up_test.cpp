// The start-up sequence offscreen on a small installation: working folder
// with zuv.ini and the run counter, an application-data folder beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QElapsedTimer>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cell/cell_start.h"
#include "app/shell/dialogs.h"
#include "app/shell/front.h"
#include "app/shell/link_icons.h"
#include "app/shell/message_boxes.h"
#include "app/store/operator_change.h"
#include "app/program/program.h"
#include "app/program/start_up.h"
#include "app/shell/trace.h"
#include "app/store/group_folders.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/file_copy.h"
#include "shared/folders.h"
#include "shared/periodic_tasks.h"
#include "shared/text_utils.h"
#include "tests/run_folder.h"
#include "tests/vcl/offscreen_app.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, so the comparison in the test fails and
// nothing is thrown.
std::string read_all(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Copies the recorded names into strings, so that one comparison covers the steps, their order and
// their number.
std::vector<std::string> steps_passed() {
  return {start_steps_passed, start_steps_passed + num_start_steps_passed};
}

// Goes through every slot up to the table's capacity, so the task is found wherever it was placed.
bool task_registered(const char* name) {
  for (int i = 0; i < SYS_prance.capacity; i++)
    if (std::string(SYS_prance.entries[i].name) == name) return true;
  return false;
}

// Runs the whole start-up on a fresh copy of the fixture installation. The tests can rewrite
// zuv.ini or delete the run counter without changing the fixture or each other's files.
class StartUp : public ::testing::Test {
 protected:
  fs::path root, bin;

  void SetUp() override {
    root = run_folder() / "startup_runs" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(fs::path(TEST_FIXTURES) / "startup" / "cell", root, fs::copy_options::recursive);
    bin = root / "bin";
    // Must come before the sequence runs, because the expected folders are all built from the
    // current directory.
    ASSERT_EQ(chdir(bin.c_str()), 0);
    ensure_application();
    create_program_windows();
    start_up_done = 1;  // the test runs the sequence itself
    program_runs = 0;   // as in a process that starts: a missing counter file counts 0
  }

  // The two names are what the sequence reads as its input, so they have to be stored before it
  // runs. sizeof gives the room in each array and bounds the copy.
  void start(const char* setup, const char* op) {
    str_set(startup_setup_name, setup, sizeof startup_setup_name);
    str_set(startup_operator_name, op, sizeof startup_operator_name);
    run_start_up_steps();
  }
};

// The order counts: the list is compared element by element with the steps recorded.
const std::vector<std::string> menu_steps = {
    "development_backup",     "development_names",      "development_line",
    "development_any_data",   "development_pall",       "development_telegrams",
    "development_disk_telegrams", "development_visi",   "development_sidur_list",
    "development_moto",       "development_pall_app"};

// The two variants differ in one step, wake_up_modbus, which stands between wake_up_io_bord and
// poll_io_Initiate. That makes 13 + 1 + 11 = 25 steps without it and 26 with it.
std::vector<std::string> expected_steps(bool modbus) {
  std::vector<std::string> s = {"dog_init",    "Prance",        "screens_init",   "reset_picb",
                                "assemble_groups", "setup_setup", "wake_paths",
                                "wake_objects_handling", "wake_mezure", "gogo_names",
                                "wake_up_alarms", "wake_up_log", "wake_up_io_bord"};
  if (modbus) s.push_back("wake_up_modbus");
  s.push_back("poll_io_Initiate");
  s.insert(s.end(), menu_steps.begin(), menu_steps.end());
  return s;
}

}  // namespace

TEST_F(StartUp, StepsFoldersCounterAndTheDefaultUserWin) {
  start("Default", "Night1");
  EXPECT_EQ(steps_passed(), expected_steps(false));

  const std::string working = fs::current_path().string();
  // canonical resolves symbolic links in the test's path, as the system does when it reports the
  // current directory; without it equal folders could differ as text.
  EXPECT_EQ(working, fs::canonical(bin).string());
  EXPECT_STREQ(WORKING_DIRECTORY, working.c_str());
  // The parent is written as "/.." behind the working directory and is not shortened, so the
  // comparison is with that exact text.
  EXPECT_EQ(std::string(BASE_DIRECTORY), working + "/..");
  EXPECT_EQ(std::string(APP_DIRECTORY), working + "/../APP_DATA");
  EXPECT_STREQ(app_data_folder, "../DATA");
  EXPECT_EQ(std::string(Any_Groups[GRP_OPERATORS]->folder), working + "/../DATA/Users");

  // SetUp put program_runs at 0, so 42 can only come from the counter file, and the new count is
  // written back to it.
  EXPECT_EQ(program_runs, 42);
  EXPECT_EQ(read_all(bin / "Times_Program_Run.txt"), "42\n");

  EXPECT_STREQ(Plint_Setup.Name, "Default");
  EXPECT_STREQ(Plint_Setup_Application.Name, "Plain");
  EXPECT_STREQ(operator_item.Name, "Day1");  // Night1 first, then the set-up's user
  EXPECT_EQ(current_user_level(), 0);
  EXPECT_EQ(sound_on, 1);
  EXPECT_TRUE(task_registered("Get dog_msg"));
  EXPECT_FALSE(Win_Ongo->Visible);
  EXPECT_EQ(ongo_trace_on, 0);
  EXPECT_FALSE(form_about->Visible);
  EXPECT_FALSE(front->msg1->Visible);
}

// The library warns through the host callback the start-up hands it (a
// file it cannot copy): the warning is shown for its 10 seconds in the
// message window and traced, and the call that warned goes on at once, so
// a warning inside a task holds neither the tick nor its watchdogs.
TEST_F(StartUp, ALibraryWarningShowsItsMessageWithoutHoldingTheCaller) {
  start("Default", "Night1");
  const fs::path missing = bin / "no such file.txt";
  QElapsedTimer t;
  t.start();
  // The copy itself still fails with -1; the warning comes in addition to the result and does not
  // replace it.
  EXPECT_EQ(make_copy_file((bin / "copy.txt").c_str(), missing.c_str()), -1);
  // Far below the 10 seconds the message stays up, so a call that waited for the message to go
  // would fail here, while a slow machine has room.
  EXPECT_LT(t.elapsed(), 2000) << "the warning held the caller";
  ASSERT_NE(form_msg, nullptr);
  EXPECT_TRUE(form_msg->Visible);
  EXPECT_EQ(form_msg->Caption.get().utf8(), "Couldnt find File ");
  EXPECT_EQ(form_msg->box->Lines->Text().utf8(), missing.string());
  EXPECT_TRUE(form_msg->hide_timer->Enabled) << "hidden when its time is up";
  EXPECT_EQ(form_msg->hide_timer->Interval, 10000);
  // Calls the button's handler directly. The window goes at once, without waiting for its timer.
  form_msg->but_OK->OnClick(form_msg->but_OK);
  EXPECT_FALSE(form_msg->Visible);
}

TEST_F(StartUp, ModbusRowTraceWindowAndTheCommandLineUser) {
  // Without a counter file the run counts 0 and writes "0", so the following start would find a
  // number to raise.
  fs::remove(bin / "Times_Program_Run.txt");
  start("Traced", "Nobody");
  // This set-up leads to the application "Bus", and its sequence has the modbus step that "Plain"
  // goes without.
  EXPECT_EQ(steps_passed(), expected_steps(true));
  EXPECT_EQ(program_runs, 0);  // the first run counts 0
  EXPECT_EQ(read_all(bin / "Times_Program_Run.txt"), "0\n");
  EXPECT_STREQ(Plint_Setup_Application.Name, "Bus");
  EXPECT_STREQ(operator_item.Name, "Night1");  // no code: logged on without asking
  EXPECT_TRUE(Win_Ongo->Visible);
  EXPECT_EQ(ongo_trace_on, 1);
}

TEST_F(StartUp, AUserWithRightsGivesTheCodeFirst) {
  struct Case {
    const char* typed;
    bool ok;  // OK, else the close box
    const char* user;
  } cases[] = {{"4711", true, "Boss"}, {"4712", true, "Night1"}, {"4711", false, "Night1"}};
  for (const Case& c : cases) {
    // start() does not return while the code dialog waits for its answer, so the answer is
    // scheduled beforehand and runs from the dialog's own event loop. The lambda holds c by
    // reference and therefore has to run within this pass of the loop.
    QTimer::singleShot(50, [&] {
      // Waits for the dialog, since 50 ms may be too short for it to appear. A failed ASSERT
      // leaves only the lambda, not the test.
      ASSERT_TRUE(run_until([] { return dlog_number && dlog_number->Visible; }));
      EXPECT_EQ(dlog_number->Edit->PasswordChar, L'*');
      QTest::keyClicks(dlog_number->Edit->widget(), c.typed);
      if (c.ok)
        QTest::mouseClick(dlog_number->but_ok->widget(), Qt::LeftButton);
      else
        dlog_number->widget()->close();
    });
    start("Guarded", "Night1");
    EXPECT_STREQ(operator_item.Name, c.user) << c.typed << " " << c.ok;
  }
}

TEST_F(StartUp, ZuvIniFolderWithAColonAndAnAbsoluteFolder) {
  // The value starts behind the colon and loses its trailing spaces. An absolute folder is taken
  // as it stands, and the group folders are built on it.
  std::ofstream(bin / "zuv.ini") << "Application_Data:" << (root / "DATA").string() << "  \n";
  start("Default", "");
  EXPECT_EQ(std::string(app_data_folder), (root / "DATA").string());
  EXPECT_EQ(std::string(Any_Groups[GRP_OPERATORS]->folder), (root / "DATA").string() + "/Users");
  EXPECT_STREQ(operator_item.Name, "Day1");

  // Only the first colon separates name and value; the one in "D:\x" belongs to the value.
  std::ofstream(bin / "zuv.ini") << "Application_Data:D:\\x\n";
  // Reading the file again is enough to change app_data_folder; the start-up steps are not
  // repeated.
  read_zuv_ini();
  EXPECT_STREQ(app_data_folder, "D:\\x");
}
