// The pattern group's events: choice lists of lines, layouts and variable
// values, the teach page's sync of "Vars:" with the application's names,
// and the layer count kept on load and save.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/pallet_design/pallet_pattern.h"
#include "app/shell/basics.h"
#include "app/store/group_loader.h"
#include "app/store/store_groups.h"
#include "shared/text_utils.h"
#include "shared/variables.h"
#include "tests/pallet_design/pattern_store.h"

namespace {

using namespace pallet_test;

// Stand-ins of the palletising application and its two lines.
sUser app_item, line_items[2];

// Fills an item with key and value fields in the order given.
void fill_item(sUser* item, const char* name, const std::vector<std::pair<const char*, const char*>>& fields) {
  fillin_empty_obj(nullptr, 0, item, name);
  static s1P slot;
  for (const auto& f : fields) {
    // The one slot serves all fields, so it is zeroed to keep anything of the field before out of
    // the next.
    std::memset(static_cast<void*>(&slot), 0, sizeof slot);
    str_set(slot.key, f.first, SLOT_KEY_SIZE);
    str_set(slot.value, f.second, SLOT_VALUE_SIZE);
    put_to_buffer(&item->params, &slot);
  }
}

sUser* application() { return &app_item; }
// Takes an index from 0 and gives null outside the two lines, though the application item claims
// three in "Lines:".
sUser* line(int n) { return n >= 0 && n < 2 ? &line_items[n] : nullptr; }

// Points the global hooks and the names group at this test's own items and folder.
class PatternEvents : public Pattern_Store {
 protected:
  void SetUp() override {
    Pattern_Store::SetUp();
    fill_item(&app_item, "App", {{"Lines:", "3"}, {"Outputs:", "Pall_Outs"}});
    fill_item(&line_items[0], "L1", {{"Line_Title:", "North"}, {"input_segment_title:", "Belt A"}});
    fill_item(&line_items[1], "L2", {{"Line_Title:", "South"}, {"input_segment_title:", "Belt B"}});
    pallet_app_hooks = {application, line};
    fs::create_directories(root / "Names");
    str_set(Any_Groups[GRP_NAMES]->folder, (root / "Names").c_str(), GROUP_FOLDER_SIZE);
  }
  void TearDown() override {
    // The hooks and the folder are globals that outlive the test, so both are reset before the
    // base fixture is torn down.
    pallet_app_hooks = {};
    Any_Groups[GRP_NAMES]->folder[0] = 0;
    Pattern_Store::TearDown();
  }
  // Rows may be shorter than the seven columns; a plain name list gives just the first cell.
  void write_names(const std::string& name, const std::vector<Row>& rows) {
    store_test::write_file(root / "Names" / (name + ".txt"),
                           Item_Text(name, "3.0000")
                               .table("nm_list:", {"Name.", "Wild.", "Units.", "Value.", "Bits.", "Bit_Index.", "Options."}, rows)
                               .text());
  }
  // The "2,1" makes three layouts, and the four layer rows are what the layer count has to follow.
  void write_vars_pattern(const std::vector<Row>& vars) {
    write_item(GRP_PALLETTE, "Vars",
               Item_Text("Vars", "3.0000").field("Pall_Layers:", "2,1")
                   .table("Vars:", {"Name", "Value"}, vars)
                   .table("Layers:", layers_columns, layers_rows({1, 2, 3, 1}))
                   .text());
  }
  // Both groups are read from disk, so the names and the pattern must be written before this call.
  void load_all() {
    load();
    load_group_items(Any_Groups[GRP_NAMES], GRP_NAMES);
  }
  // The callback takes the entry number and hands back its text through globals. The text is
  // cleared first, so that an answer left from an earlier call can't pass for a new one.
  std::string entry(const char* key, int n, long* result) {
    Dynamic_Combo_Num = n;
    Dynamic_Combo_Item[0] = 0;
    *result = Pallette_Gui_FN(key, GUI_COMBO_ITEM, pattern("Vars"));
    return Dynamic_Combo_Item;
  }
  // Puts a comma after each cell, so empty cells still show: ",7,," is three rows with only the
  // middle one filled.
  std::string names_of(s1P* table, int column) {
    std::string out;
    for (int r = 0; r < table_row_count(table); r++) out += std::string(bline_cell(table_row(table, r), column)) + ",";
    return out;
  }
};

// "Value" goes through two name lists: the row "Light" in Pall_Outs names the list Colours in its
// options, and the entry 1 there is Green with the value 2, shown as "(2) Green". Same_As stops
// after the three layouts, and Pal_Line after the two lines that exist.
TEST_F(PatternEvents, ChoiceListsAnswerWithinTheirRangesOnly) {
  write_names("Pall_Outs", {{"Light", "", "", "", "", "", "Colours"}});
  write_names("Colours", {{"Red", "", "", "1"}, {"Green", "", "", "2"}});
  write_vars_pattern({{"Light", "(2) Green"}});
  load_all();
  make_variable("Light", 0, 2);
  struct Case {
    const char* key;
    int entry;
    long result;
    const char* item;
  } cases[] = {
      {"Same_As", 0, 1, "1"},        {"Same_As", 2, 1, "3"},         {"Same_As", 3, 0, ""},
      {"Pal_Line", 0, 1, "(1) North"}, {"Pal_Line", 1, 1, "(2) South"}, {"Pal_Line", 2, 0, ""},
      {"Pal_Line", -1, 0, ""},        {"In_Line", 1, 1, "(2) Belt B"}, {"Value", 1, 1, "(2) Green"},
      {"Value", 2, 0, ""},            {"Other", 0, 0, ""},
  };
  Dynamic_Combo_rr = 0;
  for (const Case& c : cases) {
    long result = -1;
    const std::string item = entry(c.key, c.entry, &result);
    EXPECT_EQ(result, c.result) << c.key << " " << c.entry;
    // The item text counts only when the callback says that there is an entry.
    if (c.result) {
      EXPECT_EQ(item, c.item) << c.key << " " << c.entry;
    }
  }
}

// The names list decides both the rows and their order: Beta moves to the second row and keeps its
// 7, Old is dropped, and Alpha and Gamma come in with empty values.
TEST_F(PatternEvents, TheTeachPageSyncsVarsWithTheApplicationsNames) {
  write_names("Pall_Outs", {{"Alpha"}, {"Beta"}, {"Gamma"}});
  write_vars_pattern({{"Beta", "7"}, {"Old", "3"}});
  load_all();
  Pallette_Gui_FN("Vars", GUI_TEACH, pattern("Vars"));
  s1P* vars = item_slot(pattern("Vars"), PAT_FIELD_VARS);
  EXPECT_EQ(names_of(vars, 0), "Alpha,Beta,Gamma,");
  EXPECT_EQ(names_of(vars, 1), ",7,,");
  // In step already: nothing changes; no "Outputs:": nothing either.
  Pallette_Gui_FN("Vars", GUI_TEACH, pattern("Vars"));
  EXPECT_EQ(names_of(vars, 1), ",7,,");
  fill_item(&app_item, "App", {{"Outputs:", ""}});
  // Back to a single row, so that a sync that ran in spite of the empty "Outputs:" would show up
  // as added names.
  write_vars_pattern({{"Beta", "7"}});
  load_all();
  Pallette_Gui_FN("Vars", GUI_TEACH, pattern("Vars"));
  // The slot is looked up afresh here, as the items were loaded again since vars was taken.
  EXPECT_EQ(names_of(item_slot(pattern("Vars"), PAT_FIELD_VARS), 0), "Beta,");
}

// One name more than there are rows forces a real sync of the long table. Row 54 must keep its 100
// + 54 = 154, and the added row 55 starts empty.
TEST_F(PatternEvents, VarsRowsBeyondFiftyKeepTheirValues) {
  std::vector<Row> names, vars;
  for (int i = 0; i < 56; i++) names.push_back({"V" + std::to_string(i)});
  for (int i = 0; i < 55; i++) vars.push_back({"V" + std::to_string(i), std::to_string(100 + i)});
  write_names("Pall_Outs", names);
  write_vars_pattern(vars);
  load_all();
  Pallette_Gui_FN("Vars", GUI_TEACH, pattern("Vars"));
  s1P* table = item_slot(pattern("Vars"), PAT_FIELD_VARS);
  ASSERT_EQ(table_row_count(table), 56);
  EXPECT_STREQ(bline_cell(table_row(table, 54), 1), "154");
  EXPECT_STREQ(bline_cell(table_row(table, 55), 0), "V55");
  EXPECT_STREQ(bline_cell(table_row(table, 55), 1), "");
}

TEST_F(PatternEvents, TheLayerCountFollowsTheLayersTableOnLoadAndSave) {
  write_vars_pattern({});
  load_all();
  sUser* item = pattern("Vars");
  EXPECT_EQ(item->layer_count, 4);
  // A wrong count is set on purpose, to tell a recount from a value left alone: GUI_CALC brings
  // back 4, while GUI_SELECTED leaves the 1.
  item->layer_count = 1;
  Pallette_Gui_FN("Vars", GUI_CALC, item);
  EXPECT_EQ(item->layer_count, 4);
  item->layer_count = 1;
  Pallette_Gui_FN("Vars", GUI_SELECTED, item);
  EXPECT_EQ(item->layer_count, 1);
}

}  // namespace
