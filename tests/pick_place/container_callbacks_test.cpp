// The store callbacks of containers, trays and the generic front-panel
// layouts on item files written by hand: the load-time migrations (each
// rewritten file equal to its expected file byte for byte, files at the
// boundary version not written), the stages and trace lines of a
// recalculation and of the two buttons, the lists each store leaves alone,
// and the choice list of a "Variable." column.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/palletising/pall_groups.h"
#include "app/pick_place/arrange_pass.h"
#include "app/pick_place/generic_offsets.h"
#include "app/pick_place/pp_graphics.h"
#include "app/pick_place/pp_groups.h"
#include "app/pick_place/pp_start.h"
#include "app/store/group_callbacks.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "shared/host_callbacks.h"
#include "shared/item_file.h"
#include "shared/variables.h"
#include "tests/pick_place/arrange_support.h"
#include "tests/store/item_text.h"
#include "tests/store/store_test_support.h"

namespace {

using namespace store_test;

const fs::path fixtures = fs::path(TEST_FIXTURES) / "pick_place";
float saving_version = 3.3484f;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The trace lines that are one of the callbacks' own or the pass's and the
// place list's, in order, each cut to its label.
std::vector<std::string> labels_of(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    for (const char* label : {"NARROW", "MIDDLE", "WIDE", "OBKS", "Total Things", "Better", "tofz", "waz 0"})
      if (l.rfind(label, 0) == 0) {
        out.emplace_back(label);
        break;
      }
  return out;
}

class Callbacks : public ::testing::Test {
 protected:
  void SetUp() override {
    record_host();
    vKey_Base.program_version = &saving_version;
    register_pick_place_groups();
    register_pall_groups();
    set_extras("0");
    root = fresh_folder();
    for (int g : {GRP_GENERICS, GRP_TRAYS, GRP_ONE_PALL_GRAPHICS, GRP_GENERIC_ONE_PALL_GRAPHICS}) {
      const char* name = g == GRP_GENERICS ? "generics" : g == GRP_TRAYS ? "trays" : "One_Pall_Graphics";
      const fs::path folder = root / name;
      fs::create_directories(folder);
      str_set(Any_Groups[g]->folder, folder.c_str(), sizeof Any_Groups[g]->folder);
    }
    start_trace();
  }
  void TearDown() override {
    ongo_trace_on = 0;
    vKey_Base.program_version = nullptr;
  }
  fs::path folder(int group) const { return Any_Groups[group]->folder; }
  void write_item(int group, const std::string& name, const std::string& text) {
    write_file(folder(group) / (name + ".txt"), text);
  }
  void copy_old(const char* sub) {
    for (const auto& e : fs::directory_iterator(fixtures / "old" / sub))
      fs::copy_file(e.path(), root / sub / e.path().filename());
  }
  void load(int group) { load_group_items(Any_Groups[group], group); }
  sUser* item(int group, const char* name) { return get_item_by_name(group, name); }
  void forget_trace() { while (num_in_buffer(&ongo_lines) > 0) remove_last_from_buffer(&ongo_lines); }
  fs::path root;
};

Item_Text container(const char* name, const char* sub, const char* xx, const char* part_xx,
                    const char* part_two = "0") {
  Item_Text t(name);
  t.field("Title:", "T").field("Robot_Job:", "J").field("Sub_generic:", sub).field("Base:", "");
  t.field("generic_XX:", xx).field("generic_YY:", "300").field("Part_XX:", part_xx);
  t.field("Part_YY:", "50").field("Part_Two_XX:", part_two).field("Rim_Space:", "10");
  t.field("Space_XX:", "0").field("Space_YY:", "0").field("Avoid_Corners:", "0");
  return t;
}

Item_Text tray(const char* name, const char* sub, const char* part_xx, const char* part_two) {
  Item_Text t(name);
  t.field("Sub_Tray:", sub).field("Base:", "").field("Tray_XX:", "400").field("Tray_YY:", "300");
  t.field("Part_XX:", part_xx).field("Part_YY:", "200").field("Part_Two_XX:", part_two);
  t.field("Rim_Space:", "5").field("Space_XX:", "0").field("Space_YY:", "0").field("Avoid_Corners:", "0");
  return t;
}

}  // namespace

// Items older than 1.2651 take "Space:" into both gaps (slots 10 and 11 of a
// container, 8 and 9 of a tray) and are written back with their list
// sections; the rewritten files are the expected files byte for byte. Files
// at 1.2651 are neither changed nor written.
TEST_F(Callbacks, OldContainersAndTraysAreMigratedAndRewrittenWithTheirPlaces) {
  copy_old("generics");
  copy_old("trays");
  const std::string boundary = read_text(folder(GRP_GENERICS) / "Boundary.txt");
  const std::string tray_boundary = read_text(folder(GRP_TRAYS) / "Tray_Boundary.txt");
  load(GRP_TRAYS);
  load(GRP_GENERICS);

  struct Case {
    int group;
    const char* name;
    const char* dir;
  } cases[] = {{GRP_GENERICS, "Old_Space", "generics"},
               {GRP_GENERICS, "Old_No_Space", "generics"},
               {GRP_TRAYS, "Old_Tray", "trays"}};
  for (const Case& c : cases) {
    const std::string file = std::string(c.name) + ".txt";
    EXPECT_EQ(read_text(folder(c.group) / file), read_text(fixtures / "expected" / c.dir / file)) << c.name;
  }
  EXPECT_STREQ(item(GRP_GENERICS, "Old_Space")->param_slots[10].value, "12.5");
  EXPECT_STREQ(item(GRP_GENERICS, "Old_Space")->param_slots[11].value, "12.5");
  EXPECT_STREQ(item(GRP_GENERICS, "Old_No_Space")->param_slots[10].value, "3");
  EXPECT_STREQ(item(GRP_TRAYS, "Old_Tray")->param_slots[8].value, "12.5");
  EXPECT_STREQ(item(GRP_TRAYS, "Old_Tray")->param_slots[9].value, "12.5");
  EXPECT_STREQ(item(GRP_TRAYS, "Old_Tray")->param_slots[10].value, "7");
  EXPECT_EQ(read_text(folder(GRP_GENERICS) / "Boundary.txt"), boundary);
  EXPECT_EQ(read_text(folder(GRP_TRAYS) / "Tray_Boundary.txt"), tray_boundary);
  EXPECT_STREQ(item(GRP_GENERICS, "Boundary")->param_slots[10].value, "3");

  // The trays load first; each "SP X" is followed by its "RESAVED".
  const std::vector<std::string> expected = {"SP X 12.5", "RESAVED Old_Tray", "RESAVED Old_No_Space",
                                             "SP X 12.5", "RESAVED Old_Space"};
  std::vector<std::string> migration;
  for (const std::string& l : trace_lines())
    if (l.rfind("SP X", 0) == 0 || l.rfind("RESAVED", 0) == 0) migration.push_back(l);
  EXPECT_EQ(migration, expected);

  // The rewritten item reads back as it was kept, its places with it.
  load(GRP_GENERICS);
  EXPECT_NEAR(item(GRP_GENERICS, "Old_Space")->Setup_Version, 3.3484, 1e-9);
  ready_item_list(1);
  EXPECT_EQ(read_item_list_sections(1, Any_Groups[GRP_GENERICS], "Old_Space"), 2);
}

// Group 57 converts items of 1.9799 (not of 1.98): three button rows (the
// missing "Button[2]:" an empty row, "Button[0]:" never read), no meter rows
// after its count 0, nothing for the missing counters; the item is saved
// also when its old lines stand before branch sections that hide them.
TEST_F(Callbacks, OldFrontPanelLayoutsAreConvertedAndSaved) {
  copy_old("One_Pall_Graphics");
  const std::string newer = read_text(folder(GRP_GENERIC_ONE_PALL_GRAPHICS) / "New_Front.txt");
  load(GRP_GENERIC_ONE_PALL_GRAPHICS);
  for (const char* name : {"Old_Front", "Old_Branches"}) {
    const std::string file = std::string(name) + ".txt";
    EXPECT_EQ(read_text(folder(GRP_GENERIC_ONE_PALL_GRAPHICS) / file),
              read_text(fixtures / "expected" / "One_Pall_Graphics" / file))
        << name;
  }
  EXPECT_EQ(read_text(folder(GRP_GENERIC_ONE_PALL_GRAPHICS) / "New_Front.txt"), newer);
  EXPECT_EQ(traced_count("Old_Front =3"), 1);
  EXPECT_EQ(traced_count("Old_Front =0"), 1);
  EXPECT_EQ(traced_count("Old_Branches ="), 0);
  EXPECT_EQ(traced_count("New_Front ="), 0);
}

// A count beyond the cap makes only the cap's rows, and says so; a text that
// would not fit twice into a row is cut at a whole UTF-8 character.
TEST_F(Callbacks, ConversionCapsTheCountAndCutsLongTextsAtWholeCharacters) {
  std::string long_text;
  while (long_text.size() < 497) long_text += "a";
  long_text += "\xC3\xA9\xC3\xA9";  // bytes 497..500: the cut falls inside the first é
  Item_Text t("Big", "1.5");
  t.field("Num_Buttons:", "100000").field("Button[2]:", long_text);
  write_item(GRP_GENERIC_ONE_PALL_GRAPHICS, "Big", t.text());
  load(GRP_GENERIC_ONE_PALL_GRAPHICS);
  sUser* big = item(GRP_GENERIC_ONE_PALL_GRAPHICS, "Big");
  ASSERT_NE(big, nullptr);
  S0buffer* rows = &big->param_slots[11].blines;
  EXPECT_EQ(num_in_buffer(rows), GENERIC_GRAPHICS_MAX_OLD_ROWS);
  EXPECT_EQ(traced_count("Num_Buttons: 100000 refused: 1000 rows made"), 1);
  const sBLine* row = static_cast<const sBLine*>(position_in_buffer(rows, 1));
  EXPECT_EQ(std::string(bline_cell(row, 0)), long_text.substr(0, 497));
  EXPECT_EQ(std::string(bline_cell(row, 1)), long_text.substr(0, 497));
}

// The two groups read one folder: a save through either keeps what only the
// other defines (lines, tables and sub-table sections), and drops a key that
// neither has.
TEST_F(Callbacks, SavesThroughEitherGraphicsGroupKeepTheOtherGroupsFields) {
  fs::copy_file(fixtures / "old" / "shared_graphics" / "Both.txt", folder(GRP_GENERIC_ONE_PALL_GRAPHICS) / "Both.txt");
  load(GRP_GENERIC_ONE_PALL_GRAPHICS);
  Save_Any_Item(Any_Groups[GRP_GENERIC_ONE_PALL_GRAPHICS], item(GRP_GENERIC_ONE_PALL_GRAPHICS, "Both"));
  EXPECT_EQ(read_text(folder(GRP_GENERIC_ONE_PALL_GRAPHICS) / "Both.txt"),
            read_text(fixtures / "expected" / "shared_graphics" / "Both_57.txt"));
  load(GRP_ONE_PALL_GRAPHICS);
  Save_Any_Item(Any_Groups[GRP_ONE_PALL_GRAPHICS], item(GRP_ONE_PALL_GRAPHICS, "Both"));
  EXPECT_EQ(read_text(folder(GRP_ONE_PALL_GRAPHICS) / "Both.txt"),
            read_text(fixtures / "expected" / "shared_graphics" / "Both_33.txt"));
}

// An item whose name is no plain file name is not written back: a tab in
// the file's name would be saved as a blank, under another file's name.
TEST_F(Callbacks, AnOldItemWhoseNameIsNoPlainFileNameIsNotRewritten) {
  Item_Text t("Tab\there", "1.2");
  t.field("Space:", "4");
  write_item(GRP_GENERICS, "Tab\there", t.text());
  load(GRP_GENERICS);
  ASSERT_NE(item(GRP_GENERICS, "Tab\there"), nullptr);
  EXPECT_EQ(traced_count("Not rewritten, no plain file name: Tab\there"), 1);
  EXPECT_FALSE(fs::exists(folder(GRP_GENERICS) / "Tab here.txt"));
  EXPECT_EQ(read_text(folder(GRP_GENERICS) / "Tab\there.txt"), t.text());
}

// GUI_CALC alone: the three width lines, no pass, no place list, the item
// as it was. The buttons: the pass's and the place list's lines between the
// item's widths and "OBKS"; trailing blanks still press "Optimise:", small
// letters run no pass. Every code answers 0.
TEST_F(Callbacks, TheStagesRunByTheirBitsWithTheirTraceLinesInOrder) {
  write_item(GRP_GENERICS, "C", container("C", "", "400", "100").text());
  write_item(GRP_GENERICS, "Wide", container("Wide", "", "900", "120mm").text());
  write_item(GRP_GENERICS, "Letters", container("Letters", "", "abc", "").text());
  load(GRP_GENERICS);
  sUser* c = item(GRP_GENERICS, "C");
  const sUser before = *c;

  forget_trace();
  const int passes = arrange_result.splits;
  EXPECT_EQ(generics_Gui_FN(Any_Groups[GRP_GENERICS]->name, GUI_CALC, c), 0);
  EXPECT_EQ(trace_lines(), (std::vector<std::string>{"NARROW =100", "MIDDLE =100", "WIDE =100"}));
  EXPECT_EQ(std::memcmp(&before, c, sizeof before), 0);
  EXPECT_EQ(arrange_result.splits, passes);

  struct Press {
    const char* text;
    int mode;  // 0: no pass
  } presses[] = {{"Optimise:", 3}, {"Arrange:", 1}, {"Optimise:   ", 3}, {"optimise:", 0}, {nullptr, 0}};
  for (const Press& p : presses) {
    forget_trace();
    EXPECT_EQ(generics_Gui_FN(p.text, GUI_BUTTON, c), 0);
    const std::vector<std::string> labels = labels_of(trace_lines());
    ASSERT_GE(labels.size(), 7u) << (p.text ? p.text : "null");
    EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 3),
              (std::vector<std::string>{"NARROW", "MIDDLE", "WIDE"}));
    EXPECT_EQ(std::vector<std::string>(labels.end() - 4, labels.end()),
              (std::vector<std::string>{"OBKS", "NARROW", "MIDDLE", "WIDE"}));
    const bool passed = std::find(labels.begin(), labels.end(), "Total Things") != labels.end();
    EXPECT_EQ(passed, p.mode != 0) << (p.text ? p.text : "null");
    if (p.mode != 0) {
      EXPECT_EQ(traced_count("OBKS ="), 1);
      EXPECT_EQ(traced_count(("OBKS =" + std::to_string(num_in_buffer(&item_list_buffers[0]))).c_str()), 1);
    }
  }
  // Mode 3 lays turned blocks beside the first: more places than mode 1 here.
  generics_Gui_FN("Arrange:", GUI_BUTTON, c);
  const int arranged = num_in_buffer(&generic_offsets[2]);
  generics_Gui_FN("Optimise:", GUI_BUTTON, c);
  EXPECT_GT(num_in_buffer(&generic_offsets[2]), arranged);

  // "120mm" reads 120; letters only and an empty text 0.
  forget_trace();
  generics_Gui_FN(nullptr, GUI_CALC, item(GRP_GENERICS, "Wide"));
  EXPECT_EQ(trace_lines(), (std::vector<std::string>{"NARROW =120", "MIDDLE =120", "WIDE =120"}));
  forget_trace();
  generics_Gui_FN(nullptr, GUI_CALC, item(GRP_GENERICS, "Letters"));
  EXPECT_EQ(trace_lines(), (std::vector<std::string>{"NARROW =0", "MIDDLE =0", "WIDE =0"}));

  for (long code = 1; code <= 0x1000000; code <<= 1) {
    if (code == GUI_LOADED) continue;  // C is current: nothing to migrate, tested above
    EXPECT_EQ(generics_Gui_FN("", code, c), 0) << code;
    EXPECT_EQ(trays_Gui_FN("", code, c), 0) << code;
  }
  EXPECT_EQ(generics_Gui_FN("Optimise:", GUI_BUTTON, nullptr), 0);
}

// "Sub_generic:" naming another container: the pass keeps the item's sizes,
// only the last three lines show the named one's widths; a missing one
// leaves the item's own. A tray's "Sub_Tray:" naming only a container finds
// nothing and its place list stays empty.
TEST_F(Callbacks, TheLastWidthLinesShowTheNamedSubContainer) {
  write_item(GRP_GENERICS, "Outer", container("Outer", "inner", "400", "100").text());
  write_item(GRP_GENERICS, "Inner", container("Inner", "", "100", "30").text());
  write_item(GRP_GENERICS, "Lost", container("Lost", "Nowhere", "400", "100").text());
  write_item(GRP_TRAYS, "T", tray("T", "Inner", "100", "150").text());
  load(GRP_GENERICS);
  load(GRP_TRAYS);
  auto widths = [] {
    std::vector<std::string> w;
    for (const std::string& l : trace_lines())
      if (l.rfind("NARROW", 0) == 0 || l.rfind("MIDDLE", 0) == 0 || l.rfind("WIDE", 0) == 0) w.push_back(l);
    return w;
  };
  forget_trace();
  generics_Gui_FN("Arrange:", GUI_BUTTON, item(GRP_GENERICS, "Outer"));
  EXPECT_EQ(widths(), (std::vector<std::string>{"NARROW =100", "MIDDLE =100", "WIDE =100", "NARROW =30",
                                                "MIDDLE =30", "WIDE =30"}));
  EXPECT_EQ(arrange_result.columns, 3);  // (400 - 20) / 100: the item's own sizes
  forget_trace();
  generics_Gui_FN("Arrange:", GUI_BUTTON, item(GRP_GENERICS, "Lost"));
  EXPECT_EQ(widths(), (std::vector<std::string>{"NARROW =100", "MIDDLE =100", "WIDE =100", "NARROW =100",
                                                "MIDDLE =100", "WIDE =100"}));
  EXPECT_EQ(traced_count("OBKS =0"), 1);

  // Part_XX 100, Part_Two_XX 150: widths 50, 75, 100 from the tray itself.
  forget_trace();
  EXPECT_EQ(trays_Gui_FN("Arrange:", GUI_BUTTON, item(GRP_TRAYS, "T")), 0);
  EXPECT_EQ(widths(), (std::vector<std::string>{"NARROW =50", "MIDDLE =75", "WIDE =100", "NARROW =50",
                                                "MIDDLE =75", "WIDE =100"}));
  EXPECT_EQ(num_in_buffer(&tray_place_positions), 0);
  EXPECT_EQ(traced_count("OBKS =0"), 1);
}

// Each store keeps its own lists: a tray press leaves the container's split
// and part offsets alone, a container press the tray's; item list 0 and
// offsets 0 and 1 are shared, so a press of another button on a tray counts
// the places a container's pass left.
TEST_F(Callbacks, EachStoreLeavesTheOthersListsAlone) {
  write_item(GRP_GENERICS, "C", container("C", "", "400", "100").text());
  write_item(GRP_TRAYS, "T", tray("T", "", "50", "0").text());
  load(GRP_GENERICS);
  load(GRP_TRAYS);
  auto snapshot = [](S0buffer& b) {
    std::string s;
    for (int i = 0; i < num_in_buffer(&b); i++)
      s.append(static_cast<const char*>(position_in_buffer(&b, i)), sizeof(sMatrix));
    return s;
  };
  generics_Gui_FN("Optimise:", GUI_BUTTON, item(GRP_GENERICS, "C"));
  const std::string split = snapshot(arrange_positions), offsets = snapshot(generic_offsets[2]);
  const int container_places = num_in_buffer(&item_list_buffers[0]);
  ASSERT_GT(container_places, 0);
  trays_Gui_FN("Optimise:", GUI_BUTTON, item(GRP_TRAYS, "T"));
  EXPECT_EQ(snapshot(arrange_positions), split);
  EXPECT_EQ(snapshot(generic_offsets[2]), offsets);
  const std::string tray_split = snapshot(tray_split_places), tray_places = snapshot(tray_place_positions);
  ASSERT_FALSE(tray_places.empty());
  EXPECT_NE(num_in_buffer(&item_list_buffers[0]), container_places);

  generics_Gui_FN("Arrange:", GUI_BUTTON, item(GRP_GENERICS, "C"));
  EXPECT_EQ(snapshot(tray_split_places), tray_split);
  EXPECT_EQ(snapshot(tray_place_positions), tray_places);
  const int arranged = num_in_buffer(&item_list_buffers[0]);
  forget_trace();
  trays_Gui_FN("Other:", GUI_BUTTON, item(GRP_TRAYS, "T"));
  EXPECT_EQ(traced_count(("OBKS =" + std::to_string(arranged)).c_str()), 1);
}

// "Variable." with trailing blanks answers as "Variable." does; other
// columns and no text answer 0.
TEST_F(Callbacks, TheVariableColumnOffersTheVariables) {
  make_variable("PP_Var_One", 0, 1.0);
  Dynamic_Combo_Num = 0;
  Dynamic_Combo_Item[0] = 0;
  const long answer = generic_One_Pall_Graphics_Gui_FN("Variable.  ", GUI_COMBO_ITEM, nullptr);
  EXPECT_EQ(answer, 1);
  EXPECT_NE(Dynamic_Combo_Item[0], 0);
  for (const char* other : {"Units.", "Caption.", "variable."})
    EXPECT_EQ(generic_One_Pall_Graphics_Gui_FN(other, GUI_COMBO_ITEM, nullptr), 0) << other;
  EXPECT_EQ(generic_One_Pall_Graphics_Gui_FN(nullptr, GUI_COMBO_ITEM, nullptr), 0);
}

// Set when the program loaded, before any set-up: capacity 300 and no
// storage; the layout field offers "No" then "Yes".
TEST(GenericUnit, StartUpSettingsAreMadeWhenTheProgramLoads) {
  EXPECT_EQ(pp_cycle_ring.capacity, 300);
  EXPECT_EQ(pp_cycle_ring.data, nullptr);
  EXPECT_EQ(pp_cycle_ring.record_length, 216);
  EXPECT_STREQ(pp_cycle_ring.name, "PEVE");
  ASSERT_EQ(generic_graphics_fields[0].options, static_cast<void*>(Types_Yes_No));
  EXPECT_EQ(generic_graphics_fields[0].count, 2);
  EXPECT_STREQ(Types_Yes_No[0].tag, "No");
  EXPECT_STREQ(Types_Yes_No[1].tag, "Yes");
}
