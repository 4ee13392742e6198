#include "app/vision/vision_start.h"

#include "app/shell/development_menus.h"
#include "app/shell/trace_format.h"
#include "app/store/object_files.h"
#include "app/vision/camera_images.h"

// Hands the store the camera grab for the pictures of its items. The
// correction tables come with the measurement tools; until then the step
// says so once.
void register_fudge_things() {
  camera_image_hook = save_camera_image;
  trace_not_available("Correction tables");
}

void register_mezure_menu() {
  add_menu_items("MGRP_mezure", {"TesT Calib 1", "TesT Calib 2", "TesT Calib Circle",
                                 "TesT Calib 1D ", "Test_Cal_XY"});
}

void register_vision_menu() {
  add_menu_items("MGRP_visi", {"Picture 0", "Picture 1", "Picture 2", "Save Picture"});
}
