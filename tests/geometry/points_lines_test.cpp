#include "shared/points_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/geometry/geometry_support.h"

namespace {

sPoint pt(double y, double x) { return sPoint{y, x, 1, 0}; }

// y = m x + b as a record.
sLine line(double m, double b) { return line_throo_point(m, pt(b, 0)); }

// Eigen's closest point of the (non-vertical) line y = m x + b to P.
Eigen::Vector2d eigen_foot(double m, double b, sPoint P) {
  const Eigen::ParametrizedLine<double, 2> l(Eigen::Vector2d(0, b),
                                             Eigen::Vector2d(1, m).normalized());
  return l.projection(Eigen::Vector2d(P.x, P.y));
}

class PointsLines : public TracedTest {
 protected:
  void fill_buffer(std::initializer_list<sPoint> points) {
    zero_line_buf();
    for (const sPoint& p : points) add_point_to_line_buf(p);
  }
};

TEST_F(PointsLines, LineThroughTwoPoints) {
  const sLine l = make_line_from_2_points(pt(0, 0), pt(10, 10));
  EXPECT_EQ(l.valid, LINE_VALID);
  EXPECT_DOUBLE_EQ(l.gradient, 1);
  EXPECT_DOUBLE_EQ(l.angle, 45);
  EXPECT_DOUBLE_EQ(l.intercept, 0);
  EXPECT_DOUBLE_EQ(l.mid.y, 5);
  EXPECT_DOUBLE_EQ(l.mid.x, 5);
  EXPECT_DOUBLE_EQ(l.second.y, 10);

  // Equal x: no line (all zero). Equal y: a valid flat line, whose
  // perpendicular bisector is vertical and so refused.
  const sLine vertical = make_line_from_2_points(pt(0, 3), pt(7, 3));
  EXPECT_EQ(vertical.valid, 0);
  EXPECT_EQ(vertical.gradient, 0);
  EXPECT_EQ(vertical.mid.y, 0);
  const sLine flat = make_line_from_2_points(pt(2, 0), pt(2, 8));
  EXPECT_EQ(flat.valid, LINE_VALID);
  EXPECT_EQ(flat.gradient, 0);
  EXPECT_EQ(make_perpendicular_from_2_points(pt(2, 0), pt(2, 8)).valid, 0);
  EXPECT_EQ(make_perpendicular_from_2_points(pt(0, 3), pt(7, 3)).valid, 0);

  sLine angled = line(-1, 4);
  angled.calculate_angle();
  EXPECT_DOUBLE_EQ(angled.angle, -45);
}

TEST_F(PointsLines, PerpendicularsAndIntersections) {
  // The perpendicular bisector of (0, 0) (2, 4) passes through the midpoint
  // and is at right angles; the angle stays that of the chord.
  const sLine bisector = make_perpendicular_from_2_points(pt(0, 0), pt(4, 2));
  EXPECT_EQ(bisector.valid, LINE_VALID);
  EXPECT_DOUBLE_EQ(bisector.gradient, -0.5);
  EXPECT_DOUBLE_EQ(bisector.gradient * 1 + bisector.intercept, 2);
  EXPECT_NEAR(bisector.angle, std::atan(2.0) * 180 / M_PI, 1e-12);

  const sLine across = make_perpendicular_from_gradient_and_point(2, pt(3, 1));
  EXPECT_EQ(across.valid, LINE_VALID);
  EXPECT_DOUBLE_EQ(across.gradient, -0.5);
  EXPECT_DOUBLE_EQ(across.intercept, 3.5);
  const sLine refused = make_perpendicular_from_gradient_and_point(0, pt(3, 1));
  EXPECT_EQ(refused.valid, 0);
  EXPECT_EQ(refused.gradient, 0);
  EXPECT_DOUBLE_EQ(refused.intercept, 3);

  const sPoint meet = intersection_of_lines(line(1, 0), line(-1, 4));
  EXPECT_EQ(meet.valid, LINE_VALID);
  EXPECT_DOUBLE_EQ(meet.y, 2);
  EXPECT_DOUBLE_EQ(meet.x, 2);
  const sPoint none = intersection_of_lines(line(0.5, 1), line(0.5, 3));
  EXPECT_EQ(none.valid, 0);
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.y, 0);
}

TEST_F(PointsLines, DistanceFromALineMatchesEigen) {
  struct Case {
    double m, b;
    sPoint p;
  };
  const Case cases[] = {
      {1, 0, pt(0, 2)},       {-0.25, 40, pt(-3, 17)}, {12, -5, pt(100, 1)},
      {0, 3, pt(7, -2)},      {0, 3, pt(-1, 5)},       {1e-3, 0, pt(10, 10)},
      {1, 0, pt(4, 4)},  // on the line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("m=" + std::to_string(c.m) + " b=" + std::to_string(c.b));
    sPoint foot{};
    const double d = find_distance_of_point_from_line(line(c.m, c.b), c.p, &foot);
    const Eigen::Vector2d expected = eigen_foot(c.m, c.b, c.p);
    EXPECT_NEAR(foot.x, expected.x(), 1e-9);
    EXPECT_NEAR(foot.y, expected.y(), 1e-9);
    EXPECT_NEAR(d, (expected - Eigen::Vector2d(c.p.x, c.p.y)).norm(), 1e-9);
  }
  // y = x and (y 0, x 2): sqrt(2) with the foot (1, 1); no foot wanted.
  EXPECT_DOUBLE_EQ(find_distance_of_point_from_line(line(1, 0), pt(0, 2)), std::sqrt(2.0));
}

TEST_F(PointsLines, ConnectingLines) {
  const sLine from = make_line_from_2_points(pt(0, 0), pt(2, 2));  // y = x, mid (1, 1)
  const sLine to = line(-1, 6);
  const sLine c = connect_line(from, to);
  EXPECT_EQ(c.valid, LINE_VALID);
  EXPECT_DOUBLE_EQ(c.gradient, -1);
  EXPECT_DOUBLE_EQ(c.first.x, 1);
  EXPECT_EQ(c.second.valid, 0);  // perpendicular and target parallel: no foot

  const sLine to_steep = line(2, -3);
  const sLine d = connect_line(from, to_steep);
  EXPECT_DOUBLE_EQ(d.second.y, 2 * d.second.x - 3);
  EXPECT_DOUBLE_EQ(d.second.y, -d.second.x + 2);

  // From a horizontal line the perpendicular is vertical: marked 999999,
  // the foot straight above the mid point.
  const sLine flat = make_line_from_2_points(pt(3, 0), pt(3, 4));  // mid (3, 2)
  const sLine v = connect_line(flat, line(1, 0));
  EXPECT_EQ(v.gradient, 999999);
  EXPECT_DOUBLE_EQ(v.intercept, 3);
  EXPECT_DOUBLE_EQ(v.second.x, 2);
  EXPECT_DOUBLE_EQ(v.second.y, 2);
  EXPECT_DOUBLE_EQ(v.first.y, 3);
}

TEST_F(PointsLines, CentralAxis) {
  const sLine cross = central_axis(line(1, 0), line(-1, 4));
  EXPECT_EQ(cross.valid, LINE_VALID);
  EXPECT_NEAR(cross.gradient, 0, 1e-15);
  EXPECT_DOUBLE_EQ(cross.intercept, 2);
  EXPECT_DOUBLE_EQ(cross.mid.x, 2);

  // A flat operand: no line, but mid holds the intersection.
  const sLine flat = central_axis(line(1, 0), line(0, 3));
  EXPECT_EQ(flat.valid, 0);
  EXPECT_DOUBLE_EQ(flat.mid.y, 3);
  EXPECT_DOUBLE_EQ(flat.mid.x, 3);

  // Two parallel edges: the axis runs midway between them.
  const sLine parallel = central_axis(line(0.5, 10), line(0.5, 30));
  EXPECT_EQ(parallel.valid, LINE_VALID);
  EXPECT_DOUBLE_EQ(parallel.gradient, 0.5);
  EXPECT_DOUBLE_EQ(parallel.intercept, 20);

  // Two steep lines, each 10 degrees either side of 60 degrees.
  const double t1 = std::tan(50 * M_PI / 180), t2 = std::tan(70 * M_PI / 180);
  const sLine steep = central_axis(line(t1, 0), line(t2, -20));
  EXPECT_NEAR(steep.gradient, std::tan(60 * M_PI / 180), 1e-12);
}

TEST_F(PointsLines, MoveOnLine) {
  const sPoint p = move_on_line(line(1, 0), pt(1, 1), std::sqrt(8.0));
  EXPECT_NEAR(p.y, 3, 1e-12);
  EXPECT_NEAR(p.x, 3, 1e-12);
  EXPECT_EQ(p.valid, 0);
}

TEST_F(PointsLines, GroupMeanFitOfNoisyPointsMatchesEigenLeastSquares) {
  // Points on y = 0.3 x + 12 with a fixed up-down pattern of noise.
  std::vector<sPoint> pts;
  Eigen::MatrixXd A(41, 2);
  Eigen::VectorXd b(41);
  for (int i = 0; i <= 40; i++) {
    const double x = i * 2.5, y = 0.3 * x + 12 + ((i * 7) % 5 - 2) * 0.01;
    pts.push_back(pt(y, x));
    A.row(i) << x, 1;
    b(i) = y;
  }
  const Eigen::Vector2d fit = A.colPivHouseholderQr().solve(b);
  const sLine l = points_line(pts.data(), static_cast<int>(pts.size()));
  EXPECT_EQ(l.valid, LINE_VALID);
  EXPECT_NEAR(l.gradient, fit(0), 2e-3);
  EXPECT_NEAR(l.intercept, fit(1), 0.05);
  EXPECT_LT(l.first.x, l.mid.x);
  EXPECT_GT(l.second.x, l.mid.x);

  EXPECT_EQ(points_line(pts.data(), 0).valid, 0);
  // All points on one vertical: the group means share x.
  const sPoint column[3] = {pt(0, 5), pt(1, 5), pt(2, 5)};
  EXPECT_EQ(points_line(column, 3).valid, 0);
}

TEST_F(PointsLines, LineBufferFindsTheLongestStraightRun) {
  // A run of 3, a jump, a run of 6 along y = 2 x + 1, a jump, a lone point.
  fill_buffer({pt(0, 0), pt(0, 1), pt(0, 2),  //
               pt(41, 20), pt(43, 21), pt(45, 22), pt(47, 23), pt(49, 24), pt(51, 25),
               pt(500, 500)});
  const sLine l = classify_line_buf(3);
  EXPECT_EQ(l.valid, LINE_VALID);
  EXPECT_NEAR(l.gradient, 2, 1e-12);
  EXPECT_NEAR(l.intercept, 1, 1e-9);
  // Runs are tagged in order.
  const int tags[10] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 2};
  for (int i = 0; i < 10; i++)
    EXPECT_EQ(static_cast<sPoint*>(position_in_buffer(&buf_PTS, i))->tag, tags[i]) << i;
  EXPECT_TRUE(traced("buf_PTS.num_items =10"));
  EXPECT_TRUE(traced("Nums:3:5:8"));
  EXPECT_TRUE(traced("Scores:2:4"));

  // The last run counts too; ties go to the earlier run.
  fill_buffer({pt(0, 0), pt(100, 100), pt(101, 101), pt(102, 102)});
  EXPECT_NEAR(classify_line_buf(3).gradient, 1, 1e-12);
  fill_buffer({pt(0, 0), pt(1, 1), pt(2, 2), pt(100, 100), pt(99, 101), pt(98, 102)});
  EXPECT_NEAR(classify_line_buf(3).gradient, 1, 1e-12);

  // One point, or a run too short to halve, gives no line.
  fill_buffer({pt(0, 0)});
  EXPECT_EQ(classify_line_buf(3).valid, 0);
  fill_buffer({pt(0, 0), pt(1, 1)});
  EXPECT_EQ(classify_line_buf(3).valid, 0);
}

TEST_F(PointsLines, LineBufferMarksNeighbourDistancesAndRefusesWhenFull) {
  fill_buffer({pt(0, 0), pt(0, 3), pt(0, 10), pt(0, 11)});
  mark_distances();
  const int tags[4] = {500, 7, 7, 500};
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(static_cast<sPoint*>(position_in_buffer(&buf_PTS, i))->tag, tags[i]) << i;

  zero_line_buf();
  for (int i = 0; i < 1000; i++) add_point_to_line_buf(pt(i, i));
  add_point_to_line_buf(pt(-1, -1));
  EXPECT_EQ(num_in_buffer(&buf_PTS), 1000);
  EXPECT_EQ(static_cast<sPoint*>(position_in_buffer(&buf_PTS, 999))->y, 999);
  zero_line_buf();
  EXPECT_EQ(num_in_buffer(&buf_PTS), 0);
}

}  // namespace
