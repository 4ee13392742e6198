// The cell layout drawing on a real chart that records what it draws: the
// elements of each kind with their numbers, the robot's circle, the
// conveyor's cross lines, a turned nested work area, display conditions and
// the variables they watch, the chart's size and rims by the user's level,
// and the refusal of areas beyond the cell's eight.
#include "app/cell/cell_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/store/store_groups.h"
#include "app/store/watched_variables.h"
#include "shared/variables.h"
#include "tests/cell_map/cell_installation.h"
#include "tests/store/store_test_support.h"

namespace {

using namespace cell_map_test;

// The arguments are not in the order of the table's columns: the sizes come before the caption and
// the turn comes last. Variable, value, colour and list stay empty, so a test that needs a
// condition or a nested area sets those fields on the returned row.
Layout_Row row(const char* id, int x, int y, int dx = 0, int dy = 0, const char* caption = "",
               int rz = 0) {
  return {"", "", "", caption, id, "0", std::to_string(x), std::to_string(y), std::to_string(rz),
          std::to_string(dx), std::to_string(dy), ""};
}

class CellLayout : public Cell_Installation {
 protected:
  // May be called several times in one test: the files are written under the same names and the
  // stores are loaded again, so the last rows count.
  void load_cell(const std::vector<Layout_Row>& rows, int x_min = -1000, int x_max = 3000,
                 int y_min = -2000, int y_max = 2000) {
    write("Robots", "R1", {"Rob_Max_Reach: 2000"});
    work_area("WA", x_min, x_max, y_min, y_max, rows);
    application({"Cell | WA | R1 |  |  | "});
    load();
  }
  // Looked up at each call, since a pointer kept from before another load_cell would belong to the
  // earlier load.
  sUser* wa() { return item(GRP_WORK_AREAS, "WA"); }
  // Copies the elements, because the next make_layout starts the area's list again.
  std::vector<layout_element> elements(int area = 0) const {
    std::vector<layout_element> out;
    for (int i = 0; i < num_layout_elements(area); i++) out.push_back(*nth_layout_element(area, i));
    return out;
  }
};

TEST_F(CellLayout, ARobotRowGivesItsElementAndACircleOfAFifthOfItsReach) {
  load_cell({row("(0) Robot", 1000, 500, 0, 0, "Robot_1")});
  EXPECT_EQ(make_layout(chart, wa(), nullptr, 1, 0), 0);
  const auto e = elements();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_DOUBLE_EQ(e[0].x, 1000);
  EXPECT_DOUBLE_EQ(e[0].y, 500);
  EXPECT_DOUBLE_EQ(e[0].pick_radius, 2020);
  EXPECT_EQ(e[0].kind, LAYOUT_ROBOT);
  EXPECT_EQ(e[0].number, 0);
  const auto ellipses = drawn(2);
  ASSERT_EQ(ellipses.size(), 1u);
  // A fifth of the reach of 2000 is a radius of 400, so the circle around (1000, 500) runs from
  // 600 to 1400 in x and from 100 to 900 in y. The pick radius of 2020 is a separate, much larger
  // value.
  EXPECT_DOUBLE_EQ(ellipses[0].x1, 600);
  EXPECT_DOUBLE_EQ(ellipses[0].y1, 100);
  EXPECT_DOUBLE_EQ(ellipses[0].x2, 1400);
  EXPECT_DOUBLE_EQ(ellipses[0].y2, 900);
  EXPECT_EQ(ellipses[0].fill, 16711680);
  // The caption comes in the second pass, after the shapes, in red.
  const auto texts = drawn(3);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, L"Robot_1");
  EXPECT_EQ(texts[0].data, 255);
  EXPECT_EQ(chart->ItemAt(chart->ItemCount() - 1).kind, 3);
  EXPECT_TRUE(chart->Visible);
  EXPECT_TRUE(store_test::traced("####### MAKE LAYOUT WA"));
}

TEST_F(CellLayout, ElementsAreNumberedWithinTheirKind) {
  load_cell({row("(2) Conveyor", 0, 0, 400, 2000), row("(1) Camera", 500, 0),
             row("(2) Conveyor", 1000, 0, 400, 2000), row("(5) Sense", 0, 100)});
  make_layout(chart, wa(), nullptr, 1, 0);
  const auto e = elements();
  ASSERT_EQ(e.size(), 4u);
  const int kinds[] = {LAYOUT_CONVEYOR, LAYOUT_CAMERA, LAYOUT_CONVEYOR, LAYOUT_SENSE};
  // The second conveyor is the third row but gets number 1, because the camera between them counts
  // in its own kind.
  const int numbers[] = {0, 0, 1, 0};
  for (size_t i = 0; i < e.size(); i++) {
    EXPECT_EQ(e[i].kind, kinds[i]) << i;
    EXPECT_EQ(e[i].number, numbers[i]) << i;
  }
  // The conveyor's element is the middle of its second side; the sensor's
  // radius an eighth of the larger range (4000).
  EXPECT_DOUBLE_EQ(e[2].x, 1400);
  EXPECT_DOUBLE_EQ(e[2].y, 1000);
  EXPECT_DOUBLE_EQ(e[3].pick_radius, 500);
  // A second drawing starts the list again.
  make_layout(chart, wa(), nullptr, 0, 0);
  // Eight would mean that the second drawing had been appended to the first.
  EXPECT_EQ(elements().size(), 4u);
}

TEST_F(CellLayout, ConveyorCrossLinesStepATenthOfTheLengthBetweenTwoAndForty) {
  struct Case {
    // A tenth of 10000 is 1000, held to 40, and 10000 / 40 gives 250 lines. A tenth of 15 is
    // raised to 2, with lines at 0, 2 and so on to 14, which makes 8. For 300 the step is 30 and
    // the last of 10 lines is at 270: none is drawn at the full length itself.
    int dy, step, lines;
  } cases[] = {{10000, 40, 250}, {15, 2, 8}, {300, 30, 10}};
  for (const Case& c : cases) {
    load_cell({row("(2) Conveyor", 0, 0, 800, c.dy)}, -1000, 12000, -1000, 12000);
    make_layout(chart, wa(), nullptr, 1, 0);
    std::vector<double> crosses;
    // A cross line is level and spans the whole width of 800. The two long sides fail that test
    // and are accounted for by the total below.
    for (const auto& l : drawn(0))
      if (l.y1 == l.y2 && l.x2 - l.x1 == 800) crosses.push_back(l.y1);
    ASSERT_EQ(static_cast<int>(crosses.size()), c.lines) << c.dy;
    for (size_t k = 0; k < crosses.size(); k++) EXPECT_DOUBLE_EQ(crosses[k], k * c.step) << c.dy;
    EXPECT_EQ(drawn(0).size(), crosses.size() + 2) << "two sides";
    EXPECT_EQ(chart->LineWidth, 1);
  }
}

TEST_F(CellLayout, AListRowDrawsTheListedAreaTurnedAroundItsPointInBothPasses) {
  write("Robots", "R1", {"Rob_Max_Reach: 1000"});
  work_area("Inner", 0, 10, 0, 10,
            {row("(0) Robot", 1000, 0, 0, 0, "Inner_Robot"), row("(2) Conveyor", 0, 0, 100, 400)});
  Layout_Row list = row("(8) List", 500, 500, 0, 0, "", 90);
  list.list = "Inner";
  work_area("WA", -3000, 3000, -3000, 3000, {list}, {"title_offset: 10,20"});
  application({"Cell | WA | R1 |  |  | "});
  load();
  struct Seen {
    int kind, pass;
    double x, y;
  };
  // Static because the callback is passed as a plain function pointer, so the lambda can't
  // capture. It is cleared since a static would carry entries over if the test ran again in the
  // same process.
  static std::vector<Seen> seen;
  seen.clear();
  auto callback = [](TRChart*, int kind, int, const sMatrix* p, const sMatrix*, int pass, int) {
    seen.push_back({kind, pass, p->elements[0][3], p->elements[1][3]});
    return 0;
  };
  make_layout(chart, wa(), callback, 1, 0);
  const auto e = elements();
  ASSERT_EQ(e.size(), 2u);
  // A quarter turn around (500, 500) takes a nested point (x, y) to (500 - y, 500 + x), so the
  // robot at (1000, 0) lands on (500, 1500). The tolerance absorbs the rounding of the rotation.
  EXPECT_NEAR(e[0].x, 500, 1e-9);
  EXPECT_NEAR(e[0].y, 1500, 1e-9);
  // The conveyor's far side runs along -x once turned: its middle at
  // (500 - 200, 500 + 100).
  EXPECT_NEAR(e[1].x, 300, 1e-9);
  EXPECT_NEAR(e[1].y, 600, 1e-9);
  const auto texts = drawn(3);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, L"Inner_Robot");
  // The outer area's title offset of 10,20 is added after the turn: (500, 1500) becomes (510,
  // 1520). Were it turned as well, the text would land at (480, 1510).
  EXPECT_NEAR(texts[0].x1, 510, 1e-9);
  EXPECT_NEAR(texts[0].y1, 1520, 1e-9);
  // Per pass the nested rows first, then the list row itself.
  ASSERT_EQ(seen.size(), 6u);
  const int kinds[] = {0, 2, 8, 0, 2, 8};
  for (size_t i = 0; i < seen.size(); i++) {
    EXPECT_EQ(seen[i].kind, kinds[i]) << i;
    EXPECT_EQ(seen[i].pass, i < 3 ? 0 : 1) << i;
  }
}

// Both rows compare Layout_A, the first with Layout_B and the second with a name this test never
// creates. That second row must neither draw nor add its missing variable to the watched ones.
TEST_F(CellLayout, AConditionShowsTheRowOnlyOnEqualValuesAndWatchesBothEitherWay) {
  Layout_Row shown = row("(6) Box", 0, 0, 100, 100, "Box");
  shown.variable = "Layout_A";
  shown.value = "Layout_B";
  Layout_Row missing = row("(6) Box", 0, 0, 100, 100, "Gone");
  missing.variable = "Layout_A";
  missing.value = "Layout_Missing";
  load_cell({shown, missing});
  static int calls;
  auto callback = [](TRChart*, int, int, const sMatrix*, const sMatrix*, int, int) {
    calls++;
    return 0;
  };
  struct Case {
    double b;
    int calls, rectangles;
  } cases[] = {{3, 2, 1}, {4, 0, 0}};
  for (const Case& c : cases) {
    make_variable("Layout_A", 0, 3);
    make_variable("Layout_B", 0, c.b);
    calls = 0;
    // Empties the list left by the previous case, so that the count below comes from this drawing
    // alone.
    reset_watched_variables();
    make_layout(chart, wa(), callback, 1, 0);
    EXPECT_EQ(calls, c.calls) << c.b;
    EXPECT_EQ(static_cast<int>(drawn(1).size()), c.rectangles) << c.b;
    // Layout_A appears in two rows but is listed once. Both names are there even when the row is
    // hidden, as a later change of either could make it appear.
    ASSERT_EQ(num_watched_variables(), 2) << c.b;
    EXPECT_STREQ(watched_variable(0)->name, "Layout_A");
    EXPECT_STREQ(watched_variable(1)->name, "Layout_B");
    EXPECT_DOUBLE_EQ(watched_variable(1)->value, c.b);
  }
}

TEST_F(CellLayout, EqualScalingShrinksTheLongerSideAndRimsFollowTheUsersLevel) {
  load_cell({row("(7) Text", 10, 10, 0, 0, "Note")}, 0, 6000, 0, 3000);
  struct Case {
    const char* user;
    int rim;
  } cases[] = {{"", 0}, {"Operator", 0}, {"Site Technician", 40}};
  for (const Case& c : cases) {
    log_on(c.user);
    // A plot area of 600 x 600 inside the chart's present rims.
    chart->LRim = 40;
    chart->RRim = 20;
    chart->TRim = 20;
    chart->BRim = 30;
    // The drawing changes the rims and the height, so each case sets them again: 660 - 40 - 20 and
    // 650 - 20 - 30 both leave 600.
    chart->SetBounds(0, 0, 660, 650);
    make_layout(chart, wa(), nullptr, 1, 0);
    EXPECT_EQ(chart->Width, 660) << c.user;
    // The x range of 6000 over 600 pixels gives 10 units a pixel, so the y range of 3000 needs
    // 300. The rims added are the 20 and 30 set above, not the ones the call leaves behind.
    EXPECT_EQ(chart->Height, 20 + 30 + 300) << c.user;
    EXPECT_EQ(chart->LRim, c.rim) << c.user;
    EXPECT_EQ(chart->BRim, c.rim) << c.user;
    EXPECT_EQ(chart->TRim, c.rim / 4) << c.user;
    EXPECT_EQ(chart->RRim, c.rim / 4) << c.user;
    EXPECT_DOUBLE_EQ(layout_span, 6000);
    EXPECT_EQ(chart->WindCol, 8421504);
  }
  // A work area without a range leaves the chart hidden.
  load_cell({row("(7) Text", 10, 10, 0, 0, "Note")}, 0, 0, 0, 3000);
  make_layout(chart, wa(), nullptr, 1, 0);
  EXPECT_FALSE(chart->Visible);
  // Only the x range is empty here, which is enough to draw nothing, and the items of the previous
  // drawing are gone too.
  EXPECT_EQ(chart->ItemCount(), 0);
}

TEST_F(CellLayout, AreasBeyondEightAreRefusedAndAFullListDropsTheRest) {
  std::vector<Layout_Row> rows;
  for (int i = 0; i < 105; i++) rows.push_back(row("(1) Camera", i, 0));
  load_cell(rows);
  // Areas count from 0 to 7, so LAYOUT_AREAS itself is the first index refused. This comes before
  // any successful drawing, so the empty chart shows that the refusal drew nothing.
  EXPECT_EQ(make_layout(chart, wa(), nullptr, 1, LAYOUT_AREAS), -1);
  EXPECT_TRUE(store_test::traced("LAYOUT AREA REFUSED, beyond the cell's 8 areas =8"));
  EXPECT_EQ(chart->ItemCount(), 0);
  EXPECT_EQ(make_layout(chart, wa(), nullptr, 1, 7), 0);
  // The 105 rows are more than the list holds; the surplus is dropped from the list without
  // failing the call, and the numbers up to the last kept element stay in row order.
  EXPECT_EQ(num_layout_elements(7), LAYOUT_ELEMENTS);
  EXPECT_EQ(nth_layout_element(7, 99)->number, 99);
  // Every camera is still drawn.
  EXPECT_EQ(drawn(1).size(), 105u);
}

// "(1f)" reads as 1 * 16 + 15 = 31. In "(9) Conveyor+Direction" the run ends at the bracket, so
// the hexadecimal letters in the words after it do not count. Text without a digit gives 0, the
// same kind as a "(0) Robot" row.
TEST(CellLayoutKinds, TheKindIsTheFirstRunOfHexadecimalDigits) {
  const struct {
    const char* text;
    int kind;
  } cases[] = {{"(9) Conveyor+Direction", 9}, {"(a) Other", 10}, {"", 0}, {"()", 0}, {"(1f)", 31}};
  for (const auto& c : cases) EXPECT_EQ(layout_kind_of(c.text), c.kind) << c.text;
}

}  // namespace
