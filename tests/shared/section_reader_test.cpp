/*
 * Runs the section reader over small texts held in memory and checks what the lookups find
 * afterwards. The fixture installs a host that records traces and warnings, makes the shared
 * reader settings current, and feeds a text up to its "-{" line; do_fn_heder then reads on to the
 * end mark. Header values are looked up by key, table cells by table, row and column. The current
 * reader is shared state, so settings and replacements that a test changes must be put back before
 * the next one.
 */
#include "shared/section_reader.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shared/host_callbacks.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"

namespace {

// The host callbacks are plain function pointers and can capture nothing, so what they record has
// to live outside the fixture.
std::vector<std::string> traces;
std::vector<std::string> warnings;
int trace_switch = 1;

// The reader settings the item loader uses.
order_init item_reader = {nullptr, order_file_line, nullptr, 120, 120, 12, 80000, 'O',
                          nullptr, nullptr,         nullptr, 0,   0,   0,  0,     0};

class SectionReader : public ::testing::Test {
 protected:
  void SetUp() override {
    traces.clear();
    warnings.clear();
    cKey_Base keys{};
    trace_switch = 1;
    keys.trace_switch = &trace_switch;
    keys.trace_line = [](int, const char* t) { traces.emplace_back(t); };
    keys.warn = [](const char* m, const char* d) { warnings.push_back(std::string(m) + d); };
    store_zero_functions(keys);
    // Tests change these two fields of the shared settings, so each test starts by restoring them.
    // The order_set call below also empties the replacement table.
    item_reader.condition = nullptr;
    item_reader.read_line = order_file_line;
    order_set(&item_reader);
  }
  void TearDown() override {
    if (file_) std::fclose(file_);
    store_zero_functions(cKey_Base{});
  }

  // Reads the first section of the text; lines before its "-{" are skipped
  // as the loader does. Returns the lines left behind it.
  std::string read(const std::string& text) {
    data_ = text;
    if (file_) std::fclose(file_);
    // The stream reads the bytes of data_ in place, so the text is kept in a member that lives as
    // long as the stream.
    file_ = fmemopen(data_.data(), data_.size(), "r");
    // The loop leaves the "-{" line as the current line. do_fn_heder starts from that line and
    // does not fetch it itself, so nothing may read another line in between.
    while (order_file_line(file_))
      if (std::strncmp(Vorder->line, "-{", 2) == 0) break;
    do_fn_heder(file_);
    std::string rest;
    while (order_file_line(file_)) rest += std::string(Vorder->line) + "\n";
    return rest;
  }

  // Matches anywhere in a trace line, so a part ending in "=10" would also be found in a line with
  // "=100".
  bool traced(const std::string& part) const {
    for (const auto& t : traces)
      if (t.find(part) != std::string::npos) return true;
    return false;
  }

  std::string data_;
  FILE* file_ = nullptr;
};

// Gives a missing key a visible text, which keeps it apart from an empty value and avoids building
// a string from null.
std::string shoot(const char* key) {
  const char* v = getshoot(key);
  return v ? v : "<null>";
}

TEST_F(SectionReader, ASectionIsWholeOnlyWhenItReachesItsEndMark) {
  read("-{----\nName: Box\n-}----\n");
  EXPECT_EQ(order_section_whole(), 1);
  read("-{----\nName: Box\nSides: 2\n");  // the file ends inside the section
  EXPECT_EQ(order_section_whole(), 0);
  EXPECT_EQ(shoot("Sides:"), "2") << "what was read is kept";
  // A complete section after a broken one must report 1 again: the state belongs to the section
  // read last.
  read("-{----\nName: Box\n-}----\n");
  EXPECT_EQ(order_section_whole(), 1);
}

TEST_F(SectionReader, TheStepsWorkOnTheCurrentReader) {
  read("-{----\n-}----\n");
  settype("Speed: 5");
  EXPECT_EQ(modenow, 1);
  do_shoot("Speed: 5 mm");
  settype("Layers; A. B.");
  EXPECT_EQ(modenow, 2);
  do_hed("Layers; A. B.");
  // The table heading has to be stored before this row, because do_info adds its cells to the
  // table do_hed opened.
  settype("1 | 2 |");
  EXPECT_EQ(modenow, 3);
  do_info("1 | 2 |");
  add_shoot("Extra:", "x");
  EXPECT_EQ(get_branch_num_twigs("Layers;"), 1);
  EXPECT_STREQ(getleaf("Layers;", 0, "B."), "2");
  EXPECT_EQ(shoot("Extra:"), "x");
  // No condition callback is set here, and both checks still hold.
  EXPECT_EQ(check_stat("ANY"), 1);
  EXPECT_EQ(anif("(A B)"), 1);
}

// What the library exports for other subsystems, looked up in the loaded
// libondara.so itself.
TEST(SectionReaderExports, StepsAndSetUpItemsAreExported) {
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&do_fn_heder), &info), 0);
  // RTLD_NOLOAD gives a handle only to a library already in the process, so a second copy can't be
  // tested by mistake. The handle still counts as a reference, hence the dlclose.
  void* library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr) << info.dli_fname;
  // The names beginning with _Z carry the argument types, as in _Z10check_statPKc for
  // check_stat(const char*). Changing a parameter type changes the exported name and fails here.
  for (const char* name : {"Plint_Setup", "Plint_Setup_Application", "Plint_Lang", "_Z7settypePKc",
                           "_Z8do_shootPKc", "_Z6do_hedPKc", "_Z7do_infoPKc", "_Z9add_shootPKcS0_",
                           "_Z7add_ifsv", "_Z6squashPci", "_Z10check_statPKc", "_Z4anifPKc",
                           "_Z13make_mem_repsv", "_Z4onofi", "_Z9test_onofPc", "_Z9init_parsv",
                           "_Z9breakparsPKci"})
    EXPECT_NE(dlsym(library, name), nullptr) << name;
  dlclose(library);
}

TEST_F(SectionReader, HeaderValuesAreSplitAndJoined) {
  // "D:" inside the name line starts a value of its own, stored as "Description:", and "T:" is
  // stored as "Type:". The line without a key continues "First:". That makes five values in all.
  read("-{----\nNotes: a  b|c\nName: Box D: small\nT: boxes\nFirst: one\n two  three\n-}----\n");
  EXPECT_EQ(shoot("Notes:"), "a b c");
  EXPECT_EQ(shoot("Name:"), "Box");
  EXPECT_EQ(shoot("Description:"), "small");
  EXPECT_EQ(shoot("Type:"), "boxes");
  EXPECT_EQ(shoot("First:"), "one two three");
  EXPECT_EQ(shoot("  First:  "), "one two three");  // trimmed comparison
  EXPECT_EQ(shoot("Missing:"), "<null>");
  EXPECT_EQ(Vorder->shoot_count, 5);
}

TEST_F(SectionReader, FirstOfTwoEqualKeysIsFound) {
  read("-{-\nKey: first\nKey: second\n-}-\n");
  EXPECT_EQ(shoot("Key:"), "first");
}

TEST_F(SectionReader, TablesGiveRowsAndCellsByName) {
  read("-{-\nName: P\n-----\nLayers; Layer. Thing. \n-----\n1 | a | \n2 | b | \n-----\n"
       "After: x\n-}-\n");
  EXPECT_EQ(get_branch_num_twigs("Layers;"), 2);
  EXPECT_EQ(get_branch_num_twigs(" Layers; "), 2);
  EXPECT_EQ(get_branch_num_twigs("Other;"), 0);
  EXPECT_STREQ(getleaf("Layers;", 1, "Thing."), "b");
  EXPECT_STREQ(getleaf("Layers;", 0, "Layer."), "1");
  // Rows count from 0, so row 2 of a table of two rows is null. The semicolon and the full stop
  // belong to the names: "Layers" without its semicolon finds nothing, while blanks around a name
  // don't matter.
  EXPECT_EQ(getleaf("Layers;", 2, "Thing."), nullptr);
  EXPECT_EQ(getleaf("Layers;", 0, "Nope."), nullptr);
  EXPECT_EQ(getleaf("Layers", 0, "Layer."), nullptr);
  // getbreeze picks the row by the text of its first cell, here "2", and not by its number.
  EXPECT_STREQ(getbreeze("Layers;", "2", "Thing."), "b");
  EXPECT_EQ(num_leafs("Layers;", "Thing."), 2);
  EXPECT_EQ(num_leafs("Layers;", "Nope."), 0);
  EXPECT_EQ(shoot("After:"), "x");
}

TEST_F(SectionReader, NumberedCellsAreTheCellsGetleafGives) {
  read(
      "-{-\nName: P\nLayers; Layer. Thing. \n1 | a | \n2 | b | \nSides; Side. Length.\n"
      "x | 10\ny\n-}-\n");
  struct Query {
    const char* table;
    int row;
    const char* column;
  };
  const std::vector<Query> queries = {
      {"Layers;", 0, "Layer."}, {"Layers;", 1, "Thing."}, {"Layers;", 2, "Thing."},
      {"Layers;", 0, "Nope."},  {"Sides;", 0, "Length."}, {"Sides;", 1, "Length."},
      {"Sides;", 1, "Side."},   {"Sides;", -1, "Side."},  {"Layers", 0, "Layer."},
      {"Other;", 0, "Side."},
  };
  for (const Query& q : queries) {
    SCOPED_TRACE(std::string(q.table) + " " + std::to_string(q.row) + " " + q.column);
    const int table = branch_number(q.table);
    // These are two char pointers, so the check compares addresses: both ways must reach the same
    // stored cell, not just equal text. A missing table or column gives -1, which the next call
    // has to accept and turn into null.
    EXPECT_EQ(branch_leaf(table, q.row, branch_column(table, q.column)),
              getleaf(q.table, q.row, q.column));
  }
  EXPECT_NE(branch_number("Sides;"), branch_number("Layers;"));
  EXPECT_EQ(branch_number("Other;"), -1);
  EXPECT_EQ(branch_column(branch_number("Layers;"), "Length."), -1);
  EXPECT_EQ(branch_leaf(-1, 0, 0), nullptr);
  EXPECT_EQ(branch_leaf(99, 0, 0), nullptr);
}

// A line source that gives its lines with their lengths, as the loader's
// lines of a file read whole.
std::vector<std::string> given_lines;
size_t next_given = 0;
// Stands in for order_file_line: it makes the next line current and returns 1, or returns 0 when
// none is left. It ignores the file, which is why do_fn_heder can be given a null one.
int give_next_line(FILE*) {
  if (next_given >= given_lines.size()) return 0;
  std::string& line = given_lines[next_given++];
  order_give_line(line.data(), line.size());
  return 1;
}

// The header lines and the cells of the table "Rows;" of the section read.
std::vector<std::string> section_contents() {
  std::vector<std::string> contents;
  const char* key = nullptr;
  const char* value = nullptr;
  for (int n = 0; get_nth_shoot(n, &key, &value); n++)
    contents.push_back(std::string(key) + "=" + value);
  // The table read has three rows; asking for a fourth shows up a row that should not be there.
  // These eight entries are always added, so a list of nine or more proves that a header value was
  // read too.
  for (int r = 0; r < 4; r++)
    for (const char* column : {"One.", "Two."}) {
      const char* cell = getleaf("Rows;", r, column);
      contents.push_back(cell ? cell : "<null>");
    }
  return contents;
}

TEST_F(SectionReader, ALineGivenWithItsLengthReadsAsTheSameLineFromAFile) {
  // The literals are split after \xE8 because the "e" of "else" and "endif" would otherwise be
  // read as another hex digit.
  const std::string conditions = "Cond: a \xE8" "if x b \xE8" "else c \xE8" "endif d";
  const std::vector<std::string> lines = {
      "-{-",   "Name: Box",       "Size: 1 2  3", "",          "   ",      "Note: @nam and @nam",
      conditions, "Brace: {a} b}c", "Dash: a-b -- c", "-----", "Rows; One. Two.", "1 | x",
      "2 | y | z", "-\t-\t-\t-", "3 | w", "Last: v -}- not this"};
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  read(text);
  const std::vector<std::string> from_file = section_contents();
  ASSERT_GE(from_file.size(), 9u);

  // The change reaches the current reader without a new order_set.
  item_reader.read_line = give_next_line;
  // The first line is left out of the list, since it is made current by hand before do_fn_heder
  // runs.
  given_lines.assign(lines.begin() + 1, lines.end());
  next_given = 0;
  std::string first = lines[0];
  order_give_line(first.data(), first.size());
  do_fn_heder(nullptr);
  const std::vector<std::string> from_given = section_contents();
  EXPECT_EQ(order_section_whole(), 1);
  EXPECT_EQ(from_given, from_file);
}

TEST_F(SectionReader, SectionEndsAtItsEndLineAndKeepsTheRestForTheCaller) {
  const std::string rest = read("junk before\n-{B---\nBranch: Layers\nID: 7\n-}-------\n-{B--\n");
  EXPECT_EQ(Vorder->marker2, 'B');
  EXPECT_EQ(Vorder->marker3, '-');
  EXPECT_EQ(shoot("ID:"), "7");
  EXPECT_EQ(rest, "-{B--\n");
  EXPECT_FALSE(traced("Not Closed"));
}

// The first line's marker word is not content; what stands behind it is read
// as any line of the section. Of a marker word longer than a text buffer only
// the buffer's length is passed over.
TEST_F(SectionReader, TheFirstLineIsReadBehindItsMarkerWord) {
  // In the fifth case "-{" and TEXT_SIZE - 2 letters fill the buffer's length exactly, so "Key:"
  // is the first thing read behind it. In the sixth, two dashes are left over, and they must not
  // count as content. The third case opens and closes its section on one line.
  const struct {
    std::string text;
    const char* key;
    std::string value;
    bool whole;
    std::string rest;
  } cases[] = {
      {"-{ Name: Box\nSize: 2\n-}-\n", "Name:", "Box", true, ""},
      {"-{-\tName: Tab  one\n-}-\n", "Name:", "Tab one", true, ""},
      {"-{ K: v -}-\nNext: x\n", "K:", "v", true, "Next: x\n"},
      {"-{-----\nK: w\n", "K:", "w", false, ""},
      {"-{" + std::string(TEXT_SIZE - 2, 'x') + "Key: far", "Key:", "far", false, ""},
      {"-{" + std::string(TEXT_SIZE, '-') + "\nKey: after\n-}-\n", "Key:", "after", true, ""},
  };
  for (const auto& c : cases) {
    const std::string rest = read(c.text);
    EXPECT_EQ(shoot(c.key), c.value) << c.text.substr(0, 40);
    EXPECT_EQ(order_section_whole(), c.whole ? 1 : 0) << c.text.substr(0, 40);
    EXPECT_EQ(rest, c.rest) << c.text.substr(0, 40);
  }
  read("-{-\tT; A. B.\n1 | 2\n-}-\n");
  EXPECT_STREQ(getleaf("T;", 0, "B."), "2");
}

TEST_F(SectionReader, SectionsAreLargerThanTheStartingSizes) {
  std::string text = "-{-\n";
  for (int i = 0; i < 500; i++) text += "Key_" + std::to_string(i) + ": " + std::string(899, 'v') + "\n";
  for (int t = 0; t < 20; t++) {
    text += "T" + std::to_string(t) + "; A. \n";
    for (int r = 0; r < 450; r++) text += std::to_string(r) + " | \n";
  }
  text += "-}-\n";
  read(text);
  EXPECT_EQ(Vorder->shoot_count, 500);
  EXPECT_EQ(shoot("Key_499:"), std::string(899, 'v'));
  EXPECT_EQ(Vorder->table_count, 20);
  EXPECT_EQ(get_branch_num_twigs("T19;"), 450);
  EXPECT_STREQ(getleaf("T19;", 449, "A."), "449");
  EXPECT_TRUE(warnings.empty());
}

TEST_F(SectionReader, BadInputIsTracedAndLosesNothingElse) {
  std::string row;
  for (int c = 0; c < 60; c++) row += "c" + std::to_string(c) + " | ";
  const std::string high = "\x80\x9f\xc3\xa9\xff\xfe";
  // A value of 10000 characters is cut to 1000, and a row of 60 cells keeps 50 and reports 10
  // dropped. Bytes that are not valid UTF-8 pass unchanged. The end mark is left out on purpose,
  // to get the "Not Closed" trace.
  read("-{-\nLong: " + std::string(10000, 'x') + "\nHigh: " + high + "\n-----\nT; " +
       std::string("A. ") + "\n-----\n" + row + "\n-----\nAfter: kept\n");
  EXPECT_TRUE(traced("Order Section Not Closed"));
  EXPECT_TRUE(traced("Order Word Cut"));
  EXPECT_TRUE(traced("Order Cells Dropped =10"));
  EXPECT_EQ(shoot("Long:").size(), 1000u);
  EXPECT_EQ(shoot("High:"), high);
  EXPECT_STREQ(getleaf("T;", 0, "A."), "c0");
  EXPECT_EQ(shoot("After:"), "kept");
}

TEST_F(SectionReader, UnicodeRowsAreContent) {
  read("-{-\nT; A. \n-----\n\xc3\xa9t\xc3\xa9 | \n\xd0\x96 | \n-}-\n");
  ASSERT_EQ(get_branch_num_twigs("T;"), 2);
  EXPECT_STREQ(getleaf("T;", 0, "A."), "\xc3\xa9t\xc3\xa9");
  EXPECT_STREQ(getleaf("T;", 1, "A."), "\xd0\x96");
}

struct ContentCase {
  const char* line;
  int content;
};

TEST(SectionLines, ContentTest) {
  // Five dashes in a row make a line a rule even behind other text, while four are still content.
  // Dashes with tabs between them are a rule too. Bytes above 0x7f count when they form UTF-8
  // characters; the lone continuation bytes \xb0\xb1 don't.
  const ContentCase cases[] = {{"Key: v", 1},         {"", 0},        {"   \t", 0},
                               {"------", 0},         {"a -----", 0}, {"-\t-\t-\t-", 0},
                               {"----", 1},           {"\xb0\xb1", 0}, {"\xc3\xa9t\xc3\xa9", 1},
                               {"\xe2\x94\x80", 1},   {" | ", 1}};
  for (const auto& c : cases) EXPECT_EQ(is_gen_string(c.line), c.content) << c.line;
}

int accept_robot(const char* word) { return std::strcmp(word, "ROBOT") == 0; }

TEST_F(SectionReader, LineConditionsSwitchLinesOnAndOff) {
  item_reader.condition = accept_robot;
  // ROBOT holds, so A is kept and the else part is dropped, together with the "-}-" inside it,
  // which must not end the section. In parentheses one word that holds is enough: CAM fails, ROBOT
  // passes, and C is kept.
  read("-{-\n\xe8Oif ROBOT A: yes\n\xe8OelseX\nB: no\n-}- inside\n\xe8OendifX\n"
       "\xe8Oif (CAM ROBOT) C: any\n\xe8OendifX\n\xe8Oif CAM D1: off\n\xe8OendifX\nE: on\n-}-\n");
  EXPECT_EQ(shoot("A:"), "yes");
  EXPECT_EQ(shoot("B:"), "<null>");
  EXPECT_EQ(shoot("C:"), "any");
  EXPECT_EQ(shoot("D1:"), "<null>");
  EXPECT_EQ(shoot("E:"), "on");
}

TEST_F(SectionReader, ValueConditionsKeepWordsWhileTheyHold) {
  item_reader.condition = accept_robot;
  read("-{-\nV: a \xe8if ROBOT b \xe8" "else c \xe8" "endif d\nW: \xe8if (X ROBOT) yes \xe8" "endif\n"
       "T; A. \n-----\n\xe8if X no \xe8" "endif cell | \n-}-\n");
  EXPECT_EQ(shoot("V:"), "a b d");
  EXPECT_EQ(shoot("W:"), "yes");
  EXPECT_STREQ(getleaf("T;", 0, "A."), "cell");
}

TEST_F(SectionReader, ValueConditionsHoldWhereverTheirMarkersCameFrom) {
  item_reader.condition = accept_robot;
  // A condition put in by a replacement, on lines without a marker byte.
  add_replacement("IFX", "\xe8if");
  // None of these conditions is closed. Each ends with its own value: the failed one in W drops
  // "d" but not the table heading after it.
  read("-{-\nV: a IFX ROBOT b\nW: c IFX X d\nT; A. \n-----\nIFX X no | \n-}-\n");
  EXPECT_EQ(shoot("V:"), "a b");
  EXPECT_EQ(shoot("W:"), "c");
  EXPECT_STREQ(getleaf("T;", 0, "A."), "");
  // Making the reader current again drops the IFX replacement.
  order_set(&item_reader);
  // A marker on the section's last line only, for a value begun before it.
  read("-{-\nV: a\n\xe8if X b \xe8" "endif c\n-}-\n");
  EXPECT_EQ(shoot("V:"), "a c");
}

TEST_F(SectionReader, EmptyCellsStayEmptyFromSectionToSection) {
  const std::string first = "-{-\nT; A. B. C. \n-----\n |  | x | \n | y |  | \n-}-\n";
  const std::string second = "-{-\nLong: " + std::string(300, 'q') +
                             "\nU; A. B. \n-----\n  |  \n z |  | \n-}-\n";
  // The two sections take turns so that text left from one would show up in the empty cells of the
  // other.
  for (int round = 0; round < 2; round++) {
    read(first);
    EXPECT_STREQ(getleaf("T;", 0, "A."), "");
    EXPECT_STREQ(getleaf("T;", 0, "B."), "");
    EXPECT_STREQ(getleaf("T;", 0, "C."), "x");
    EXPECT_STREQ(getleaf("T;", 1, "A."), "");
    EXPECT_STREQ(getleaf("T;", 1, "B."), "y");
    EXPECT_STREQ(getleaf("T;", 1, "C."), "");
    read(second);
    EXPECT_EQ(shoot("Long:"), std::string(300, 'q'));
    EXPECT_STREQ(getleaf("U;", 0, "A."), "");
    EXPECT_STREQ(getleaf("U;", 0, "B."), "");
    EXPECT_STREQ(getleaf("U;", 1, "A."), "z");
    EXPECT_STREQ(getleaf("U;", 1, "B."), "");
  }
}

TEST_F(SectionReader, NameMarkerAndReplacements) {
  add_replacement("CELL", "Palletiser");
  // "@nam" becomes the section's name with its second letter replaced by the key's: Robot under A
  // gives RAbot, under B RBbot.
  read("-{-\nName: Robot\nA: @nam\nB: x@nam @nam\nC: LLEC CELL\n-}-\n");
  EXPECT_EQ(shoot("A:"), "RAbot");
  EXPECT_EQ(shoot("B:"), "xRBbot RBbot");
  EXPECT_EQ(shoot("C:"), "Palletiser Palletiser");  // reversed text matches too
  order_set(&item_reader);
  read("-{-\nC: CELL\n-}-\n");
  EXPECT_EQ(shoot("C:"), "CELL");  // a reader made current empties the table
}

TEST_F(SectionReader, ReversedKeysAndCells) {
  // A key beginning with "H_" has its value reversed, and so does a cell beginning with \x7f; the
  // marker byte stays and ends up last.
  read("-{-\nH_Text: ab cd\nT; A. \n-----\n\x7f" "xy | \n-}-\n");
  EXPECT_EQ(shoot("H_Text:"), "dc ba");
  EXPECT_STREQ(getleaf("T;", 0, "A."), "yx\x7f");
}

TEST(SectionTexts, HebswapKeepsUtf8CharactersWhole) {
  char text[] = "a\xc3\xa9\xe2\x94\x80z";
  hebswap(text);
  EXPECT_STREQ(text, "z\xe2\x94\x80\xc3\xa9" "a");
}

TEST(SectionTexts, ReplacementsStopAtTheSize) {
  order_init reader = item_reader;
  // The copy must not carry the pool pointer of item_reader.
  reader.pool = nullptr;
  order_set(&reader);
  add_replacement("ab", "XYZ");
  // Replacing both would need six characters and the closing zero, one more than fits. The result
  // is the length written without that zero.
  char out[6];
  EXPECT_EQ(perform_reps(out, sizeof out, "abab"), 5);  // the second is copied as it is
  EXPECT_STREQ(out, "XYZab");
  EXPECT_EQ(perform_reps(out, 3, "hello"), 2);
  EXPECT_STREQ(out, "he");
  // The settings made current above are local, so the shared ones must be put back before they go.
  order_set(&item_reader);
}

TEST(SectionTexts, ClipWordAndCompare) {
  const char* cursor = "first second";
  char word[4];
  // The word is cut to three characters and a zero, but the cursor still moves past the whole word
  // and the blank.
  clip_word(&cursor, word, sizeof word);
  EXPECT_STREQ(word, "fir");
  EXPECT_STREQ(cursor, "second");
  EXPECT_EQ(cmpstrn("abcd", "abXX", 2), 0);
  EXPECT_EQ(cmpstrn("abcd", "abXX", 3), 1);
  EXPECT_EQ(cmpstrn(nullptr, "a", 1), 1);
}

std::vector<std::pair<std::string, int>> written;

TEST(SectionTexts, OutStringWrapsAndIndents) {
  written.clear();
  // Texts are set right-aligned in 9 columns: "one two" gets two blanks, and "three four" needs
  // 10, so it is split. Later lines begin with five blanks, the label's three and the gap of two,
  // which keeps the text in one column. Kind 8 marks label and gap, kind 9 the text.
  order_out_string("Lbl", "one two three four", 1,
                   [](const char* t, int kind) { written.emplace_back(t, kind); }, 9);
  const std::vector<std::pair<std::string, int>> expected = {
      {"Lbl", 8}, {"  ", 8}, {"  one two", 9}, {"     ", 8}, {"    three", 9},
      {"     ", 8}, {"     four", 9}};
  EXPECT_EQ(written, expected);
}

}  // namespace
