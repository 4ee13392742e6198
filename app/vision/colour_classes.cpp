#include "app/vision/colour_classes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include <xmmintrin.h>

#include "app/vision/colour_convert.h"
#include "app/vision/measurement_records.h"

int nearest_colour_index = 0;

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

}  // namespace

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
