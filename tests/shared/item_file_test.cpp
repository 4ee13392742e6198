/*
 * Checks that an item saved as a text file has the expected layout, reads back the same, and
 * replaces an existing file only when it should. A test describes a group's fields, fills an
 * item's slots, table rows and sub-tables, calls Save_Any_Item and then inspects the file or loads
 * it with read_item_back. Warnings from the host callbacks collect in one file-wide list. Fields
 * must be set with use_fields before fillin_empty_obj, which lays out the slots from them.
 */
#include "shared/item_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shared/host_callbacks.h"
#include "shared/section_reader.h"
#include "tests/shared/item_read_back.h"
#include "tests/run_folder.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> warnings;
float version = 1.7185f;
char user[32] = "Anna";

// A file that can't be opened gives an empty string, so a missing file shows up as a failed text
// comparison.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

sTitles field(const char* key, int type = 0, void* options = nullptr, int count = 0,
              sRepeat_Rule* repeat = nullptr) {
  return sTitles{key, key, "", repeat, type, 0, options, count};
}

std::unique_ptr<sUser> new_item() { return std::make_unique<sUser>(); }

// Frees the rows and sub-tables a test gave an item (the store keeps them for
// the process's life; a test's own items are given up at its end).
void release_rows(sUser* item) {
  for (int i = 0; i < item->params.count; i++) {
    s1P* slot = static_cast<s1P*>(position_in_buffer(&item->params, i));
    // A slot without sub-tables has no roots data and is skipped. The rows go first, because the
    // branches that point to them lie in the roots buffer freed next.
    for (int b = 0; slot->roots.data && b < slot->roots.count; b++)
      release_buffer(&static_cast<sRoot_Branch*>(position_in_buffer(&slot->roots, b))->rows);
    release_buffer(&slot->roots);
    release_buffer(&slot->blines);
  }
}

sBLine row_of(const std::vector<std::string>& cells) {
  sBLine row;
  zero_bline(&row);
  for (size_t c = 0; c < cells.size(); c++) add_twig_to_bline(&row, static_cast<int>(c), cells[c].c_str());
  return row;
}

// The buffer record is taken by value, which gives position_in_buffer a non-const pointer even
// when the caller's slot is const; the rows themselves are not copied.
std::vector<std::string> cells_of(S0buffer rows, int r, int count) {
  std::vector<std::string> cells;
  const sBLine* row = static_cast<sBLine*>(position_in_buffer(&rows, r));
  for (int c = 0; c < count; c++) cells.emplace_back(bline_cell(row, c));
  return cells;
}

// Gives a test an empty folder of its own and a group that saves beneath it; TearDown puts the
// global reader and callbacks back.
class ItemFile : public ::testing::Test {
 protected:
  void SetUp() override {
    warnings.clear();
    dir_ = run_folder() / "item_file_test" /
           (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    group_ = sAny_Group{};
    // Only the path is set; the folder is not created, so the first save has to make it.
    std::snprintf(group_.folder, sizeof group_.folder, "%s/Robots", dir_.c_str());
    host(true, true);
    // No section read before: a sub-table filled from the reader finds no
    // rows of a file a case before read.
    reader_before_ = Vorder;
    Vorder = nullptr;
  }
  void TearDown() override {
    Vorder = reader_before_;
    store_zero_functions(cKey_Base{});
    fs::remove_all(dir_);
  }
  // Stores a fresh record with the warning callback set either way. A false argument leaves that
  // pointer null, and a save then omits the Setup_Version or Setup_By line.
  void host(bool with_version, bool with_user) {
    cKey_Base keys{};
    keys.warn = [](const char* m, const char* d) { warnings.push_back(std::string(m) + " " + d); };
    keys.program_version = with_version ? &version : nullptr;
    keys.user_name = with_user ? user : nullptr;
    store_zero_functions(keys);
  }
  // The group keeps only a pointer, so the list is moved into a member that lives as long as the
  // group; calling this again points the group at the new list.
  void use_fields(std::vector<sTitles> fields) {
    fields_ = std::move(fields);
    group_.fields = fields_.data();
    group_.field_count = static_cast<int>(fields_.size());
  }
  fs::path file(const char* name) const { return fs::path(group_.folder) / (std::string(name) + ".txt"); }

  fs::path dir_;
  sAny_Group group_{};
  std::vector<sTitles> fields_;
  order_init* reader_before_ = nullptr;
};

TEST_F(ItemFile, PlainItemGivesExactlyItsLines) {
  use_fields({field("Robot_Title:"), field("Speed:")});
  auto item = new_item();
  // The two blanks in the name matter: both the Name line and the file name must come out as Robot
  // 1, with one blank.
  fillin_empty_obj(&group_, 2, item.get(), "Robot  1");
  item->Obj_ID = 7;
  std::strcpy(item->Notes, "first robot");
  std::strcpy(item->param_slots[0].value, "Left arm");
  ASSERT_EQ(Save_Any_Item(&group_, item.get()), 0);  // the group folder is made
  // Compared byte for byte, blanks included: two follow Name: but one follows Notes:, and a field
  // without a value keeps its line.
  const std::string expected = "-{" + std::string(53, '-') +
                               "\nName:  Robot 1\nSetup_Version:  1.7185\nSetup_By:  Anna\n"
                               "Obj_ID:  7\nNotes: first robot\nRobot_Title: Left arm\nSpeed: \n-}" +
                               std::string(53, '-') + "\n\n";
  EXPECT_EQ(slurp(file("Robot 1")), expected);
  EXPECT_TRUE(warnings.empty());

  host(false, false);
  ASSERT_EQ(Save_Any_Item(&group_, item.get()), 0);
  const std::string text = slurp(file("Robot 1"));
  EXPECT_EQ(text.find("Setup_Version:"), std::string::npos);
  EXPECT_EQ(text.find("Setup_By:"), std::string::npos);
  EXPECT_NE(text.find("Obj_ID:  7\n"), std::string::npos);
  for (const auto& entry : fs::directory_iterator(group_.folder))
    EXPECT_EQ(entry.path().filename(), "Robot 1.txt");  // no temporary file left
}

TEST_F(ItemFile, TableBlockAndSubTableSections) {
  sTitles sub_columns[] = {field("X."), field("Y.")};
  sTitles columns[] = {field("A."), field("B."), field("Places:", TYPE_TABLE, sub_columns, 2)};
  use_fields({field("Layers:", TYPE_TABLE, columns, 3), field("Empty:", TYPE_TABLE, columns, 3)});
  auto item = new_item();
  fillin_empty_obj(&group_, 2, item.get(), "P");
  sBLine r1 = row_of({"x", "y", "z"});
  sBLine r2 = row_of({"1", "", "3"});
  add_bline(&item->param_slots[0], &r1);
  add_bline(&item->param_slots[0], &r2);
  fill_root_branch("9", &group_, &columns[2], &item->param_slots[0]);  // an empty sub-table
  sRoot_Branch* branch = static_cast<sRoot_Branch*>(position_in_buffer(&item->param_slots[0].roots, 0));
  sBLine place = row_of({"10", "20"});
  make_room_and_add_to_buffer(&branch->rows, &place);
  ASSERT_EQ(Save_Any_Item(&group_, item.get()), 0);
  // Rules inside a table are 52 dashes, one fewer than in the item's opening and closing lines.
  const std::string rule(52, '-');
  // The heading line swaps the colons, so Places: appears as Places. and Layers: as Layers; and an
  // empty cell leaves two blanks between bars. A table without rows gives its key line alone, with
  // no heading or rules.
  const std::string expected_block = "Layers: \n" + rule + "\nLayers; A. B. Places. \n" + rule +
                                     "\nx | y | z | \n1 |  | 3 | \n" + rule + "\nEmpty: \n-}";
  const std::string text = slurp(file("P"));
  EXPECT_NE(text.find(expected_block), std::string::npos) << text;
  // A sub-table gets a block of its own that names the parent field and the ID given to
  // fill_root_branch, here 9. Its heading repeats the parent's name with the sub-table's columns.
  const std::string expected_branch = "-{B" + std::string(52, '-') + "\nBranch: Layers\nID: 9\n" +
                                      rule + "\nLayers; X. Y. \n" + rule + "\n10 | 20 | \n" + rule +
                                      "\n-}" + std::string(53, '-') + "\n";
  EXPECT_NE(text.find(expected_branch), std::string::npos) << text;
}

// A fixture group with plain, repeated and table fields and sub-tables.
class ItemRoundTrip : public ItemFile {
 protected:
  void SetUp() override {
    ItemFile::SetUp();
    use_fields({field("Name_Tag:"), field("Sides:"),
                field("Side_Len:", 0, nullptr, 0, &sides_rule_),
                field("Layers:", TYPE_TABLE, columns_, 3), field("After:"),
                field("Unused:", TYPE_TABLE, columns_, 3)});
  }
  // columns_ refers to this array by address, and the group's fields to columns_, so both are
  // members that outlive the calls using them.
  sTitles sub_columns_[2] = {field("X."), field("Y.")};
  sTitles columns_[3] = {field("Layer."), field("Thing."),
                         field("Places.", TYPE_TABLE, sub_columns_, 2)};
  // Ties the number of Side_Len: slots to the value of Sides:; in the next test 2,3 stands for 2 +
  // 3 = 5 slots.
  sRepeat_Rule sides_rule_{"Sides:", "#", ""};
};

TEST_F(ItemRoundTrip, FixtureItemReadsBackWhole) {
  auto item = new_item();
  fillin_empty_obj(&group_, 4, item.get(), "Pattern A");
  // The item as the loader makes it: Sides 2,3 gives five numbered slots.
  item->params.count = 0;
  item->params.write_index = 0;
  s1P slot{};
  // Clears the whole slot first, so no buffer of the slot before is carried along, and returns the
  // stored slot, not the local one, so rows can be added to it later. The title number is the
  // field's place in use_fields, shared by the five Side_Len slots.
  auto put = [&](const char* key, const char* value, int title, int nth = 1) {
    std::memset(static_cast<void*>(&slot), 0, sizeof slot);
    std::strcpy(slot.key, key);
    std::strcpy(slot.value, value);
    slot.title_index = title;
    slot.nth = nth;
    slot.group_index = 4;
    return static_cast<s1P*>(put_to_buffer(&item->params, &slot));
  };
  put("Name_Tag:", "PLC 12 'quoted  text'", 0);
  put("Sides:", "2,3", 1);
  for (int m = 1; m <= 5; m++)
    put(("Side_Len[" + std::to_string(m) + "]:").c_str(), std::to_string(100 * m).c_str(), 2, m);
  s1P* layers = put("Layers:", "", 3);
  for (int r = 0; r < 450; r++) {
    sBLine row = row_of({std::to_string(r + 1), r % 2 ? "Box \xc3\xa9t\xc3\xa9" : "", "p"});
    add_bline(layers, &row);
  }
  // IDs 1 to 3 get 4, 5 and 6 rows, so mixed-up branches show by their row counts.
  for (int b = 0; b < 3; b++) {
    fill_root_branch(std::to_string(b + 1).c_str(), &group_, &columns_[2], layers);
    sRoot_Branch* branch = static_cast<sRoot_Branch*>(position_in_buffer(&layers->roots, b));
    for (int r = 0; r < 4 + b; r++) {
      sBLine row = row_of({std::to_string(b), std::to_string(r)});
      make_room_and_add_to_buffer(&branch->rows, &row);
    }
  }
  put("After:", "after the table", 4);
  put("Unused:", "", 5);
  item->Obj_ID = 33;
  std::strcpy(item->Notes, "n1 n2");

  ASSERT_EQ(Save_Any_Item(&group_, item.get()), 0);
  auto back = new_item();
  ASSERT_EQ(read_item_back(&group_, 4, file("Pattern A").c_str(), back.get()), 0);

  EXPECT_EQ(back->Obj_ID, 33);
  EXPECT_STREQ(back->Notes, "n1 n2");
  EXPECT_STREQ(back->Setup_By, "Anna");
  EXPECT_NEAR(back->Setup_Version, 1.7185, 1e-4);
  ASSERT_EQ(back->params.count, item->params.count);
  for (int i = 0; i < item->params.count; i++) {
    const s1P* a = static_cast<s1P*>(position_in_buffer(&item->params, i));
    const s1P* b = static_cast<s1P*>(position_in_buffer(&back->params, i));
    EXPECT_STREQ(a->key, b->key);
    EXPECT_STREQ(a->value, b->value) << a->key;
    EXPECT_EQ(a->blines.count, b->blines.count) << a->key;
    for (int r = 0; r < a->blines.count; r++)
      ASSERT_EQ(cells_of(a->blines, r, 3), cells_of(b->blines, r, 3)) << a->key << " row " << r;
    ASSERT_EQ(a->roots.count, b->roots.count) << a->key;
    for (int k = 0; k < a->roots.count; k++) {
      const sRoot_Branch* ra = static_cast<sRoot_Branch*>(position_in_buffer(&const_cast<s1P*>(a)->roots, k));
      const sRoot_Branch* rb = static_cast<sRoot_Branch*>(position_in_buffer(&const_cast<s1P*>(b)->roots, k));
      EXPECT_STREQ(ra->ID, rb->ID);
      ASSERT_EQ(ra->rows.count, rb->rows.count);
      for (int r = 0; r < ra->rows.count; r++) EXPECT_EQ(cells_of(ra->rows, r, 2), cells_of(rb->rows, r, 2));
    }
  }
  release_rows(item.get());
  release_rows(back.get());
}

TEST_F(ItemRoundTrip, LargestItemReadsBackWhole) {
  // 500 slots of 899-character values, keys of 149 characters, Notes of 999,
  // and tables of 1,000 rows of 50 cells that fill the row's pool.
  std::vector<std::string> keys;
  std::vector<sTitles> fields;
  static sTitles wide[50];
  static std::string column_keys[50];
  for (int c = 0; c < 50; c++) {
    column_keys[c] = "C" + std::to_string(c) + ".";
    wide[c] = field(column_keys[c].c_str());
  }
  for (int k = 0; k < 500; k++) {
    std::string key = "F" + std::to_string(k) + "_";
    // Pads to 149 characters whatever the number's length: F0_ has 3, so 145 letters and the colon
    // follow; F499_ has 5 and takes 143.
    key += std::string(148 - key.size(), 'k') + ":";
    keys.push_back(key);
  }
  // Runs only after keys is full, since growing that vector could move the strings whose addresses
  // are taken here. Fields 0, 100, 200, 300 and 400 become tables.
  for (int k = 0; k < 500; k++)
    fields.push_back(k % 100 == 0 ? field(keys[k].c_str(), TYPE_TABLE, wide, 50) : field(keys[k].c_str()));
  use_fields(fields);

  auto item = new_item();
  fillin_empty_obj(&group_, 9, item.get(), "Big");
  ASSERT_EQ(item->params.count, 500);
  // Words carry the offset they start at, w0 w3 w6 w9 w12 and so on, so lost or shifted text shows
  // up.
  std::string value;
  while (value.size() < 899) value += "w" + std::to_string(value.size()) + " ";
  value.resize(899);
  if (value.back() == ' ') value.back() = 'x';
  // Fills 999 characters and adds no terminator, relying on the byte after them still being zero.
  std::memset(item->Notes, 'n', 999);
  for (int k = 0; k < 500; k++) {
    std::strcpy(item->param_slots[k].value, value.c_str());
    if (k % 100) continue;
    for (int r = 0; r < 1000; r++) {
      std::vector<std::string> cells;
      // For r = 7 and c = 27 the cell is 7_, twelve letters b and 27, so a cell that turns up in
      // the wrong place tells its row and column.
      for (int c = 0; c < 50; c++) cells.push_back(std::to_string(r) + "_" + std::string(12, 'a' + c % 26) + std::to_string(c));
      sBLine row = row_of(cells);
      // Without this check, a row too small for its cells would be saved short and read back just
      // as short, and the comparison would still pass.
      ASSERT_STREQ(bline_cell(&row, 49), cells[49].c_str());
      add_bline(&item->param_slots[k], &row);
    }
  }
  ASSERT_EQ(Save_Any_Item(&group_, item.get()), 0);
  auto back = new_item();
  ASSERT_EQ(read_item_back(&group_, 9, file("Big").c_str(), back.get()), 0);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(std::string(back->Notes), std::string(999, 'n'));
  ASSERT_EQ(back->params.count, 500);
  for (int k = 0; k < 500; k++) {
    ASSERT_STREQ(back->param_slots[k].key, keys[k].c_str());
    ASSERT_STREQ(back->param_slots[k].value, value.c_str()) << k;
    if (k % 100) continue;
    ASSERT_EQ(back->param_slots[k].blines.count, 1000);
    // Samples ten rows, 0, 111 and so on to 999, so the first and last are among them.
    for (int r = 0; r < 1000; r += 111)
      ASSERT_EQ(cells_of(back->param_slots[k].blines, r, 50), cells_of(item->param_slots[k].blines, r, 50));
  }
  release_rows(item.get());
  release_rows(back.get());
}

// One text that has to be refused, placed in either the value or the cell while the other is plain
// ok, so the refusal has a single cause.
struct RefusedCase {
  const char* what;
  const char* value;  // into slot 0
  const char* cell;   // into the table's first cell
};

TEST_F(ItemFile, TextsThatWouldNotReadBackAreRefusedAndTheOldFileStays) {
  sTitles columns[] = {field("A."), field("B.")};
  use_fields({field("Value:"), field("Rows:", TYPE_TABLE, columns, 2)});
  auto item = new_item();
  fillin_empty_obj(&group_, 1, item.get(), "Kept");
  sBLine row = row_of({"ok", "ok"});
  add_bline(&item->param_slots[1], &row);
  ASSERT_EQ(Save_Any_Item(&group_, item.get()), 0);
  const std::string before = slurp(file("Kept"));

  // The last literal is split because a hex escape takes in the hex digits that follow, and a and
  // b are such digits.
  const RefusedCase cases[] = {
      {"end mark", "a -}- b", "ok"},      {"line break", "a\nb", "ok"},
      {"key word", "Time: 10", "ok"},     {"rule", "-------", "ok"},
      {"cell bar", "ok", "a|b"},          {"cell apostrophe", "ok", "5'"},
      {"row key", "ok", "Time:"},         {"cell line break", "ok", "a\rb"},
      {"cell end mark", "ok", "x-}-"},   {"reversed cell", "ok", " \x7f" "ab"},
  };
  for (const auto& c : cases) {
    warnings.clear();
    std::strcpy(item->param_slots[0].value, c.value);
    // Overwrites the one stored row in place, so the table doesn't grow and nothing is left of the
    // case before.
    sBLine* stored = static_cast<sBLine*>(position_in_buffer(&item->param_slots[1].blines, 0));
    *stored = row_of({c.cell, "ok"});
    EXPECT_EQ(Save_Any_Item(&group_, item.get()), -1) << c.what;
    ASSERT_EQ(warnings.size(), 1u) << c.what;
    EXPECT_NE(warnings[0].find("Couldnt Write File"), std::string::npos);
    EXPECT_EQ(slurp(file("Kept")), before) << c.what;
    EXPECT_TRUE(item_text_problem(c.value, ITEM_TEXT_VALUE) != nullptr ||
                item_text_problem(c.cell, ITEM_TEXT_CELL) != nullptr)
        << c.what;
  }
  EXPECT_EQ(item_text_problem("plain words, 12.5 mm", ITEM_TEXT_VALUE), nullptr);
  // An apostrophe inside a cell passes; 5' above is refused with its apostrophe at the end.
  EXPECT_EQ(item_text_problem("O'Brien's", ITEM_TEXT_CELL), nullptr);
}

// Only the row line's first word can make it read as a key or a heading:
// such a word in a later cell reads back as it stands.
TEST_F(ItemRoundTrip, CellsEndingInAColonAfterTheFirstWordReadBack) {
  auto item = new_item();
  fillin_empty_obj(&group_, 6, item.get(), "Totals");
  s1P* layers = &item->param_slots[3];
  // The second row starts with Left, so Right; and Up: behind it are accepted although they look
  // like a heading and a key.
  const std::vector<std::vector<std::string>> rows = {
      {"1", "Total: 5", "p"}, {"Left", "Right;", "Up:"}, {"2", "", "x:"}};
  for (const auto& cells : rows) {
    sBLine row = row_of(cells);
    add_bline(layers, &row);
  }
  ASSERT_EQ(Save_Any_Item(&group_, item.get()), 0);
  auto back = new_item();
  ASSERT_EQ(read_item_back(&group_, 6, file("Totals").c_str(), back.get()), 0);
  const s1P* read = nullptr;
  // Finds the table by key, so the check doesn't hang on how many slots the repeated Side_Len:
  // takes after reading.
  for (int i = 0; i < back->params.count; i++) {
    const s1P* slot = static_cast<s1P*>(position_in_buffer(&back->params, i));
    if (std::strcmp(slot->key, "Layers:") == 0) read = slot;
  }
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->blines.count, 3);
  for (int r = 0; r < 3; r++) EXPECT_EQ(cells_of(read->blines, r, 3), rows[r]) << r;

  // Behind empty cells, the first cell with a word starts the line.
  for (const std::vector<std::string>& starts : {std::vector<std::string>{"Time:", "1", "p"},
                                                 std::vector<std::string>{"", "Time:", "p"},
                                                 std::vector<std::string>{"", " ", "Heading;"}}) {
    warnings.clear();
    // Replacing row 0 is enough, as one refused row stops the whole save. In the last case
    // Heading; is the first word, since the cells before it are empty or blank.
    sBLine* stored = static_cast<sBLine*>(position_in_buffer(&layers->blines, 0));
    *stored = row_of(starts);
    EXPECT_EQ(Save_Any_Item(&group_, item.get()), -1) << starts[0] << starts[1] << starts[2];
    EXPECT_EQ(warnings.size(), 1u);
  }
}

// lstat looks at a link itself rather than its target. The zeroed record gives mode 0 when the
// path does not exist.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  lstat(p.c_str(), &st);
  return st.st_mode;
}

TEST_F(ItemFile, AReadOnlyFileIsNotSavedOver) {
  use_fields({field("A:")});
  auto item = new_item();
  fillin_empty_obj(&group_, 1, item.get(), "Locked");
  std::strcpy(item->param_slots[0].value, "old");
  ASSERT_EQ(Save_Any_Item(&group_, item.get()), 0);
  const std::string before = slurp(file("Locked"));
  // The folder stays writable, and on POSIX systems that is enough to rename another file over
  // this one, so the save has to respect the file's own mode.
  fs::permissions(file("Locked"), fs::perms::owner_read | fs::perms::group_read);
  std::strcpy(item->param_slots[0].value, "new");
  warnings.clear();
  EXPECT_EQ(Save_Any_Item(&group_, item.get()), -1);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Couldnt Write File"), std::string::npos);
  EXPECT_EQ(slurp(file("Locked")), before);
  EXPECT_EQ(mode_of(file("Locked")) & 07777, 0440u);
}

TEST_F(ItemFile, ASaveKeepsTheFilesModeAndWritesThroughALink) {
  use_fields({field("A:")});
  auto item = new_item();
  fillin_empty_obj(&group_, 1, item.get(), "Shared");
  ASSERT_EQ(Save_Any_Item(&group_, item.get()), 0);
  // Mode 0640 is set by hand so that a replacement made with default permissions, commonly 0644,
  // would be noticed.
  fs::permissions(file("Shared"), fs::perms::owner_read | fs::perms::owner_write |
                                      fs::perms::group_read);
  std::strcpy(item->param_slots[0].value, "second");
  ASSERT_EQ(Save_Any_Item(&group_, item.get()), 0);
  EXPECT_EQ(mode_of(file("Shared")) & 07777, 0640u);
  EXPECT_NE(slurp(file("Shared")).find("A: second\n"), std::string::npos);

  // An item file that is a link to a file kept elsewhere.
  const fs::path elsewhere = dir_ / "central" / "Linked.txt";
  fs::create_directories(elsewhere.parent_path());
  fs::copy_file(file("Shared"), elsewhere);
  // Saving must change the target's text and leave the link in place; putting a new file over the
  // name would turn the link into a plain file.
  fs::create_symlink(elsewhere, file("Linked"));
  fillin_empty_obj(&group_, 1, item.get(), "Linked");
  std::strcpy(item->param_slots[0].value, "through the link");
  ASSERT_EQ(Save_Any_Item(&group_, item.get()), 0);
  EXPECT_TRUE(fs::is_symlink(file("Linked")));
  EXPECT_NE(slurp(elsewhere).find("A: through the link\n"), std::string::npos);
  for (const auto& entry : fs::directory_iterator(elsewhere.parent_path()))
    EXPECT_EQ(entry.path().filename(), "Linked.txt");  // no temporary file left
}

TEST_F(ItemFile, ANameBeginningWithADotIsAnOrdinaryFile) {
  use_fields({field("A:")});
  auto item = new_item();
  fillin_empty_obj(&group_, 1, item.get(), ".75 L bottles");
  ASSERT_EQ(Save_Any_Item(&group_, item.get()), 0);
  EXPECT_TRUE(fs::exists(file(".75 L bottles")));
  // A leading dot alone must not mark a file as temporary, or this item's file would be taken for
  // a leftover.
  EXPECT_FALSE(is_item_temporary_name(".75 L bottles.txt"));
  for (const auto& entry : fs::directory_iterator(group_.folder))
    EXPECT_FALSE(is_item_temporary_name(entry.path().filename().c_str()));
}

int asked = 0;
int answer = 0;
int broken_question(const char*) {
  asked++;
  return answer;
}

// An item read from a broken file replaces that file only when the program's
// question says so.
TEST_F(ItemFile, AFileReadBrokenIsSavedOverOnlyWhenTheQuestionAgrees) {
  use_fields({field("A:")});
  auto item = new_item();
  fillin_empty_obj(&group_, 1, item.get(), "Partial");
  ASSERT_EQ(Save_Any_Item(&group_, item.get()), 0);
  const std::string whole = slurp(file("Partial"));
  std::strcpy(item->param_slots[0].value, "what could be read");
  // Notes the file as read broken although its text is whole, which lets the test compare its
  // bytes with the saved copy afterwards.
  note_item_file_read(file("Partial").c_str(), true);

  set_broken_item_question(nullptr);
  warnings.clear();
  EXPECT_EQ(Save_Any_Item(&group_, item.get()), -1);
  EXPECT_EQ(warnings.size(), 1u);
  set_broken_item_question(broken_question);
  asked = 0;
  answer = 0;
  EXPECT_EQ(Save_Any_Item(&group_, item.get()), -1);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(slurp(file("Partial")), whole);
  // Agreement lets the save through and clears the note, so the save after it asks nothing: asked
  // is 1 from the refusal plus 1 from this one.
  answer = 1;
  EXPECT_EQ(Save_Any_Item(&group_, item.get()), 0);
  EXPECT_NE(slurp(file("Partial")).find("what could be read"), std::string::npos);
  EXPECT_FALSE(item_file_noted_broken(file("Partial").c_str()));
  EXPECT_EQ(Save_Any_Item(&group_, item.get()), 0);
  EXPECT_EQ(asked, 2) << "asked once: the file is whole again";
  // The question is global and would otherwise stay set for later tests.
  set_broken_item_question(nullptr);
}

// The file written is the one the item was read from where that is its
// name's file with ".txt" in any letter case, blank runs in either taken as
// one blank; any other file name (another name, a stem in other case,
// another extension) gives "<name>.txt".
TEST_F(ItemFile, TheFileWrittenIsTheOneTheItemWasReadFromWhenItIsItsNamesFile) {
  use_fields({field("A:")});
  struct Case {
    const char* name;
    const char* read_from;
    const char* written;
  };
  // Two examples: Robot  1 read from Robot  1.TXT keeps that file name, but read from ROBOT  1.txt
  // the stem differs in case, so Robot 1.txt is written.
  const Case cases[] = {
      {"Robot", "Robot.TXT", "Robot.TXT"}, {"Robot", "Robot.Txt", "Robot.Txt"},
      {"Robot", "Robot.txt", "Robot.txt"}, {"Robot", "", "Robot.txt"},
      {"Robot", "Other.TXT", "Robot.txt"}, {"Robot", "ROBOT.TXT", "Robot.txt"},
      {"Robot", "Robot.txt.bak", "Robot.txt"}, {"Robot", "Robot.TXTX", "Robot.txt"},
      // A file name whose blanks the writer's name joins: the name read from
      // it keeps them, the name written does not.
      {"Robot  1", "Robot  1.TXT", "Robot  1.TXT"}, {"Robot 1", "Robot  1.txt", "Robot  1.txt"},
      {"Robot  1", "Robot\t1.txt", "Robot\t1.txt"}, {"Robot  1", "ROBOT  1.txt", "Robot 1.txt"},
      {"Robot  1", "Robot  2.txt", "Robot 1.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read_from);
    // An empty start means the listing below holds only what this save wrote.
    fs::remove_all(group_.folder);
    auto item = new_item();
    fillin_empty_obj(&group_, 1, item.get(), c.name);
    std::snprintf(item->file_name, sizeof item->file_name, "%s", c.read_from);
    ASSERT_EQ(Save_Any_Item(&group_, item.get()), 0);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(group_.folder)) files.push_back(entry.path().filename());
    EXPECT_EQ(files, std::vector<std::string>{c.written});
  }
}

TEST_F(ItemFile, SavesThatCannotBeWrittenReportFailure) {
  use_fields({field("A:")});
  auto item = new_item();
  const char* names[] = {"../escape", "a/b", "", "  ", std::string(300, 'n').c_str()};
  std::string long_name(300, 'n');
  names[4] = long_name.c_str();
  // Names that step out of the folder, contain a slash, are empty or blank, or run to 300
  // characters, beyond the 255 bytes common for a file name, must fail with one warning.
  for (const char* name : names) {
    warnings.clear();
    fillin_empty_obj(&group_, 1, item.get(), name);
    EXPECT_EQ(Save_Any_Item(&group_, item.get()), -1) << name;
    EXPECT_EQ(warnings.size(), 1u) << name;
  }
  // The group folder is Robots below dir_, so ../escape would have landed here.
  EXPECT_FALSE(fs::exists(dir_ / "escape.txt"));

  fillin_empty_obj(&group_, 1, item.get(), "Sub");
  // A missing folder named by the item is not created, unlike the group's own folder.
  std::strcpy(item->folder, "Missing");
  warnings.clear();
  EXPECT_EQ(Save_Any_Item(&group_, item.get()), -1);
  EXPECT_EQ(warnings.size(), 1u);
  std::strcpy(item->folder, "../..");
  EXPECT_EQ(Save_Any_Item(&group_, item.get()), -1);

  fs::create_directories(fs::path(group_.folder) / "Old");
  std::strcpy(item->folder, "Old");
  EXPECT_EQ(Save_Any_Item(&group_, item.get()), 0);
  EXPECT_TRUE(fs::exists(fs::path(group_.folder) / "Old" / "Sub.txt"));

  item->folder[0] = 0;
  sAny_Group unresolved = group_;
  unresolved.folder[0] = 0;  // never written to the root folder
  EXPECT_EQ(Save_Any_Item(&unresolved, item.get()), -1);
  EXPECT_FALSE(fs::exists("/Sub.txt"));
  // The caller's folder takes the place of the group's and, like it, is created when missing.
  const fs::path other = dir_ / "Elsewhere";
  EXPECT_EQ(Save_Any_Item_classic(other.c_str(), &group_, item.get()), 0);
  EXPECT_TRUE(fs::exists(other / "Sub.txt"));
}

TEST_F(ItemFile, WholeCopyOfAnItemSavesItsOwnSlots) {
  use_fields({field("A:")});
  auto item = new_item();
  fillin_empty_obj(&group_, 1, item.get(), "Orig");
  std::strcpy(item->param_slots[0].value, "one");
  auto copy = new_item();
  // A byte copy also copies any addresses the item holds. The save must use the slots inside the
  // item it is given, so the original is changed afterwards: writing changed instead of two would
  // show that its slots were read.
  std::memcpy(static_cast<void*>(copy.get()), item.get(), sizeof(sUser));
  std::strcpy(copy->Name, "Copy");
  std::strcpy(copy->param_slots[0].value, "two");
  std::strcpy(item->param_slots[0].value, "changed");
  ASSERT_EQ(Save_Any_Item(&group_, copy.get()), 0);
  EXPECT_NE(slurp(file("Copy")).find("A: two\n"), std::string::npos);
}

}  // namespace
