// Palletising line copy and delete on the demo cell with a fixture line L1
// beside a line L10: whole name parts only, the confirmation's item list,
// the refused destinations, every occurrence replaced, long file lines, and
// the Copy Line window's lists.
#include "app/store/line_copy.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMessageBox>
#include <fstream>
#include <sstream>

#include "app/shell/message_boxes.h"
#include "app/shell/trace.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/shared/runtime_test_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;

// Puts well over 1000 characters on the XX: line of L1_Frame, with an L1 after them; a copy that
// cut long lines would lose that last name or leave it unreplaced.
const std::string long_text(1000, 'w');

// Builds a whole item file. The same function makes the input files and the expected copies, so
// the tests can compare complete files, header included. The body must end with a newline, because
// the closing line follows it directly.
std::string item(const std::string& name, const std::string& body) {
  return "-{-----------------------------------------------------\nName:  " + name +
         "\nSetup_Version:  3.3484\nSetup_By:  Installer\nObj_ID:  9\nNotes: \n" + body +
         "-}-----------------------------------------------------\n";
}

using runtime_test::read_file;

// Answers the next confirmation with the button, keeping its text.
void answer_next_box(QMessageBox::StandardButton button, std::string* text) {
  // The confirmation is modal and holds its caller, so this must be queued before the command that
  // opens it; the lambda then runs inside the box's own event loop. The text pointer is kept until
  // then and must outlive the box.
  QTimer::singleShot(20, [button, text] {
    QMessageBox* box = nullptr;
    run_until([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); },
              3000);
    // A failed ASSERT leaves only this lambda, not the test. The caption is printed because a
    // refused command writes its reason there instead of asking.
    ASSERT_NE(box, nullptr) << "no confirmation; the message line said "
                            << to_text(form_msg->Caption.get());
    // The text is read before the click, since the click closes the box.
    if (text) *text = box->text().toStdString();
    box->button(button)->click();
  });
}

class LineCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    // L1 is a prefix of L10, so a plain substring search for L1 would also catch the L10 files and
    // show up in the tests.
    demo = start_demo_cell(false, [](const fs::path& d) {
      const fs::path app = d / "APP_DATA/Applications/Demo_Pall";
      std::ofstream(app / "One_Pall_Lines/L1.txt") << item("L1", "Line_Title: L1\nRobot: Robot_1\n");
      std::ofstream(app / "One_Pall_Lines/L10.txt") << item("L10", "Line_Title: L10\nRobot: Robot_1\n");
      std::ofstream(app / "Robots/Robot_2.txt") << item("Robot_2", "Robot_Title: Second\n");
      // The Base line gathers the name cases: L1 between separators and twice in one word, the
      // longer L10, xL1 with a letter in front, and a lower-case l1. Robot_1 beside Robot_10 does
      // the same for the robot names.
      std::ofstream(app / "frames/L1_Frame.txt")
          << item("L1_Frame", "Base: L1,L1_L1 L10 xL1 l1\nOrigin: Robot_1 Robot_10\n\nXX: " + long_text +
                                  " L1\n");
      std::ofstream(app / "frames/L10_Frame.txt") << item("L10_Frame", "Base: L10\n");
    });
    app = demo / "APP_DATA/Applications/Demo_Pall";
    show_copy_line_form();
    run_for(20);
  }
  void type(const char* source, const char* destination, const char* from_robot,
            const char* to_robot) {
    form()->Combo_Src_Line->SetText(String(source));
    form()->Enter_Dest_Line->Text = String(destination);
    form()->combo_src_robot->SetText(String(from_robot));
    form()->combo_dst_robot->SetText(String(to_robot));
  }
  TForm_Copy_Pall_Line* form() { return Form_Copy_Pall_Line; }
  fs::path demo, app;
};

TEST_F(LineCopy, CopyTakesWholeNamePartsOnlyAndReplacesEveryOccurrence) {
  EXPECT_EQ(to_text(form()->Caption.get()), std::string("Copy Line"));
  // The source is typed in lower case on purpose: l1 must still find line L1.
  type("l1", "L2", "Robot_1", "Robot_2");
  std::string asked;
  answer_next_box(QMessageBox::Ok, &asked);
  QTest::mouseClick(form()->Button1->widget(), Qt::LeftButton);
  run_for(20);
  EXPECT_NE(asked.find("Create Or Overwrite Palletising Line ?"), std::string::npos);
  EXPECT_NE(asked.find("2 items: L1, L1_Frame"), std::string::npos) << asked;
  // Neither L1 nor L1_Frame contains the text L10, so any hit here means the neighbouring line was
  // taken along.
  EXPECT_EQ(asked.find("L10"), std::string::npos) << asked;

  EXPECT_TRUE(fs::exists(app / "One_Pall_Lines/L2.txt"));
  // L20 is what L10 would become if the L1 inside it were replaced by L2.
  EXPECT_FALSE(fs::exists(app / "One_Pall_Lines/L20.txt"));
  EXPECT_FALSE(fs::exists(app / "frames/L20_Frame.txt"));
  // In the copy the Name: line is renamed too, l1 has become L2 and Robot_1 is now Robot_2, while
  // L10, xL1 and Robot_10 stay as they were.
  EXPECT_EQ(read_file(app / "frames/L2_Frame.txt"),
            item("L2_Frame", "Base: L2,L2_L2 L10 xL1 L2\nOrigin: Robot_2 Robot_10\n\nXX: " +
                                 long_text + " L2\n"));
  EXPECT_EQ(read_file(app / "One_Pall_Lines/L2.txt"), item("L2", "Line_Title: L2\nRobot: Robot_2\n"));
  // The groups were reloaded; the source line is untouched.
  EXPECT_NE(get_item_by_name(GRP_ONE_PALL_LINE, "L2"), nullptr);
  EXPECT_NE(get_item_by_name(GRP_FRAMES, "L2_Frame"), nullptr);
  EXPECT_EQ(read_file(app / "One_Pall_Lines/L10.txt"), item("L10", "Line_Title: L10\nRobot: Robot_1\n"));
}

TEST_F(LineCopy, WithoutRobotsTheRobotNamesStay) {
  type("L1", "L3", "", "");
  answer_next_box(QMessageBox::Ok, nullptr);
  copy_pall_line();
  EXPECT_EQ(read_file(app / "One_Pall_Lines/L3.txt"), item("L3", "Line_Title: L3\nRobot: Robot_1\n"));
}

// No answer is queued for the refused cases: each must be turned down before the confirmation
// opens, or the modal box would hold the test.
TEST_F(LineCopy, RefusedCommandsChangeNothing) {
  // The destination "l1 \t" counts as the source L1, so letter case and trailing blanks do not
  // make a different line. The captions are compared with their two trailing spaces.
  struct Case {
    const char *source, *destination, *caption;
  } cases[] = {
      {"L7", "L2", "Unknown Palletising Line  "},
      {"L1", "", "Please Enter Destination Line  "},
      {"L1", "l1 \t", "Source Must be different to destination  "},
      {"L1", "../L2", "Destination Line Is No Plain Name  "},
      {"L1", "a/b", "Destination Line Is No Plain Name  "},
  };
  const auto before = std::distance(fs::directory_iterator(app / "frames"), {});
  for (const Case& c : cases) {
    type(c.source, c.destination, "", "");
    copy_pall_line();
    EXPECT_EQ(to_text(form_msg->Caption.get()), std::string(c.caption)) << c.destination;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(app / "frames"), {}), before);
  // With destination ../L2 the frame would be named ../L2_Frame, and from the frames folder that
  // path leads here, one level up, where the count of frames would miss it.
  EXPECT_FALSE(fs::exists(app / "L2_Frame.txt"));
  // A cancelled confirmation writes nothing either.
  type("L1", "L4", "", "");
  answer_next_box(QMessageBox::Cancel, nullptr);
  copy_pall_line();
  EXPECT_FALSE(fs::exists(app / "One_Pall_Lines/L4.txt"));
}

TEST_F(LineCopy, DeleteRemovesOnlyTheLinesItemFiles) {
  // Deleting needs just the source line; destination and robots stay empty.
  type("L1", "", "", "");
  std::string asked;
  answer_next_box(QMessageBox::Ok, &asked);
  QTest::mouseClick(form()->Button2->widget(), Qt::LeftButton);
  run_for(20);
  EXPECT_NE(asked.find("Delete Palletising Line ?"), std::string::npos);
  EXPECT_NE(asked.find("2 items: L1, L1_Frame"), std::string::npos) << asked;
  EXPECT_FALSE(fs::exists(app / "One_Pall_Lines/L1.txt"));
  EXPECT_FALSE(fs::exists(app / "frames/L1_Frame.txt"));
  EXPECT_TRUE(fs::exists(app / "One_Pall_Lines/L10.txt"));
  EXPECT_TRUE(fs::exists(app / "frames/L10_Frame.txt"));
  // The loaded group must lose the item as well, not just the folder its file.
  EXPECT_EQ(get_item_by_name(GRP_ONE_PALL_LINE, "L1"), nullptr);
  EXPECT_NE(get_item_by_name(GRP_ONE_PALL_LINE, "L10"), nullptr);
}

TEST_F(LineCopy, OpeningTheWindowAgainRefillsItsLists) {
  EXPECT_EQ(show_copy_line_form(), 2);
  EXPECT_EQ(show_copy_line_form(), 2);
  // SetUp has already opened the window once, so lists that were appended to instead of refilled
  // would by now hold every robot and line several times.
  EXPECT_EQ(form()->combo_src_robot->Items->Count(), 2);
  EXPECT_EQ(form()->Combo_Src_Line->Items->Count(), 4);
  EXPECT_GE(form()->Combo_Src_Line->Items->IndexOf(String("Line_1")), 0);
  EXPECT_FALSE(QImage(QString::fromStdString(save_grab(form()->widget(), "copy_line"))).isNull());
}

// A letter or digit next to the name makes it part of a longer word, as in PL1 and L10;
// underscore, hyphen, comma and space end a part. The name may hold an underscore itself: Line_1
// is found in "Line_1 Line_10" once, not in Line_10.
TEST(NameParts, MatchAndReplace) {
  struct Case {
    const char *text, *name;
    bool holds;
    const char* replaced;
  } cases[] = {
      {"L1_Frame", "L1", true, "X_Frame"},     {"L10_Frame", "L1", false, "L10_Frame"},
      {"PL1", "L1", false, "PL1"},             {"box-l1", "L1", true, "box-X"},
      {"L1_L1", "L1", true, "X_X"},            {"L1,L1,L1", "l1", true, "X,X,X"},
      {"Line_1 Line_10", "Line_1", true, "X Line_10"}, {"", "L1", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(holds_name_part(c.text, c.name), c.holds) << c.text;
    EXPECT_EQ(replace_name_parts(c.text, c.name, "X"), c.replaced) << c.text;
  }
  // Refused are the empty name, the two dot names, both kinds of slash, a control character and a
  // colon; a space inside a name is allowed.
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "tab\tname", "c:d"})
    EXPECT_FALSE(plain_file_name(bad)) << bad;
  EXPECT_TRUE(plain_file_name("Line 3"));
}

}  // namespace
