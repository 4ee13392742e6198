/*
 * Checks the block grid that make_anchor_signature samples from a picture, and two smaller
 * measurements, the brightness level and the tile medians. Grey pictures are painted so simply
 * that the expected numbers can be worked out by hand. The signature tests follow one path:
 * picture, image context, find with rectangle and contrast, record, expected fields. The record is
 * also written raw, because its memory layout is its file format. Tile levels go through shared
 * storage that make_tile_levels rebuilds, so they are read straight after the call.
 */
#include "app/vision/anchor_signature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include <unistd.h>

#include "app/shell/trace.h"
#include "app/vision/measurement_records.h"
#include "find_fixture.h"
#include "picture_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned char LIGHT = 200;
constexpr unsigned char DARK = 40;

std::unique_ptr<anchor_signature> new_signature() {
  return std::make_unique<anchor_signature>();
}

// The index uses the full row stride of SIGNATURE_BLOCKS, not the grid's own width: block (1, 11)
// is 300 + 11 = 311 even in a grid of 20 columns. A column past the grid, such as (0, 20), is
// still a valid index.
int block(int i, int j) { return SIGNATURE_BLOCKS * i + j; }

// Counts over the whole array, blocks outside the grid included, so flag 0 can reach 300 x 300 =
// 90000 when nothing was sampled.
long flagged_blocks(const anchor_signature& sig, int flag) {
  long n = 0;
  for (uint8_t f : sig.block_flags) n += f == flag;
  return n;
}

// A light picture whose blocks of a grid from (8, 8) are painted one by one.
struct block_picture {
  static constexpr int X0 = 8, Y0 = 8;
  test_picture picture{120, 80, 1, LIGHT};
  void paint(int i, int j, unsigned char grey) {
    fill_patch(picture, X0 + 4 * j, Y0 + 4 * i, 4, 4, grey);
  }
  image_context image() { return make_image_context(picture.get(), 0); }
};

// A grid of 20 x 12 blocks: a dark bar over block columns 5..7 of block
// rows 2..11, an isolated dark block at (0, 14), and in row 1 a dark run
// 40, 90 at columns 10, 11 followed by light. Contrast 50 % of the median
// 200 gives the step 100 and low 100.
block_picture hand_worked_picture() {
  block_picture p;
  for (int i = 2; i < 12; i++)
    for (int j = 5; j <= 7; j++) p.paint(i, j, DARK);
  p.paint(0, 14, DARK);
  // Both 40 and 90 lie below the low level of 100 and count as dark, but they rise unequally: 50
  // from column 10 to 11, then 110 from 11 to 12.
  p.paint(1, 10, DARK);
  p.paint(1, 11, 90);
  return p;
}

// The signature of the hand-worked picture over that depth, contrast 50 %.
std::unique_ptr<anchor_signature> hand_worked_signature(double depth) {
  block_picture p = hand_worked_picture();
  image_context image = p.image();
  // The list fills the find's properties in order: x, y, width, depth, the angle at index 4 and
  // the contrast percent at index 9.
  auto find = make_find({8, 8, 80, depth, 0, 0, 0, 0, 0, 50});
  auto sig = new_signature();
  // The name is filled with other bytes first, so that a zero first byte afterwards shows the call
  // clears what the record held.
  std::memset(sig->anchor_name, 'x', sizeof sig->anchor_name);
  make_anchor_signature(&image, find.get(), 0, nullptr, sig.get(), 1.0f);
  return sig;
}

TEST(AnchorSignature, EdgeBlocksOfDarkRunsAsWorkedOutByHand) {
  auto sig = hand_worked_signature(48);
  EXPECT_EQ(sig->anchor_name[0], 0) << "rebuilt from nothing";
  // 80 / 4 = 20 columns and 48 / 4 = 12 rows. Of these 240 blocks only 33 are dark, 30 in the bar
  // and 3 beside it, so the median stays light.
  EXPECT_EQ(sig->grid_columns, 20);
  EXPECT_EQ(sig->grid_rows, 12);
  EXPECT_EQ(sig->median_level, LIGHT);
  EXPECT_EQ(sig->contrast_step, 100);
  // Bar rows: the light block before the bar and the first light block after it.
  for (int i = 2; i < 12; i++) {
    ASSERT_EQ(sig->row_point_counts[i], 2) << "row " << i;
    EXPECT_EQ(sig->row_points[i][0][0], 4);
    EXPECT_EQ(sig->row_points[i][1][0], 8);
    EXPECT_EQ(sig->block_flags[block(i, 4)], 1);
    EXPECT_EQ(sig->block_flags[block(i, 8)], 1);
  }
  // Row 1: the steepest rise of the right scan wins (column 12, not 11).
  ASSERT_EQ(sig->row_point_counts[1], 2);
  EXPECT_EQ(sig->row_points[1][0][0], 9);
  EXPECT_EQ(sig->row_points[1][1][0], 12);
  // The isolated dark block with two light neighbours is no candidate.
  EXPECT_EQ(sig->row_point_counts[0], 0);
  // Flag 2 stands for a block that was sampled but is no edge, 1 for an edge and 0 for a block not
  // sampled.
  EXPECT_EQ(sig->block_flags[block(0, 13)], 2);
  EXPECT_EQ(sig->block_flags[block(0, 15)], 2);
  EXPECT_EQ(flagged_blocks(*sig, 1), 22);
  EXPECT_EQ(sig->edge_total, 22);
  EXPECT_EQ(sig->column_edge_counts[4], 10);
  EXPECT_EQ(sig->column_edge_counts[8], 10);
  EXPECT_EQ(sig->column_edge_counts[9], 1);
  EXPECT_EQ(sig->column_edge_counts[12], 1);
  EXPECT_EQ(sig->row_edge_counts[3], 2);
  // 5 % of 22 points is 1: reached at column 4 and row 1.
  EXPECT_EQ(sig->start_column, 4);
  EXPECT_EQ(sig->start_row, 1);
  EXPECT_EQ(sig->block_levels[block(1, 11)], 90);
  EXPECT_EQ(sig->block_samples[block(1, 11)], 1);
  EXPECT_EQ(sig->block_samples[block(0, 20)], 0) << "outside the grid";
}

TEST(AnchorSignature, FewerThanTwentyEdgePointsStartAtZero) {
  // Block rows 0..8 only: 16 points.
  auto sig = hand_worked_signature(36);
  // Row 1 and bar rows 2..8 give 8 x 2 = 16 points. 5 % of 16 is 0 in whole numbers, so both start
  // indices stay 0 although the first edges lie in column 4 and row 1.
  EXPECT_EQ(sig->edge_total, 16);
  EXPECT_EQ(sig->start_column, 0);
  EXPECT_EQ(sig->start_row, 0);
}

TEST(AnchorSignature, WrittenRawEachFieldLiesAtItsFileOffsetLittleEndian) {
  auto sig = hand_worked_signature(48);
  std::strcpy(sig->anchor_name, "Anchor A");
  const fs::path file = fs::temp_directory_path() / ("anchor_" + std::to_string(::getpid()));
  {
    // The inner scope closes the stream, which flushes it, before the file is opened for reading.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(sig.get()), sizeof *sig);
  }
  std::ifstream in(file, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
  fs::remove(file);
  // The last field starts at 826096 and takes 4 bytes. The size is asserted because the reads
  // below index the bytes without a check.
  ASSERT_EQ(bytes.size(), 826100u);
  // Builds the value from the highest byte down, so the file must be little-endian whatever the
  // host's order. Bytes 44 and 1 become 1 << 8 | 44 = 300, and the cast gives the field its sign.
  auto at = [&](size_t offset, int size) {
    long v = 0;
    for (int b = size - 1; b >= 0; b--) v = v << 8 | bytes[offset + b];
    return size == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
  };
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "Anchor A");
  // The offsets follow from the array sizes: 92 + 300 x 2 = 692 for the row counts, 196096 + 90000
  // x 4 = 556096 for the flags, 90000 more for the samples at 646096, and 90000 x 2 more for the
  // contrast step. A point takes three 2-byte numbers, so 50 points fill 300 bytes.
  struct field {
    size_t offset;
    int size;
    long expected;
  } fields[] = {
      {80, 4, 20},                              // grid columns
      {84, 4, 12},                              // grid rows
      {88, 4, LIGHT},                           // median level
      {92 + 2 * 4, 2, 10},                      // column 4's edge points
      {692 + 2 * 1, 2, 2},                      // row 1's edge points
      {1302, 2, 4},                             // start column
      {1502, 2, 1},                             // start row
      {1692, 4, 22},                            // edge total
      {1696 + 4 * 1, 4, 2},                     // row 1's list length
      {4096 + 300 * 1, 2, 9},                   // row 1, first point's column
      {4096 + 300 * 1 + 6, 2, 12},              // row 1, second point's column
      {196096 + 4 * (300 * 1 + 11), 4, 90},     // level of block (1, 11)
      {556096 + 300 * 1 + 9, 1, 1},             // block (1, 9) is an edge
      {556096 + 300 * 1 + 10, 1, 2},            // block (1, 10) sampled
      {646096 + 2 * (300 * 11 + 19), 2, 1},     // samples of block (11, 19)
      {826096, 4, 100},                         // contrast step
  };
  for (const field& f : fields)
    EXPECT_EQ(f.size == 1 ? bytes[f.offset] : at(f.offset, f.size), f.expected)
        << "offset " << f.offset;
}

TEST(AnchorSignature, SmallAnglesSampleAxisParallelLargerOnesAlongTheAngle) {
  test_picture picture(200, 200, 1, 100);
  image_context image = make_image_context(picture.get(), 0);
  // The cases close in on the switch between the two samplers: at 0.4 degrees a block still gets
  // one sample, at 0.5 it gets 4, with either sign.
  struct angle_case {
    double angle;
    int samples;  // of block (1, 1)
  } cases[] = {{0.4, 1}, {0.0, 1}, {-0.4, 1}, {0.5, 4}, {-0.5, 4}, {30, 4}};
  for (const angle_case& c : cases) {
    auto find = make_find({40, 40, 80, 80, c.angle, 0, 0, 0, 0, 30});
    auto sig = new_signature();
    make_anchor_signature(&image, find.get(), 0, nullptr, sig.get(), 1.0f);
    EXPECT_EQ(sig->block_samples[block(1, 1)], c.samples) << "angle " << c.angle;
    EXPECT_EQ(sig->block_levels[block(1, 1)], 100) << "angle " << c.angle;
    EXPECT_EQ(sig->median_level, 100) << "angle " << c.angle;
    EXPECT_EQ(sig->contrast_step, 30) << "angle " << c.angle;
  }
}

TEST(AnchorSignature, AngledSamplerFollowsTheTurnedGrid) {
  test_picture picture(200, 200, 1, LIGHT);
  // At 90 degrees block (i, j) lies at columns x0 - 4i .. and rows y0 + 4j ..
  fill_patch(picture, 100 - 4 * 3 - 3, 60 + 4 * 5, 4, 4, DARK);
  image_context image = make_image_context(picture.get(), 0);
  auto find = make_find({100.5, 60, 40, 40, 90, 0, 0, 0, 0, 10});
  auto sig = new_signature();
  make_anchor_signature(&image, find.get(), 0, nullptr, sig.get(), 1.0f);
  // Row 3 leads 12 pixels to the left and column 5 leads 20 down, so the patch at x 85..88, y
  // 80..83 is this block. The light block (5, 3) shows that rows and columns are not swapped.
  EXPECT_EQ(sig->block_levels[block(3, 5)], DARK);
  EXPECT_EQ(sig->block_levels[block(5, 3)], LIGHT);
  EXPECT_EQ(sig->block_flags[block(3, 5)], 2);
}

TEST(AnchorSignature, MagnificationSpreadsTheQuickGrid) {
  block_picture p;
  fill_patch(p.picture, block_picture::X0 + 24, block_picture::Y0 + 16, 4, 4, DARK);
  image_context image = p.image();
  auto find = make_find({8, 8, 40, 40, 0, 0, 0, 0, 0, 10});
  auto sig = new_signature();
  make_anchor_signature(&image, find.get(), 0, nullptr, sig.get(), 2.0f);
  // The patch starts 24 pixels right and 16 down from the origin. At magnification 2 the blocks
  // lie 8 pixels apart, which makes it block (2, 3); at 1 they lie 4 apart and it is (4, 6).
  EXPECT_EQ(sig->block_levels[block(2, 3)], DARK);
  make_anchor_signature(&image, find.get(), 0, nullptr, sig.get(), 1.0f);
  EXPECT_EQ(sig->block_levels[block(2, 3)], LIGHT);
  EXPECT_EQ(sig->block_levels[block(4, 6)], DARK);
}

TEST(AnchorSignature, ARowOfMoreThanFiftyEdgePointsFlagsAllAndListsFifty) {
  // Dark runs of two blocks every five blocks over 300 block columns.
  test_picture picture(1220, 20, 1, LIGHT);
  for (int j = 0; j < 300; j++)
    if (j % 5 == 1 || j % 5 == 2) fill_patch(picture, 4 + 4 * j, 4, 4, 8, DARK);
  image_context image = make_image_context(picture.get(), 0);
  auto find = make_find({4, 4, 1200, 8, 0, 0, 0, 0, 0, 50});
  auto sig = new_signature();
  make_anchor_signature(&image, find.get(), 0, nullptr, sig.get(), 1.0f);
  ASSERT_EQ(sig->grid_columns, 300);
  ASSERT_EQ(sig->grid_rows, 2);
  // Dark columns 5k + 1 and 5k + 2 have their edges at 5k and 5k + 3, so 60 runs give a row 120
  // edges. The list and the counts stop at 50; the flags go on.
  EXPECT_EQ(sig->row_point_counts[0], 50);
  EXPECT_EQ(sig->row_edge_counts[0], 50);
  EXPECT_EQ(sig->edge_total, 100);
  EXPECT_EQ(sig->row_points[0][0][0], 0);
  // Entry 49 is the right edge of the 25th run: 5 x 24 + 3 = 123.
  EXPECT_EQ(sig->row_points[0][49][0], 123);
  EXPECT_EQ(sig->block_flags[block(0, 295)], 1) << "flagged beyond the list";
  EXPECT_EQ(sig->block_flags[block(0, 298)], 1);
  EXPECT_EQ(sig->column_edge_counts[298], 0);
  EXPECT_EQ(flagged_blocks(*sig, 1), 2 * 120);
}

TEST(AnchorSignature, NoUsableRectangleSamplesNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The block counts are the size divided by 4 and rounded down, so -3 gives -1 and 2 gives 0.
  // They are held to 300, and a width that is no number gives 0. A rectangle can also fail by its
  // place or angle while its counts look usable.
  struct rect_case {
    const char* what;
    double x, y, width, depth, angle, contrast;
    int columns, rows;
    bool frame_drawn;
  } cases[] = {
      {"width -3", 10, 10, -3, 40, 0, 50, -1, 10, true},
      {"depth 2", 10, 10, 40, 2, 0, 50, 10, 0, true},
      {"depth 2 angled", 10, 10, 40, 2, 10, 50, 10, 0, true},
      {"x 1e300", 1e300, 10, 40, 40, 0, 50, 10, 10, false},
      {"y -1e300", 10, -1e300, 40, 40, 10, 50, 10, 10, false},
      {"angle 1e300", 10, 10, 40, 40, 1e300, 50, 10, 10, false},
      {"angle no number", 10, 10, 40, 40, nan, 50, 10, 10, false},
      {"width no number", 10, 10, nan, 40, 10, 50, 0, 10, false},
      {"width and contrast 1e300", 10, 10, 1e300, 40, 10, 1e300, 300, 10, false},
  };
  test_picture picture(100, 100, 1, 0);
  fill_patch(picture, 30, 0, 20, 100, LIGHT);
  image_context image = make_image_context(picture.get(), 0);
  shown_find_reset reset;
  // The calls pass find number 0, which makes it the shown find. Drawing is thus possible, and an
  // empty item buffer means that it was held back.
  amez_shown_num = 0;
  for (const rect_case& c : cases) {
    auto find = make_find({c.x, c.y, c.width, c.depth, c.angle, 0, 0, 0, 0, c.contrast});
    auto sig = new_signature();
    mez_program program = make_mez_program();
    program.display_flags = MEZ_DISPLAY_EDGE_DOTS;
    make_anchor_signature(&image, find.get(), 0, &program, sig.get(), 1.0f);
    EXPECT_EQ(sig->grid_columns, c.columns) << c.what;
    EXPECT_EQ(sig->grid_rows, c.rows) << c.what;
    EXPECT_EQ(flagged_blocks(*sig, 0), SIGNATURE_BLOCKS * SIGNATURE_BLOCKS) << c.what;
    EXPECT_EQ(sig->median_level, 0) << c.what;
    EXPECT_EQ(sig->contrast_step, 0) << c.what;
    EXPECT_EQ(sig->edge_total, 0) << c.what;
    if (!c.frame_drawn) {
      EXPECT_EQ(num_in_buffer(&program.graphic_items), 0) << c.what;
    }
  }
}

TEST(AnchorSignature, EdgeDotsForTheShownFindInTheDetailColour) {
  block_picture p = hand_worked_picture();
  image_context image = p.image();
  auto find = make_find({8, 8, 80, 48, 0, 0, 0, 0, 0, 50});
  auto sig = new_signature();
  shown_find_reset reset;
  amez_shown_num = 2;
  // Tracing is put back at the end. Only EXPECT checks lie between, so a failed check still gets
  // to that line.
  const int trace_was = ongo_trace_on;
  ongo_trace_on = 0;
  struct dots_case {
    int number, flags;
    long dots;
  } cases[] = {{2, MEZ_DISPLAY_EDGE_DOTS, 22}, {1, MEZ_DISPLAY_EDGE_DOTS, 0}, {2, 0, 0}};
  for (const dots_case& c : cases) {
    mez_program program = make_mez_program();
    program.display_flags = c.flags;
    make_anchor_signature(&image, find.get(), c.number, &program, sig.get(), 1.0f);
    long dots = 0;
    for (int i = 0; i < num_in_buffer(&program.graphic_items); i++) {
      const auto* m = static_cast<graphic_mark*>(position_in_buffer(&program.graphic_items, i));
      // Other items may share the buffer, so a dot is picked out by its kind, its size of 2 and
      // both colours.
      if (m->kind == 1 && m->x2 == 2 && m->mark_colour == 0x8000 && m->mark_fill_colour == 0)
        dots++;
    }
    EXPECT_EQ(dots, c.dots) << "find " << c.number;
  }
  ongo_trace_on = trace_was;
}

TEST(Brightness, LevelBelowWhichThePercentOfSamplesLie) {
  test_picture picture(140, 140, 1, 50);
  fill_patch(picture, 60, 0, 80, 140, 200);
  image_context image = make_image_context(picture.get(), 0);
  auto find = make_find({10, 10, 100, 100, 0});
  // The window spans x 10..109, 50 columns at 50 and 50 at 200. Up to 50 % the level 50 is enough,
  // 51 % needs 200, and a share above 100 % cannot be reached and ends at 254.
  struct level_case {
    int percent, level;
  } cases[] = {{50, 50}, {51, 200}, {100, 200}, {120, 254}};
  for (const level_case& c : cases)
    EXPECT_EQ(measure_brightness(&image, find.get(), 0, nullptr, c.percent), c.level)
        << c.percent << " %";
  auto flat = make_find({10, 10, 100, 2, 0});
  EXPECT_EQ(measure_brightness(&image, flat.get(), 0, nullptr, 50), 0) << "nothing sampled";
}

TEST(TileLevels, EachTileGetsTheMedianOfItsSamples) {
  test_picture picture(200, 100, 1, 60);
  fill_patch(picture, 10 + 64, 0, 126, 100, 180);
  // Tile (1, 0) holds three quarters 20 and one quarter 240.
  fill_patch(picture, 10, 10 + 32, 32, 24, 20);
  fill_patch(picture, 10, 10 + 56, 32, 8, 240);
  image_context image = make_image_context(picture.get(), 0);
  auto find = make_find({10, 10, 148, 64, 0});
  set_prop_real(find.get(), 18, 3);
  ASSERT_TRUE(make_tile_levels(&image, find.get(), 1));
  EXPECT_EQ(find->prop_values[18], 0.0);
  // tile_level takes the row, then the column. Tiles are 32 pixels wide, so columns 0 and 1 cover
  // x 10..73 and column 2 starts at 74, where the 180 begins.
  EXPECT_EQ(tile_level(0, 0), 60);
  EXPECT_EQ(tile_level(0, 1), 60);
  EXPECT_EQ(tile_level(0, 2), 180);
  EXPECT_EQ(tile_level(1, 3), 180);
  // The median ignores the bright quarter; a mean would give 0.75 x 20 + 0.25 x 240 = 75.
  EXPECT_EQ(tile_level(1, 0), 20);
  EXPECT_EQ(tile_level(0, 4), 0) << "the partial tile beyond 148 pixels";
  EXPECT_EQ(tile_level(2, 0), 0) << "no third tile row";
}

TEST(TileLevels, AWindowOver1200PixelsLeavesTilesFrom38OnAtZero) {
  test_picture picture(1340, 80, 1, 100);
  image_context image = make_image_context(picture.get(), 0);
  auto find = make_find({10, 10, 1300, 40, 0});
  ASSERT_TRUE(make_tile_levels(&image, find.get(), 4));
  // Tile 37 covers window pixels 1184..1215 and still gets samples from below 1200. Tile 38 starts
  // at 1216 and gets none, although a width of 1300 has room for 40 tiles.
  EXPECT_EQ(tile_level(0, 37), 100);
  EXPECT_EQ(tile_level(0, 38), 0);
  EXPECT_EQ(tile_level(0, 39), 0);
  auto nothing = make_find({10, 10, 0, 40, 0});
  ASSERT_TRUE(make_tile_levels(&image, nothing.get(), 4));
  EXPECT_EQ(tile_level(0, 0), 0) << "rebuilt: the last levels are gone";
}

}  // namespace
