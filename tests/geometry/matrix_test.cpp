/*
 * Runs the matrix library and Eigen on the same numbers and compares what comes out. A typical
 * test builds records from the pose tables or from hand-written elements, passes their addresses
 * to library operations, and turns the result into an Eigen matrix for comparison. Some tests pin
 * down what comparison of elements cannot show: the names results carry, the valid flag, the trace
 * lines and the location text. The fixture empties the caught trace lines and installs the
 * callbacks before a test and removes them afterwards, so a test with several cases has to clear
 * the lines itself between them.
 */
#include "shared/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/geometry/geometry_support.h"

namespace {

// One table row. The angles are in degrees, and the row does not say which angle set they belong
// to: that follows from the table it stands in and the maker it is passed to.
struct Pose {
  const char* label;
  double x, y, z, a, b, c;  // world angles rx, ry, rz, or Euler a, b, c
};

// The hard cases of both angle sets: near and at the poles, half turns,
// identity, tiny angles, and ordinary poses.
const Pose world_poses[] = {
    {"identity", 0, 0, 0, 0, 0, 0},
    {"ordinary", 1200, -350.5, 800, 10, 20, 30},
    {"negative", -40, 75, -12.5, -45, -60, 135},
    {"ry 89.5", 10, 20, 30, 10, 89.5, 30},
    {"ry 89.9999", 5, 6, 7, 10, 89.9999, 30},
    {"ry 90 - 1e-6", 5, 6, 7, -170, 90 - 1e-6, 25},
    {"ry 90 - 1e-9", 5, 6, 7, 33, 90 - 1e-9, -120},
    {"ry 90", 1, 2, 3, 10, 90, 30},
    {"ry -89.5", 1, 2, 3, 10, -89.5, 30},
    {"ry -90 + 1e-7", 1, 2, 3, 100, -90 + 1e-7, -50},
    {"ry -90", 1, 2, 3, 10, -90, 30},
    {"rx 180", 100, 0, 0, 180, 0, 0},
    {"rz 180", 0, 100, 0, 0, 0, 180},
    {"ry 180", 0, 0, 100, 0, 180, 0},
    {"half turns", 0, 0, 0, 180, 0, 180},
    {"rx -180", 0, 0, 0, -180, 30, -180},
    {"tiny", 0.001, -0.001, 0, 1e-7, -1e-7, 1e-7},
};

// An angle set can come back different and still be right. For b = -90 the row 10, -90, 20 is the
// same rotation as -170, 90, -160, which has b between 0 and 180, so the round trip below compares
// matrices and not angles.
const Pose euler_poses[] = {
    {"identity", 0, 0, 0, 0, 0, 0},
    {"ordinary", 1200, -350.5, 800, 30, 120, 40},
    {"b 90", 1, 2, 3, 10, 90, 20},
    {"b -90", 1, 2, 3, 10, -90, 20},
    {"b 89.9999", 1, 2, 3, -60, 89.9999, 75},
    {"b 0.1", 1, 2, 3, 30, 0.1, 40},
    {"b 1e-6", 1, 2, 3, 170, 1e-6, -170},
    {"b 179.9999", 1, 2, 3, 45, 179.9999, -30},
    {"b 180", 1, 2, 3, 30, 180, 40},
    {"half turns", 0, 0, 0, -180, 90, 180},
};

// The label becomes the record's name, which the name checks below and the failure messages rely
// on.
sMatrix world_transform(const Pose& p) {
  return matrix_make_transform_from_coords(p.label, p.x, p.y, p.z, p.a, p.b, p.c);
}

// Counterpart of world_transform. It reads a, b, c as rx, ry, rz, so a row of euler_poses would
// give the wrong rotation here.
Eigen::Matrix4d eigen_world_pose(const Pose& p) {
  return eigen_pose(p.x, p.y, p.z, eigen_world(p.a, p.b, p.c));
}

// Reads a stored angle, which lies beyond the four used columns of a transform and so is not seen
// by to_eigen. Column 4 holds rx, ry, rz and column 5 holds Euler a, b, c, in rows 0 to 2.
double column_angle(const sMatrix& m, int row, int column) { return m.elements[row][column]; }

class Matrix : public TracedTest {};

// ---------------------------------------------------------------- makers

TEST_F(Matrix, TransformsFromBothAngleSetsMatchEigen) {
  for (const Pose& p : world_poses) {
    SCOPED_TRACE(p.label);
    const sMatrix t = world_transform(p);
    EXPECT_EQ(t.rows, 4);
    EXPECT_EQ(t.cols, 4);
    EXPECT_EQ(t.valid, 1);
    EXPECT_STREQ(t.name, p.label);
    EXPECT_LT(max_difference(to_eigen(t), eigen_world_pose(p)), 1e-12);
    const sMatrix r = matrix_make_rotation("R", p.a, p.b, p.c);
    EXPECT_EQ(r.rows, 3);
    // max_difference returns 1e300 when the shapes differ, so this bound also fails if the
    // rotation is not 3x3.
    EXPECT_LT(max_difference(to_eigen(r), eigen_world(p.a, p.b, p.c)), 1e-12);
    // The angle columns stay zero until the calculators run.
    for (int i = 0; i < 3; i++) EXPECT_EQ(t.elements[i][4], 0);
  }
  for (const Pose& p : euler_poses) {
    SCOPED_TRACE(p.label);
    const sMatrix t = matrix_make_Euler_ZYZ_transform_from_coords("E", p.x, p.y, p.z, p.a, p.b, p.c);
    EXPECT_LT(max_difference(to_eigen(t), eigen_pose(p.x, p.y, p.z, eigen_zyz(p.a, p.b, p.c))),
              1e-12);
    const sMatrix r = matrix_make_rotation_Euler_ZYZ("R", p.a, p.b, p.c);
    EXPECT_LT(max_difference(to_eigen(r), eigen_zyz(p.a, p.b, p.c)), 1e-12);
  }
}

TEST_F(Matrix, CreateRefusesSizesOutsideOneToFive) {
  struct Case {
    int rows, cols;
    bool made;
  };
  const Case cases[] = {{1, 1, true}, {5, 5, true}, {3, 1, true}, {0, 4, false},
                        {4, 0, false}, {6, 4, false}, {4, 6, false}, {-1, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols));
    // traced() searches the whole list and the message names no size, so a line left by the
    // refused 0x4 case would satisfy the check for 4x0.
    lines().clear();
    const sMatrix m = matrix_create("Box", "Pallet", "Corner", c.rows, c.cols);
    EXPECT_STREQ(m.name, "Box");
    EXPECT_STREQ(m.parent_name, "Pallet");
    EXPECT_STREQ(m.child_name, "Corner");
    // A refused request still returns a record with its three names filled in; only the zero valid
    // flag and the zero sizes mark it as unusable.
    EXPECT_EQ(m.valid != 0, c.made);
    EXPECT_EQ(m.rows, c.made ? c.rows : 0);
    EXPECT_EQ(m.cols, c.made ? c.cols : 0);
    EXPECT_EQ(traced("Matrix Error Invalid Matrix Size Request - Box"), !c.made);
  }
}

TEST_F(Matrix, SmallMakersFillTheirElementsInOrder) {
  const double v[3] = {1, 2, 3};
  const sMatrix column = matrix_create_3x1("p", nullptr, nullptr, v);
  EXPECT_EQ(to_eigen(column), Eigen::Vector3d(1, 2, 3));

  // Nine values read column by column.
  const double m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Eigen::Matrix3d expected;
  // Eigen's comma list fills row by row while the library reads column by column, so the first row
  // is m[0], m[3], m[6] = 1, 4, 7.
  expected << 1, 4, 7, 2, 5, 8, 3, 6, 9;
  EXPECT_EQ(to_eigen(matrix_create_3x3("m", nullptr, nullptr, m)), expected);

  const double pos[3] = {10, -20, 30};
  const sMatrix unit = matrix_create_4x4_unit_trans("u", "World", nullptr, pos);
  EXPECT_EQ(to_eigen(unit), eigen_pose(10, -20, 30, Eigen::Matrix3d::Identity()));
  EXPECT_STREQ(unit.parent_name, "World");
  EXPECT_EQ(to_eigen(matrix_create_unit_transform("I")), Eigen::MatrixXd(Eigen::Matrix4d::Identity()));

  // This maker sets nothing but the 1 in the corner. Its rotation block is zero, so the record is
  // a start to be filled in and cannot stand in for the identity that matrix_create_unit_transform
  // gives.
  const sMatrix empty = matrix_create_4x4_transform("z");
  Eigen::Matrix4d bottom = Eigen::Matrix4d::Zero();
  bottom(3, 3) = 1;
  EXPECT_EQ(to_eigen(empty), bottom);
}

TEST_F(Matrix, RotationAndPositionPartsRebuildTheTransform) {
  const sMatrix t = world_transform(world_poses[2]);
  const sMatrix r = matrix_get_rotations_matrix("R", &t);
  const sMatrix p = matrix_get_position_matrix("P", &t);
  EXPECT_EQ(r.rows, 3);
  EXPECT_EQ(r.cols, 3);
  EXPECT_STREQ(r.name, "R");
  EXPECT_EQ(to_eigen(p), Eigen::Vector3d(-40, 75, -12.5));
  const sMatrix back = matrix_make_transform("back", &r, &p);
  EXPECT_STREQ(back.name, "back");
  // Exact equality holds because taking the parts out and putting them back copies the elements; a
  // version that went through angles would differ in the last digits.
  EXPECT_EQ(to_eigen(back), to_eigen(t));
  // Without a name the copy keeps the operand's.
  EXPECT_STREQ(matrix_get_rotations_matrix(nullptr, &t).name, world_poses[2].label);
}

// ------------------------------------------------------------ angle sets

TEST_F(Matrix, AnglesRoundTripToTheSameMatrix) {
  for (const Pose& p : world_poses) {
    SCOPED_TRACE(p.label);
    sMatrix t = world_transform(p);
    // Writes into the record it is given, both column 4 and column 5, so the record cannot be
    // const and the angles must be read after this call.
    EXPECT_EQ(matrix_calculate_and_fill_Rotations(&t), 0);
    const double rx = column_angle(t, 0, 4), ry = column_angle(t, 1, 4), rz = column_angle(t, 2, 4);
    EXPECT_LE(std::fabs(rx), 180);
    // Limiting ry to 90 makes the angle set nearly unique but changes some inputs. The row 0, 180,
    // 0 has to come back as half turns about x and z with ry 0, which is the same matrix, diag(-1,
    // 1, -1).
    EXPECT_LE(std::fabs(ry), 90);
    EXPECT_LE(std::fabs(rz), 180);
    const sMatrix again = matrix_make_transform_from_coords("again", p.x, p.y, p.z, rx, ry, rz);
    EXPECT_LT(max_difference(to_eigen(again), to_eigen(world_transform(p))), 1e-9);
    // The same angles in Eigen's hands give the original rotation.
    EXPECT_LT(max_difference(eigen_world(rx, ry, rz), eigen_world(p.a, p.b, p.c)), 1e-9);

    // The Euler set of the same rotation, in column 5.
    const double a = column_angle(t, 0, 5), b = column_angle(t, 1, 5), c = column_angle(t, 2, 5);
    // Here b runs from 0 to 180, unlike ry, which runs from -90 to 90.
    EXPECT_GE(b, 0);
    EXPECT_LE(b, 180);
    EXPECT_LT(max_difference(eigen_zyz(a, b, c), eigen_world(p.a, p.b, p.c)), 1e-9);
  }
  for (const Pose& p : euler_poses) {
    SCOPED_TRACE(p.label);
    sMatrix t = matrix_make_Euler_ZYZ_transform_from_coords("E", p.x, p.y, p.z, p.a, p.b, p.c);
    matrix_calculate_and_fill_Rotations(&t);
    const sMatrix again = matrix_make_Euler_ZYZ_transform_from_coords(
        "again", p.x, p.y, p.z, column_angle(t, 0, 5), column_angle(t, 1, 5), column_angle(t, 2, 5));
    EXPECT_LT(max_difference(to_eigen(again), to_eigen(t)), 1e-9);
    // Both columns are filled whichever angle set built the record, so a transform made from Euler
    // angles can be rebuilt from its world angles too.
    const sMatrix world = matrix_make_transform_from_coords(
        "world", p.x, p.y, p.z, column_angle(t, 0, 4), column_angle(t, 1, 4), column_angle(t, 2, 4));
    EXPECT_LT(max_difference(to_eigen(world), to_eigen(t)), 1e-9);
  }
}

TEST_F(Matrix, AnglesComeBackAsTheyWentInExceptAtThePoles) {
  struct Case {
    const char* label;
    bool euler;
    double in[3];
    double out[3];
    const char* trace;  // pole trace line, or null for none
  };
  // At a pole the two outer angles turn about the same line and only their sum or difference is
  // left, so one is set to 0 and the other takes it all. At ry = 90 the inputs 10 and 30 give rx =
  // 10 - 30 = -20 and rz = 0; at b = 0 the inputs 30 and 40 give a = 0 and c = 70. The world
  // calculator traces its poles, while the Euler one is expected to stay silent.
  const Case cases[] = {
      {"world ordinary", false, {10, 20, 30}, {10, 20, 30}, nullptr},
      {"world near +90", false, {10, 89.5, 30}, {10, 89.5, 30}, nullptr},
      {"world near -90", false, {10, -89.99, 30}, {10, -89.99, 30}, nullptr},
      {"world at +90: rx - rz", false, {10, 90, 30}, {-20, 90, 0}, "Lim 90 "},
      {"world at -90: rx + rz", false, {10, -90, 30}, {40, -90, 0}, "Lim -90 "},
      {"euler ordinary", true, {30, 120, 40}, {30, 120, 40}, nullptr},
      {"euler near 0", true, {30, 0.1, 40}, {30, 0.1, 40}, nullptr},
      {"euler at 0: a + c", true, {30, 0, 40}, {0, 0, 70}, nullptr},
      {"euler at 180: c - a", true, {30, 180, 40}, {0, 180, 10}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Cases without a pole expect an empty list, so lines from the case before must go.
    lines().clear();
    sMatrix t = c.euler ? matrix_make_rotation_Euler_ZYZ("R", c.in[0], c.in[1], c.in[2])
                        : matrix_make_rotation("R", c.in[0], c.in[1], c.in[2]);
    if (c.euler)
      matrix_calculate_and_fill_Euler_ZYZ(&t, 5);
    else
      matrix_calculate_and_fill_World_RX_RY_RZ(&t, 4);
    // The caller chooses the column a calculator fills; 4 and 5 are the places
    // matrix_calculate_and_fill_Rotations uses.
    const int k = c.euler ? 5 : 4;
    for (int i = 0; i < 3; i++) EXPECT_NEAR(t.elements[i][k], c.out[i], 1e-9) << i;
    if (c.trace)
      EXPECT_TRUE(traced(c.trace));
    else
      EXPECT_TRUE(lines().empty());
  }
}

// ------------------------------------------------------------ arithmetic

TEST_F(Matrix, ChainOfFiveProductsAndItsInverseMatchEigen) {
  Eigen::Matrix4d expected = Eigen::Matrix4d::Identity();
  sMatrix chain = matrix_create_unit_transform("chain");
  // Rows of world_poses by index: ordinary, just short of +90, exactly -90, ry 180 and negative.
  // Inserting a row in the table shifts these picks, and the other tests that index it.
  const int picks[5] = {1, 5, 10, 13, 2};
  for (int i : picks) {
    const sMatrix step = world_transform(world_poses[i]);
    // The operand may also be the target, because the product is returned by value and assigned
    // once the call has finished. Multiplying on the right places the new step in the frame
    // reached so far.
    chain = matrix_operate("chain", &chain, &step);
    expected = expected * eigen_world_pose(world_poses[i]);
  }
  EXPECT_STREQ(chain.name, "chain");
  EXPECT_EQ(chain.valid, 1);
  EXPECT_LT(max_difference(to_eigen(chain), expected), 1e-9);

  const sMatrix inverse = matrix_make_inverse_transform("ignored", &chain);
  // The name argument has no effect here; the result carries a fixed name, compared letter for
  // letter. Other calls below that pass "ignored" behave the same way with names of their own.
  EXPECT_STREQ(inverse.name, "final transorm");
  EXPECT_LT(max_difference(to_eigen(inverse), expected.inverse()), 1e-9);
  const sMatrix identity = matrix_operate("I", &inverse, &chain);
  EXPECT_LT(max_difference(to_eigen(identity), Eigen::Matrix4d::Identity()), 1e-9);
}

TEST_F(Matrix, ProductWithAColumnTurnsButDoesNotShift) {
  sMatrix t = world_transform(world_poses[1]);
  t.config = 5;
  str_set(t.parent_name, "World", MATRIX_NAME_SIZE);
  // Puts 10 into elements[0][4] of the operand; without this the zero expected in the product's
  // angle column would prove nothing.
  matrix_calculate_and_fill_Rotations(&t);
  const double v[3] = {10, 20, 30};
  const sMatrix p = matrix_create_3x1("p", nullptr, nullptr, v);
  const sMatrix q = matrix_operate("q", &t, &p);
  EXPECT_EQ(q.rows, 4);
  EXPECT_EQ(q.cols, 1);
  Eigen::Vector4d expected;
  // The result is as if the column's fourth element were 0: the position 1200, -350.5, 800 adds
  // nothing and the last element is 0. The product therefore suits directions; a point would need
  // the position added.
  expected << eigen_world(10, 20, 30) * Eigen::Vector3d(10, 20, 30), 0;
  EXPECT_LT(max_difference(to_eigen(q), expected), 1e-12);

  // Names, angle columns and config of the operands stay behind.
  const sMatrix tt = matrix_operate("tt", &t, &t);
  EXPECT_STREQ(tt.parent_name, "");
  EXPECT_EQ(tt.config, 0);
  EXPECT_EQ(tt.elements[0][4], 0);
}

TEST_F(Matrix, InvalidOperandsWarnAndGiveTheEmptyMatrix) {
  const sMatrix good = world_transform(world_poses[1]);
  sMatrix bad = good;
  str_set(bad.name, "Lost Frame", MATRIX_NAME_SIZE);
  // The elements stay those of a good transform, so the refusals below can come from nothing but
  // the flag.
  bad.valid = 0;

  const sMatrix first = matrix_operate("p", &bad, &good);
  EXPECT_EQ(first.valid, 0);
  EXPECT_EQ(first.rows, 0);
  // Unlike a refused matrix_create, a refused product drops the requested name, which is why the
  // next warning in the chain ends after the dash.
  EXPECT_STREQ(first.name, "");
  EXPECT_TRUE(traced("Matrix Error Invalid O Matrix Error - Lost Frame"));
  // A chain on an invalid start stays invalid and warns again, naming nothing.
  const sMatrix second = matrix_operate("p", &first, &good);
  EXPECT_EQ(second.valid, 0);
  EXPECT_TRUE(traced("Matrix Error Invalid O Matrix Error - "));
  EXPECT_EQ(matrix_operate("p", &good, &bad).valid, 0);
  EXPECT_TRUE(traced("Matrix Error Invalid T Matrix Error - Lost Frame"));

  // Tool products check both operands.
  lines().clear();
  const sMatrix held = matrix_holding_tool("x", &good, &bad);
  EXPECT_EQ(held.valid, 0);
  EXPECT_TRUE(traced("Matrix Error Invalid Matrix Error - Lost Frame"));
  // An invalid frame or tool that the product inverts is refused as well.
  EXPECT_EQ(matrix_make_relative_transform("r", &bad, &good).valid, 0);
  EXPECT_EQ(matrix_subtract_tool("s", &good, &bad).valid, 0);
  EXPECT_EQ(matrix_make_tool_on_basis_0_180("t", &bad, &good).valid, 0);

  // With the trace switch off the warnings are silent.
  store_zero_functions(cKey_Base{});
  // The refusals above have left lines behind, and silence can be checked only on an empty list.
  lines().clear();
  matrix_operate("p", &bad, &good);
  EXPECT_TRUE(lines().empty());
}

TEST_F(Matrix, TransposeNegativeAndCrossProductsMatchEigen) {
  const double m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
  const sMatrix a = matrix_create_3x3("a", nullptr, nullptr, m);
  const Eigen::Matrix3d e = to_eigen(a);
  EXPECT_EQ(to_eigen(matrix_make_transpose("t", &a)), e.transpose());
  EXPECT_EQ(to_eigen(matrix_make_negative("n", &a)), -e);
  const double v[3] = {1, 2, 3};
  const sMatrix column = matrix_create_3x1("c", nullptr, nullptr, v);
  const sMatrix row = matrix_make_transpose("r", &column);
  EXPECT_EQ(row.rows, 1);
  EXPECT_EQ(row.cols, 3);

  for (int k = 0; k < 3; k++) {
    SCOPED_TRACE(k);
    const sMatrix done = matrix_calculate_xth_rotation("x", &a, k);
    Eigen::Matrix3d expected = e;
    // The replaced column is the cross product of the two that follow it in cyclic order, which
    // keeps the axes right-handed. For k = 2 that is (1, 2, 3) x (4, 5, 6) = (-3, 6, -3). Small
    // whole numbers are exact in doubles, so no tolerance is needed.
    expected.col(k) = e.col((k + 1) % 3).cross(e.col((k + 2) % 3));
    EXPECT_EQ(to_eigen(done), expected);
  }
  EXPECT_EQ(to_eigen(matrix_calculate_3rd_rotation("z", &a)),
            to_eigen(matrix_calculate_xth_rotation("z", &a, 2)));
}

TEST_F(Matrix, DistanceIsBetweenThePositions) {
  const sMatrix a = world_transform(world_poses[1]);
  const sMatrix b = world_transform(world_poses[2]);
  // The difference is (1240, -425.5, 812.5), about 1542.34 long; the orientations of the two poses
  // play no part.
  const Eigen::Vector3d d = eigen_world_pose(world_poses[1]).topRightCorner<3, 1>() -
                            eigen_world_pose(world_poses[2]).topRightCorner<3, 1>();
  EXPECT_NEAR(matrix_distance(&a, &b), d.norm(), 1e-9);
  EXPECT_EQ(matrix_distance(&a, &a), 0);
}

// ------------------------------------------------------- frames and tools

TEST_F(Matrix, ToolArithmeticMatchesEigen) {
  // With rx 180 the flange's z axis points down, so the tool length of 250 puts the tip at height
  // 600 - 250 = 350.
  const Pose flange_pose = {"flange", 900, 150, 600, 180, 0, 45};
  const Pose tool_pose = {"tool", 0, 0, 250, 0, 0, 30};
  const sMatrix flange = world_transform(flange_pose);
  const sMatrix tool = world_transform(tool_pose);
  const Eigen::Matrix4d F = eigen_world_pose(flange_pose);
  const Eigen::Matrix4d G = eigen_world_pose(tool_pose);

  const sMatrix tip = matrix_add_tool("tip", &flange, &tool);
  EXPECT_STREQ(tip.name, "tip");
  EXPECT_LT(max_difference(to_eigen(tip), F * G), 1e-9);

  // Subtracting multiplies by the inverse of the tool on the right: F * G * inverse(G) = F. The
  // tool must be the one that was added, and it stays the second operand.
  const sMatrix back = matrix_subtract_tool("back", &tip, &tool);
  EXPECT_LT(max_difference(to_eigen(back), F), 1e-9);
  const sMatrix held = matrix_holding_tool("ignored", &tip, &tool);
  EXPECT_STREQ(held.name, "LOC Z ");
  EXPECT_LT(max_difference(to_eigen(held), F), 1e-9);

  // The reference comes first: inverse(flange) * tip = G. Swapping the operands would give the
  // inverse of the tool.
  const sMatrix relative = matrix_make_relative_transform("rel", &flange, &tip);
  EXPECT_STREQ(relative.name, "rel");
  EXPECT_LT(max_difference(to_eigen(relative), G), 1e-9);
  EXPECT_STREQ(matrix_make_tool("ignored", &flange, &tip).name, "Inverse Base");

  // The shift is measured along the flange's own x and y axes, not the world's. Here 30 and -40
  // move the position by about -7.07 in x and 49.50 in y.
  const sMatrix drawn = matrix_drawing(&flange, 30, -40);
  EXPECT_STREQ(drawn.name, "LOC Z ");
  EXPECT_LT(max_difference(to_eigen(drawn),
                           F * eigen_pose(30, -40, 0, Eigen::Matrix3d::Identity())),
            1e-9);
}

TEST_F(Matrix, ToolFromTwoPosesHalfATurnApart) {
  // A flange with a vertical z axis, and the same tool tip reached with the
  // flange turned half a turn about the vertical through the tip.
  const Eigen::Matrix4d A = eigen_pose(500, 200, 300, eigen_world(0, 0, 25));
  const Eigen::Vector3d offset(40, -15, 0);
  // homogeneous() appends a 1, so the position of A is added as well as the rotation applied. The
  // tip comes out near (542.59, 203.31, 300).
  const Eigen::Vector3d tip = (A * offset.homogeneous()).head<3>();
  // Half a turn about the tip carries the flange to the opposite side, so the tip is the midpoint
  // of the two flange positions. B lies near (585.18, 206.62, 300), and its rz is 25 + 180 = 205.
  const Eigen::Vector3d b_position = 2 * tip - A.topRightCorner<3, 1>();
  const sMatrix a = matrix_make_transform_from_coords("A", 500, 200, 300, 0, 0, 25);
  const sMatrix b = matrix_make_transform_from_coords("B", b_position.x(), b_position.y(),
                                                      b_position.z(), 0, 0, 205);
  const sMatrix tool = matrix_make_tool_on_basis_0_180("ignored", &a, &b);
  EXPECT_STREQ(tool.name, "Inverse Base");
  EXPECT_EQ(tool.valid, 1);
  // The expected tool has no rotation of its own: its offset is given in the axes of the first
  // flange pose, and its orientation equals that pose's.
  EXPECT_LT(max_difference(to_eigen(tool), eigen_pose(40, -15, 0, Eigen::Matrix3d::Identity())),
            1e-9);
}

TEST_F(Matrix, FrameFromThreePointsIsOrthonormal) {
  struct Case {
    const char* label;
    Eigen::Vector3d o, x, y;
  };
  const Case cases[] = {
      {"axes", {0, 0, 0}, {100, 0, 0}, {0, 50, 0}},
      {"y point off the perpendicular", {0, 0, 0}, {100, 0, 0}, {30, 50, 0}},
      {"tilted table", {812.5, -95, 400}, {1010, -40, 430}, {760, 120, 395}},
      {"y point behind the origin", {10, 10, 10}, {10, 110, 10}, {-80, 40, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The origin as a transform, the x point as a transform, the y point as
    // a 3x1 column: each gives its last used column.
    const sMatrix o = matrix_make_transform_from_coords("O", c.o.x(), c.o.y(), c.o.z(), 5, 6, 7);
    const double pos[3] = {c.x.x(), c.x.y(), c.x.z()};
    const sMatrix x = matrix_create_4x4_unit_trans("X", nullptr, nullptr, pos);
    const double v[3] = {c.y.x(), c.y.y(), c.y.z()};
    const sMatrix y = matrix_create_3x1("Y", nullptr, nullptr, v);
    const sMatrix f = matrix_make_transform_frame_from_points("User", &o, &x, &y);
    EXPECT_EQ(f.valid, 1);
    EXPECT_STREQ(f.name, "User");

    // Eigen's frame: x to the x point, z normal to the plane of the three
    // points, y = z cross x.
    const Eigen::Vector3d ex = (c.x - c.o).normalized();
    // The y point fixes only the plane and the side on which y lies. In the second case (100, 0,
    // 0) x (30, 50, 0) = (0, 0, 5000), so z is (0, 0, 1) and y is (0, 1, 0): the 30 along x has no
    // effect.
    const Eigen::Vector3d ez = (c.x - c.o).cross(c.y - c.o).normalized();
    Eigen::Matrix3d expected;
    expected << ex, ez.cross(ex), ez;
    const Eigen::Matrix3d r = rotation_of(f);
    EXPECT_LT(max_difference(r, expected), 1e-12);
    EXPECT_LT(max_difference(r.transpose() * r, Eigen::Matrix3d::Identity()), 1e-12);
    // A mirrored set of axes would pass the orthonormal check above with determinant -1, so the
    // sign has to be checked separately.
    EXPECT_NEAR(r.determinant(), 1, 1e-12);
    EXPECT_LT(max_difference(to_eigen(f).topRightCorner<3, 1>(), c.o), 1e-12);
    // The angle sets are filled in.
    EXPECT_LT(max_difference(eigen_world(f.elements[0][4], f.elements[1][4], f.elements[2][4]), r),
              1e-9);
  }
}

TEST_F(Matrix, FrameFromCoincidentOrCollinearPointsIsInvalid) {
  // Two distinct directions are needed. With the third point on the x line, (100, 0, 0) x (250, 0,
  // 0) is zero and there is no normal; with two points equal, one of the directions has no length.
  const double o[3] = {0, 0, 0}, x[3] = {100, 0, 0}, on_x[3] = {250, 0, 0};
  const sMatrix O = matrix_create_3x1("O", nullptr, nullptr, o);
  const sMatrix X = matrix_create_3x1("X", nullptr, nullptr, x);
  const sMatrix L = matrix_create_3x1("L", nullptr, nullptr, on_x);
  EXPECT_EQ(matrix_make_transform_frame_from_points("f", &O, &X, &L).valid, 0);
  EXPECT_EQ(matrix_make_transform_frame_from_points("f", &O, &O, &X).valid, 0);
  EXPECT_EQ(matrix_make_transform_frame_from_points("f", &O, &X, &O).valid, 0);
}

TEST_F(Matrix, HorizontalFrameThroughOneLocation) {
  const Pose p = {"taught", 700, -300, 450, 20, 30, 40};
  const sMatrix t = world_transform(p);
  // Returns the address of a shared record, so a caller that wants to keep the frame must copy it
  // before the next call. The checks on the contents therefore come before the second call below.
  sMatrix* frame = matrix_make_horizontal_frame_from_1_point("ignored", &t, 15);
  ASSERT_NE(frame, nullptr);
  EXPECT_STREQ(frame->name, "Frame");
  EXPECT_EQ(frame->valid, 1);

  // The factor on the right turns by 15 degrees about the location's own z axis, before its tilt
  // is taken away. The horizontal part of the turned x axis then gives the heading of the frame.
  const Eigen::Vector3d turned_x = (eigen_world(20, 30, 40) * eigen_world(0, 0, 15)).col(0);
  const Eigen::Vector3d ex = Eigen::Vector3d(turned_x.x(), turned_x.y(), 0).normalized();
  Eigen::Matrix3d expected;
  expected << ex, Eigen::Vector3d::UnitZ().cross(ex), Eigen::Vector3d::UnitZ();
  EXPECT_LT(max_difference(rotation_of(*frame), expected), 1e-9);
  EXPECT_LT(max_difference(to_eigen(*frame).topRightCorner<3, 1>(), Eigen::Vector3d(700, -300, 450)),
            1e-9);
  // One shared record, overwritten by each call.
  EXPECT_EQ(matrix_make_horizontal_frame_from_1_point(nullptr, &t, 0), frame);

  sMatrix lost = t;
  lost.valid = 0;
  // An invalid location gives a null pointer, while a valid one without a usable heading gives a
  // record with valid 0, as the next test shows. Callers have to check both.
  EXPECT_EQ(matrix_make_horizontal_frame_from_1_point(nullptr, &lost, 0), nullptr);
}

TEST_F(Matrix, HorizontalFrameOfAVerticalXAxisIsInvalid) {
  // x axis straight down: exactly (built by hand) and as angles give it.
  const double down[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
  const sMatrix r = matrix_create_3x3("R", nullptr, nullptr, down);
  const double v[3] = {100, 200, 300};
  const sMatrix p = matrix_create_3x1("P", nullptr, nullptr, v);
  const sMatrix exact = matrix_make_transform("exact", &r, &p);
  // In doubles the cosine of 90 degrees is about 6e-17 and not 0, so the x axis may keep a tiny
  // horizontal part. It has to count as vertical, or rounding noise would be scaled up into a
  // heading.
  const sMatrix from_angles = matrix_make_transform_from_coords("angles", 100, 200, 300, 0, 90, 0);
  for (const sMatrix* t : {&exact, &from_angles}) {
    SCOPED_TRACE(t->name);
    const sMatrix* frame = matrix_make_horizontal_frame_from_1_point(nullptr, t, 0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->valid, 0);
    // The record is shared between calls, so its rotation must read zero and not show the axes of
    // an earlier frame.
    EXPECT_EQ(rotation_of(*frame), Eigen::Matrix3d::Zero());
  }
}

// ------------------------------------------------------------ location text

TEST_F(Matrix, LocationTextHasTheFixedForm) {
  struct Case {
    Pose pose;
    uint16_t config;
    const char* text;
  };
  // Positions take nine characters with three decimals, angles nine with five, and the config
  // follows unpadded. Values are rounded: 0.0004 prints as 0.000 and 12345.6789 as 12345.679. The
  // last row has the largest config a uint16_t can hold.
  const Case cases[] = {
      {{"l", 1200, -350.5, 800, 0, 0, 0}, 5,
       " 1200.000,  -350.500,   800.000,   0.00000,   0.00000,   0.00000, 5"},
      {{"l", 0.0004, 12345.6789, -7, 10, 20, -30}, 0,
       "    0.000, 12345.679,    -7.000,  10.00000,  20.00000, -30.00000, 0"},
      {{"l", 1, 2, 3, 180, 0, 0}, 65535,
       "    1.000,     2.000,     3.000, 180.00000,   0.00000,   0.00000, 65535"},
  };
  for (const Case& c : cases) {
    // The angle columns are still zero here, yet the text shows 10, 20, -30: make_loc_string works
    // out the angles from the rotation, so callers need not run the calculators first.
    sMatrix t = world_transform(c.pose);
    t.config = c.config;
    char buf[TEXT_SIZE] = "";
    EXPECT_EQ(make_loc_string(buf, t), 0);
    EXPECT_STREQ(buf, c.text);
    // The caller's record is not touched: its angle column stays zero.
    EXPECT_EQ(t.elements[0][4], 0);
  }
}

TEST_F(Matrix, LocationTextOfAnInvalidRecordLeavesTheBuffer) {
  sMatrix t = world_transform(world_poses[1]);
  t.valid = 0;
  // An invalid record writes nothing, not even an empty string, so a caller has to initialise the
  // buffer or it will read whatever was there before.
  char buf[TEXT_SIZE] = "unchanged";
  make_loc_string(buf, t);
  EXPECT_STREQ(buf, "unchanged");
  const sMatrix good = world_transform(world_poses[1]);
  // A refused product can be passed straight on, as its valid flag of 0 stops the text in the same
  // way.
  make_loc_string(buf, matrix_operate("p", &t, &good));
  EXPECT_STREQ(buf, "unchanged");
}

TEST_F(Matrix, LocationTextStaysInsideItsBuffer) {
  // In fixed notation 1e300 has 301 digits before the point, so the three positions alone outgrow
  // the buffer and the text must be cut.
  sMatrix t = matrix_make_transform_from_coords("far", 1e300, -1e300, 1e300, 0, 0, 0);
  char buf[TEXT_SIZE + 8];
  std::memset(buf, 'x', sizeof buf);
  make_loc_string(buf, t);
  // Without a size argument the limit is TEXT_SIZE including the terminator. The filler makes an
  // overrun visible: the byte at index TEXT_SIZE must still be 'x'.
  EXPECT_EQ(std::strlen(buf), static_cast<size_t>(TEXT_SIZE - 1));
  EXPECT_EQ(buf[TEXT_SIZE], 'x');

  char small[12];
  std::memset(small, 'x', sizeof small);
  // With a limit of 8, seven characters and the terminator fill indexes 0 to 7, and index 8 keeps
  // its filler.
  make_loc_string(small, t, 8);
  EXPECT_EQ(std::strlen(small), 7u);
  EXPECT_EQ(small[8], 'x');
}

}  // namespace
