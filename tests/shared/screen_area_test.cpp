/*
 * Checks the area arithmetic by comparing each result, field by field, with an area worked out by
 * hand. Some calls place one area inside another in 1024ths, others shift, shrink or cut an area.
 * The splitting test hands the same two targets from call to call, and one of its calls reads what
 * the first target holds.
 */
#include "shared/screen_area.h"

#include <gtest/gtest.h>

namespace {

void expect_area(Sarea got, Sarea want, const char* what) {
  EXPECT_EQ(got.x, want.x) << what;
  EXPECT_EQ(got.y, want.y) << what;
  EXPECT_EQ(got.w, want.w) << what;
  EXPECT_EQ(got.h, want.h) << what;
}

TEST(ScreenArea, Conversions) {
  // The second area is in 1024ths of the first: x is 1000 * 512 / 1024 = 500 and the height is 500
  // * 1024 / 1024 = 500.
  expect_area(convert_window(make_area(0, 0, 1000, 500), make_area(512, 0, 512, 1024)),
              make_area(500, 0, 500, 500), "half of the outer area");
  expect_area(convert_window(make_area(10, 20, 1024, 1024), make_area(0, 0, 1024, 1024)),
              make_area(10, 20, 1024, 1024), "the whole outer area");
  struct Case {
    Sarea in;
    int flags;
    Sarea out;
  };
  // Flags 0x12 move the corner back by half the size, 0x24 by the whole size. With 0xC0 the size
  // doubles before the move: 20 becomes 40, so x is 100 - 40 / 2 = 80. An odd width of 41 puts x
  // at 79, not at 80.
  const Case cases[] = {
      {{100, 100, 40, 20}, 0x12, {80, 90, 40, 20}},
      {{100, 100, 40, 20}, 0x24, {60, 80, 40, 20}},
      {{100, 100, 20, 10}, 0xC0 | 0x12, {80, 90, 40, 20}},
      {{100, 100, 41, 21}, 0x12, {79, 89, 41, 21}},
      {{100, 100, 40, 20}, 0x0, {100, 100, 40, 20}},
  };
  for (const Case& c : cases) expect_area(convert_to_ref(c.in, c.flags), c.out, "convert_to_ref");
}

TEST(ScreenArea, SubAreaTakesTheLargestPartBeside) {
  struct Case {
    Sarea a;
    Sarea b;
    Sarea out;
  };
  const Case cases[] = {
      {{0, 0, 100, 100}, {20, 0, 80, 100}, {0, 0, 20, 100}},
      {{0, 0, 100, 100}, {0, 0, 30, 100}, {30, 0, 70, 100}},
      {{0, 0, 100, 100}, {0, 0, 100, 40}, {0, 40, 100, 60}},
      {{0, 0, 100, 100}, {0, 60, 100, 40}, {0, 0, 100, 60}},
      {{0, 0, 100, 100}, {0, 0, 100, 100}, {0, 0, 0, 0}},
      {{0, 0, 100, 100}, {25, 0, 50, 100}, {0, 0, 25, 100}},  // the first of equal parts
  };
  for (const Case& c : cases) expect_area(sub_area(c.a, c.b), c.out, "sub_area");
}

TEST(ScreenArea, Shrinking) {
  expect_area(shrink_area(make_area(10, 10, 200, 100), 1023), make_area(10, 10, 200, 100), "k 1023");
  // An area shrunk to nothing ends at its centre: 10 + 200 / 2 = 110 and 10 + 100 / 2 = 60.
  expect_area(shrink_area(make_area(10, 10, 200, 100), 0), make_area(110, 60, 0, 0), "k 0");
  expect_area(shrink_area_vert(make_area(10, 10, 200, 100), 0), make_area(110, 10, 0, 100),
              "width only");
}

TEST(ScreenArea, SplitAreaGen) {
  const Sarea area = make_area(0, 0, 1000, 400);
  Sarea first{}, second{};
  split_area_gen(area, 256, &first, &second, 0x1);
  expect_area(first, make_area(0, 0, 250, 400), "left strip");
  expect_area(second, make_area(250, 0, 750, 400), "rest of the left strip");
  split_area_gen(area, 256, &first, &second, 0x1 | 0x4);
  expect_area(first, make_area(750, 0, 250, 400), "right strip");
  expect_area(second, make_area(0, 0, 750, 400), "rest of the right strip");
  split_area_gen(area, 30, &first, &second, 0x2);
  expect_area(first, make_area(0, 0, 1000, 60), "top strip of amount x 2");
  expect_area(second, make_area(0, 60, 1000, 340), "rest below");
  split_area_gen(area, 500, &first, &second, 0x1 | 0x2);
  expect_area(first, make_area(0, 0, 1000, 400), "strip no wider than the area");
  split_area_gen(area, 0, &first, &second, 0x20);
  expect_area(first, make_area(10, 10, 980, 380), "margin");
  split_area_gen(make_area(0, 0, 40, 40), 0, &first, &second, 0x20);
  expect_area(first, make_area(5, 5, 30, 30), "small margin");
  split_area_gen(area, 50, &first, &second, 0x10 | 0x1);
  expect_area(first, make_area(250, 0, 500, 400), "half the width, centred");
  // With 0x40 the first target is input: the second gets what lies beside it, so first must be
  // filled before the call.
  first = make_area(0, 0, 300, 400);
  split_area_gen(area, 0, &first, &second, 0x40);
  expect_area(second, make_area(300, 0, 700, 400), "remainder");
  split_area_gen(area, 1 | (1 << 8), &first, &second, 0x8);
  expect_area(first, make_area(300, 0, 400, 400), "square in the middle");
  split_area_gen(area, 256, nullptr, nullptr, 0x1);  // no targets: nothing happens
}

}  // namespace
