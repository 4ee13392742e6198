// The start-up step and development menus of vision and measurement.
#pragma once

// Gives the camera parameter, calibration and correction-table groups their
// fields and buttons; runs before the groups load.
void register_vision_groups();
// Hands the store the camera grab and makes the correction things.
void register_fudge_things();
void register_mezure_menu();
void register_vision_menu();
