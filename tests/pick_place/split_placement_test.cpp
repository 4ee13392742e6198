// The split placement: grid points, turns, names and stored translations of
// each block, the capacity of the positions list, and the outline of every
// stored part against the table of turns; the trays' placement gives the
// same from its own record into its own list. Draws the placements to a
// picture under the build folder for a person to look at.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/pick_place/arrange_support.h"

namespace {

// The split functions take the record by const reference: an 18 KB copy per
// call and per candidate is what froze the cell.
[[maybe_unused]] constexpr int (*split_by_reference)(const sArrange_Layout&, int, int, int) =
    &arrange_parts_split;
[[maybe_unused]] constexpr int (*check_by_reference)(const sTray_Layout&, const sMatrix&) =
    &check_part_in_container;

struct Stored {
  double x, y, turn;
};

struct Split_Case {
  const char* what;
  Sizes sizes;
  int rows, columns, blocks;
  int count;
  std::vector<Stored> some;  // (index in the list is its order) first stored ones
  std::vector<std::pair<int, Stored>> at;  // particular places
};

Sizes nesting() {
  Sizes s;
  s.part_two_xx = 160;
  return s;
}
Sizes spaced() { return counted(400, 300, 10, 100, 50, 5, 15); }
Sizes narrow() { return counted(300, 300, 10, 100, 50); }
Sizes flat_pitch() { return counted(400, 300, 10, 100, 50, -50); }  // Part_YY + Space_XX = 0
// 10 x 10 parts on 1000 x 1000 without a rim: every candidate fits.
Sizes small_parts() { return counted(1000, 1000, 0, 10, 10); }

const Split_Case split_cases[] = {
    {"one block", {}, 5, 3, 1, 15,
     {{10, 10, 0}, {110, 10, 0}, {210, 10, 0}, {10, 60, 0}, {110, 60, 0}},
     {{14, {210, 210, 0}}}},
    {"three blocks", {}, 5, 3, 3, 17, {{10, 10, 0}}, {{15, {370, 10, 90}}, {16, {370, 110, 90}}}},
    {"nesting", nesting(), 1, 4, 1, 4,
     {{10, 10, 0}, {170, 60, 180}, {170, 10, 0}, {330, 60, 180}}, {}},
    // Block 0: 3; block 1 from x0 280, 2 x 3; block 2 from y0 70, 4 x 2.
    {"nesting with three blocks", nesting(), 1, 3, 3, 17, {{10, 10, 0}, {170, 60, 180}, {170, 10, 0}},
     {{3, {330, 10, 90}}, {5, {280, 170, 270}}, {9, {60, 70, 90}}, {13, {10, 230, 270}}}},
    {"spacings 5 and 15", spaced(), 2, 3, 3, 13,
     {{10, 10, 0}, {115, 10, 0}, {220, 10, 0}, {10, 75, 0}, {115, 75, 0}, {220, 75, 0},
      {385, 10, 90}, {385, 125, 90}, {60, 150, 90}, {115, 150, 90}},
     {{12, {280, 150, 90}}}},
    {"no columns in block 0", {}, 0, 0, 3, 14, {{70, 10, 90}, {120, 10, 90}}, {{13, {370, 110, 90}}}},
    {"no blocks", {}, 5, 3, 0, 0, {}, {}},
    {"negative blocks", {}, 5, 3, -2, 0, {}, {}},
    {"a rejected column", narrow(), 5, 3, 1, 10, {{10, 10, 0}, {110, 10, 0}, {10, 60, 0}}, {}},
};

// The outline of the stored part in the container's frame.
struct Range {
  double x0, x1, y0, y1;
};
Range outline(const sMatrix& m, double px, double py) {
  Range r{1e300, -1e300, 1e300, -1e300};
  const double corners[4][2] = {{0, 0}, {0, py}, {px, 0}, {px, py}};
  for (const auto& c : corners) {
    const double x = m.elements[0][0] * c[0] + m.elements[0][1] * c[1] + m.elements[0][3];
    const double y = m.elements[1][0] * c[0] + m.elements[1][1] * c[1] + m.elements[1][3];
    r.x0 = std::min(r.x0, x);
    r.x1 = std::max(r.x1, x);
    r.y0 = std::min(r.y0, y);
    r.y1 = std::max(r.y1, y);
  }
  return r;
}

// Every stored transform against the table of turns: its grid point follows
// from its translation, its outline from the grid point; the rotation is the
// turn, RZ the turn itself, the Euler column 0, the name by the turn.
void expect_as_the_turn_table(S0buffer& list, const Sizes& s, double used, const char* what) {
  for (int i = 0; i < num_in_buffer(&list); i++) {
    const sMatrix& m = *position(list, i);
    const double theta = m.elements[2][MATRIX_WORLD_COLUMN];
    const double tx = m.elements[0][3], ty = m.elements[1][3];
    double gx = tx, gy = ty;
    Range want{};
    if (theta == 0) {
      want = {gx, gx + s.part_xx, gy, gy + s.part_yy};
    } else if (theta == 90) {
      gx = tx - s.part_yy;
      want = {gx, gx + s.part_yy, gy, gy + s.part_xx};
    } else if (theta == 180) {
      gx = tx - used;
      gy = ty - s.part_yy;
      want = {gx + used - s.part_xx, gx + used, gy, gy + s.part_yy};
    } else if (theta == 270) {
      gy = ty - used;
      want = {gx, gx + s.part_yy, gy + used - s.part_xx, gy + used};
    } else {
      ADD_FAILURE() << what << ": turn " << theta;
      continue;
    }
    const Range got = outline(m, s.part_xx, s.part_yy);
    EXPECT_NEAR(got.x0, want.x0, 1e-9) << what << " " << i;
    EXPECT_NEAR(got.x1, want.x1, 1e-9) << what << " " << i;
    EXPECT_NEAR(got.y0, want.y0, 1e-9) << what << " " << i;
    EXPECT_NEAR(got.y1, want.y1, 1e-9) << what << " " << i;
    const double rad = theta * M_PI / 180;
    EXPECT_NEAR(m.elements[0][0], std::cos(rad), 1e-12) << what << " " << i;
    EXPECT_NEAR(m.elements[1][0], std::sin(rad), 1e-12) << what << " " << i;
    EXPECT_STREQ(m.name, theta == 0 ? "BASE" : "Final") << what << " " << i;
    EXPECT_EQ(m.elements[2][3], 0);
    EXPECT_EQ(m.elements[0][MATRIX_WORLD_COLUMN], 0);
    EXPECT_EQ(m.elements[1][MATRIX_WORLD_COLUMN], 0);
    for (int r = 0; r < 3; r++) EXPECT_EQ(m.elements[r][MATRIX_EULER_COLUMN], 0);
    EXPECT_EQ(m.valid, 1);
    EXPECT_EQ(m.rows, 4);
    EXPECT_EQ(m.cols, 4);
  }
}

void expect_stored(const sMatrix* m, const Stored& want, const std::string& what) {
  ASSERT_NE(m, nullptr) << what;
  EXPECT_NEAR(m->elements[0][3], want.x, 1e-9) << what;
  EXPECT_NEAR(m->elements[1][3], want.y, 1e-9) << what;
  EXPECT_EQ(m->elements[2][MATRIX_WORLD_COLUMN], want.turn) << what;
}

class SplitPlacement : public ::testing::Test {
 protected:
  void SetUp() override {
    set_extras("0");
    ongo_trace_on = 0;
  }
};

// Draws the container, its rim and the outlines of the stored parts.
void draw_placements(QPainter& p, double left, const Sizes& s, S0buffer& list) {
  const double scale = 1.0;
  p.setPen(QPen(Qt::black, 2));
  p.drawRect(QRectF(left, 10, s.XX * scale, s.YY * scale));
  p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
  p.drawRect(QRectF(left + s.rim, 10 + s.rim, s.XX - 2 * s.rim, s.YY - 2 * s.rim));
  for (int i = 0; i < num_in_buffer(&list); i++) {
    const sMatrix& m = *position(list, i);
    const double theta = m.elements[2][MATRIX_WORLD_COLUMN];
    QPolygonF outline_points;
    const double corners[4][2] = {{0, 0}, {s.part_xx, 0}, {s.part_xx, s.part_yy}, {0, s.part_yy}};
    for (const auto& c : corners) {
      const double x = m.elements[0][0] * c[0] + m.elements[0][1] * c[1] + m.elements[0][3];
      const double y = m.elements[1][0] * c[0] + m.elements[1][1] * c[1] + m.elements[1][3];
      outline_points << QPointF(left + x, 10 + s.YY - y);  // y up
    }
    p.setPen(QPen(theta == 0 ? Qt::blue : theta == 90 ? Qt::darkGreen : theta == 180 ? Qt::red
                                                                                      : Qt::magenta,
                  1));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(outline_points);
  }
}

}  // namespace

TEST_F(SplitPlacement, EachCaseOfTheTable) {
  for (const Split_Case& c : split_cases) {
    // A previous fill, so that emptying shows.
    arrange_parts_split(layout_of<sArrange_Layout>(Sizes{}), 2, 2, 1);
    const sArrange_Layout l = layout_of<sArrange_Layout>(c.sizes);
    const sArrange_Layout before = l;
    EXPECT_EQ(arrange_parts_split(l, c.rows, c.columns, c.blocks), 0);
    EXPECT_TRUE(same_record(before, l)) << c.what;
    ASSERT_EQ(num_in_buffer(&arrange_positions), c.count) << c.what;
    EXPECT_EQ(arrange_positions_accepted, c.count) << c.what;
    for (size_t i = 0; i < c.some.size(); i++)
      expect_stored(position(arrange_positions, static_cast<int>(i)), c.some[i],
                    std::string(c.what) + " #" + std::to_string(i));
    for (const auto& [i, want] : c.at)
      expect_stored(position(arrange_positions, i), want, std::string(c.what) + " #" + std::to_string(i));
    expect_as_the_turn_table(arrange_positions, c.sizes, l.part_xx_used, c.what);
  }
}

TEST_F(SplitPlacement, NestingHalfTurnsReachBackOverTheirNeighbours) {
  const Sizes s = nesting();
  arrange_parts_split(layout_of<sArrange_Layout>(s), 1, 4, 1);
  ASSERT_EQ(num_in_buffer(&arrange_positions), 4);
  const Range second = outline(*position(arrange_positions, 1), s.part_xx, s.part_yy);
  EXPECT_NEAR(second.x0, 70, 1e-9);
  EXPECT_NEAR(second.x1, 170, 1e-9);
  const Range fourth = outline(*position(arrange_positions, 3), s.part_xx, s.part_yy);
  EXPECT_NEAR(fourth.x0, 230, 1e-9);
  EXPECT_NEAR(fourth.x1, 330, 1e-9);

  // Three blocks: the part in row 1, column 0 of block 1 lies from y 70 to 170.
  arrange_parts_split(layout_of<sArrange_Layout>(s), 1, 3, 3);
  const Range turned = outline(*position(arrange_positions, 5), s.part_xx, s.part_yy);
  EXPECT_NEAR(turned.x0, 280, 1e-9);
  EXPECT_NEAR(turned.y0, 70, 1e-9);
  EXPECT_NEAR(turned.y1, 170, 1e-9);
}

// A flat pitch of the turned blocks (Part_YY + Space_XX = 0) gives them no
// columns, without a fault.
TEST_F(SplitPlacement, FlatPitchGivesTheTurnedBlocksNothing) {
  const sArrange_Layout l = layout_of<sArrange_Layout>(flat_pitch());
  arrange_parts_split(l, 2, 3, 1);
  const int block_0 = num_in_buffer(&arrange_positions);
  EXPECT_GT(block_0, 0);
  arrange_parts_split(l, 2, 3, 3);
  EXPECT_EQ(num_in_buffer(&arrange_positions), block_0);
}

TEST_F(SplitPlacement, CapacityFollowsExtrasButNeverBelow300) {
  const struct {
    const char* extras;
    int capacity;
  } cases[] = {{"120", 300}, {"abc", 300}, {"", 300}, {"300", 300}, {"500", 500}, {" +700x", 700}};
  for (const auto& c : cases) {
    set_extras(c.extras);
    arrange_parts_split(layout_of<sArrange_Layout>(Sizes{}), 1, 1, 1);
    EXPECT_EQ(arrange_positions.capacity, c.capacity) << c.extras;
    EXPECT_GE(buffer_storage_size(&arrange_positions), static_cast<long>(c.capacity * sizeof(sMatrix)))
        << c.extras;
    EXPECT_EQ(extras_capacity(), c.capacity) << c.extras;
  }
}

// More accepted parts than the list holds: the first ones stay, in placement
// order, and the number accepted is kept beside the list.
TEST_F(SplitPlacement, AFullListKeepsTheFirstAndCountsAll) {
  arrange_parts_split(layout_of<sArrange_Layout>(small_parts()), 20, 20, 1);
  EXPECT_EQ(num_in_buffer(&arrange_positions), 300);
  EXPECT_EQ(arrange_positions_accepted, 400);
  expect_stored(position(arrange_positions, 299), {190, 140, 0}, "the 300th");
}

// Raising "Extras:" between placements gets the list storage of the new
// capacity (the storage is kept on a refill): 600 places fit, none writes
// past the storage (the sanitizer build sees every byte).
TEST_F(SplitPlacement, RaisedExtrasBetweenPlacementsGetsItsStorage) {
  const Sizes s = small_parts();
  set_extras("300");
  arrange_parts_split(layout_of<sArrange_Layout>(s), 30, 30, 1);
  EXPECT_EQ(num_in_buffer(&arrange_positions), 300);
  set_extras("600");
  arrange_parts_split(layout_of<sArrange_Layout>(s), 30, 30, 1);
  EXPECT_EQ(num_in_buffer(&arrange_positions), 600);
  EXPECT_GE(buffer_storage_size(&arrange_positions), static_cast<long>(600 * sizeof(sMatrix)));
  expect_stored(position(arrange_positions, 599), {290, 190, 0}, "the 600th");
}

// The trays' placement reads Tray_XX and Tray_YY and fills its own list; the
// containers' list stays as it was.
TEST_F(SplitPlacement, TraysPlaceTheSameIntoTheirOwnList) {
  for (const Split_Case& c : split_cases) {
    arrange_parts_split(layout_of<sArrange_Layout>(c.sizes), c.rows, c.columns, c.blocks);
    const int count = num_in_buffer(&arrange_positions);
    std::vector<sMatrix> containers;
    for (int i = 0; i < count; i++) containers.push_back(*position(arrange_positions, i));
    arrange_parts_split(layout_of<sArrange_Layout>(Sizes{}), 1, 1, 1);  // something else
    std::vector<sMatrix> other;
    for (int i = 0; i < num_in_buffer(&arrange_positions); i++) other.push_back(*position(arrange_positions, i));

    arrange_parts_split(layout_of<sTray_Layout>(c.sizes), c.rows, c.columns, c.blocks);
    ASSERT_EQ(num_in_buffer(&tray_split_places), count) << c.what;
    EXPECT_EQ(tray_arrange_positions_accepted, count) << c.what;
    for (int i = 0; i < count; i++)
      EXPECT_TRUE(same_matrix(*position(tray_split_places, i), containers[i])) << c.what << " #" << i;
    ASSERT_EQ(num_in_buffer(&arrange_positions), static_cast<int>(other.size()));
    for (size_t i = 0; i < other.size(); i++)
      EXPECT_TRUE(same_matrix(*position(arrange_positions, static_cast<int>(i)), other[i]));
  }
}

// For a person to check: the three-block split and the nesting split drawn
// from their stored transforms, container and rim included.
TEST_F(SplitPlacement, DrawsThePlacementsForAPerson) {
  QImage image(880, 330, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  const Sizes plain;
  arrange_parts_split(layout_of<sArrange_Layout>(plain), 5, 3, 3);
  ASSERT_EQ(num_in_buffer(&arrange_positions), 17);
  draw_placements(p, 10, plain, arrange_positions);
  const Sizes nested = nesting();
  arrange_parts_split(layout_of<sArrange_Layout>(nested), 1, 3, 3);
  draw_placements(p, 460, nested, arrange_positions);
  p.end();
  // The first stored part's left edge is drawn (blue), its inside is blank.
  bool edge = false;
  for (int dx = -1; dx <= 1; dx++) edge |= image.pixelColor(20 + dx, 280) == QColor(Qt::blue);
  EXPECT_TRUE(edge);
  EXPECT_EQ(image.pixelColor(60, 280), QColor(Qt::white));
  const std::string path = std::string(TEST_BUILD_DIR) + "/pick_place_split.png";
  EXPECT_TRUE(image.save(QString::fromStdString(path)));
}
