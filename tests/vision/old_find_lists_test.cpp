// Measurement programs of older set-up versions, written by hand with their
// old find lists ("Finds:", "Find[n]:"), loaded through the store: the rows
// the old definition texts become, by version, by tool and by count, and
// what the load leaves alone (the rows already there, the file itself).
#include "app/vision/old_find_lists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/trace.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/measurement_program.h"
#include "app/vision/mezure_group.h"
#include "shared/text_utils.h"
#include "tests/store/store_test_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

namespace fs = std::filesystem;
using cells = std::map<int, std::string>;

constexpr const char* RULE = "----------------------------------------------------\n";

// An old definition text written over several lines of the item file, as
// long values are (the reader joins the words with single blanks).
std::string wrapped(const std::string& text) {
  std::string out;
  size_t column = 0;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    if (column > 0 && column + word.size() > 100) {
      out += "\n";
      column = 0;
    } else if (column > 0) {
      out += " ";
      column++;
    }
    out += word;
    column += word.size();
  }
  return out;
}

class OldFindLists : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    if (Win_Ongo == nullptr) Application->CreateForm(Win_Ongo);
    Win_Ongo->Visible = true;  // lines are kept only while it is shown
    store_test::record_host();
    register_mezure_group();
    folder = store_test::fresh_folder();
    group = Any_Groups[GRP_MEZURE];
    str_set(group->folder, folder.c_str(), GROUP_FOLDER_SIZE);
    saved_trace = ongo_trace_on;
    clear_traces();
  }
  void TearDown() override { ongo_trace_on = saved_trace; }
  static void clear_traces() {
    while (num_in_buffer(&ongo_lines) > 0) remove_last_from_buffer(&ongo_lines);
  }
  static std::vector<std::string> traced_starting(const std::string& start) {
    std::vector<std::string> out;
    for (int i = 0; i < num_in_buffer(&ongo_lines); i++) {
      const std::string line = static_cast<sOngo_Line*>(position_in_buffer(&ongo_lines, i))->text;
      if (line.rfind(start, 0) == 0) out.push_back(line);
    }
    return out;
  }
  // The item file: the head (no "Setup_Version:" line for an empty
  // version), the six fields with the find rows given, then the old lines.
  std::string file_text(const std::string& version, const std::vector<std::string>& old_lines,
                        const std::vector<cells>& rows = {}) {
    std::string text = std::string("-{") + RULE + "Name:  Prog\n";
    if (!version.empty()) text += "Setup_Version:  " + version + "\n";
    text += "Obj_ID:  1\nNotes: \ndisplay_color: \nCalibration: \nMez_Table: \n";
    if (!rows.empty()) {
      const sTitles* columns = title_columns(&group->fields[MEZ_TABLE_SLOT]);
      text += std::string(RULE) + "Mez_Table; ";
      for (int c = 0; c < MEZ_TABLE_COLUMNS; c++) text += std::string(columns[c].key) + " ";
      text += "\n" + std::string(RULE);
      for (const cells& row : rows) {
        for (int c = 0; c < MEZ_TABLE_COLUMNS; c++) {
          auto it = row.find(c);
          text += (it != row.end() ? it->second : "") + " | ";
        }
        text += "\n";
      }
      text += RULE;
    }
    text += "Panes: \nThings: \nColors: \n";
    for (const std::string& line : old_lines) text += line + "\n";
    return text + "-}" + RULE + "\n";
  }
  // Writes and loads the item, the trace on; the stored item.
  sUser* load(const std::string& version, const std::vector<std::string>& old_lines,
              const std::vector<cells>& rows = {}) {
    store_test::write_file(folder / "Prog.txt", file_text(version, old_lines, rows));
    return reload();
  }
  sUser* reload() {
    clear_traces();
    ongo_trace_on = 1;
    load_group_items(group, GRP_MEZURE);
    ongo_trace_on = 0;
    sUser* item = get_item_by_name(GRP_MEZURE, "Prog");
    EXPECT_NE(item, nullptr);
    return item;
  }
  static int rows_of(sUser* item) { return table_rows(item_table(item, "Mez_Table:")); }
  // The cells of row r that are not empty.
  static cells row_of(sUser* item, int r) {
    cells out;
    const sBLine* row = table_row_at(item_table(item, "Mez_Table:"), r);
    for (int c = 0; row != nullptr && c < BLINE_MAX_CELLS; c++)
      if (bline_cell(row, c)[0] != 0) out[c] = bline_cell(row, c);
    return out;
  }
  fs::path folder;
  sAny_Group* group = nullptr;
  int saved_trace = 0;
};

// "t0,t1,..." of n texts tag0 .. tag(n-1).
std::string texts(const std::string& tag, int n) {
  std::string out;
  for (int k = 0; k < n; k++) out += (k ? "," : "") + tag + std::to_string(k);
  return out;
}

// Cells from..: tag k for k = first ..
void put(cells* row, int from, const std::string& tag, int first, int n) {
  for (int k = 0; k < n; k++) (*row)[from + k] = tag + std::to_string(first + k);
}

const std::string HEAD_FIELDS = ",4,5,6,7,8,9";

TEST_F(OldFindLists, EachToolPlacesItsOldPropertiesInItsCells) {
  struct Case {
    const char* type;
    int given;  // property texts in the old text
    cells properties;
    bool window;  // traces its old property 4
  };
  cells find, circle, result, blob, twig, decision;
  // Window tools: old 0, 1, 4, 2, 3, 5 .. 9 in cells 14 .. 23, then 24 on.
  find = {{14, "p0"}, {15, "p1"}, {16, "p4"}, {17, "p2"}, {18, "p3"}};
  put(&find, 19, "p", 5, 5);
  find[24] = "p10";
  // Eight properties: cells 22 and 23 stay empty.
  circle = {{14, "p0"}, {15, "p1"}, {16, "p4"}, {17, "p2"}, {18, "p3"}};
  put(&circle, 19, "p", 5, 3);
  put(&result, 24, "p", 0, 21);  // 24 .. 44
  put(&blob, 14, "p", 0, 4);
  put(&blob, 24, "p", 4, 14);
  put(&twig, 14, "p", 0, 4);
  put(&twig, 24, "p", 4, 5);
  put(&decision, 24, "p", 0, 9);
  const Case cases[] = {{"Find", 12, find, true},          {"Find ", 12, find, true},
                        {"Circle", 10, circle, true},      {"Result", 22, result, false},
                        {"Blob_Locate", 19, blob, false},  {"Twig", 10, twig, false},
                        {"Decision", 10, decision, false}, {"find", 12, {}, false},
                        {" Find", 12, {}, false},          {"Gone_Tool", 12, {}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.type + "\"");
    const std::string text = std::string("Edge,") + c.type + ",unused,Edge seen" + HEAD_FIELDS +
                             ",10,11]" + texts("p", c.given) + "]later,group";
    sUser* item = load("2.1060", {"Finds: 1", "Find[1]: " + text});
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(rows_of(item), 1);
    // The name in "name.", the type in "Type.", "Condition." empty, the
    // head's fields 3 .. 9 in cells 3 .. 9.
    cells expected = c.properties;
    expected[1] = "Edge";
    expected[2] = c.type;
    expected[3] = "Edge seen";
    for (int f = 4; f < 10; f++) expected[f] = std::to_string(f);
    EXPECT_EQ(row_of(item, 0), expected);
    EXPECT_EQ(traced_starting("#### GOT"),
              c.window ? std::vector<std::string>{"#### GOT p4"} : std::vector<std::string>{});
  }
}

TEST_F(OldFindLists, TheVersionDecidesTheConversionAndTheInsertedFields) {
  // The head closes with ">" before "]": the inserted fields become the
  // properties 2, 3 and 4 of the second group.
  const std::string closed = "Find[1]: P,Find,u,T>a0,a1]b0";
  const cells plain = {{1, "P"}, {2, "Find"}, {3, "T"}, {14, "a0"}, {15, "a1"}};
  cells padded = plain;
  padded[16] = padded[17] = padded[18] = "0";
  const struct {
    const char* version;
    std::vector<std::string> lines;
    std::vector<cells> rows;
  } cases[] = {
      {"2.1060", {"Finds: 1", closed}, {plain}},
      {"2.1061", {"Finds: 1", closed}, {}},
      {"3.3484", {"Finds: 1", closed}, {}},
      {"nan", {"Finds: 1", closed}, {}},  // not a number: a later version
      {"2.0242", {"Finds: 1", closed}, {plain}},
      {"2.0241", {"Finds: 1", closed}, {padded}},
      {"", {"Finds: 1", closed}, {padded}},  // no version line: version 0
      // Without "]" the fields go at the end: a head of its own again.
      {"2.0241", {"Finds: 1", "Find[1]: P,Find,u,T"}, {{{1, "P"}, {2, "Find"}, {3, "T"}}}},
      // The ordinary head: the inserted fields are head fields, never cells.
      {"2.0241", {"Finds: 1", "Find[1]: P,Find,u,T]a0,a1,a2"},
       {{{1, "P"}, {2, "Find"}, {3, "T"}, {14, "a0"}, {15, "a1"}, {17, "a2"}}}},
      {"2.0241", {"Find[1]: P,Find,u,T]a0"}, {}},  // no "Finds:"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("version ") + c.version + ", " + c.lines.back());
    sUser* item = load(c.version, c.lines);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(rows_of(item), static_cast<int>(c.rows.size()));
    for (size_t r = 0; r < c.rows.size(); r++) EXPECT_EQ(row_of(item, r), c.rows[r]);
  }
}

TEST_F(OldFindLists, TheCountAndTheNumberedKeysGiveTheRowsInOrder) {
  auto find = [](int n) { return "Find[" + std::to_string(n) + "]: F" + std::to_string(n) + ",Decision]v" + std::to_string(n); };
  auto row = [](int n) {
    return cells{{1, "F" + std::to_string(n)}, {2, "Decision"}, {24, "v" + std::to_string(n)}};
  };
  const struct {
    const char* what;
    std::vector<std::string> lines;
    std::vector<cells> rows;
    const char* count_trace;
  } cases[] = {
      {"three, written out of order, keys 0 and 4 ignored",
       {"Finds: 3", find(3), find(0), find(1), find(4), find(2)},
       {row(1), row(2), row(3)}, "Prog =3"},
      {"none", {"Finds: 0", find(1)}, {}, "Prog =0"},
      {"a negative count", {"Finds: -2", find(1)}, {}, "Prog =-2"},
      {"a word", {"Finds: many", find(1)}, {}, "Prog =0"},
      {"a missing key adds no row", {"Finds: 3", find(1), find(3)}, {row(1), row(3)}, "Prog =3"},
      {"an empty text adds an empty row", {"Finds: 2", find(1), "Find[2]:"}, {row(1), {}},
       "Prog =2"},
      {"a key written with a leading zero is not Find[1]:", {"Finds: 1", "Find[01]: X,Find]a"},
       {}, "Prog =1"},
      {"a huge count ends with the keys there are",
       {"Finds: 2000000000", find(1), find(1999999999)}, {row(1), row(1999999999)},
       "Prog =2000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sUser* item = load("2.1", c.lines);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(rows_of(item), static_cast<int>(c.rows.size()));
    for (size_t r = 0; r < c.rows.size(); r++) EXPECT_EQ(row_of(item, r), c.rows[r]) << r;
    EXPECT_EQ(traced_starting("Prog ="), std::vector<std::string>{c.count_trace});
  }
}

TEST_F(OldFindLists, RowsOfTheFileStayFirstAndTheFileIsNeverWritten) {
  const cells kept = {{1, "Kept"}, {2, "Decision"}, {24, "1"}};
  sUser* item = load("2.05", {"Finds: 1", "Find[1]: Old,Decision]2"}, {kept});
  ASSERT_NE(item, nullptr);
  const cells converted = {{1, "Old"}, {2, "Decision"}, {24, "2"}};
  ASSERT_EQ(rows_of(item), 2);
  EXPECT_EQ(row_of(item, 0), kept);
  EXPECT_EQ(row_of(item, 1), converted);
  const fs::path file = folder / "Prog.txt";
  const auto written = fs::last_write_time(file);
  const std::string before = file_text("2.05", {"Finds: 1", "Find[1]: Old,Decision]2"}, {kept});
  // Each load reads the unchanged file afresh: converted once, not twice.
  for (int load = 0; load < 2; load++) {
    item = reload();
    ASSERT_EQ(rows_of(item), 2);
    EXPECT_EQ(row_of(item, 1), converted);
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream now;
  now << in.rdbuf();
  EXPECT_EQ(now.str(), before);
  EXPECT_EQ(fs::last_write_time(file), written);
}

TEST_F(OldFindLists, LongTextsStayWithinTheirBuffersAndCellsThatDoNotFitAreTraced) {
  // 897 characters ending in "]": with ",0,0,0" the padded text is cut at
  // 899, so only one inserted field and an empty one follow the filler.
  std::string filler;
  while (filler.size() < 876) filler += "X ";
  filler.resize(876);
  const std::string text = "P,Find,u,T>a0,a1,a2," + filler + "]";
  ASSERT_EQ(text.size(), 897u);
  sUser* item = load("2.0", {"Finds: 1", "Find[1]: " + wrapped(text)});
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(rows_of(item), 1);
  const cells row = row_of(item, 0);
  EXPECT_EQ(row.at(16), "0") << "property 4, the first inserted field";
  EXPECT_EQ(row.at(17), "a2");
  EXPECT_EQ(row.at(18), filler.substr(0, 249)) << "a field keeps 249 characters";
  EXPECT_EQ(row.count(19), 0u) << "the inserted fields beyond 899 characters are cut";
  EXPECT_EQ(row.count(20), 0u);
  // Head fields of 249 characters: the fifth no longer fits the row's pool.
  std::string field;
  while (field.size() < 249) field += "N ";
  field.resize(249);  // words of one letter: a word adds at most 500 characters to a value
  const std::string heavy = field + ",Decision,u," + field + "," + field + "," + field + "]d0";
  item = load("2.1", {"Finds: 1", "Find[1]: " + wrapped(heavy)});
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(rows_of(item), 1);
  const cells partial = row_of(item, 0);
  EXPECT_EQ(partial.at(1), field);
  EXPECT_EQ(partial.at(4), field);
  EXPECT_EQ(partial.count(5), 0u);
  EXPECT_EQ(traced_starting("Old Find Cell Does Not Fit"),
            std::vector<std::string>{"Old Find Cell Does Not Fit Prog Find[1] cell 5"});
}

}  // namespace
