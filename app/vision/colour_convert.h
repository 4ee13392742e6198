// Red, green and blue (0..1) to hue (degrees), saturation and value (0..1)
// and back; every tool that samples a picture converts with these.
#pragma once

// value = the largest channel; black gives hue 0 and saturation 0; a grey
// colour gives saturation 0 and leaves hue as the caller set it.
void rgb_to_hsv(float red, float green, float blue, float& hue, float& saturation,
                float& value);
void hsv_to_rgb(float& red, float& green, float& blue, float hue, float saturation,
                float value);
