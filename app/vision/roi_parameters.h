// The region of interest of the tuning picture and the cameras' exposure
// times: the named variables that hold them (cam_xx, cam_nx, cam_yy,
// cam_ny; pm_exposure_cam0, pm_exposure_cam1), their two files in the run
// variables folder ("v_roi Variables.txt", "Run Variables.txt"), the value
// labels and the parameter grid of the tuning tab that show them, and the
// geometry of grabbing and dragging the region's two corner markers on the
// live picture. Everything runs on the window thread.
#pragma once

#include <cstdint>

#include "app/vision/video_view.h"
#include "platform/vcl/vcl.h"

constexpr int ROI_VARIABLES = 4;
constexpr int CAMERA_PARAMETERS = 2;

struct sRoi_Variable {
  char var_name[80];
};
// cam_xx (left column), cam_nx (width), cam_yy (top row), cam_ny (height),
// in frame pixels; row i is shown on, and saved from, value label i.
extern const sRoi_Variable roi_variable_table[ROI_VARIABLES];

// The region's variables truncated to whole pixels; written only by
// show_roi_variables.
struct sTuning_Roi {
  int32_t top, left, height, width;
};
extern sTuning_Roi tuning_roi;

struct sCamera_Parameter {
  char var_name[80];
  int32_t min_user_level;  // the lowest user level that sees the row
  int32_t value_kind;      // 0 a whole number, else a real
};
// 0 pm_exposure_cam0 (camera 0), 1 pm_exposure_cam1 (camera 1): exposure
// times in milliseconds, whole numbers, seen from level 0.
extern const sCamera_Parameter camera_parameter_table[CAMERA_PARAMETERS];

// The clock time of the previous valid click on the parameter grid.
extern double last_parameter_click_ms;

// The region: read from its file (all four 0 first, so no file gives 0, 0,
// 0, 0), written from the value labels, set to the default 100, 900, 100,
// 200, shown in the value labels and tuning_roi.
void load_roi_variables();
void save_roi_variables();
void reset_roi_variables();
void show_roi_variables();
// The exposure times: read from and written to "Run Variables.txt".
void load_camera_parameters();
void save_camera_parameters();

// The parameter numbers of the list that the current user's level sees, in
// their order.
void visible_camera_parameters(const int* list, int count, int* out, int* out_count);
// The grid: a row per visible parameter with its value in column 1 and the
// up and down arrows in columns 3 and 4.
void fill_camera_parameter_grid(TAdvStringGrid* grid, const int* list, int count);
// A click on the grid's cell: the arrows step the row's value (by 10 when
// quick), then the grid is stored, saved and the value sent to the camera.
void step_camera_parameter(TAdvStringGrid* grid, const int* list, int count, int column, int row);
void store_camera_parameter_grid(TAdvStringGrid* grid, const int* list, int count);
void apply_camera_parameter(int parameter);

// The markers of a view, with the pointer in pixels of the shown picture:
// grab the nearest marker within 100 frame pixels (its index, or -1); drag
// the grabbed marker (0 when it moved, -1 when nothing was done); let go of
// the grabbed marker once the pointer is more than 200 frame pixels away.
int grab_roi_marker(sVideo_View* view, int x, int y);
int drag_roi_marker(sVideo_View* view, int x, int y);
void check_roi_marker_grab(sVideo_View* view, int x, int y);
