// The camera tuning tab ("Technical", "טכני") of the main window: the live picture of
// camera 0 or 1 with its region of interest, whose two corner markers the
// engineer drags with the mouse, the value labels of the region, the
// exposure grid and the buttons "Cam1", "Cam2" and "ברירת מחדל" (the
// default region). The periodic task "Displays" notices every 500 ms when
// the tab is entered or left: it stops the live picture, writes a changed
// region to its file and, on entering, starts the live picture again.
#pragma once

#include "app/screens/screens.h"
#include "app/shell/front.h"
#include "app/vision/tuning_state.h"
#include "shared/store_item.h"

// The three watch slots of "Displays": the active page of Atabs, of the
// lower page control and of the upper page control.
struct sDisplay_Watch_Slot {
  int current = 0, previous = 0, changed = 0;
};
extern sDisplay_Watch_Slot display_watch_slots[3];

// The tab's screen "Xv_techTab".
extern sScreen tuning_screen;

// Builds the tab once and loads the region; without a tab (the screen
// engine made none) traces "Tuning Tab Not Built" and builds nothing.
void build_video_tuning_tab();
void setup_roi_value_labels();
// The tab's and its two inner pages' captions in the current language.
void caption_tuning_pages();
// The capture panel's controls placed and the buttons and value labels
// styled, by the language's direction.
void place_capture_controls();
void show_picture_page();
void set_picture_page_visible(bool visible);
void start_tab_video(int camera, int on);
void show_camera_parameter_grid(int camera);
long capture_panel_event(const char* text, long code, sUser* item);
long picture_panel_event(const char* text, long code, sUser* item);
long tuning_frame_event(const char* text, long code, sUser* item);
long tuning_screen_event(const char* text, long code, sUser* item);
// The picture's image callback.
void roi_mouse_event(sImage_Event* event);
// One run of "Displays"; answers 0.
int watch_tuning_tabs();
void save_roi_if_changed();
// "Displays", every 500 ms; only once the tab is built.
void register_video_display_task();
// The palletising start-up's part with vision on: the tab, "Displays", the
// region loaded again and the camera parameters, in this order.
void start_camera_tuning();
// Forgets the tab of the main window made before: no tab built, its state,
// its screen's panels and watch slots empty, no "Displays" task, no live
// picture on it; a new main window's start builds it again.
void forget_tuning_tab();
// Hands the palletising start-up start_camera_tuning.
void register_camera_tuning_hooks();
