// Brightness of a find's rectangle, the anchor signature (the rectangle as
// a grid of 4 x 4-pixel blocks with the edges of its dark runs) and the
// tile levels (the median grey level of each 32 x 32-pixel tile).
//
// The anchor signature is also the anchor file: the anchor tools write the
// record raw and read it back whole, so its layout below is a file format
// (little-endian, 826,100 bytes). Block (i, j) covers depth positions
// 4i .. 4i+3 and width offsets 4j .. 4j+3 of the find and is element
// 300 i + j of the block arrays, whatever the grid's column count.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "app/vision/find_services.h"

constexpr int SIGNATURE_BLOCKS = 300;
constexpr int SIGNATURE_ROW_POINTS = 50;

// Also known as `anchor_picture`.
struct anchor_signature {
  char anchor_name[80];         // empty when built; the teaching tool names it
  int32_t grid_columns;         // min(trunc(width) >> 2, 300), negative for a negative width
  int32_t grid_rows;            // min(trunc(depth) >> 2, 300)
  int32_t median_level;         // median block level, 0..254
  int16_t column_edge_counts[SIGNATURE_BLOCKS];
  int16_t row_edge_counts[SIGNATURE_BLOCKS];
  uint8_t reserved_1[10];
  int16_t start_column;  // where 5 % of the edge points are reached
  uint8_t reserved_2[198];
  int16_t start_row;
  uint8_t reserved_3[188];
  int32_t edge_total;
  int32_t row_point_counts[SIGNATURE_BLOCKS];  // 0..50, as row_edge_counts
  uint8_t reserved_4[1200];
  // Each block row's edge points: (block column, 0, 0).
  int16_t row_points[SIGNATURE_BLOCKS][SIGNATURE_ROW_POINTS][3];
  uint8_t reserved_5[102000];
  int32_t block_levels[SIGNATURE_BLOCKS * SIGNATURE_BLOCKS];  // average sample
  uint8_t block_flags[SIGNATURE_BLOCKS * SIGNATURE_BLOCKS];   // 0 none, 2 sampled, 1 edge
  int16_t block_samples[SIGNATURE_BLOCKS * SIGNATURE_BLOCKS];
  int32_t contrast_step;  // trunc(value 9) x median_level / 100
};

static_assert(std::endian::native == std::endian::little,
              "the anchor file is the signature record as it lies in memory");
static_assert(sizeof(anchor_signature) == 826100);
static_assert(offsetof(anchor_signature, grid_columns) == 80);
static_assert(offsetof(anchor_signature, grid_rows) == 84);
static_assert(offsetof(anchor_signature, median_level) == 88);
static_assert(offsetof(anchor_signature, column_edge_counts) == 92);
static_assert(offsetof(anchor_signature, row_edge_counts) == 692);
static_assert(offsetof(anchor_signature, start_column) == 1302);
static_assert(offsetof(anchor_signature, start_row) == 1502);
static_assert(offsetof(anchor_signature, edge_total) == 1692);
static_assert(offsetof(anchor_signature, row_point_counts) == 1696);
static_assert(offsetof(anchor_signature, row_points) == 4096);
static_assert(offsetof(anchor_signature, block_levels) == 196096);
static_assert(offsetof(anchor_signature, block_flags) == 556096);
static_assert(offsetof(anchor_signature, block_samples) == 646096);
static_assert(offsetof(anchor_signature, contrast_step) == 826096);

// The grey level below which percent of the rectangle's pixels lie,
// sampled 10 pixels apart (0 when nothing was sampled, at most 254);
// draws the find's frame and traces "Brightness".
// Also known as `brightness_level`.
int measure_brightness(const image_context* image, mez_find* find, int number,
                       mez_program* program, int percent);

// Rebuilds the signature of the find's rectangle from nothing: block
// levels, their median, the edge points of the dark runs along each block
// row and where 5 % of them are reached. Value 9 is the contrast percent.
// Below 0.5 degrees the grid is axis-parallel and spread by the
// magnification; otherwise it follows the angle.
// Also known as `capture_anchor_picture`.
void make_anchor_signature(const image_context* image, mez_find* find, int number,
                           mez_program* program, anchor_signature* sig, float magnification);
// The block samplers: axis-parallel, four pixels per block, and along the
// find's scan lines two pixels apart.
void sample_blocks_quick(const image_context* image, const mez_find* find, anchor_signature* sig,
                         float magnification);
void sample_blocks_angled(const image_context* image, const mez_find* find,
                          anchor_signature* sig);
void sample_blocks_on_line(const image_context* image, const mez_find* find, int w, int step,
                           anchor_signature* sig);
// Dots in the program's detail colour at the signature's edge blocks.
// Also known as `draw_anchor_edges`.
void draw_signature_edges(const image_context* image, const mez_find* find,
                          mez_program* program, int offset_step, const anchor_signature* sig);
void draw_signature_edges_on_line(const image_context* image, const mez_find* find, int w,
                                  mez_program* program, int step, const anchor_signature* sig);

// The tile levels: 50 x 50 tiles of 32 x 32 pixels; int32 levels first,
// then 256 16-bit counters per tile.
constexpr int TILE_COUNT = 50;
constexpr int TILE_LEVELS_SIZE = 1290000;
extern unsigned char* tile_levels;
// The level of tile (i, j).
int32_t tile_level(int i, int j);
// The median grey level of each tile of the find's rectangle, sampled
// step pixels apart; false (with a trace) when the buffer cannot be had,
// and the caller then skips its search.
// Also known as `build_local_levels`.
bool make_tile_levels(const image_context* image, mez_find* find, int step);
void sample_tiles_on_line(const image_context* image, const mez_find* find, int w, int step);
