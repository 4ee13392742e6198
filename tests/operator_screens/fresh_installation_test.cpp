// A fresh installation, without application data: the Global Options
// window comes up at start with the installation's examples and grippers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/trace.h"
#include "app/store/app_generator_window.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;

std::vector<std::string> entries(TComboBox* box) {
  std::vector<std::string> texts;
  for (int i = 0; i < box->Items->Count(); i++) texts.push_back(to_text(box->Items->Strings(i)));
  return texts;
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

}  // namespace
