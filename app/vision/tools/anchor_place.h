// The place of a found anchor on the picture's pixels. The block search
// places an anchor to a block (4 pixels) at best, and its score has
// plateaus a block or two wide, so its placement can lie a few blocks off
// and its quarter scales far from the truth. Here the anchor's block
// levels are compared with the picture's levels at the same sample points
// (four a block, bilinear between pixels) by their correlation: first at
// whole pixels around the block placement, then below a pixel together
// with the stretch along and across the window.
#pragma once

#include "app/vision/anchor_signature.h"
#include "app/vision/find_services.h"

struct anchor_place {
  double d = 0, w = 0;              // the anchor's origin in the window's local positions
  double scale_d = 1, scale_w = 1;  // its stretch across and along the window
  double x = 0, y = 0;              // the origin in the picture
  double fit = 0;  // correlation of the levels, times the share of the blocks inside the picture
};

// How far from the block placement (pixels, times the magnification) the
// whole-pixel search looks.
constexpr int ANCHOR_PLACE_REACH = 12;

// The anchor's place over the find's window, starting from the block
// placement (block offsets across and along) and the scales the block
// search gave. The window is sampled as its signature is: along the
// picture's axes from its origin, blocks 4 x trunc(i x magnification)
// pixels apart, when its angle is below half a degree (or no number);
// along the turned window otherwise. False when nothing can be compared
// (no picture, an anchor without sampled blocks or without contrast, no
// placement inside the picture); the place then stays as it was.
bool refine_anchor_place(const image_context* image, const mez_find* find,
                         const anchor_signature* anchor, float magnification, int row_offset,
                         int column_offset, double scale_d, double scale_w, anchor_place* place);
