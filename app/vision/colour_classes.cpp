#include "app/vision/colour_classes.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <utility>

#include "app/vision/colour_convert.h"
#include "app/vision/measurement_records.h"

int nearest_colour_index = 0;

namespace {

constexpr float HIGHEST_INTENSITY = 0.999f;

// Two doubles side by side: two classes' distances are worked out at once,
// each with the same operations, in the same order, as one class's alone.
typedef double two_doubles __attribute__((vector_size(16)));
typedef int64_t two_masks __attribute__((vector_size(16)));

two_doubles both(double v) { return two_doubles{v, v}; }

two_doubles load_two(const double* at) {
  two_doubles v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// |v|: the sign bit cleared, as fabs does.
two_doubles absolute(two_doubles v) {
  const two_masks no_sign = {INT64_MAX, INT64_MAX};
  return reinterpret_cast<two_doubles>(reinterpret_cast<two_masks>(v) & no_sign);
}

// v where the mask is set, else +0.
two_doubles where(two_masks mask, two_doubles v) {
  return reinterpret_cast<two_doubles>(reinterpret_cast<two_masks>(v) & mask);
}

// The distances of classes k and k + 1: the terms of F's bits, in the
// order of the bits.
template <int F>
two_doubles distances_of(const colour_class_table& t, int k, two_doubles hue_yellow,
                         two_doubles hue_red, two_doubles saturation, two_doubles intensity) {
  two_doubles d = both(0);
  if constexpr ((F & 1) != 0)
    d += absolute(load_two(t.hue_yellow + k) - hue_yellow) +
         absolute(load_two(t.hue_red + k) - hue_red);
  if constexpr ((F & 2) != 0) d += absolute(load_two(t.saturation + k) - saturation);
  if constexpr ((F & 4) != 0) d += absolute(load_two(t.intensity + k) - intensity);
  if constexpr ((F & 8) != 0) {
    const two_doubles class_intensity = load_two(t.intensity + k);
    d += where(intensity > class_intensity, intensity - class_intensity);
  }
  if constexpr ((F & 16) != 0) d += absolute(load_two(t.intensity + k) - intensity);
  if constexpr ((F & 32) != 0) d += absolute(load_two(t.hue_red + k) - hue_red);
  if constexpr ((F & 64) != 0) {
    const two_doubles class_red = load_two(t.hue_red + k);
    d += where(hue_red > class_red, hue_red - class_red);
  }
  return d;
}

// The distance of class k alone, the same terms in the same order.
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
// the classes tests no flag. The classes are taken four at a time in four
// lanes, each keeping the first nearest of its own classes, so that no
// class waits for the comparison of the one before; of the lanes' choices
// the nearest wins, the earliest of equals.
template <int F>
int nearest_index(const colour_class_table& t, const colour_sample& s, double intensity) {
  const two_doubles hue_yellow = both(s.hue_yellow), hue_red = both(s.hue_red),
                    saturation = both(s.saturation), lit = both(intensity);
  two_doubles best_low = both(INFINITY), best_high = both(INFINITY);
  two_masks index_low = {0, 0}, index_high = {0, 0};
  int k = 0;
  for (; k + 4 <= t.count; k += 4) {
    const two_doubles low = distances_of<F>(t, k, hue_yellow, hue_red, saturation, lit);
    const two_doubles high = distances_of<F>(t, k + 2, hue_yellow, hue_red, saturation, lit);
    const two_masks nearer_low = low < best_low, nearer_high = high < best_high;
    best_low = nearer_low ? low : best_low;
    best_high = nearer_high ? high : best_high;
    index_low = nearer_low ? two_masks{k, k + 1} : index_low;
    index_high = nearer_high ? two_masks{k + 2, k + 3} : index_high;
  }
  int best = 0;
  double best_distance = INFINITY;
  const auto offer = [&](double d, int index) {
    if (d < best_distance || (d == best_distance && d < INFINITY && index < best)) {
      best = index;
      best_distance = d;
    }
  };
  offer(best_low[0], static_cast<int>(index_low[0]));
  offer(best_low[1], static_cast<int>(index_low[1]));
  offer(best_high[0], static_cast<int>(index_high[0]));
  offer(best_high[1], static_cast<int>(index_high[1]));
  for (; k < t.count; k++) offer(distance_of<F>(t, k, s, intensity), k);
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
