#include "app/vision/vision_start.h"

#include "app/shell/development_menus.h"

// The correction tables come with the measurement tools; the list stays empty.
void register_fudge_things() {}

void register_mezure_menu() {
  add_menu_items("MGRP_mezure", {"TesT Calib 1", "TesT Calib 2", "TesT Calib Circle",
                                 "TesT Calib 1D ", "Test_Cal_XY"});
}

void register_vision_menu() {
  add_menu_items("MGRP_visi", {"Picture 0", "Picture 1", "Picture 2", "Save Picture"});
}
