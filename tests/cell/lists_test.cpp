// The choice lists the cell's groups answer, the batch events and the field
// definitions the store loads the cell's items with.
#include "app/cell/robot_groups.h"
#include "app/robot/robot_cell_items.h"
#include "app/cell/work_area_groups.h"
#include "app/screens/screens.h"
#include "shared/variables.h"
#include "tests/cell/cell_store.h"

using namespace cell_test;

namespace {

// The entries a callback gives for the list, asked as the store asks.
std::vector<std::string> list_of(Group_Gui_FN callback, const char* key) {
  // The globals Dynamic_Combo_Num and Dynamic_Combo_Item carry question and answer: the index goes
  // in, the text comes back. The first 0 returned ends the list; the cap of 100 stops the loop if
  // a callback goes on answering, so a longer list comes back cut to 100 entries.
  std::vector<std::string> entries;
  for (Dynamic_Combo_Num = 0; Dynamic_Combo_Num < 100; Dynamic_Combo_Num++) {
    // Emptied before the call, so an entry the callback leaves unfilled shows up as "" instead of
    // repeating the one before.
    Dynamic_Combo_Item[0] = 0;
    if (callback(key, GUI_COMBO_ITEM, nullptr) == 0) break;
    entries.emplace_back(Dynamic_Combo_Item);
  }
  return entries;
}

bool offers(const std::vector<std::string>& list, const std::string& name) {
  for (const std::string& e : list)
    if (e == name) return true;
  return false;
}

TEST(CellLists, TheItemKindsEndAfterTenAndTheVariableListsOfferTheVariables) {
  const std::vector<std::string> kinds = list_of(Work_Areas_Gui_FN, "ID.");
  ASSERT_EQ(kinds.size(), 10u);
  EXPECT_EQ(kinds[0], "(0) Robot");
  EXPECT_EQ(kinds[9], "(9) Conveyor+Direction");
  // Index 9 is the last kind, so 10 is the first index past the end. The callback must answer 0
  // there itself, as list_of relies on that to stop.
  Dynamic_Combo_Num = 10;
  EXPECT_EQ(Work_Areas_Gui_FN("ID.", GUI_COMBO_ITEM, nullptr), 0);

  // The variable has to exist before the lists are asked; offers then looks for its name by exact
  // match.
  make_variable("Cell_Lists_Probe", 0, 1);
  const struct {
    Group_Gui_FN callback;
    const char* key;
  } variable_lists[] = {{Work_Areas_Gui_FN, "Variable."}, {Work_Areas_Gui_FN, "Value."},
                        {Robots_Gui_FN, "Alarms_Var:"},   {conveyors_Gui_FN, "Var."},
                        {conveyors_Gui_FN, "Var2."}};
  for (const auto& l : variable_lists)
    EXPECT_TRUE(offers(list_of(l.callback, l.key), "Cell_Lists_Probe")) << l.key;
  // A key without a list of the callback's own answers no entry.
  for (Group_Gui_FN callback : {Work_Areas_Gui_FN, Robots_Gui_FN, conveyors_Gui_FN})
    EXPECT_EQ(list_of(callback, "Title:"), std::vector<std::string>{});
}

TEST(CellLists, TheConveyorButtonWithoutAnItemOrWindowShowsNothing) {
  // Static, so that the lambda can count without a capture.
  static int shown = 0;
  incoming_conveyor_window = [](sUser*) { shown++; };
  sUser conveyor{};
  str_set(conveyor.Name, "In_1", ITEM_TEXT_SIZE);
  // The window hook is set here but there is no item, so the hook must not be called.
  conveyors_Gui_FN("Edit:", GUI_BUTTON, nullptr);
  EXPECT_EQ(shown, 0);
  conveyors_Gui_FN("Edit:", GUI_BUTTON, &conveyor);
  EXPECT_EQ(shown, 1);
  // Now the item is there but the hook is null: the callback has to test it before calling. This
  // also leaves the global hook cleared.
  incoming_conveyor_window = nullptr;
  conveyors_Gui_FN("Edit:", GUI_BUTTON, &conveyor);
  EXPECT_EQ(shown, 1);
}

TEST_F(CellStore, ABatchWithoutProductionGetsZeroCountersAndItsDeleteReachesTheFirstScreen) {
  // The counters start at 7 trays and 9 parts, so the zeros expected below can only come from the
  // teach event, not from the load.
  write_item(GRP_BATCH, "B1",
             item_file("B1", "3.3484", "Part: \nMax_Trays: 4\nMax_Parts: 40\nNum_Trays: 7\n"
                                       "Num_Parts: 9\nNum_tttts: \n"));
  load(GRP_BATCH);
  sUser* b = item(GRP_BATCH, "B1");
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(item_field_value(b, BATCH_FIELD_NUM_PARTS), "9");
  EXPECT_EQ(Batch_Gui_FN("B1", GUI_TEACH, b), 0);
  EXPECT_STREQ(item_field_value(b, BATCH_FIELD_NUM_PARTS), "0");
  EXPECT_STREQ(item_field_value(b, BATCH_FIELD_NUM_TRAYS), "0");
  // Field 1 is "Max_Trays:"; the reset touches the counters and leaves the limits alone.
  EXPECT_STREQ(item_field_value(b, 1), "4");

  static std::vector<std::string> heard;
  static sScreen first = {"First", nullptr, 0, 0,
                          [](const char* text, long code, sUser* it) -> long {
                            heard.push_back(std::string(text) + ":" + std::to_string(code) +
                                            (it ? ":item" : ":none"));
                            // A value other than 0, so that the 0 expected from Batch_Gui_FN
                            // cannot be this screen's answer passed on.
                            return 5;
                          },
                          "", nullptr};
  // The screen table and the open tabs are globals, so both are kept here and put back before the
  // final check.
  sScreen* kept_screen = screens[SCREEN_SLOTS - 1];
  const sNow_Tabs kept_tabs = now_tabs;
  screens[SCREEN_SLOTS - 1] = &first;
  now_tabs.entries[0] = SCREEN_SLOTS - 1;
  now_tabs.count = 1;
  EXPECT_EQ(Batch_Gui_FN("B1", GUI_DELETE, b), 0);
  // entries[0] still names the slot, but with a count of 0 no tab is open. The second delete must
  // reach no screen, which is why heard holds one line: name "B1", code 4 and no item, although b
  // was passed.
  now_tabs.count = 0;
  Batch_Gui_FN("B1", GUI_DELETE, b);
  screens[SCREEN_SLOTS - 1] = kept_screen;
  now_tabs = kept_tabs;
  EXPECT_EQ(heard, std::vector<std::string>{"B1:4:none"});
}

TEST_F(CellStore, TheCellsItemsKeepEveryFieldOfTheirGroup) {
  struct Group_Case {
    int group;
    int fields;
    const char* first;
    const char* last;
  };
  const Group_Case cases[] = {
      {GRP_ROBOTS, 30, "Robot_Title:", "Move_Limit_ms:"}, {GRP_CONVEYORS, 17, "Title:", "Ifs:"},
      {GRP_FRAMES, 8, "Type_Calc:", "Robot_index:"}, {GRP_WORK_AREAS, 8, "Y_Min:", "Items:"},
      {GRP_BATCH, 6, "Part:", "Num_tttts:"},        {GRP_LAYOUTS, 4, "Top:", "Height:"},
      {GRP_ASSORTED_IOS, 6, "Traffic_Red:", "Stop:"},
      {GRP_ASSORTED_LOCATIONS, 7, "Home:", "Near_Place:"}, {GRP_LIGHTINGS, 1, "Seq:", "Seq:"}};
  for (const Group_Case& c : cases) {
    sAny_Group* g = store_group(c.group);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->field_count, c.fields) << g->name;
    EXPECT_NE(g->callback, nullptr) << g->name;
    // With a single field the first and last key are the same, so one line is written; otherwise
    // "Seq:" would stand in the file twice.
    const bool one_field = c.fields == 1;
    const std::string lines =
        (one_field ? std::string() : std::string(c.first) + " one\n") + c.last + " two\n";
    write_item(c.group, "Probe", item_file("Probe", "3.3484", lines));
    load(c.group);
    sUser* it = item(c.group, "Probe");
    ASSERT_NE(it, nullptr) << g->name;
    EXPECT_STREQ(get_item_field_value(it, c.last, 0), "two") << g->name;
    if (!one_field) {
      EXPECT_STREQ(get_item_field_value(it, c.first, 0), "one") << g->name;
    }
  }
  // The robot layer reads these fields by number.
  const struct {
    int field;
    const char* key;
  } read_by_number[] = {{ROBOT_FIELD_SIMULATE, "Simulate:"},
                        {ROBOT_FIELD_CONTROLLER, "Controller:"},
                        {ROBOT_FIELD_COM_TYPE, "Com_Type:"},
                        {ROBOT_FIELD_DELAY_COMM, "Delay_Comm:"},
                        {ROBOT_FIELD_ETHERNET_IP, "Ethernet_IP:"},
                        {ROBOT_FIELD_ROB_TYPE, "rob_Type:"}};
  for (const auto& r : read_by_number)
    EXPECT_STREQ(store_group(GRP_ROBOTS)->fields[r.field].key, r.key);
  // The robot's yes/no fields offer "No" and "Yes".
  const sAny_Group* robots = store_group(GRP_ROBOTS);
  // Counted from 0 in the group's field order: Simulate, Hold_Write, Hold_Jobs_Write,
  // Jobs_Write_On_Teach and DCI. Inserting a field before one of them shifts these numbers.
  for (int k : {1, 7, 8, 9, 17}) {
    // Fatal on purpose, since the next line reads options[1].
    ASSERT_EQ(robots->fields[k].count, 2) << robots->fields[k].key;
    EXPECT_STREQ(static_cast<sLangText*>(robots->fields[k].options)[1].tag, "Yes");
  }
}

}  // namespace
