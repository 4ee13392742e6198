/*
 * Runs the teach and find tools through a measurement program and checks what they leave in files,
 * find properties, drawings and traces. A teach captures a bar pattern into a .DAT file and
 * refreshes the slot of an anchor already cached for that camera. A find takes its anchors from a
 * list item, loads them into the cache, scans placements coarsely, refines them and writes its
 * results from property 15 on. Rankings, cache, store folders and display settings are shared
 * globals, so the fixture swaps the folders and empties the cache around the tests.
 */
#include "app/vision/tools/anchor_tools.h"
#include "app/vision/measurement_groups.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "anchor_fixture.h"
#include "find_fixture.h"
#include "app/shell/trace.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/editor/measurement_opener.h"
#include "app/vision/mezure_group.h"
#include "tests/shell/traced_lines.h"
#include "tool_run_fixture.h"

namespace fs = std::filesystem;
using namespace anchor_test;

// While set, the allocations that may fail refuse every block of a
// record's size or more: the anchor tools make their records so.
static bool refuse_records = false;

// Replaces the program-wide nothrow allocation, so the switch reaches the tools' own code. Only
// requests of a record's 826100 bytes or more are refused, with null, since this form may not
// throw. A size of 0 asks for 1 byte because malloc(0) may return null, which a caller would take
// for a lack of memory.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (refuse_records && size >= sizeof(anchor_signature)) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}
// The array form needs its own replacement: the library's default nothrow new[] goes through the
// throwing operators and would not reach the one above.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (refuse_records && size >= sizeof(anchor_signature)) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

namespace {

// The files of a folder that were opened since the counter was made.
struct open_counter {
  // Non-blocking, so that a read on an empty queue returns at once with an error and ends the loop
  // in opens().
  int fd = inotify_init1(IN_NONBLOCK);
  explicit open_counter(const fs::path& folder) {
    inotify_add_watch(fd, folder.c_str(), IN_OPEN);
  }
  ~open_counter() { close(fd); }
  // Empties the queue as it counts, so a result covers the time since the previous call. Tests
  // also call it just to discard the events of a teach.
  int opens() {
    int n = 0;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
      for (char* p = buffer; p < buffer + got;) {
        const auto* e = reinterpret_cast<inotify_event*>(p);
        n += (e->mask & IN_OPEN) != 0;
        // Events vary in length: a fixed header is followed by len bytes for the file's name, and
        // the next event starts after both.
        p += sizeof(inotify_event) + e->len;
      }
    return n;
  }
};

// The record's fields read from the file's bytes at their offsets.
struct file_reader {
  // The values are read in the host's byte order, so the checks expect a little-endian host. No
  // offset is compared with the length of b, so a reader needs the bytes of a complete record.
  std::vector<unsigned char> b;
  int32_t i32(size_t at) const {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  }
  int16_t i16(size_t at) const {
    int16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
  }
  bool zero(size_t from, size_t n) const {
    for (size_t i = from; i < from + n; i++)
      if (b[i] != 0) return false;
    return true;
  }
  int w() const { return i32(80); }
  int h() const { return i32(84); }
  int level() const { return i32(88); }
  int column_count(int c) const { return i16(92 + 2 * c); }
  int row_count(int r) const { return i16(692 + 2 * r); }
  int total() const { return i32(1692); }
  int list_length(int r) const { return i32(1696 + 4 * r); }
  // A row's list takes 300 bytes, 50 points of three 2-byte numbers, and the column is the first
  // of the three. Entry 2 of row 1 is at 4096 + 300 + 12 = 4408.
  int listed_column(int r, int e) const { return i16(4096 + 300 * r + 6 * e); }
  int map(int r, int c) const { return b[556096 + 300 * r + c]; }
  int threshold() const { return i32(826096); }
};

// The index by which 5 % of the counts are reached, as the record keeps it.
int five_percent_index(const std::vector<int>& counts) {
  long total = 0;
  for (int c : counts) total += c;
  // Whole-number division: 19 points give 0 and 20 give 1. With counts 0, 0, 10, 12 the target is
  // 110 / 100 = 1, and index 2 is the first that brings it to 0 or below.
  long target = 5 * total / 100;
  if (target == 0) return 0;
  // The loop leaves out the last index, because that is the answer when no earlier one reaches the
  // target.
  for (size_t i = 0; i + 1 < counts.size(); i++) {
    target -= counts[i];
    if (target <= 0) return static_cast<int>(i);
  }
  return static_cast<int>(counts.size()) - 1;
}

// %g drops trailing zeros, so 480.0 becomes 480, and keeps six significant digits, enough for
// shifted places such as 263.59.
std::string fixed(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// Gives a test its own anchor and list folders and an emptied cache. The groups belong to the
// store and outlive a test, so their folders are swapped in SetUp and put back in TearDown.
class AnchorTools : public ToolRun {
 protected:
  void SetUp() override {
    ToolRun::SetUp();
    anchors = store_group(GRP_ANCHOR);
    lists = store_group(GRP_LIST_OF_ANCHORS);
    // The old paths are copied before the groups are pointed at the fresh folders; TearDown has
    // nothing else to restore them from.
    kept_anchor_folder = anchors->folder;
    kept_list_folder = lists->folder;
    anchor_folder = store_test::fresh_folder("anchors");
    list_folder = store_test::fresh_folder("lists");
    str_set(anchors->folder, anchor_folder.c_str(), GROUP_FOLDER_SIZE);
    str_set(lists->folder, list_folder.c_str(), GROUP_FOLDER_SIZE);
    register_measurement_groups();
    // Every test starts from an empty cache.
    for (anchor_slots& cache : anchor_cache)
      for (int i = 0; i < cache.count; i++) std::memset(cache.records[i], 0, sizeof(anchor_signature));
  }
  void TearDown() override {
    str_set(anchors->folder, kept_anchor_folder.c_str(), GROUP_FOLDER_SIZE);
    str_set(lists->folder, kept_list_folder.c_str(), GROUP_FOLDER_SIZE);
    // Loaded only after the folder is back, so that the items read are those of the kept folder
    // and not the test's.
    load_group_items(lists, GRP_LIST_OF_ANCHORS);
    ToolRun::TearDown();
  }
  // A 'List_of_Anchors' item of the names, written and loaded by the store.
  void write_list(const std::string& name, const std::vector<std::string>& entries,
                  const std::string& count = "") {
    // The count argument overrides the number of entries, which lets a test write a count that
    // disagrees with the list, such as -2 with no entries.
    std::string text = "-{-----\nName: " + name + "\nCamera: 0\nVariables: \nNum_Anchors: " +
                       (count.empty() ? std::to_string(entries.size()) : count) + "\n";
    // Entries are numbered from 1 in the file, while a find reports positions from 0: Anchor[2]
    // comes back as 1 in property 16.
    for (size_t k = 0; k < entries.size(); k++)
      text += "Anchor[" + std::to_string(k + 1) + "]: " + entries[k] + "\n";
    store_test::write_file(list_folder / (name + ".txt"), text + "-}-----\n");
    load_group_items(lists, GRP_LIST_OF_ANCHORS);
  }
  static placed_pattern pattern(unsigned seed, double x0 = 100, double y0 = 100,
                                double stretch = 1.0) {
    // The seed picks the bars and the other values only place them, so seed 2 at another x0, y0 is
    // the same anchor moved.
    return placed_pattern{bar_pattern(seed), x0, y0, stretch};
  }
  static std::unique_ptr<test_picture> picture_of(const placed_pattern& p, unsigned seed = 53) {
    return grey_picture(640, 480, p.level(), 8, seed);
  }
  static std::vector<std::string> teach_inputs(const std::string& name, double width = AREA_WIDTH,
                                               double magnification = 1, double camera = 0) {
    // By index, 0 to 4 are the rectangle and its angle, 9 the contrast percent, 10 the name, 11
    // the camera and 12 the magnification.
    return {"100", "100", fixed(width), fixed(AREA_DEPTH), "0", "0", "0", "", "", "30",
            name, fixed(camera), fixed(magnification)};
  }
  // Teaches the pattern under the name through a program run.
  void teach(const placed_pattern& p, const std::string& name, double camera = 0) {
    auto picture = picture_of(p);
    // The program keeps its finds between runs, so the old ones are removed first; find_at(0) is
    // then the one just added.
    clear_finds();
    add_find("Teach_Anchor", "Teach", teach_inputs(name, AREA_WIDTH, 1, camera));
    run(*picture);
  }
  void teach_three() {
    teach(pattern(1), "Bars_A");
    teach(pattern(2), "Bars_B");
    teach(pattern(3), "Bars_C");
  }
  // The search rectangle (40, 40) 480 x 320: 120 x 80 blocks.
  static std::vector<std::string> find_inputs(const std::string& list, double step = 4,
                                              double slip = 2, double camera = 0,
                                              double width = 480) {
    // Inputs 10 to 14 hold the step, the list's name, the slip, the camera and a fixed 1. Results
    // start at 15 with the score, the list position and the name; the scales are at 19 and 20 and
    // the place at 21 and 22.
    return {"40", "40", fixed(width), "320", "0", "0", "0", "", "", "30", fixed(step), list,
            fixed(slip), fixed(camera), "1"};
  }
  // Runs one Find_Anchor find over the picture; the find afterwards.
  mez_find* find_in(test_picture& picture, const std::vector<std::string>& inputs,
                    const char* title = "") {
    // The pointer returned refers to the program's own find, which the next find_in removes.
    // Values to be compared across runs have to be copied first.
    clear_finds();
    add_find("Find_Anchor", "Anchor", inputs, title);
    run(picture);
    return find_at(0);
  }
  void clear_finds() {
    while (num_in_buffer(&program.finds) > 0) remove_last_from_buffer(&program.finds);
  }
  static double value(const mez_find* f, int k) { return f->prop_values[k]; }
  static std::string text(const mez_find* f, int k) { return f->prop_texts[k]; }

  sAny_Group* anchors = nullptr;
  sAny_Group* lists = nullptr;
  std::string kept_anchor_folder, kept_list_folder;
  fs::path anchor_folder, list_folder;
};

TEST_F(AnchorTools, TheTaughtFileHoldsTheRecordAtItsOffsets) {
  teach(pattern(1), "Bars_A");
  const fs::path file = anchor_folder / "Bars_A.DAT";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 826100u);
  const file_reader r{read_bytes(file)};
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.b.data())), "Bars_A");
  EXPECT_TRUE(r.zero(6, 74)) << "the name zero-filled to 80 bytes";
  // The taught area is 240 x 160 pixels, which at 4 pixels a block makes 60 x 40.
  EXPECT_EQ(r.w(), 60);
  EXPECT_EQ(r.h(), 40);
  EXPECT_NEAR(r.level(), LIGHT, 12);
  long columns = 0, rows = 0, listed = 0;
  std::vector<int> column_counts(300), row_counts(300);
  for (int i = 0; i < 300; i++) {
    column_counts[i] = r.column_count(i);
    row_counts[i] = r.row_count(i);
    columns += column_counts[i];
    rows += row_counts[i];
    const int length = r.list_length(i);
    // Length and column are asserted because they index the record's bytes next; a wrong one would
    // read another row's data.
    ASSERT_GE(length, 0);
    ASSERT_LE(length, 50) << "row " << i;
    listed += length;
    for (int e = 0; e < length; e++) {
      const int c = r.listed_column(i, e);
      ASSERT_GE(c, 0);
      ASSERT_LT(c, r.w());
      EXPECT_EQ(r.map(i, c), 1) << "row " << i << " column " << c;
      EXPECT_EQ(r.i16(4096 + 300 * i + 6 * e + 2), 0);
      EXPECT_EQ(r.i16(4096 + 300 * i + 6 * e + 4), 0);
    }
  }
  EXPECT_GT(r.total(), 50) << "two edges for each block row of every bar";
  // The same points are counted three ways, by column, by row and by list, so the sums must agree.
  // The flags are not summed here, since a row with more than 50 edges flags more than it counts.
  EXPECT_EQ(columns, r.total());
  EXPECT_EQ(rows, r.total());
  EXPECT_EQ(listed, r.total());
  // Only the grid's 60 columns go in, because the helper falls back on the last index of what it
  // is given, and 299 would lie outside the grid.
  EXPECT_EQ(r.i16(1302), five_percent_index({column_counts.begin(), column_counts.begin() + 60}));
  EXPECT_EQ(r.i16(1502), five_percent_index({row_counts.begin(), row_counts.begin() + 40}));
  EXPECT_GT(r.i16(1302), 0);
  EXPECT_EQ(r.threshold(), 30 * r.level() / 100);
  // These are the gaps between fields: 1292 to 1301 before the start column, 1304 to 1501 before
  // the start row, 1504 to 1691 before the total, 2896 to 4095 before the point lists and 94096 to
  // 196095 before the levels.
  EXPECT_TRUE(r.zero(1292, 10) && r.zero(1304, 198) && r.zero(1504, 188) &&
              r.zero(2896, 1200) && r.zero(94096, 102000));
  // Cells outside the 60 x 40 grid are zero.
  EXPECT_EQ(r.map(0, 60), 0);
  EXPECT_EQ(r.map(40, 0), 0);
  EXPECT_EQ(r.map(0, 0), 2);
  // Block (39, 59) is the last of the grid, and a row of samples takes 300 x 2 = 600 bytes.
  EXPECT_EQ(r.i16(646096 + 600 * 39 + 2 * 59), 1) << "one sample per cell, axis-aligned";
  // Teaching writes no property of the find.
  EXPECT_EQ(text(find_at(0), 10), "Bars_A");
}

TEST_F(AnchorTools, MagnificationIsHeldToOneToThreeAndTheGridToThreeHundred) {
  const auto picture = picture_of(pattern(1));
  auto taught = [&](double width, double magnification) {
    clear_finds();
    add_find("Teach_Anchor", "Teach", teach_inputs("M", width, magnification));
    run(*picture);
    return read_bytes(anchor_folder / "M.DAT");
  };
  const auto at_one = taught(AREA_WIDTH, 1), at_three = taught(AREA_WIDTH, 3);
  // Magnifications 1 and 3 must differ first, or the two equalities below would prove nothing
  // about the limits.
  EXPECT_NE(at_one, at_three);
  EXPECT_EQ(taught(AREA_WIDTH, 0), at_one);
  EXPECT_EQ(taught(AREA_WIDTH, 5), at_three);
  // 1204 / 4 is 301 blocks, one more than a row of the record can hold. The width 3 further down
  // gives 3 / 4 = 0 columns, an empty grid without edges.
  const file_reader wide{taught(1204, 1)};
  EXPECT_EQ(wide.w(), 300);
  const file_reader narrow{taught(3, 1)};
  EXPECT_EQ(narrow.w(), 0);
  EXPECT_EQ(narrow.total(), 0);
  EXPECT_EQ(narrow.map(0, 0), 0);
}

TEST_F(AnchorTools, FindNamesTheMovedAnchorWhereItLies) {
  teach_three();
  write_list("Three", {"Bars_A", "Bars_B", "Bars_C"});
  // The place (140, 124) is 100 and 84 pixels from the search origin, or blocks 25 and 21. Coarse
  // steps of 4 from 0 visit 24 and 20, so the refining pass has to make up the last block each
  // way.
  const auto moved = picture_of(pattern(2, 140, 124), 77);
  picture_chart shown(*moved);
  program.chart = &shown.chart;
  program.display_flags = MEZ_DISPLAY_EDGE_DOTS;
  // The display is made for the shown find, and the only find of this program has index 0.
  amez_shown_num = 0;
  const mez_find* f = find_in(*moved, find_inputs("Three"), "FA");
  const QImage drawn = shown.grab("anchor_found");
  // The chart is a local of this test, so the program lets go of it before the fixture uses the
  // program again.
  program.chart = nullptr;
  EXPECT_EQ(value(f, 16), 1);
  EXPECT_EQ(text(f, 17), "Bars_B");
  EXPECT_NEAR(value(f, 21), 140, 4);
  EXPECT_NEAR(value(f, 22), 124, 4);
  EXPECT_EQ(value(f, 23), 0);
  // Rankings are kept by list position with the best match first, so [1][0] is the best placement
  // of Bars_B.
  const double b = anchor_ranking[1][0].candidate.score;
  EXPECT_EQ(value(f, 15), std::trunc(b));
  EXPECT_GT(b, anchor_ranking[0][0].candidate.score);
  EXPECT_GT(b, anchor_ranking[2][0].candidate.score);
  EXPECT_GT(b, 60);
  // The label 30 pixels above the point, and red marks at the anchor's
  // edges laid out from the place found (a block off at most), beside the
  // first bar.
  const std::vector<std::string> texts = chart_texts(shown.chart);
  char label[64];
  // The property cuts the score while the label rounds it: 87.6 gives 87 in property 15 but 88,
  // padded to five places, in the label.
  std::snprintf(label, sizeof label, "FA Bars_B=%5.0f", std::trunc(b) == b ? b : std::nearbyint(b));
  EXPECT_NE(std::find(texts.begin(), texts.end(), std::string(label)), texts.end()) << label;
  int red = 0;
  for (const graphic_mark& m : all_marks()) red += m.mark_colour == 0x0000FF && m.kind == 1;
  EXPECT_GT(red, 40);
  const bar first = bar_pattern(2)[0];
  bool marked = false;
  for (const graphic_mark& m : all_marks())
    marked = marked || (m.mark_colour == 0x0000FF && std::abs(m.x1 - (140 + first.x)) <= 10 &&
                        std::abs(m.y1 - (124 + first.y)) <= 10);
  EXPECT_TRUE(marked);
  EXPECT_FALSE(drawn.isNull());
}

TEST_F(AnchorTools, TheQuartersOfAStretchedAnchorGiveItsScale) {
  teach_three();
  write_list("Three", {"Bars_A", "Bars_B", "Bars_C"});
  const auto stretched = picture_of(pattern(2, 140, 124, 1.1), 78);
  // The stretch acts along x only, so the two scales differ. Over 240 pixels a factor of 1.1 moves
  // the right end by 24 pixels, or 6 blocks, and this search runs with a slip of 6 instead of 2.
  const mez_find* f = find_in(*stretched, find_inputs("Three", 4, 6));
  EXPECT_EQ(value(f, 16), 1);
  EXPECT_NEAR(value(f, 19), 1.1, 0.05);
  EXPECT_NEAR(value(f, 20), 1.0, 0.05);
  EXPECT_NEAR(value(f, 22), 124, 4);
}

// An unscaled, unturned copy of the taught pattern, moved by whole and
// part pixels across the whole window (56 places) and seen as a camera
// sees edges inside a pixel: the results put it within 2 pixels of where
// it lies and read its scales within 0.02 of 1 (the blocks alone put it up
// to 7 pixels off, with scales up to 1.1).
TEST_F(AnchorTools, AnUnscaledCopyIsFoundWithinTwoPixelsAtEveryShift) {
  teach(pattern(2), "Bars_B");
  write_list("One", {"Bars_B"});
  int shifts = 0;
  for (int i = 0; i < 8; i++)
    for (int j = 0; j < 7; j++) {
      // The fractions spread the places over positions inside a pixel. The largest x0 is 44 +
      // 31.37 x 7 = 263.59, so the pattern ends at 503.59, still within the rectangle's right side
      // at 520.
      const double x0 = 44 + 31.37 * i, y0 = 44 + 23.71 * j + 0.25 * (i % 4);
      SCOPED_TRACE(fixed(x0) + ", " + fixed(y0));
      const auto picture =
          grey_picture(640, 480, pattern(2, x0, y0).covered_level(), 8, 100 + shifts++);
      const mez_find* f = find_in(*picture, find_inputs("One"));
      EXPECT_GT(value(f, 15), 60);
      EXPECT_LE(std::fabs(value(f, 21) - x0), 2);
      EXPECT_LE(std::fabs(value(f, 22) - y0), 2);
      EXPECT_LE(std::fabs(value(f, 19) - 1), 0.02);
      EXPECT_LE(std::fabs(value(f, 20) - 1), 0.02);
    }
}

// A copy turned with its window: taught in a window turned by 12 degrees
// and searched in a window turned alike, the refined place lies within
// 2 pixels of the pattern's origin.
TEST_F(AnchorTools, ACopyTurnedWithItsWindowIsPlacedWithinTwoPixels) {
  constexpr double TURN = 12 * 3.141592653589793 / 180;
  const double c = std::cos(TURN), s = std::sin(TURN);
  const std::vector<bar> bars = bar_pattern(2);
  auto turned = [&](double x0, double y0) {
    // The inner lambda copies x0 and y0, which are parameters of the outer call and end with it.
    return [=](int x, int y) {
      const double dx = x + 0.5 - x0, dy = y + 0.5 - y0;
      // Turns the offset of the pixel's centre back into the pattern's own axes, where the bars
      // are upright. An offset of (100, 0) becomes u = 97.8 and v = -20.8.
      const double u = dx * c + dy * s, v = -dx * s + dy * c;
      for (const bar& b : bars)
        if (u >= b.x && u < b.x + b.width && v >= b.y && v < b.y + b.height) return 1.0 * DARK;
      return 1.0 * LIGHT;
    };
  };
  {
    const auto taught = grey_picture(640, 480, turned(200, 60), 8, 11);
    clear_finds();
    add_find("Teach_Anchor", "Teach",
             {"200", "60", fixed(AREA_WIDTH), fixed(AREA_DEPTH), "12", "0", "0", "", "", "30",
              "Turned", "0", "1"});
    run(*taught);
  }
  write_list("Turned", {"Turned"});
  for (const auto& [x0, y0] :
       std::vector<std::pair<double, double>>{{230.4, 90.7}, {251, 122.3}, {212.6, 140}}) {
    SCOPED_TRACE(fixed(x0) + ", " + fixed(y0));
    const auto picture = grey_picture(640, 480, turned(x0, y0), 8, 12);
    // The window is turned, but the place found is compared in picture coordinates, the same ones
    // in which x0 and y0 are given.
    const mez_find* f = find_in(*picture, {"180", "20", "440", "300", "12", "0", "0", "", "", "30",
                                           "4", "Turned", "2", "0", "1"});
    EXPECT_GT(value(f, 15), 60);
    EXPECT_LE(std::fabs(value(f, 21) - x0), 2) << value(f, 21);
    EXPECT_LE(std::fabs(value(f, 22) - y0), 2) << value(f, 22);
  }
}

// The result of a search that matched nothing: score 0, the first anchor
// and its entry, the rectangle's origin, no scale.
void expect_no_match(const mez_find* f, const char* first_entry) {
  // Fits only searches with the rectangle of find_inputs, whose origin is (40, 40). Position 0 can
  // also be a real match of the first anchor, so the score of 0 is what marks the failure.
  EXPECT_EQ(f->prop_values[15], 0);
  EXPECT_EQ(f->prop_values[16], 0);
  EXPECT_EQ(std::string(f->prop_texts[17]), first_entry);
  EXPECT_EQ(f->prop_values[21], 40);
  EXPECT_EQ(f->prop_values[22], 40);
  EXPECT_EQ(f->prop_values[19], 0);
  EXPECT_EQ(f->prop_values[20], 0);
  EXPECT_EQ(f->prop_values[23], 0);
}

// An anchor whose lower quarters hold no edge: no placement scores there,
// so the refining pass forms no combined record; the stretched pattern's
// placements keep their scales of 1.0.
TEST_F(AnchorTools, AQuarterWithoutEdgesGivesNoCombinedRecord) {
  placed_pattern top = pattern(2);
  // Removes the bars that end below 160 / 2 - 8 = 72. This leaves two clear blocks above the
  // anchor's middle, so that no edge block beside a bar falls into the lower quarters.
  std::erase_if(top.bars, [](const bar& b) { return b.y + b.height > AREA_DEPTH / 2 - 8; });
  ASSERT_GE(top.bars.size(), 4u);
  teach(top, "Top_Half");
  write_list("Top", {"Top_Half"});
  placed_pattern moved = top;
  moved.x0 = 140;
  moved.y0 = 124;
  moved.stretch = 1.25;
  const auto picture = picture_of(moved, 79);
  const mez_find* f = find_in(*picture, find_inputs("Top", 4, 10));
  EXPECT_GT(value(f, 15), 0);
  // The picture is stretched by 1.25, yet the scale reads 1.0: a combined record would have
  // brought a measured scale with it.
  EXPECT_EQ(value(f, 19), 1.0);
  EXPECT_EQ(value(f, 20), 1.0);
  EXPECT_NEAR(value(f, 22), 124, 8);
  // Places of the ranking with score 0 hold no match and thus no scale to check.
  for (const anchor_match& m : anchor_ranking[0])
    EXPECT_TRUE(m.candidate.score == 0 || m.candidate.scale_y == 1.0) << m.candidate.scale_y;
}

// The signature of the picture under a rectangle, made by the engine.
std::unique_ptr<anchor_signature> captured(test_picture& picture, double x, double y,
                                           double width, double depth) {
  auto find = std::make_unique<mez_find>();
  std::memset(static_cast<void*>(find.get()), 0, sizeof(mez_find));
  int k = 0;
  for (double v : {x, y, width, depth, 0.0, 0.0, 0.0, 0.0, 0.0, 30.0})
    set_prop_real(find.get(), k++, v);
  set_find_frames(find.get());
  const image_context image = make_image_context(picture.get(), 0);
  auto record = std::make_unique<anchor_signature>();
  // No program is passed, so nothing is drawn. The record belongs to the caller and outlives the
  // picture, which is a temporary where the taught anchors are captured.
  make_anchor_signature(&image, find.get(), 0, nullptr, record.get(), 1.0f);
  return record;
}

// The rankings after a scan of the placements with and without the aids
// that search_anchors makes: the same matches in the same order, also for
// anchors lying at the rectangle's borders and windows reaching past them.
TEST_F(AnchorTools, TheSearchAidsRankAsTheLookUpsAtTheBorders) {
  ongo_trace_on = 0;
  // Bars_B at the rectangle's top-left corner, Bars_C at its bottom-right
  // one: the rectangle (40, 40) 480 x 320 holds 120 x 80 blocks, an
  // anchor 60 x 40.
  const placed_pattern corner = pattern(2, 40, 40), far_corner = pattern(3, 280, 200);
  const auto picture = grey_picture(
      640, 480, [&](int x, int y) {
        // Adding 0.5 tests the pixel's centre. One picture holds both anchors, so a single search
        // grid serves the top-left and the bottom-right border.
        return corner.dark_at(x + 0.5, y + 0.5) || far_corner.dark_at(x + 0.5, y + 0.5) ? DARK
                                                                                       : LIGHT;
      },
      8, 61);
  const auto search = captured(*picture, 40, 40, 480, 320);
  auto taught_b = captured(*picture_of(pattern(2)), 100, 100, AREA_WIDTH, AREA_DEPTH);
  auto taught_c = captured(*picture_of(pattern(3)), 100, 100, AREA_WIDTH, AREA_DEPTH);
  anchor_signature* records[2] = {taught_b.get(), taught_c.get()};

  auto search_weights = std::make_unique<anchor_weight_map>();
  make_anchor_weight_map(search.get(), search_weights.get());
  std::vector<std::unique_ptr<anchor_weight_map>> anchor_weights;
  anchor_search_aids aids;
  aids.search_weights = search_weights.get();
  for (int q = 0; q < 2; q++) {
    // The aids keep bare pointers to the maps. Each map has an allocation of its own, so a growing
    // vector moves the owners but not the maps.
    anchor_weights.push_back(std::make_unique<anchor_weight_map>());
    make_anchor_weight_map(records[q], anchor_weights.back().get());
    aids.anchor_weights[q] = anchor_weights.back().get();
  }
  // The coarse walk depends on the step and is remade for each case; the fine one has step 1
  // throughout and is made once.
  auto coarse_walk = std::make_unique<anchor_point_walk>();
  auto fine_walk = std::make_unique<anchor_point_walk>();
  make_anchor_point_walk(search.get(), 1, fine_walk.get());
  aids.walks[1] = fine_walk.get();

  auto ranked = [&](const anchor_search_aids* given, int pass, int step, long x_from, long x_to,
                    long y_from, long y_to) {
    // The scan leaves its matches in a global. Cleared first, it cannot carry matches of the run
    // before into this one.
    std::memset(static_cast<void*>(anchor_ranking), 0, sizeof anchor_ranking);
    const long by = pass == 0 ? step : 1;
    scan_anchor_positions(nullptr, nullptr, pass, search.get(), records, 0, 2, pass == 0 ? step : 1,
                          x_from, x_to, by, y_from, y_to, by, 1.0f, given);
    std::vector<anchor_match> kept;
    // Copied out, because the second run overwrites the global before the two results are
    // compared.
    for (int q = 0; q < 2; q++)
      for (const anchor_match& m : anchor_ranking[q]) kept.push_back(m);
    return kept;
  };
  // 120 - 60 = 60 and 80 - 40 = 40 blocks bound the placements. The refining cases reach 6 blocks
  // to either side of a corner, so part of the anchor's window can lie outside the search grid.
  struct scan_case {
    const char* what;
    int pass, step;
    long x_from, x_to, y_from, y_to;
  } cases[] = {
      {"coarse at step 4", 0, 4, 0, 60, 0, 40},
      {"coarse at step 3", 0, 3, 0, 60, 0, 40},
      {"refining past the top-left corner", 1, 1, -6, 6, -6, 6},
      {"refining past the bottom-right corner", 1, 1, 54, 66, 34, 46},
  };
  for (const scan_case& k : cases) {
    SCOPED_TRACE(k.what);
    make_anchor_point_walk(search.get(), k.step, coarse_walk.get());
    aids.walks[0] = coarse_walk.get();
    // Without aids the scan works by look-ups, and that run is the reference for the aided one.
    const auto by_lookups = ranked(nullptr, k.pass, k.step, k.x_from, k.x_to, k.y_from, k.y_to);
    const auto aided = ranked(&aids, k.pass, k.step, k.x_from, k.x_to, k.y_from, k.y_to);
    ASSERT_EQ(aided.size(), by_lookups.size());
    for (size_t i = 0; i < aided.size(); i++) {
      // Compared for exact equality and not within a tolerance: the aids may change how a score is
      // reached, but not the score or the order.
      const anchor_candidate &a = aided[i].candidate, &b = by_lookups[i].candidate;
      EXPECT_EQ(a.score, b.score) << i;
      EXPECT_EQ(a.column_offset, b.column_offset) << i;
      EXPECT_EQ(a.row_offset, b.row_offset) << i;
      EXPECT_EQ(a.scale_x, b.scale_x) << i;
      EXPECT_EQ(a.scale_y, b.scale_y) << i;
      for (int q = 0; q < 4; q++)
        EXPECT_EQ(a.quadrant_scores[q / 2][q % 2], b.quadrant_scores[q / 2][q % 2]) << i;
    }
    // Two empty rankings would also be equal, so this case makes sure that the anchor at the
    // corner was in fact found.
    if (k.pass == 1 && k.x_from < 0) {
      EXPECT_GT(aided[0].candidate.score, 90) << "Bars_B lies at the corner";
      EXPECT_LE(std::abs(aided[0].candidate.column_offset) + std::abs(aided[0].candidate.row_offset), 2);
    }
  }
}

TEST_F(AnchorTools, CasesOfTheSearch) {
  teach_three();
  const auto moved = picture_of(pattern(2, 140, 124), 77);
  const auto blank = grey_picture(640, 480, [](int, int) { return LIGHT; }, 8, 9);

  {
    SCOPED_TRACE("25 anchors: the first 20 are loaded and searched");
    // The picture shows the pattern of Bars_B, which stands only at positions 20 to 24. Were one
    // of those loaded it would win, so a weak match named Bars_A shows that they were cut off.
    std::vector<std::string> entries(25, "Bars_A");
    for (int k = 20; k < 25; k++) entries[k] = "Bars_B";
    write_list("Many", entries);
    trace_on tracing;
    const mez_find* f = find_in(*moved, find_inputs("Many"));
    EXPECT_EQ(anchor_cache[0].count, 20);
    EXPECT_EQ(traced_with("Names: ").size(), 20u);
    EXPECT_LT(value(f, 16), 20);
    EXPECT_EQ(text(f, 17), "Bars_A");
    EXPECT_LT(value(f, 15), 70);
  }
  {
    SCOPED_TRACE("equal scores keep the lower list position");
    // Positions 1 and 2 name the same anchor and must tie, in the coarse ranking too, so the order
    // of the list decides for 1.
    write_list("Twice", {"Bars_C", "Bars_B", "Bars_B"});
    const mez_find* f = find_in(*moved, find_inputs("Twice"));
    EXPECT_EQ(anchor_ranking[1][0].candidate.score, anchor_ranking[2][0].candidate.score);
    EXPECT_EQ(coarse_ranking[1][0].candidate.score, coarse_ranking[2][0].candidate.score);
    EXPECT_EQ(value(f, 16), 1);
  }
  write_list("Three", {"Bars_A", "Bars_B", "Bars_C"});
  {
    SCOPED_TRACE("step 0 and below count as 1");
    const mez_find* f = find_in(*moved, find_inputs("Three", 1));
    // Properties 15 to 23 are copied, because the next find_in removes the find that f points to.
    const std::vector<double> at_one(f->prop_values + 15, f->prop_values + 24);
    for (double step : {0.0, -3.0}) {
      f = find_in(*moved, find_inputs("Three", step));
      EXPECT_EQ(std::vector<double>(f->prop_values + 15, f->prop_values + 24), at_one) << step;
    }
  }
  {
    SCOPED_TRACE("camera 2 uses the cache of camera 0");
    // With the cached names wiped, a name that returns in cache 0 and stays missing in cache 1
    // shows which cache camera 2 used.
    for (anchor_slots& cache : anchor_cache)
      for (int i = 0; i < cache.count; i++) std::memset(cache.records[i], 0, sizeof(anchor_signature));
    const int count_1 = anchor_cache[1].count;
    const mez_find* f = find_in(*moved, find_inputs("Three", 4, 2, 2));
    EXPECT_EQ(value(f, 16), 1);
    EXPECT_STREQ(anchor_cache[0].records[2]->anchor_name, "Bars_C");
    EXPECT_EQ(anchor_cache[1].count, count_1);
    for (int i = 0; i < count_1; i++) EXPECT_EQ(anchor_cache[1].records[i]->anchor_name[0], 0);
  }
  {
    SCOPED_TRACE("a slip that makes half negative refines nothing");
    expect_no_match(find_in(*moved, find_inputs("Three", 4, -3)), "Bars_A");
  }
  {
    SCOPED_TRACE("no placement scores above 0");
    expect_no_match(find_in(*blank, find_inputs("Three")), "Bars_A");
  }
  {
    SCOPED_TRACE("an anchor as wide as the rectangle has no placements");
    // 60 blocks of rectangle less 60 of anchor leave a range of 0, and that holds no placement,
    // not even the one that would fit exactly.
    const mez_find* f = find_in(*moved, find_inputs("Three", 4, 2, 0, AREA_WIDTH));
    expect_no_match(f, "Bars_A");
  }
  {
    SCOPED_TRACE("FA_RZ keeps its text, its value reads 0");
    // find_in adds and runs in one go, so its steps are written out here to plant values between
    // them.
    clear_finds();
    add_find("Find_Anchor", "Anchor", find_inputs("Three"));
    str_set(find_at(0)->prop_texts[18], "kept", MEZ_TEXT_SIZE);
    find_at(0)->prop_values[18] = 7;
    run(*moved);
    EXPECT_EQ(text(find_at(0), 18), "kept");
    EXPECT_EQ(value(find_at(0), 18), 0);
  }
  {
    SCOPED_TRACE("a negative count: the no-match results without name, label or marks");
    // A negative count still writes numbers, unlike the count of 0 in the last case. The text
    // planted below shows that the name is left as it was.
    write_list("Negative", {}, "-2");
    clear_finds();
    add_find("Find_Anchor", "Anchor", find_inputs("Negative"), "FA");
    str_set(find_at(0)->prop_texts[17], "before", MEZ_TEXT_SIZE);
    amez_shown_num = 0;
    program.display_flags = MEZ_DISPLAY_EDGE_DOTS;
    TRChart chart(nullptr);
    program.chart = &chart;
    run(*moved);
    program.chart = nullptr;
    // With -1 no find index is the shown one for the cases after this.
    amez_shown_num = -1;
    const mez_find* f = find_at(0);
    EXPECT_EQ(text(f, 17), "before");
    EXPECT_EQ(value(f, 15), 0);
    EXPECT_EQ(value(f, 21), 40);
    EXPECT_EQ(value(f, 19), 0);
    for (const std::string& t : chart_texts(chart)) EXPECT_EQ(t.find("FA "), std::string::npos) << t;
    // The frame's origin is the only red mark; the anchor's are 2 x 2.
    for (const graphic_mark& m : all_marks())
      EXPECT_FALSE(m.mark_colour == 0x0000FF && m.x2 == 2) << m.x1 << "," << m.y1;
  }
  {
    SCOPED_TRACE("a count of 0, an unknown list or none: nothing captured or written");
    write_list("None", {}, "0");
    for (const char* list : {"None", "Unknown", ""}) {
      clear_finds();
      add_find("Find_Anchor", "Anchor", find_inputs(list));
      run(*moved);
      EXPECT_STREQ(find_at(0)->prop_texts[15], "") << list;
      EXPECT_STREQ(find_at(0)->prop_texts[18], "") << list;
    }
  }
}

TEST_F(AnchorTools, TheCacheReadsOnlyTheSlotsWhoseNamesChanged) {
  teach_three();
  write_list("Pair_1", {"Bars_A", "Bars_B"});
  write_list("Pair_2", {"Bars_A", "Bars_C"});
  const auto moved = picture_of(pattern(2, 140, 124), 77);
  // Made after the teaching, so that the files opened for it are not counted.
  open_counter opened(anchor_folder);
  find_in(*moved, find_inputs("Pair_1"));
  EXPECT_EQ(opened.opens(), 2);
  find_in(*moved, find_inputs("Pair_1"));
  EXPECT_EQ(opened.opens(), 0);
  const mez_find* f = find_in(*moved, find_inputs("Pair_2"));
  // Slot 0 keeps Bars_A and only slot 1 changes to Bars_C, hence one open. Going back to Pair_1
  // costs one again, as a slot holds a single anchor.
  EXPECT_EQ(opened.opens(), 1);
  EXPECT_EQ(text(f, 17), "Bars_A");
  f = find_in(*moved, find_inputs("Pair_1"));
  EXPECT_EQ(opened.opens(), 1);
  EXPECT_EQ(text(f, 17), "Bars_B");

  // A teach of an anchor in the cache refreshes its slot: the next search
  // uses the new anchor (now as good as its neighbour, and the lower
  // position wins) without reading a file.
  EXPECT_LT(anchor_ranking[0][0].candidate.score, 90);
  teach(pattern(2), "Bars_A");
  // Discards the opens made by the teach, so that the zero below speaks for the search alone.
  opened.opens();
  f = find_in(*moved, find_inputs("Pair_1"));
  EXPECT_EQ(opened.opens(), 0);
  EXPECT_EQ(text(f, 17), "Bars_A");
  EXPECT_GT(value(f, 15), 90);
  // Another camera's teach leaves this cache alone.
  teach(pattern(3), "Bars_A", 1);
  opened.opens();
  // Camera 0 still matches with pattern 2, although Bars_A was last taught from pattern 3: the
  // name in the slot is the same, so no file is read again.
  f = find_in(*moved, find_inputs("Pair_1"));
  EXPECT_EQ(opened.opens(), 0);
  EXPECT_EQ(text(f, 17), "Bars_A");
}

TEST_F(AnchorTools, BrokenFilesHoldNoAnchorAndAreTraced) {
  teach(pattern(2), "Bars_B");
  const auto good = read_bytes(anchor_folder / "Bars_B.DAT");
  const auto moved = picture_of(pattern(2, 140, 124), 77);
  write_list("Broken", {"Bad"});
  // A good anchor in the slot first: a slot keeps nothing of it when its
  // file goes missing (the first case of the table).
  write_bytes(anchor_folder / "Bad.DAT", good);
  EXPECT_GT(value(find_in(*moved, find_inputs("Broken")), 15), 90);
  for (const bad_file& bad : bad_files()) {
    SCOPED_TRACE(bad.what);
    const auto bytes = bad.make(good);
    fs::remove(anchor_folder / "Bad.DAT");
    // Empty bytes stand for a missing file: the old one is removed and none takes its place.
    if (!bytes.empty()) write_bytes(anchor_folder / "Bad.DAT", bytes);
    trace_on tracing;
    const mez_find* f = find_in(*moved, find_inputs("Broken"));
    EXPECT_EQ(value(f, 15), 0) << "never matches";
    const auto traced = traced_with("Anchor File Out Of Bounds");
    ASSERT_EQ(traced.size(), bad.out_of_bounds ? 1u : 0u);
    const anchor_signature* slot = anchor_cache[0].records[0];
    if (bad.out_of_bounds) {
      EXPECT_NE(traced[0].find((anchor_folder / "Bad.DAT").string()), std::string::npos);
      const auto* raw = reinterpret_cast<const unsigned char*>(slot);
      // A record found out of bounds is zeroed as a whole, so no field of the anchor held before
      // is left to match.
      EXPECT_TRUE(std::all_of(raw, raw + sizeof *slot, [](unsigned char c) { return c == 0; }));
    }
    // Checked for the files within bounds too, since a row of the record's arrays has room for 300
    // blocks.
    EXPECT_LE(slot->grid_columns, SIGNATURE_BLOCKS);
  }
  // A short file fills only its first bytes of a record.
  teach(pattern(3), "Bars_C");
  const auto other = read_bytes(anchor_folder / "Bars_C.DAT");
  auto record = std::make_unique<anchor_signature>();
  // Starting from the bytes of Bars_C makes visible what the load replaces: the first 1000 bytes
  // turn into those of Bars_B and the rest stay.
  std::memcpy(record.get(), other.data(), sizeof *record);
  write_bytes(anchor_folder / "Short.DAT", std::vector<unsigned char>(good.begin(), good.begin() + 1000));
  load_anchor_picture("Short", record.get());
  const auto* raw = reinterpret_cast<const unsigned char*>(record.get());
  EXPECT_EQ(std::memcmp(raw, good.data(), 1000), 0);
  EXPECT_EQ(std::memcmp(raw + 1000, other.data() + 1000, sizeof *record - 1000), 0);
}

TEST_F(AnchorTools, NamesThatLeaveTheAnchorFolderAreRefused) {
  const auto picture = picture_of(pattern(1));
  const fs::path outside = anchor_folder.parent_path();
  // The names hold a separator of either kind, a drive prefix or the parent folder. Both ways to a
  // file are tried, the save of a teach and load_anchor_picture.
  for (const char* name : {"../Escaped", "a/b", "a\\b", "..", "C:Anchor", "c:", "/tmp/abs"}) {
    SCOPED_TRACE(name);
    trace_on tracing;
    clear_finds();
    add_find("Teach_Anchor", "Teach", teach_inputs(name));
    run(*picture);
    EXPECT_EQ(traced_with("Anchor Name Refused").size(), 1u);
    EXPECT_TRUE(traced_with("Save ").empty());
    auto record = std::make_unique<anchor_signature>();
    // Four bytes of 0x33 read as the number 0x33333333, so an untouched column count shows that
    // nothing was copied in.
    std::memset(record.get(), 0x33, sizeof *record);
    load_anchor_picture(name, record.get());
    EXPECT_TRUE(traced_with("Load ").empty());
    EXPECT_EQ(record->grid_columns, 0x33333333) << "nothing read";
  }
  EXPECT_TRUE(fs::is_empty(anchor_folder));
  EXPECT_FALSE(fs::exists(outside / "Escaped.DAT"));
}

// The exit sequence's program teaches nothing: a Teach_Anchor row left in
// it keeps the anchor file as the editor taught it, lot after lot.
TEST_F(AnchorTools, AProductionRunDoesNotRewriteTheAnchorFile) {
  teach(pattern(1), "Bars_A");
  const auto taught = read_bytes(anchor_folder / "Bars_A.DAT");
  // Another pattern than the one taught, so that a save would change the bytes of the file.
  const auto picture = picture_of(pattern(2, 140, 124), 77);
  trace_on tracing;
  clear_finds();
  add_find("Teach_Anchor", "Teach", teach_inputs("Bars_A"));
  // The flag makes this a production run. It is cleared again before the last teach, which has to
  // save.
  program.flags = MEZ_EXIT_PROGRAM;
  run(*picture);
  program.flags = 0;
  EXPECT_EQ(read_bytes(anchor_folder / "Bars_A.DAT"), taught);
  EXPECT_TRUE(traced_with("Save ").empty());
  EXPECT_EQ(traced_with("Anchor Not Taught In Production").size(), 1u);
  teach(pattern(2, 140, 124), "Bars_A");
  EXPECT_NE(read_bytes(anchor_folder / "Bars_A.DAT"), taught) << "the editor's teach still saves";
}

TEST_F(AnchorTools, ASaveThatFailsKeepsTheOldFileAndStillRefreshesTheCache) {
  teach_three();
  write_list("One", {"Bars_A"});
  const auto moved = picture_of(pattern(2, 140, 124), 77);
  // Brings Bars_A into the cache first, so that there is a slot for the failing teach to refresh.
  find_in(*moved, find_inputs("One"));
  const auto before = read_bytes(anchor_folder / "Bars_A.DAT");
  // The file the save writes beside the anchor file cannot be made (a
  // folder stands in its place): the old file stays whole.
  const fs::path beside = anchor_folder / ("Bars_A.DAT." + std::to_string(getpid()) + ".part");
  fs::create_directory(beside);
  trace_on tracing;
  teach(pattern(2), "Bars_A");
  fs::remove(beside);
  EXPECT_EQ(traced_with("Anchor Not Saved").size(), 1u);
  EXPECT_EQ(read_bytes(anchor_folder / "Bars_A.DAT"), before);
  EXPECT_EQ(fs::file_size(anchor_folder / "Bars_A.DAT"), 826100u);
  // The file still holds pattern 1, so a score over 90 on a picture of pattern 2 can only come
  // from the record in memory.
  const mez_find* f = find_in(*moved, find_inputs("One"));
  EXPECT_GT(value(f, 15), 90) << "the cache holds the new anchor";
}

// The demo's exit program on its own picture: its Teach_Anchor find
// captures the piece's edge without saving, its Find_Anchor find finds the
// demo's anchor, taught from that place, where it was taught.
TEST_F(AnchorTools, TheDemosExitProgramFindsItsAnchor) {
  register_mezure_group();
  const fs::path demo = fs::path(TEST_FIXTURES) / ".." / ".." / "demo" / "APP_DATA" /
                        "Applications" / "Demo_Pall";
  sAny_Group* mezures = store_group(GRP_MEZURE);
  // The fixture restores the anchor and list folders but not this one, so the test keeps the path
  // and puts it back itself at the end.
  const std::string saved_mezures = mezures->folder;
  str_set(mezures->folder, (demo / "Mezures").c_str(), GROUP_FOLDER_SIZE);
  load_group_items(mezures, GRP_MEZURE);
  str_set(anchors->folder, (demo / "Anchors").c_str(), GROUP_FOLDER_SIZE);
  str_set(lists->folder, (demo / "List_of_Anchors").c_str(), GROUP_FOLDER_SIZE);
  load_group_items(lists, GRP_LIST_OF_ANCHORS);
  sUser* item = get_item_by_name(GRP_MEZURE, "Exit_Program");
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(load_picture_file(nullptr, (demo / "Mezures" / "Exit_Program.bmp").c_str()), 0);
  build_measurement_program(&program, nullptr, 0, item);
  // Taken before the run and compared after it: an equal write time shows that the demo's anchor
  // file was left alone.
  const auto written = fs::last_write_time(demo / "Anchors" / "Edge_Corner.DAT");
  run_measurement_program(0, &edit_picture, &program);
  // The find is looked up by its name, since the exit program holds a teach beside it.
  const mez_find* found = nullptr;
  for (int i = 0; i < num_in_buffer(&program.finds); i++)
    if (std::strcmp(find_at(i)->name, "Anchor") == 0) found = find_at(i);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->error_text, "");
  EXPECT_EQ(text(found, 17), "Edge_Corner");
  EXPECT_GT(value(found, 15), 60);
  EXPECT_NEAR(value(found, 21), 120, 4);
  EXPECT_NEAR(value(found, 22), 100, 4);
  EXPECT_NEAR(value(found, 19), 1.0, 0.05);
  EXPECT_EQ(fs::last_write_time(demo / "Anchors" / "Edge_Corner.DAT"), written)
      << "the unnamed Teach_Anchor saves nothing";
  str_set(mezures->folder, saved_mezures.c_str(), GROUP_FOLDER_SIZE);
  load_group_items(mezures, GRP_MEZURE);
}

// Whether the whole-number text is empty: the find wrote no result there.
bool unwritten(const mez_find* f, int k) { return f->prop_texts[k][0] == 0; }

// In a process of its own (the buffers are made once): the buffers or the
// cache's slots cannot be had.
TEST_F(AnchorTools, WithoutMemoryForItsRecordsTheSearchWritesNoResult) {
  // In this style the child starts the test binary afresh and repeats the test up to its death
  // statement, so no buffer is left over from earlier tests. A plain fork would take over the
  // buffers the process already has.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  teach_three();
  write_list("One", {"Bars_B"});
  write_list("Three", {"Bars_A", "Bars_B", "Bars_C"});
  const auto moved = picture_of(pattern(2, 140, 124), 77);
  auto run_out_of_memory = [&] {
    trace_on tracing;
    // Set in the child only, so the parent's allocations go on working.
    refuse_records = true;
    // No search buffer yet.
    const bool first = unwritten(find_in(*moved, find_inputs("One")), 15) &&
                       traced_with("Anchor Memory Error").size() == 1;
    // _Exit ends the child without destructors or exit handlers, and its code carries the outcome
    // to EXPECT_EXIT in the parent.
    std::_Exit(first ? 0 : 1);
  };
  EXPECT_EXIT(run_out_of_memory(), ::testing::ExitedWithCode(0), "");
  // With the search buffer made before, the cache cannot grow to three.
  auto cache_out_of_memory = [&] {
    // This search makes the buffer and a cache of one slot. The next one needs three slots, so the
    // refusal hits the cache and not the buffer, and the count has to stay at 1.
    find_in(*moved, find_inputs("One"));
    trace_on tracing;
    refuse_records = true;
    const bool none = unwritten(find_in(*moved, find_inputs("Three")), 15) &&
                      traced_with("Anchor Cache Memory Error").size() == 1 &&
                      anchor_cache[0].count == 1;
    std::_Exit(none ? 0 : 1);
  };
  EXPECT_EXIT(cache_out_of_memory(), ::testing::ExitedWithCode(0), "");
}

TEST_F(AnchorTools, WithoutMemoryForItsBufferTheTeachWritesNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto picture = picture_of(pattern(1));
  // The teach has to give up before it saves: success needs both a missing file and a single
  // memory error in the trace.
  auto run_out_of_memory = [&] {
    trace_on tracing;
    refuse_records = true;
    clear_finds();
    add_find("Teach_Anchor", "Teach", teach_inputs("Bars_D"));
    run(*picture);
    const bool none = !fs::exists(anchor_folder / "Bars_D.DAT") &&
                      traced_with("Anchor Memory Error").size() == 1;
    std::_Exit(none ? 0 : 1);
  };
  EXPECT_EXIT(run_out_of_memory(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
