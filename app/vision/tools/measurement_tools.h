// The grid- and vote-based measurement tools: Blob_Locate (blobs of a
// colour class or brightness), Circle_Loc (the centre of a circle of known
// radius by voting), Cracks_Loc (thin dark straight lines) and the display
// tools Filter and Feature (strong edges and the areas they form). Each
// works in an axis-aligned window given by its properties 0 to 3 and
// draws its marks into the program's graphic items.
#pragma once

#include <cstdint>

#include "app/vision/blob_finder.h"
#include "app/vision/colour_classes.h"
#include "app/vision/image_grid.h"
#include "app/vision/measurement_records.h"

// The image cell grid the grid-based tools share.
extern image_grid measurement_grid;

mez_find* tool_blob_locate(const sPicture* picture, mez_find* find, int index,
                           mez_program* program);
mez_find* tool_circle_loc(const sPicture* picture, mez_find* find, int index,
                          mez_program* program);
mez_find* tool_cracks_loc(const sPicture* picture, mez_find* find, int index,
                          mez_program* program);
mez_find* tool_filter(const sPicture* picture, mez_find* find, int index, mez_program* program);
mez_find* tool_feature(const sPicture* picture, mez_find* find, int index, mez_program* program);

// ---------------------------------------------------------------- Circle_Loc votes

// One vote entry: a radius (0: the empty end of a chain), its count and the
// pool number of the next entry.
struct circle_vote {
  int16_t radius;
  int16_t count;
  int32_t next;
};
constexpr int CIRCLE_VOTE_POOL = 501000;
// One chain head per cell of the brightness image, the shared pool and the
// next free pool entry.
extern circle_vote* circle_votes;
extern circle_vote* circle_vote_pool;
extern int32_t circle_vote_next;

struct circle_centre {
  double x, y;
  int votes;
};
// Votes over the brightness image and returns the cell with the most votes
// (picture position), or (x0, y0) with 0 votes.
circle_centre find_circle_centre(mez_find* find, int index, mez_program* program,
                                 blob_image* image, double min_edge, double tol_edge, int x0,
                                 int y0, int step);
// One vote of that radius for cell (row, column); dropped for radius 0 or
// a full pool.
void hough_vote(blob_image* image, int radius, int column, int row);
// The total count of the cell's chain (all radii).
int circle_votes_at(const blob_image* image, int column, int row);

// ---------------------------------------------------------------- Cracks_Loc

constexpr int CRACK_RING_SIZE = 2000;
// "Points": crack cells (x = cell column, y = cell row, so that the
// library's lines y = k x + d are rows = k column + d; tag 1 on a kept
// line); "Lines": the candidate lines kept.
extern S0buffer crack_points;
extern S0buffer crack_lines;
// Builds lines through evenly spread crack cells, keeps those near the
// ideal angle and flags the cells close to a line with enough of them;
// the number of flagged cells.
int find_crack_lines(mez_find* find, int index, mez_program* program, int rows, int columns,
                     double threshold, int min_count, int x0, int y0, int step,
                     double dark_level);

// ---------------------------------------------------------------- Feature

// Walk callback of Feature: a dot mark in the current area colour at the
// cell's picture position.
void draw_area_cell(int row, int column);

// ---------------------------------------------------------------- shared services

// The cells of the find's window (properties 2 and 3) at the step. A
// window with more rows or columns than the picture has at that step (a
// SEARCH_LIMIT square without a picture) is refused: false, no cells, the
// find's error "Window Too Large" and a trace, so that no parameter makes
// a tool's work outgrow the picture.
bool bounded_window_cells(const sPicture* picture, mez_find* find, int step, int* rows, int* columns);

