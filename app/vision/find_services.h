// What the picture searches of the measurement tools share: the picture as
// a search reads it, the local positions and scan lines of a find's
// rectangle, the inner area, the grey-level, column and row histograms, the
// drawing of a find's frame and the count of the pixels of a value range
// over the rectangle.
//
// A find's rectangle: value 0 and 1 its origin (column, row), value 2 its
// width along the angle, value 3 its depth at the angle + 90 degrees, value
// 4 the angle in degrees, values 5 and 6 the extensions of the width axis
// before its start and beyond its end. A scan line at width position w runs
// across the find from local (0, w) to local (depth, w); sample positions t
// and width positions w stop below 1200 (a longer rectangle is searched over
// its first 1200 pixels). A sample point is used only inside the inner area
// 2 <= x < columns - 2, 2 <= y < rows - 2.
#pragma once

#include <cstdint>

#include "app/vision/measurement_records.h"
#include "app/vision/picture_view.h"
#include "shared/matrix.h"

// The picture a run and its tools work on; the searches read the byte of
// each pixel at the channel index.
struct image_context {
  int32_t rows;
  int32_t columns;
  int32_t bytes_per_pixel;
  unsigned char** row_table;
  int32_t pane;
  int32_t channel;
};

// The context of a picture, reading channel 0..bytes_per_pixel - 1.
image_context make_image_context(const sPicture* picture, int channel);

// The byte at the channel index of pixel (x, y); 0 outside the picture or
// for a channel outside the pixel.
inline int picture_sample(const image_context* image, int x, int y) {
  if (x < 0 || y < 0 || x >= image->columns || y >= image->rows) return 0;
  if (image->channel < 0 || image->channel >= image->bytes_per_pixel) return 0;
  const unsigned char* row = image->row_table[y];
  if (row == nullptr) return 0;
  return row[static_cast<long>(x) * image->bytes_per_pixel + image->channel];
}

// Positions along a line and across the lines stop below this.
constexpr int SEARCH_LIMIT = 1200;

// The shared histograms; every pixel count and every anchor signature
// clears and refills them, the caller reads them straight after.
constexpr int GREY_HISTOGRAM_SIZE = 300;
extern int32_t grey_histogram[GREY_HISTOGRAM_SIZE];
extern int32_t x_histogram[SEARCH_LIMIT];
extern int32_t y_histogram[SEARCH_LIMIT];

// A distance in pixels along the picture's x or y as a calibrated length:
// times the number of the current calibration's "X_Pixel_Size:" or
// "Y_Pixel_Size:" (0.0 when the field holds none), read at every call.
// Also known as `scale_x_to_world`.
double scale_by_x_pixel_size(double pixels);
// Also known as `scale_y_to_world`.
double scale_by_y_pixel_size(double pixels);
// The picture point (x times the x pixel size, y times the y pixel size,
// z 0) placed in the world through the calibration's "Frame:" location, as
// the transform "Rez_F" whose translation is the world point. An empty
// frame is the identity at the origin; a frame that is no location gives
// the invalid all-zero matrix (traced "Matrix Error").
// Also known as `pixel_to_world_point`.
sMatrix picture_point_to_world(double x, double y);
// The current calibration's "Frame:" as a transform: an empty text the
// identity at the origin, a text that is no location the invalid matrix.
sMatrix calibration_frame();

// Whether the find's geometry (values 0..4) can place a point in a picture:
// all finite and far inside the range of whole numbers. A search over a
// find that fails it samples nothing and draws nothing.
bool find_geometry_usable(const mez_find* find);

// The end of the range of positions below min(trunc(extent), 1200):
// 0 for an extent that is no number.
int search_extent(double extent);

// The picture position of local (depth d, width w) of the find, false when
// it is not a usable position.
bool find_point_at(const mez_find* find, double d, double w, double* x, double* y);

// The offsets of the sample positions t = 0, step, ... below end from a
// scan line's start, dx * t / depth and dy * t / depth, indexed by t. The
// lines of a window are parallel, so the table is worked out again only
// when dx, dy, depth, step or end change (a shared table: the next call
// may overwrite it).
struct scan_offsets {
  const double* x;
  const double* y;
};
scan_offsets scan_line_offsets(double dx, double dy, double depth, int step, int end);

// Walks the scan line at width position w, sample positions 0, step, ...;
// calls visit(t, x, y) for each sample point inside the inner area. The
// visit must not walk another scan line (the offsets are shared).
template <typename Visit>
void walk_scan_line(const image_context* image, const mez_find* find, int w, int step,
                    Visit visit) {
  double x0, y0, x1, y1;
  if (step < 1 || !find_geometry_usable(find)) return;
  const double depth = find->prop_values[3];
  if (!find_point_at(find, 0, w, &x0, &y0) || !find_point_at(find, depth, w, &x1, &y1))
    return;
  const double dx = x1 - x0, dy = y1 - y0;
  const double right = image->columns - 2, bottom = image->rows - 2;
  const int end = search_extent(depth);
  if (end <= 0) return;
  // Each position is x0 + dx * t / depth as ever, its quotient from the table.
  const scan_offsets offsets = scan_line_offsets(dx, dy, depth, step, end);
  for (int t = 0; t < end; t += step) {
    const double x = x0 + offsets.x[t];
    const double y = y0 + offsets.y[t];
    if (!(x >= 2 && x < right && y >= 2 && y < bottom)) continue;
    visit(t, x, y);
  }
}

// Calls line(w) for width positions 0, step, ... of a find whose depth is
// over 2.0 and whose width is not 0.0 (the walk over the rectangle).
template <typename Line>
void walk_find_lines(const mez_find* find, int step, Line line) {
  if (step < 1 || !find_geometry_usable(find)) return;
  if (!(find->prop_values[3] > 2.0) || find->prop_values[2] == 0.0) return;
  const int end = search_extent(find->prop_values[2]);
  for (int w = 0; w < end; w += step) line(w);
}

// The frames follow the find's values: count_pixels_in_range and
// make_tile_levels set them themselves, the signature and the brightness
// through the frame drawing.

// Whether the find is the shown one and its program draws detail marks.
bool find_shows_details(const mez_find* find, int number, const mez_program* program);

// A mark at a picture position, skipped when a coordinate is no whole number.
// Also known as `add_overlay_shape`.
void add_result_mark(mez_program* program, int kind, double x1, double y1, double x2,
                     double y2);

// Draws the find's frame: a red circle at the origin with the find's name,
// the depth axis to the far end "Y", the width axis to "X" and, for the
// shown find only, the end extensions "FM" and "FP". The find's frames are
// set in every case; with the single-find switch only the shown find draws,
// a scratch program (display flag 16) never. Leaves the mark colour at
// find_mark_colour.
void draw_find_frame(const image_context* image, mez_find* find, int number,
                     mez_program* program);
// A text at a picture position on the chart of the editor's program; other
// programs get none.
void add_chart_text(mez_program* program, double x, double y, int size, const char* text);

// The start of every pixel count over a find: values 18 and 19 of the find
// become 0.0, the grey, x and y histograms are cleared.
void start_pixel_count(mez_find* find);

// Counts the pixels of value low..high (inclusive) on a grid of sample
// points step pixels apart in both directions of the find: into
// grey_histogram by value, x_histogram by column and y_histogram by row.
// Values 18 and 19 of the find become 0.0. With marks, the shown find in
// the edge-dots display gets a dot at each counted pixel.
// Also known as `scan_brightness_band`.
void count_pixels_in_range(const image_context* image, mez_find* find, int number, int marks,
                           mez_program* program, int low, int high, int step);
// One scan line of it at width position w; leaves the mark colour green.
void count_line_pixels_in_range(const image_context* image, mez_find* find, int number, int w,
                                int marks, mez_program* program, int low, int high, int step);
