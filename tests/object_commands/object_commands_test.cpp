// The object tab's commands on the real tab of the main window, offscreen:
// the buttons pressed as their panel callback receives them, the grids
// edited, the questions answered; then the files and the events the group
// callback received, in their order.
#include "app/store/object_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/front.h"
#include "app/shell/trace.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/object_grid.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "shared/text_utils.h"
#include "tests/object_commands/object_test_support.h"
#include "tests/store/store_test_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_test;
using Strings = std::vector<std::string>;

// Looked up afresh on each call, since the commands reload the group; null when no item has the
// name, which the rename case relies on.
sUser* item(const char* name) { return get_item_by_name(TEST_GROUP, name); }

// Passes no item, so a command has to work on the one the tab is showing.
long press(const char* tag) { return object_tab_event(tag, GUI_BUTTON, nullptr); }

// Each case starts with the tab open on the test group, no item shown and an empty event list.
// Usual order in a case: select(), edit_value(), press(), then the checks on files and events.
class ObjectTabCommands : public ObjectStore {
 protected:
  // Runs once for the suite. The application must exist before the window, and the window is made
  // only when none is there yet; its constructor sets the global front that the next line uses.
  static void SetUpTestSuite() {
    ensure_application();
    if (!front) {
      new Tfront(nullptr);
      front->SetBounds(0, 0, 1280, 900);
    }
    link_library_groups();
  }
  void SetUp() override {
    ObjectStore::SetUp();
    open_object_tab(1, TEST_GROUP, nullptr, 1);
    // Opening the tab may itself reach the group callback; clearing here leaves each case only the
    // events it causes.
    events.clear();
  }
  // Shows the item as a click on its node does.
  void select(const char* name) {
    // A failed ASSERT leaves only this helper, not the calling case, which runs on with the
    // failure recorded.
    ASSERT_NE(item(name), nullptr) << name;
    select_object(item(name));
    ASSERT_EQ(current_object_item(), item(name));
    events.clear();
  }
  // The details grid's value cell of the item's slot k.
  void edit_value(int k, const char* text) {
    TAdvStringGrid* grid = object_details_grid();
    ASSERT_NE(grid, nullptr);
    // Column 2 holds the values and rows start at 1, so slot 1 (Speed) is Cells[2][2]. Cases that
    // check for the red button send GUI_OTHER_GRID_CHANGED themselves after this.
    grid->Cells[2][k + 1] = String(text);
  }
  // TColor keeps blue in the high byte and red in the low one: 0x0000FF is red, 0x008000 green.
  TColor save_colour() { return object_tab_button("mt_Obj_Save")->Appearance.ColorTo; }
  int tree_node(const char* text) {
    TcxTreeList* tree = object_tree();
    for (int n = 0; n < tree->NodeCount(); n++)
      if (std::string(to_text(tree->NodeText(n, 0))) == text) return n;
    // -1 means no node has that text; callers check for it before selecting or expect at least 0.
    return -1;
  }
};

TEST_F(ObjectTabCommands, DeleteAnsweredNoChangesNothingAndShowsTheGroup) {
  select("Robot 1");
  ScriptedUser user({{Answer::No}});
  press("mt_Obj_Del");
  EXPECT_EQ(user.asked, Strings{"box Delete Robot 1"});
  EXPECT_EQ(files(), (Strings{"Conveyor A.txt", "Robot 1.txt", "Tools/", "Tools/Gripper.txt"}));
  EXPECT_TRUE(events.empty()) << "the group hears nothing";
  // Even a refused delete takes the item off the tab, so a further command on it needs a new
  // selection.
  EXPECT_EQ(current_object_item(), nullptr);
  EXPECT_FALSE(object_tab_button("mt_Obj_Save")->Visible);
}

TEST_F(ObjectTabCommands, DeleteTellsTheGroupWhileTheFilesAreThereThenReloads) {
  // Both pictures of Robot 1 must go with it. Of Gripper's two, the one beside its item file in
  // Tools goes and the one in the group's folder remains.
  write_picture(file("Robot 1.jpg"), "JPG");
  write_picture(file("Robot 1.bmp"), "BMP");
  write_picture(file("Gripper.jpg"), "JPG");
  write_picture(file("Tools/Gripper.bmp"), "BMP");
  std::vector<bool> file_there;
  // Looks at the disk while the event is being delivered, which is the only way to tell a notice
  // before the removal from one after it. The item's own folder is part of the path because
  // Gripper lies in Tools.
  event_probe = [&](long code, sUser* it) {
    if (code == GUI_DELETE)
      file_there.push_back(fs::exists(folder / it->folder / (std::string(it->Name) + ".txt")));
  };
  for (const char* name : {"Robot 1", "Gripper"}) {
    select(name);
    ScriptedUser user({{Answer::Yes}});
    press("mt_Obj_Del");
    EXPECT_EQ(user.asked, Strings{std::string("box Delete ") + name});
    // An event reads as its name, its text and, in brackets, the item handed over.
    EXPECT_EQ(events_but_loads(), Strings{std::string("DELETE ") + name + " [" + name + "]"});
    EXPECT_EQ(events.front().rfind("DELETE", 0), 0u) << "before the reload";
    EXPECT_EQ(group_loads(), 1);
    EXPECT_EQ(current_object_item(), nullptr);
  }
  // One entry per deletion, so GUI_DELETE also came exactly once for each item.
  EXPECT_EQ(file_there, (std::vector<bool>{true, true}));
  // The picture of an item in a sub-folder that the tab shows lies in the
  // group's folder and stays.
  EXPECT_EQ(files(), (Strings{"Conveyor A.txt", "Gripper.jpg", "Tools/"}));
  EXPECT_EQ(item_names(), Strings{"Conveyor A"});
}

TEST_F(ObjectTabCommands, CopyAndRenameTakeTheGridsValuesAndLeaveTheGroupShown) {
  const std::string robot_file = read_all(file("Robot 1.txt"));
  select("Robot 1");
  // Robot 1 has Speed 100 in its file. The 250 typed here must turn up in Robot 2 only, while
  // Robot 1.txt stays the same byte for byte.
  edit_value(1, "250");  // Speed: never saved under Robot 1
  {
    ScriptedUser user({{Answer::Text, "Robot 2"}});
    press("mt_Obj_Copy");
    EXPECT_EQ(user.asked, Strings{"ask Copy Object Robot 1 to ? [Robot 1]"});
  }
  // CALC still carries the source item and comes first; the new item is announced after it.
  EXPECT_EQ(events_but_loads(), (Strings{"CALC Cell_Things [Robot 1]", "CREATED Robot 2 [Robot 2]"}));
  EXPECT_EQ(read_all(file("Robot 1.txt")), robot_file);
  EXPECT_STREQ(get_item_field_value(item("Robot 2"), "Speed:", 0), "250");
  EXPECT_EQ(current_object_item(), nullptr);

  select("Robot 2");
  edit_value(0, "Gantry");
  {
    ScriptedUser user({{Answer::Text, "Robot 9"}});
    press("mt_Obj_Rename");
  }
  // A rename is announced as a creation: the group gets no DELETE for Robot 2, although that item
  // and its file are gone.
  EXPECT_EQ(events_but_loads(), (Strings{"CALC Cell_Things [Robot 2]", "CREATED Robot 9 [Robot 9]"}));
  EXPECT_EQ(item("Robot 2"), nullptr);
  EXPECT_STREQ(get_item_field_value(item("Robot 9"), "Type:", 0), "Gantry");
  // Not edited this time: the 250 came with the copy and has to survive the rename beside the new
  // Type.
  EXPECT_STREQ(get_item_field_value(item("Robot 9"), "Speed:", 0), "250");
  EXPECT_EQ(files(), (Strings{"Conveyor A.txt", "Robot 1.txt", "Robot 9.txt", "Tools/",
                              "Tools/Gripper.txt"}));
}

TEST_F(ObjectTabCommands, SaveWritesTheGridsThenReloadsAndTurnsTheButtonGreen) {
  // Whether the file holds the edit when each event arrives.
  std::vector<std::string> written_at;
  event_probe = [&](long code, sUser*) {
    // The line break is part of the search, so a longer value that merely starts with Roller does
    // not count as written.
    const bool written = read_all(file("Conveyor A.txt")).find("Type: Roller\n") != std::string::npos;
    written_at.push_back(event_name(code) + (written ? " written" : " not written"));
  };
  select("Conveyor A");
  // select() empties events but not this list, which the probe may already have filled.
  written_at.clear();
  edit_value(0, "Roller");
  object_tab_event("", GUI_OTHER_GRID_CHANGED, nullptr);
  EXPECT_EQ(save_colour(), static_cast<TColor>(0x0000FF));
  press("mt_Obj_Save");
  // The order is CALC, then the write, then the reload: one LOADED for each of the three items
  // (Conveyor A, Robot 1, Gripper) and GROUP_LOADED last.
  EXPECT_EQ(written_at, (Strings{"CALC not written", "LOADED written", "LOADED written",
                                 "LOADED written", "GROUP_LOADED written"}));
  EXPECT_EQ(events.front(), "CALC Cell_Things [Conveyor A]");
  EXPECT_EQ(events.back(), "GROUP_LOADED ");
  EXPECT_EQ(events_but_loads(), Strings{"CALC Cell_Things [Conveyor A]"});
  EXPECT_EQ(save_colour(), static_cast<TColor>(0x008000));
  EXPECT_NE(read_all(file("Conveyor A.txt")).find("Type: Roller\n"), std::string::npos);
  EXPECT_STREQ(get_item_field_value(item("Conveyor A"), "Type:", 0), "Roller");
  EXPECT_EQ(current_object_item(), item("Conveyor A")) << "found again after the reload";
}

// A store made on Windows may hold "CONVEYOR A.TXT": the save writes that
// file, so the reload shows the edit and no second file of the name appears
// beside it.
TEST_F(ObjectTabCommands, ASaveWritesTheFileTheItemWasReadFromWhateverTheCaseOfItsExtension) {
  for (const char* spelled : {"Conveyor A.TXT", "Conveyor A.Txt", "Conveyor A.txt"}) {
    SCOPED_TRACE(spelled);
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().stem() == "Conveyor A") fs::rename(e.path(), file(spelled));
    // The file was renamed behind the store's back, so the group is read again before the save to
    // pick up the current spelling.
    load_group_items(&test_group, TEST_GROUP);
    select("Conveyor A");
    // The spelling doubles as the value, so every round writes a different text and cannot pass on
    // what the round before left in the file.
    edit_value(0, spelled);
    press("mt_Obj_Save");
    EXPECT_EQ(files(), (Strings{spelled, "Robot 1.txt", "Tools/", "Tools/Gripper.txt"}));
    EXPECT_NE(read_all(file(spelled)).find(std::string("Type: ") + spelled + "\n"), std::string::npos);
    EXPECT_STREQ(get_item_field_value(item("Conveyor A"), "Type:", 0), spelled);
    EXPECT_EQ(item_names(), (Strings{"Conveyor A", "Robot 1", "Tools/Gripper"}));
  }
}

TEST_F(ObjectTabCommands, ValuesTheGroupDerivesOnLoadingAreShownAfterTheSave) {
  event_probe = [](long code, sUser* it) {
    // The code is tested first because other events, such as GROUP_LOADED, come without an item
    // and must not reach it->Name.
    if (code == GUI_LOADED && std::string(it->Name) == "Conveyor A")
      str_set(item_slot(it, 1)->value, "derived", SLOT_VALUE_SIZE);
  };
  select("Conveyor A");
  edit_value(1, "77");
  press("mt_Obj_Save");
  // The file keeps the typed 77; "derived" replaces it only in memory, when the reload raises
  // GUI_LOADED. Slot 1 is shown in row 2 of the grid.
  EXPECT_NE(read_all(file("Conveyor A.txt")).find("Speed: 77\n"), std::string::npos);
  select("Conveyor A");
  EXPECT_EQ(std::string(to_text(object_details_grid()->Cells[2][2])), "derived");
}

TEST_F(ObjectTabCommands, ASaveThatCannotBeWrittenKeepsTheEditsAndTheRedButton) {
  const std::string conveyor = read_all(file("Conveyor A.txt"));
  select("Conveyor A");
  edit_value(0, "half -}- way");  // would end the item's section when read back
  object_tab_event("", GUI_OTHER_GRID_CHANGED, nullptr);
  press("mt_Obj_Save");
  EXPECT_EQ(read_all(file("Conveyor A.txt")), conveyor);
  EXPECT_EQ(group_loads(), 0) << "the edits are not thrown away by a reload";
  // Still red from the change reported above; a save that succeeds turns it green.
  EXPECT_EQ(save_colour(), static_cast<TColor>(0x0000FF));
  EXPECT_EQ(std::string(to_text(object_details_grid()->Cells[2][1])), "half -}- way");
  ASSERT_FALSE(store_test::warnings.empty());
  EXPECT_EQ(store_test::warnings.back().rfind("Couldnt Write File|", 0), 0u);
}

TEST_F(ObjectTabCommands, GroupButtonsSendTheirOwnTagsAndFlipsReachTheGroup) {
  press("mt_Obj_But1");  // no item shown
  object_tab_event("", GUI_FLIP_PAGE, nullptr);
  select("Robot 1");
  press("mt_Obj_But2");
  press("mt_Obj_But3");  // the group has two buttons
  object_tab_event("", GUI_FLIP_PAGE, nullptr);
  // The two events from before select() were cleared there, and the third button adds none.
  // FLIP_PAGE has an empty tag, hence the two spaces.
  EXPECT_EQ(events, (Strings{"BUTTON Check_All [Robot 1]", "FLIP_PAGE  [Robot 1]"}));
  EXPECT_TRUE(object_tab_button("mt_Obj_But2")->Visible);
  EXPECT_FALSE(object_tab_button("mt_Obj_But3")->Visible);
}

TEST_F(ObjectTabCommands, GroupButtonAndFlipWithoutAnItemSendNoItem) {
  press("mt_Obj_But1");
  object_tab_event("", GUI_FLIP_PAGE, nullptr);
  // With no item the bracketed part is missing altogether.
  EXPECT_EQ(events, (Strings{"BUTTON Teach_All", "FLIP_PAGE "}));
}

TEST_F(ObjectTabCommands, PanelsAnswerTheirColoursAndMarkChanges) {
  struct Case {
    long (*callback)(const char*, long, sUser*);
    long code;
    long result;
    bool red;
  } cases[] = {
      {object_tab_event, GUI_COLOUR_QUERY, 0xFF0000, false},
      {object_details_grid_event, GUI_COLOUR_QUERY, 0xF0FBFF, false},
      {object_tab_event, GUI_ROW_SELECTED, 0, false},
      {object_details_grid_event, GUI_ROW_SELECTED, 0, false},
      {object_tab_event, GUI_OTHER_GRID_CHANGED, 0, true},
      {object_details_grid_event, GUI_OTHER_GRID_CHANGED, 0, true},
  };
  for (const Case& c : cases) {
    // Back to green before each row, so that red left by one row cannot pass for the result of the
    // next.
    highlight_save_button(0);
    EXPECT_EQ(c.callback("", c.code, nullptr), c.result) << c.code;
    EXPECT_EQ(save_colour(), static_cast<TColor>(c.red ? 0x0000FF : 0x008000)) << c.code;
  }
  EXPECT_TRUE(events.empty());
}

TEST_F(ObjectTabCommands, NewFolderGoesUnderTheSelectedFolderNode) {
  TcxTreeList* tree = object_tree();
  ASSERT_NE(tree, nullptr);
  struct Case {
    const char* node;
    const char* typed;
    const char* made;
  } cases[] = {{"Tools", "Left Side", "Tools/Left Side/"}, {nullptr, "Spares", "Spares/"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Without a node name, node 0 is selected and the new folder lands directly in the group's
    // folder.
    const int node = c.node ? tree_node(c.node) : 0;
    ASSERT_GE(node, 0);
    tree->SelectNode(node);
    EXPECT_TRUE(object_tab_button("mt_folder_New")->Visible) << "the group keeps sub-folders";
    ScriptedUser user({{Answer::Text, c.typed}});
    press("mt_folder_New");
    EXPECT_EQ(user.asked, Strings{"ask New Folder Name []"});
    EXPECT_TRUE(fs::is_directory(folder / c.made));
  }
  // An item node selected: nothing is asked.
  tree->SelectNode(tree_node("Robot 1"));
  ScriptedUser user;
  press("mt_folder_New");
  // Gives a question that opens late the time to appear before the check that none was asked.
  run_for(100);
  EXPECT_TRUE(user.asked.empty());
  EXPECT_EQ(group_loads(), 0) << "a new folder does not reload the group";
}

TEST_F(ObjectTabCommands, NewObjectIsWrittenEmptyAndShownInTheTreeWhileTheItemStays) {
  select("Robot 1");
  edit_value(1, "999");
  ScriptedUser user({{Answer::Text, "Pallet Stop"}});
  press("mt_Obj_New");
  EXPECT_EQ(user.asked, Strings{"ask New Object Name ? []"});
  // With no CALC event the 999 in the grid is never taken over, and after the reload Robot 1 has
  // its stored 100 again.
  EXPECT_EQ(events_but_loads(), Strings{"CREATED Pallet Stop [Pallet Stop]"}) << "no grid read back";
  EXPECT_TRUE(fs::exists(file("Pallet Stop.txt")));
  EXPECT_GE(tree_node("Pallet Stop"), 0);
  EXPECT_EQ(current_object_item(), item("Robot 1")) << "found again after the reload";
  EXPECT_STREQ(get_item_field_value(item("Robot 1"), "Speed:", 0), "100");
  EXPECT_FALSE(object_tab_button("mt_Obj_Save")->Visible) << "the rebuilt tree hides the item commands";
}

TEST_F(ObjectTabCommands, PictureButtonImportsTheChosenFileAndShowsIt) {
  {
    ScriptedUser user;
    press("mt_Obj_Pic");  // no item shown
    run_for(100);
    EXPECT_TRUE(user.asked.empty());
  }
  // Lies outside the group's folder, so the picture found there later must be a copy. It takes the
  // item's name and keeps its extension: photo.bmp becomes Robot 1.bmp.
  const fs::path chosen = folder.parent_path() / "photo.bmp";
  write_picture(chosen, "BMP");
  select("Robot 1");
  EXPECT_FALSE(object_picture()->Visible);
  ScriptedUser user({{Answer::File, chosen.string()}});
  press("mt_Obj_Pic");
  EXPECT_EQ(user.asked, Strings{"file"});
  EXPECT_EQ(read_all(file("Robot 1.bmp")), read_all(chosen));
  EXPECT_TRUE(object_picture()->Visible);
  EXPECT_TRUE(events.empty());
}

TEST_F(ObjectTabCommands, BackDropsTheNewestEntryButNeverTheFirst) {
  select("Robot 1");
  // The history now holds Robot 1 and, on top, Conveyor A. The first Back drops Conveyor A; the
  // second finds one entry left and keeps it.
  open_object_tab(1, TEST_GROUP, item("Conveyor A"), 0);  // a reference followed
  ASSERT_EQ(current_object_item(), item("Conveyor A"));
  press("mt_Obj_Back");
  EXPECT_EQ(current_object_item(), item("Robot 1"));
  press("mt_Obj_Back");
  EXPECT_EQ(current_object_item(), item("Robot 1")) << "the single entry is shown again";
  EXPECT_EQ(object_history_current(), 1);
  EXPECT_TRUE(object_tab_button("mt_Obj_Save")->Visible);
}

}  // namespace
