// Rectangle arithmetic for laying out panels. Relative areas are in units of
// 1/1024 of an enclosing area.
#pragma once

#include "shared/ondara_api.h"

struct Sarea {
  int x;
  int y;
  int w;
  int h;
};

ONDARA_API Sarea make_area(int x, int y, int w, int h);
ONDARA_API Sarea convert_window(Sarea outer, Sarea relative);
ONDARA_API Sarea convert_to_ref(Sarea area, int flags);
ONDARA_API Sarea sub_area(Sarea a, Sarea b);
ONDARA_API Sarea shrink_area(Sarea area, int k);
ONDARA_API Sarea shrink_area_vert(Sarea area, int k);
ONDARA_API void split_area_gen(Sarea area, int amount, Sarea* first, Sarea* second, int flags);
