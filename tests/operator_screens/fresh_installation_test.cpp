// A fresh installation, without application data: the Global Options
// window comes up at start with the installation's examples and grippers,
// "Create App" makes the application data and ends the program, and the
// next start runs the new application with its engineer logged on.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/dialogs.h"
#include "app/shell/front.h"
#include "app/shell/message_boxes.h"
#include "app/store/operator_change.h"
#include "app/shell/trace.h"
#include "app/store/app_generator_window.h"
#include "app/store/auths.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/lang_text.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/operator_screens/demo_screens.h"
#include "tests/shell/traced_lines.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;
using operator_screens_test::when_entry_shown;

std::vector<std::string> entries(TComboBox* box) {
  std::vector<std::string> texts;
  for (int i = 0; i < box->Items->Count(); i++) texts.push_back(to_text(box->Items->Strings(i)));
  return texts;
}

int row_named(TAdvStringGrid* grid, const char* name) {
  for (int row = 1; row < grid->RowCount; row++)
    if (to_text(grid->Cells[0][row]) == std::string(name)) return row;
  ADD_FAILURE() << "no row " << name;
  return -1;
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first start of a fresh installation, as the engineer goes through it:
// he answers the options and the input and output numbers and presses
// "Create App", which ends the program. Runs in a child process, because
// the program really ends; a failed step exits with the step's number.
[[noreturn]] void create_the_application(const fs::path& root) {
  start_cell_in(root);
  if (!form_eng_lots || !run_until([] { return form_eng_lots->widget()->isVisible(); }, 3000)) _exit(10);
  Tform_eng_lots* w = form_eng_lots;
  if (entries(w->exampleComboBox) != std::vector<std::string>{"Single_Line_Cell"}) _exit(11);
  if (entries(w->grippersComboBox) != std::vector<std::string>{"Two_Finger"}) _exit(12);
  choose_in_cell(w->StringGrid1, row_named(w->StringGrid1, "Vision"), 2, "No");
  type_into_cell(w->StringGrid1, row_named(w->StringGrid1, "Layers"), 2, "6");
  choose_in_cell(w->StringGrid1, row_named(w->StringGrid1, "Speed"), 2, "Fast");
  choose_in_cell(w->StringGrid1, row_named(w->StringGrid1, "Fingers"), 2, "2");
  type_into_cell(w->inputsGrid, row_named(w->inputsGrid, "Start"), 2, "3");
  type_into_cell(w->outputsGrid, row_named(w->outputsGrid, "Lamp"), 2, "5");
  type_into_cell(w->outputsGrid, row_named(w->outputsGrid, "Clamp[0]"), 2, "7");
  if (::testing::Test::HasFailure()) _exit(13);
  save_grab(w->widget(), "global_options_answered");
  QTest::mouseClick(w->Button5->widget(), Qt::LeftButton);
  _exit(14);  // "Create App" came back: it refused or failed
}

TEST(FreshInstallation, TheGlobalOptionsWindowOpensWithTheExamplesAndGrippers) {
  start_demo_cell(true);
  ASSERT_NE(form_eng_lots, nullptr);
  run_until([] { return form_eng_lots->widget()->isVisible(); }, 3000);
  EXPECT_TRUE(form_eng_lots->Visible);
  EXPECT_EQ(entries(form_eng_lots->exampleComboBox), std::vector<std::string>{"Single_Line_Cell"});
  EXPECT_EQ(entries(form_eng_lots->grippersComboBox), std::vector<std::string>{"Two_Finger"});
  save_grab(form_eng_lots->widget(), "global_options_fresh");
}

TEST(FreshInstallation, TheCreatedApplicationRunsAtTheNextStartWithItsEngineerLoggedOn) {
  const fs::path root = copy_demo(true);
  const pid_t child = fork_with_windows();
  ASSERT_GE(child, 0);
  if (child == 0) create_the_application(root);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the first start ended by signal " << WTERMSIG(status);
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the first start's step that failed";

  // The application data, from the example with the engineer's answers.
  const fs::path data = root / "APP_DATA";
  const fs::path app = data / "Applications" / "Single_Line_Cell";
  EXPECT_TRUE(fs::exists(data / "Setups" / "Default.txt"));
  EXPECT_TRUE(fs::exists(data / "Users" / "Engineer.txt"));
  const std::string application = file_text(data / "Applications" / "Single_Line_Cell.txt");
  EXPECT_NE(application.find("Use_Vision: No\n"), std::string::npos);
  EXPECT_EQ(application.find("#if"), std::string::npos);
  EXPECT_NE(file_text(app / "Robot" / "Jobs" / "PALL_L1.JBI").find("DOUT OT#(5) ON"), std::string::npos);
  EXPECT_NE(file_text(app / "Robot" / "Jobs" / "GRIP.JBI").find("DOUT OT#(7) ON"), std::string::npos);
  EXPECT_TRUE(fs::exists(app / "Robot" / "Jobs" / "GRIP2.JBI")) << "the gripper's job";
  EXPECT_FALSE(fs::exists(root / "APP_DATA.new"));

  // The next start runs it; its default user, the engineer, gives his code.
  std::string asked;
  ensure_application();
  when_entry_shown([&] {
    asked = to_text(dlog_number->Caption);
    QTest::keyClicks(QApplication::focusWidget(), "3333");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  start_cell_in(root);
  run_for(50);
  EXPECT_EQ(asked, "Log On - Engineer");
  EXPECT_STREQ(Plint_Setup.Name, "Default");
  EXPECT_STREQ(Plint_Setup_Application.Name, "Single_Line_Cell");
  EXPECT_STREQ(operator_item.Name, "Engineer");
  EXPECT_FALSE(form_eng_lots && form_eng_lots->Visible) << "the application data is there now";
  EXPECT_EQ(form_msg, nullptr) << "a warning at start: " << to_text(form_msg->box->Lines->Text());
  for (const char* fault : {"Not Found", "not found", "Couldn", "Refused"})
    EXPECT_EQ(traced_with(fault), std::vector<std::string>{}) << fault;
  // Without an Auths item the engineer may set the new cell up.
  EXPECT_EQ(is_authorized_for_setup(), 1);
  save_grab(front->widget(), "fresh_installation_next_start");
}

}  // namespace
