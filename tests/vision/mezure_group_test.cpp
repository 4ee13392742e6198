// The 'Mezure' group on the demo cell, offscreen: its page shows Edit and
// Snap; Edit opens the editor on a copy and never changes the stored item;
// Snap stores a new camera picture and never an old one; a program saved
// through the object tab keeps every cell, the Result tool's last one too;
// the demo's program edited in the editor and stored with OK, from its own
// page and while the page shows another object.
#include "app/vision/mezure_group.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/shell/trace.h"
#include "app/store/item_lookup.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "app/vision/camera_set.h"
#include "app/vision/editor/measurement_editor.h"
#include "app/vision/editor/measurement_opener.h"
#include "app/vision/measurement_program.h"
#include "platform/ueye/ueye.h"
#include "shared/file_copy.h"
#include "shared/text_utils.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/shell/traced_lines.h"
#include "tests/vcl/offscreen_app.h"
#include "tests/vision/camera_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace object_tab_test;

constexpr const char* PROGRAM = "Exit_Program";

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void clear_traces() {
  while (num_in_buffer(&ongo_lines) > 0) remove_last_from_buffer(&ongo_lines);
}

fs::path mezure_folder() { return fs::path(store_group(GRP_MEZURE)->folder); }

// The demo with vision switched on or off in its application.
fs::path start_demo(bool vision) {
  camera_test::forget_cameras();
  ueye_set_camera_root("");
  ensure_application();
  WarningCounter warnings;
  qApp->installEventFilter(&warnings);
  const fs::path root =
      start_demo_cell(false, [vision](const fs::path& demo) { camera_test::set_demo_vision(demo, vision); });
  qApp->removeEventFilter(&warnings);
  EXPECT_EQ(warnings.shown, 0);
  EXPECT_EQ(vision_on(), vision);
  return root;
}

TEST(MezureGroup, ThePageShowsEditAndSnapAndEditOpensTheEditorOnACopy) {
  start_demo(false);
  open_group_in_tab(GRP_MEZURE);
  select_tree_item(PROGRAM);
  ASSERT_TRUE(visible("mt_Obj_But1"));
  ASSERT_TRUE(visible("mt_Obj_But2"));
  EXPECT_FALSE(visible("mt_Obj_But3"));
  EXPECT_EQ(object_tab_button("mt_Obj_But1")->Caption.get().utf8(), "Edit");
  EXPECT_EQ(object_tab_button("mt_Obj_But2")->Caption.get().utf8(), "Snap");
  const std::string png = grab_object_tab("mezure_page");
  EXPECT_TRUE(fs::exists(png)) << png;
  std::cout << "Mezure page: " << png << "\n";

  sUser* item = get_item_by_name(GRP_MEZURE, PROGRAM);
  ASSERT_NE(item, nullptr);
  static sUser before;
  std::memcpy(static_cast<void*>(&before), item, sizeof(sUser));
  static int trees = 0;
  // The editor window's own hook comes back however the case ends: the
  // window is made once in the process, and later cases open it.
  struct Kept_Tree_Hook {
    decltype(mez_editor_hooks.fill_find_tree) hook = mez_editor_hooks.fill_find_tree;
    ~Kept_Tree_Hook() { mez_editor_hooks.fill_find_tree = hook; }
  } kept_tree_hook;
  mez_editor_hooks.fill_find_tree = [] { trees++; };
  amez_shown_num = 3;
  EXPECT_EQ(Mezure_Gui_FN("Edit:", GUI_BUTTON, item), 0);
  mez_editor_hooks.fill_find_tree = kept_tree_hook.hook;
  EXPECT_EQ(std::memcmp(&before, item, sizeof(sUser)), 0) << "the stored item is unchanged";
  EXPECT_STREQ(mezure_item.Name, PROGRAM);
  EXPECT_EQ(edit_mez_program.flags, MEZ_EDITOR_PROGRAM);
  EXPECT_STREQ(edit_mez_program.item.Name, PROGRAM);
  const int rows = table_rows(item_table(item, "Mez_Table:"));
  EXPECT_GT(rows, 1);
  EXPECT_EQ(num_in_buffer(&edit_mez_program.finds), rows);
  EXPECT_EQ(mez_editor_ready, 1);
  EXPECT_EQ(amez_shown_num, 0);
  EXPECT_EQ(trees, 1);
  // The editor window the demo made shows the copy's program.
  ASSERT_NE(form_mez, nullptr);
  EXPECT_TRUE(form_mez->Visible);
  EXPECT_EQ(num_in_buffer(&edit_mez_program.graphic_items) > 0, true) << "the finds drew their marks";
  save_grab(form_mez->widget(), "mezure_editor");
  // The item's picture, bottom line first.
  EXPECT_GT(edit_picture.rows, 0);
  EXPECT_GT(edit_picture.columns, 0);
  EXPECT_EQ(edit_picture.bytes_per_pixel, 3);
  // The calibration the item names.
  EXPECT_STREQ(calibration_item.Name, "Exit_Calibration");
}

TEST(MezureGroup, ButtonsMatchTheirTagsExactlyAndEveryEventAnswersZero) {
  start_demo(false);
  sUser* item = get_item_by_name(GRP_MEZURE, PROGRAM);
  ASSERT_NE(item, nullptr);
  ongo_trace_on = 1;
  const struct {
    const char* text;
    bool edit;
    bool snap;
  } cases[] = {{"Edit:", true, false}, {"Edit: \t", true, false}, {"edit:", false, false},
               {"Snap: ", false, true}, {"snap:", false, false},  {"Snap", false, false},
               {nullptr, false, false}};
  for (const auto& k : cases) {
    clear_traces();
    mez_editor_ready = 0;
    EXPECT_EQ(Mezure_Gui_FN(k.text, GUI_BUTTON, item), 0);
    const std::string text = k.text ? k.text : "";
    EXPECT_EQ(traced_with("Pall Pressed").size(), 1u) << text;
    EXPECT_EQ(traced_with("Mez Pressed Edit").size(), k.edit || k.snap ? 1u : 0u) << text;
    EXPECT_EQ(mez_editor_ready, k.edit ? 1 : 0) << text;
    // Vision is off: Snap says so and keeps the picture.
    EXPECT_EQ(traced_with("Vision off, picture kept").size(), k.snap ? 1u : 0u) << text;
  }
  // No item: nothing but the trace.
  for (const char* text : {"Edit:", "Snap:"}) {
    clear_traces();
    mez_editor_ready = 0;
    EXPECT_EQ(Mezure_Gui_FN(text, GUI_BUTTON, nullptr), 0);
    EXPECT_TRUE(traced_with("Mez Pressed Edit").empty());
    EXPECT_EQ(mez_editor_ready, 0);
  }
  for (long code : {GUI_LOADED, GUI_DELETE, GUI_CALC, GUI_TEACH, GUI_SELECTED, GUI_COMBO_ITEM,
                    GUI_RECALC_REQUEST, GUI_GROUP_LOADED, GUI_CREATED, GUI_FLIP_PAGE,
                    GUI_MENU_QUERY, GUI_REF_GROUP})
    EXPECT_EQ(Mezure_Gui_FN("Edit:", code, item), 0) << code;
  ongo_trace_on = 0;
}

TEST(MezureGroup, SnapWithVisionOffKeepsThePictureEvenBesideAnOlderCapture) {
  start_demo(false);
  sUser* item = get_item_by_name(GRP_MEZURE, PROGRAM);
  ASSERT_NE(item, nullptr);
  const fs::path picture = mezure_folder() / (std::string(PROGRAM) + ".bmp");
  const std::string kept = file_text(picture);
  ASSERT_FALSE(kept.empty());
  const fs::path older = fs::path(BASE_DIRECTORY) / "images" / "image.bmp";
  fs::create_directories(older.parent_path());
  std::ofstream(older, std::ios::binary) << "an older capture";
  EXPECT_EQ(Mezure_Gui_FN("Snap:", GUI_BUTTON, item), 0);
  EXPECT_EQ(file_text(picture), kept);
}

TEST(MezureGroup, SnapWithACameraStoresTheGrabbedFrame) {
  start_demo(true);
  sUser* item = get_item_by_name(GRP_MEZURE, PROGRAM);
  ASSERT_NE(item, nullptr);
  const fs::path picture = mezure_folder() / (std::string(PROGRAM) + ".bmp");
  const fs::path grabbed = fs::path(BASE_DIRECTORY) / "images" / "image.bmp";
  fs::remove(grabbed);
  const std::string before = file_text(picture);
  EXPECT_EQ(Mezure_Gui_FN("Snap:", GUI_BUTTON, item), 0);
  ASSERT_TRUE(fs::exists(grabbed));
  EXPECT_EQ(file_text(picture), file_text(grabbed));
  EXPECT_NE(file_text(picture), before);
  close_cameras();
  camera_test::forget_cameras();
}

TEST(MezureGroup, TheOpenersCalibrationIsChosenByNameIgnoringCase) {
  start_demo(false);
  sUser* calibration = get_item_by_name(GRP_CALIBRATION, "Exit_Calibration");
  ASSERT_NE(calibration, nullptr);
  std::memset(static_cast<void*>(&calibration_item), 0, sizeof(sUser));
  EXPECT_EQ(select_calibration_by_name("EXIT_calibration"), 1);
  EXPECT_STREQ(calibration_item.Name, "Exit_Calibration");
  std::strcpy(calibration_item.Notes, "current");
  for (const char* name : {"", "No_Such_Calibration"}) {
    EXPECT_EQ(select_calibration_by_name(name), 0) << name;
    EXPECT_STREQ(calibration_item.Name, "Exit_Calibration") << name;
    EXPECT_STREQ(calibration_item.Notes, "current") << name;
  }
}

// The fixtures are written by hand in the item-file layout, the find table
// under its 45 column keys (Old_Program under the 44 of older files).
TEST(MezureGroup, AProgramSavedInTheObjectTabKeepsEveryCell) {
  const fs::path fixtures = fs::path(TEST_FIXTURES) / "vision";
  const std::string fixture = file_text(fixtures / "Result_Program.txt");
  const fs::path root = start_demo_cell(false, [&](const fs::path& demo) {
    const fs::path folder = demo / "APP_DATA" / "Applications" / "Demo_Pall" / "Mezures";
    fs::copy_file(fixtures / "Result_Program.txt", folder / "Result_Program.txt");
    fs::copy_file(fixtures / "Old_Program.txt", folder / "Old_Program.txt");
  });
  sUser* item = get_item_by_name(GRP_MEZURE, "Result_Program");
  ASSERT_NE(item, nullptr);
  static mez_find before[2];
  for (int r = 0; r < 2; r++) fill_find_from_row(item, r, &before[r]);
  EXPECT_STREQ(before[1].type_name, "Result");
  EXPECT_STREQ(before[1].prop_texts[20], "1") << "val_E_max from cell 44";
  EXPECT_STREQ(before[0].prop_vars[0], "width");

  open_group_in_tab(GRP_MEZURE);
  select_tree_item("Result_Program");
  save_in_tab();
  const fs::path saved = mezure_folder() / "Result_Program.txt";
  EXPECT_EQ(file_text(saved), fixture);

  item = get_item_by_name(GRP_MEZURE, "Result_Program");
  ASSERT_NE(item, nullptr);
  for (int r = 0; r < 2; r++) {
    static mez_find after;
    fill_find_from_row(item, r, &after);
    EXPECT_EQ(std::memcmp(&after, &before[r], sizeof(mez_find)), 0) << "row " << r;
  }
  // An older file has no cell 44: the Result tool's last setting is empty.
  sUser* old = get_item_by_name(GRP_MEZURE, "Old_Program");
  ASSERT_NE(old, nullptr);
  static mez_find old_result;
  fill_find_from_row(old, 1, &old_result);
  EXPECT_STREQ(old_result.prop_texts[19], "-1");
  EXPECT_STREQ(old_result.prop_texts[20], "");
  (void)root;
}

// The demo program's find 0 edited: its title and a variable for its
// contrast (property 9).
void edit_demo_program_and_press_ok() {
  ASSERT_NE(form_mez, nullptr);
  ASSERT_TRUE(form_mez->Visible);
  form_mez->TreeList->SelectNode(1);
  ASSERT_EQ(grid_find_num, 0);
  form_mez->hed_grid->Cells[1][3] = String("Edge seen");
  form_mez->props_grid->Cells[3][9] = String("Contrast");
  form_mez->but_ok->OnClick(form_mez->but_ok);
  EXPECT_FALSE(form_mez->Visible);
}

// The stored program after the edit: the edited find, the others as they
// were, as many finds and colour rows as before.
void expect_edited_rows(sUser* item, int finds, int colours) {
  ASSERT_NE(item, nullptr);
  static mez_find edge, thirds;
  fill_find_from_row(item, 0, &edge);
  fill_find_from_row(item, 1, &thirds);
  EXPECT_STREQ(edge.title, "Edge seen");
  EXPECT_STREQ(edge.prop_vars[9], "Contrast");
  EXPECT_STREQ(edge.prop_texts[9], "60");
  EXPECT_STREQ(thirds.name, "Edge_Thirds");
  EXPECT_EQ(table_rows(item_table(item, "Mez_Table:")), finds);
  EXPECT_GT(colours, 0);
  EXPECT_EQ(table_rows(item_table(item, "Colors:")), colours);
  const std::string text = file_text(mezure_folder() / (std::string(PROGRAM) + ".txt"));
  EXPECT_NE(text.find(" | Edge | Find | Edge seen | "), std::string::npos) << text;
  EXPECT_NE(text.find(" | Contrast=60 | "), std::string::npos) << text;
}

TEST(MezureGroup, TheDemoProgramIsEditedAndStoredWithOkFromItsPage) {
  start_demo(false);
  open_group_in_tab(GRP_MEZURE);
  select_tree_item(PROGRAM);
  ASSERT_EQ(Mezure_Gui_FN("Edit:", GUI_BUTTON, get_item_by_name(GRP_MEZURE, PROGRAM)), 0);
  run_for(50);
  save_grab(form_mez->widget(), "mezure_editor_demo");
  const int finds = table_rows(item_table(get_item_by_name(GRP_MEZURE, PROGRAM), "Mez_Table:"));
  const int colours = table_rows(item_table(get_item_by_name(GRP_MEZURE, PROGRAM), "Colors:"));
  edit_demo_program_and_press_ok();
  // The page saved it and the group was read again from its folder.
  expect_edited_rows(get_item_by_name(GRP_MEZURE, PROGRAM), finds, colours);
  EXPECT_EQ(current_object_item(), get_item_by_name(GRP_MEZURE, PROGRAM));
}

TEST(MezureGroup, OkWhileThePageShowsAnotherObjectSavesTheProgramAlone) {
  start_demo(false);
  ASSERT_EQ(Mezure_Gui_FN("Edit:", GUI_BUTTON, get_item_by_name(GRP_MEZURE, PROGRAM)), 0);
  open_group_in_tab(GRP_CALIBRATION);
  select_tree_item("Exit_Calibration");
  sUser* shown = current_object_item();
  ASSERT_EQ(shown, get_item_by_name(GRP_CALIBRATION, "Exit_Calibration"));
  const fs::path calibration =
      fs::path(store_group(GRP_CALIBRATION)->folder) / "Exit_Calibration.txt";
  const std::string before = file_text(calibration);
  const auto written = fs::last_write_time(calibration);
  const int finds = table_rows(item_table(get_item_by_name(GRP_MEZURE, PROGRAM), "Mez_Table:"));
  const int colours = table_rows(item_table(get_item_by_name(GRP_MEZURE, PROGRAM), "Colors:"));
  edit_demo_program_and_press_ok();
  expect_edited_rows(get_item_by_name(GRP_MEZURE, PROGRAM), finds, colours);
  EXPECT_EQ(file_text(calibration), before);
  EXPECT_EQ(fs::last_write_time(calibration), written) << "the other object is not saved";
  EXPECT_EQ(current_object_item(), shown);
}

}  // namespace
