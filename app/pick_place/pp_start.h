// The starts of the two pick-and-place applications.
#pragma once

void init_generic_pp_app();
void init_tray_pp_app();
// Makes them the application set-up's pick-and-place modules.
void register_pick_place_apps();
