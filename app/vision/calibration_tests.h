// The calibration tests of the development menu ("MGRP_mezure"): fixed point
// pairs known in the world and in the picture, calibrated as a camera's
// calibration is, reported in trace lines only (nothing when the trace is
// off). They read no configuration and change no stored data.
#pragma once

// "TesT Calib 1": three pairs near picture point (628, 189). 0.
int test_calib_1();
// "TesT Calib 2": picture (0, 0), (1, 1), (-1, 1) against world (0, 0),
// (1, 0.5), (-1, 0.5), the world moved by 74.56745 in x. 0.
int test_calib_2();
// "TesT Calib Circle": the same three points turned by 0, 20 .. 340 degrees
// and moved by 1 in y, the world scaled by 1 / 1.1 in x and 1.1 in y. 0.
int test_calib_circle();
// "TesT Calib 1D ": two pairs 100 pixels apart along x, their world points
// the square root of 40 apart, calibrated from that known distance with x
// and y scales in the relation 15 : 15. 0.
int test_calib_1d();
// "Test_Cal_XY": three world points placed in a picture of pixel size 1.0 in
// x and 2.0 in y through the frame at (230, 2360) turned by -19 degrees;
// traces every pair and the sizes found, then waits 5000 ms (the whole
// program stands still meanwhile). 0.
int test_cal_xy();

// The wait of "Test_Cal_XY" (wait_ms; a test may hand in its own clock).
extern void (*calibration_test_wait)(double ms);
