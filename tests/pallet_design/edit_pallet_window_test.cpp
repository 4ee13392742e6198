// The Edit Pallet window on the demo cell, offscreen: opened by the pattern
// page's "Edit" button on a layout page, cell edits and Apply, Centralise,
// the moves and their bounds, the selection by clicks on the drawing, the
// refused Connection Point, the generator panel, and OK and Cancel against
// the item file.
#include "app/pallet_design/edit_pallet_window.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QTabBar>
#include <QTableWidget>
#include <fstream>
#include <sstream>

#include "app/pallet_design/layout_generator.h"
#include "app/pallet_design/pallet_drawing.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/shell/dialogs.h"
#include "app/shell/message_boxes.h"
#include "app/shell/trace.h"
#include "app/store/item_lookup.h"
#include "app/store/object_grid.h"
#include "app/store/object_tab.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/shared/runtime_test_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;

using runtime_test::read_file;

// Answers the number prompts in turn, typing each answer and pressing OK;
// the prompts' hints are kept.
void answer_numbers(std::vector<std::string> answers, std::vector<std::string>* hints) {
  QTimer::singleShot(20, [answers, hints] {
    if (answers.empty()) return;
    ASSERT_TRUE(run_until([] { return dlog_number && dlog_number->Visible; }));
    hints->push_back(to_text(dlog_number->lab_2->Caption.get()));
    dlog_number->Edit->Text = String(answers.front().c_str());
    QTest::mouseClick(dlog_number->but_ok->widget(), Qt::LeftButton);
    answer_numbers(std::vector<std::string>(answers.begin() + 1, answers.end()), hints);
  });
}

class EditPallet : public ::testing::Test {
 protected:
  void SetUp() override {
    // Centre_Test: one group of four boxes of 288.7 mm at the pallet
    // origin, 10 mm in: Centralise moves it by (1200 - 1154.8) / 2 - 10 =
    // 12.6 mm.
    demo = start_demo_cell(false, [](const fs::path& d) {
      fs::copy_file(fs::path(TEST_FIXTURES) / "pallet_design/window_patterns/Centre_Test.txt",
                    d / "APP_DATA/Applications/Demo_Pall/Pallettes/Centre_Test.txt");
    });
  }
  // Shows the pattern in the object tab, turns to its layout page and
  // presses "Edit".
  void edit(const char* name, int layout = 1) { open_layout_editor(name, layout); }
  fs::path pattern_file(const char* name) {
    return demo / "APP_DATA/Applications/Demo_Pall/Pallettes" / (std::string(name) + ".txt");
  }
  std::string cell(int c, int r) { return to_text(form_dpal->log_grid->Cells[c][r]); }
  void click(TControl* c) {
    QTest::mouseClick(c->widget(), Qt::LeftButton);
    run_for(20);
  }
  fs::path demo;
};

TEST_F(EditPallet, CellEditsApplyAndOkWriteTheItemFile) {
  edit("Cartons_Plain");
  EXPECT_EQ(to_text(form_dpal->Caption.get()), std::string("Edit Pallet"));
  EXPECT_EQ(form_dpal->ClientWidth(), 952);
  EXPECT_EQ(form_dpal->ClientHeight(), 670);
  TAdvStringGrid* g = form_dpal->log_grid;
  ASSERT_EQ(g->RowCount, 5);
  EXPECT_EQ(cell(6, 0), "Relative To");
  EXPECT_EQ(cell(7, 3), "3-C");
  EXPECT_EQ(cell(6, 2), "1--B");
  EXPECT_EQ(form_dpal->Boxs_in_Layer->Value, 16);

  type_into_cell(g, 4, 3, "1");   // the last group one box narrower
  type_into_cell(g, 2, 10, "5");  // Plus Z of the second
  g->Cells[7][3] = String("3--C");  // two dashes read as one
  click(form_dpal->BitBtn4);
  EXPECT_EQ(form_dpal->Boxs_in_Layer->Value, 14);
  const std::string before = read_file(pattern_file("Cartons_Plain"));
  click(form_dpal->BitBtn1);
  EXPECT_FALSE(form_dpal->Visible);
  const std::string expected =
      read_file(fs::path(TEST_FIXTURES) / "pallet_design" / "edited" / "Cartons_Plain.txt");
  EXPECT_EQ(read_file(pattern_file("Cartons_Plain")), expected);
  EXPECT_NE(before, expected);
}

// Two layouts edited in one opening (the drawing turns the window to the
// second layout); the second one's page is not shown in the object tab: OK
// still writes both.
TEST_F(EditPallet, OkWritesEveryChangedLayoutAlsoWithoutItsPage) {
  edit("Cartons_Paper");
  type_into_cell(form_dpal->log_grid, 1, 10, "7");
  click(form_dpal->BitBtn4);
  ASSERT_EQ(fill_edit_pal_grid(current_object_item(), 1), 0);
  EXPECT_EQ(cell(3, 1), "4");
  type_into_cell(form_dpal->log_grid, 3, 10, "9");
  click(form_dpal->BitBtn4);
  sObject_Grid* second = find_object_grid(PAT_FIELD_LAYOUT, 1);
  ASSERT_NE(second, nullptr);
  second->page->TabVisible = false;
  click(form_dpal->BitBtn1);
  EXPECT_FALSE(form_dpal->Visible);
  const std::string saved = read_file(pattern_file("Cartons_Paper"));
  EXPECT_NE(saved.find("1 | (3) Pick_And_Place | Straight | 3 | 5 | 0 Deg | PAL--0 | 0 | 0 | 0 | 7 |"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("3 | (3) Pick_And_Place | Straight | 4 | 5 | 0 Deg | PAL--+Y | 2 | 0 | 0 | 9 |"),
            std::string::npos)
      << saved;
}

TEST_F(EditPallet, CancelAfterApplyLeavesTheItemAndEditStartsAgainFromIt) {
  const std::string before = read_file(pattern_file("Cartons_Plain"));
  edit("Cartons_Plain");
  type_into_cell(form_dpal->log_grid, 1, 3, "1");
  click(form_dpal->BitBtn4);
  EXPECT_EQ(form_dpal->Boxs_in_Layer->Value, 14);
  click(form_dpal->BitBtn2);
  EXPECT_FALSE(form_dpal->Visible);
  EXPECT_EQ(read_file(pattern_file("Cartons_Plain")), before);
  edit("Cartons_Plain");
  EXPECT_EQ(cell(3, 1), "2");
  EXPECT_EQ(form_dpal->Boxs_in_Layer->Value, 16);
}

TEST_F(EditPallet, CentraliseCutsTheMoveTowardZero) {
  edit("Centre_Test");
  click(form_dpal->Centralise);
  EXPECT_EQ(cell(8, 1), "22");
  // The place set against the first one follows it, its row unchanged.
  EXPECT_EQ(cell(8, 2), "0");
  // Centralising again moves nothing more than the cut-off part.
  click(form_dpal->Centralise);
  EXPECT_EQ(cell(8, 1), "22");
}

TEST_F(EditPallet, MoveAllAsksWithinThePalletSides) {
  edit("Centre_Test");
  std::vector<std::string> hints;
  answer_numbers({"1201", "-1200"}, &hints);
  click(form_dpal->Move_X);
  run_until([&] { return hints.size() == 2; });
  EXPECT_EQ(cell(8, 1), "-1190");
  answer_numbers({"801", "-801", "800"}, &hints);
  click(form_dpal->Move_Y);
  run_until([&] { return hints.size() == 5; });
  EXPECT_EQ(cell(9, 1), "800");
  ASSERT_EQ(hints.size(), 5u);
  EXPECT_EQ(hints[0], "[Min -1200 , Max 1200]");
  EXPECT_EQ(hints[2], "[Min -800 , Max 800]");
}

TEST_F(EditPallet, ClicksOnTheDrawingSelectTheLastGroupUnderThePointer) {
  edit("Cartons_Plain");
  TRChart* chart = form_dpal->rchart1;
  auto click_at = [&](double x, double y) {
    int px = 0, py = 0;
    chart->to_pixels(x, y, &px, &py);
    // The pointer moves onto the chart, then clicks.
    QMouseEvent move(QEvent::MouseMove, QPointF(px, py), chart->widget()->mapToGlobal(QPointF(px, py)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart->widget(), &move);
    QTest::mouseClick(chart->widget(), Qt::LeftButton, {}, QPoint(px, py));
    run_for(20);
  };
  const int* second = place_hit_rects[1];
  click_at((second[0] + second[2]) / 2.0, (second[1] + second[3]) / 2.0);
  EXPECT_EQ(selected_place, 1);
  click_at(-40, -40);  // outside every group
  EXPECT_EQ(selected_place, 0);
  // The grid's rows select too.
  auto* table = static_cast<QTableWidget*>(form_dpal->log_grid->widget());
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                    table->visualRect(table->model()->index(3, 2)).center());
  run_for(20);
  EXPECT_EQ(selected_place, 2);
  EXPECT_FALSE(QImage(QString::fromStdString(save_grab(form_dpal->widget(), "edit_pallet")))
                   .isNull());
}

TEST_F(EditPallet, AConnectionPointWithoutDashIsRefusedAndNothingIsSaved) {
  const std::string before = read_file(pattern_file("Cartons_Plain"));
  edit("Cartons_Plain");
  form_dpal->log_grid->Cells[7][2] = String("2");
  click(form_dpal->BitBtn1);
  EXPECT_TRUE(form_dpal->Visible);
  EXPECT_EQ(read_file(pattern_file("Cartons_Plain")), before);
  EXPECT_EQ(read_edit_pal_grid(), -1);
  form_dpal->log_grid->Cells[7][2] = String("2-B");
  EXPECT_EQ(read_edit_pal_grid(), 0);
  EXPECT_STREQ(bline_cell(table_row(&edit_pal_tables[0], 1), 7), "1");
}

// A layout whose second group is set on the pallet's corner as the first
// is: OK refuses it with a message naming the place and why, and nothing is
// saved; set back beside the first, it is saved.
TEST_F(EditPallet, OkRefusesGroupsOverEachOtherAndSaysWhichPlace) {
  const std::string before = read_file(pattern_file("Cartons_Plain"));
  edit("Cartons_Plain");
  const std::string beside = cell(6, 2);
  if (form_msg) form_msg->box->Lines->Clear();
  form_dpal->log_grid->Cells[6][2] = String("PAL--0");
  click(form_dpal->BitBtn1);
  EXPECT_TRUE(form_dpal->Visible);
  EXPECT_EQ(read_file(pattern_file("Cartons_Plain")), before);
  ASSERT_NE(form_msg, nullptr);
  EXPECT_NE(form_msg->box->Lines->Text().utf8().find("Layout 1 Place 2: Overlaps Place 1 By"), std::string::npos)
      << form_msg->box->Lines->Text().utf8();
  form_dpal->log_grid->Cells[6][2] = String(beside.c_str());
  click(form_dpal->BitBtn1);
  EXPECT_FALSE(form_dpal->Visible);
}

// "Edit" with the pattern's details page in front opens its first layout.
TEST_F(EditPallet, EditFromAnyPageOpensTheFirstLayout) {
  if (form_dpal) form_dpal->Hide();
  open_group_in_tab(GRP_PALLETTE);
  select_tree_item("Cartons_Plain");
  run_for(50);
  sObject_Grid* shown = current_object_grid();
  ASSERT_TRUE(shown == nullptr || shown->field_index != PAT_FIELD_LAYOUT) << "a layout page is in front";
  QTest::mouseClick(object_tab_button("mt_Obj_But1")->widget(), Qt::LeftButton);
  run_for(50);
  ASSERT_NE(form_dpal, nullptr);
  EXPECT_TRUE(form_dpal->Visible);
  EXPECT_EQ(edit_pal_layer, 0);
  EXPECT_EQ(cell(6, 1), "PAL--0");
}

TEST_F(EditPallet, GeneratedLayoutFillsTheGridFromTheOptionItem) {
  edit("Cartons_Plain");
  // The demo's one option item presets the panel.
  EXPECT_EQ(to_text(form_dpal->mops_grid->Cells[1][2]), std::string("6"));
  EXPECT_EQ(to_text(form_dpal->mops_grid->Cells[1][5]), std::string("20"));
  EXPECT_TRUE(form_dpal->cb_weave_x->Checked.get());
  EXPECT_FALSE(form_dpal->cb_dual_pick->Checked.get());
  click(form_dpal->Butt_Suggest);
  EXPECT_TRUE(form_dpal->pan_make->Visible);
  click(form_dpal->but_p_make);
  const int rows = form_dpal->log_grid->RowCount - 1;
  ASSERT_EQ(rows, num_in_buffer(&layout_best));
  ASSERT_GT(rows, 0);
  EXPECT_EQ(cell(6, 1), "PAL--0");
  EXPECT_EQ(cell(11, 1), "BOXS VERTICAL");
  // The rows read back as they were written: the drawing counts the boxes.
  EXPECT_EQ(form_dpal->Boxs_in_Layer->Value, count_layout_boxes(&layout_best));
  EXPECT_EQ(form_dpal->Boxs_in_Layer->Value, 16);
}

// The place rows by the keyboard where the engineer points, and the two
// selection modes of the grid's menu.
TEST_F(EditPallet, RowsGoInAndOutWhereTheEngineerPointsAndTheMenuSetsTheSelection) {
  edit("Cartons_Plain");
  TAdvStringGrid* g = form_dpal->log_grid;
  auto* t = static_cast<QTableWidget*>(g->widget());
  auto click_cell = [&](int row, int column) {
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(row, column)).center());
    run_for(20);
  };
  ASSERT_EQ(g->RowCount, 5);
  ASSERT_EQ(form_dpal->Boxs_in_Layer->Value, 16);

  // Insert on the third place: an empty row before it, the rest below.
  click_cell(3, 3);
  QTest::keyClick(t, Qt::Key_Insert);
  ASSERT_EQ(g->RowCount, 6);
  EXPECT_EQ(cell(3, 3), "");
  EXPECT_EQ(cell(6, 4), "PAL--+Y");
  EXPECT_EQ(cell(6, 5), "PAL--+XY");
  // A place of one box typed into it counts with the others.
  const char* place[] = {"", "(3) Pick_And_Place", "Straight", "1", "1", "0 Deg", "PAL--0", "3-A",
                         "0", "0", "0", "Place_Approach", "0", ""};
  for (int c = 1; c < 14; c++) g->Cells[c][3] = String(place[c]);
  click(form_dpal->BitBtn4);
  EXPECT_EQ(form_dpal->Boxs_in_Layer->Value, 17);

  // Ctrl+Delete takes the row the engineer points at out again.
  click_cell(3, 5);
  QTest::keyClick(t, Qt::Key_Delete, Qt::ControlModifier);
  ASSERT_EQ(g->RowCount, 5);
  EXPECT_EQ(cell(6, 3), "PAL--+Y");
  click(form_dpal->BitBtn4);
  EXPECT_EQ(form_dpal->Boxs_in_Layer->Value, 16);
  // The caption row stays; the arrow down from the last row adds one.
  click_cell(0, 3);
  QTest::keyClick(t, Qt::Key_Delete, Qt::ControlModifier);
  QTest::keyClick(t, Qt::Key_Insert);
  EXPECT_EQ(g->RowCount, 5);
  EXPECT_EQ(cell(6, 0), "Relative To");
  click_cell(4, 3);
  QTest::keyClick(t, Qt::Key_Down);
  EXPECT_EQ(g->RowCount, 6);
  EXPECT_EQ(t->currentRow(), 5);

  // "Row Mode": a click selects the whole row; "Col Mode": the cell.
  form_dpal->RowMode1->Click();
  click_cell(2, 5);
  QModelIndexList selected = t->selectionModel()->selectedIndexes();
  EXPECT_EQ(selected.size(), 14);
  for (const QModelIndex& i : selected) EXPECT_EQ(i.row(), 2);
  save_grab(form_dpal->widget(), "edit_pallet_row_mode");
  form_dpal->ColMode1->Click();
  click_cell(3, 6);
  selected = t->selectionModel()->selectedIndexes();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected[0].row(), 3);
  EXPECT_EQ(selected[0].column(), 6);
}

TEST_F(EditPallet, AProposalOfMoreThanFortyPicksIsRefused) {
  edit("Cartons_Plain");
  TAdvStringGrid* o = form_dpal->mops_grid;
  // Single boxes over a wide spill: up to 10 x 14 picks, cut at 70.
  for (int r = 1; r <= 4; r++) o->Cells[1][r] = String("1");
  o->Cells[1][5] = String("1000");
  o->Cells[1][6] = String("1000");
  const int before = form_dpal->log_grid->RowCount;
  click(form_dpal->but_p_make);
  EXPECT_GT(num_in_buffer(&layout_best), 40);
  EXPECT_EQ(form_dpal->log_grid->RowCount, before);
}

}  // namespace

namespace {

TEST(EditPalletGridOptions, RowAndColModeSetAndClearTheRowSelectBit) {
  ensure_application();
  if (form_dpal == nullptr) new Tform_dpal(nullptr);
  form_dpal->RowMode1->Click();
  EXPECT_TRUE(form_dpal->log_grid->Options.get().has(goRowSelect));
  form_dpal->ColMode1->Click();
  EXPECT_FALSE(form_dpal->log_grid->Options.get().has(goRowSelect));
  const int rows = form_dpal->log_grid->RowCount;
  form_dpal->AddRowToEnd1->Click();
  EXPECT_EQ(form_dpal->log_grid->RowCount, rows + 1);

  struct Case {
    int bit;
    unsigned char after[3];
  } cases[] = {{0, {0xFE, 0xFF, 0xFF}}, {12, {0xFF, 0xEF, 0xFF}}, {17, {0xFF, 0xFF, 0xFD}},
               {18, {0xFF, 0xFF, 0xFF}}, {-1, {0xFF, 0xFF, 0xFF}}};
  for (const Case& c : cases) {
    unsigned char mask[3] = {0xFF, 0xFF, 0xFF};
    EXPECT_EQ(clear_mask_bit(mask, c.bit), mask);
    for (int i = 0; i < 3; i++) EXPECT_EQ(mask[i], c.after[i]) << c.bit << " byte " << i;
  }
}

}  // namespace
