/*
 * Each run classifies the area's pixels into the shared distortion_blobs label image as -1 or 0,
 * lets blob_find group them, then works from the global blob records. These give the result slots,
 * the published variables and, through nearest_blob, the (position, spacing) pairs for two
 * parabola fits, first along x and then along y. Both fits use one TCurveFit object, so it is
 * reset and filled before spacing_vertex solves it. Positions stay relative to the area's corner
 * until x0 or y0 is added. The records describe the latest blob_find, so nearest_blob must follow
 * it.
 */
#include "app/vision/tools/cam_calibrate_distortion_tool.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/shell/trace_format.h"
#include "app/vision/tools/colour_memo.h"
#include "app/vision/tools/edge_line_tools.h"
#include "app/vision/edge_search.h"
#include "app/vision/find_services.h"
#include "app/vision/measurement_run.h"
#include "app/vision/tool_marks.h"
#include "app/vision/tools/tool_pixels.h"
#include "app/vision/value_labels.h"
#include "platform/vcl/curve_fit.h"
#include "shared/variables.h"

blob_image distortion_blobs{};

namespace {

// Mark colours hold blue in the high byte and red in the low one, so 0xFF0000 is blue.
constexpr int32_t BLUE = 0xFF0000, DARK_GREY = 0x222222, GREEN = 0x008000;
constexpr int BIG_X = 10, BIG_Y = 11, BLOBS = 12;
// The finder's options word of the tool (no position choice).
constexpr int32_t OPTIONS = 9;

colour_class_table classes;
colour_class_memo memo;

void set_colours(mez_program* program, int32_t colour) {
  if (program == nullptr) return;
  program->mark_template.mark_colour = colour;
  program->mark_template.mark_fill_colour = colour;
}

// Marks the pixels of the area: -1 where the pixel's class is the find's,
// else 0; pixels off the picture are classified as the all-zero colour.
void mark_area(const sPicture* picture, const mez_find* find, int x0, int y0, bool details,
               mez_program* program) {
  blob_image* image = &distortion_blobs;
  // The memo is started on this table, so the classes have to be laid out first.
  prepare_colour_classes(&classes, colour_classes, colour_class_count);
  start_colour_memo(&memo, &classes, find->class_flags);
  const int wanted = find->thing_index;
  // Worked out once, since the answer is the same for every pixel off the picture.
  const bool outside_matches =
      nearest_colour_class(find->class_flags, colour_sample{}, classes) == wanted;
  // Without a picture the width and height are 0, so each pixel takes the off-picture branch and
  // pixel_colour is not called.
  const int width = picture != nullptr ? picture->columns : 0;
  const int height = picture != nullptr ? picture->rows : 0;
  // A row's pixels on the picture are classified as a row: their bytes,
  // their things and each column's place among them (-1 for a pixel that
  // could not be read).
  const size_t columns = image->columns > 0 ? static_cast<size_t>(image->columns) : 0;
  std::vector<unsigned char> row_pixels(3 * columns);
  std::vector<int32_t> row_things(columns), column_thing(columns);
  for (int r = 0; r < image->rows; r++) {
    // The labels lie row after row with image->columns as the stride; the long product keeps the
    // offset from being worked out in int.
    int16_t* labels = image->label_image + static_cast<long>(r) * image->columns;
    const long y = static_cast<long>(y0) + r;
    int count = 0;
    for (int s = 0; s < image->columns; s++) {
      const long x = static_cast<long>(x0) + s;
      column_thing[s] = -1;
      if (!(x >= 0 && x < width && y >= 0 && y < height)) continue;
      unsigned char grey[3];
      const unsigned char* pixel =
          pixel_colour(picture, static_cast<int>(x), static_cast<int>(y), grey);
      if (pixel == nullptr) continue;
      std::memcpy(&row_pixels[3 * static_cast<size_t>(count)], pixel, 3);
      // Readable pixels are packed without gaps: if columns 0 and 2 can be read and 1 cannot,
      // their places are 0, -1 and 1.
      column_thing[s] = count++;
    }
    memo_colour_classes(&memo, row_pixels.data(), count, row_things.data());
    for (int s = 0; s < image->columns; s++) {
      const long x = static_cast<long>(x0) + s;
      const bool on_picture = x >= 0 && x < width && y >= 0 && y < height;
      // A pixel on the picture that could not be read never matches, unlike one off the picture,
      // which follows the all-zero colour.
      const bool match = !on_picture ? outside_matches
                         : column_thing[s] >= 0 && row_things[column_thing[s]] == wanted;
      labels[s] = match ? -1 : 0;
      if (details) {
        set_colours(program, match ? BLUE : DARK_GREY);
        add_result_mark(program, 2, static_cast<double>(x), static_cast<double>(y), 2, 2);
      }
    }
  }
}

// The vertex of the parabola through the entered (position, spacing)
// values, when the fit succeeds and curves.
bool spacing_vertex(double* vertex) {
  // The coefficients run from the constant term upwards, so the slope is zero at -c[1] / (2 *
  // c[2]); c[1] = -4 and c[2] = 0.01 give 200. On failure the caller's vertex is left untouched.
  double c[3], quality;
  if (!find_curve_fit()->CalcPolyFit(2, c, quality)) return false;
  tracef("%s =%6.8f", "Qulaty", quality);
  // A straight line has no vertex, and the division below would be by zero.
  if (c[2] == 0) return false;
  *vertex = -c[1] / (2 * c[2]);
  tracef("%s =%6.8f", "maxima", *vertex);
  return true;
}

}  // namespace

// Compares blob k with the others by weighted distance, reading the global records from 1 up. The
// distance handed back is the weighted one: with a = 1 and b = 10, a blob 20 columns away and 1
// row lower is at sqrt(400 + 100), about 22.4, while one straight below by 20 rows is at 200. On
// -1 the outputs are not written.
int nearest_blob(int k, double a, double b, int* number, double* distance) {
  int found = -1;
  double best = 0;
  if (k < 1 || k >= blob_count) return -1;
  const blob_record& from = blob_records[k];
  for (int j = 1; j < blob_count; j++) {
    if (j == k) continue;
    const double dx = (blob_records[j].centre.y - from.centre.y) * a;
    const double dy = static_cast<double>(blob_records[j].max_row - from.max_row) * b;
    const double d = dx == 0 && dy == 0 ? 0 : std::sqrt(dx * dx + dy * dy);
    if (found < 0 || d < best) {
      found = j;
      best = d;
    }
  }
  if (found < 0) return -1;
  if (number != nullptr) *number = found;
  if (distance != nullptr) *distance = best;
  return 0;
}

mez_find* cam_calibrate_distortion_tool(const sPicture* picture, mez_find* find, int index,
                                        mez_program* program) {
  if (find == nullptr) return find;
  const int x0 = trunc_value(find->prop_values[0]);
  const int y0 = trunc_value(find->prop_values[1]);
  set_find_frames(find);
  blob_image* image = &distortion_blobs;
  image->flags = OPTIONS;
  image->extra_dilations = 0;
  image->rows = trunc_value(find->prop_values[3]);
  image->columns = trunc_value(find->prop_values[2]);
  // One bad dimension empties both, so the loops over rows and columns have nothing to visit.
  if (image->rows <= 0 || image->columns <= 0) image->rows = image->columns = 0;
  image->mode = 0;
  image->class_limits[1].min_pixels = trunc_value(find->prop_values[8]);
  image->class_limits[1].max_pixels = trunc_value(find->prop_values[9]);
  // An area whose label image cannot be had marks nothing and finds no blob.
  blob_image_size(image);
  const bool details = find_shows_details(find, index, program);
  if (image->label_image != nullptr) mark_area(picture, find, x0, y0, details, program);
  blob_find(image, 0);

  set_colours(program, GREEN);
  if (details && image->label_image != nullptr)
    for (int r = 0; r < image->rows; r++)
      for (int s = 0; s < image->columns; s++)
        if (image->label_image[static_cast<long>(r) * image->columns + s] == blob_selected)
          add_result_mark(program, 2, static_cast<double>(x0) + s, static_cast<double>(y0) + r,
                          2, 2);
  // After blob_find the label image holds blob numbers, which is why the loop above compares it
  // with blob_selected.
  const blob_record& chosen = blob_records[blob_selected];
  int a = trunc_value(x0 + chosen.centre.y);
  int b = trunc_value(static_cast<double>(y0) + chosen.max_row);
  // The results are stored before the fits, so they keep the chosen blob's point even when a and b
  // move to the vertices below.
  set_prop_real(find, BIG_X, a);
  set_prop_real(find, BIG_Y, b);
  set_prop_real(find, BLOBS, blob_count - 1);
  // Blob numbers start at 1 and variable indexes at 0, so blob 1 is published at index 0.
  for (int k = 1; k < blob_count; k++) {
    const double x = x0 + blob_records[k].centre.y;
    const double y = static_cast<double>(y0) + blob_records[k].max_row;
    make_variable("Obj_Loc_X", k - 1, x);
    make_variable("Obj_Loc_Y", k - 1, y);
    add_result_mark(program, 3, std::trunc(x), std::trunc(y), 10, 10);
  }

  // The spacing along x: the neighbours in the same row come nearest.
  TCurveFit* fit = find_curve_fit();
  double vertex, distance;
  // Clears the shared fit, so that pairs entered earlier do not count in this one.
  fit->Init();
  for (int k = 1; k < blob_count; k++)
    if (nearest_blob(k, 1.0, 10.0, nullptr, &distance) == 0)
      fit->EnterStatValue(blob_records[k].centre.y, distance);
  // When the fit gives no vertex, a keeps the chosen blob's column, so the cross still has a
  // place; b is handled the same way.
  if (spacing_vertex(&vertex)) a = trunc_value(x0 + vertex);
  // The spacing along y: the neighbours in the same column come nearest.
  fit->Init();
  // The weights are turned round: a column difference now costs 20 times a row difference, which
  // favours the blob above or below.
  for (int k = 1; k < blob_count; k++)
    if (nearest_blob(k, 20.0, 1.0, nullptr, &distance) == 0)
      fit->EnterStatValue(blob_records[k].max_row, distance);
  if (spacing_vertex(&vertex)) b = trunc_value(y0 + vertex);

  add_result_mark(program, 3, a, b, 10, 10);
  draw_position_label(find, program, a, b, a, b);
  return find;
}
