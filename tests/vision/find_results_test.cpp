/*
 * Checks how a find stores its results and where its frames lie. Each setter writes one property
 * twice, as a number in prop_values and as text in prop_texts, and the tests compare both forms.
 * The frame tests call set_find_frames first and then ask find_point_frame for points given along
 * the find's own depth and width axes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "app/vision/measurement_records.h"
#include "find_fixture.h"

namespace {

TEST(ResultSetters, RealsIntegersAndTextsAsTheEditorShowsThem) {
  auto find = make_find({});
  // The number keeps its full precision while the text shows five decimals. Short texts are padded
  // to eight characters, hence the leading blank, and longer ones such as 123456.78900 are not
  // cut.
  set_prop_real(find.get(), 2, 3.14159265);
  EXPECT_EQ(find->prop_values[2], 3.14159265);
  EXPECT_STREQ(find->prop_texts[2], " 3.14159");
  set_prop_real(find.get(), 3, 123456.789);
  EXPECT_STREQ(find->prop_texts[3], "123456.78900");
  set_prop_int(find.get(), 16, -7);
  EXPECT_EQ(find->prop_values[16], -7.0);
  EXPECT_STREQ(find->prop_texts[16], "-7");
  struct text_case {
    const char* text;
    double value;
  } cases[] = {{"12abc", 12.0}, {"Anchor_3", 0.0}, {"  -40 blocks", -40.0}, {"", 0.0}};
  // The number stored beside a text is its leading number, after any blanks, and 0 where it has
  // none.
  for (const text_case& c : cases) {
    set_prop_text(find.get(), 17, c.text);
    EXPECT_STREQ(find->prop_texts[17], c.text);
    EXPECT_EQ(find->prop_values[17], c.value) << c.text;
  }
  const std::string long_text(1000, 'n');
  set_prop_text(find.get(), 17, long_text.c_str());
  EXPECT_EQ(std::strlen(find->prop_texts[17]), 899u);
  EXPECT_EQ(find->prop_values[17], 0.0);
}

TEST(ResultSetters, APropertyOutsideTheFindStoresNothing) {
  auto find = make_find({1, 2});
  // Comparing the whole record byte for byte also catches a stray write into a neighbouring field.
  auto before = std::make_unique<mez_find>(*find);
  set_prop_real(find.get(), -1, 5);
  set_prop_int(find.get(), MEZ_FIND_PROPERTIES, 5);
  set_prop_text(find.get(), MEZ_FIND_PROPERTIES + 30, "5");
  EXPECT_EQ(std::memcmp(find.get(), before.get(), sizeof(mez_find)), 0);
}

TEST(FindFrames, OriginAndOffsetFramesAndPointsAtZeroAndNinetyDegrees) {
  struct point_case {
    double angle, a, b, x, y;
  } cases[] = {
      {0, 0, 10, 110, 50},   {0, 20, 0, 100, 70},  {0, 20, 10, 110, 70},
      {90, 20, 0, 80, 50},   {90, 0, 10, 100, 60}, {-90, 20, 0, 120, 50},
      {180, 0, 10, 90, 50},
  };
  // Offset a runs along the depth axis and b along the width axis: x = 100 + b cos - a sin, y = 50
  // + b sin + a cos. At 90 degrees a = 20 therefore moves x to 80 and leaves y at 50.
  for (const point_case& c : cases) {
    auto find = make_find({100, 50, 30, 20, c.angle});
    set_find_frames(find.get());
    EXPECT_STREQ(find->origin_frame.name, "Origin");
    EXPECT_EQ(find->origin_frame.elements[0][3], 100);
    EXPECT_EQ(find->origin_frame.elements[1][3], 50);
    const sMatrix p = find_point_frame(find.get(), c.a, c.b);
    EXPECT_STREQ(p.name, "Rez_F");
    EXPECT_NE(p.valid, 0);
    EXPECT_NEAR(p.elements[0][3], c.x, 1e-9) << c.angle << " " << c.a << " " << c.b;
    EXPECT_NEAR(p.elements[1][3], c.y, 1e-9) << c.angle << " " << c.a << " " << c.b;
    // The offset frame is the far end of the depth axis.
    const sMatrix end = find_point_frame(find.get(), 20, 0);
    EXPECT_STREQ(find->offset_frame.name, "Rez_F");
    EXPECT_NEAR(find->offset_frame.elements[0][3], end.elements[0][3], 1e-12);
    EXPECT_NEAR(find->offset_frame.elements[1][3], end.elements[1][3], 1e-12);
  }
  auto find = make_find({100, 50, 30, 20, 0});
  set_find_frames(find.get());
  EXPECT_NEAR(find->offset_frame.elements[0][3], 100, 1e-9);
  EXPECT_NEAR(find->offset_frame.elements[1][3], 70, 1e-9);
}

}  // namespace
