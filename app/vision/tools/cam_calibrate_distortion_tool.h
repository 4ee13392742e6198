// Cam_Calibrate_Distortion: a pattern of dots of one colour in an
// axis-aligned area of the picture. Every pixel of the area is given its
// colour class; the pixels of the find's class are found as blobs; the tool
// reports the largest blob's point and the number of blobs, publishes every
// blob's point as the indexed variables "Obj_Loc_X" and "Obj_Loc_Y" (from
// index 0, in the order a row-by-row scan meets the blobs), and marks where
// the dot spacing is most extreme: the spacing between neighbouring dots
// fitted as a parabola of x (and of y), the cross at the vertex.
//
// A blob's point is its mean column and its largest row, counted from the
// area's corner. Properties: 0 and 1 the area's corner, 2 and 3 its columns
// and rows, 4..7 unused, 8 the smallest blob kept, 9 the size from which
// blobs are dropped (0 none); results 10 and 11 the largest blob's point in
// the picture, 12 the number of blobs; 13 and 14 unused.
#pragma once

#include "app/vision/blob_finder.h"
#include "app/vision/measurement_records.h"

// The blob finder's state of the tool: parameters, label images, kept
// between runs and re-sized when the area changes.
extern blob_image distortion_blobs;

// The handler of the tool table; returns the find.
mez_find* cam_calibrate_distortion_tool(const sPicture* picture, mez_find* find, int index,
                                        mez_program* program);

// The blob nearest to blob k of the last run, the column difference
// weighted by a and the row difference by b, between the blobs' points:
// 0 with its number and distance, -1 when there is no other blob. The
// first of equal distances wins.
int nearest_blob(int k, double a, double b, int* number, double* distance);
