/*
 * Turns hue, saturation and value into channels by finding the hue's 60-degree sector and placing
 * its position there between the largest and smallest channel.
 */
#include "app/vision/colour_convert.h"

#include <algorithm>
#include <cmath>

void hsv_to_rgb(float& red, float& green, float& blue, float hue, float saturation,
                float value) {
  if (saturation == 0) {
    red = green = blue = value;
    return;
  }
  // Hue 90 gives h 1.5, sector 1 and f 0.5: green is value, blue is p and red is q, halfway
  // between them.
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
