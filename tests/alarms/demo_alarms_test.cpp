// The demo installation's alarms: the whole start-up on a copy of the demo,
// which must run without a warning, then an alarm of the demo raised and
// shown with its instruction file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/shell/alarms.h"
#include "app/shell/front.h"
#include "app/shell/lang_choice.h"
#include "app/shell/message_boxes.h"
#include "app/program/program.h"
#include "app/program/start_up.h"
#include "app/shell/trace.h"
#include "shared/lang_text.h"
#include "shared/ring_buffer.h"
#include "shared/text_utils.h"
#include "shared/variables.h"
#include "tests/shell/traced_lines.h"
#include "tests/vcl/main_window.h"
#include "tests/vcl/offscreen_app.h"
#include "tests/run_folder.h"

namespace fs = std::filesystem;

TEST(DemoAlarms, TheDemoStartsWithoutAWarningAndShowsItsDoorAlarm) {
  const fs::path root = run_folder() / "alarm_runs" / "demo";
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy(fs::path(TEST_FIXTURES).parent_path().parent_path() / "demo", root,
           fs::copy_options::recursive);
  ASSERT_EQ(chdir((root / "bin").c_str()), 0);
  ensure_application();
  forget_start_before();
  create_program_windows();
  start_up_done = 1;
  str_set(startup_setup_name, "Default", sizeof startup_setup_name);
  run_start_up_steps();

  // A warning would have shown the timed message window.
  EXPECT_EQ(form_msg, nullptr) << to_text(form_msg->box->Lines->Text());
  for (const char* fault : {"Not Found", "Couldn", "Refused", "Vars Full"})
    EXPECT_EQ(traced_with(fault), std::vector<std::string>{}) << fault;

  EXPECT_STREQ(alarm_setup_item.Name, "Cell_Alarms");
  scan_alarm_list();
  EXPECT_EQ(num_in_buffer(&alarm_entries), 3);
  EXPECT_EQ(alarm_count, 0);
  EXPECT_FALSE(front->pan_alarms->Visible);

  ASSERT_EQ(set_variable("Door_Alarm", 0, 1), 0);
  scan_alarm_list();
  EXPECT_TRUE(front->pan_alarms->Visible);
  EXPECT_EQ(to_text(front->flash_alarm->Caption), std::string("Alarm: Safety Door Door Open"));
  double horn = 0;
  ASSERT_EQ(get_variable("Horn", 0, &horn), 0);
  EXPECT_EQ(horn, 1);
  // The instructions come in the set-up's language.
  EXPECT_STREQ(Plint_Lang.Name, "English");
  show_alarm_window();
  ASSERT_NE(form_alarms, nullptr);
  EXPECT_TRUE(form_alarms->Visible);
  EXPECT_EQ(to_text(form_alarms->Memo->Lines->Strings(0)),
            std::string("The safety door of the cell is open."));

  // In Hebrew the alarm reads right to left, with its heading and
  // instructions in Hebrew.
  next_language();
  ASSERT_STREQ(Plint_Lang.Name, "Hebrew");
  scan_alarm_list();
  EXPECT_EQ(to_text(front->flash_alarm->Caption), std::string("התראה: Safety Door Door Open"));
  EXPECT_EQ(front->flash_alarm->BiDiMode, bdRightToLeft);
  show_alarm_window();
  EXPECT_EQ(form_alarms->Memo->BiDiMode, bdRightToLeft);
  EXPECT_EQ(to_text(form_alarms->Memo->Lines->Strings(0)),
            std::string("דלת הבטיחות של התא פתוחה."));
}
