// The texts and colours of both pick-and-place run screens on the demo's
// cells as they start: the button captions in English under the English
// flag and in Hebrew under the Hebrew flag, from the demo's language files,
// and every caption in a colour that reads on its button.
#include <gtest/gtest.h>

#include "shared/lang_text.h"
#include "tests/pick_place/run/tray_cell.h"

namespace {

using namespace tray_test;

struct Screen_Case {
  const char* setup;
  std::function<void()> start;
  std::function<void()> choose;
  std::function<TAdvGlowButton*(int)> button;
  sScreen* screen;
};

bool has_hebrew(const std::string& text) {
  // The Hebrew letters are U+05D0 to U+05EA: UTF-8 0xD7 0x90 to 0xD7 0xAA.
  return text.find('\xD7') != std::string::npos;
}

std::string caption(TAdvGlowButton* b) { return b->Caption.get().utf8(); }

const Screen_Case screen_cases[] = {
    {"Generic_Cell", [] { start_generic_cell(Generic_Cell{}); }, [] { choose_job("Crate"); },
     [](int k) { return button(k); }, &RunTab},
    {"Tray_Cell", [] { start_tray_cell(Tray_Cell{}); }, [] { choose_batch("Order_Brackets"); },
     [](int k) { return tray_button(k); }, &tray_screen},
};

class RunScreenTexts : public ::testing::TestWithParam<Screen_Case> {};

TEST_P(RunScreenTexts, CaptionsFollowTheFlagAndReadOnTheirColours) {
  const Screen_Case& c = GetParam();
  c.start();
  ASSERT_STREQ(Plint_Lang.Name, "English");
  c.choose();
  const std::vector<std::string> english = {"INI", "Home", "Eject", "Safe"};
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(caption(c.button(k)), english[k]) << k;
    EXPECT_EQ(c.button(k)->Font.Color, clWhite) << "white on blue, " << k;
  }
  QTest::mouseClick(c.button(0)->widget(), Qt::LeftButton);
  EXPECT_EQ(caption(c.button(0)), "STOP");
  EXPECT_EQ(c.button(0)->Appearance.ColorTo, clYellow);
  EXPECT_EQ(c.button(0)->Font.Color, clBlack) << "STOP reads on yellow";
  for (int k = 1; k < 4; k++) {
    EXPECT_EQ(c.button(k)->Appearance.ColorTo, clInactiveBorder) << k;
    EXPECT_EQ(c.button(k)->Font.Color, clBlack) << "dark on the light grey, " << k;
  }

  // The Hebrew flag: the buttons in Hebrew.
  front->flag->OnClick(front->flag);
  ASSERT_STREQ(Plint_Lang.Name, "Hebrew");
  const std::vector<std::string> hebrew = {"נקודת אפס", "החלף מגש", "בטוח"};
  for (int k = 1; k < 4; k++) EXPECT_EQ(caption(c.button(k)), hebrew[k - 1]) << k;
  QTest::mouseClick(c.button(0)->widget(), Qt::LeftButton);
  EXPECT_EQ(caption(c.button(0)), "הפעל") << "RUN in Hebrew";
  for (int k = 0; k < 4; k++) EXPECT_TRUE(has_hebrew(caption(c.button(k)))) << k;
  front->flag->OnClick(front->flag);
  ASSERT_STREQ(Plint_Lang.Name, "English");
  for (int k = 1; k < 4; k++) EXPECT_EQ(caption(c.button(k)), english[k]) << k;
}

// The run screen's title follows the flag from the start, before anything
// is chosen in its list, and after a choice.
TEST_P(RunScreenTexts, TheTitleFollowsTheFlagBeforeAndAfterAChoice) {
  const Screen_Case& c = GetParam();
  c.start();
  ASSERT_STREQ(Plint_Lang.Name, "English");
  sScreen_Panel* panel = first_screen_panel(c.screen);
  ASSERT_TRUE(panel && panel->title_label);
  auto title = [panel] { return panel->title_label->Caption.get().utf8(); };
  EXPECT_EQ(title(), "Pick and place");
  front->flag->OnClick(front->flag);
  ASSERT_STREQ(Plint_Lang.Name, "Hebrew");
  EXPECT_TRUE(has_hebrew(title())) << "nothing chosen yet: " << title();
  front->flag->OnClick(front->flag);
  EXPECT_EQ(title(), "Pick and place");
  c.choose();
  front->flag->OnClick(front->flag);
  EXPECT_TRUE(has_hebrew(title())) << "after a choice: " << title();
  front->flag->OnClick(front->flag);
  EXPECT_EQ(title(), "Pick and place");
}

INSTANTIATE_TEST_SUITE_P(Demo, RunScreenTexts, ::testing::ValuesIn(screen_cases),
                         [](const ::testing::TestParamInfo<Screen_Case>& info) {
                           return std::string(info.param.setup);
                         });

}  // namespace
