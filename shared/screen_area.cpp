/*
 * Computes integer rectangles for laying out panels, passing each area by value and keeping no
 * state between calls. Areas given in 1/1024 units are scaled against an enclosing one, and the
 * other functions anchor, shrink, subtract or divide plain rectangles. The splitter builds on two
 * of these: its aspect fit is centred by convert_to_ref and its hole mode is answered by sub_area.
 * Products are formed in 64 bits before they are divided or shifted back to int.
 */
#include "shared/screen_area.h"

#include <cstdint>

namespace {

// Adding 255 rounds up only from a remainder of 769: 3 * 341 = 1023 gives 1, not 0.
int scale_1024(int outer, int relative) {
  return static_cast<int>((static_cast<int64_t>(outer) * relative + 255) >> 10);
}

}  // namespace

Sarea make_area(int x, int y, int w, int h) { return Sarea{x, y, w, h}; }

Sarea convert_window(Sarea outer, Sarea relative) {
  return Sarea{outer.x + scale_1024(outer.w, relative.x), outer.y + scale_1024(outer.h, relative.y),
               scale_1024(outer.w, relative.w), scale_1024(outer.h, relative.h)};
}

// Doubling comes first, so the shifts use the new size. Right and bottom anchors win over
// centring; a centred width of 5 at x 10 starts at 7.
Sarea convert_to_ref(Sarea area, int flags) {
  if (flags & 0x40) area.w *= 2;
  if (flags & 0x80) area.h *= 2;
  if (flags & 0x4)
    area.x -= area.w;
  else if (flags & 0x2)
    area.x -= (area.w + 1) / 2;
  if (flags & 0x20)
    area.y -= area.h;
  else if (flags & 0x10)
    area.y -= (area.h + 1) / 2;
  return area;
}

// Picks the largest of four full-length strips of a beside b. For a 100x50 at the origin and b
// 20x20 at (30,10) they measure 1500, 2500, 1000 and 2000, so the right one wins. Ties keep the
// earlier strip; if b covers a, the result is all zero.
Sarea sub_area(Sarea a, Sarea b) {
  const int right_edge = a.x + a.w;
  const int bottom_edge = a.y + a.h;
  const int right_x = a.x > b.x + b.w ? a.x : b.x + b.w;
  const int below_y = a.y > b.y + b.h ? a.y : b.y + b.h;
  const int left_w = a.w < b.x - a.x ? a.w : b.x - a.x;
  const int above_h = a.h < b.y - a.y ? a.h : b.y - a.y;
  const Sarea parts[4] = {
      {a.x, a.y, left_w, a.h},
      {right_x, a.y, right_edge - right_x, a.h},
      {a.x, a.y, a.w, above_h},
      {a.x, below_y, a.w, bottom_edge - below_y},
  };
  Sarea best{0, 0, 0, 0};
  int64_t best_size = 0;
  for (const Sarea& part : parts) {
    const int64_t size = static_cast<int64_t>(part.w) * part.h;
    // Two negative sides would multiply to a positive size, hence the separate width test.
    if (part.w > 0 && size > best_size) {
      best = part;
      best_size = size;
    }
  }
  return best;
}

// k is the share kept, out of 1023; f and g are what is taken away. Width 200 with k 512 loses 99:
// 49 on the left, 50 on the right.
Sarea shrink_area(Sarea area, int k) {
  const int f = static_cast<int>(static_cast<int64_t>(1023 - k) * area.w / 1023);
  const int g = static_cast<int>(static_cast<int64_t>(1023 - k) * area.h / 1023);
  return Sarea{area.x + f / 2, area.y + g / 2, area.w - f, area.h - g};
}

// Changes x and width only.
Sarea shrink_area_vert(Sarea area, int k) {
  const int f = static_cast<int>(static_cast<int64_t>(1023 - k) * area.w / 1023);
  return Sarea{area.x + f / 2, area.y, area.w - f, area.h};
}

// The first matching mode wins, in the order 0x8, 0x10, 0x20, 0x40; otherwise 0x1 divides the
// width and its absence the height. Either pointer may be null.
void split_area_gen(Sarea area, int amount, Sarea* first, Sarea* second, int flags) {
  // Loaded beforehand because mode 0x40 takes *first as the hole, and an output the mode doesn't
  // set is written back unchanged.
  Sarea cut = first ? *first : Sarea{0, 0, 0, 0};
  Sarea rest = second ? *second : Sarea{0, 0, 0, 0};
  const int cx = area.x + area.w / 2;
  const int cy = area.y + area.h / 2;
  if (flags & 0x8) {
    // Aspect fit around the centre: narrowed in one direction only.
    const int p = amount & 0xff;
    const int q = (amount >> 8) & 0xff;
    cut = area;
    if (p != 0 && q != 0) {
      // q:p is width to height: amount 0x1009 (16:9) in 200x90 compares 1440 with 1800 and narrows
      // the width to 160.
      if (static_cast<int64_t>(area.h) * q < static_cast<int64_t>(area.w) * p)
        cut.w = static_cast<int>(static_cast<int64_t>(area.h) * q / p);
      else
        cut.h = static_cast<int>(static_cast<int64_t>(area.w) * p / q);
      cut.x = cx;
      cut.y = cy;
      cut = convert_to_ref(cut, 0x12);
    }
  } else if (flags & 0x10) {
    cut = area;
    if (flags & 0x1) {
      cut.w = static_cast<int>(static_cast<int64_t>(area.w) * amount / 100);
      cut.x = cx - (cut.w + 1) / 2;
    } else {
      cut.h = static_cast<int>(static_cast<int64_t>(area.h) * amount / 100);
      cut.y = cy - (cut.h + 1) / 2;
    }
  } else if (flags & 0x20) {
    const int margin = area.w <= 50 ? 5 : 10;
    cut = Sarea{area.x + margin, area.y + margin, area.w - 2 * margin, area.h - 2 * margin};
  } else if (flags & 0x40) {
    rest = sub_area(area, cut);
  } else if (flags & 0x1) {
    // With 0x2 the size is absolute, three per unit and capped at the width; otherwise it is in
    // 1/1024, rounded down. The rest takes the remainder, so both parts meet exactly.
    int size = (flags & 0x2) ? (area.w < amount * 3 ? area.w : amount * 3)
                             : static_cast<int>((static_cast<int64_t>(area.w) * amount) >> 10);
    if (flags & 0x4) {
      cut = Sarea{area.x + area.w - size, area.y, size, area.h};
      rest = Sarea{area.x, area.y, area.w - size, area.h};
    } else {
      cut = Sarea{area.x, area.y, size, area.h};
      rest = Sarea{area.x + size, area.y, area.w - size, area.h};
    }
  } else {
    int size = (flags & 0x2) ? (area.h < amount * 2 ? area.h : amount * 2)
                             : static_cast<int>((static_cast<int64_t>(area.h) * amount) >> 10);
    if (flags & 0x4) {
      cut = Sarea{area.x, area.y + area.h - size, area.w, size};
      rest = Sarea{area.x, area.y, area.w, area.h - size};
    } else {
      cut = Sarea{area.x, area.y, area.w, size};
      rest = Sarea{area.x, area.y + size, area.w, area.h - size};
    }
  }
  if (first) *first = cut;
  if (second) *second = rest;
}
