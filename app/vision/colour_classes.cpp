#include "app/vision/colour_classes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>

#include "app/vision/colour_convert.h"
#include "app/vision/measurement_records.h"

int nearest_colour_index = 0;
bool colour_rows_eight_wide = colour_rows_can_be_eight_wide();

namespace {

constexpr float HIGHEST_INTENSITY = 0.999f;

// Four floats side by side: four classes' distances are first estimated
// at once in single precision.
typedef float four_floats __attribute__((vector_size(16)));
typedef int32_t four_masks __attribute__((vector_size(16)));

four_floats all_four(float v) { return four_floats{v, v, v, v}; }

four_floats load_four(const float* at) {
  four_floats v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// |v|: the sign bit cleared, as fabs does.
four_floats absolute(four_floats v) {
  const four_masks no_sign = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
  return reinterpret_cast<four_floats>(reinterpret_cast<four_masks>(v) & no_sign);
}

// v where the mask is set, else +0.
four_floats where(four_masks mask, four_floats v) {
  return reinterpret_cast<four_floats>(reinterpret_cast<four_masks>(v) & mask);
}

// The distances of classes k to k + 3 in single precision: the terms of
// F's bits, in the order of the bits.
template <int F>
four_floats estimates_of(const colour_class_table& t, int k, four_floats hue_yellow,
                         four_floats hue_red, four_floats saturation, four_floats intensity) {
  four_floats d = all_four(0);
  if constexpr ((F & 1) != 0)
    d += absolute(load_four(t.estimate_hue_yellow + k) - hue_yellow) +
         absolute(load_four(t.estimate_hue_red + k) - hue_red);
  if constexpr ((F & 2) != 0) d += absolute(load_four(t.estimate_saturation + k) - saturation);
  if constexpr ((F & 4) != 0) d += absolute(load_four(t.estimate_intensity + k) - intensity);
  if constexpr ((F & 8) != 0) {
    const four_floats class_intensity = load_four(t.estimate_intensity + k);
    d += where(intensity > class_intensity, intensity - class_intensity);
  }
  if constexpr ((F & 16) != 0) d += absolute(load_four(t.estimate_intensity + k) - intensity);
  if constexpr ((F & 32) != 0) d += absolute(load_four(t.estimate_hue_red + k) - hue_red);
  if constexpr ((F & 64) != 0) {
    const four_floats class_red = load_four(t.estimate_hue_red + k);
    d += where(hue_red > class_red, hue_red - class_red);
  }
  return d;
}

// The distance of class k, in double precision.
template <int F>
double distance_of(const colour_class_table& t, int k, const colour_sample& s, double intensity) {
  const double hue_yellow = s.hue_yellow, hue_red = s.hue_red, saturation = s.saturation;
  double d = 0;
  if constexpr ((F & 1) != 0)
    d += std::fabs(t.hue_yellow[k] - hue_yellow) + std::fabs(t.hue_red[k] - hue_red);
  if constexpr ((F & 2) != 0) d += std::fabs(t.saturation[k] - saturation);
  if constexpr ((F & 4) != 0) d += std::fabs(t.intensity[k] - intensity);
  if constexpr ((F & 8) != 0) d += intensity > t.intensity[k] ? intensity - t.intensity[k] : 0.0;
  if constexpr ((F & 16) != 0) d += std::fabs(t.intensity[k] - intensity);
  if constexpr ((F & 32) != 0) d += std::fabs(t.hue_red[k] - hue_red);
  if constexpr ((F & 64) != 0) d += hue_red > t.hue_red[k] ? hue_red - t.hue_red[k] : 0.0;
  return d;
}

// How far an estimate may lie from the distance: each of its at most nine
// roundings in single precision is within 2^-24 of its result, so an
// estimate is within 6e-7 of the distance, relatively, and within 1e-44
// where the numbers are below the normal range; the slack taken here is
// far wider than both.
constexpr float ESTIMATE_SLACK = 1e-5f;
constexpr float ESTIMATE_FLOOR = 1e-30f;

// The index of the nearest class for one combination F of the seven term
// bits: the terms are summed in the order of the bits; a distance that is
// no number is below none and nothing is below it; equal distances keep
// the earlier class. One instance per combination, so that the pass over
// the classes tests no flag. Every class's distance is first estimated in
// single precision, four classes at a time; only the classes whose
// estimate lies within the slack of the least estimate can be nearest, and
// only they are weighed in double precision, in their order, so the choice
// is the one a pass over every class makes.
template <int F>
int nearest_index(const colour_class_table& t, const colour_sample& s, double intensity) {
  const four_floats hue_yellow = all_four(s.hue_yellow), hue_red = all_four(s.hue_red),
                    saturation = all_four(s.saturation),
                    lit = all_four(static_cast<float>(intensity));
  float estimates[COLOUR_CLASS_LIMIT + 3];
  four_floats least = all_four(INFINITY);
  for (int k = 0; k < t.count; k += 4) {
    const four_floats e = estimates_of<F>(t, k, hue_yellow, hue_red, saturation, lit);
    std::memcpy(estimates + k, &e, sizeof e);
  }
  for (int k = t.count; k < t.count + 3; k++) estimates[k] = INFINITY;  // no class
  for (int k = 0; k < t.count; k += 4) {
    const four_floats e = load_four(estimates + k);
    least = e < least ? e : least;
  }
  const float lowest = std::min(std::min(least[0], least[1]), std::min(least[2], least[3]));
  const float within = lowest * (1 + ESTIMATE_SLACK) + ESTIMATE_FLOOR;
  const four_floats within_four = all_four(within);
  int best = 0;
  double best_distance = INFINITY;
  for (int k0 = 0; k0 < t.count; k0 += 4) {
    // An estimate of no number is a distance of no number, which never
    // wins; an infinite one lies beyond every finite estimate's slack.
    const four_masks near = load_four(estimates + k0) <= within_four;
    const unsigned classes_here = t.count - k0 >= 4 ? 15u : (1u << (t.count - k0)) - 1;
    for (unsigned lanes =
             static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(near))) & classes_here;
         lanes != 0; lanes &= lanes - 1) {
      const int k = k0 + __builtin_ctz(lanes);
      const double d = distance_of<F>(t, k, s, intensity);
      best = d < best_distance ? k : best;
      best_distance = d < best_distance ? d : best_distance;
    }
  }
  return best;
}

using nearest_pass = int (*)(const colour_class_table&, const colour_sample&, double);

template <int... F>
constexpr std::array<nearest_pass, sizeof...(F)> make_passes(std::integer_sequence<int, F...>) {
  return {&nearest_index<F>...};
}

constexpr std::array<nearest_pass, 128> nearest_passes =
    make_passes(std::make_integer_sequence<int, 128>{});

// ---------------------------------------------------------------- four pixels at once

// Four pixels side by side, one lane each: the same operations in the same
// order as for one sample, so every lane holds what the one-sample code
// gives that pixel, bit for bit. Doubles go two to a register, the four
// lanes as a low and a high pair.
typedef double two_doubles __attribute__((vector_size(16)));
typedef int64_t two_wide_masks __attribute__((vector_size(16)));

two_doubles all_two(double v) { return two_doubles{v, v}; }

// Lanes 0 and 1 (low) or 2 and 3 (high) of four floats, widened exactly,
// and two pairs of doubles rounded to single precision, low pair first.
// The conversions are the SSE2 instructions themselves: written with
// vector elements, GCC 12 at -O2 folded a rounding to single precision
// followed by a widening back into nothing.
two_doubles low_pair(four_floats v) { return _mm_cvtps_pd(v); }
two_doubles high_pair(four_floats v) { return _mm_cvtps_pd(_mm_movehl_ps(v, v)); }
four_floats rounded_pairs(two_doubles low, two_doubles high) {
  return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}

// set_hue_closeness for lanes of hues (two or four doubles): the same
// quotients and sums, the case of each lane chosen by its hue. The
// arguments go by reference, so that the eight-lane pass takes the same
// code for its registers.
template <typename D>
[[gnu::always_inline]] inline void closeness_of_lanes(const D& h, D& hue_red, D& hue_yellow) {
  const D zero = {};
  const auto above_60 = h > 60, above_120 = h > 120, above_240 = h > 240;
  const D red_quotient = (above_120 ? h - 120 : h) / (above_120 ? zero + 240.0 : zero + 120.0);
  hue_red = above_120 ? red_quotient : 1 - red_quotient;
  const D yellow_quotient = (above_240 ? h - 240 : above_60 ? h - 60 : h) / 180;
  hue_yellow = above_240  ? yellow_quotient
               : above_60 ? 1 - yellow_quotient
                          : yellow_quotient + 2.0 / 3.0;
}

// rgb_to_hsv for lanes of channels (four or eight floats): the largest
// and smallest channel, the saturation (0 for black), and the hue (0 for a
// grey) from one quotient whose numerator and offset the largest channel
// chooses.
template <typename V>
[[gnu::always_inline]] inline void hsv_of_lanes(const V& red, const V& green, const V& blue,
                                                V& largest, V& saturation, V& hue) {
  const V zero = {};
  const V green_blue_max = green < blue ? blue : green;
  largest = red < green_blue_max ? green_blue_max : red;
  const V green_blue_min = blue < green ? blue : green;
  const V smallest = green_blue_min < red ? green_blue_min : red;
  const V delta = largest - smallest;
  saturation = largest == zero ? zero : delta / largest;
  const auto red_largest = red == largest, green_not_largest = green != largest;
  const V numerator = red_largest ? green - blue : green_not_largest ? red - green : blue - red;
  const V quotient = numerator / delta;
  V h = red_largest ? quotient : quotient + (green_not_largest ? zero + 4.0f : zero + 2.0f);
  h *= 60;
  h = h < zero ? h + 360 : h;
  hue = delta == zero ? zero : h;
}

// What the classification reads of four samples: the hue closenesses, the
// saturation and the intensity (the value scaled by the light level and
// held below 1).
struct four_samples {
  four_floats hue_yellow, hue_red, saturation, intensity;
};

// The samples of the four pixels at pixels, pixels + 3, ..., as
// colour_sample_of_pixel, rgb_to_hsv, set_hue_closeness and the intensity
// of nearest_colour_class make them: each channel byte / 255 in single
// precision, the largest and smallest channel, the saturation (0 for
// black), the hue (0 for a grey) from one quotient whose numerator and
// offset the largest channel chooses, and the closenesses in double
// precision from the same quotients, rounded to single.
[[gnu::always_inline]] inline four_samples samples_of_four(const unsigned char* p,
                                                           double light_level) {
  const four_floats red = four_floats{static_cast<float>(p[2]), static_cast<float>(p[5]),
                                      static_cast<float>(p[8]), static_cast<float>(p[11])} /
                          255.0f;
  const four_floats green = four_floats{static_cast<float>(p[1]), static_cast<float>(p[4]),
                                        static_cast<float>(p[7]), static_cast<float>(p[10])} /
                            255.0f;
  const four_floats blue = four_floats{static_cast<float>(p[0]), static_cast<float>(p[3]),
                                       static_cast<float>(p[6]), static_cast<float>(p[9])} /
                           255.0f;
  four_floats largest, hue;
  four_samples s;
  hsv_of_lanes(red, green, blue, largest, s.saturation, hue);

  two_doubles red_low, red_high, yellow_low, yellow_high;
  closeness_of_lanes(low_pair(hue), red_low, yellow_low);
  closeness_of_lanes(high_pair(hue), red_high, yellow_high);
  s.hue_red = rounded_pairs(red_low, red_high);
  s.hue_yellow = rounded_pairs(yellow_low, yellow_high);
  const four_floats lit =
      rounded_pairs(low_pair(largest) * light_level, high_pair(largest) * light_level);
  s.intensity = lit >= 1.0f ? all_four(HIGHEST_INTENSITY) : lit;
  return s;
}

// A class's values in every lane, as the passes over four samples read
// them.
struct class_lanes {
  four_floats hue_yellow, hue_red, saturation, intensity;
};

// The distances of a class from four samples in single precision: the
// terms and roundings of estimates_of, a class against four samples
// instead of four classes against one. The sum starts at its first term
// rather than at 0 + that term: a term is never -0 (an absolute value, or
// a difference kept only where it is above 0, else +0), so the two are the
// same number.
template <int F>
[[gnu::always_inline]] inline four_floats estimates_of_four(const class_lanes& c,
                                                            const four_samples& s) {
  four_floats d = all_four(0);
  bool started = false;
  const auto add = [&](four_floats term) {
    d = started ? d + term : term;
    started = true;
  };
  if constexpr ((F & 1) != 0)
    add(absolute(c.hue_yellow - s.hue_yellow) + absolute(c.hue_red - s.hue_red));
  if constexpr ((F & 2) != 0) add(absolute(c.saturation - s.saturation));
  if constexpr ((F & 4) != 0) add(absolute(c.intensity - s.intensity));
  if constexpr ((F & 8) != 0) add(where(s.intensity > c.intensity, s.intensity - c.intensity));
  if constexpr ((F & 16) != 0) add(absolute(c.intensity - s.intensity));
  if constexpr ((F & 32) != 0) add(absolute(c.hue_red - s.hue_red));
  if constexpr ((F & 64) != 0) add(where(s.hue_red > c.hue_red, s.hue_red - c.hue_red));
  return d;
}

// A lane's running least estimate, the index of the class that gave it
// first, and the least estimate of the other classes.
struct four_leasts {
  four_floats least = all_four(INFINITY), second = all_four(INFINITY);
  four_masks first = {0, 0, 0, 0};
};

// Class index's estimates e taken into the leasts. An estimate of no
// number is below nothing and changes neither least (minps and maxps give
// their second operand where either is no number).
[[gnu::always_inline]] inline void take_estimates(four_leasts& l, four_floats e,
                                                  four_masks index) {
  const four_masks lower = e < l.least;
  // least > e ? least : e, then the lesser of that and second.
  l.second = _mm_min_ps(_mm_max_ps(l.least, e), l.second);
  // e < least ? e : least.
  l.least = _mm_min_ps(e, l.least);
  l.first = lower ? index : l.first;
}

// distance_of for two samples, one a lane: the same terms in double
// precision, in the same order.
struct two_wide_samples {
  two_doubles hue_yellow, hue_red, saturation, intensity;
};

two_doubles absolute(two_doubles v) {
  const two_wide_masks no_sign = {INT64_MAX, INT64_MAX};
  return reinterpret_cast<two_doubles>(reinterpret_cast<two_wide_masks>(v) & no_sign);
}

two_doubles where(two_wide_masks mask, two_doubles v) {
  return reinterpret_cast<two_doubles>(reinterpret_cast<two_wide_masks>(v) & mask);
}

template <int F>
[[gnu::always_inline]] inline two_doubles distances_of_two(const colour_class_table& t, int k,
                                                           const two_wide_samples& s) {
  two_doubles d = all_two(0);
  if constexpr ((F & 1) != 0)
    d += absolute(t.hue_yellow[k] - s.hue_yellow) + absolute(t.hue_red[k] - s.hue_red);
  if constexpr ((F & 2) != 0) d += absolute(t.saturation[k] - s.saturation);
  if constexpr ((F & 4) != 0) d += absolute(t.intensity[k] - s.intensity);
  if constexpr ((F & 8) != 0)
    d += where(s.intensity > t.intensity[k], s.intensity - t.intensity[k]);
  if constexpr ((F & 16) != 0) d += absolute(t.intensity[k] - s.intensity);
  if constexpr ((F & 32) != 0) d += absolute(t.hue_red[k] - s.hue_red);
  if constexpr ((F & 64) != 0) d += where(s.hue_red > t.hue_red[k], s.hue_red - t.hue_red[k]);
  return d;
}

// Two lanes' choice as nearest_index makes it: the best class so far (0 at
// first) and its distance (infinite at first); class k is taken where it is
// near and its distance below the best so far.
struct two_choices {
  two_wide_masks best = {0, 0};
  two_doubles distance = {INFINITY, INFINITY};
};

template <int F>
[[gnu::always_inline]] inline void weigh_two(const colour_class_table& t, int k,
                                             two_wide_masks near, const two_wide_samples& s,
                                             two_choices& c) {
  const two_doubles d = distances_of_two<F>(t, k, s);
  const two_wide_masks nearer = near & (d < c.distance);
  c.best = nearer ? two_wide_masks{k, k} : c.best;
  c.distance = nearer ? d : c.distance;
}

// The nearest class's index for each of four samples from their leasts,
// as nearest_index chooses it for each. The estimates are the same floats.
// Where the least of the other classes lies beyond the slack of the least,
// the class of the least is the only near one, and the pass over the near
// classes would weigh it alone and take it: its estimate is finite (an
// infinite least leaves no room beyond its slack), so its terms are finite
// and so is its distance. Where some lane has more than one near class
// (near classes within the slack of each other, equal estimates among
// them), the four lanes go through nearest_index's pass side by side: in
// class order each near class (by the estimates kept) weighed in double
// precision for the lanes where it is near.
template <int F>
[[gnu::always_inline]] inline void nearest_of_four(const colour_class_table& t,
                                                   const four_floats* estimates,
                                                   const four_samples& s, const four_leasts& l,
                                                   int32_t nearest[4]) {
  const four_floats within = l.least * (1 + ESTIMATE_SLACK) + ESTIMATE_FLOOR;
  const four_masks alone = l.second > within;
  std::memcpy(nearest, &l.first, sizeof l.first);
  if (_mm_movemask_ps(reinterpret_cast<__m128>(alone)) == 15) return;
  const two_wide_samples low = {low_pair(s.hue_yellow), low_pair(s.hue_red),
                                low_pair(s.saturation), low_pair(s.intensity)};
  const two_wide_samples high = {high_pair(s.hue_yellow), high_pair(s.hue_red),
                                 high_pair(s.saturation), high_pair(s.intensity)};
  two_choices low_choice, high_choice;
  for (int k = 0; k < t.count; k++) {
    const four_masks near = estimates[k] <= within;
    const int which = _mm_movemask_ps(reinterpret_cast<__m128>(near));
    if ((which & 3) != 0) weigh_two<F>(t, k, two_wide_masks{near[0], near[1]}, low, low_choice);
    if ((which & 12) != 0)
      weigh_two<F>(t, k, two_wide_masks{near[2], near[3]}, high, high_choice);
  }
  const int32_t chosen[4] = {static_cast<int32_t>(low_choice.best[0]),
                             static_cast<int32_t>(low_choice.best[1]),
                             static_cast<int32_t>(high_choice.best[0]),
                             static_cast<int32_t>(high_choice.best[1])};
  for (int j = 0; j < 4; j++)
    if (alone[j] == 0) nearest[j] = chosen[j];
}

// What the classification reads of four kept samples, as
// nearest_colour_class reads each: the closenesses and the saturation as
// they are, the value scaled by the light level in double precision,
// rounded to single and held below 1.
[[gnu::always_inline]] inline four_samples samples_of_four(const colour_sample* k,
                                                           double light_level) {
  four_samples s;
  s.hue_yellow = four_floats{k[0].hue_yellow, k[1].hue_yellow, k[2].hue_yellow, k[3].hue_yellow};
  s.hue_red = four_floats{k[0].hue_red, k[1].hue_red, k[2].hue_red, k[3].hue_red};
  s.saturation = four_floats{k[0].saturation, k[1].saturation, k[2].saturation, k[3].saturation};
  const four_floats value = {k[0].value, k[1].value, k[2].value, k[3].value};
  const four_floats lit =
      rounded_pairs(low_pair(value) * light_level, high_pair(value) * light_level);
  s.intensity = lit >= 1.0f ? all_four(HIGHEST_INTENSITY) : lit;
  return s;
}

// The things (and, where asked, the class indices) of count pixels or
// kept samples for one combination F of the term bits, eight at a time:
// the classes' estimates of two groups of four are made and kept in one
// pass over the classes. A pixel is UNIT = 3 bytes, a kept sample one
// colour_sample. The last eight repeat the row's last where the row has
// none.
template <int F, typename T, int UNIT>
void classify_row(const colour_class_table& t, const T* row, int count, int32_t* things,
                  int32_t* indices) {
  const double light_level = light_level_factor;
  const four_masks next = {1, 1, 1, 1};
  class_lanes lanes[COLOUR_CLASS_LIMIT];
  four_floats low_estimates[COLOUR_CLASS_LIMIT], high_estimates[COLOUR_CLASS_LIMIT];
  for (int k = 0; k < t.count; k++)
    lanes[k] = {all_four(t.estimate_hue_yellow[k]), all_four(t.estimate_hue_red[k]),
                all_four(t.estimate_saturation[k]), all_four(t.estimate_intensity[k])};
  int last = 0;
  for (int i = 0; i < count; i += 8) {
    const int here = count - i < 8 ? count - i : 8;
    T group[8 * UNIT];
    const T* p = row + UNIT * static_cast<long>(i);
    if (here < 8) {
      for (int j = 0; j < 8; j++) std::copy_n(p + UNIT * std::min(j, here - 1), UNIT, group + UNIT * j);
      p = group;
    }
    const four_samples low = samples_of_four(p, light_level);
    const four_samples high = samples_of_four(p + 4 * UNIT, light_level);
    four_leasts low_leasts, high_leasts;
    four_masks index = {0, 0, 0, 0};
    for (int k = 0; k < t.count; k++, index += next) {
      low_estimates[k] = estimates_of_four<F>(lanes[k], low);
      high_estimates[k] = estimates_of_four<F>(lanes[k], high);
      take_estimates(low_leasts, low_estimates[k], index);
      take_estimates(high_leasts, high_estimates[k], index);
    }
    int32_t best[8];
    nearest_of_four<F>(t, low_estimates, low, low_leasts, best);
    nearest_of_four<F>(t, high_estimates, high, high_leasts, best + 4);
    for (int j = 0; j < here; j++) things[i + j] = t.classes[best[j]].thing;
    if (indices != nullptr) std::memcpy(indices + i, best, sizeof(int32_t) * here);
    last = best[here - 1];
  }
  nearest_colour_index = last;
}

using pixels_pass = void (*)(const colour_class_table&, const unsigned char*, int, int32_t*,
                             int32_t*);
using samples_pass = void (*)(const colour_class_table&, const colour_sample*, int, int32_t*,
                              int32_t*);

template <int... F>
constexpr std::array<pixels_pass, sizeof...(F)> make_pixels_passes(
    std::integer_sequence<int, F...>) {
  return {&classify_row<F, unsigned char, 3>...};
}
template <int... F>
constexpr std::array<samples_pass, sizeof...(F)> make_samples_passes(
    std::integer_sequence<int, F...>) {
  return {&classify_row<F, colour_sample, 1>...};
}

constexpr std::array<pixels_pass, 128> pixels_passes =
    make_pixels_passes(std::make_integer_sequence<int, 128>{});
constexpr std::array<samples_pass, 128> samples_passes =
    make_samples_passes(std::make_integer_sequence<int, 128>{});

// ---------------------------------------------------------------- eight pixels at once

// Where the processor has AVX2, rows of pixels go eight a step in one
// group of eight lanes: the same operations in the same order as the
// four-lane pass above (and so as the one-sample code), four doubles a
// register. The build targets plain x86-64, so only these functions are
// compiled for AVX2 (without FMA, so no product and sum are fused) and
// chosen when the processor is known to have it.
#pragma GCC push_options
#pragma GCC target("avx2")

typedef float eight_floats __attribute__((vector_size(32)));
typedef int32_t eight_masks __attribute__((vector_size(32)));
typedef double four_doubles __attribute__((vector_size(32)));
typedef int64_t four_wide_masks __attribute__((vector_size(32)));

[[gnu::always_inline]] inline eight_floats all_eight(float v) {
  return eight_floats{v, v, v, v, v, v, v, v};
}
[[gnu::always_inline]] inline four_doubles all_four_doubles(double v) {
  return four_doubles{v, v, v, v};
}

[[gnu::always_inline]] inline eight_floats absolute(eight_floats v) {
  return reinterpret_cast<eight_floats>(reinterpret_cast<eight_masks>(v) & INT32_MAX);
}
[[gnu::always_inline]] inline eight_floats where(eight_masks mask, eight_floats v) {
  return reinterpret_cast<eight_floats>(reinterpret_cast<eight_masks>(v) & mask);
}
[[gnu::always_inline]] inline int lanes_set(eight_masks mask) {
  return _mm256_movemask_ps(reinterpret_cast<__m256>(mask));
}

// Lanes 0 to 3 (low) or 4 to 7 (high) widened exactly, and two halves
// rounded to single precision: the conversion instructions themselves, as
// in the four-lane pass.
[[gnu::always_inline]] inline four_doubles low_half(eight_floats v) {
  return _mm256_cvtps_pd(_mm256_castps256_ps128(v));
}
[[gnu::always_inline]] inline four_doubles high_half(eight_floats v) {
  return _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
}
[[gnu::always_inline]] inline eight_floats rounded_halves(four_doubles low, four_doubles high) {
  return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
}

struct eight_samples {
  eight_floats hue_yellow, hue_red, saturation, intensity;
};

// The channels of eight pixels of bytes blue, green, red (24 bytes, none
// read beyond them) as whole numbers in eight lanes each.
[[gnu::always_inline]] inline void channels_of_eight(const unsigned char* p, __m256i& blue,
                                                     __m256i& green, __m256i& red) {
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i rest = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
  // Blue of the eight in bytes 0 to 7 and green in 8 to 15; red in 0 to 7.
  const __m128i blue_green =
      _mm_shuffle_epi8(first, _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, 1, 4, 7, 10, 13, -1, -1,
                                            -1)) |
      _mm_shuffle_epi8(rest, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, -1, -1, -1, -1, -1, 0,
                                           3, 6));
  const __m128i reds =
      _mm_shuffle_epi8(first, _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                            -1, -1)) |
      _mm_shuffle_epi8(rest, _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, -1, -1, -1, -1, -1, -1,
                                           -1, -1));
  blue = _mm256_cvtepu8_epi32(blue_green);
  green = _mm256_cvtepu8_epi32(_mm_srli_si128(blue_green, 8));
  red = _mm256_cvtepu8_epi32(reds);
}

// samples_of_four for the eight pixels at p, p + 3, ..., p + 21.
[[gnu::always_inline]] inline eight_samples samples_of_eight(const unsigned char* p,
                                                             double light_level) {
  __m256i blue_bytes, green_bytes, red_bytes;
  channels_of_eight(p, blue_bytes, green_bytes, red_bytes);
  const eight_floats red = _mm256_cvtepi32_ps(red_bytes) / 255.0f;
  const eight_floats green = _mm256_cvtepi32_ps(green_bytes) / 255.0f;
  const eight_floats blue = _mm256_cvtepi32_ps(blue_bytes) / 255.0f;
  eight_floats largest, hue;
  eight_samples s;
  hsv_of_lanes(red, green, blue, largest, s.saturation, hue);

  four_doubles red_low, red_high, yellow_low, yellow_high;
  closeness_of_lanes(low_half(hue), red_low, yellow_low);
  closeness_of_lanes(high_half(hue), red_high, yellow_high);
  s.hue_red = rounded_halves(red_low, red_high);
  s.hue_yellow = rounded_halves(yellow_low, yellow_high);
  const eight_floats lit =
      rounded_halves(low_half(largest) * light_level, high_half(largest) * light_level);
  s.intensity = lit >= 1.0f ? all_eight(HIGHEST_INTENSITY) : lit;
  return s;
}

// A class's values in every lane and its index, laid out once a row, so
// that the pass reads them as they are.
struct eight_class_lanes {
  eight_floats hue_yellow, hue_red, saturation, intensity;
  eight_masks index;
};

// estimates_of_four for eight samples. A difference under an absolute
// value is taken as sample minus class, the negation of class minus sample
// in round to nearest, so the same magnitude.
template <int F>
[[gnu::always_inline]] inline eight_floats estimates_of_eight(const eight_class_lanes& c,
                                                              const eight_samples& s) {
  eight_floats d = all_eight(0);
  bool started = false;
  const auto add = [&](eight_floats term) {
    d = started ? d + term : term;
    started = true;
  };
  if constexpr ((F & 1) != 0)
    add(absolute(s.hue_yellow - c.hue_yellow) + absolute(s.hue_red - c.hue_red));
  if constexpr ((F & 2) != 0) add(absolute(s.saturation - c.saturation));
  if constexpr ((F & 4) != 0) add(absolute(s.intensity - c.intensity));
  if constexpr ((F & 8) != 0) add(where(s.intensity > c.intensity, s.intensity - c.intensity));
  if constexpr ((F & 16) != 0) add(absolute(s.intensity - c.intensity));
  if constexpr ((F & 32) != 0) add(absolute(s.hue_red - c.hue_red));
  if constexpr ((F & 64) != 0) add(where(s.hue_red > c.hue_red, s.hue_red - c.hue_red));
  return d;
}

// four_leasts and take_estimates for eight lanes (set up by the pass:
// members made by a constructor would be compiled without AVX2).
struct eight_leasts {
  eight_floats least, second;
  eight_masks first;
};

[[gnu::always_inline]] inline void take_estimates(eight_leasts& l, eight_floats e,
                                                  eight_masks index) {
  const eight_masks lower = e < l.least;
  l.second = _mm256_min_ps(_mm256_max_ps(l.least, e), l.second);
  l.least = _mm256_min_ps(e, l.least);
  l.first = lower ? index : l.first;
}

// nearest_of_four for eight lanes: the same choice. A lane with more than
// one near class mostly has two (classes tied or within the slack); the
// near classes of each lane are counted in one pass over the kept
// estimates, and where a lane's least is finite and it has two, the
// weighing in class order is of those two: the lower class taken where its
// distance is finite, the higher where its distance is below that. Other
// lanes (three near classes or more, or no finite estimate) go through
// nearest_index's pass over the near classes one lane at a time.
template <int F>
[[gnu::always_inline]] inline void nearest_of_eight(const colour_class_table& t,
                                                    const eight_floats* estimates,
                                                    const eight_samples& s,
                                                    const eight_leasts& l, int32_t nearest[8]) {
  const eight_floats within = l.least * (1 + ESTIMATE_SLACK) + ESTIMATE_FLOOR;
  const eight_masks alone = l.second > within;
  std::memcpy(nearest, &l.first, sizeof l.first);
  const int alone_lanes = lanes_set(alone);
  if (alone_lanes == 255) return;
  const eight_masks next = {1, 1, 1, 1, 1, 1, 1, 1};
  eight_masks near_count = {0, 0, 0, 0, 0, 0, 0, 0}, other = near_count, index = near_count;
  for (int k = 0; k < t.count; k++, index += next) {
    const eight_masks near = estimates[k] <= within;
    near_count -= near;
    other = (near & (index != l.first)) != 0 ? index : other;
  }
  const int two_lanes = lanes_set((near_count == 2) & (l.least < INFINITY)) & ~alone_lanes;
  // The lanes one by one, from memory (a vector read lane by lane keeps
  // the running leasts of the pass in memory too).
  int32_t others[8];
  float hue_yellow[8], hue_red[8], saturation[8], intensity[8], limit[8];
  std::memcpy(others, &other, sizeof others);
  std::memcpy(hue_yellow, &s.hue_yellow, sizeof hue_yellow);
  std::memcpy(hue_red, &s.hue_red, sizeof hue_red);
  std::memcpy(saturation, &s.saturation, sizeof saturation);
  std::memcpy(intensity, &s.intensity, sizeof intensity);
  std::memcpy(limit, &within, sizeof limit);
  colour_sample lane{};
  for (int j = 0; j < 8; j++) {
    if ((alone_lanes >> j & 1) != 0) continue;
    lane.hue_yellow = hue_yellow[j];
    lane.hue_red = hue_red[j];
    lane.saturation = saturation[j];
    if ((two_lanes >> j & 1) != 0) {
      const int a = std::min(nearest[j], others[j]), b = std::max(nearest[j], others[j]);
      const double distance_a = distance_of<F>(t, a, lane, intensity[j]);
      const double distance_b = distance_of<F>(t, b, lane, intensity[j]);
      const bool a_taken = distance_a < INFINITY;
      nearest[j] = distance_b < (a_taken ? distance_a : INFINITY) ? b : a_taken ? a : 0;
      continue;
    }
    const float* lane_estimates = reinterpret_cast<const float*>(estimates) + j;
    int best = 0;
    double best_distance = INFINITY;
    for (int k = 0; k < t.count; k++) {
      if (!(lane_estimates[8 * k] <= limit[j])) continue;
      const double d = distance_of<F>(t, k, lane, intensity[j]);
      best = d < best_distance ? k : best;
      best_distance = d < best_distance ? d : best_distance;
    }
    nearest[j] = best;
  }
}

// classify_row for pixels, eight a step.
template <int F>
void classify_pixels_eight_wide(const colour_class_table& t, const unsigned char* row, int count,
                                int32_t* things, int32_t* indices) {
  const double light_level = light_level_factor;
  eight_class_lanes lanes[COLOUR_CLASS_LIMIT];
  eight_floats estimates[COLOUR_CLASS_LIMIT];
  for (int k = 0; k < t.count; k++)
    lanes[k] = {all_eight(t.estimate_hue_yellow[k]), all_eight(t.estimate_hue_red[k]),
                all_eight(t.estimate_saturation[k]), all_eight(t.estimate_intensity[k]),
                eight_masks{k, k, k, k, k, k, k, k}};
  // The eight pixels from i, the row's last repeated where it has none.
  unsigned char group[8 * 3];
  const auto pixels_from = [&](int i) {
    const int here = count - i < 8 ? count - i : 8;
    const unsigned char* p = row + 3 * static_cast<long>(i);
    if (here == 8) return p;
    for (int j = 0; j < 8; j++) std::memcpy(group + 3 * j, p + 3 * (j < here ? j : here - 1), 3);
    return static_cast<const unsigned char*>(group);
  };
  int last = 0;
  // The next eight's samples are made before this eight's pass over the
  // classes, so that their quotients are under way during it.
  eight_samples next = samples_of_eight(pixels_from(0), light_level);
  for (int i = 0; i < count; i += 8) {
    const int here = count - i < 8 ? count - i : 8;
    const eight_samples s = next;
    if (i + 8 < count) next = samples_of_eight(pixels_from(i + 8), light_level);
    eight_leasts leasts = {all_eight(INFINITY), all_eight(INFINITY),
                           eight_masks{0, 0, 0, 0, 0, 0, 0, 0}};
    for (int k = 0; k < t.count; k++) {
      estimates[k] = estimates_of_eight<F>(lanes[k], s);
      take_estimates(leasts, estimates[k], lanes[k].index);
    }
    int32_t best[8];
    nearest_of_eight<F>(t, estimates, s, leasts, best);
    for (int j = 0; j < here; j++) things[i + j] = t.classes[best[j]].thing;
    if (indices != nullptr) std::memcpy(indices + i, best, sizeof(int32_t) * here);
    last = best[here - 1];
  }
  nearest_colour_index = last;
}

template <int... F>
constexpr std::array<pixels_pass, sizeof...(F)> make_eight_wide_passes(
    std::integer_sequence<int, F...>) {
  return {&classify_pixels_eight_wide<F>...};
}

constexpr std::array<pixels_pass, 128> eight_wide_pixels_passes =
    make_eight_wide_passes(std::make_integer_sequence<int, 128>{});

#pragma GCC pop_options


}  // namespace

bool colour_rows_can_be_eight_wide() {
  // Also before the library's own start-up has looked at the processor.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

void set_hue_closeness(colour_sample* s) {
  const double h = s->hue;
  if (h > 120) {
    s->hue_red = static_cast<float>((h - 120) / 240);
    s->hue_yellow = static_cast<float>(h > 240 ? (h - 240) / 180 : 1 - (h - 60) / 180);
  } else {
    s->hue_red = static_cast<float>(1 - h / 120);
    s->hue_yellow = static_cast<float>(h > 60 ? 1 - (h - 60) / 180 : h / 180 + 2.0 / 3.0);
  }
}

void set_colour_sample(colour_sample* s, const unsigned char* pixel) {
  // The quotients byte / 255, worked out once.
  static const struct byte_fractions {
    float of[256];
    byte_fractions() {
      for (int b = 0; b < 256; b++) of[b] = b / 255.0f;
    }
  } fraction;
  s->red = fraction.of[pixel[2]];
  s->green = fraction.of[pixel[1]];
  s->blue = fraction.of[pixel[0]];
  rgb_to_hsv(s->red, s->green, s->blue, s->hue, s->saturation, s->value);
  set_hue_closeness(s);
}

colour_sample colour_sample_of_pixel(const unsigned char* pixel) {
  colour_sample s{};
  set_colour_sample(&s, pixel);
  return s;
}

void prepare_colour_classes(colour_class_table* t, const colour_class* classes, int count) {
  t->classes = classes;
  t->count = classes == nullptr || count <= 0 ? 0
             : count > COLOUR_CLASS_LIMIT   ? COLOUR_CLASS_LIMIT
                                            : count;
  for (int k = 0; k < t->count; k++) {
    t->hue_yellow[k] = t->estimate_hue_yellow[k] = classes[k].hue_yellow;
    t->hue_red[k] = t->estimate_hue_red[k] = classes[k].hue_red;
    t->saturation[k] = t->estimate_saturation[k] = classes[k].saturation;
    t->intensity[k] = t->estimate_intensity[k] = classes[k].intensity;
  }
  for (int k = t->count; k < t->count + 3; k++)
    t->estimate_hue_yellow[k] = t->estimate_hue_red[k] = t->estimate_saturation[k] =
        t->estimate_intensity[k] = 0;
}

int nearest_colour_class(int flags, const colour_sample& s, const colour_class_table& t) {
  nearest_colour_index = 0;
  if (t.count <= 0) return 0;
  float intensity = static_cast<float>(s.value * light_level_factor);
  if (intensity >= 1.0f) intensity = HIGHEST_INTENSITY;
  // Bits above 64 do not change the choice.
  const int best = nearest_passes[flags & 127](t, s, intensity);
  nearest_colour_index = best;
  return t.classes[best].thing;
}

int nearest_colour_class(int flags, const colour_sample& s, const colour_class* classes,
                         int count) {
  colour_class_table table;
  prepare_colour_classes(&table, classes, count);
  return nearest_colour_class(flags, s, table);
}

void classify_colour_pixels(int flags, const unsigned char* pixels, int count,
                            const colour_class_table& t, int32_t* things, int32_t* indices) {
  if (count <= 0 || pixels == nullptr) return;
  if (t.count <= 0) {
    std::fill(things, things + count, 0);
    if (indices != nullptr) std::fill(indices, indices + count, 0);
    nearest_colour_index = 0;
    return;
  }
  (colour_rows_eight_wide ? eight_wide_pixels_passes : pixels_passes)[flags & 127](
      t, pixels, count, things, indices);
}

void classify_colour_samples(int flags, const colour_sample* samples, int count,
                             const colour_class_table& t, int32_t* things) {
  if (count <= 0 || samples == nullptr) return;
  if (t.count <= 0) {
    std::fill(things, things + count, 0);
    nearest_colour_index = 0;
    return;
  }
  samples_passes[flags & 127](t, samples, count, things, nullptr);
}
