// The Adjust Layers window on the demo cell's first line, offscreen: the
// tolerance of each entry, the floors, OK only after a valid Apply, the
// re-centred layout, the line's pattern after OK and after the pattern is
// saved again, and the window in English and in Hebrew.
#include "app/pallet_design/adjust_layers_window.h"

#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <memory>

#include "app/pallet_design/layer_places.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/pallet_design/pallet_plan.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_work.h"
#include "app/shell/basics.h"
#include "app/shell/trace.h"
#include "app/shell/message_boxes.h"
#include "app/store/item_lookup.h"
#include "app/store/object_tab.h"
#include "shared/lang_text.h"
#include "shared/text_utils.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;

class AdjustLayers : public ::testing::Test {
 protected:
  void SetUp() override {
    // Adjust_Test: two groups of 2 x 2 boxes side by side from the pallet
    // origin, on four layers.
    start_demo_cell(false, [](const fs::path& d) {
      fs::copy_file(fs::path(TEST_FIXTURES) / "pallet_design/window_patterns/Adjust_Test.txt",
                    d / "APP_DATA/Applications/Demo_Pall/Pallettes/Adjust_Test.txt");
    });
    str_set(pall_line_dogs[0].pattern_name, "Adjust_Test", sizeof pall_line_dogs[0].pattern_name);
    std::memset(static_cast<void*>(&pall_line_copies[0]), 0, sizeof(sUser));
  }
  void TearDown() override {
    // The line's adjusted copy and its pattern are this test's alone.
    if (form_adj_pal) form_adj_pal->Hide();
    std::memset(static_cast<void*>(&pall_line_copies[0]), 0, sizeof(sUser));
    pall_line_dogs[0].pattern_name[0] = 0;
  }
  void open() {
    show_adjust_layers(get_pall_line(0), 0, 0);
    run_for(20);
    ASSERT_TRUE(form_adj_pal->Visible);
  }
  void enter(const char* x, const char* y, const char* z, const char* floors) {
    form_adj_pal->ed_x->Text = String(x);
    form_adj_pal->ed_y->Text = String(y);
    form_adj_pal->ed_z->Text = String(z);
    form_adj_pal->ed_floors->Text = String(floors);
  }
  void click(TControl* c) {
    QTest::mouseClick(c->widget(), Qt::LeftButton);
    run_for(20);
  }
};

TEST_F(AdjustLayers, EntriesAreValidOnlyWithinTheirTolerance) {
  open();
  // "Adjust_Max_XY:" 25 and "Adjust_Max_Z:" 30 of the demo application;
  // the pattern's boxes are 300 x 200 x 250 on 4 layers.
  struct Case {
    const char *x, *y, *z, *floors;
    int red;
    bool x_valid, floors_valid;
  } cases[] = {
      {"324", "200", "250", "4", 0, true, true},
      {"325", "200", "250", "4", 1, false, true},
      {"275", "200", "250", "4", 1, false, true},
      {"276", "176", "279", "1", 0, true, true},
      {"300", "175", "280", "4", 2, true, true},
      {"300", "200", "250", "0", 1, true, false},
      {"300", "200", "250", "5", 1, true, false},
  };
  for (const Case& c : cases) {
    enter(c.x, c.y, c.z, c.floors);
    EXPECT_EQ(check_adjust_entries(), c.red) << c.x << " " << c.y << " " << c.z << " " << c.floors;
    EXPECT_EQ(form_adj_pal->ed_x->Color.get(), c.x_valid ? clAqua : clRed) << c.x;
    EXPECT_EQ(form_adj_pal->ed_floors->Color.get(), c.floors_valid ? clAqua : clRed) << c.floors;
  }
}

TEST_F(AdjustLayers, OkAfterAValidApplyMakesTheCopyTheLinesPattern) {
  open();
  EXPECT_EQ(to_text(form_adj_pal->Caption.get()), std::string("Adjust Layers"));
  EXPECT_EQ(form_adj_pal->ClientWidth(), 768);
  EXPECT_EQ(form_adj_pal->ClientHeight(), 558);
  EXPECT_EQ(to_text(form_adj_pal->ed_floors->Text.get()), std::string("4"));
  EXPECT_FALSE(form_adj_pal->But_OK->Visible);
  EXPECT_FALSE(form_adj_pal->lab_rob->Visible);  // one robot
  EXPECT_TRUE(form_adj_pal->tabs[0]->TabVisible.get());
  EXPECT_FALSE(form_adj_pal->tabs[1]->TabVisible.get());

  enter("300", "200", "250", "0");
  click(form_adj_pal->but_Apply);
  EXPECT_FALSE(form_adj_pal->But_OK->Visible);
  enter("290", "190", "250", "3");
  click(form_adj_pal->but_Apply);
  EXPECT_TRUE(form_adj_pal->But_OK->Visible);
  // The two groups of 580 x 380 are re-centred: their footprint of 1160 x
  // 380 leaves 20 and 210 mm on each side; the group set against the first
  // follows it.
  s1P* table = pattern_layout_table(&adjust_copy, 1);
  EXPECT_STREQ(bline_cell(table_row(table, 0), LAYOUT_COL_PLUS_X), "20");
  EXPECT_STREQ(bline_cell(table_row(table, 0), LAYOUT_COL_PLUS_Y), "210");
  EXPECT_STREQ(bline_cell(table_row(table, 1), LAYOUT_COL_PLUS_X), "0");
  EXPECT_STREQ(bline_cell(table_row(table, 1), LAYOUT_COL_PLUS_Y), "0");
  // The stored pattern keeps its rows.
  sUser* stored = get_item_by_name(GRP_PALLETTE, "Adjust_Test");
  EXPECT_STREQ(bline_cell(table_row(pattern_layout_table(stored, 1), 0), LAYOUT_COL_PLUS_X), "0");

  click(form_adj_pal->But_OK);
  EXPECT_FALSE(form_adj_pal->Visible);
  sUser* line_pattern = get_line_pallette(0);
  ASSERT_EQ(line_pattern, &pall_line_copies[0]);
  auto plan = std::make_unique<sPall_Plan>();
  ASSERT_EQ(compute_pall_plan(line_pattern, plan.get(), 0), 0);
  EXPECT_EQ(plan->layer_count, 3);
  EXPECT_EQ(plan->total_boxes, 24);
  EXPECT_DOUBLE_EQ(plan->layers[0].box_x, 290);
  EXPECT_NEAR(plan->layers[0].min_x, 20, 1e-6);

  // Saving the pattern again ends the adjustment, also within the minute
  // that the file dates count.
  open_group_in_tab(GRP_PALLETTE);
  select_tree_item("Adjust_Test");
  run_for(50);
  save_in_tab();
  sUser* after = get_line_pallette(0);
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, &pall_line_copies[0]);
  EXPECT_STREQ(item_field_value(after, PAT_FIELD_BOX_SIDE_X), "300");
}

// Boxes grown within the tolerance that no longer fit: the two groups of
// 2 x 324 = 648 side by side are 1296 long, re-centred from -48 to 1248,
// beyond the pallet by more than the spill of 20 of the demo's option item.
// Apply offers no OK and says which place and why; OK pressed all the same
// keeps the line's pattern. Boxes of 310 make 1240, within the spill.
TEST_F(AdjustLayers, OkIsRefusedWhileAGroupLeavesThePalletAndTheMessageSaysWhere) {
  open();
  if (form_msg) form_msg->box->Lines->Clear();
  enter("324", "200", "250", "4");
  click(form_adj_pal->but_Apply);
  EXPECT_FALSE(form_adj_pal->But_OK->Visible);
  ASSERT_NE(form_msg, nullptr);
  EXPECT_NE(form_msg->box->Lines->Text().utf8().find("Layout 1 Place 1: Beyond The Pallet's X 0 Edge By 48.0 mm"),
            std::string::npos)
      << form_msg->box->Lines->Text().utf8();
  form_adj_pal->But_OK->Visible = true;
  click(form_adj_pal->But_OK);
  EXPECT_TRUE(form_adj_pal->Visible) << "OK refused";
  EXPECT_FALSE(form_adj_pal->But_OK->Visible);
  EXPECT_NE(get_line_pallette(0), &pall_line_copies[0]) << "the line keeps its pattern";

  enter("310", "200", "250", "4");
  click(form_adj_pal->but_Apply);
  EXPECT_TRUE(form_adj_pal->But_OK->Visible);
  click(form_adj_pal->But_OK);
  EXPECT_FALSE(form_adj_pal->Visible);
  EXPECT_EQ(get_line_pallette(0), &pall_line_copies[0]);
}

TEST_F(AdjustLayers, NoPatternNoWindowAndCancelChangesNothing) {
  pall_line_dogs[0].pattern_name[0] = 0;
  form_adj_pal ? form_adj_pal->Hide() : void();
  show_adjust_layers(get_pall_line(0), 0, 0);
  EXPECT_FALSE(form_adj_pal->Visible);
  EXPECT_FALSE(form_adj_pal->But_OK->Visible);
  str_set(pall_line_dogs[0].pattern_name, "Adjust_Test", sizeof pall_line_dogs[0].pattern_name);
  open();
  enter("310", "200", "250", "2");
  click(form_adj_pal->but_Apply);
  click(form_adj_pal->but_Cancel);
  EXPECT_FALSE(form_adj_pal->Visible);
  EXPECT_NE(get_line_pallette(0), &pall_line_copies[0]);
}

TEST_F(AdjustLayers, CaptionsInEnglishAndHebrew) {
  struct Case {
    const char* direction;
    const char *z, *floors, *cancel, *apply, *letter, *png;
  } cases[] = {{"LTR", "Z", "Layers", "Cancel", "Apply", "A", "adjust_layers_english"},
               {"RTL", "גובה", "קומות", "ביטול", "הדגם", "א", "adjust_layers_hebrew"}};
  for (const Case& c : cases) {
    str_set(item_slot(&Plint_Lang, 0)->value, c.direction, SLOT_VALUE_SIZE);
    open();
    EXPECT_EQ(to_text(form_adj_pal->Label_Z->Caption.get()), std::string(c.z));
    EXPECT_EQ(to_text(form_adj_pal->Label_Floors->Caption.get()), std::string(c.floors));
    EXPECT_EQ(to_text(form_adj_pal->but_Cancel->Caption.get()), std::string(c.cancel));
    EXPECT_EQ(to_text(form_adj_pal->but_Apply->Caption.get()), std::string(c.apply));
    // A layout's tab: the language's word for it (English here, from the
    // demo's file) and the letter of the direction.
    EXPECT_EQ(to_text(form_adj_pal->tabs[0]->Caption.get()), std::string("Layout ") + c.letter);
    EXPECT_FALSE(QImage(QString::fromStdString(save_grab(form_adj_pal->widget(), c.png))).isNull());
  }
}

}  // namespace
