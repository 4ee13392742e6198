// Calibration of a camera picture against the cell: the scale of the picture
// in x and y (world units per pixel) and the transform that places and turns
// the scaled picture in the world, from points known in both.
#pragma once

#include "shared/matrix.h"
#include "shared/ondara_api.h"
#include "shared/points_lines.h"

// One calibration point, known in the world and in the picture.
struct sPoint_nc {
  sPoint world;
  sPoint image;   // pixels
  sPoint scaled;  // image times the factors; written by calibrate_xy
};

struct sCalibration {
  double factor_x;  // world units per picture unit along x
  double factor_y;
  sMatrix zero;     // "Zero ": at world point 0, turned by the mean picture-to-world angle
};

// Both return null on success or one of the error texts "Calibration Too Few
// Points Error", "Calibration Division Error", "Calibration Sign Error"; a
// failure leaves cal as it was. Nothing is traced for a failure.
ONDARA_API const char* calibrate_xy(sPoint_nc* P, int n, sCalibration* cal);
// Factors from the first two picture points, their known world distance and
// the known ratio kx:ky of the x and y scales; computed when flags holds both
// bits 1 and 2.
ONDARA_API const char* calibrate_with_known_relation(const sPoint_nc* P, int n, int flags,
                                                     sCalibration* cal, double kx, double ky,
                                                     double distance);
