#include "app/vision/colour_convert.h"

#include <algorithm>
#include <cmath>

void rgb_to_hsv(float red, float green, float blue, float& hue, float& saturation,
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
                float value) {
  if (saturation == 0) {
    red = green = blue = value;
    return;
  }
  float h = hue / 60;
  int i = static_cast<int>(std::floor(h));
  float f = h - i;
  float p = value * (1 - saturation);
  float q = value * (1 - saturation * f);
  float t = value * (1 - saturation * (1 - f));
  switch (i) {
    case 0: red = value; green = t; blue = p; break;
    case 1: red = q; green = value; blue = p; break;
    case 2: red = p; green = value; blue = t; break;
    case 3: red = p; green = q; blue = value; break;
    case 4: red = t; green = p; blue = value; break;
    default: red = value; green = p; blue = q; break;
  }
}
