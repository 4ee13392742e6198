/*
 * Checks the labelling of connected regions in a marked image, then the conversion between RGB and
 * HSV. A marked pixel holds its class as a negative number, and blob_find overwrites it in the
 * same label image with the positive number of its blob. The results land in the globals
 * blob_count, blob_selected and blob_records, which the next call reuses, so a test reads them
 * before it searches again. Blob numbers start at 1 and blob_count is one more than the number of
 * blobs found, so 1 means none.
 */
#include "app/vision/blob_finder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/vision/colour_convert.h"
#include "tests/vision/marked_image.h"

namespace {

TEST(BlobFinder, AnImageWithoutMarksHasNoBlob) {
  marked_image m(6, 6);
  // A leftover value, so that the zero expected below proves the search clears record 1 even when
  // it finds nothing.
  blob_records[1].pixels = 9;
  blob_find(&m.image, 0);
  EXPECT_EQ(blob_count, 1);
  EXPECT_EQ(blob_selected, 1);
  EXPECT_EQ(blob_records[1].pixels, 0);
  EXPECT_EQ(blob_records[1].centre.valid, 0);
}

TEST(BlobFinder, RegionsAreEightConnectedWithStatistics) {
  marked_image m(7, 8);
  m.draw({"1.......",
          ".1......",
          "..1.....",
          "...1....",
          "........",
          "......11",
          "......11"});
  blob_find(&m.image, 0);
  ASSERT_EQ(blob_count, 3);
  const blob_record& chain = blob_records[1];
  EXPECT_EQ(chain.pixels, 4);
  EXPECT_EQ(chain.class_number, 1);
  // In these points x is the row and y the column. The chain covers rows and columns 0 to 3, so
  // both means are 6 / 4 = 1.5.
  EXPECT_DOUBLE_EQ(chain.centre.x, 1.5);  // mean row
  EXPECT_DOUBLE_EQ(chain.centre.y, 1.5);  // mean column
  EXPECT_EQ(chain.centre.valid, 1);
  EXPECT_EQ(chain.max_row_point.x, 3);
  EXPECT_DOUBLE_EQ(chain.max_row_point.y, 1.5);
  EXPECT_EQ(chain.min_column_point.y, 0);
  EXPECT_DOUBLE_EQ(chain.min_column_point.x, 1.5);
  // The block in the last two columns is one blob, not split at the edge.
  EXPECT_EQ(blob_records[2].pixels, 4);
  EXPECT_EQ(blob_records[2].max_column, 7);
  for (int r = 0; r < 4; r++) EXPECT_EQ(m.at(r, r), 1);
  EXPECT_EQ(m.at(6, 7), 2);
}

TEST(BlobFinder, ARegionDownTheLastColumnIsOneBlob) {
  marked_image m(5, 4);
  m.draw({"...1", "...1", "...1", "...1", "...1"});
  blob_find(&m.image, 0);
  ASSERT_EQ(blob_count, 2);
  EXPECT_EQ(blob_records[1].pixels, 5);
}

// A region is kept when min_pixels <= pixels < max_pixels, and 0..0 switches the test off. With
// five pixels, 5..6 accepts and 4..5 rejects.
TEST(BlobFinder, TheSizeWindowExcludesMaxPixels) {
  struct Case {
    int min_pixels, max_pixels;
    bool accepted;
  } cases[] = {{0, 0, true},   // no window
               {5, 6, true},   // min_pixels counts
               {4, 5, false},  // pixels equal to max_pixels
               {0, 4, false},
               {6, 9, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.min_pixels << ".." << k.max_pixels);
    marked_image m(4, 6);
    m.draw({"2.....", "22....", "22...."});  // five pixels of class 2
    m.image.class_limits[2] = {k.min_pixels, k.max_pixels};
    blob_find(&m.image, 0);
    EXPECT_EQ(blob_count, k.accepted ? 2 : 1);
    EXPECT_EQ(blob_records[1].pixels, k.accepted ? 5 : 0);
  }
}

// The single pixel is under the minimum of 2 and gets no record, yet it keeps label 1 in the
// image. The accepted region also gets 1, so a label alone does not prove that a pixel belongs to
// that blob.
TEST(BlobFinder, ARejectedRegionsNumberGoesToTheNextAccepted) {
  marked_image m(3, 8);
  m.draw({"1...2222", "........", "........"});
  m.image.class_limits[1] = {2, 10};
  blob_find(&m.image, 0);
  ASSERT_EQ(blob_count, 2);
  EXPECT_EQ(blob_records[1].class_number, 2);
  EXPECT_EQ(blob_records[1].pixels, 4);
  EXPECT_EQ(m.at(0, 0), 1);
  EXPECT_EQ(m.at(0, 7), 1);
}

// The marks lie two apart, so none touch and each is its own region. 254 of the 400 get a label,
// and the other 146 stay negative.
TEST(BlobFinder, AtMost254RegionsAreFormed) {
  marked_image m(40, 40);
  int marked = 0;
  for (int r = 0; r < 40; r += 2)
    for (int c = 0; c < 40; c += 2, marked++) m.at(r, c) = -1;  // 400 single pixels
  blob_find(&m.image, 0);
  EXPECT_EQ(blob_count, 255);
  int negative = 0;
  for (int i = 0; i < 40 * 40; i++) negative += m.image.label_image[i] < 0;
  EXPECT_EQ(negative, marked - 254);
}

TEST(BlobFinder, ClassesOf100AndMoreAreNeverLabelled) {
  marked_image m(3, 6);
  m.at(0, 0) = -100;
  m.at(0, 2) = -150;
  m.at(2, 4) = -3;
  blob_find(&m.image, 0);
  ASSERT_EQ(blob_count, 2);
  EXPECT_EQ(m.at(0, 0), -100);
  EXPECT_EQ(m.at(0, 2), -150);
  EXPECT_EQ(blob_records[1].class_number, 3);
  EXPECT_EQ(blob_records[1].pixels, 1);
  EXPECT_EQ(blob_records[2].class_number, 0);
}

// Blobs 1 and 2 have four pixels each and mean row 0.5, while blob 3 is one pixel in row 6. Ties
// go to the lower number.
TEST(BlobFinder, SelectionByPixelsOrByMeanRow) {
  struct Case {
    const char* name;
    int flags;
    int selected;
  } cases[] = {
      {"most pixels, the first of equals", 0, 1},
      {"largest mean row", BLOB_SELECT_MAX_ROW, 3},
      {"largest mean row wins over smallest", BLOB_SELECT_MAX_ROW | BLOB_SELECT_MIN_ROW, 3},
      {"smallest mean row", BLOB_SELECT_MIN_ROW, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    marked_image m(8, 8);
    m.draw({"11...11.", "11...11.", "........", "........", "........", "........", "1.......",
            "........"});
    m.image.flags = k.flags;
    blob_find(&m.image, 0);
    ASSERT_EQ(blob_count, 4);
    EXPECT_EQ(blob_selected, k.selected);
  }
}

// The -1 at row 0, column 1 starts the region, and the two -2 marks touching it take its label but
// are left out of the pixel count.
TEST(BlobFinder, FlagSeedMinusOneJoinsOtherMarksWithoutCountingThem) {
  marked_image m(3, 6);
  m.draw({"21....", "2.....", "...2.."});
  m.image.flags = BLOB_SEED_MINUS_ONE;
  blob_find(&m.image, 0);
  ASSERT_EQ(blob_count, 2);
  EXPECT_EQ(blob_records[1].pixels, 1);
  EXPECT_EQ(m.at(0, 0), 1);
  EXPECT_EQ(m.at(1, 0), 1);
  EXPECT_EQ(m.at(2, 3), -2);  // no -1 reaches it
}

// One step of dilation turns a single pixel into a 3 x 3 block of nine. In the second image such a
// block shrinks to its centre at row 2, column 2.
TEST(BlobFinder, DilationGrowsAndErosionShrinksInnerPixels) {
  marked_image m(7, 7);
  m.at(3, 3) = -1;
  m.image.extra_dilations = 1;
  blob_find(&m.image, 0);
  ASSERT_EQ(blob_count, 2);
  EXPECT_EQ(blob_records[1].pixels, 9);

  marked_image e(7, 7);
  e.draw({".......", ".111...", ".111...", ".111...", ".......", ".......", "......."});
  blob_find(&e.image, 2);
  ASSERT_EQ(blob_count, 2);
  EXPECT_EQ(blob_records[1].pixels, 1);
  EXPECT_EQ(e.at(2, 2), 1);
}

// The count is still reset to 1, but the mark stays unlabelled.
TEST(BlobFinder, AModeOutside0To3FindsNothing) {
  marked_image m(3, 3);
  m.at(1, 1) = -1;
  m.image.mode = 4;
  blob_find(&m.image, 0);
  EXPECT_EQ(blob_count, 1);
  EXPECT_EQ(m.at(1, 1), -1);
}

// One region of 1,310,720 pixels, where a recursive fill going one call deeper per pixel would
// overflow the stack.
TEST(BlobFinder, AWholeFrameIsOneBlobWithoutExhaustingTheStack) {
  marked_image m(1024, 1280);
  for (int i = 0; i < 1024 * 1280; i++) m.image.label_image[i] = -1;
  blob_find(&m.image, 0);
  ASSERT_EQ(blob_count, 2);
  EXPECT_EQ(blob_records[1].pixels, 1024 * 1280);
  EXPECT_EQ(blob_records[1].max_row, 1023);
  EXPECT_EQ(blob_records[1].max_column, 1279);
  EXPECT_DOUBLE_EQ(blob_records[1].centre.x, 511.5);
  EXPECT_DOUBLE_EQ(blob_records[1].centre.y, 639.5);
}

TEST(ColourConvert, RgbToHsv) {
  struct Case {
    const char* name;
    float red, green, blue;
    float hue, saturation, value;
  } cases[] = {
      {"blue", 0, 0, 1, 240, 1, 1},
      {"magenta", 1, 0, 1, 300, 1, 1},
      {"red", 1, 0, 0, 0, 1, 1},
      {"green", 0, 1, 0, 120, 1, 1},
      {"yellow", 1, 1, 0, 60, 1, 1},
      {"rose", 1, 0, 0.5f, 330, 1, 1},
      {"black", 0, 0, 0, 0, 0, 0},
      {"grey keeps the hue", 0.5f, 0.5f, 0.5f, 123, 0, 0.5f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The start values differ from the expected results, so an output left unwritten shows up.
    // Grey has no hue, and there the 123 must survive.
    float hue = 123, saturation = 9, value = 9;
    rgb_to_hsv(k.red, k.green, k.blue, hue, saturation, value);
    EXPECT_NEAR(hue, k.hue, 1e-4);
    EXPECT_NEAR(saturation, k.saturation, 1e-6);
    EXPECT_NEAR(value, k.value, 1e-6);
  }
}

TEST(ColourConvert, HsvToRgbIncludingHue360) {
  struct Case {
    float hue, saturation, value;
    float red, green, blue;
  } cases[] = {
      {360, 0.5f, 0.8f, 0.8f, 0.4f, 0.8f},  // the last case with f = 0
      {0, 1, 1, 1, 0, 0},
      {120, 1, 1, 0, 1, 0},
      {240, 1, 1, 0, 0, 1},
      {300, 1, 1, 1, 0, 1},
      {77, 0, 0.3f, 0.3f, 0.3f, 0.3f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.hue);
    // No expected colour is negative, so -1 exposes a channel that was not written.
    float red = -1, green = -1, blue = -1;
    hsv_to_rgb(red, green, blue, k.hue, k.saturation, k.value);
    EXPECT_NEAR(red, k.red, 1e-6);
    EXPECT_NEAR(green, k.green, 1e-6);
    EXPECT_NEAR(blue, k.blue, 1e-6);
  }
}

}  // namespace
