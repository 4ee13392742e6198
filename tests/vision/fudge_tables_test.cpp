/*
 * Checks the loading of correction tables from .DAT files, the search for the nearest entry and
 * the window that shows a table. A test writes a file into its own folder, loads it by name into
 * the global fudge_entries and then queries that buffer. Each load replaces the previous table, so
 * queries refer to the one loaded last. The window test goes through the same path, with the
 * table's name taken from an item.
 */
#include "app/vision/fudge_tables.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/shell/trace.h"
#include "app/store/store_groups.h"
#include "shared/text_utils.h"
#include "tests/vcl/offscreen_app.h"

namespace {

namespace fs = std::filesystem;

// The Calibration group's folder in a temporary folder of the test's own.
class FudgeTables : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/fudge_tables_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    sAny_Group* calibration = store_group(GRP_CALIBRATION);
    ASSERT_NE(calibration, nullptr);
    str_set(calibration->folder, folder.c_str(), GROUP_FOLDER_SIZE);
    make_fudge_things();
  }
  void TearDown() override { fs::remove_all(folder); }
  void write_table(const char* name, const std::string& text) {
    // The stream is a temporary that closes at the end of the statement, so the text is written
    // out before a test loads the file.
    std::ofstream(folder + "/" + name + ".DAT") << text;
  }
  static fudge_entry* entry(int i) {
    return static_cast<fudge_entry*>(position_in_buffer(&fudge_entries, i));
  }
  std::string folder;
};

TEST_F(FudgeTables, LinesBecomeEntriesAndOnlyTheFirst100Load) {
  std::string text = "[10,0.5][20,-0.25]\n7,1.5\n\n";
  // Three lines precede the loop, so the line for key i becomes entry i. The file has 120 lines,
  // and the last one kept is entry 99 with key 99.
  for (int i = 3; i < 120; i++) text += "[" + std::to_string(i) + ",1][1,2]\n";
  write_table("big", text);
  load_fudge_table("big");
  ASSERT_EQ(num_in_buffer(&fudge_entries), 100);
  const fudge_entry* first = entry(0);
  EXPECT_EQ(first->key_0, 10);
  EXPECT_EQ(first->correction_0, 0.5);
  EXPECT_EQ(first->key_1, 20);
  EXPECT_EQ(first->correction_1, -0.25);
  EXPECT_EQ(first->in_use_0, 1);
  EXPECT_EQ(first->in_use_1, 1);
  // Without brackets only the first key and correction.
  EXPECT_EQ(entry(1)->key_0, 7);
  EXPECT_EQ(entry(1)->correction_0, 1.5);
  EXPECT_EQ(entry(1)->in_use_0, 1);
  EXPECT_EQ(entry(1)->in_use_1, 0);
  // An empty line is an entry holding no key.
  EXPECT_EQ(entry(2)->in_use_0, 0);
  EXPECT_EQ(entry(99)->key_0, 99);
}

TEST_F(FudgeTables, AMissingFileGivesAnEmptyTable) {
  // A table is loaded first, so the count falling from 1 to 0 shows that a failed load drops the
  // old entries.
  write_table("some", "[1,1][1,1]\n");
  load_fudge_table("some");
  ASSERT_EQ(num_in_buffer(&fudge_entries), 1);
  load_fudge_table("missing");
  EXPECT_EQ(num_in_buffer(&fudge_entries), 0);
  fudge_entry query{};
  EXPECT_EQ(nearest_fudge_entry(&query), nullptr);
  load_fudge_table("../outside");
  EXPECT_EQ(num_in_buffer(&fudge_entries), 0);
}

TEST_F(FudgeTables, TheNearestEntryCountsTheKeysALineHolds) {
  write_table("near", "[10,1][10,2]\n[20,3][10,4]\n[30,5]\n[20,6][10,7]\n");
  load_fudge_table("near");
  struct Case {
    double key_0, key_1;
    double correction_0;
  } cases[] = {
      {11, 10, 1},  // nearest by both keys
      {19, 10, 3},  // equal distance to lines 2 and 4: the older
      {15, 10, 1},  // equal distance to lines 1 and 2: the older
      {29, 0, 5},   // line 3 counts its first key only
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.key_0 << ", " << k.key_1);
    fudge_entry query{};
    query.key_0 = k.key_0;
    query.key_1 = k.key_1;
    const fudge_entry* nearest = nearest_fudge_entry(&query);
    ASSERT_NE(nearest, nullptr);
    EXPECT_EQ(nearest->correction_0, k.correction_0);
  }
}

// An unknown name gives -1, while a number outside the list gives a null name, so callers have to
// test for different values.
TEST_F(FudgeTables, ThingsAreFoundIgnoringCase) {
  EXPECT_EQ(find_fudge_thing("tip"), 0);
  EXPECT_EQ(find_fudge_thing("BTNK"), 1);
  EXPECT_EQ(find_fudge_thing("Btnk"), 1);
  EXPECT_EQ(find_fudge_thing("nose"), -1);
  EXPECT_STREQ(fudge_thing_name(0), "TIP");
  EXPECT_EQ(fudge_thing_name(2), nullptr);
  EXPECT_EQ(fudge_thing_name(-1), nullptr);
}

TEST_F(FudgeTables, TheWindowShowsTheTableAndItsSurface) {
  ensure_application();
  write_table("plate", "[10,0.5][20,1]\n[60,2.5][80,3]\n[40,1.5][50,2]\n");
  sUser item{};
  str_set(item.Name, "plate", ITEM_TEXT_SIZE);
  // Both buttons return 0, so the return value does not tell whether a window opened; form_fudge
  // does.
  EXPECT_EQ(Fudge_Tables_Gui_FN("Other:", 0x80, &item), 0);
  EXPECT_EQ(form_fudge, nullptr) << "only the Edit button opens the window";
  EXPECT_EQ(Fudge_Tables_Gui_FN("Edit:", 0x80, &item), 0);
  ASSERT_NE(form_fudge, nullptr);
  EXPECT_TRUE(form_fudge->Visible);
  TAdvStringGrid* grid = form_fudge->log_grid;
  // One header row plus three entries. Cells takes the column first: columns 0 to 3 hold first
  // key, first correction, second key and second correction.
  EXPECT_EQ(grid->RowCount, 4);
  EXPECT_EQ(std::string(to_text(grid->Cells[0][2])), "60");
  EXPECT_EQ(std::string(to_text(grid->Cells[1][2])), "2.5");
  EXPECT_EQ(std::string(to_text(grid->Cells[3][3])), "2");
  TPlot3D* plot = form_fudge->Plot3D1;
  // The surface has 100 cells each way although the largest keys are 60 and 80, and the empty
  // table below gets the same size.
  ASSERT_EQ(plot->GridColumns(), 100);
  ASSERT_EQ(plot->GridRows(), 100);
  // Cell (i, j) holds the correction nearest to keys (i + 1, j + 1).
  EXPECT_EQ(plot->Height(9, 19), 0.5);
  EXPECT_EQ(plot->Height(59, 79), 2.5);
  EXPECT_EQ(plot->Height(39, 49), 1.5);
  // This cell stands for keys (100, 100), beyond all entries, and takes the correction of the
  // nearest one, (60, 80).
  EXPECT_EQ(plot->Height(99, 99), 2.5);
  run_for(100);
  save_grab(form_fudge->widget(), "fudge_table_window");

  // An empty table: the header row only and a flat surface.
  write_table("empty", "");
  str_set(item.Name, "empty", ITEM_TEXT_SIZE);
  // The grid and plot pointers come from the first opening, so these checks rely on the same
  // window being filled again.
  show_fudge_table(&item);
  EXPECT_EQ(grid->RowCount, 1);
  EXPECT_EQ(plot->GridColumns(), 100);
  EXPECT_EQ(plot->Height(50, 50), 0);

  // A key far beyond the limit is cut at the limit.
  write_table("wide", "[1000000000,1][5,2]\n");
  str_set(item.Name, "wide", ITEM_TEXT_SIZE);
  show_fudge_table(&item);
  EXPECT_EQ(plot->GridColumns(), FUDGE_SURFACE_LIMIT);
  EXPECT_EQ(plot->GridRows(), 100);
}

}  // namespace
