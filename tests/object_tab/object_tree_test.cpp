// The tree of a group's items with its folders, the history of what the tab
// showed, and references followed from one item to another.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/store/operator_change.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/object_details.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "shared/item_file.h"
#include "shared/text_utils.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"

using namespace object_tab_test;
namespace fs = std::filesystem;

namespace {

// Items link to the next one by name: a chain to follow.
sTitles chain_fields[] = {
    sTitles{"Next:", "Next:", nullptr, nullptr, TYPE_LINK, 0, nullptr, GRP_ROBOTS},
    sTitles{"Note:", "Note:"},
};

// Filled by recording_callback and shared by the whole file, so SetUp empties it; otherwise one
// test would see the events of the test before.
std::vector<std::string> events;
// Keeps only the two codes the order test compares; other codes leave no trace and also return 0.
// A text is appended after a blank only when there is one, so GUI_SELECTED on One without a text
// gives "selected One".
long recording_callback(const char* text, long code, sUser* item) {
  if (code == GUI_SELECTED || code == GUI_TEACH)
    events.push_back((code == GUI_SELECTED ? "selected " : "teach ") + std::string(item->Name) +
                     (text && text[0] ? " " + std::string(text) : ""));
  return 0;
}

class ObjectTree : public ::testing::Test {
 protected:
  sAny_Group* group = nullptr;
  void SetUp() override {
    start_windows();
    // The group must sit in slot GRP_ROBOTS because the "Next:" field links into that slot: this
    // way the items link to each other. The flag lets save() put items in sub-folders.
    group = install_test_group(GRP_ROBOTS, chain_fields, 2, GROUP_SUB_FOLDERS);
    events.clear();
  }
  // Writes one item to disk; the tests call load_group_items after their saves and before they
  // open the tab. A failed ASSERT here leaves only this helper, and the test goes on.
  void save(const char* name, const char* next, const char* folder = "") {
    sUser* item = blank_item(group, name);
    // Slot 0 is "Next:", the first of chain_fields; an empty next makes an item that leads
    // nowhere.
    str_set(item_slot(item, 0)->value, next, SLOT_VALUE_SIZE);
    str_set(item->folder, folder, ITEM_TEXT_SIZE);
    if (folder[0]) fs::create_directories(fs::path(group->folder) / folder);
    ASSERT_EQ(Save_Any_Item(group, item), 0);
  }
  // Node texts with their depth, in tree order.
  std::vector<std::string> tree_lines() {
    std::vector<std::string> out;
    TcxTreeList* tree = object_tree();
    for (int n = 0; n < tree->NodeCount(); ++n) {
      int depth = 0;
      // Climbs from the node until the parent is negative. Deep lies under B, A and Robots, so its
      // depth is 3 and its text is indented by six blanks.
      for (int p = tree->NodeParent(n); p >= 0; p = tree->NodeParent(p)) ++depth;
      out.push_back(std::string(depth * 2, ' ') + tree->NodeText(n, 0).utf8());
    }
    return out;
  }
};

TEST_F(ObjectTree, FoldersBecomeNodesAndEmptyFoldersStay) {
  save("Top", "");
  save("Deep", "", "A/B");
  save("Side", "", "A");
  // C holds no item, so its node can come only from the directory itself.
  fs::create_directories(fs::path(group->folder) / "C");
  load_group_items(group, GRP_ROBOTS);
  open_group_in_tab(GRP_ROBOTS);
  // Nodes count from 0 at the group's own node, so A is the node 2 selected below.
  EXPECT_EQ(tree_lines(), (std::vector<std::string>{"Robots", "  Top", "  A", "    Side", "    B",
                                                    "      Deep", "  C"}));
  // A folder node offers a new folder, an item node the item commands.
  object_tree()->SelectNode(2);
  run_for(20);
  EXPECT_TRUE(visible("mt_folder_New"));
  EXPECT_FALSE(visible("mt_Obj_Save"));
  EXPECT_FALSE(object_pages()->Visible);
  select_tree_item("Deep");
  EXPECT_FALSE(visible("mt_folder_New"));
  EXPECT_TRUE(visible("mt_Obj_Save"));
  EXPECT_TRUE(object_pages()->Visible);
}

TEST_F(ObjectTree, SelectingAnItemTellsTheGroupBeforeTheDetailsAreFilled) {
  group->callback = recording_callback;
  save("One", "");
  load_group_items(group, GRP_ROBOTS);
  open_group_in_tab(GRP_ROBOTS);
  select_tree_item("One");
  EXPECT_EQ(events, (std::vector<std::string>{"selected One", "teach One"}));
}

TEST_F(ObjectTree, ReferencesFollowedAndBackAgainReturnToTheFirstItem) {
  // Saves I100 to I120, each naming the next. I120 names I121, which does not exist, but the
  // clicks below stop at I119.
  for (int i = 0; i < 21; ++i)
    save(("I" + std::to_string(100 + i)).c_str(), ("I" + std::to_string(101 + i)).c_str());
  load_group_items(group, GRP_ROBOTS);
  open_group_in_tab(GRP_ROBOTS);
  select_tree_item("I100");
  TAdvStringGrid* details = object_details_grid();
  // Row 1 is the link field and has a button to follow it; row 2, the plain note, has none.
  EXPECT_EQ(details->ButtonCaption(DETAILS_BUTTON_COLUMN, 1).utf8(), ">>");
  EXPECT_TRUE(details->ButtonCaption(DETAILS_BUTTON_COLUMN, 2).IsEmpty());
  for (int i = 0; i < 19; ++i) {
    // Fetched anew in each round, since every click fills the grid with another item.
    QWidget* button = details->button_widget(DETAILS_BUTTON_COLUMN, 1);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    run_for(10);
  }
  // I100 and nineteen jumps make 20 entries, which just fit, so the way back to I100 is still
  // complete.
  EXPECT_EQ(num_in_buffer(&object_history), 20);
  EXPECT_STREQ(current_object_item()->Name, "I119");
  for (int i = 0; i < 19; ++i) object_history_back();
  refresh_object_tab();
  ASSERT_NE(current_object_item(), nullptr);
  EXPECT_STREQ(current_object_item()->Name, "I100");
  object_history_back();
  EXPECT_EQ(num_in_buffer(&object_history), 1) << "back keeps the first entry";
}

TEST_F(ObjectTree, AFullHistoryGivesUpItsOldestEntry) {
  for (int i = 0; i < 22; ++i) save(("I" + std::to_string(100 + i)).c_str(), "");
  load_group_items(group, GRP_ROBOTS);
  open_group_in_tab(GRP_ROBOTS);
  // Opens I101 to I121, 21 jumps for 20 places: I101 drops out and I102 becomes the oldest, at
  // position 0.
  for (int i = 0; i < 21; ++i)
    open_object_tab(1, GRP_ROBOTS, get_item_by_name(GRP_ROBOTS, ("I" + std::to_string(101 + i)).c_str()), 0);
  EXPECT_EQ(num_in_buffer(&object_history), 20);
  EXPECT_STREQ(current_object_item()->Name, "I121") << "the newest jump is recorded";
  auto* oldest = static_cast<sObject_Entry*>(position_in_buffer(&object_history, 0));
  EXPECT_STREQ(oldest->item_name, "I102");
}

TEST_F(ObjectTree, HistoryEntriesFindTheirItemAgainAfterTheGroupWasReloaded) {
  save("Alpha", "");
  save("Beta", "");
  load_group_items(group, GRP_ROBOTS);
  open_group_in_tab(GRP_ROBOTS);
  select_tree_item("Beta");
  // A new item ahead of it in the listing moves it in the reloaded ring.
  save("Aardvark", "");
  load_group_items(group, GRP_ROBOTS);
  sUser* item = current_object_item();
  ASSERT_NE(item, nullptr);
  // Compares pointers: the tab must give the item of the reloaded ring, found again by its name.
  EXPECT_EQ(item, get_item_by_name(GRP_ROBOTS, "Beta"));
  // Removed behind the program's back, so the item goes only with the next load.
  fs::remove(fs::path(group->folder) / "Beta.txt");
  load_group_items(group, GRP_ROBOTS);
  EXPECT_EQ(current_object_item(), nullptr) << "a deleted item is no longer shown";
}

TEST_F(ObjectTree, HiddenForOperatorsShownAgainFromTheChart) {
  save("One", "");
  load_group_items(group, GRP_ROBOTS);
  open_group_in_tab(GRP_ROBOTS);
  ASSERT_TRUE(object_tab_page()->TabVisible);
  set_operator(nullptr);  // logged off: below level 1
  EXPECT_FALSE(object_tab_page()->TabVisible);
  open_group_in_tab(GRP_ROBOTS);
  EXPECT_TRUE(object_tab_page()->TabVisible);
  // Opening the same group a second time adds no second entry.
  EXPECT_EQ(num_in_buffer(&object_history), 1);
}

}  // namespace
