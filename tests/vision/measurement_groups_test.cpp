// The groups Font, Anchor, List_of_Anchors and List_of_Mesurement_Faces from
// item files written by hand: the repeats their counts give, the callbacks'
// answers, and the "Variables:" list of an anchor list in the object tab,
// offscreen.
#include "app/vision/measurement_groups.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/basics.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "shared/item_file.h"
#include "shared/names.h"
#include "shared/text_utils.h"
#include "shared/variables.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/store/item_text.h"
#include "tests/store/store_test_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using store_test::Item_Text;

// Each group in a folder of its own, its items written by the tests.
class MeasurementGroups : public ::testing::Test {
 protected:
  void SetUp() override {
    store_test::record_host();
    register_measurement_groups();
    // The loop counts from the first group number to the last, so each number between the two
    // constants must index a registered entry of Any_Groups. A group's number also serves as the
    // name of its folder, which keeps the item files of the groups apart.
    for (int g = GRP_FONTS; g <= GRP_MESUREMENT_FACES; g++) {
      const auto folder = store_test::fresh_folder(std::to_string(g));
      str_set(Any_Groups[g]->folder, folder.c_str(), GROUP_FOLDER_SIZE);
    }
  }
  // Writes the item file, loads the group and returns the stored item.
  static sUser* load(int group, const Item_Text& text, const char* name) {
    // The file must be on disk before load_group_items reads the folder. It bears the item's name
    // plus ".txt", the same name that the lookup below asks for.
    store_test::write_file(std::string(Any_Groups[group]->folder) + "/" + name + ".txt",
                           text.text());
    load_group_items(Any_Groups[group], group);
    sUser* item = get_item_by_name(group, name);
    // This is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value. A null item is therefore still returned, and a test that goes on to use the pointer
    // has to check it itself.
    EXPECT_NE(item, nullptr) << name;
    return item;
  }
  // Keys are collected in slot order, so comparing the result with a list checks the order of the
  // slots as well as their number and names.
  static std::vector<std::string> keys(sUser* item) {
    std::vector<std::string> out;
    for (int k = 0; k < num_in_buffer(&repoint_item(item)->params); k++)
      out.emplace_back(item_slot(item, k)->key);
    return out;
  }
};

// Counts from 1 as the item files do: numbered("Anchor", 2) gives "Anchor[1]:" and "Anchor[2]:",
// and a count of 0 gives an empty list.
std::vector<std::string> numbered(const char* key, int n) {
  std::vector<std::string> out;
  for (int k = 1; k <= n; k++) out.push_back(std::string(key) + "[" + std::to_string(k) + "]:");
  return out;
}

TEST_F(MeasurementGroups, AnAnchorListHoldsAsManyAnchorsAsItsCountSays) {
  // A count with a comma is expected to add up, so "2,3" gives 5 anchors. An empty text, "0" and a
  // word all give none, and the item then keeps just its three leading fields.
  const struct {
    const char* count;
    int anchors;
  } cases[] = {{"3", 3}, {"2,3", 5}, {"25", 25}, {"", 0}, {"0", 0}, {"none", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("Num_Anchors: ") + c.count);
    Item_Text text("Cam_Anchors");
    text.field("Camera:", "1").field("Variables:", "Anchor_Var").field("Num_Anchors:", c.count);
    // The file offers 30 anchors in every case, more than the largest count of 25, so the number
    // of slots can come only from the count and not from what the file happens to contain.
    for (int k = 1; k <= 30; k++)
      text.field("Anchor[" + std::to_string(k) + "]:", "A" + std::to_string(k));
    sUser* item = load(GRP_ANCHOR_LISTS, text, "Cam_Anchors");
    ASSERT_NE(item, nullptr);
    std::vector<std::string> expected = {"Camera:", "Variables:", "Num_Anchors:"};
    for (const std::string& key : numbered("Anchor", c.anchors)) expected.push_back(key);
    EXPECT_EQ(keys(item), expected);
    EXPECT_STREQ(item_slot(item, 1)->value, "Anchor_Var");
    EXPECT_STREQ(item_slot(item, ANCHOR_LIST_NUM_SLOT)->value, c.count);
    for (int k = 1; k <= c.anchors; k++) {
      // Anchor numbers start at 1 and slots are counted from the first anchor's slot, hence the -
      // 1: Anchor[1] sits exactly at ANCHOR_LIST_FIRST_ANCHOR_SLOT.
      s1P* slot = item_slot(item, ANCHOR_LIST_FIRST_ANCHOR_SLOT + k - 1);
      EXPECT_STREQ(slot->value, ("A" + std::to_string(k)).c_str());
      const sTitles* def = slot_title(Any_Groups[GRP_ANCHOR_LISTS], slot);
      ASSERT_NE(def, nullptr);
      // (Its caption "Line:" is a language text: a start-up translates it.)
      EXPECT_STREQ(def->key, "Anchor:");
      // For a link field the title's count holds the number of the group it links to, here
      // GRP_ANCHORS, and not a number of repeats.
      EXPECT_EQ(def->type_flags, TYPE_LINK);
      EXPECT_EQ(def->count, GRP_ANCHORS);
    }
  }
}

TEST_F(MeasurementGroups, AFaceListNamesTheProgramOfEachCamera) {
  Item_Text text("Default");
  text.field("Calibration:", "Exit_Calibration").field("Num_Faces:", "2");
  text.field("Face[1]:", "Exit_Program").field("Face[2]:", "Side_Program");
  // Face[3] lies beyond the count of 2, so the loader has to drop it and the item ends at Face[2].
  text.field("Face[3]:", "Not_Counted");
  sUser* item = load(GRP_MESUREMENT_FACES, text, "Default");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(keys(item), (std::vector<std::string>{"Calibration:", "Num_Faces:", "Face[1]:",
                                                   "Face[2]:"}));
  EXPECT_STREQ(item_slot(item, FACE_LIST_FIRST_FACE_SLOT)->value, "Exit_Program");
  EXPECT_STREQ(item_slot(item, FACE_LIST_FIRST_FACE_SLOT + 1)->value, "Side_Program");
  // Slot 3 is the second face, after "Calibration:", "Num_Faces:" and "Face[1]:". Its definition
  // is the shared one for all faces and links to the programs in GRP_MEZURE.
  const sTitles* face = slot_title(Any_Groups[GRP_MESUREMENT_FACES], item_slot(item, 3));
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->count, GRP_MEZURE);
  EXPECT_EQ(slot_title(Any_Groups[GRP_MESUREMENT_FACES], item_slot(item, 0))->count,
            GRP_CALIBRATION);
  // Fonts and anchors: their text fields in definition order.
  Item_Text font("Big");
  font.field("Text:", "ABC");
  EXPECT_EQ(keys(load(GRP_FONTS, font, "Big")), std::vector<std::string>{"Text:"});
  Item_Text anchor("Corner");
  anchor.field("Text:", "left").field("Value:", "7");
  EXPECT_EQ(keys(load(GRP_ANCHORS, anchor, "Corner")),
            (std::vector<std::string>{"Text:", "Value:"}));
}

TEST_F(MeasurementGroups, EveryCallbackAnswersZeroAndChangesNothing) {
  Item_Text text("Cam_Anchors");
  text.field("Camera:", "1").field("Variables:", "").field("Num_Anchors:", "1");
  text.field("Anchor[1]:", "Corner");
  sUser* item = load(GRP_ANCHOR_LISTS, text, "Cam_Anchors");
  ASSERT_NE(item, nullptr);
  auto before = std::make_unique<sUser>();
  // The bytes are copied whole, so the memcmp after each call notices a change anywhere in the
  // sUser itself. Data that the item might reach through pointers is not covered by the
  // comparison.
  std::memcpy(static_cast<void*>(before.get()), item, sizeof(sUser));
  // One variable is made on purpose: a callback that wrongly offered variables for another key or
  // code would then have a name to put into Dynamic_Combo_Item.
  quick_allocate_buffer(&buf_Vars);
  ASSERT_EQ(make_variable("Listed", 0, 1), 0);
  // The cases cover a wrong code for the right key, a wrong key for the right code, a key that
  // differs only in its first letter's case, and a null text, which the callbacks must accept.
  const struct {
    Group_Gui_FN callback;
    const char* text;
    long code;
  } cases[] = {
      {Font_Gui_FN, "Font", GUI_MENU_QUERY},
      {Font_Gui_FN, "Text:", GUI_COMBO_ITEM},
      {Anchor_Gui_FN, "Anchor", GUI_LOADED},
      {Anchor_Gui_FN, "Value:", GUI_COMBO_ITEM},
      {List_of_Mesurement_Faces_Gui_FN, "Face[1]:", GUI_COMBO_ITEM},
      {List_of_Mesurement_Faces_Gui_FN, nullptr, GUI_BUTTON},
      {List_of_Anchors_Gui_FN, "List_of_Anchors", GUI_MENU_QUERY},
      {List_of_Anchors_Gui_FN, "Variables:", GUI_LOADED},
      {List_of_Anchors_Gui_FN, "Camera:", GUI_COMBO_ITEM},
      {List_of_Anchors_Gui_FN, "variables:", GUI_COMBO_ITEM},  // case counts
      {List_of_Anchors_Gui_FN, nullptr, GUI_COMBO_ITEM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text ? c.text : "(null)") + " " + std::to_string(c.code));
    // Both globals are reset before each call, so a text left by an earlier case cannot be taken
    // for this callback's answer.
    Dynamic_Combo_Num = 0;
    Dynamic_Combo_Item[0] = 0;
    EXPECT_EQ(c.callback(c.text, c.code, item), 0);
    EXPECT_STREQ(Dynamic_Combo_Item, "");
    EXPECT_EQ(std::memcmp(before.get(), item, sizeof(sUser)), 0);
  }
  // The list's own key, trailing blanks ignored, gets the variable.
  for (const char* key : {"Variables:", "Variables:  "}) {
    Dynamic_Combo_Num = 0;
    // Here the answer is 1 because an entry was supplied, against 0 in the cases above. With the
    // number at 0 the first variable in the table is expected.
    EXPECT_EQ(List_of_Anchors_Gui_FN(key, GUI_COMBO_ITEM, item), 1);
    EXPECT_STREQ(Dynamic_Combo_Item, "Listed");
  }
}

// The anchor list shown in the object tab of the main window.
class AnchorListPage : public ::testing::Test {
 protected:
  void SetUp() override {
    object_tab_test::start_windows();
    register_measurement_groups();
    group = Any_Groups[GRP_ANCHOR_LISTS];
    // The group's own fields and count are read before install_test_group is called, since they
    // are its arguments. The callback is not among them and is set separately afterwards.
    sTitles* fields = group->fields;
    const int count = group->field_count;
    object_tab_test::install_test_group(GRP_ANCHOR_LISTS, fields, count);
    group->callback = List_of_Anchors_Gui_FN;
    sUser* item = object_tab_test::blank_item(group, "Cam_Anchors");
    // The item is saved before the group is loaded, so that "Cam_Anchors" is there to be selected
    // in the tree.
    ASSERT_EQ(Save_Any_Item(group, item), 0);
    load_group_items(group, GRP_ANCHOR_LISTS);
    // No Names items: the variable table holds what the test makes.
    if (vNames_B.items.data != nullptr) quick_allocate_buffer(&vNames_B.items);
    quick_allocate_buffer(&buf_Vars);
  }
  // gtest runs TearDown even after a failed ASSERT in SetUp; group is assigned before the first
  // ASSERT there, so it can be used here.
  void TearDown() override { group->callback = List_of_Anchors_Gui_FN; }
  // The entries of the "Variables:" cell's list, made anew at each opening.
  std::vector<std::string> offered() {
    TAdvStringGrid* grid = object_details_grid();
    const int row = object_tab_test::details_row(grid, "Variables:");
    EXPECT_GT(row, 0);
    return object_tab_test::cell_choices(grid, row, 2);
  }
  sAny_Group* group = nullptr;
};

TEST_F(AnchorListPage, VariablesOffersEachVariableWithAnElementZeroOnce) {
  object_tab_test::open_group_in_tab(GRP_ANCHOR_LISTS);
  object_tab_test::select_tree_item("Cam_Anchors");
  EXPECT_EQ(offered(), std::vector<std::string>{}) << "no variable: an empty list";
  std::vector<std::string> names;
  // More variables are made than the list takes: of the 150 names the first 100 are expected,
  // Var_000 to Var_099, in the order they were made.
  for (int i = 0; i < 150; i++) {
    char name[16];
    std::snprintf(name, sizeof name, "Var_%03d", i);
    names.emplace_back(name);
    ASSERT_EQ(make_variable(name, 0, i), 0);
    if (i == 1) {
      // Var_001 gets elements 1 to 4 besides its element 0. A list made per element would show it
      // five times and push later names out of the first hundred.
      for (int e = 1; e < 5; e++) ASSERT_EQ(make_variable(name, e, e), 0);  // five elements
    }
  }
  ASSERT_EQ(make_variable("Only_Element_3", 3, 1), 0);
  const std::vector<std::string> first_hundred(names.begin(), names.begin() + 100);
  EXPECT_EQ(offered(), first_hundred);
  object_tab_test::grab_object_tab("anchor_list_variables");
}

TEST(MeasurementGroupsDemo, TheDemoNamesItsProgramForCameraOneWithoutAWarning) {
  // qApp is null until an application object exists, so this has to come before the event filter
  // is installed.
  ensure_application();
  object_tab_test::WarningCounter warnings;
  // The filter is in place only while the demo starts, and is removed again because the counter is
  // a local object.
  qApp->installEventFilter(&warnings);
  object_tab_test::start_demo_cell();
  qApp->removeEventFilter(&warnings);
  EXPECT_EQ(warnings.shown, 0);
  sUser* faces = get_item_by_name(GRP_MESUREMENT_FACES, "Default");
  ASSERT_NE(faces, nullptr);
  // The slot is read only when the item has more slots than the slot's index, so a demo list
  // without faces fails here instead of reading past its end.
  ASSERT_GT(num_in_buffer(&repoint_item(faces)->params), FACE_LIST_FIRST_FACE_SLOT);
  const s1P* camera_1 = item_slot(faces, FACE_LIST_FIRST_FACE_SLOT);
  EXPECT_STREQ(camera_1->key, "Face[1]:");
  // The slot holds just a name. Looking it up in GRP_MEZURE shows that the demo really has the
  // program its camera 1 asks for.
  EXPECT_NE(get_item_by_name(GRP_MEZURE, camera_1->value), nullptr) << camera_1->value;
  EXPECT_NE(get_item_by_name(GRP_CALIBRATION, item_slot(faces, 0)->value), nullptr);
  sUser* anchors = get_item_by_name(GRP_ANCHOR_LISTS, "Default");
  ASSERT_NE(anchors, nullptr);
  ASSERT_GT(num_in_buffer(&repoint_item(anchors)->params), ANCHOR_LIST_FIRST_ANCHOR_SLOT);
  EXPECT_NE(get_item_by_name(GRP_ANCHORS, item_slot(anchors, ANCHOR_LIST_FIRST_ANCHOR_SLOT)->value),
            nullptr);
  EXPECT_NE(get_item_by_name(GRP_FONTS, "Default"), nullptr);
}

}  // namespace
