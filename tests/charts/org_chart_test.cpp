// The system's organisation chart look and its binding to a selection
// callback through the main window's handlers, on a real chart control
// clicked with the mouse; and how the chart lays out chains of boxes.
#include <gtest/gtest.h>

#include <vector>

#include "app/screens/charts.h"
#include "app/screens/control_factory.h"
#include "app/shell/front.h"
#include "tests/vcl/offscreen_app.h"

namespace {

std::vector<int> chosen;
int record_choice(int data) {
  chosen.push_back(data);
  return 0;
}

class OrgChart : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    if (!front) new Tfront(nullptr);
    host = new TForm(nullptr);
    host->SetBounds(0, 0, 820, 520);
    chart = make_org_chart(host);
    chart->Parent = host;
    chart->SetBounds(0, 0, 800, 500);
    images = new TImageList(host);
    host->Visible = true;
    chosen.clear();
  }
  void TearDown() override { delete host; }

  // Two chains side by side: a category box with three group boxes below
  // it, one under the other, and a category with one group.
  void make_chains() {
    TdxOcNode* a = chart->AddChild(nullptr, 0);
    a->Text = "Hardware";
    TdxOcNode* last = a;
    for (int g = 12; g < 15; ++g) last = chart->AddChild(last, g + 1);
    TdxOcNode* b = chart->AddChild(nullptr, 0);
    b->Text = "Alarms";
    chart->AddChild(b, 9);
    chart->FullExpand();
  }

  QPoint centre(const TdxOcNode* n) const {
    TRect r = chart->node_rect(n);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }

  TForm* host = nullptr;
  TdxOrgChart* chart = nullptr;
  TImageList* images = nullptr;
};

TEST_F(OrgChart, SetupGivesTheSystemLookAndKeepsTheCallback) {
  chart->AddChild(nullptr, 0);
  chart->EditMode = emWrap;
  setup_org_chart(chart, record_choice, images);
  EXPECT_EQ(chart->EditMode, emWrap | emCenter | emVCenter) << "other modes stay";
  EXPECT_TRUE(chart->Zoom.get());
  EXPECT_EQ(chart->Color.get(), clWindow);
  EXPECT_EQ(chart->Font.Color.get(), clWindowText);
  EXPECT_EQ(chart->Font.Size.get(), 10);
  EXPECT_EQ(chart->DefaultNodeWidth.get(), 120);
  EXPECT_EQ(chart->DefaultNodeHeight.get(), 74);
  EXPECT_EQ(chart->IndentX.get(), 15);
  EXPECT_EQ(chart->IndentY.get(), 15);
  EXPECT_EQ(chart->Count(), 0) << "cleared";
  EXPECT_EQ(chart->Images, images);
  EXPECT_EQ(chart->Tag, reinterpret_cast<intptr_t>(record_choice));
  TdxOcNode* n = chart->AddChild(nullptr, 7);
  EXPECT_EQ(n->Width, 120);
  EXPECT_EQ(n->Height, 74);
}

TEST_F(OrgChart, ChainsStandSideBySideEachBoxBelowTheOneBefore) {
  setup_org_chart(chart, record_choice, images);
  chart->Zoom = false;
  make_chains();
  std::vector<TdxOcNode*> nodes = chart->all_nodes();
  ASSERT_EQ(nodes.size(), 6u);
  ASSERT_EQ(chart->Count(), 2);
  TdxOcNode* hardware = chart->Items(0);
  EXPECT_EQ(hardware->Count(), 1) << "a chain, not a fan";
  EXPECT_EQ(hardware->Items(0)->Items(0)->Items(0)->Data, 15);
  EXPECT_EQ(hardware->Items(0)->Items(0)->Items(0)->Level(), 3);
  // Each box of a chain sits the indent below the one before, at the same
  // left edge; the second chain starts an indent right of the first.
  for (int i = 1; i < 4; ++i) {
    TRect above = chart->node_rect(nodes[i - 1]), r = chart->node_rect(nodes[i]);
    EXPECT_EQ(r.Left, above.Left);
    EXPECT_EQ(r.Top, above.Bottom + 15);
    EXPECT_EQ(r.Right - r.Left, 120);
    EXPECT_EQ(r.Bottom - r.Top, 74);
  }
  TRect first = chart->node_rect(hardware), second = chart->node_rect(chart->Items(1));
  EXPECT_EQ(first.Top, 15);
  EXPECT_EQ(second.Top, 15);
  EXPECT_EQ(second.Left, first.Right + 15);

  // A collapsed category hides its chain.
  hardware->Expanded = false;
  TRect hidden = chart->node_rect(hardware->Items(0));
  EXPECT_EQ(hidden.Right - hidden.Left, 0);
}

TEST_F(OrgChart, ZoomFitsTheWholeChartIntoTheControl) {
  setup_org_chart(chart, record_choice, images);
  chart->SetBounds(0, 0, 200, 150);
  make_chains();
  for (TdxOcNode* n : chart->all_nodes()) {
    TRect r = chart->node_rect(n);
    EXPECT_GE(r.Left, 0);
    EXPECT_GE(r.Top, 0);
    EXPECT_LE(r.Right, 200);
    EXPECT_LE(r.Bottom, 150);
  }
}

TEST_F(OrgChart, MouseClicksReachTheCallbackChangeFirstThenClick) {
  setup_org_chart(chart, record_choice, images);
  make_chains();
  ASSERT_TRUE(run_until([&] { return chart->widget()->isVisible(); }));
  TdxOcNode* robots = chart->Items(0)->Items(0);

  // A box not selected: the change, then the click.
  QTest::mouseClick(chart->widget(), Qt::LeftButton, {}, centre(robots));
  EXPECT_EQ(chart->Selected(), robots);
  EXPECT_EQ(chosen, (std::vector<int>{13, 13}));

  // The selected box again: only the click.
  chosen.clear();
  QTest::mouseClick(chart->widget(), Qt::LeftButton, {}, centre(robots));
  EXPECT_EQ(chosen, (std::vector<int>{13}));

  // A category box hands over its data, 0.
  chosen.clear();
  QTest::mouseClick(chart->widget(), Qt::LeftButton, {}, centre(chart->Items(1)));
  EXPECT_EQ(chosen, (std::vector<int>{0, 0}));

  // Beside every box: the click with the box still selected.
  chosen.clear();
  QTest::mouseClick(chart->widget(), Qt::LeftButton, {}, QPoint(799, 499));
  EXPECT_EQ(chosen, (std::vector<int>{0}));

  // A selection changed by the program is reported as well.
  chosen.clear();
  chart->SetSelected(chart->Items(0)->Items(0)->Items(0));
  EXPECT_EQ(chosen, (std::vector<int>{14}));
}

TEST_F(OrgChart, NoCallbackOrNoSelectionCallsNothing) {
  setup_org_chart(chart, nullptr, images);
  make_chains();
  chart->click_node(chart->Items(0)->Items(0));
  EXPECT_TRUE(chosen.empty());
  setup_org_chart(chart, record_choice, images);
  make_chains();
  front->dxOrgChartClick(chart);  // nothing selected
  front->dxOrgChartChange(chart, nullptr);
  EXPECT_TRUE(chosen.empty());
}

}  // namespace
