/*
 * Wires vision into the rest of the program at start-up. One step registers the groups and fills
 * the hooks through which other modules reach the camera; another sets the store's image hook and
 * creates the correction things. The two menu functions each pass a fixed table of captions and
 * actions to one shared helper, which turns the rows into development menu items under a category.
 */
#include "app/vision/vision_start.h"

#include "app/palletising/camera_chart.h"
#include "app/store/object_files.h"
#include "app/vision/calibration_tests.h"
#include "app/vision/tools/anchor_tools.h"
#include "app/vision/camera_set.h"
#include "app/vision/exit/exit_outputs.h"
#include "app/vision/colour_views.h"
#include "app/vision/fudge_tables.h"
#include "app/vision/measurement_groups.h"
#include "app/vision/exit/measurement_planning.h"
#include "app/vision/mezure_group.h"
#include "app/vision/picture_lists.h"
#include "app/vision/tuning_tab.h"
#include "shared/chat_viewer.h"
#include "shared/text_utils.h"

namespace {

// The picture entries of the vision menu have no action of their own.
int no_action() { return 0; }

// Adapts save_camera_image, which wants a text buffer, to the argumentless form a menu action
// needs. The buffer is static, so every call shares it, and its content is not read here
// afterwards.
int save_picture_entry() {
  static char scratch[ITEM_TEXT_SIZE];
  return save_camera_image(scratch);
}

// One table row. An action takes no arguments and returns int, so a function of another shape
// needs a small wrapper such as save_picture_entry.
struct menu_entry {
  const char* caption;
  int (*action)();
};

// The category, then one item per entry (argument 0, the category's).
template <size_t N>
void add_menu_entries(const char* category, const menu_entry (&entries)[N]) {
  set_development_menu_cat(category);
  for (const menu_entry& entry : entries) {
    // A new zeroed item for each row, so fields not set below stay 0 and nothing carries over from
    // the row before.
    sMenu_Function_Item item{};
    str_set(item.caption, entry.caption, sizeof item.caption);
    item.function = entry.action;
    add_development_menu_item(&item);
  }
}

}  // namespace

void register_vision_groups() {
  register_camera_groups();
  register_camera_parameter_groups();
  register_fudge_group();
  register_pics_group();
  register_mezure_group();
  register_measurement_groups();
  camera_chart_hooks = {camera_paint_frame, &camera_last_grabbed, &camera_chart_ready};
  register_exit_output_hooks();
  register_camera_tuning_hooks();
}

// Hands the store the camera grab; the correction things' last append.
int register_fudge_things() {
  // The hook is set first, so it is already in place while the things are made; the result
  // returned concerns only the things.
  camera_image_hook = save_camera_image;
  return init_fudge_things();
}

void register_mezure_menu() {
  // "TesT Calib 1D " keeps its trailing blank.
  static const menu_entry entries[] = {{"TesT Calib 1", test_calib_1},
                                       {"TesT Calib 2", test_calib_2},
                                       {"TesT Calib Circle", test_calib_circle},
                                       {"TesT Calib 1D ", test_calib_1d},
                                       {"Test_Cal_XY", test_cal_xy}};
  add_menu_entries("MGRP_mezure", entries);
}

void register_vision_menu() {
  static const menu_entry entries[] = {{"Picture 0", no_action},
                                       {"Picture 1", no_action},
                                       {"Picture 2", no_action},
                                       {"Save Picture", save_picture_entry}};
  add_menu_entries("MGRP_visi", entries);
}
