// The tools Circle_Loc, Blob_Locate, Cracks_Loc, Filter and Feature on
// pictures written as JPEG and read back through libjpeg; the marks of each
// run are drawn over its picture and saved as PNG under the build folder.
#include "app/vision/tools/measurement_tools.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "picture_fixture.h"
#include "shared/variables.h"
#include "tests/vision/camera_test_support.h"
#include "tests/vision/marked_image.h"
#include "tests/run_folder.h"

namespace {

namespace fs = std::filesystem;
using camera_test::Picture;

// A grey picture drawn by the function (x, y) -> level, written as JPEG and
// read back as the camera set hands pictures over.
struct jpeg_picture {
  // The same decoded pixels are held twice: view is what the tools measure, image is what save()
  // draws the marks on.
  std::unique_ptr<test_picture> view;
  QImage image;
  // The level function is called once per pixel and its result is cast to unsigned char, so it has
  // to stay within 0 .. 255 or it wraps. The name becomes the file name, so pictures need
  // different names to keep their own JPEG in the folder.
  jpeg_picture(const char* name, int width, int height, const std::function<int(int, int)>& level) {
    Picture p;
    p.width = width;
    p.height = height;
    p.bytes = 3;
    p.pixels.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        unsigned char* px = &p.pixels[(static_cast<size_t>(y) * width + x) * 3];
        px[0] = px[1] = px[2] = static_cast<unsigned char>(level(x, y));
      }
    const fs::path dir = run_folder() / "vision" / "tools";
    fs::create_directories(dir);
    const fs::path file = dir / (std::string(name) + ".jpg");
    camera_test::write_jpeg(file, p);
    // From here on the decoded pixels are used, not the drawn ones. JPEG is lossy, so levels near
    // sharp edges can differ a little from what the level function gave.
    const Picture decoded = camera_test::decode_jpeg(file, 3);
    view = std::make_unique<test_picture>(width, height, 3);
    image = QImage(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        const unsigned char* d = decoded.at(x, y);
        view->set(x, y, d[0], d[1], d[2]);
        // The decoded bytes are taken in the order blue, green, red, while qRgb wants red first,
        // hence the reversed indexes.
        image.setPixel(x, y, qRgb(d[2], d[1], d[0]));
      }
  }
  // The pointer belongs to view and is good only as long as this jpeg_picture lives.
  sPicture* get() { return view->get(); }
};

// Owns the mark buffer of one run: allocated on construction, released on destruction. The tests
// build a new one for a run whose marks they count, so marks of an earlier run are not counted
// again.
struct program_fixture {
  mez_program program = make_mez_program();
  program_fixture() { allocate_buffer(&program.graphic_items); }
  ~program_fixture() { release_buffer(&program.graphic_items); }
  // Returns copies of the marks of one kind, so the result stays usable after the buffer is
  // released. A negative colour matches every colour.
  std::vector<graphic_mark> marks(int kind, int colour = -1) {
    std::vector<graphic_mark> found;
    for (int i = 0; i < num_in_buffer(&program.graphic_items); i++) {
      auto* m = static_cast<graphic_mark*>(position_in_buffer(&program.graphic_items, i));
      if (m->kind == kind && (colour < 0 || m->mark_colour == colour)) found.push_back(*m);
    }
    return found;
  }
  // The marks drawn over the picture, saved as build/vision/tools/<name>.png.
  void save(const jpeg_picture& picture, const char* name) {
    QImage out = picture.image.copy();
    QPainter p(&out);
    for (int i = 0; i < num_in_buffer(&program.graphic_items); i++) {
      auto* m = static_cast<graphic_mark*>(position_in_buffer(&program.graphic_items, i));
      // Red sits in the lowest byte of mark_colour and blue in the third: 0xFF is red, 0xFF0000
      // blue, 0xFFFF yellow and 0x8000 a half-bright green.
      const QColor c(m->mark_colour & 0xFF, (m->mark_colour >> 8) & 0xFF, (m->mark_colour >> 16) & 0xFF);
      p.setPen(c);
      // The meaning of the four numbers depends on the kind. For a filled cell (2), x1, y1 is the
      // top left corner and x2, y2 are width and height; for a cross (3) and an ellipse (1), x1,
      // y1 is the centre and x2, y2 are the full extents, hence the halving.
      if (m->kind == 2) p.fillRect(m->x1, m->y1, m->x2, m->y2, c);
      if (m->kind == 3) {
        p.drawLine(m->x1 - m->x2 / 2, m->y1, m->x1 + m->x2 / 2, m->y1);
        p.drawLine(m->x1, m->y1 - m->y2 / 2, m->x1, m->y1 + m->y2 / 2);
      }
      if (m->kind == 1) p.drawEllipse(m->x1 - m->x2 / 2, m->y1 - m->y2 / 2, m->x2, m->y2);
    }
    // The painter has to let go of the image before the image is written to disk.
    p.end();
    const fs::path file = fs::path(TEST_BUILD_DIR) / "vision" / "tools" / (std::string(name) + ".png");
    fs::create_directories(file.parent_path());
    // A failed ASSERT leaves only save(), not the test that called it; the test is still marked as
    // failed and runs on.
    ASSERT_TRUE(out.save(QString::fromStdString(file.string())));
  }
};

// numbers[k] becomes property k and the properties not listed stay zero. The memset has to come
// first, since it would wipe anything set before it. The tools write their results into the same
// property array, from index 12 on in Circle_Loc and Blob_Locate.
std::unique_ptr<mez_find> make_find(const std::vector<double>& numbers) {
  auto find = std::make_unique<mez_find>();
  std::memset(static_cast<void*>(find.get()), 0, sizeof(mez_find));
  for (size_t k = 0; k < numbers.size(); k++) set_prop_real(find.get(), static_cast<int>(k), numbers[k]);
  find->class_flags = 7;
  return find;
}

double variable(const char* name, int index) {
  // Starting at -1 keeps a lookup that leaves value untouched from looking like a real count or
  // position, which are zero or more in these tests.
  double value = -1;
  EXPECT_EQ(get_variable(name, index, &value), 0) << name << "[" << index << "]";
  return value;
}

// ---------------------------------------------------------------- Circle_Loc

// A disc of radius 30 around (100, 90), bright on dark or dark on bright.
int disc(int x, int y, int inside, int outside) {
  // Compares squared distances, so no root is needed, and the rim counts as inside: (130, 90)
  // gives 900 <= 900, while (131, 90) gives 961 and is outside.
  return (x - 100) * (x - 100) + (y - 90) * (y - 90) <= 30 * 30 ? inside : outside;
}

// Window (20, 10) 160 x 160; edge band 50 .. 2050; radius 30 +- 4; step 2.
std::unique_ptr<mez_find> circle_find(int side_bits, double tolerance = 4, double pass = 10) {
  // Properties 0 to 3 are the window, 6 and 7 the start and width of the edge band (50 + 2000 =
  // 2050), 8 and 9 the radius and its tolerance, 10 the step and 11 the pass mark. The tool puts
  // the centre it finds into 12 and 13.
  auto find = make_find({20, 10, 160, 160, 0, 0, 50, 2000, 30, tolerance, 2, pass});
  find->polarity_option = side_bits;
  return find;
}

TEST(CircleLoc, ABrightAndADarkDiscAreFoundWithinOneStep) {
  // The tests reach the tools by fixed slots of mezure_tools, so a change in the table's order
  // shows up here first.
  ASSERT_STREQ(mezure_tools[9]->name, "Circle_Loc");
  ASSERT_EQ(mezure_tools[9]->handler, tool_circle_loc);
  jpeg_picture bright("bright_disc", 200, 200, [](int x, int y) { return disc(x, y, 210, 40); });
  jpeg_picture dark("dark_disc", 200, 200, [](int x, int y) { return disc(x, y, 40, 210); });
  struct Case {
    const char* name;
    jpeg_picture* picture;
    int side_bits;
  } cases[] = {{"bright_along", &bright, 2}, {"dark_against", &dark, 1},
               {"bright_both", &bright, 4},  {"dark_both", &dark, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The factor is a global that another test sets to other values, so each run sets it for
    // itself.
    light_level_factor = 1.0;
    program_fixture f;
    auto find = circle_find(c.side_bits);
    std::strcpy(find->title, "Disc");
    // The handler is called with index 0 below; making 0 the shown find as well selects it, and
    // together with the edge dots flag this makes the tool mark its voting cells.
    amez_shown_num = 0;
    f.program.display_flags = MEZ_DISPLAY_EDGE_DOTS;
    EXPECT_EQ(mezure_tools[9]->handler(c.picture->get(), find.get(), 0, &f.program), find.get());
    EXPECT_NEAR(find->prop_values[12], 100, 2);
    EXPECT_NEAR(find->prop_values[13], 90, 2);
    // Stricter than the tolerance of 2 above: x has to print as exactly 100. That is a whole
    // number of steps from the window's left edge, 20 + 40 * 2 = 100.
    EXPECT_STREQ(find->prop_texts[12], "100.00000");
    EXPECT_GT(find->result, 10);
    EXPECT_STREQ(find->error_text, "");
    EXPECT_FALSE(f.marks(2, 0xFFFF).empty()) << "the voting cells of the selected find";
    ASSERT_EQ(f.marks(3, 0x8000).size(), 1u);
    f.save(*c.picture, c.name);
  }
  // The wrong side votes away from the centre: no circle there.
  program_fixture f;
  // Bit 1 is the side that fits the dark disc, here run on the bright one. Only the distance from
  // the true centre is checked, because stray votes may still give some other position.
  auto wrong = circle_find(1);
  tool_circle_loc(bright.get(), wrong.get(), 0, &f.program);
  EXPECT_GT(std::hypot(wrong->prop_values[12] - 100, wrong->prop_values[13] - 90), 10);
}

TEST(CircleLoc, WithoutVotesTheCornerIsTheResultAndOnlyAPassAboveZeroFails) {
  jpeg_picture bright("bright_disc_2", 200, 200, [](int x, int y) { return disc(x, y, 210, 40); });
  // Without votes the result is 0, which fails a pass mark of 10 or 1 but not one of 0. In all
  // four cases the reported position is the window corner (20, 10).
  struct Case {
    const char* what;
    double tolerance, pass, light;
    bool fails;
  } cases[] = {{"tolerance 0 casts no votes", 0, 10, 1.0, true},
               {"pass 0 never fails", 0, 0, 1.0, false},
               {"light level 0 gives an empty band", 4, 1, 0.0, true},
               {"light level 0, pass 0", 4, 0, 0.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    light_level_factor = c.light;
    program_fixture f;
    auto find = circle_find(4, c.tolerance, c.pass);
    tool_circle_loc(bright.get(), find.get(), 0, &f.program);
    EXPECT_EQ(circle_vote_next, 0);
    EXPECT_EQ(find->result, 0);
    EXPECT_EQ(find->prop_values[12], 20);
    EXPECT_EQ(find->prop_values[13], 10);
    EXPECT_STREQ(find->error_text, c.fails ? "Not Found" : "");
  }
  // The last case leaves the global at 0.0, and it outlives this test; tests that do not set it
  // themselves would start with that value.
  light_level_factor = 1.0;
}

TEST(CircleLoc, VotesGrowChainsAndAFullPoolDropsThem) {
  marked_image marked(10, 10);
  blob_image& image = marked.image;
  // The edge band starts at 1e9, far above any contrast a picture of bytes can have, so the search
  // casts no votes and serves only to bring the vote state to a known start.
  auto find = make_find({0, 0, 10, 10, 0, 0, 1e9, 1, 3, 1, 1, 0});
  find_circle_centre(find.get(), 0, nullptr, &image, 1e9, 1, 0, 0, 1);  // zeroes the votes, no edge
  ASSERT_EQ(circle_vote_next, 0);
  // The arguments after the image are the radius and then the cell. Radius 5 twice and radius 6
  // once give three votes in the cell but two pool entries, as the second vote for radius 5 raises
  // the entry already there.
  hough_vote(&image, 5, 4, 4);
  hough_vote(&image, 5, 4, 4);
  hough_vote(&image, 6, 4, 4);
  hough_vote(&image, 0, 4, 4);  // radius 0: nothing
  EXPECT_EQ(circle_votes_at(&image, 4, 4), 3);
  EXPECT_EQ(circle_vote_next, 2) << "one pool entry per radius";
  // Setting the counter by hand avoids casting votes until the pool is full. Radius 7 has no entry
  // in this cell yet, so it needs a new one: at CIRCLE_VOTE_POOL - 1 it gets none, at
  // CIRCLE_VOTE_POOL - 2 it still does.
  circle_vote_next = CIRCLE_VOTE_POOL - 1;
  hough_vote(&image, 7, 4, 4);
  EXPECT_EQ(circle_votes_at(&image, 4, 4), 3) << "the full pool drops the vote";
  circle_vote_next = CIRCLE_VOTE_POOL - 2;
  hough_vote(&image, 7, 5, 5);
  EXPECT_EQ(circle_votes_at(&image, 5, 5), 1) << "the last entry still takes one";
  // The counter is global and was moved by hand, so it is put back to an empty pool.
  circle_vote_next = 0;
}

// ---------------------------------------------------------------- Blob_Locate

// Window (0, 0) 200 x 200; As_Bright at level 0.5.
std::unique_ptr<mez_find> blob_find_of(double step, double minsize, double maxsize,
                                       const char* get_pos = "(0) Blob_Mid",
                                       const char* selection = "(0) Sel_Biggest",
                                       const char* algorithm = "(1) As_Bright", double level = 0.5) {
  // Properties 4 to 6 are step, minsize and maxsize, where a maxsize of 0 means no upper limit.
  // The choices go into the texts 8 to 10 and the level into 11. Results come back as position in
  // 12 and 13, size in 14 and number of blobs in 15.
  auto find = make_find({0, 0, 200, 200, step, minsize, maxsize, 0});
  std::strcpy(find->prop_texts[8], get_pos);
  std::strcpy(find->prop_texts[9], selection);
  std::strcpy(find->prop_texts[10], algorithm);
  set_prop_real(find.get(), 11, level);
  return find;
}

struct rect {
  int x, y, w, h;
};
// Each rectangle covers x up to but not including x + w: {40, 20, 40, 40} fills columns 40 to 79.
// The list is captured by value, so the function can outlive its argument. An empty list gives an
// even dark picture.
std::function<int(int, int)> rects(std::vector<rect> list) {
  return [list](int x, int y) {
    for (const rect& r : list)
      if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return 230;
    return 20;
  };
}

TEST(BlobLocate, SizeWindowsSelectionAndPositions) {
  ASSERT_STREQ(mezure_tools[6]->name, "Blob_Locate");
  ASSERT_STREQ(mezure_tools[6]->prop_labels[0].tag, "oblo_xx");
  ASSERT_STREQ(mezure_tools[6]->prop_labels[14].tag, "oblo_big_size");
  // A big square at the top, a 10 x 10 in the middle, an 8 x 8 low down.
  jpeg_picture picture("blobs", 200, 200,
                       rects({{40, 20, 40, 40}, {120, 100, 10, 10}, {60, 160, 8, 8}}));
  struct Case {
    const char* what;
    std::unique_ptr<mez_find> find;
    int blobs;
    double x, y, size;
  };
  // Middles follow from the cells hit. At step 2 the big square is hit at x = 40, 42 .. 78, middle
  // 59, and its 20 x 20 cells of 4 pixels make 1600. At step 1 the middle is 59.5, which the check
  // against 60 allows. Blob_Bot reports the smallest y (20) and Blob_Top the largest (59), as y
  // grows downwards. The background is one connected blob; its -1 values skip the position checks.
  Case cases[] = {
      // 100 / 2^2 = 25 cells at least: the 8 x 8 (16 cells) is rejected.
      {"minsize 100 at step 2", blob_find_of(2, 100, 0), 2, 59, 39, 1600},
      // The upper limit is exclusive: the 40 x 40 with maxsize 1600 is out.
      {"maxsize equal to the area", blob_find_of(1, 10, 1600), 2, 125, 105, 100},
      {"maxsize above the area", blob_find_of(1, 10, 1601), 3, 60, 40, 1600},
      {"Sel_Max_Y", blob_find_of(1, 10, 0, "(0) Blob_Mid", "(1) Sel_Max_Y"), 3, 64, 164, 64},
      {"Sel_Min_Y", blob_find_of(1, 10, 0, "(0) Blob_Mid", "(2) Sel_Min_Y"), 3, 60, 40, 1600},
      {"Blob_Bot", blob_find_of(1, 10, 0, "(2) Blob_Bot"), 3, 60, 20, 1600},
      {"Blob_Top", blob_find_of(1, 10, 0, "(1) Blob_Top"), 3, 60, 59, 1600},
      {"algo_Dark finds the background", blob_find_of(2, 100, 0, "(0) Blob_Mid", "(0) Sel_Biggest", "(2) algo_Dark"), 1, -1, -1, -1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    program_fixture f;
    std::strcpy(c.find->title, "Blob");
    mezure_tools[6]->handler(picture.get(), c.find.get(), 0, &f.program);
    EXPECT_EQ(c.find->prop_values[15], c.blobs);
    EXPECT_EQ(variable("Obj_Num_Blobs", 0), c.blobs);
    EXPECT_EQ(c.find->point_count, c.blobs);
    EXPECT_STREQ(c.find->error_text, "");
    if (c.x >= 0) {
      EXPECT_NEAR(c.find->prop_values[12], c.x, 0.51);
      EXPECT_NEAR(c.find->prop_values[13], c.y, 0.51);
      // The size is compared exactly, so no pixel at a square's rim may cross the brightness level
      // through the JPEG round trip. The wide gap between 20 and 230 keeps them apart.
      EXPECT_EQ(c.find->prop_values[14], c.size);
    }
    EXPECT_EQ(f.marks(3).size(), static_cast<size_t>(c.blobs) + 1) << "one cross per blob and the chosen";
  }
  // Blob_Bot: every blob's y is its smallest.
  auto bottom = blob_find_of(1, 10, 0, "(2) Blob_Bot");
  program_fixture f;
  tool_blob_locate(picture.get(), bottom.get(), 0, &f.program);
  std::vector<double> ys;
  for (int k = 0; k < 3; k++) ys.push_back(variable("Obj_Loc_Y", k));
  // The values are sorted so that the check does not depend on the order in which the blobs were
  // numbered.
  std::sort(ys.begin(), ys.end());
  EXPECT_EQ(ys, (std::vector<double>{20, 100, 160}));
  f.save(picture, "blobs");
}

TEST(BlobLocate, FortyFiveBlobsGiveFortyPointsAndNoneGivesNotFound) {
  std::vector<rect> many;
  // Nine squares to a row and five rows. With 15 empty pixels between columns and 29 between rows
  // no two join, and the last one ends at x = 178, y = 150, inside the window.
  for (int i = 0; i < 45; i++) many.push_back({5 + (i % 9) * 21, 5 + (i / 9) * 35, 6, 6});
  jpeg_picture picture("many_blobs", 200, 200, rects(many));
  program_fixture f;
  auto find = blob_find_of(1, 10, 0);
  tool_blob_locate(picture.get(), find.get(), 0, &f.program);
  EXPECT_EQ(variable("Obj_Num_Blobs", 0), 45);
  EXPECT_EQ(find->prop_values[15], 45);
  // The find itself keeps at most MEZ_FIND_POINTS points, while the count and the Obj_Loc
  // variables cover all 45 blobs.
  EXPECT_EQ(find->point_count, MEZ_FIND_POINTS);
  for (int k = 0; k < 45; k++) {
    EXPECT_GT(variable("Obj_Loc_X", k), 0);
    EXPECT_GT(variable("Obj_Loc_Y", k), 0);
  }
  f.save(picture, "many_blobs");

  // Nothing bright: the corner, no blob, "Not Found".
  jpeg_picture none("no_blobs", 100, 100, rects({}));
  program_fixture g;
  // The window starts at (10, 20), so the corner reported when nothing is found cannot be mistaken
  // for a plain zero.
  auto missing = make_find({10, 20, 50, 50, 1, 1, 0, 0});
  std::strcpy(missing->prop_texts[10], "(1) As_Bright");
  set_prop_real(missing.get(), 11, 0.5);
  tool_blob_locate(none.get(), missing.get(), 0, &g.program);
  EXPECT_STREQ(missing->error_text, "Not Found");
  EXPECT_EQ(missing->prop_values[12], 10);
  EXPECT_EQ(missing->prop_values[13], 20);
  EXPECT_EQ(missing->prop_values[15], 0);
  EXPECT_EQ(variable("Obj_Num_Blobs", 0), 0);
}

TEST(BlobLocate, BrightnessLevelZeroMarksEveryCell) {
  jpeg_picture black("black", 60, 40, [](int, int) { return 0; });
  program_fixture f;
  auto find = blob_find_of(2, 0, 0, "(0) Blob_Mid", "(0) Sel_Biggest", "(1) As_Bright", 0);
  // Narrows the 200 x 200 window to the size of this picture. At step 2 that is 30 x 20 = 600
  // cells, and 600 * 4 = 2400 is the expected area.
  set_prop_real(find.get(), 2, 60);
  set_prop_real(find.get(), 3, 40);
  // Has to equal the index 3 passed to the tool below, or the find is not the selected one whose
  // cells are marked.
  amez_shown_num = 3;
  f.program.display_flags = MEZ_DISPLAY_EDGE_DOTS;
  tool_blob_locate(black.get(), find.get(), 3, &f.program);
  EXPECT_EQ(f.marks(2, 0xFF).size(), 30u * 20u) << "every cell marked red";
  EXPECT_EQ(find->prop_values[15], 1);
  EXPECT_EQ(find->prop_values[14], 60 * 40);
  // No find has index -1, so nothing counts as selected for the tests that follow.
  amez_shown_num = -1;
}

// ---------------------------------------------------------------- Cracks_Loc

// Window (10, 50) 180 x 100, radius 3, edge 10 %, more than 5 cells on a
// line, variance 2 cells, darkness 20 %, ideal angle 0 +- 10.
std::unique_ptr<mez_find> crack_find(double step, int directions) {
  // Property 4 is the step and 8 the choice of directions; the rest follow the order given above,
  // from the radius in 5 to the allowed angle in 12.
  return make_find({10, 50, 180, 100, step, 3, 10, 5, static_cast<double>(directions), 2, 20, 0, 10});
}

TEST(CracksLoc, ADarkLineIsFoundAcrossTheChosenDirectionsOnly) {
  ASSERT_STREQ(mezure_tools[10]->name, "Cracks_Loc");
  jpeg_picture horizontal("crack_horizontal", 200, 200,
                          [](int x, int y) { return y >= 99 && y <= 101 && x > 15 && x < 185 ? 40 : 200; });
  jpeg_picture vertical("crack_vertical", 200, 200,
                        [](int x, int y) { return x >= 99 && x <= 101 && y > 40 && y < 160 ? 40 : 200; });
  jpeg_picture uniform("crack_uniform", 200, 200, [](int, int) { return 30; });
  // The vertical line shows that direction bit 1 looks at contrast from row to row only: along
  // such a line there is none. The even dark window shows that darkness without an edge is not a
  // crack.
  struct Case {
    const char* what;
    jpeg_picture* picture;
    int directions;
    double step;
    bool found;
  } cases[] = {
      {"a dark horizontal line, vertical contrast", &horizontal, 1, 2, true},
      {"the same with both directions", &horizontal, 4, 2, true},
      {"a vertical line against direction bit 1", &vertical, 1, 2, false},
      {"a uniformly dark window", &uniform, 4, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    program_fixture f;
    auto find = crack_find(c.step, c.directions);
    mezure_tools[10]->handler(c.picture->get(), find.get(), 0, &f.program);
    if (c.found) {
      EXPECT_GT(find->result, 20);
      // The line covers rows 99 to 101, so red cells have to lie within the radius of 3 around its
      // middle row.
      for (const graphic_mark& m : f.marks(2, 0xFF)) EXPECT_NEAR(m.y1, 100, 3);
    } else {
      EXPECT_EQ(find->result, 0);
    }
    EXPECT_EQ(find->result_extra, find->result);
  }
  program_fixture f;
  auto find = crack_find(2, 1);
  tool_cracks_loc(horizontal.get(), find.get(), 0, &f.program);
  f.save(horizontal, "crack_horizontal");
}

TEST(CracksLoc, FiveCrackCellsGiveNoLineAndStepFortyActsAsTwentyFive) {
  // Five dark dots on a row: five crack cells, no line search.
  jpeg_picture dots("crack_dots", 200, 200, [](int x, int y) {
    // Each dot is two pixels wide and high, so a grid of step 2 hits it exactly once: counted from
    // the window corner (10, 50) the cells fall on even x and y, such as (40, 100), and skip 41
    // and 99.
    return y >= 99 && y <= 100 && (x == 40 || x == 41 || x == 80 || x == 81 || x == 120 || x == 121 ||
                                   x == 160 || x == 161 || x == 180 || x == 181) ? 30 : 200;
  });
  program_fixture f;
  // The limit for cells on a line is 0 here, so that setting is not what holds the result at 0.
  auto five = make_find({10, 50, 180, 100, 2, 3, 30, 0, 1, 2, 1, 0, 10});
  tool_cracks_loc(dots.get(), five.get(), 0, &f.program);
  // crack_points is shared by all runs, so it is read before the tool is called again.
  EXPECT_EQ(num_in_buffer(&crack_points), 5);
  EXPECT_EQ(five->result, 0);

  jpeg_picture lines("crack_wide", 400, 400,
                     [](int x, int y) { return (y / 25) % 4 == 2 ? 30 : 210 - (x % 7); });
  // Returns the result together with the number of marks, so the two steps have to agree in what
  // is drawn as well as in what is measured.
  auto run = [&](double step) {
    program_fixture g;
    auto find = make_find({0, 0, 400, 400, step, 1, 10, 2, 4, 1, 40, 0, 10});
    tool_cracks_loc(lines.get(), find.get(), 0, &g.program);
    return std::make_pair(find->result, num_in_buffer(&g.program.graphic_items));
  };
  EXPECT_EQ(run(40), run(25));
}

// ---------------------------------------------------------------- Filter and Feature

TEST(EdgeDisplay, FeaturePaintsTwoEdgesAsARedAndABlueArea) {
  ASSERT_STREQ(mezure_tools[11]->name, "Filter");
  ASSERT_STREQ(mezure_tools[12]->name, "Feature");
  jpeg_picture band("feature_band", 200, 120, [](int x, int) { return x >= 70 && x < 130 ? 220 : 30; });
  program_fixture f;
  auto find = make_find({10, 10, 180, 100, 2, 0.5});
  // The result is set beforehand because the tool is expected to leave it alone and copy it to
  // result_extra.
  find->result = 7;
  // Nothing is selected, yet Feature has to draw; Filter, further down, draws only for the
  // selected find.
  amez_shown_num = -1;
  mezure_tools[12]->handler(band.get(), find.get(), 0, &f.program);
  // The band covers columns 70 to 129: going right, the step up at 70 is painted red and the step
  // down at 130 blue.
  const auto red = f.marks(2, 0xFF), blue = f.marks(2, 0xFF0000);
  ASSERT_FALSE(red.empty());
  ASSERT_FALSE(blue.empty());
  for (const graphic_mark& m : red) EXPECT_NEAR(m.x1, 70, 4);
  for (const graphic_mark& m : blue) EXPECT_NEAR(m.x1, 130, 4);
  EXPECT_EQ(red.size() + blue.size(), static_cast<size_t>(num_in_buffer(&f.program.graphic_items)));
  EXPECT_EQ(find->result_extra, 7) << "the second result follows the first";
  f.save(band, "feature_band");

  // A uniform window and a Filter run for a find that is not selected draw nothing.
  jpeg_picture flat("feature_flat", 100, 100, [](int, int) { return 120; });
  program_fixture g;
  auto flat_find = make_find({0, 0, 100, 100, 30, 0.5});
  tool_feature(flat.get(), flat_find.get(), 0, &g.program);
  EXPECT_EQ(num_in_buffer(&g.program.graphic_items), 0);
  // The grid is global and holds the values of the latest run, so it is checked before the Filter
  // calls below, which use step 2.
  EXPECT_EQ(measurement_grid.step, 25) << "step 30 acts as 25";
  program_fixture h;
  auto filter = make_find({10, 10, 180, 100, 2, 0.5});
  tool_filter(band.get(), filter.get(), 1, &h.program);
  EXPECT_EQ(num_in_buffer(&h.program.graphic_items), 0);
  // The same call as before, now with index 1 selected and edge dots switched on, so the marks
  // come from the selection and not from another picture or setting.
  amez_shown_num = 1;
  h.program.display_flags = MEZ_DISPLAY_EDGE_DOTS;
  tool_filter(band.get(), filter.get(), 1, &h.program);
  EXPECT_GT(h.marks(2, 0xFF0000).size(), 20u);
  amez_shown_num = -1;
}

}  // namespace
