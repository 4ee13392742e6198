// The start-up steps and development menus of vision and measurement.
#pragma once

// Gives the vision groups (vision, cameras, camera parameters, calibration,
// correction tables, picture lists, measurement programs, fonts, anchors,
// anchor lists and face lists) their fields and callbacks, hands the front
// page's camera charts the camera paint and the palletising start-up the
// camera tuning tab; runs before the groups load.
void register_vision_groups();
// Hands the store the camera grab and makes the correction things ("TIP",
// "BTNK"); the result of the last append (0 when it was added).
int register_fudge_things();
// "MGRP_mezure": the calibration tests "TesT Calib 1", "TesT Calib 2",
// "TesT Calib Circle", "TesT Calib 1D " and "Test_Cal_XY", in this order;
// each call adds them again.
void register_mezure_menu();
// "MGRP_visi": "Picture 0" to "Picture 2" (no action) and "Save Picture",
// which saves a camera picture as "<base>/images/image.bmp".
void register_vision_menu();
