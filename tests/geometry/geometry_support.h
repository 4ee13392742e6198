// Shared pieces of the geometry tests: the trace catcher, and the bridge from
// sMatrix to Eigen, which serves as the independent implementation.
#pragma once

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <string>
#include <vector>

#include "shared/host_callbacks.h"
#include "shared/matrix.h"

// Catches the library's trace lines; tracing is on while a test runs.
class TracedTest : public ::testing::Test {
 protected:
  static std::vector<std::string>& lines() {
    static std::vector<std::string> caught;
    return caught;
  }
  void SetUp() override {
    static int trace_switch = 1;
    trace_switch = 1;
    lines().clear();
    cKey_Base keys{};
    keys.trace_switch = &trace_switch;
    keys.trace_line = [](int, const char* text) { lines().push_back(text); };
    store_zero_functions(keys);
  }
  void TearDown() override { store_zero_functions(cKey_Base{}); }

  bool traced(const std::string& line) const {
    for (const auto& l : lines())
      if (l == line) return true;
    return false;
  }
};

inline double rad(double degrees) { return degrees * EIGEN_PI / 180.0; }

// World angles: about the fixed x, then y, then z axis.
inline Eigen::Matrix3d eigen_world(double rx, double ry, double rz) {
  using Eigen::AngleAxisd;
  using Eigen::Vector3d;
  return (AngleAxisd(rad(rz), Vector3d::UnitZ()) * AngleAxisd(rad(ry), Vector3d::UnitY()) *
          AngleAxisd(rad(rx), Vector3d::UnitX()))
      .toRotationMatrix();
}

// Euler Z-Y-Z: about z, the new y, the new z.
inline Eigen::Matrix3d eigen_zyz(double a, double b, double c) {
  using Eigen::AngleAxisd;
  using Eigen::Vector3d;
  return (AngleAxisd(rad(a), Vector3d::UnitZ()) * AngleAxisd(rad(b), Vector3d::UnitY()) *
          AngleAxisd(rad(c), Vector3d::UnitZ()))
      .toRotationMatrix();
}

inline Eigen::Matrix4d eigen_pose(double x, double y, double z, const Eigen::Matrix3d& r) {
  Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
  m.topLeftCorner<3, 3>() = r;
  m.topRightCorner<3, 1>() = Eigen::Vector3d(x, y, z);
  return m;
}

// The used rows x cols of a record.
inline Eigen::MatrixXd to_eigen(const sMatrix& m) {
  Eigen::MatrixXd e(m.rows, m.cols);
  for (int i = 0; i < m.rows; i++)
    for (int j = 0; j < m.cols; j++) e(i, j) = m.elements[i][j];
  return e;
}

inline Eigen::Matrix3d rotation_of(const sMatrix& m) {
  Eigen::Matrix3d r;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) r(i, j) = m.elements[i][j];
  return r;
}

inline double max_difference(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
  if (a.rows() != b.rows() || a.cols() != b.cols()) return 1e300;
  return (a - b).cwiseAbs().maxCoeff();
}
