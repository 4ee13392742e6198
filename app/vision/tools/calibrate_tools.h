// The calibration tools of the measurement programs: Calibrate works out
// the picture-to-world calibration from three marks known in the picture
// and in the world, Calibrate_1D rescales the stored pixel sizes from two
// picture points a known distance apart, World_Point_Result places one
// picture point in the world. Calibrate and Calibrate_1D write the named
// current calibration's 'Calibration' item, save it and make it current at
// once, so the finds after them measure with the new values.
#pragma once

#include "app/vision/measurement_records.h"
#include "shared/calibration.h"

// "cal_ax", "cal_by" the pixel sizes, "cal_f_x" .. "cal_f_rz" the frame;
// main result the x pixel size once a named calibration was looked up.
mez_find* calibrate_tool(const sPicture* picture, mez_find* find, int index,
                         mez_program* program);
// The pixel sizes and the built frame (a frame that is not valid leaves
// "Frame:" as it stands) into the 'Calibration' item that bears the current
// calibration's name (letter case ignored); the updated item becomes the
// current calibration and is saved. Nothing without such an item.
void save_calibration(sCalibration calibration, sUser* current);
// "c1d_ax", "c1d_by": the stored sizes changed by one ratio so that the
// two points lie "c1d_1_Defined_rr" apart; stored with six decimals.
mez_find* calibrate_1d_tool(const sPicture* picture, mez_find* find, int index,
                            mez_program* program);
// "cr_result_x", "cr_result_y": the world point of ("cr_x", "cr_y"); main
// result -1.
mez_find* world_point_result_tool(const sPicture* picture, mez_find* find, int index,
                                  mez_program* program);
