#include "app/vision/colour_classes.h"

#include <array>
#include <cmath>
#include <utility>

#include "app/vision/colour_convert.h"
#include "app/vision/measurement_records.h"

int nearest_colour_index = 0;

namespace {

constexpr float HIGHEST_INTENSITY = 0.999f;

// The distance of class k: the terms of F's bits, in the order of the bits.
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

// The index of the nearest class for one combination F of the seven term
// bits: the terms are summed in the order of the bits; a distance that is
// no number is below none and nothing is below it; equal distances keep
// the earlier class. One instance per combination, so that the pass over
// the classes tests no flag.
template <int F>
int nearest_index(const colour_class_table& t, const colour_sample& s, double intensity) {
  int best = 0;
  double best_distance = INFINITY;
  for (int k = 0; k < t.count; k++) {
    const double d = distance_of<F>(t, k, s, intensity);
    best = d < best_distance ? k : best;
    best_distance = d < best_distance ? d : best_distance;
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
    t->hue_yellow[k] = classes[k].hue_yellow;
    t->hue_red[k] = classes[k].hue_red;
    t->saturation[k] = classes[k].saturation;
    t->intensity[k] = classes[k].intensity;
  }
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
