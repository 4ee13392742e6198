// A picture pixel as the colour tools read it: bytes blue, green and red.
#pragma once

#include "app/vision/picture_view.h"

// The three colour bytes of pixel (x, y), or null outside the picture. A
// picture of one or two bytes a pixel is grey: its byte 0 stands for blue,
// green and red (copied into grey, which the result then points at), so
// that no read goes past the pixel.
inline const unsigned char* pixel_colour(const sPicture* picture, int x, int y,
                                         unsigned char grey[3]) {
  const unsigned char* p = picture_pixel(picture, x, y);
  if (p == nullptr || picture->bytes_per_pixel >= 3) return p;
  grey[0] = grey[1] = grey[2] = p[0];
  return grey;
}
