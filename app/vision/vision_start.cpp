#include "app/vision/vision_start.h"

#include "app/palletising/camera_chart.h"
#include "app/shell/development_menus.h"
#include "app/store/object_files.h"
#include "app/vision/camera_set.h"
#include "app/vision/exit_outputs.h"
#include "app/vision/colour_views.h"
#include "app/vision/fudge_tables.h"
#include "app/vision/mezure_group.h"
#include "app/vision/picture_lists.h"
#include "shared/chat_viewer.h"
#include "shared/text_utils.h"

namespace {

// The picture entries of the vision menu have no action of their own.
int no_action() { return 0; }

int save_picture_entry() {
  static char scratch[ITEM_TEXT_SIZE];
  return save_camera_image(scratch);
}

}  // namespace

int measurement_planned = 0;

void register_vision_groups() {
  register_camera_groups();
  register_camera_parameter_groups();
  register_fudge_group();
  register_pics_group();
  register_mezure_group();
  camera_chart_hooks = {camera_paint_frame, &camera_last_grabbed, &measurement_planned};
  register_exit_output_hooks();
}

// Hands the store the camera grab for the pictures of its items.
void register_fudge_things() {
  camera_image_hook = save_camera_image;
  init_fudge_things();
}

void register_mezure_menu() {
  add_menu_items("MGRP_mezure", {"TesT Calib 1", "TesT Calib 2", "TesT Calib Circle",
                                 "TesT Calib 1D ", "Test_Cal_XY"});
}

void register_vision_menu() {
  set_development_menu_cat("MGRP_visi");
  const struct {
    const char* caption;
    int (*action)();
  } entries[] = {{"Picture 0", no_action}, {"Picture 1", no_action}, {"Picture 2", no_action},
                 {"Save Picture", save_picture_entry}};
  for (const auto& entry : entries) {
    sMenu_Function_Item item{};
    str_set(item.caption, entry.caption, sizeof item.caption);
    item.function = entry.action;
    add_development_menu_item(&item);
  }
}
