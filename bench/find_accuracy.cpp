// How far from a straight edge of known place Find puts its points, in
// windows turned every few degrees, beside OpenCV's line fit through the
// edge pixels of the same picture (Sobel magnitude above half its top,
// fitted with cv::fitLine). The counters are the largest and the mean
// distance from the true edge, in pixels, over the angles; the time is one
// pass over all of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "app/vision/tools/edge_line_tools.h"
#include "app/vision/edge_search.h"
#include "app/vision/measurement_records.h"
#include "bench/bench_picture.h"

namespace {

constexpr double DEGREES = 3.141592653589793 / 180;
constexpr int SIZE = 400;
constexpr double CENTRE = 200;

struct turned_edge {
  double ux, uy, wx, wy, angle;
};

std::vector<turned_edge> edges() {
  std::vector<turned_edge> out;
  for (double a = -80; a <= 80; a += 4)
    out.push_back({std::cos((a + 90) * DEGREES), std::sin((a + 90) * DEGREES), std::cos(a * DEGREES),
                   std::sin(a * DEGREES), a});
  return out;
}

// The edge through the centre across the normal (ux, uy): each pixel,
// centred on its coordinates, as bright as its share on the bright side.
std::unique_ptr<bench_picture> picture_of(const turned_edge& e) {
  return std::make_unique<bench_picture>(
      [&](int x, int y, unsigned char* p) {
        const double share = std::clamp((x - CENTRE) * e.ux + (y - CENTRE) * e.uy + 0.5, 0.0, 1.0);
        p[0] = p[1] = p[2] = static_cast<unsigned char>(std::lround(40 + 160 * share));
      },
      SIZE, SIZE);
}

double distance(const turned_edge& e, double x, double y) {
  return std::fabs((x - CENTRE) * e.ux + (y - CENTRE) * e.uy);
}

// The turned edges with their pictures, and the distances of the points a
// pass measured.
struct edge_pass {
  std::vector<turned_edge> all = edges();
  std::vector<std::unique_ptr<bench_picture>> pictures;
  bench_program p;
  double worst = 0, sum = 0;
  int n = 0;
  edge_pass() {
    for (const turned_edge& e : all) pictures.push_back(picture_of(e));
  }
  void start() {
    worst = sum = 0;
    n = 0;
  }
  void add(const turned_edge& e, double x, double y) {
    const double d = distance(e, x, y);
    worst = std::max(worst, d);
    sum += d;
    n++;
  }
  void report(benchmark::State& state) const {
    state.counters["max_px"] = worst;
    state.counters["mean_px"] = n > 0 ? sum / n : 0;
  }
};

void BM_FindOnTurnedEdges(benchmark::State& state) {
  edge_pass pass;
  for (auto _ : state) {
    pass.start();
    for (size_t i = 0; i < pass.all.size(); i++) {
      const turned_edge& e = pass.all[i];
      mez_find find;
      std::memset(static_cast<void*>(&find), 0, sizeof find);
      const double inputs[10] = {CENTRE - e.ux * 30 - e.wx * 60, CENTRE - e.uy * 30 - e.wy * 60, 120, 60, e.angle,
                                 0, 0, 0, 0, 60};
      for (int k = 0; k < 10; k++) set_prop_real(&find, k, inputs[k]);
      std::strcpy(find.prop_texts[10], "(0) Standard");
      tool_find(&pass.pictures[i]->view, &find, 0, &pass.p.program);
      for (int k = 0; k < edge_pass_ends[0]; k++) {
        const sPoint q = find_edge_point(k);
        pass.add(e, q.x, q.y);
      }
    }
  }
  pass.report(state);
}
BENCHMARK(BM_FindOnTurnedEdges)->Unit(benchmark::kMillisecond);

// OpenCV's fit: the line through the pixels whose Sobel magnitude is above
// half its top, inside the same window; its distance from the true edge at
// the window's two ends.
void BM_OpenCvFitLineOnTurnedEdges(benchmark::State& state) {
  edge_pass pass;
  for (auto _ : state) {
    pass.start();
    for (size_t i = 0; i < pass.all.size(); i++) {
      const turned_edge& e = pass.all[i];
      cv::Mat grey, gx, gy, magnitude;
      cv::cvtColor(pass.pictures[i]->mat, grey, cv::COLOR_BGR2GRAY);
      cv::Sobel(grey, gx, CV_32F, 1, 0);
      cv::Sobel(grey, gy, CV_32F, 0, 1);
      cv::magnitude(gx, gy, magnitude);
      double top = 0;
      cv::minMaxLoc(magnitude, nullptr, &top);
      std::vector<cv::Point2f> points;
      for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++) {
          const double along = (x - CENTRE) * e.wx + (y - CENTRE) * e.wy;
          if (std::fabs(along) <= 60 && magnitude.at<float>(y, x) > top / 2) points.emplace_back(x, y);
        }
      cv::Vec4f line;
      cv::fitLine(points, line, cv::DIST_L2, 0, 0.01, 0.01);
      for (double t : {-60.0, 60.0}) pass.add(e, line[2] + t * line[0], line[3] + t * line[1]);
    }
  }
  pass.report(state);
}
BENCHMARK(BM_OpenCvFitLineOnTurnedEdges)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
