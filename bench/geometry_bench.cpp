// Place transforms of a pallet and a robust circle fit, set beside Eigen
// doing the same operation. Run by hand: build/bench/geometry_bench
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "shared/circle_fit.h"
#include "shared/matrix.h"

namespace {

constexpr int PLACES = 200;

struct Place {
  double x, y, z, rz;
};

// 200 box places of a pallet: 5 layers of 40, turned by 0 or 90 degrees.
const std::vector<Place>& pallet() {
  static const std::vector<Place> places = [] {
    std::vector<Place> p;
    for (int i = 0; i < PLACES; i++)
      p.push_back({(i % 8) * 150.0 + 75, ((i / 8) % 5) * 240.0 + 120, (i / 40) * 210.0 + 210,
                   (i % 2) * 90.0});
    return p;
  }();
  return places;
}

double rad(double d) { return d * EIGEN_PI / 180; }

Eigen::Matrix3d eigen_world(double rx, double ry, double rz) {
  using Eigen::AngleAxisd;
  using Eigen::Vector3d;
  return (AngleAxisd(rad(rz), Vector3d::UnitZ()) * AngleAxisd(rad(ry), Vector3d::UnitY()) *
          AngleAxisd(rad(rx), Vector3d::UnitX()))
      .toRotationMatrix();
}

Eigen::Matrix4d eigen_pose(double x, double y, double z, double rx, double ry, double rz) {
  Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
  m.topLeftCorner<3, 3>() = eigen_world(rx, ry, rz);
  m.topRightCorner<3, 1>() = Eigen::Vector3d(x, y, z);
  return m;
}

// The pallet's user frame and the gripper.
const double FRAME[6] = {1450, -620, 85, 0.4, -0.2, 91.5};
const double TOOL[6] = {0, 12.5, 318, 0, 0, 45};

// The pallet in ondara's records and in Eigen's.
struct OndaraCell {
  sMatrix frame = matrix_make_transform_from_coords("Frame", FRAME[0], FRAME[1], FRAME[2],
                                                    FRAME[3], FRAME[4], FRAME[5]);
  sMatrix tool = matrix_make_transform_from_coords("Tool", TOOL[0], TOOL[1], TOOL[2], TOOL[3],
                                                   TOOL[4], TOOL[5]);
  std::vector<sMatrix> places;
  OndaraCell() {
    for (const Place& p : pallet())
      places.push_back(matrix_make_transform_from_coords("Box", p.x, p.y, p.z, 180, 0, p.rz));
  }
};

template <class M>
struct EigenCell {
  M frame = M(eigen_pose(FRAME[0], FRAME[1], FRAME[2], FRAME[3], FRAME[4], FRAME[5]));
  M tool = M(eigen_pose(TOOL[0], TOOL[1], TOOL[2], TOOL[3], TOOL[4], TOOL[5]));
  std::vector<M> places;
  EigenCell() {
    for (const Place& p : pallet()) places.push_back(M(eigen_pose(p.x, p.y, p.z, 180, 0, p.rz)));
  }
};

// ---------------------------------------------------------- place chain

void ondara_chain(benchmark::State& state) {
  const OndaraCell cell;
  for (auto _ : state) {
    for (const sMatrix& place : cell.places) {
      const sMatrix in_world = matrix_operate("World", &cell.frame, &place);
      sMatrix flange = matrix_subtract_tool("Flange", &in_world, &cell.tool);
      benchmark::DoNotOptimize(flange);
    }
  }
  state.SetItemsProcessed(state.iterations() * PLACES);
}
BENCHMARK(ondara_chain);

// Eigen's 4x4 products with the rigid inverse written out.
void eigen_chain_matrix4d(benchmark::State& state) {
  const EigenCell<Eigen::Matrix4d> cell;
  for (auto _ : state) {
    for (const Eigen::Matrix4d& place : cell.places) {
      Eigen::Matrix4d inv = Eigen::Matrix4d::Identity();
      inv.topLeftCorner<3, 3>() = cell.tool.topLeftCorner<3, 3>().transpose();
      inv.topRightCorner<3, 1>() = -inv.topLeftCorner<3, 3>() * cell.tool.topRightCorner<3, 1>();
      Eigen::Matrix4d flange = cell.frame * place * inv;
      benchmark::DoNotOptimize(flange);
    }
  }
  state.SetItemsProcessed(state.iterations() * PLACES);
}
BENCHMARK(eigen_chain_matrix4d);

// Eigen's 4x4 products with its general 4x4 inverse.
void eigen_chain_matrix4d_general_inverse(benchmark::State& state) {
  const EigenCell<Eigen::Matrix4d> cell;
  for (auto _ : state) {
    for (const Eigen::Matrix4d& place : cell.places) {
      Eigen::Matrix4d flange = cell.frame * place * cell.tool.inverse();
      benchmark::DoNotOptimize(flange);
    }
  }
  state.SetItemsProcessed(state.iterations() * PLACES);
}
BENCHMARK(eigen_chain_matrix4d_general_inverse);

// Eigen's rigid transforms (3x4 products, rigid inverse).
void eigen_chain_isometry(benchmark::State& state) {
  const EigenCell<Eigen::Isometry3d> cell;
  for (auto _ : state) {
    for (const Eigen::Isometry3d& place : cell.places) {
      Eigen::Isometry3d flange = cell.frame * place * cell.tool.inverse();
      benchmark::DoNotOptimize(flange);
    }
  }
  state.SetItemsProcessed(state.iterations() * PLACES);
}
BENCHMARK(eigen_chain_isometry);

// ------------------------------------------ place chain and location text

void ondara_place_and_text(benchmark::State& state) {
  const OndaraCell cell;
  char text[TEXT_SIZE];
  for (auto _ : state) {
    for (const sMatrix& place : cell.places) {
      const sMatrix in_world = matrix_operate("World", &cell.frame, &place);
      const sMatrix flange = matrix_subtract_tool("Flange", &in_world, &cell.tool);
      make_loc_string(text, flange);
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetItemsProcessed(state.iterations() * PLACES);
}
BENCHMARK(ondara_place_and_text);

// The same with Eigen: rigid chain, Euler angles about z, y, x, same text.
void eigen_place_and_text(benchmark::State& state) {
  const EigenCell<Eigen::Isometry3d> cell;
  char text[TEXT_SIZE];
  for (auto _ : state) {
    for (const Eigen::Isometry3d& place : cell.places) {
      const Eigen::Isometry3d flange = cell.frame * place * cell.tool.inverse();
      const Eigen::Vector3d zyx = flange.rotation().eulerAngles(2, 1, 0) * (180 / EIGEN_PI);
      const Eigen::Vector3d t = flange.translation();
      snprintf(text, sizeof text, "%9.3f, %9.3f, %9.3f, %9.5f, %9.5f, %9.5f, %d", t.x(), t.y(),
               t.z(), zyx(2), zyx(1), zyx(0), 0);
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetItemsProcessed(state.iterations() * PLACES);
}
BENCHMARK(eigen_place_and_text);

// ------------------------------------------------------------ circle fit

// 250 edge points of a circle of radius 48.2 about (120.3, 85.7) with 0.05 of
// noise; with outliers, that share of the points (every tenth for 10 %) lies
// off the edge, 3 to 30 inside or outside it, as dirt and glare give.
constexpr double kCentreX = 120.3, kCentreY = 85.7;

std::vector<sPoint> edge_points(int outlier_percent) {
  std::mt19937 gen(12345);
  std::normal_distribution<double> noise(0, 0.05);
  std::uniform_real_distribution<double> off(3, 30);
  std::vector<sPoint> p;
  for (int i = 0; i < 250; i++) {
    const double a = 2 * EIGEN_PI * i / 250;
    double r = 48.2 + noise(gen);
    const int every = outlier_percent > 0 ? 100 / outlier_percent : 0;
    if (every > 0 && i % every == 0) r += ((i / every) % 2 ? 1 : -1) * off(gen);
    sPoint point{};
    point.x = kCentreX + r * std::sin(a);
    point.y = kCentreY + r * std::cos(a);
    point.valid = 1;
    p.push_back(point);
  }
  return p;
}

// How far the fitted centre lies from the true one.
void report_centre(benchmark::State& state, double x, double y) {
  state.counters["centre_error"] = std::hypot(x - kCentreX, y - kCentreY);
  state.SetItemsProcessed(state.iterations());
}

// ondara's robust fit: circumcentres of point triples as candidate centres,
// the densest cluster of them, and the median distance as the radius.
void ondara_mint_circle_250(benchmark::State& state) {
  const std::vector<sPoint> p = edge_points(static_cast<int>(state.range(0)));
  sCircle c{};
  for (auto _ : state) {
    c = find_mint_circle(p.data(), static_cast<int>(p.size()));
    benchmark::DoNotOptimize(c);
  }
  state.SetLabel("robust: triple centres, densest cluster, median radius");
  report_centre(state, c.centre.x, c.centre.y);
}
BENCHMARK(ondara_mint_circle_250)->ArgName("outlier_pct")->Arg(0)->Arg(10)
    ->Unit(benchmark::kMicrosecond);

// A robust fit of the same kind with Eigen, the fair reference: RANSAC over
// point triples (300 fixed triples, each one's circumcircle scored by the
// points within 0.5 of it), then the algebraic least-squares circle (Kasa
// fit, column-pivoting QR) of the best triple's inliers.
Eigen::Vector3d kasa_fit(const std::vector<sPoint>& p, const std::vector<int>& use) {
  Eigen::MatrixXd A(use.size(), 3);
  Eigen::VectorXd b(use.size());
  for (size_t k = 0; k < use.size(); k++) {
    const sPoint& q = p[static_cast<size_t>(use[k])];
    A.row(static_cast<Eigen::Index>(k)) << q.x, q.y, 1;
    b(static_cast<Eigen::Index>(k)) = -(q.x * q.x + q.y * q.y);
  }
  return A.colPivHouseholderQr().solve(b);
}

void eigen_ransac_circle_250(benchmark::State& state) {
  const std::vector<sPoint> p = edge_points(static_cast<int>(state.range(0)));
  const int n = static_cast<int>(p.size());
  std::mt19937 gen(777);
  std::uniform_int_distribution<int> pick(0, n - 1);
  std::vector<std::array<int, 3>> triples(300);
  for (auto& t : triples) t = {pick(gen), pick(gen), pick(gen)};
  Eigen::Vector3d s;
  std::vector<int> inliers, best;
  for (auto _ : state) {
    best.clear();
    for (const auto& t : triples) {
      const sPoint &a = p[t[0]], &b = p[t[1]], &c = p[t[2]];
      const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
      if (std::abs(d) < 1e-9) continue;
      const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
      const double ux = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
      const double uy = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
      const double r = std::hypot(a.x - ux, a.y - uy);
      inliers.clear();
      for (int i = 0; i < n; i++)
        if (std::abs(std::hypot(p[i].x - ux, p[i].y - uy) - r) < 0.5) inliers.push_back(i);
      if (inliers.size() > best.size()) best.swap(inliers);
    }
    s = kasa_fit(p, best);
    benchmark::DoNotOptimize(s);
  }
  state.SetLabel("robust: RANSAC of 300 triples, Kasa fit of the inliers");
  report_centre(state, -s(0) / 2, -s(1) / 2);
}
BENCHMARK(eigen_ransac_circle_250)->ArgName("outlier_pct")->Arg(0)->Arg(10)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
