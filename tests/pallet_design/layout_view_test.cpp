// The demo cell's patterns: their plans, and the layout view that turning
// the object tab to a pattern's layout page draws on the tab's chart.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QTabBar>
#include <memory>

#include "app/pallet_design/pallet_drawing.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/pallet_design/pallet_plan.h"
#include "app/store/item_lookup.h"
#include "app/store/object_grid.h"
#include "app/store/object_tab.h"
#include "app/shell/front.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;

class DemoPatterns : public ::testing::Test {
 protected:
  void SetUp() override { start_demo_cell(); }
};

TEST_F(DemoPatterns, ThePaperPatternPlansNineLayersWithPaperEveryThirdLayer) {
  auto plan = std::make_unique<sPall_Plan>();
  sUser* pattern = get_item_by_name(GRP_PALLETTE, "Cartons_Paper");
  ASSERT_NE(pattern, nullptr);
  ASSERT_EQ(compute_pall_plan(pattern, plan.get(), 0), 0);
  EXPECT_EQ(plan->layer_count, 9);
  EXPECT_EQ(plan->total_boxes, 540);
  EXPECT_EQ(plan->paper_layers, 3);
  EXPECT_EQ(plan->layers[1].xz_swapped, 1);
  EXPECT_EQ(plan->layers[0].places[0].align_rotation, 0);
  EXPECT_NE(plan->layers[0].places[0].align, nullptr);
  sUser* plain = get_item_by_name(GRP_PALLETTE, "Cartons_Plain");
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(compute_pall_plan(plain, plan.get(), 0), 0);
  EXPECT_EQ(plan->total_boxes, 64);
  EXPECT_EQ(plan->paper_layers, 0);
}

TEST_F(DemoPatterns, TurningToTheSecondLayoutPageDrawsTheSecondLayout) {
  open_group_in_tab(GRP_PALLETTE);
  select_tree_item("Cartons_Paper");
  run_for(50);
  sObject_Grid* second = find_object_grid(PAT_FIELD_LAYOUT, 1);
  ASSERT_NE(second, nullptr);
  TPageControl* pages = second->page->PageControl.get();
  ASSERT_NE(pages, nullptr);
  // The engineer clicks the page's tab.
  QTabBar* tabs = pages->widget()->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(second->page->PageIndex()).center());
  run_for(50);
  ASSERT_EQ(current_object_grid(), second);
  TRChart* chart = object_tab_chart();
  ASSERT_NE(chart, nullptr);
  EXPECT_TRUE(chart->Visible);
  EXPECT_GT(chart->ItemCount(), 0);
  // Without labels the scales hold the pallet alone.
  EXPECT_DOUBLE_EQ(chart->Scale1X.RangeLow, 0);
  EXPECT_DOUBLE_EQ(chart->Scale1X.RangeHigh, 1200);
  EXPECT_DOUBLE_EQ(chart->Scale1Y.RangeHigh, 800);
  // Layout 2 is the one on its side: its second group is turned about the
  // first group's +X corner, standing beside the first group (x 600..1000).
  EXPECT_NEAR(place_hit_rects[1][0], 1000, 1);
  EXPECT_NEAR(place_hit_rects[1][2], 600, 1);
  EXPECT_NEAR(place_hit_rects[1][3], 600, 1);
  EXPECT_NEAR(dpal_draw_layer.box_x, 150, 1e-9);
  EXPECT_FALSE(QImage(QString::fromStdString(grab_object_tab("pallet_layout_view"))).isNull());
}

// The layout view draws the pallet in its own proportions, as many pixels
// to the millimetre across as up, measured on the drawn outline: at both
// screen sizes, after the window's size changed, and for the next pattern.
TEST_F(DemoPatterns, TheLayoutViewKeepsThePalletsProportions) {
  // The red outline's bounding box in the chart's picture.
  auto outline = [](TRChart* chart) {
    const QImage picture = chart->widget()->grab().toImage();
    QRect box;
    for (int y = 0; y < picture.height(); y++)
      for (int x = 0; x < picture.width(); x++)
        if (picture.pixelColor(x, y) == QColor(255, 0, 0)) box |= QRect(x, y, 1, 1);
    return box;
  };
  for (const char* pattern : {"Cartons_Plain", "Cartons_Paper"}) {
    open_group_in_tab(GRP_PALLETTE);
    select_tree_item(pattern);
    run_for(50);
    sObject_Grid* first = find_object_grid(PAT_FIELD_LAYOUT, 0);
    ASSERT_NE(first, nullptr);
    QTabBar* tabs = first->page->PageControl.get()->widget()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(first->page->PageIndex()).center());
    run_for(50);
    for (const QSize size : {QSize(1400, 1000), QSize(1024, 768), QSize(1400, 1000)}) {
      SCOPED_TRACE(std::string(pattern) + " at " + std::to_string(size.width()));
      front->SetBounds(0, 0, size.width(), size.height());
      run_for(100);
      TRChart* chart = object_tab_chart();
      ASSERT_NE(chart, nullptr);
      const QRect box = outline(chart);
      ASSERT_GT(box.width(), 20);
      ASSERT_GT(box.height(), 10);
      // The demo's pallets are 1200 x 800 mm.
      EXPECT_NEAR(static_cast<double>(box.width()) / box.height(), 1200.0 / 800.0, 0.1)
          << box.width() << " x " << box.height() << " in " << chart->widget()->width() << " x "
          << chart->widget()->height();
    }
  }
  grab_object_tab("pallet_layout_proportions");
}

}  // namespace
