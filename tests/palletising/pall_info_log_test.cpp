// The palletising info log in the info window's real list: each category's
// colours, the formatted lines of the family, the message tags with their
// blanks, the robot variable numbers counted from the line's block, and
// nothing shown before the list is attached.
#include <gtest/gtest.h>

#include <string>

#include "app/palletising/pall_info_log.h"
#include "app/palletising/pall_work.h"
#include "app/shell/dialog_forms.h"
#include "tests/palletising/pall_cell.h"

namespace {

using pall_test::Cell;

// The list's items as the chat left them (markup included).
std::string item(int i) { return dlog_info->List_Texts->Items->Strings(i).utf8(); }
int items() { return dlog_info->List_Texts->Items->Count(); }

class PallInfoLog : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    if (dlog_info == nullptr) Application->CreateForm(dlog_info);
    Cell cell;
    cell.line_robots = {"A", "A"};
    cell.pall_app = {"Robot_Vars_Per_Line: 10"};
    pall_test::start_cell(cell);
    pall_info_chat.viewer = nullptr;
    pall_msgs[PALL_MSG_OK].text = "";
  }
  void TearDown() override { pall_info_chat.viewer = nullptr; }
};

TEST_F(PallInfoLog, NothingIsShownBeforeTheListIsAttached) {
  attach_pall_info(true);
  pall_info_chat.viewer = nullptr;
  pall_test::clear_traces();
  EXPECT_EQ(pall_info("early"), 0);
  EXPECT_EQ(pall_info_msg(PALL_INFO_TAG, PALL_MSG_OK), 0);
  EXPECT_EQ(items(), 0);
  EXPECT_TRUE(pall_test::traced("early ")) << "the trace still has it";
}

TEST_F(PallInfoLog, EachCategoryHasItsColours) {
  attach_pall_info(true);
  struct Case {
    int category;
    const char* markup;
  } cases[] = {{PALL_INFO_TRANSLATED, "<font bgcolor = \"#008833\" color = \"#FFFFFF\">"},
               {PALL_INFO_TAG, "<font bgcolor = \"#990099\">"},
               {PALL_INFO_DETAIL, "<font color = \"#DDDDDD\">"},
               {PALL_INFO_TEXT, "<font color = \"#FFCCAA\">"}};
  for (const Case& c : cases) pall_info_add(c.category, "seen");
  ASSERT_EQ(items(), 4);
  for (int i = 0; i < 4; i++) {
    EXPECT_NE(item(i).find(cases[i].markup), std::string::npos) << item(i);
    EXPECT_NE(item(i).find("seen</font>"), std::string::npos) << item(i);
    // No category carries indent bits.
    EXPECT_EQ(item(i).find("<ind"), std::string::npos) << item(i);
  }
}

TEST_F(PallInfoLog, TheFamilyFormatsItsLines) {
  attach_pall_info(true);
  pall_test::clear_traces();
  pall_info_int("BAD MOVE STEP", 3);
  pall_info_text("Opened", "KV0.JBI");
  pall_info_num(PALL_INFO_TAG, "Layer", 4);
  // Line 1 is robot A's second line: its block starts at max(10, 20) x 1.
  pall_info_var_write(1, 'D', 5, "Layers", 12);
  pall_info_msg_stage(PALL_MSG_GET_LOCATION);
  pall_info_text_msg("Pick:,Location:", PALL_MSG_FAILURE);
  pall_info_add(PALL_INFO_TEXT, "");
  ASSERT_EQ(items(), 7);
  EXPECT_NE(item(0).find("#FFCCAA\">BAD MOVE STEP:3</font>"), std::string::npos) << item(0);
  EXPECT_NE(item(1).find(">Opened:KV0.JBI<"), std::string::npos) << item(1);
  EXPECT_NE(item(2).find("#990099\">Layer [4]<"), std::string::npos) << item(2);
  EXPECT_NE(item(3).find(">Write D[65] Var: Layers:[12]<"), std::string::npos) << item(3);
  EXPECT_NE(item(4).find("#990099\">Get_Location         <"), std::string::npos) << item(4);
  EXPECT_NE(item(5).find("#DDDDDD\">Pick:,Location:<"), std::string::npos) << item(5);
  EXPECT_NE(item(6).find("#FFCCAA\">Failure              <"), std::string::npos) << item(6);
  // The empty text is traced, not shown.
  EXPECT_TRUE(pall_test::traced(" "));
}

TEST_F(PallInfoLog, TranslatedTextsAppearOnlyOnceTheyAreFilled) {
  attach_pall_info(true);
  pall_info_msg_text(PALL_MSG_OK);
  EXPECT_EQ(items(), 0);
  pall_msgs[PALL_MSG_OK].text = "Good";
  pall_info_msg_text(PALL_MSG_OK);
  ASSERT_EQ(items(), 1);
  EXPECT_NE(item(0).find("#008833\" color = \"#FFFFFF\">Good<"), std::string::npos) << item(0);
  pall_msgs[PALL_MSG_OK].text = "";
  EXPECT_EQ(pall_info_msg(PALL_INFO_TEXT, PALL_MSG_COUNT), 0);
  EXPECT_EQ(items(), 1) << "an index outside the table shows nothing";
}

// The message lines read the entry's text in the language; the tag, with
// its blanks, only where the language gives none.
TEST_F(PallInfoLog, MessageLinesShowTheEntrysTextWhereTheLanguageHasOne) {
  struct Case {
    const char* text;  // the entry's text in the language
    const char* shown;
  };
  const Case cases[] = {{"Set teach mode", ">Set teach mode<"},
                        {"הגדרת מצב לימוד", ">הגדרת מצב לימוד<"},
                        {"", ">Set_Teach            <"}};
  const char* kept = pall_msgs[PALL_MSG_SET_TEACH].text;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    attach_pall_info(true);
    pall_msgs[PALL_MSG_SET_TEACH].text = c.text;
    pall_info_msg_stage(PALL_MSG_SET_TEACH);
    pall_info_msg(PALL_INFO_TEXT, PALL_MSG_SET_TEACH);
    pall_info_text_msg("Pick:,Location:", PALL_MSG_SET_TEACH);
    ASSERT_EQ(items(), 4);
    EXPECT_NE(item(0).find(std::string("#990099\"") + c.shown), std::string::npos) << item(0);
    EXPECT_NE(item(1).find(std::string("#FFCCAA\"") + c.shown), std::string::npos) << item(1);
    EXPECT_NE(item(3).find(std::string("#FFCCAA\"") + c.shown), std::string::npos) << item(3);
  }
  pall_msgs[PALL_MSG_SET_TEACH].text = kept;
}

TEST_F(PallInfoLog, ALocationLineAttachesTheListItself) {
  pall_info_chat.viewer = nullptr;
  sMatrix invalid{};
  pall_info_loc("Drop", invalid);
  EXPECT_EQ(pall_info_chat.viewer, dlog_info->List_Texts);
  ASSERT_GE(items(), 1);
  EXPECT_NE(item(items() - 1).find("Drop INVALID LOC"), std::string::npos);
}

}  // namespace
