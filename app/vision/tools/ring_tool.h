// Ring: the flawed pixels of an annulus of the picture around a centre.
// Three tests judge each ring pixel on its brightness (the value of its
// colour sample): a sharp brightness edge, a brightness clearly above the
// dark reference of its quarter of the ring, and a brightness above a
// fraction of the light level the last Light_Meter run measured. Glare
// (bright and nearly colourless pixels) and the pixels near it are left
// out of the tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/vision/measurement_records.h"

// The tool's record of one picture pixel: the value of its colour sample
// (its largest byte over 255), the run that wrote the cell, whether the
// pixel shows glare and whether it lies within "ring_sat_pix" of a glare
// pixel. The rest of the sample is worked out where a pass needs it, so
// that the cells a run touches stay in the cache.
struct ring_cell {
  float value;
  uint32_t run;
  uint8_t glare;
  uint8_t near_glare;
};

// One cell for every pixel of the picture, row after row (pixel (x, y) is
// cell y x columns + x). It belongs to the process: resized to the picture
// at the start of every run, it only grows, and cells a run does not write
// hold what earlier runs left; a run reads the value of a cell it wrote
// itself (its number in run) and takes any other from the picture.
struct ring_map {
  ring_cell* cells;
  size_t capacity;  // cells allocated
  int32_t rows;
  int32_t columns;
  uint32_t run;  // the number of the current run, from 1
};
extern ring_map ring_work_map;

// Display flag under which every find's marks are shown (no editor switch
// sets it).
constexpr int32_t RING_SHOW_MARKS = 8;

// Properties: 0 ring_xx and 1 ring_yy the centre, 2 ring_low_rad and 3
// ring_hig_rad the inner and outer radius (the outer at least 2), 4
// ring_min_sat the saturation below which a bright pixel is glare, 5
// ring_sat_pix the radius of the zone around glare left out, 6
// ring_prc_b_abs the factor of the light level of the absolute test, 7
// ring_sns_b_rel the margin of the relative test above the quarter's
// reference, 8 ring_sns_b_edge the gradient limit of the edge test. Results
// 9 to 11 the visits each test flagged (absolute, relative, edge), 12
// ring_V the value of the ring's reference colour, 13 ring_flts the visits
// any test flagged, also the find's result. Null, with the trace "Fail Ring
// Alloc", when the work map cannot be had for the picture.
mez_find* ring_tool(const sPicture* picture, mez_find* find, int index, mez_program* program);
