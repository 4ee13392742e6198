/*
 * Runs the calibration routines on made-up world and image point pairs and writes the resulting
 * factors to the trace. Nothing is compared with an expected value and each test returns 0 even
 * when calibration fails, so the outcome has to be read from the trace.
 */
#include "app/vision/calibration_tests.h"

#include <cmath>

#include "app/shell/message_boxes.h"
#include "app/shell/trace_format.h"
#include "shared/calibration.h"
#include "shared/matrix.h"

// Called by test_cal_xy at its end; pointing it at another function replaces the real pause. It
// must not be null.
void (*calibration_test_wait)(double ms) = wait_ms;

namespace {

constexpr int PAIRS = 3;

// Sets only x and y; the other members keep the zeros of the callers' cleared arrays.
void set_pair(sPoint_nc* pair, double world_x, double world_y, double image_x, double image_y) {
  pair->world.x = world_x;
  pair->world.y = world_y;
  pair->image.x = image_x;
  pair->image.y = image_y;
}

// The factors, or the error text, of a calibration that has run.
void report_calibration(const char* error, const sCalibration& calibration) {
  if (error != nullptr) {
    tracef("%s %s", "ERRS", error);
    return;
  }
  tracef("%s =%6.8f", "AVAL X", calibration.factor_x);
  tracef("%s =%6.8f", "BVAL Y", calibration.factor_y);
}

void report_xy_calibration(sPoint_nc* pairs) {
  sCalibration calibration{};
  // The record is passed by reference, so the report sees the factors that the call in the first
  // argument has just written.
  report_calibration(calibrate_xy(pairs, PAIRS, &calibration), calibration);
}

}  // namespace

// Image steps nearly equal world steps: from the first pair to the second both change by -10 and
// -67, so both scales are close to 1. The third pair is slightly off in x, -12.3 against -12.
int test_calib_1() {
  sPoint_nc pairs[PAIRS] = {};
  set_pair(&pairs[0], 0, 0, 628, 189);
  set_pair(&pairs[1], -10, -67, 618, 122);
  set_pair(&pairs[2], -12.3, 59, 616, 248);
  report_xy_calibration(pairs);
  return 0;
}

int test_calib_2() {
  sPoint_nc pairs[PAIRS] = {};
  set_pair(&pairs[0], 0, 0, 0, 0);
  set_pair(&pairs[1], 1, 0.5, 1, 1);
  set_pair(&pairs[2], -1, 0.5, -1, 1);
  // Shifting every world x equally changes the offset but not the scales: still 1 world unit per
  // pixel in x and 0.5 in y.
  for (sPoint_nc& pair : pairs) pair.world.x += 74.56745;
  report_xy_calibration(pairs);
  return 0;
}

int test_calib_circle() {
  const double points[PAIRS][2] = {{0, 0}, {5, 0}, {0, 1}};
  // Eighteen angles, 0 to 340. The image points are the base points moved by the frame, while the
  // world points stay unturned and are stretched: (5, 0) becomes 4.545 in x and (0, 1) becomes 1.1
  // in y.
  for (double a = 0; a < 360; a += 20) {
    const sMatrix frame = matrix_make_transform_from_coords("Origin", 0, 1, 0, 0, 0, a);
    sPoint_nc pairs[PAIRS] = {};
    for (int i = 0; i < PAIRS; i++) {
      const sMatrix point =
          matrix_make_transform_from_coords("Origin", points[i][0], points[i][1], 0, 0, 0, 0);
      const sMatrix turned = matrix_operate("RR", &frame, &point);
      set_pair(&pairs[i], points[i][0] / 1.1, points[i][1] * 1.1, turned.elements[0][3],
               turned.elements[1][3]);
    }
    tracef("%s =%d", "NUM", static_cast<int>(std::trunc(a)));
    report_xy_calibration(pairs);
  }
  return 0;
}

int test_calib_1d() {
  constexpr int KNOWN_PAIRS = 2;
  // Both scales known in the relation 15 : 15; the distance and the scales
  // are both given (bits 1 and 2).
  constexpr double RELATION_X = 15, RELATION_Y = 15;
  constexpr int DISTANCE_AND_RELATION = 3;
  sPoint_nc pairs[PAIRS] = {};
  set_pair(&pairs[0], 0, 0, 100, 0);
  // The world distance is the square root of 20 + 20, about 6.32, against 100 pixels in the image.
  // The third pair stays zero and is not passed on, as the count is 2.
  set_pair(&pairs[1], std::sqrt(20.0), std::sqrt(20.0), 200, 0);
  const double distance = std::hypot(pairs[1].world.x - pairs[0].world.x,
                                     pairs[1].world.y - pairs[0].world.y);
  sCalibration calibration{};
  const char* error =
      calibrate_with_known_relation(pairs, KNOWN_PAIRS, DISTANCE_AND_RELATION, &calibration,
                                    RELATION_X, RELATION_Y, distance);
  report_calibration(error, calibration);
  return 0;
}

int test_cal_xy() {
  constexpr double PIXEL_X = 1.0, PIXEL_Y = 2.0;
  const double world[PAIRS][2] = {{0, 16}, {10, 40}, {0, 150}};
  sCalibration calibration{};
  const sMatrix frame = matrix_make_transform_from_coords("loc", 230, 2360, 0, 0, 0, -19);
  sPoint_nc pairs[PAIRS] = {};
  for (int i = 0; i < PAIRS; i++) {
    tracef("%s =%d", "POINT", i);
    sPoint_nc& pair = pairs[i];
    pair.world.x = world[i][0];
    pair.world.y = world[i][1];
    sMatrix point = matrix_make_transform_from_coords("loc", pair.world.x, pair.world.y, 0, 0, 0, 0);
    point = matrix_operate("Nw", &frame, &point);
    // Dividing by the pixel sizes turns world lengths into pixels: a moved y of 2400 becomes image
    // row 1200, while x keeps its value.
    pair.image.x = point.elements[0][3] / PIXEL_X;
    pair.image.y = point.elements[1][3] / PIXEL_Y;
    tracef("%s =[%8.2f ,%8.2f]", "Image_Pixel_Point", pair.image.x, pair.image.y);
    tracef("%s =[%8.2f ,%8.2f]", "CALIB", pair.world.x, pair.world.y);
  }
  // The sizes are traced whatever the calibration said: a failure leaves
  // the cleared record's zeros.
  calibrate_xy(pairs, PAIRS, &calibration);
  tracef("%s =%6.8f", " Size X", calibration.factor_x);
  tracef("%s =%6.8f", " Size Y", calibration.factor_y);
  calibration_test_wait(5000);
  return 0;
}
