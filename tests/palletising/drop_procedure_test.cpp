// The dropped-box procedure window on the offscreen platform over a loaded
// cell whose robot A carries five lines: the answers pressed on its buttons
// land in the robot's network input image (row 10 x slot + 10 the line's
// drop code, the next row the answer) and mark the image for the network
// monitor; a cancelled warning or a slot without rows answers nothing. A
// picture of the window under build/screens/.
#include <gtest/gtest.h>

#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QTest>
#include <filesystem>
#include <fstream>

#include "app/palletising/drop_procedure.h"
#include "app/palletising/pall_work.h"
#include "app/plant_io/pall_work_hooks.h"
#include "app/robot/robot_cell_items.h"
#include "app/shell/dialog_forms.h"
#include "app/shell/trace.h"
#include "shared/folders.h"
#include "shared/setup_items.h"
#include "tests/palletising/pall_cell.h"
#include "tests/vcl/offscreen_app.h"

namespace {

namespace fs = std::filesystem;

// The eight flags of a row of robot 0's image, as the bits of a byte.
int row_value(int row) {
  int value = 0;
  for (int i = 0; i < 8; i++) {
    const int16_t flag = pall_work->robots[0].robot_net_image[8 * row + i];
    EXPECT_TRUE(flag == 0 || flag == 1) << row << " " << i;
    if (flag) value |= 1 << i;
  }
  return value;
}

class DropProcedure : public ::testing::Test {
 protected:
  // The suite's tests share one start of the cell (each start adds a front
  // page to the program's table of screens).
  void SetUp() override {
    static bool started = false;
    if (!started || pall_line_count() != 5 || pall_work == nullptr) {
      pall_test::Cell cell;
      cell.line_robots = {"A", "A", "A", "A", "A"};
      pall_test::start_cell_without_page(cell);
      started = true;
    }
    ASSERT_NE(pall_work, nullptr);
    for (int r = 0; r < MAX_ROBOTS; r++) {
      std::fill(std::begin(pall_work->robots[r].robot_net_image), std::end(pall_work->robots[r].robot_net_image), 0);
      robot_net_changed[r] = 0;
    }
    ensure_application();
    if (Form_Drop_Proc == nullptr) Application->CreateForm(Form_Drop_Proc);
    Form_Drop_Proc->Hide();
  }
  void TearDown() override {
    if (Form_Drop_Proc) Form_Drop_Proc->Hide();
    fs::remove_all(warnings_folder("end drop line alarm"));
  }
  static fs::path warnings_folder(const char* event) {
    return fs::path(LANG_DIRECTORY) / Plint_Lang.Name / "warnings" / event;
  }
  static void press(TButton* button) { QTest::mouseClick(button->widget(), Qt::LeftButton); }
};

TEST_F(DropProcedure, EachAnswerWritesTheCodeAndTheAnswerIntoTheLinesRows) {
  struct Case {
    int line, code;
    TButton* TForm_Drop_Proc::*button;
    int answer;
  } cases[] = {
      {1, 7, &TForm_Drop_Proc::bt_just_carry_on, 1},
      {3, 0x1F3, &TForm_Drop_Proc::bt_extra_carry_on, 2},  // a code of more than 8 bits keeps its low byte
      {0, 0, &TForm_Drop_Proc::bt_just_carry_on, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    robot_net_changed[0] = 0;
    pall_work->lines[c.line].drop_error_code = c.code;
    show_drop_procedure(c.line);
    ASSERT_TRUE(Form_Drop_Proc->Visible);
    EXPECT_EQ(drop_proc_state.line, c.line);
    EXPECT_EQ(drop_proc_state.slot, c.line) << "robot A carries the lines in order";
    EXPECT_EQ(drop_proc_state.robot, 0);
    EXPECT_EQ(to_text(Form_Drop_Proc->Big_Title->Caption), "Line " + std::to_string(c.line + 1));
    if (c.line == 1) save_grab(Form_Drop_Proc->widget(), "drop_procedure");
    pall_test::clear_traces();
    press(Form_Drop_Proc->*c.button);
    const int row = 10 * c.line + 10;
    EXPECT_EQ(row_value(row), c.code & 255);
    EXPECT_EQ(row_value(row + 1), c.answer);
    EXPECT_EQ(robot_net_changed[0], 1);
    EXPECT_EQ(robot_net_changed[1], 0);
    EXPECT_FALSE(Form_Drop_Proc->Visible) << "answered";
    EXPECT_TRUE(pall_test::traced("reg error:" + std::to_string(row) + ":" + std::to_string(c.code)));
    EXPECT_TRUE(pall_test::traced("reg response:" + std::to_string(row + 1) + ":" + std::to_string(c.answer)));
    EXPECT_TRUE(pall_test::traced("Dropped Robot:0:" + std::to_string(c.line)));
  }
  // The window's own look.
  EXPECT_EQ(to_text(Form_Drop_Proc->Caption), std::string("טיפול בנפילות"));
  EXPECT_EQ(Form_Drop_Proc->Width, 447);
  EXPECT_EQ(Form_Drop_Proc->Height, 347);
  EXPECT_EQ(Form_Drop_Proc->FormStyle.get(), fsStayOnTop);
  EXPECT_EQ(Form_Drop_Proc->Big_Title->Color.get(), clAqua);
  EXPECT_EQ(Form_Drop_Proc->bt_extra_carry_on->Left, 32);
  EXPECT_EQ(Form_Drop_Proc->bt_just_carry_on->Left, 248);
  EXPECT_EQ(Form_Drop_Proc->bt_just_carry_on->Top, 208);
  EXPECT_EQ(Form_Drop_Proc->bt_just_carry_on->Width, 153);
  EXPECT_EQ(Form_Drop_Proc->bt_just_carry_on->Height, 113);
}

// The code answered is the one the robot put into byte 14 of the line's
// slot, as box tracking hands bytes 14 and 15 of every read on: it was
// never kept as the line's drop code, so every answer told the robot 0.
TEST_F(DropProcedure, TheCodeAnsweredIsTheOneTheRobotReportedOnItsOutputs) {
  ASSERT_NE(pall_work_hooks.set_line_extras, nullptr);
  struct Case {
    int line, byte14, byte15;
    TButton* TForm_Drop_Proc::*button;
    int answer;
  } cases[] = {
      {1, 7, 0, &TForm_Drop_Proc::bt_just_carry_on, 1},
      {3, 0xC5, 0x21, &TForm_Drop_Proc::bt_extra_carry_on, 2},
      {0, 0, 9, &TForm_Drop_Proc::bt_just_carry_on, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    pall_work->lines[c.line].drop_error_code = 0x5A;  // what an earlier drop left
    pall_work_hooks.set_line_extras(c.line, c.byte14, c.byte15);
    show_drop_procedure(c.line);
    press(Form_Drop_Proc->*c.button);
    const int row = 10 * c.line + 10;
    EXPECT_EQ(row_value(row), c.byte14);
    EXPECT_EQ(row_value(row + 1), c.answer);
    EXPECT_FALSE(Form_Drop_Proc->Visible) << "answered";
  }
}

TEST_F(DropProcedure, ACancelledWarningAnswersNothingAndKeepsTheWindow) {
  const fs::path folder = warnings_folder("end drop line alarm");
  fs::create_directories(folder);
  std::ofstream(folder / "box.txt") << "Is the dropped box removed?\n";
  pall_work->lines[1].drop_error_code = 7;
  show_drop_procedure(1);
  QTimer::singleShot(20, [] {
    ASSERT_TRUE(run_until([] { return dlog_op_qn && dlog_op_qn->Visible; }));
    dlog_op_qn->widget()->close();
  });
  press(Form_Drop_Proc->bt_just_carry_on);
  EXPECT_EQ(row_value(20), 0);
  EXPECT_EQ(row_value(21), 0);
  EXPECT_EQ(robot_net_changed[0], 0);
  EXPECT_TRUE(Form_Drop_Proc->Visible);
}

// Slot 4's rows 50 and 51 lie outside the 50 rows of the image: the answer
// is refused with a message and nothing is marked for sending.
TEST_F(DropProcedure, ASlotWithoutRowsInTheImageIsRefused) {
  pall_work->lines[4].drop_error_code = 7;
  show_drop_procedure(4);
  EXPECT_EQ(drop_proc_state.slot, 4);
  std::string message;
  QTimer::singleShot(20, [&message] {
    ASSERT_TRUE(run_until([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }));
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    message = box->text().toStdString();
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  });
  press(Form_Drop_Proc->bt_just_carry_on);
  EXPECT_NE(message.find("slot 4"), std::string::npos) << message;
  for (int row = 0; row < ROBOT_NET_BYTES; row++) EXPECT_EQ(row_value(row), 0) << row;
  EXPECT_EQ(robot_net_changed[0], 0);
  EXPECT_TRUE(Form_Drop_Proc->Visible) << "the line is not answered";
  // The last procedure opened is the one answered.
  show_drop_procedure(2);
  EXPECT_EQ(send_drop_response(DROP_ANSWER_CARRY_ON), 0);
  EXPECT_EQ(row_value(31), 1);
}

TEST_F(DropProcedure, BitsGoIntoOneRowOrTwoOfAnExistingRobot) {
  set_word_bits(0, 5, 0x1234);
  EXPECT_EQ(row_value(5), 0x34);
  EXPECT_EQ(row_value(6), 0x12);
  set_word_bits(0, 8, 0x7FFFF);  // bits above 15 have no effect
  EXPECT_EQ(row_value(8), 0xFF);
  EXPECT_EQ(row_value(9), 0xFF);
  EXPECT_EQ(row_value(10), 0);
  set_byte_bits(0, 5, 0x1FF);
  EXPECT_EQ(row_value(5), 0xFF);
  set_byte_bits(0, 5, 0);
  EXPECT_EQ(row_value(5), 0);
  set_word_bits(0, 49, 0xABCD);  // the high byte's row is outside
  EXPECT_EQ(row_value(49), 0xCD);
  // Outside the robots or the rows nothing changes.
  ASSERT_EQ(num_robot_items, 2);
  for (const auto& [robot, row] : {std::pair{2, 0}, std::pair{-1, 0}, std::pair{0, 50}, std::pair{0, -1}})
    set_byte_bits(robot, row, 0xFF);
  for (int r = 0; r < MAX_ROBOTS; r++)
    for (int i = 0; i < ROBOT_NET_INPUTS; i++) {
      if (!(r == 0 && (i / 8 == 6 || i / 8 == 8 || i / 8 == 9 || i / 8 == 49))) {
        EXPECT_EQ(pall_work->robots[r].robot_net_image[i], 0) << r << " " << i;
      }
    }
  EXPECT_EQ(robot_net_changed[0], 0) << "the plant link marks the image itself";
}

}  // namespace
