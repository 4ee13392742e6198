// The Incoming Conveyor window opened by a conveyor's "Edit:" button over
// loaded conveyor and tool items: the run chart with the tool's
// demonstration block at the conveyor's offset, the teach chart with the
// taught block, the offset edits, and OK writing the edits back into
// "Mesila:" and the item file, refusing what is no whole number or cannot
// be saved. A picture under build/screens/.
#include "app/palletising/incoming_conveyor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QTest>

#include "app/cell/robot_groups.h"
#include "app/shell/basics.h"
#include "app/store/group_loader.h"
#include "app/store/store_groups.h"
#include "shared/text_utils.h"
#include "tests/cell_map/cell_installation.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace cell_map_test;

// A tool table of box values: key, heads and one row of eight numbers.
std::vector<std::string> box_table(const std::string& key, const std::string& row) {
  const std::string rule = "----------------------------------------------------";
  return {key + " ", rule,
          key.substr(0, key.size() - 1) + "; Offset_x. Offset_y. Offset_z. box_x. box_y. box_z. nn_held_x. nn_held_y. ",
          rule, row, rule};
}

std::vector<std::string> tool_lines() {
  std::vector<std::string> lines = {"Type_Calc: Manual Tool Entry"};
  for (const std::string& l : box_table("Demo_Pic:", "100 | 50 | 0 | 300 | 200 | 150 | 3 | 2 | ")) lines.push_back(l);
  for (const std::string& l : box_table("Boxs_Teaching:", "0 | 0 | 0 | 250 | 250 | 100 | 2 | 1 | "))
    lines.push_back(l);
  return lines;
}

class IncomingConveyor : public Cell_Installation {
 protected:
  void start(const std::vector<std::string>& conveyor) {
    write("conveyors", "In_1", conveyor);
    write("grippers", "Picker", tool_lines());
    application({});
    load();
    register_incoming_conveyor();
    conveyor_item = item(GRP_CONVEYORS, "In_1");
    ASSERT_NE(conveyor_item, nullptr);
  }
  void edit() {
    conveyors_Gui_FN("Edit:", GUI_BUTTON, conveyor_item);
    ASSERT_NE(win_dlift, nullptr);
  }
  static std::vector<TRChart::TDrawn> items(TRChart* chart, int kind) {
    std::vector<TRChart::TDrawn> out;
    for (int i = 0; i < chart->ItemCount(); i++)
      if (chart->ItemAt(i).kind == kind) out.push_back(chart->ItemAt(i));
    return out;
  }
  static std::string text(TEdit* e) { return e->Text.get().utf8(); }
  // Presses OK and answers the message box it may open; its text or "".
  static std::string press_ok() {
    // An answer left from a press that opened no box ends with its press.
    static int generation = 0;
    const int mine = ++generation;
    auto message = std::make_shared<std::string>();
    QTimer::singleShot(50, [message, mine] {
      if (mine != generation) return;
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        *message = box->text().toStdString();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
      }
    });
    QTest::mouseClick(win_dlift->But_OK->widget(), Qt::LeftButton);
    ++generation;
    return *message;
  }
  std::string saved() const { return app_setup_test::read_file(root / "APP_DATA/Applications/Cell/conveyors/In_1.txt"); }
  sUser* conveyor_item = nullptr;
};

TEST_F(IncomingConveyor, TheRunChartPlacesTheDemonstrationBlockAtTheOffset) {
  start({"Title: Infeed 1", "Mesila: 12,-40,7", "Width_X: 1500", "Depth_Y: 800", "Use_Tool_Calc: Picker"});
  log_on("System Integrator");
  edit();
  EXPECT_TRUE(win_dlift->Visible);
  EXPECT_EQ(win_dlift->Caption.get().utf8(), "Incoming Conveyor");
  EXPECT_EQ(win_dlift->Width, 814);
  EXPECT_EQ(win_dlift->Height, 588);
  EXPECT_EQ(win_dlift->TabRun->Caption.get().utf8(), "Run ");
  EXPECT_EQ(win_dlift->TabTeach->Caption.get().utf8(), "Teach");
  EXPECT_EQ(win_dlift->LayerTabs->ActivePageIndex.get(), 0);
  EXPECT_EQ(text(win_dlift->ed_run_x), "12");
  EXPECT_EQ(text(win_dlift->ed_run_y), "-40");
  EXPECT_EQ(text(win_dlift->ed_run_z), "7");
  for (TEdit* e : {win_dlift->ed_tch_x, win_dlift->ed_tch_y, win_dlift->ed_tch_z}) EXPECT_EQ(text(e), "0");
  TRChart* run = win_dlift->Chart_Conveyor;
  EXPECT_DOUBLE_EQ(run->Scale1X.RangeLow, -50);
  EXPECT_DOUBLE_EQ(run->Scale1X.RangeHigh, 1550);
  EXPECT_DOUBLE_EQ(run->Scale1Y.RangeLow, -50);
  EXPECT_DOUBLE_EQ(run->Scale1Y.RangeHigh, 850);
  EXPECT_EQ(run->Scale1X.Caption.utf8(), "Width");
  EXPECT_EQ(run->Scale1Y.Caption.utf8(), "Depth");
  EXPECT_EQ(run->LRim.get(), 40);
  EXPECT_EQ(run->TRim.get(), 20);
  const std::vector<TRChart::TDrawn> boxes = items(run, 1);
  ASSERT_EQ(boxes.size(), 8u) << "the outline, six boxes and the gripper";
  EXPECT_EQ(boxes[7].fill, clFuchsia) << "the gripper last, at the origin without connection points";
  EXPECT_DOUBLE_EQ(boxes[7].x1, 0);
  EXPECT_DOUBLE_EQ(boxes[7].y1, 0);
  EXPECT_EQ(boxes[0].fill, 0x808080);
  EXPECT_DOUBLE_EQ(boxes[0].x2, 1500);
  EXPECT_DOUBLE_EQ(boxes[0].y2, 800);
  // The block's corner: the offset (12, -40) plus the demonstration's
  // Offset_x, Offset_y (100, 50); three boxes of 300 along X, two of 200
  // along Y, reaching 900 and 400 past the corner.
  for (int n = 0; n < 6; n++) {
    const TRChart::TDrawn& b = boxes[1 + n];
    const int i = n / 2, k = n % 2;
    EXPECT_DOUBLE_EQ(b.x1, 112 + 300 * i) << n;
    EXPECT_DOUBLE_EQ(b.y1, 10 + 200 * k) << n;
    EXPECT_DOUBLE_EQ(b.x2 - b.x1, 300) << n;
    EXPECT_DOUBLE_EQ(b.y2 - b.y1, 200) << n;
    EXPECT_EQ(b.fill, clPurple) << n;
    EXPECT_EQ(b.data, clYellow) << n;
  }
  EXPECT_DOUBLE_EQ(boxes[6].x2, 112 + 900);
  EXPECT_DOUBLE_EQ(boxes[6].y2, 10 + 400);
  // The teach chart: the taught block of two boxes at the origin.
  const std::vector<TRChart::TDrawn> taught = items(win_dlift->Chart_As_Teach, 1);
  ASSERT_EQ(taught.size(), 4u) << "the outline, two boxes and the gripper";
  EXPECT_EQ(taught[3].fill, clFuchsia);
  EXPECT_DOUBLE_EQ(taught[1].x1, 0);
  EXPECT_DOUBLE_EQ(taught[2].x1, 250);
  EXPECT_DOUBLE_EQ(taught[2].y2, 250);
  EXPECT_TRUE(win_dlift->pan_teach_top->Visible.get()) << "a system integrator sees the taught offset";
  EXPECT_FALSE(QImage(QString::fromStdString(save_grab(win_dlift->widget(), "incoming_conveyor"))).isNull());
  win_dlift->LayerTabs->ActivePageIndex = 1;
  EXPECT_FALSE(QImage(QString::fromStdString(save_grab(win_dlift->widget(), "incoming_conveyor_teach"))).isNull());
  win_dlift->Hide();
}

TEST_F(IncomingConveyor, SmallSizesAMissingToolAndTheUserLevel) {
  start({"Mesila: 5,6", "Width_X: 5", "Use_Tool_Calc: Picker"});
  log_on("Site Engineer");
  edit();
  TRChart* run = win_dlift->Chart_Conveyor;
  EXPECT_DOUBLE_EQ(run->Scale1X.RangeHigh, 60) << "a width of 5 counts as 10";
  EXPECT_DOUBLE_EQ(run->Scale1Y.RangeHigh, 60) << "no depth counts as 10";
  EXPECT_DOUBLE_EQ(items(run, 1)[0].x2, 10);
  EXPECT_EQ(text(win_dlift->ed_run_z), "0") << "a missing third number";
  EXPECT_FALSE(win_dlift->pan_teach_top->Visible.get()) << "below level 3 the teach page has no offsets";
  EXPECT_TRUE(win_dlift->Chart_As_Teach->Visible.get());
  // A conveyor without its tool: the edits are filled, the charts keep
  // what they drew.
  const int drawn = run->ItemCount();
  str_set(get_item_field_value(conveyor_item, "Use_Tool_Calc:", 0), "Ghost", SLOT_VALUE_SIZE);
  str_set(get_item_field_value(conveyor_item, "Mesila:", 0), "30,40,50", SLOT_VALUE_SIZE);
  edit();
  EXPECT_EQ(run->ItemCount(), drawn);
  EXPECT_EQ(text(win_dlift->ed_run_x), "30");
  EXPECT_EQ(text(win_dlift->ed_run_z), "50");
  win_dlift->Hide();
}

TEST_F(IncomingConveyor, OkSavesWholeNumbersAndRefusesTheRest) {
  start({"Title: Infeed 1", "Mesila: 12,-40,7", "Use_Tool_Calc: Picker"});
  edit();
  struct Case {
    const char* x;
    const char* z;
  } refused[] = {{"12.5", "7"}, {"150", "9 mm"}, {"", "7"}, {"abc", "7"}, {"99999999999", "7"}, {"-", "7"}};
  const std::string before = saved();
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string(c.x) + "/" + c.z);
    win_dlift->ed_run_x->Text = String(c.x);
    win_dlift->ed_run_z->Text = String(c.z);
    const std::string message = press_ok();
    EXPECT_NE(message.find("not a whole number"), std::string::npos) << message;
    EXPECT_TRUE(win_dlift->Visible) << "the window stays for a correction";
    EXPECT_STREQ(get_item_field_value(conveyor_item, "Mesila:", 0), "12,-40,7");
    EXPECT_EQ(saved(), before);
  }
  win_dlift->ed_run_x->Text = String(" 150");
  win_dlift->ed_run_y->Text = String("-40 ");
  win_dlift->ed_run_z->Text = String("+9");
  EXPECT_EQ(press_ok(), "");
  EXPECT_FALSE(win_dlift->Visible);
  EXPECT_STREQ(get_item_field_value(conveyor_item, "Mesila:", 0), "150,-40,9");
  EXPECT_NE(saved().find("Mesila: 150,-40,9"), std::string::npos) << saved();
  // The item file reads back with the new offset, and the window shows it.
  load_group_items(Any_Groups[GRP_CONVEYORS], GRP_CONVEYORS);
  conveyor_item = item(GRP_CONVEYORS, "In_1");
  ASSERT_NE(conveyor_item, nullptr);
  EXPECT_STREQ(get_item_field_value(conveyor_item, "Mesila:", 0), "150,-40,9");
  edit();
  EXPECT_EQ(text(win_dlift->ed_run_x), "150");
  EXPECT_EQ(text(win_dlift->ed_run_z), "9");
  // Cancel and Apply run nothing of their own.
  EXPECT_FALSE(win_dlift->but_Cancel->OnClick);
  EXPECT_FALSE(win_dlift->but_Apply->OnClick);
  win_dlift->Hide();
}

TEST_F(IncomingConveyor, AFailedSaveKeepsTheWindowAndTheItem) {
  start({"Mesila: 12,-40,7", "Use_Tool_Calc: Picker"});
  edit();
  // A folder where the item file was: no file can be written there.
  const fs::path file = root / "APP_DATA/Applications/Cell/conveyors/In_1.txt";
  fs::remove(file);
  fs::create_directories(file / "blocked");
  win_dlift->ed_run_x->Text = String("1");
  const std::string message = press_ok();
  EXPECT_NE(message.find("could not be saved"), std::string::npos) << message;
  EXPECT_TRUE(win_dlift->Visible);
  EXPECT_STREQ(get_item_field_value(conveyor_item, "Mesila:", 0), "12,-40,7");
  fs::remove_all(file);
  win_dlift->Hide();
}

}  // namespace
