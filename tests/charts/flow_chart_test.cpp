// Flow charts drawn from item and link tables on a real chart control of
// 400 by 300 pixels: where the boxes land under the absolute and relative
// position rules, how the connections look, and when a refill happens.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/screens/charts.h"
#include "app/screens/control_factory.h"
#include "tests/vcl/offscreen_app.h"

namespace {

// The item starts zeroed, so its drawn mark is 0, and copying at most one character less than the
// field leaves a terminator behind the text. Sizes and positions are percentages or steps, not
// pixels.
sFlow_Item item(int x, int y, int w, int h, const char* text = "", TColor colour = clWhite,
                int shape = fcsRectangle) {
  sFlow_Item it{};
  it.x = x;
  it.y = y;
  it.width = w;
  it.height = h;
  it.colour = colour;
  it.shape = shape;
  std::strncpy(it.text, text, sizeof it.text - 1);
  return it;
}

// Every case gets a fresh form and chart. The chart has the form as its owner and parent, so
// deleting the form in TearDown takes the chart with it, and a case must not delete the chart
// itself.
class FlowChart : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    host = new TForm(nullptr);
    host->SetBounds(0, 0, 420, 320);
    chart = make_flow_chart(host);
    chart->Parent = host;
    // The expected pixels of the cases rest on this size: one percent is 4 pixels across and 3
    // pixels down. Changing it breaks the place table, the click position and the 180, 45 example.
    chart->SetBounds(0, 0, 400, 300);
    host->Visible = true;
  }
  void TearDown() override { delete host; }

  struct Box {
    int left, top, width, height;
  };
  Box box(int i) const {
    const TdxFcObject* o = chart->Objects[i];
    return {o->Left, o->Top, o->Width, o->Height};
  }

  TForm* host = nullptr;
  TdxFlowChart* chart = nullptr;
  // A font size of 0 leaves the boxes' font as it is, so cases that don't care about the font need
  // not set it.
  sFlow_Look look{0};
};

// cx and cy are the expected centre of the box in pixels, while the control reports its left and
// top; the test converts between them.
struct PlaceCase {
  const char* what;
  std::vector<sFlow_Item> items;
  int index;  // the box looked at
  int cx, cy, w, h;
};

TEST_F(FlowChart, BoxesArePlacedByAbsoluteAndRelativeRules) {
  // Up to 100 for x and up to 99 for y a value is a percentage of the chart; above that it is a
  // step from the previous box's centre, with 256 meaning no step. So 266 after x 50 gives 200 +
  // 10% of 400 = 240, and 101 gives 200 - 155% of 400 = -420. For y, 100 after 90 gives 270 - 156%
  // of 300 = -198. Results outside the chart are not clamped.
  const PlaceCase cases[] = {
      {"percent of the chart", {item(50, 20, 10, 10)}, 0, 200, 60, 40, 30},
      {"a step of ten percent right, the same row",
       {item(50, 20, 10, 10), item(266, 256, 10, 10)}, 1, 240, 60, 40, 30},
      {"a step left and down", {item(50, 20, 10, 10), item(246, 266, 20, 10)}, 1, 160, 90, 80, 30},
      {"steps add up from box to box",
       {item(10, 10, 4, 4), item(266, 266, 4, 4), item(266, 266, 4, 4)}, 2, 120, 90, 16, 12},
      {"x of 100 is the right edge", {item(100, 50, 10, 10)}, 0, 400, 150, 40, 30},
      {"x of 101 is already a step", {item(50, 50, 10, 10), item(101, 256, 10, 10)}, 1, -420, 150, 40, 30},
      {"y of 99 is still absolute", {item(50, 99, 10, 10)}, 0, 200, 297, 40, 30},
      {"y of 100 steps 156 percent up", {item(50, 90, 10, 10), item(256, 100, 10, 10)}, 1, 200, -198, 40, 30},
      {"the first relative box steps from the corner", {item(266, 266, 10, 10)}, 0, 40, 30, 40, 30},
  };
  for (const PlaceCase& c : cases) {
    // The build takes writable items, because filling the boxes sets their drawn marks, so each
    // constant case is copied first.
    std::vector<sFlow_Item> items = c.items;
    build_flow_chart(chart, &look, items.data(), static_cast<int>(items.size()), nullptr, 0);
    ASSERT_EQ(chart->ObjectCount(), static_cast<int>(items.size())) << c.what;
    Box b = box(c.index);
    EXPECT_EQ(b.width, c.w) << c.what;
    EXPECT_EQ(b.height, c.h) << c.what;
    // The position names the centre, so half the size is taken off: a box 40 wide centred on 240
    // starts at 220.
    EXPECT_EQ(b.left, c.cx - c.w / 2) << c.what;
    EXPECT_EQ(b.top, c.cy - c.h / 2) << c.what;
    // Data carries the item's index, which ties a box on the chart back to its table entry.
    EXPECT_EQ(chart->Objects[c.index]->Data, c.index) << c.what;
  }
  // The example of a 400 by 300 chart: a box of 40 by 30 at 180, 45.
  std::vector<sFlow_Item> items = {item(50, 20, 10, 10)};
  build_flow_chart(chart, &look, items.data(), 1, nullptr, 0);
  EXPECT_EQ(box(0).left, 180);
  EXPECT_EQ(box(0).top, 45);
}

TEST_F(FlowChart, ShapesComeFromTheLowByte) {
  // The bit 0x100 lies above the low byte and must be masked off; otherwise the first shape would
  // match no known one.
  std::vector<sFlow_Item> items = {item(20, 20, 10, 10, "", clWhite, 0x100 | fcsDiamond),
                                   item(60, 20, 10, 10, "", clWhite, fcsEllipse)};
  build_flow_chart(chart, &look, items.data(), 2, nullptr, 0);
  EXPECT_EQ(chart->Objects[0]->ShapeType, fcsDiamond);
  EXPECT_EQ(chart->Objects[1]->ShapeType, fcsEllipse);
}

struct LinkCase {
  int flags;
  int pen;
  TdxFclStyle style;
  bool arrow;
};

TEST_F(FlowChart, ConnectionsTakeColourPointsPenStyleAndArrow) {
  // Bit 0x1 adds the arrow, 0x2 gives pen 2 and 0x4 gives pen 3. The larger pen wins, so 0x6 is 3.
  // For the style 0x8 beats 0x10, which beats 0x20: 0x18 is curved and 0x30 is fclRectH. 0x127 is
  // cut to 0x27, that is 0x20 with 0x4, 0x2 and 0x1: fclRectV, pen 3, arrow.
  const LinkCase cases[] = {
      {0x0, 1, fclStraight, false}, {0x1, 1, fclStraight, true}, {0x2, 2, fclStraight, false},
      {0x4, 3, fclStraight, false}, {0x6, 3, fclStraight, false}, {0x8, 1, fclCurved, false},
      {0x18, 1, fclCurved, false},  {0x10, 1, fclRectH, false},   {0x30, 1, fclRectH, false},
      {0x20, 1, fclRectV, false},   {0x127, 3, fclRectV, true},  // only the low byte counts
  };
  std::vector<sFlow_Item> items = {item(20, 20, 10, 10), item(70, 70, 10, 10)};
  for (const LinkCase& c : cases) {
    sFlow_Link link{0, 1, 0x102, 9, clRed, c.flags};
    build_flow_chart(chart, &look, items.data(), 2, &link, 1);
    // One connection on every round also shows that a build drops the connection of the round
    // before it.
    ASSERT_EQ(chart->ConnectionCount(), 1) << c.flags;
    const TdxFcConnection* k = chart->Connections[0];
    EXPECT_EQ(k->ObjectSource, chart->Objects[0]);
    EXPECT_EQ(k->ObjectDest, chart->Objects[1]);
    EXPECT_EQ(k->PointSource, 2) << "the low byte of the point";
    EXPECT_EQ(k->PointDest, 9);
    EXPECT_EQ(k->Color, clRed);
    EXPECT_EQ(k->PenWidth, c.pen) << c.flags;
    EXPECT_EQ(k->Style, c.style) << c.flags;
    EXPECT_EQ(k->ArrowDest.ArrowType, c.arrow ? fcaArrow : fcaNone) << c.flags;
    if (c.arrow) {
      EXPECT_EQ(k->ArrowDest.Width, 10);
      EXPECT_EQ(k->ArrowDest.Height, 10);
    }
  }
}

TEST_F(FlowChart, LinksToBoxesNotMadeAreSkipped) {
  std::vector<sFlow_Item> items = {item(20, 20, 10, 10), item(50, 50, 10, 10), item(80, 80, 10, 10)};
  // With three boxes the valid ends are 0 to 2, so 3, -1 and 99 each rule out their link. The two
  // remaining links keep their order, which means a connection's index need not equal its link's
  // index.
  const sFlow_Link links[] = {{0, 3, 0, 0, clRed, 0x6},   {-1, 1, 0, 0, clRed, 0},
                              {0, 1, 0, 8, clBlue, 0x1},  {1, 2, 4, 12, clGreen, 0x18},
                              {2, 99, 0, 0, clBlack, 0}};
  build_flow_chart(chart, &look, items.data(), 3, links, 5);
  ASSERT_EQ(chart->ConnectionCount(), 2);
  EXPECT_EQ(chart->Connections[0]->Color, clBlue);
  EXPECT_EQ(chart->Connections[0]->ObjectDest, chart->Objects[1]);
  EXPECT_EQ(chart->Connections[1]->Color, clGreen);
  EXPECT_EQ(chart->Connections[1]->Style, fclCurved);
}

TEST_F(FlowChart, RebuildClearsAndLocksEditing) {
  // All the editing options are switched on first, so the checks below can tell options the build
  // clears from those it leaves alone.
  chart->Options |= fcoCanDrag | fcoCanDelete | fcoDelOnClick | fcoCanSelect | fcoMultiSelect;
  std::vector<sFlow_Item> items = {item(20, 20, 10, 10), item(50, 50, 10, 10)};
  sFlow_Link link{0, 1, 0, 0, clBlack, 0};
  build_flow_chart(chart, &look, items.data(), 2, &link, 1);
  // The second build has one item but still passes the link from 0 to 1. Its destination no longer
  // exists, so the link is skipped and no connection is left over from the first build.
  build_flow_chart(chart, &look, items.data(), 1, &link, 1);
  EXPECT_EQ(chart->ObjectCount(), 1) << "the old boxes are gone";
  EXPECT_EQ(chart->ConnectionCount(), 0);
  EXPECT_EQ(chart->Options & (fcoCanDrag | fcoCanDelete | fcoDelOnClick), 0);
  EXPECT_EQ(chart->Options & (fcoCanSelect | fcoMultiSelect), fcoCanSelect | fcoMultiSelect);
}

TEST_F(FlowChart, FillGivesTextsColoursAndFontAndMarksBoxesDrawn) {
  std::vector<sFlow_Item> items = {item(20, 20, 10, 10, "Robot 1", clLime),
                                   item(50, 50, 10, 10, "Line 2", clYellow),
                                   item(80, 80, 10, 10, "Spare", clRed)};
  // A text that fills its whole field without a terminator.
  std::memset(items[1].text, 'L', sizeof items[1].text);
  look.font_size = 14;
  // The build also fills the boxes, so no separate fill call is needed before the texts, colours
  // and drawn marks are checked. Two of the three items are passed, which leaves the third without
  // a box for the later step.
  build_flow_chart(chart, &look, items.data(), 2, nullptr, 0);
  EXPECT_EQ(String(chart->Objects[0]->Text).utf8(), "Robot 1");
  // Reading must stop at the end of the 80-byte field: with no terminator there, a plain string
  // copy would run on into the fields behind it.
  EXPECT_EQ(String(chart->Objects[1]->Text).utf8(), std::string(80, 'L'));
  EXPECT_EQ(chart->Objects[0]->BkColor, clLime);
  EXPECT_EQ(chart->Objects[0]->HorzTextPos, fchpCenter);
  EXPECT_EQ(chart->Objects[0]->VertTextPos, fcvpCenter);
  EXPECT_EQ(chart->Objects[0]->Font.Size.get(), 14);
  EXPECT_EQ(items[0].drawn, 1);
  EXPECT_EQ(items[1].drawn, 1);

  // More items than boxes: the rest is not filled; a look of 0 keeps the font.
  items[0].colour = clAqua;
  look.font_size = 0;
  // Three items meet two boxes, so the fill has to stop at the box count. The third item keeps
  // drawn at 0, since nothing was drawn for it.
  fill_flow_chart(chart, &look, items.data(), 3);
  EXPECT_EQ(chart->Objects[0]->BkColor, clAqua);
  EXPECT_EQ(chart->Objects[0]->Font.Size.get(), 14);
  EXPECT_EQ(items[2].drawn, 0);
}

// The three modes differ in cost: a rebuild makes new boxes, a refill writes into the standing
// ones, and a refill on change first looks for an item whose drawn mark is 0. Code that changes a
// table entry must clear that mark for the change to show in this mode.
TEST_F(FlowChart, UpdateRebuildsRefillsWhenChangedOrAlways) {
  std::vector<sFlow_Item> items = {item(20, 20, 10, 10, "A", clLime), item(50, 50, 10, 10, "B")};
  sFlow_Link link{0, 1, 0, 0, clBlack, 0};
  update_flow_chart(chart, FLOW_REBUILD, &look, items.data(), 2, &link, 1);
  ASSERT_EQ(chart->ObjectCount(), 2);
  EXPECT_EQ(chart->ConnectionCount(), 1);
  // The address is kept to prove later that a refill reuses the same box object instead of making
  // a new one.
  const TdxFcObject* first = chart->Objects[0];

  // Changed tables but every box drawn: nothing happens.
  items[0].colour = clRed;
  items[1].colour = clBlue;
  update_flow_chart(chart, FLOW_REFILL_CHANGED, &look, items.data(), 2, &link, 1);
  EXPECT_EQ(chart->Objects[0]->BkColor, clLime);

  // One box marked: every box is refilled, the boxes stay the same.
  items[1].drawn = 0;
  // Only item 1 is marked, yet box 0 turns red too: one cleared mark refills the whole chart,
  // including the colour change that went unnoticed above.
  update_flow_chart(chart, FLOW_REFILL_CHANGED, &look, items.data(), 2, &link, 1);
  EXPECT_EQ(chart->Objects[0], first);
  EXPECT_EQ(chart->Objects[0]->BkColor, clRed);
  EXPECT_EQ(chart->Objects[1]->BkColor, clBlue);
  EXPECT_EQ(items[1].drawn, 1);

  // A marked item beyond the boxes is not looked at.
  items.push_back(item(80, 80, 10, 10));
  items[0].colour = clGreen;
  // The new third item has drawn at 0 but no box. Counting it as a change would refill on every
  // call, since its mark could never be set.
  update_flow_chart(chart, FLOW_REFILL_CHANGED, &look, items.data(), 3, &link, 1);
  EXPECT_EQ(chart->Objects[0]->BkColor, clRed);

  // Without flags it always refills.
  update_flow_chart(chart, 0, &look, items.data(), 2, &link, 1);
  EXPECT_EQ(chart->Objects[0]->BkColor, clGreen);
  EXPECT_EQ(chart->ObjectCount(), 2);
}

TEST_F(FlowChart, ConnectionPointsGoClockwiseAroundTheBox) {
  TdxFcObject o;
  o.Left = 100;
  o.Top = 40;
  o.Width = 80;
  o.Height = 40;
  // Four steps make one side, starting from the top left corner: 0, 4, 8 and 12 are the corners
  // and 2, 6, 10 and 14 the middles of the sides. For this box, spanning 100 to 180 and 40 to 80,
  // point 6 is the middle of the right side at 180, 60.
  const struct {
    int point, x, y;
  } cases[] = {{0, 100, 40}, {2, 140, 40},  {4, 180, 40},  {6, 180, 60},
               {8, 180, 80}, {10, 140, 80}, {12, 100, 80}, {14, 100, 60}};
  for (const auto& c : cases) {
    int x = 0, y = 0;
    TdxFlowChart::point_position(&o, c.point, &x, &y);
    EXPECT_EQ(x, c.x) << c.point;
    EXPECT_EQ(y, c.y) << c.point;
  }
}

TEST_F(FlowChart, AClickSelectsTheBoxUnderTheMouse) {
  std::vector<sFlow_Item> items = {item(25, 50, 20, 20, "Left"), item(75, 50, 20, 20, "Right")};
  build_flow_chart(chart, &look, items.data(), 2, nullptr, 0);
  std::vector<TdxFcObject*> chosen;
  chart->OnSelected = [&](TObject*, TdxFcObject* o) { chosen.push_back(o); };
  ASSERT_TRUE(run_until([&] { return chart->widget()->isVisible(); }));
  // The right box is centred on 75% of 400 and 50% of 300, so it covers 260 to 340 by 120 to 180
  // and the click lands in its middle, well clear of the left box.
  QTest::mouseClick(chart->widget(), Qt::LeftButton, {}, QPoint(300, 150));
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0], chart->Objects[1]);
  EXPECT_TRUE(chart->Objects[1]->Selected);
}

TEST_F(FlowChart, PictureOfACellMap) {
  // The last box is placed relative to Pallet A: 256 keeps its x and 281 steps 25% down, so its
  // centre is at 340, 60 + 75 = 135.
  std::vector<sFlow_Item> items = {
      item(15, 20, 20, 15, "Conveyor 1", clAqua, fcsRoundRect),
      item(15, 70, 20, 15, "Conveyor 2", clAqua, fcsRoundRect),
      item(50, 45, 18, 22, "Robot", clYellow, fcsEllipse),
      item(85, 20, 18, 15, "Pallet A", clLime, fcsRectangle),
      item(256, 281, 18, 15, "Pallet B", clLime, fcsHexagon)};
  const sFlow_Link links[] = {{0, 2, 6, 14, clBlue, 0x1 | 0x2 | 0x10},
                              {1, 2, 6, 14, clBlue, 0x1 | 0x20},
                              {2, 3, 2, 14, clRed, 0x1 | 0x8},
                              {2, 4, 10, 14, clRed, 0x1 | 0x4}};
  look.font_size = 9;
  build_flow_chart(chart, &look, items.data(), 5, links, 4);
  ASSERT_TRUE(run_until([&] { return chart->widget()->isVisible(); }));
  EXPECT_FALSE(QImage(QString::fromStdString(save_grab(chart->widget(), "flow_chart"))).isNull());
}

}  // namespace
