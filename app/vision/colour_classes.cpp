#include "app/vision/colour_classes.h"

#include <cmath>

#include "app/vision/colour_convert.h"
#include "app/vision/measurement_records.h"

int nearest_colour_index = 0;

namespace {

constexpr float HIGHEST_INTENSITY = 0.999f;

double distance_to(const colour_class& c, const colour_sample& s, double intensity, int flags) {
  double d = 0;
  if (flags & 1) d += std::fabs(c.hue_yellow - s.hue_yellow) + std::fabs(c.hue_red - s.hue_red);
  if (flags & 2) d += std::fabs(c.saturation - s.saturation);
  if (flags & 4) d += std::fabs(c.intensity - intensity);
  if ((flags & 8) && intensity > c.intensity) d += intensity - c.intensity;
  if (flags & 16) d += std::fabs(c.intensity - intensity);
  if (flags & 32) d += std::fabs(c.hue_red - s.hue_red);
  if ((flags & 64) && s.hue_red > c.hue_red) d += s.hue_red - c.hue_red;
  return d;
}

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

colour_sample colour_sample_of_pixel(const unsigned char* pixel) {
  colour_sample s{};
  s.red = pixel[2] / 255.0f;
  s.green = pixel[1] / 255.0f;
  s.blue = pixel[0] / 255.0f;
  rgb_to_hsv(s.red, s.green, s.blue, s.hue, s.saturation, s.value);
  set_hue_closeness(&s);
  return s;
}

int nearest_colour_class(int flags, const colour_sample& s, const colour_class* classes,
                         int count) {
  nearest_colour_index = 0;
  if (classes == nullptr || count <= 0) return 0;
  if (count > COLOUR_CLASS_LIMIT) count = COLOUR_CLASS_LIMIT;
  float intensity = static_cast<float>(s.value * light_level);
  if (intensity >= 1.0f) intensity = HIGHEST_INTENSITY;
  int best = 0;
  double best_distance = distance_to(classes[0], s, intensity, flags);
  for (int c = 1; c < count; c++) {
    const double d = distance_to(classes[c], s, intensity, flags);
    // A distance that is no number never wins.
    if (d < best_distance || (std::isnan(best_distance) && !std::isnan(d))) {
      best = c;
      best_distance = d;
    }
  }
  nearest_colour_index = best;
  return classes[best].thing;
}
