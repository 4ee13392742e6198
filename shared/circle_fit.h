// Circle fitting for the measurement code, on the point and line records:
// circles through three or four points, from two points and the directions
// of their radii, two robust fits over many edge points, robust mean points,
// turning a point about a centre, an ellipse check and the conic through five
// points, with the test drivers that exercise them on random circles.
#pragma once

#include <cstdint>

#include "shared/ondara_api.h"
#include "shared/points_lines.h"

struct sCircle {
  sPoint centre;     // valid 86 from bisector intersections, 1 from the robust fits
  double radius;
  double roughness;  // mean deviation of the points (find_mint_circle only)
  int32_t valid;     // 0 no circle
};

// Deviations from the radius up to this value do not count in roughness.
extern ONDARA_API double Circle_Allow_Rough;
// Result slot of the test drivers and of the program's circle tool.
extern ONDARA_API sCircle circle_demo;

ONDARA_API sCircle find_centre_of_circle(sPoint P1, sPoint P2, sPoint P3);
ONDARA_API sCircle find_centre_of_circle_4(sPoint P1, sPoint P2, sPoint P3, sPoint P4);
ONDARA_API sCircle find_circle(sPoint P1, double a1, sPoint P2, double a2);
ONDARA_API sCircle find_best_circle(const sPoint* P, int n);
ONDARA_API sCircle find_mint_circle(const sPoint* P, int n);
ONDARA_API sPoint find_best_point(const sPoint* P, int n);
ONDARA_API sPoint find_mid_point(const sPoint* P, int n);
ONDARA_API sPoint rotate_around_centre(sPoint C, sPoint P, double a);
ONDARA_API sCircle find_ellipse(const sPoint* P, sPoint C, double kx, double ky);
// Each p addresses three doubles (x, y, w). Returns 1 with the normalised
// coefficients of a x^2 + b x y + c y^2 + d x w + e y w + f w^2 = 0, or 0
// (nothing written) when the five points fix no conic.
ONDARA_API int toconic(const double* p0, const double* p1, const double* p2, const double* p3,
                       const double* p4, double* a, double* b, double* c, double* d, double* e,
                       double* f);

ONDARA_API void circle_test();
ONDARA_API void test_ellipse();
ONDARA_API void test_con();
