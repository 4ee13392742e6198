// The state of the camera tuning tab "טכני": where its screen lives, which
// camera it tunes, whether its region of interest waits to be saved, the two
// one-entry parameter lists of the cameras and the tab's video view; and the
// tab's controls, found through the screen the engine built for it.
#pragma once

#include "app/vision/video_view.h"
#include "platform/vcl/screen_controls.h"
#include "platform/vcl/vcl.h"

struct sTuning_Tab_State {
  // The tab's slot in the screen table, also its page on Atabs; 0 while the
  // tab is not built.
  int screen_slot = 0;
  int frame_panel = 0, picture_panel = 0, capture_panel = 0;
  // The picture page in the upper page control, the capture page in the
  // lower one.
  int picture_page = 0, capture_page = 0;
  // The camera shown and tuned: 0 or 1.
  int tuning_camera = 0;
  // The region of interest changed and is not saved yet.
  int roi_changed = 0;
  // The parameter lists of camera 0 ({0}) and camera 1 ({1}).
  int camera_0_parameters[1] = {0};
  int camera_1_parameters[1] = {1};
  sVideo_View tuning_view;
};
extern sTuning_Tab_State tuning_tab_state;

// 1 once the tab's screen was built; the operations on its region of
// interest, parameters and files do nothing before.
extern int tuning_tab_built;

// The tab's controls; null while the tab is not built.
// which 0: the upper page control (the picture page), 1: the lower one.
TPageControl* tuning_page_control(int which);
TImage* tuning_picture();
TAdvStringGrid* tuning_parameter_grid();
// Value label i (0 to 3): cam_xx, cam_nx, cam_yy, cam_ny.
TNumLab* tuning_value_label(int i);
// Buttons 0 "Cam1", 1 "Cam2", 2 the default button.
TAdvGlowButton* tuning_button(int i);
// The parameter list of a camera (0 or 1), null for any other.
int* tuning_camera_parameters(int camera);
