#include "app/vision/tools/calibrate_tools.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/find_services.h"
#include "app/vision/editor/measurement_opener.h"
#include "app/vision/value_labels.h"
#include "shared/item_file.h"
#include "shared/text_utils.h"

namespace {

// Value slots of Calibrate: the marks' four values each, then the results.
constexpr int CAL_MARKS = 3;
constexpr int CAL_X_SIZE = 12, CAL_Y_SIZE = 13, CAL_FRAME = 14;
// Value slots of Calibrate_1D and World_Point_Result.
constexpr int C1D_DISTANCE = 4, C1D_X_SIZE = 5, C1D_Y_SIZE = 6;
constexpr int CR_X = 0, CR_Y = 1, CR_RESULT_X = 2, CR_RESULT_Y = 3;

void trace_point(const char* label, double x, double y) {
  tracef("%s =[%8.2f ,%8.2f]", label, x, y);
}

void trace_sizes(double x_size, double y_size) {
  tracef("%s =%6.8f", "AVAL X", x_size);
  tracef("%s =%6.8f", "BVAL Y", y_size);
}

// The calibration's error text as the find's, cut to fit.
void fail_with(mez_find* find, const char* error) {
  trace_pair("ERRS", error);
  str_set(find->error_text, error, MEZ_TEXT_SIZE);
}

// Position and world rotations of a frame: x, y, z, RX, RY, RZ.
void frame_values(sMatrix frame, double values[6]) {
  matrix_calculate_and_fill_World_RX_RY_RZ(&frame, MATRIX_WORLD_COLUMN);
  for (int r = 0; r < 3; r++) {
    values[r] = frame.elements[r][3];
    values[3 + r] = frame.elements[r][MATRIX_WORLD_COLUMN];
  }
}

// The field's value text of the item, null when it has no such field.
char* field_text(sUser* item, const char* key) { return get_item_field_value(item, key, 0); }

void set_field_real(sUser* item, const char* key, double value) {
  char* text = field_text(item, key);
  if (text != nullptr) std::snprintf(text, SLOT_VALUE_SIZE, "%f", value);
}

// The 'Calibration' item the current calibration is named after, or null
// (also for a current calibration without a name).
sUser* named_calibration(const sUser* current) {
  if (current == nullptr || current->Name[0] == 0) return nullptr;
  sUser* item = get_item_by_name(GRP_CALIBRATION, current->Name);
  return item != nullptr && item->is_data() ? repoint_item(item) : nullptr;
}

// The updated item becomes the current calibration and goes to its file.
void keep_and_save(sUser* item) {
  make_current_calibration(item);
  Save_Any_Item(store_group(GRP_CALIBRATION), item);
}

}  // namespace

void save_calibration(sCalibration calibration, sUser* current) {
  sUser* item = named_calibration(current);
  if (item == nullptr) return;
  trace_pair("CALIB SAVE NAME", item->Name);
  // The tool works out no height and no depth table: "Calibration_Z:" and
  // "Depth_Cal:" keep what they hold.
  set_field_real(item, "X_Pixel_Size:", calibration.factor_x);
  set_field_real(item, "Y_Pixel_Size:", calibration.factor_y);
  if (calibration.zero.valid) {
    char* frame = field_text(item, "Frame:");
    if (frame != nullptr) make_loc_string(frame, calibration.zero, SLOT_VALUE_SIZE);
    double v[6];
    frame_values(calibration.zero, v);
    tracef("%s =X,Y,Z  %5.0f:%5.0f:%5.0f ROTS %5.0f:%5.0f:%5.0f", "MEZ Frame", v[0], v[1], v[2],
           v[3], v[4], v[5]);
  }
  keep_and_save(item);
}

mez_find* calibrate_tool(const sPicture* picture, mez_find* find, int, mez_program* program) {
  if (find == nullptr) return find;
  const double* v = find->prop_values;
  sPoint_nc marks[CAL_MARKS] = {};
  for (int i = 0; i < CAL_MARKS; i++) {
    sPoint_nc& m = marks[i];
    m.image = sPoint{v[4 * i + 1], v[4 * i], 1, 0};
    m.world = sPoint{v[4 * i + 3], v[4 * i + 2], 1, 0};
    tracef("%s =%d", "POINT", i);
    trace_point("Image_Pixel_Point", m.image.x, m.image.y);
    trace_point("NAT OFF", m.image.x - marks[0].image.x, m.image.y - marks[0].image.y);
    trace_point("CALIB", m.world.x, m.world.y);
    trace_point("CAL OFF", m.world.x - marks[0].world.x, m.world.y - marks[0].world.y);
  }
  // No frame is built when no pair of marks moves in all four directions:
  // the frame stays invalid, and the stored one is reported and kept.
  sCalibration calibration{};
  const char* error = calibrate_xy(marks, CAL_MARKS, &calibration);
  if (error != nullptr) {
    fail_with(find, error);
    return find;
  }
  trace_sizes(calibration.factor_x, calibration.factor_y);
  set_prop_real(find, CAL_X_SIZE, calibration.factor_x);
  set_prop_real(find, CAL_Y_SIZE, calibration.factor_y);
  double frame[6];
  frame_values(calibration.zero.valid ? calibration.zero : calibration_frame(), frame);
  for (int k = 0; k < 6; k++) set_prop_real(find, CAL_FRAME + k, frame[k]);
  if (calibration_item.Name[0] == 0) return find;
  save_calibration(calibration, &calibration_item);
  find->result = calibration.factor_x;
  const image_context image = make_image_context(picture, 0);
  draw_xy_value_labels(find, program, &image, calibration.factor_x, calibration.factor_y);
  return find;
}

mez_find* calibrate_1d_tool(const sPicture* picture, mez_find* find, int, mez_program* program) {
  if (find == nullptr) return find;
  trace_label("CAL 1D");
  sUser* item = named_calibration(&calibration_item);
  if (item == nullptr) return find;
  trace_label("CAL 1D");
  const char* x_text = field_text(item, "X_Pixel_Size:");
  const char* y_text = field_text(item, "Y_Pixel_Size:");
  const double x_size = x_text != nullptr ? std::strtod(x_text, nullptr) : 0;
  const double y_size = y_text != nullptr ? std::strtod(y_text, nullptr) : 0;
  trace_sizes(x_size, y_size);
  const double* v = find->prop_values;
  sPoint_nc points[2] = {};
  points[0].image = sPoint{v[1], v[0], 1, 0};
  points[1].image = sPoint{v[3], v[2], 1, 0};
  // Two points in one place carry no scale: the library says so, and the
  // stored sizes stay as they are.
  sCalibration calibration{};
  const char* error = calibrate_with_known_relation(points, 2, 3, &calibration, x_size, y_size,
                                                    v[C1D_DISTANCE]);
  if (error != nullptr) {
    fail_with(find, error);
    return find;
  }
  set_prop_real(find, C1D_X_SIZE, calibration.factor_x);
  set_prop_real(find, C1D_Y_SIZE, calibration.factor_y);
  set_field_real(item, "X_Pixel_Size:", calibration.factor_x);
  set_field_real(item, "Y_Pixel_Size:", calibration.factor_y);
  keep_and_save(item);
  const image_context image = make_image_context(picture, 0);
  draw_xy_value_labels(find, program, &image, calibration.factor_x, calibration.factor_y);
  return find;
}

mez_find* world_point_result_tool(const sPicture*, mez_find* find, int, mez_program*) {
  if (find == nullptr) return find;
  find->result = -1;
  if (find->prop_texts[CR_X][0] == 0) return find;
  const sMatrix world = picture_point_to_world(find->prop_values[CR_X], find->prop_values[CR_Y]);
  set_prop_real(find, CR_RESULT_X, world.elements[0][3]);
  set_prop_real(find, CR_RESULT_Y, world.elements[1][3]);
  return find;
}
