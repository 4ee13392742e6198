#include "app/vision/vision_start.h"

#include "app/shell/development_menus.h"
#include "app/store/object_files.h"
#include "app/vision/camera_images.h"
#include "app/vision/colour_views.h"
#include "app/vision/fudge_tables.h"

void register_vision_groups() {
  register_camera_parameter_groups();
  register_fudge_group();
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
  add_menu_items("MGRP_visi", {"Picture 0", "Picture 1", "Picture 2", "Save Picture"});
}
