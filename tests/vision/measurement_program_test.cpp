// Measurement programs built from 'Mezure' item files written by hand: the
// cells each tool's properties come from, the "name=text" cells, the panes,
// old definition texts, the 40-find limit and the editor's write-back.
#include "app/vision/measurement_program.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/mezure_group.h"
#include "shared/text_utils.h"
#include "tests/store/store_test_support.h"

namespace {

using namespace store_test;
using cells = std::map<int, std::string>;

// The place of a key in this list is its cell number in a row: xx. is cell 14, v0. is 24 and
// rez10. is 44. The list must fill all MEZ_TABLE_COLUMNS entries, since a short one would leave
// null pointers that std::string in mezure_file() cannot take.
const char* const column_keys[MEZ_TABLE_COLUMNS] = {
    "Condition.", "name.",  "Type.", "title.", "ideal.", "tolerance.", "display.",
    "display_offs_x.", "display_offs_y.", "Input_Pane.", "Input_Byte.", "Output_Pane.",
    "fudge.", "Pol.", "xx.", "yy.", "nx.", "ny.", "angle.", "end_plus.", "end_minus.",
    "polarity.", "weight.", "contrast.", "v0.", "v1.", "v2.", "v3.", "v4.", "v5.", "v6.",
    "v7.", "v8.", "v9.", "rez0.", "rez1.", "rez2.", "rez3.", "rez4.", "rez5.", "rez6.",
    "rez7.", "rez8.", "rez9.", "rez10."};

// The text of a 'Mezure' item file: its find rows (cell -> text) and its
// Panes rows, in the store's item-file layout.
std::string mezure_file(const std::string& name, const std::vector<cells>& rows,
                        const std::vector<std::string>& panes = {}) {
  const std::string rule = "----------------------------------------------------\n";
  std::string text = "-{-----------------------------------------------------\nName:  " + name +
                     "\nObj_ID:  1\nNotes: \ndisplay_color: \nCalibration: \nMez_Table: \n";
  // Without rows there is neither a header nor a rule, just the bare Mez_Table: line above, which
  // is what ARowThatIsNotThereReadsEmpty needs.
  if (!rows.empty()) {
    text += rule + "Mez_Table; ";
    for (const char* key : column_keys) text += std::string(key) + " ";
    text += "\n" + rule;
    for (const cells& row : rows) {
      std::string line;
      for (int c = 0; c < MEZ_TABLE_COLUMNS; c++) {
        auto it = row.find(c);
        // A cell that the map leaves out is still written, as an empty text with its separator.
        // Otherwise the later cells would move left: a row with cells 1, 2 and 14 needs the eleven
        // empty ones between.
        line += (it != row.end() ? it->second : std::string()) + " | ";
      }
      text += line + "\n";
    }
    text += rule;
  }
  text += "Panes: \n";
  if (!panes.empty()) {
    text += rule + "Panes; name. \n" + rule;
    for (const std::string& p : panes) text += p + " | \n";
    text += rule;
  }
  text += "Things: \nColors: \n-}-----------------------------------------------------\n";
  return text;
}

// Each test gets a group with a folder of its own. item() takes the whole way through a text file,
// the group loader and the lookup by name, and row_find() then reads one row of that item into a
// record, which the tests compare with the cells they wrote.
class MeasurementProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    record_host();
    register_mezure_group();
    folder = fresh_folder();
    // Read after register_mezure_group(), and given the fresh folder before item() loads, so that
    // the loader meets the file this test wrote.
    group = Any_Groups[GRP_MEZURE];
    str_set(group->folder, folder.c_str(), sizeof group->folder);
  }
  // Writes the item file, loads the group and returns the item.
  sUser* item(const std::vector<cells>& rows, const std::vector<std::string>& panes = {}) {
    // The file name is the same on each call, so a second item() in a test replaces the first
    // one's text. FortyOneRowsGiveFortyFindsInRowOrder uses this to go from 41 rows to one.
    write_file(folder / "Prog.txt", mezure_file("Prog", rows, panes));
    load_group_items(group, GRP_MEZURE);
    sUser* found = get_item_by_name(GRP_MEZURE, "Prog");
    // ASSERT_NE cannot be used in a method that returns a value, so a null pointer goes back and
    // the caller has to check it.
    EXPECT_NE(found, nullptr);
    return found;
  }
  std::unique_ptr<mez_find> row_find(sUser* from, int row) {
    auto find = std::make_unique<mez_find>();
    fill_find_from_row(from, row, find.get());
    return find;
  }
  fs::path folder;
  sAny_Group* group = nullptr;
};

// Cells 14..44 hold 1000 + their number, so a property's text names its cell.
cells numbered_row(const char* type_name) {
  cells row{{1, "f"}, {2, type_name}};
  for (int c = 14; c < MEZ_TABLE_COLUMNS; c++) row[c] = std::to_string(1000 + c);
  return row;
}

// Both ends are included: span(14, 25) gives 12 cells, the 12 properties of Locate.
std::vector<int> span(int from, int to) {
  std::vector<int> v;
  for (int c = from; c <= to; c++) v.push_back(c);
  return v;
}

// Takes a by value, so the caller's list is unchanged. Cells 14..17 joined with 24..37 give 4 + 14
// = 18 cells, with 18..23 left out.
std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(MeasurementProgram, EachToolReadsItsPropertiesFromItsCells) {
  // The index in the cells list is the property number: property 3 of Twig comes from cell 17 and
  // property 4 from cell 24.
  const struct {
    const char* type_name;
    const char* tool;
    std::vector<int> cells;  // the cell of property k
  } cases[] = {
      {"Locate ", "Locate", span(14, 25)},
      {"locate", "Find", span(24, 43)},  // no tool: Find's count, the cell-24 layout
      {"Circle", "Circle", span(14, 27)},
      {"Blob_Locate", "Blob_Locate", join(span(14, 17), span(24, 37))},
      {"Twig", "Twig", join(span(14, 17), span(24, 28))},
      {"Decision", "Decision", span(24, 32)},
      {"Find", "Find", span(14, 33)},
      {"Result", "Result", span(24, 44)},
      {"Find_Anchor", "Find_Anchor", span(14, 37)},
  };
  std::vector<cells> rows;
  for (const auto& k : cases) rows.push_back(numbered_row(k.type_name));
  sUser* prog = item(rows);
  ASSERT_NE(prog, nullptr);
  for (size_t r = 0; r < std::size(cases); r++) {
    const auto& k = cases[r];
    auto find = row_find(prog, static_cast<int>(r));
    // The tool and the layout are chosen separately. For "locate" the tool falls back to Find, but
    // the cells follow the typed name, so property 0 reads 1024 and not 1014.
    EXPECT_EQ(find_tool_by_type(find.get()), tool_named(k.tool)) << k.type_name;
    for (size_t p = 0; p < k.cells.size(); p++) {
      EXPECT_EQ(std::string(find->prop_texts[p]), std::to_string(1000 + k.cells[p]))
          << k.type_name << " property " << p;
      EXPECT_EQ(find->prop_values[p], 1000 + k.cells[p]) << k.type_name << " property " << p;
      EXPECT_EQ(property_cell(k.type_name, static_cast<int>(p)), k.cells[p]) << k.type_name;
    }
    // The text after the last property must stay empty even where the row has a number in the next
    // cell: property 12 of Locate must not pick up 1026 from cell 26.
    EXPECT_STREQ(find->prop_texts[k.cells.size()], "") << k.type_name;
  }
}

TEST_F(MeasurementProgram, FixedCellsNamesAndPropertyVariables) {
  const std::string long_name(100, 'n');
  cells row{{0, "go"},       {1, long_name}, {2, "Find"},       {3, "Title"},
            {5, "23, HS2V"}, {6, "1.5e2"},   {11, "0x10"},      {13, "TIP"},
            {14, "width=120"}, {15, "a=b=c"}, {16, "=5"},       {17, "(1+2)"},
            {18, "abc"}};
  sUser* prog = item({row});
  ASSERT_NE(prog, nullptr);
  auto find = row_find(prog, 0);
  // 100 characters go in and the first 79 are kept.
  EXPECT_EQ(std::string(find->name), long_name.substr(0, 79));
  EXPECT_STREQ(find->type_name, "Find");
  EXPECT_STREQ(find->title, "Title");
  EXPECT_STREQ(find->cell_texts[0], "go");
  EXPECT_STREQ(find->cell_texts[5], "23, HS2V");
  // The number at the start of a text is read and the rest ignored, so "23, HS2V" gives 23. An
  // exponent is understood: 1.5e2 is 150.
  EXPECT_EQ(find->cell_values[5], 23);
  EXPECT_EQ(find->cell_values[6], 150);
  EXPECT_EQ(find->cell_values[11], 0);  // decimal only
  EXPECT_EQ(find->output_pane, 0);
  EXPECT_STREQ(find->cell_texts[13], "TIP");
  // Cell 14 is property 0 of a window tool and the last fixed cell alike.
  EXPECT_STREQ(find->cell_texts[14], "width=120");
  // Property k of a Find comes from cell 14 + k. A text is split at its first '=' into variable
  // and text, and a second '=' ends the text: a=b=c gives a and b. An expression such as (1+2) is
  // kept as text, with the value 0 at this stage.
  const struct {
    int k;
    const char* var;
    const char* text;
    double value;
  } props[] = {{0, "width", "120", 120}, {1, "a", "b", 0},    {2, "5", "", 0},
               {3, "", "(1+2)", 0},     {4, "", "abc", 0}};
  for (const auto& p : props) {
    EXPECT_STREQ(find->prop_vars[p.k], p.var) << p.k;
    EXPECT_STREQ(find->prop_texts[p.k], p.text) << p.k;
    EXPECT_EQ(find->prop_values[p.k], p.value) << p.k;
  }
}

TEST_F(MeasurementProgram, PanesByTheLastRowOfTheName) {
  // The input pane is the index of the matching Panes row. A stands in rows 0 and 2 and the later
  // one counts; B with trailing blanks still gives 1. Case matters, so a is unknown, and an
  // unknown name gives 0, the same number as the first pane.
  const struct {
    const char* pane;
    int input_pane;
  } cases[] = {{"A", 2}, {"B", 1}, {"C", 0}, {"a", 0}, {"", 3}, {"B  ", 1}};
  std::vector<cells> rows;
  for (const auto& k : cases) rows.push_back({{1, "p"}, {2, "Find"}, {10, k.pane}, {11, "2"}});
  sUser* prog = item(rows, {"A", "B", "A", ""});
  ASSERT_NE(prog, nullptr);
  for (size_t r = 0; r < std::size(cases); r++) {
    auto find = row_find(prog, static_cast<int>(r));
    EXPECT_EQ(find->input_pane, cases[r].input_pane) << "'" << cases[r].pane << "'";
    EXPECT_EQ(find->output_pane, 2);
  }
}

TEST_F(MeasurementProgram, ARowThatIsNotThereReadsEmpty) {
  sUser* prog = item({});
  ASSERT_NE(prog, nullptr);
  auto find = row_find(prog, 0);
  auto zero = std::make_unique<mez_find>();
  // Cleared byte by byte because memcmp below also compares any padding between the fields.
  std::memset(zero.get(), 0, sizeof(mez_find));
  EXPECT_EQ(std::memcmp(find.get(), zero.get(), sizeof(mez_find)), 0);
  fill_find_from_row(nullptr, 3, find.get());
  EXPECT_EQ(std::memcmp(find.get(), zero.get(), sizeof(mez_find)), 0);
}

TEST_F(MeasurementProgram, FortyOneRowsGiveFortyFindsInRowOrder) {
  std::vector<cells> rows;
  for (int r = 0; r < 41; r++) rows.push_back({{1, "f" + std::to_string(r)}, {2, "Find"}});
  sUser* prog = item(rows);
  ASSERT_NE(prog, nullptr);
  static mez_program program = make_mez_program();
  build_measurement_program(&program, nullptr, MEZ_EXIT_PROGRAM, prog);
  EXPECT_STREQ(program.finds.name, "tx_edit");
  ASSERT_EQ(num_in_buffer(&program.finds), 40);
  for (int r = 0; r < 40; r++) {
    auto* find = static_cast<mez_find*>(position_in_buffer(&program.finds, r));
    // A built find must equal, byte for byte, what fill_find_from_row() gives for the same row, so
    // the build may add nothing of its own. The temporary from row_find() lives to the end of the
    // full expression, which keeps its pointer valid during memcmp.
    EXPECT_EQ(std::memcmp(find, row_find(prog, r).get(), sizeof(mez_find)), 0) << r;
  }
  EXPECT_STREQ(program.item.Name, "Prog");
  EXPECT_EQ(program.flags, MEZ_EXIT_PROGRAM);
  // Built again from a shorter item: the ring holds only the new finds.
  sUser* shorter = item({{{1, "only"}, {2, "Find"}}});
  build_measurement_program(&program, nullptr, MEZ_EXIT_PROGRAM, shorter);
  ASSERT_EQ(num_in_buffer(&program.finds), 1);
  EXPECT_STREQ(static_cast<mez_find*>(position_in_buffer(&program.finds, 0))->name, "only");
}

TEST_F(MeasurementProgram, ANullItemChangesOnlyChartAndFlags) {
  sUser* prog = item({{{1, "one"}, {2, "Find"}}});
  ASSERT_NE(prog, nullptr);
  static mez_program program = make_mez_program();
  build_measurement_program(&program, nullptr, MEZ_EDITOR_PROGRAM, prog);
  static mez_program before;
  // A flat copy of the bytes: whatever program points to is shared with before, not copied.
  std::memcpy(static_cast<void*>(&before), &program, sizeof program);
  TRChart* chart = reinterpret_cast<TRChart*>(&before);  // only compared, never used
  build_measurement_program(&program, chart, MEZ_EXIT_PROGRAM, nullptr);
  EXPECT_EQ(program.chart, chart);
  EXPECT_EQ(program.flags, MEZ_EXIT_PROGRAM);
  // The two fields that may change are put back, so memcmp can demand that all other bytes are as
  // before. It does not look behind pointers, so the number of finds is checked separately.
  program.chart = before.chart;
  program.flags = before.flags;
  EXPECT_EQ(std::memcmp(&program, &before, sizeof program), 0);
  EXPECT_EQ(num_in_buffer(&program.finds), 1);
}

TEST_F(MeasurementProgram, OnlyTheEditorsProgramTakesFindsBack) {
  sUser* prog = item({{{1, "a"}, {2, "Find"}}, {{1, "b"}, {2, "Find"}}});
  ASSERT_NE(prog, nullptr);
  build_measurement_program(&edit_mez_program, nullptr, MEZ_EDITOR_PROGRAM, prog);
  static mez_program exit_program = make_mez_program();
  build_measurement_program(&exit_program, nullptr, MEZ_EXIT_PROGRAM, prog);
  auto edited = row_find(prog, 0);
  std::strcpy(edited->name, "edited");
  auto name_at = [](int i) {
    return std::string(
        static_cast<mez_find*>(position_in_buffer(&edit_mez_program.finds, i))->name);
  };
  // Three refusals with -1: a program that is not the editor's, index 2 where the finds are 0 and
  // 1, and a negative index. After them the name at 1 must still be b.
  EXPECT_EQ(store_edited_find(1, edited.get(), &exit_program), -1);
  EXPECT_EQ(store_edited_find(2, edited.get(), &edit_mez_program), -1);
  EXPECT_EQ(store_edited_find(-1, edited.get(), &edit_mez_program), -1);
  EXPECT_EQ(name_at(1), "b");
  EXPECT_EQ(store_edited_find(1, edited.get(), &edit_mez_program), 0);
  EXPECT_EQ(name_at(0), "a");
  EXPECT_EQ(name_at(1), "edited");
}

TEST(FindDefinitions, HeadFieldsAndInputsOfTheOldForm) {
  // The head is read by position: name, type, a number, title, a number. Twelve inputs are offered
  // in each case and the type decides how many are kept: 10 for Locate, 3 for Ellipse_Centre and,
  // without a type, the 11 of the Find tool.
  const struct {
    const char* text;
    const char* name;
    const char* type_name;
    const char* title;
    int inputs;  // property texts taken from the second group
  } cases[] = {
      {"<f1,Locate,7,Edge,5><1,2,3,4,5,6,7,8,9,10,11,12>", "f1", "Locate", "Edge", 10},
      {"<f2,Locate,7><1,2,3,4,5,6,7,8,9,10,11,12>", "f2", "Locate", "", 10},
      {"<f3><1,2,3,4,5,6,7,8,9,10,11,12>", "f3", "", "", 11},
      {"<f4,Ellipse_Centre,0,T><1,2,3,4,5,6,7,8,9,10,11,12>", "f4", "Ellipse_Centre", "T", 3},
  };
  for (const auto& k : cases) {
    auto find = std::make_unique<mez_find>(build_find_from_definition(k.text));
    EXPECT_STREQ(find->name, k.name) << k.text;
    EXPECT_STREQ(find->type_name, k.type_name) << k.text;
    EXPECT_STREQ(find->title, k.title) << k.text;
    for (int p = 0; p < 12; p++) {
      // Input p holds the number p + 1, so a shifted input shows up: property 9 of Locate is 10,
      // and property 10 is empty.
      const std::string wanted = p < k.inputs ? std::to_string(p + 1) : "";
      EXPECT_EQ(std::string(find->prop_texts[p]), wanted) << k.text << " property " << p;
      EXPECT_EQ(find->prop_values[p], p < k.inputs ? p + 1 : 0) << k.text;
    }
    EXPECT_STREQ(find->cell_texts[0], "");
    EXPECT_STREQ(find->prop_vars[0], "");
  }
  // The second group may be missing. Numbers of the head go to cell_values by their place in it,
  // counted from 0: 7 is at place 2 and 5 at place 4.
  auto numbers = std::make_unique<mez_find>(build_find_from_definition("<f1,Locate,7,Edge,5>"));
  EXPECT_EQ(numbers->cell_values[2], 7);
  EXPECT_EQ(numbers->cell_values[4], 5);
  EXPECT_EQ(numbers->cell_values[0], 0);
}

}  // namespace
