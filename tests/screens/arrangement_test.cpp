// Panel arrangement and control placement on tables of cases, left to right
// and right to left.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/screens/control_placement.h"
#include "app/screens/panel_arrangement.h"
#include "shared/lang_text.h"
#include "tests/vcl/offscreen_app.h"

namespace {

// What the numbers mean depends on the flags: with LAY_PCT_AREA 100 is the whole area, with
// LAY_FIXED 400 stays 400 pixels.
struct Req {
  double w, h;
  int flags;
};
struct Rect {
  int x, y, w, h;
};

// The request goes into column 0 of the matrix, the horizontal value in row 0 and the vertical one
// in row 1.
sMatrix cell_of(double w, double h, int flags) {
  sMatrix c{};
  c.elements[0][0] = w;
  c.elements[1][0] = h;
  c.layout_flags = flags;
  return c;
}

// Column 1 holds the resulting position and column 2 the size. The casts cut off fractions, so a
// third of 1000 is compared as 333.
Rect rect_of(const sMatrix& c) {
  return {static_cast<int>(c.elements[0][1]), static_cast<int>(c.elements[1][1]),
          static_cast<int>(c.elements[0][2]), static_cast<int>(c.elements[1][2])};
}

struct ArrangeCase {
  const char* what;
  double area_w, area_h;
  int margin;
  std::vector<Req> cells;
  std::vector<Rect> expected;
};

// The current language reads right to left while one lives.
struct RightToLeft {
  explicit RightToLeft(const char* text = "RTL") {
    // The language table is global and the destructor empties it whole, so two of these must not
    // live at once: the first to go would take the other's direction with it.
    init_fixed_buffer(&Plint_Lang.params, "B HED", 0, ITEM_MAX_SLOTS, sizeof(s1P));
    s1P direction{};
    strcpy(direction.key, "Direction:");
    strcpy(direction.value, text);
    add_to_buffer(&Plint_Lang.params, &direction);
  }
  ~RightToLeft() { Plint_Lang.params.count = 0; }
};

std::vector<Rect> arrange(const ArrangeCase& c) {
  sMatrix area = cell_of(c.area_w, c.area_h, 0);
  std::vector<sMatrix> cells;
  for (const Req& r : c.cells) cells.push_back(cell_of(r.w, r.h, r.flags));
  // The cells are both input and output: the requests in column 0 are read and the results written
  // into the same matrices.
  space_optimse_by_expansion(&area, 2, cells.data(), static_cast<int>(cells.size()), c.margin);
  std::vector<Rect> out;
  for (const sMatrix& m : cells) out.push_back(rect_of(m));
  return out;
}

void expect_rects(const ArrangeCase& c, const std::vector<Rect>& got,
                  const std::vector<Rect>& want) {
  // A differing count ends only this helper, before want is indexed out of range; the caller goes
  // on with its next case.
  ASSERT_EQ(got.size(), want.size()) << c.what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].x, want[i].x) << c.what << " cell " << i;
    EXPECT_EQ(got[i].y, want[i].y) << c.what << " cell " << i;
    EXPECT_EQ(got[i].w, want[i].w) << c.what << " cell " << i;
    EXPECT_EQ(got[i].h, want[i].h) << c.what << " cell " << i;
  }
}

// How the less obvious numbers come about: a margin of 10 takes 5 from each side, so 800 becomes
// 790 starting at 5. Three snapped columns are 1000 / 3 wide, and their height grows in
// proportion, 100 x 333.3 / 200 = 166.7. The shared cell splits 900 into three heights of 300.
// Cells under the row above take its width of 400 in place of their own 10. The inset cell loses
// 20 for the ratio and 10 for the margin, leaving 70.
const ArrangeCase arrange_cases[] = {
    {"whole area, inset by the margin", 800, 600, 10, {{100, 100, LAY_PCT_AREA}}, {{5, 5, 790, 590}}},
    {"four equal cells make a 2 x 2 grid",
     600,
     600,
     0,
     {{300, 300, 0}, {300, 300, 0}, {300, 300, 0}, {300, 300, 0}},
     {{0, 0, 300, 300}, {300, 0, 300, 300}, {0, 300, 300, 300}, {300, 300, 300, 300}}},
    {"a run of three snaps to three columns",
     1000,
     1000,
     0,
     {{200, 100, LAY_COLUMNS_SNAP}, {200, 100, 0}, {200, 100, 0}},
     {{0, 0, 333, 166}, {333, 0, 333, 166}, {666, 0, 333, 166}}},
    {"one cell shared with the two skipped cells after it",
     900,
     900,
     0,
     {{100, 100, LAY_PCT_AREA | LAY_SHARE_NEXT}, {0, 0, LAY_SKIP}, {0, 0, LAY_SKIP}},
     {{0, 0, 900, 300}, {0, 300, 900, 300}, {0, 600, 900, 300}}},
    {"cells under the columns of the row above",
     1000,
     1000,
     0,
     {{400, 100, LAY_FIXED},
      {400, 100, LAY_FIXED},
      {10, 50, LAY_FIXED | LAY_UNDER_ABOVE | LAY_NEW_ROW},
      {10, 50, LAY_FIXED | LAY_UNDER_ABOVE}},
     {{0, 0, 400, 100}, {400, 0, 400, 100}, {0, 100, 400, 50}, {400, 100, 400, 50}}},
    {"inset ratio 0.8 and a margin",
     1000,
     1000,
     10,
     {{100, 100, LAY_FIXED | LAY_INSET_80}},
     // 1 - 0.8 lies just below 0.2, so the inset of 15 truncates to 14.
     {{14, 14, 70, 70}}},
};

TEST(Arrangement, LeftToRight) {
  for (const ArrangeCase& c : arrange_cases) expect_rects(c, arrange(c), c.expected);
}

TEST(Arrangement, RightToLeftMirrorsEveryCell) {
  RightToLeft rtl;
  for (const ArrangeCase& c : arrange_cases) {
    std::vector<Rect> want = c.expected;
    for (Rect& r : want) {
      // x' = W - x - w, computed on the unrounded doubles.
      double x = c.area_w - r.x - r.w;
      r.x = static_cast<int>(x);
    }
    // The expected x comes from whole pixels and can be one off: the first of three columns gives
    // 1000 - 0 - 333 = 667 here, while the arrangement gets 666.7, cut to 666. Hence the tolerance
    // of 1.
    std::vector<Rect> got = arrange(c);
    for (size_t i = 0; i < got.size() && i < want.size(); ++i)
      EXPECT_NEAR(got[i].x, want[i].x, 1) << c.what << " cell " << i;
  }
  // Whole numbers throughout, 1000 - 0 - 100 = 900, so this one is compared exactly and in all
  // four values.
  ArrangeCase one{"a cell at the left edge", 1000, 1000, 0, {{100, 100, LAY_FIXED}}, {}};
  expect_rects(one, arrange(one), {{900, 0, 100, 100}});
}

TEST(Arrangement, NewControlsReadInTheLanguagesDirection) {
  ensure_application();
  struct Case {
    const char* direction;
    TBiDiMode expected;
  };
  // A trailing space does not matter but the case of the letters does, and anything other than RTL
  // reads left to right.
  const Case cases[] = {
      {"RTL", bdRightToLeft}, {"RTL ", bdRightToLeft}, {"rtl", bdLeftToRight}, {"", bdLeftToRight}};
  TForm owner(nullptr);
  for (const Case& c : cases) {
    // Must be set before the tab sheet is made, since the sheet takes its direction at creation.
    // It ends with each round, so the next starts from an empty table.
    RightToLeft language(c.direction);
    EXPECT_EQ(language_bidi_mode(), c.expected) << '"' << c.direction << '"';
    // Tab sheets, whose names no other case counts on.
    EXPECT_EQ(make_tab_sheet(&owner)->BiDiMode, c.expected) << '"' << c.direction << '"';
  }
}

TEST(Arrangement, InsetOfOneCell) {
  sMatrix c = cell_of(0, 0, 0);
  c.elements[0][1] = 10;
  c.elements[0][2] = 200;
  c.elements[1][1] = 20;
  c.elements[1][2] = 100;
  // At 0.9 the width of 200 loses 20 and the margin of 4, so 24 in all, and the cell moves in by
  // half of that, from 10 to 22. The height of 100 loses 10 + 4. At 0.8 the width would have lost
  // 44.
  resize_just_one(&c, 2, 4, LAY_INSET_90 | LAY_INSET_80);  // the later flag, 0.9, wins
  EXPECT_DOUBLE_EQ(c.elements[0][1], 10 + (20 + 4) * 0.5);
  EXPECT_DOUBLE_EQ(c.elements[0][2], 200 - 24);
  EXPECT_DOUBLE_EQ(c.elements[1][2], 100 - 14);
}

// Placement of three labels in a parent of 500 x 400.
class Placement : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    form = new TForm(nullptr);
    parent = new TPanel(form);
    parent->Parent = form;
    parent->SetBounds(0, 0, 500, 400);
    for (int i = 0; i < 3; ++i) {
      auto* l = new TLabel(form);
      // With AutoSize on, a label would fit itself to its text and not keep the bounds it is
      // given.
      l->AutoSize = false;
      labels[i] = l;
      labels[i]->Parent = parent;
      // Odd bounds that no placement here produces, so a label that was left alone can be told
      // from a placed one.
      labels[i]->SetBounds(7, 7, 7, 7);
    }
    row = sRow_Def{"labels", CTL_LABEL, 3, 0, 0, 0, nullptr, nullptr, 0};
    def.rows = &row;
    def.row_count = 1;
    panel.definition = &def;
    // The panel points at the labels array itself, so a case that clears an element changes what
    // the placement finds.
    panel.row_controls[0] = labels;
  }
  // The form owns the panels and labels, so deleting it frees them as well.
  void TearDown() override { delete form; }
  Rect at(int i) {
    return {labels[i]->Left, labels[i]->Top, labels[i]->Width, labels[i]->Height};
  }
  TForm* form = nullptr;
  TPanel* parent = nullptr;
  TControl* labels[3] = {};
  sRow_Def row{};
  sPanel_Def def{};
  sScreen_Panel panel{};
};

TEST_F(Placement, PercentStackAndBigControl) {
  // Sizes are percentages of the 500 x 400 parent: 20 gives 100 wide and 89 gives 356 high. The
  // stacked entry is different, its height of 40 being pixels, where 40 percent would be 160.
  sControl_Place entries[] = {
      {0, 0, 0, 0, 20, 89, nullptr, 0, 0, nullptr},
      {0, 1, 0, 0, 100, 40, nullptr, 0, PLACE_STACK | PLACE_SET_BIG, nullptr},
      {0, 2, 10, 0, 50, 50, nullptr, 0, PLACE_BELOW_BIG, nullptr},
  };
  place_panel_controls(0, nullptr, &panel, entries, 3);
  Rect a = at(0), b = at(1), c = at(2);
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.y, 0);
  EXPECT_EQ(a.w, 100);
  EXPECT_EQ(a.h, 356);
  EXPECT_EQ(b.y, 0);
  EXPECT_EQ(b.h, 40);
  // Half of the 360 pixels left below the stacked control, below the big
  // control's bottom too.
  EXPECT_EQ(c.h, 180);
  EXPECT_EQ(c.y, 40 + 40);
  EXPECT_EQ(c.x, 50);
}

TEST_F(Placement, FontSizeIsAShareOfTheParentHeightCappedAt15) {
  struct Case {
    int font, flags, expected;
  };
  // 5 percent of 400 is 20, capped to 15; 2 percent is 8, under the cap. With PLACE_FIXED_FONT the
  // 5 is the size itself.
  const Case cases[] = {{5, 0, 15}, {2, 0, 8}, {5, PLACE_FIXED_FONT, 5}};
  for (const Case& c : cases) {
    sControl_Place e{0, 0, 0, 0, 10, 10, nullptr, c.font, c.flags, nullptr};
    place_panel_controls(0, nullptr, &panel, &e, 1);
    EXPECT_EQ(labels[0]->Font.Size, c.expected) << c.font;
  }
}

TEST_F(Placement, ColoursAndBelowBigWithoutBig) {
  int32_t colours[2] = {clRed, clYellow};
  // No entry has set a big control, so PLACE_BELOW_BIG adds nothing and the label lands at plain
  // 10 percent of the parent: 50 and 40. The first colour is the background, the second the text.
  sControl_Place e{0, 0, 10, 10, 10, 10, colours, 0, PLACE_BELOW_BIG, nullptr};
  place_panel_controls(0, nullptr, &panel, &e, 1);
  EXPECT_EQ(labels[0]->Color, clRed);
  EXPECT_EQ(labels[0]->Font.Color, clYellow);
  EXPECT_EQ(labels[0]->Left, 50);
  EXPECT_EQ(labels[0]->Top, 40);
}

TEST_F(Placement, EntriesNamingNoControlAreSkipped) {
  labels[2] = nullptr;  // a control the builder did not make
  // In turn: a negative row, an index one past the row's three controls, and an index whose
  // control is null. None may be followed as a pointer, and label 0 must keep its starting bounds.
  sControl_Place entries[] = {
      {-1, 0, 0, 0, 50, 50, nullptr, 0, 0, nullptr},
      {0, 3, 0, 0, 50, 50, nullptr, 0, 0, nullptr},
      {0, 2, 0, 0, 50, 50, nullptr, 0, 0, nullptr},
  };
  place_panel_controls(0, nullptr, &panel, entries, 3);
  Rect a = at(0);
  EXPECT_EQ(a.x, 7);
  EXPECT_EQ(a.w, 7);
}

TEST_F(Placement, NewParentAndCaptionEntry) {
  sLangText keys[3] = {{"A", "A", "", "", 0, {}}, {"B", "B", "", "", 0, {}}, {"C", "C", "", "", 0, {}}};
  row.captions = keys;
  auto* other = new TPanel(form);
  other->Parent = form;
  other->SetBounds(0, 0, 200, 100);
  sControl_Place e{0, 1, 0, 0, 50, 50, nullptr, 0, 0, nullptr};
  // PLACE_FILL_EXTRA writes into the entry itself, pointing extra at the caption with the
  // control's index, so the captions must outlive the entry's use. The percentages count from the
  // new parent: half of 200 x 100 is 100 x 50, where the old one would give 250 x 200.
  place_panel_controls(PLACE_FILL_EXTRA, other, &panel, &e, 1);
  EXPECT_EQ(e.extra, &keys[1]);
  EXPECT_EQ(labels[1]->Parent.get(), other);
  EXPECT_EQ(labels[1]->Width, 100);
  EXPECT_EQ(labels[1]->Height, 50);
}

}  // namespace
