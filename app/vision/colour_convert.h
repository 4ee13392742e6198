// Red, green and blue (0..1) to hue (degrees), saturation and value (0..1)
// and back; every tool that samples a picture converts with these.
#pragma once

#include <algorithm>

// value = the largest channel; black gives hue 0 and saturation 0; a grey
// colour gives saturation 0 and leaves hue as the caller set it.
// (Defined here so that the loops over every pixel of a picture inline it.)
inline void rgb_to_hsv(float red, float green, float blue, float& hue, float& saturation,
                       float& value) {
  float largest = std::max(red, std::max(green, blue));
  float smallest = std::min(red, std::min(green, blue));
  value = largest;
  if (largest == 0) {
    saturation = 0;
    hue = 0;
    return;
  }
  float delta = largest - smallest;
  saturation = delta / largest;
  if (delta == 0) return;
  float h;
  if (red == largest)
    h = (green - blue) / delta;
  else if (green != largest)
    h = 4 + (red - green) / delta;
  else
    h = 2 + (blue - red) / delta;
  h *= 60;
  if (h < 0) h += 360;
  hue = h;
}

void hsv_to_rgb(float& red, float& green, float& blue, float hue, float saturation,
                float value);
