/*
 * Builds Names items, enters them into vNames_B and checks what the group makes of them. Rows
 * travel from a NamesItem through Refresh_Var_List, called directly or by Names_Gui_FN, into the
 * variable list, where the tests look them up by name and index. The order counts: rows are added
 * first, then enter(), then the refresh. Other tests call the callback directly for recalculation
 * and combo queries, and one covers the flag texts and copying of cLink.
 */
#include "shared/names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "shared/host_callbacks.h"
#include "shared/variables.h"
#include "tests/shared/runtime_test_support.h"

namespace {

using namespace runtime_test;

// Builds a Names item row by row and enters it into the group.
class NamesItem {
 public:
  // Both row slots get their buffers here, so rows can be added to either one at once.
  explicit NamesItem(const char* name) : item_(std::make_unique<sUser>()) {
    fillin_empty_obj(&vNames_B, 6, item_.get(), name);
    for (int k = 0; k < 2; k++) init_s1p_buffers(slot(k));
  }
  NamesItem& plain(std::vector<const char*> cells) { return row(0, cells); }
  ~NamesItem() {
    // An item entered into the group shares its rows with the group's copy.
    if (entered_) return;
    for (int k = 0; k < 2; k++) {
      release_buffer(&slot(k)->blines);
      release_buffer(&slot(k)->roots);
    }
  }
  NamesItem& calculated(std::vector<const char*> cells) { return row(1, cells); }
  sUser* item() { return item_.get(); }
  // If the add fails, ASSERT_EQ returns before entered_ is set, so the destructor still releases
  // the rows.
  void enter() {
    ASSERT_EQ(add_to_buffer(&vNames_B.items, item_.get()), 0);
    entered_ = true;
  }
  // Reads the item's own rows, so it also works on an item that was never entered.
  const char* cell(int field, int r, int c) {
    return bline_cell(static_cast<sBLine*>(position_in_buffer(&slot(field)->blines, r)), c);
  }

 private:
  s1P* slot(int k) { return static_cast<s1P*>(position_in_buffer(&item_->params, k)); }
  // Cells go to columns by position, so an empty string is needed to skip one. Returning *this
  // lets calls be chained.
  NamesItem& row(int field, const std::vector<const char*>& cells) {
    sBLine line;
    // The line is a stack object with indeterminate contents, so it must be zeroed before cells
    // are attached.
    zero_bline(&line);
    for (size_t c = 0; c < cells.size(); c++)
      add_twig_to_bline(&line, static_cast<int>(c), cells[c]);
    add_bline(slot(field), &line);
    return *this;
  }
  std::unique_ptr<sUser> item_;
  bool entered_ = false;
};

class Names : public RuntimeRecords {
 protected:
  // A failed lookup is reported with name and index but does not end the test. The start value -99
  // matches none of the values expected here.
  double value(const char* name, int index) {
    double v = -99;
    EXPECT_EQ(get_variable(name, index, &v), 0) << name << "[" << index << "]";
    return v;
  }
};

TEST_F(Names, GroupDefinition) {
  EXPECT_STREQ(vNames_B.name, "Names");
  EXPECT_STREQ(vNames_B.folder_template, "STUB/Names");
  EXPECT_EQ(vNames_B.callback, Names_Gui_FN);
  // NamesItem relies on this order: field 0 takes the plain rows, field 1 the calculated ones.
  ASSERT_EQ(vNames_B.field_count, 2);
  EXPECT_STREQ(vNames_B.fields[0].key, "nm_list:");
  EXPECT_EQ(vNames_B.fields[0].count, 7);
  EXPECT_STREQ(title_columns(&vNames_B.fields[1])[5].key, "EvarB.");
  EXPECT_EQ(vNames_B.button_count, 0);
}

TEST_F(Names, RefreshDeclaresTheVariablesOfNamesItems) {
  NamesItem a("Line variables");
  a.plain({"Alarm_On", "", "1", "0"})
      .plain({"Line_State", "*", "3", "2.5"})  // the wildcard of a plain row is not read
      .plain({"No_Units", "", "", "4"})
      .plain({"Zero_Units", "", "0", "4"})
      .plain({"", "", "5", "1"})
      .calculated({"Sum", "*", "4", "Line_State", "+", "Alarm_On"})
      .calculated({"Diff", "", "1", "a", "-", "b"});
  a.enter();
  // Alarm_On gives 1, Line_State 3, Sum 4 and Diff 1, so 9 in all. Rows with empty or zero units,
  // or without a name, add nothing.
  EXPECT_EQ(Refresh_Var_List(), 1 + 3 + 4 + 1);
  // The row says "Alarm_On", so the lookup ignores case.
  EXPECT_EQ(value("alarm_on", 0), 0);
  EXPECT_EQ(value("Line_State", 2), 2.5);
  // Three units make indexes 0 to 2.
  EXPECT_EQ(get_pnt_variable("Line_State", 3), nullptr);
  EXPECT_EQ(get_pnt_variable("Line_State", 0)->wildcard, 0);
  EXPECT_EQ(get_pnt_variable("No_Units", 0), nullptr);
  EXPECT_EQ(get_pnt_variable("Zero_Units", 0), nullptr);

  // The calculated wildcard variable has a record per unit, and every index
  // finds the first.
  const sVar* sum0 = get_pnt_variable("Sum", 0);
  ASSERT_NE(sum0, nullptr);
  EXPECT_EQ(sum0->wildcard, '*');
  EXPECT_EQ(get_pnt_variable("Sum", 3), sum0);
  EXPECT_EQ(get_pnt_variable("Sum", 77), sum0);
  EXPECT_STREQ(sum0->operand_a, "Line_State");
  EXPECT_STREQ(sum0->operation, "+");
  EXPECT_STREQ(sum0->operand_b, "Alarm_On");
  // Line_State + Alarm_On would be 2.5 + 0. The 0 shows that the refresh only declares a
  // calculated variable and does not evaluate it.
  EXPECT_EQ(sum0->value, 0);
  EXPECT_EQ(get_pnt_variable("Diff", 1), nullptr);
}

TEST_F(Names, RefreshOnlyAdds) {
  NamesItem a("first");
  a.plain({"Count", "", "2", "5"});
  a.enter();
  Refresh_Var_List();
  ASSERT_EQ(set_variable("Count", 1, 42), 0);
  NamesItem b("second");
  b.plain({"Count", "", "3", "9"}).plain({"Extra", "", "1", "1"});
  b.enter();
  // The result is the size of the list, not the number added: Count 0 and 1 from the first
  // refresh, then Count 2 and Extra 0.
  EXPECT_EQ(Refresh_Var_List(), 4);
  EXPECT_EQ(value("Count", 1), 42) << "an existing variable keeps its value";
  EXPECT_EQ(value("Count", 2), 9);
  EXPECT_EQ(value("Extra", 0), 1);
}

TEST_F(Names, RefreshStopsAtAFullList) {
  NamesItem a("many");
  a.plain({"Big", "", "100000", "1"}).plain({"After", "", "1", "1"});
  a.enter();
  EXPECT_EQ(Refresh_Var_List(), MAX_VARIABLES);
  EXPECT_EQ(get_pnt_variable("After", 0), nullptr);
  // Comparing the whole vector proves a single trace, naming the row that filled the list; the row
  // after it adds no second one.
  EXPECT_EQ(traces, std::vector<std::string>{"Vars Full Big"});
}

TEST_F(Names, RecalculationRenumbersBitIndexes) {
  NamesItem a("bits");
  a.plain({"A", "", "2", "0", "8", ""})
      .plain({"B", "", "3", "0", "", ""})
      .plain({"C", "", "0", "0", "4", ""});
  EXPECT_EQ(Names_Gui_FN("bits", GUI_CALC, a.item()), 0);
  // Each index is the sum of units times bits of the rows above: A takes 2 * 8 = 16, B takes 3 * 1
  // = 3, so C starts at 19. Empty bits and zero units count as 1 and are written back to the
  // cells.
  const char* expected_index[] = {"0", "16", "19"};
  for (int r = 0; r < 3; r++) EXPECT_STREQ(a.cell(0, r, NAME_COL_BIT_INDEX), expected_index[r]);
  EXPECT_STREQ(a.cell(0, 1, NAME_COL_BITS), "1");
  EXPECT_STREQ(a.cell(0, 2, NAME_COL_UNITS), "1");
  EXPECT_STREQ(a.cell(0, 0, NAME_COL_BITS), "8");
  // A recalculation request does the same; an item without the table is left alone.
  EXPECT_EQ(Names_Gui_FN("bits", GUI_RECALC_REQUEST, a.item()), 0);
  // The cells are already filled in by now, so this also shows that a second pass changes nothing.
  EXPECT_STREQ(a.cell(0, 2, NAME_COL_BIT_INDEX), "19");
  EXPECT_EQ(Names_Gui_FN("bits", GUI_CALC, nullptr), 0);
}

TEST_F(Names, ComboQueriesOfTheOperandColumns) {
  ASSERT_EQ(make_variable("Alarm_On", 0, 0), 0);
  ASSERT_EQ(make_variable("Alarm_On", 1, 0), 0);
  ASSERT_EQ(make_variable("Line_1", 0, 0), 0);
  // The number is a zero-based position among distinct names. Alarm_On has two indexes but counts
  // once, so 1 is Line_1 and 2 is past the end, which returns 0.
  Dynamic_Combo_Num = 1;
  EXPECT_EQ(Names_Gui_FN("EvarA.", GUI_COMBO_ITEM, nullptr), 1);
  EXPECT_STREQ(Dynamic_Combo_Item, "Line_1");
  Dynamic_Combo_Num = 0;
  EXPECT_EQ(Names_Gui_FN("EvarB.", GUI_COMBO_ITEM, nullptr), 1);
  EXPECT_STREQ(Dynamic_Combo_Item, "Alarm_On");
  Dynamic_Combo_Num = 2;
  EXPECT_EQ(Names_Gui_FN("EvarB.", GUI_COMBO_ITEM, nullptr), 0);
  Dynamic_Combo_Num = 0;
  EXPECT_EQ(Names_Gui_FN("Calc_Op.", GUI_COMBO_ITEM, nullptr), 0);
}

TEST_F(Names, GroupLoadedRefreshesTheVariables) {
  NamesItem a("loaded");
  a.plain({"Horn", "", "1", "1"});
  a.enter();
  // No direct Refresh_Var_List call is made here; the callback has to do it.
  EXPECT_EQ(Names_Gui_FN("Names", GUI_GROUP_LOADED, nullptr), 0);
  EXPECT_EQ(value("Horn", 0), 1);
}

TEST_F(Names, LinkFlags) {
  cLink link{};
  // 0x25 has three bits set and gives three words, each with a trailing space.
  link.flags = 0x25;
  EXPECT_STREQ(link.dez_flags(), "In Net Rob ");
  link.flags = 0x3f;
  EXPECT_STREQ(link.dez_flags(), "Out In Net Rob R-Out R-In ");
  link.flags = 0;
  EXPECT_STREQ(link.dez_flags(), "");
  link.flags = LINK_IN | LINK_NET;
  EXPECT_EQ(link.are_all_flags_set(LINK_IN | LINK_NET), 1);
  EXPECT_EQ(link.are_all_flags_set(LINK_IN | LINK_OUT), 0);

  cLink from{};
  from.flags = 7;
  // Filling data makes the memcmp below notice a copy that takes over the flags alone.
  memset(from.data, 'x', sizeof from.data);
  link.store_link(&from);
  EXPECT_EQ(memcmp(&link, &from, sizeof link), 0);
  // A null source clears the whole link.
  link.store_link(nullptr);
  const cLink zero{};
  EXPECT_EQ(memcmp(&link, &zero, sizeof link), 0);
}

}  // namespace
