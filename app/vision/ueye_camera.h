// The uEye camera driver: opens a camera slot (0..9) with the colour mode
// of its parameter item, gives it one image memory, grabs single frames and
// renders them into a window, runs live capture, applies the pixel clock,
// frame rate, gains and automatic controls, sets the exposure and the area
// of interest, saves the frame and reports the capture statistics. Every
// call runs on the window thread; a grab holds it until the frame is there.
#pragma once

#include "platform/ueye/ueye.h"

constexpr int UEYE_SLOTS = 10;
constexpr int UEYE_MAX_BUFFERS = 50;
constexpr int UEYE_GROUP_CAM_PARAMS = 52;

extern int ueye_handle[UEYE_SLOTS];
extern int ueye_open[UEYE_SLOTS];
extern int ueye_live[UEYE_SLOTS];
extern char* ueye_image_mem[UEYE_SLOTS][UEYE_MAX_BUFFERS];
extern int ueye_image_id[UEYE_SLOTS][UEYE_MAX_BUFFERS];
// The size and layout of a slot's image memory as it was allocated (the
// shared values below follow the camera opened last).
extern int ueye_slot_width[UEYE_SLOTS];
extern int ueye_slot_height[UEYE_SLOTS];
extern int ueye_slot_bits[UEYE_SLOTS];
extern int ueye_slot_pitch[UEYE_SLOTS];
extern int ueye_slot_colour_mode[UEYE_SLOTS];

extern int ueye_buffer_count;
extern int ueye_width, ueye_height;
extern int ueye_bits_per_pixel;
extern int ueye_colour_mode;
extern int ueye_pitch;
extern HWND ueye_window;
extern int roi_inc_x, roi_inc_y;
// Also known as `read_capture_status`.
extern UEYE_CAPTURE_STATUS_INFO ueye_capture_status;

// 1 when the camera is open and reports its errors, else 0.
// Also known as `init_ueye_camera`.
int ueye_open_camera(int slot);
void ueye_close_camera(int slot);
int ueye_open_and_show(HWND window, int slot);
// Also known as `take_picture`.
int ueye_grab_frame(int slot);
// Also known as `set_camera_live`.
void ueye_live_video(int slot, int on);
void ueye_save_image(const char* path, int slot);
// As ueye_save_image, with the camera's answer: 0 when the file was written.
int ueye_save_image_checked(const char* path, int slot);
int ueye_apply_camera_parameters(int slot, const char* name);
// Also known as `set_camera_exposure`.
int ueye_set_exposure(int slot, double exposure);
// Also known as `set_camera_aoi`.
int ueye_set_roi(int slot, int top, int left, int height, int width);
// Also known as `reset_camera_aoi`.
int ueye_reset_roi(int slot);
int ueye_frame_count(int slot);
void ueye_reset_capture_status(int slot);
// Also known as `active_sequence_buffer`.
int ueye_last_buffer(int slot);
// Also known as `lock_sequence_buffer`.
int ueye_lock_buffer(int slot, int buffer);
// Also known as `unlock_sequence_buffer`.
int ueye_unlock_buffer(int slot, int buffer);

// Closes every slot and forgets the driver's state (tests).
void reset_ueye_driver();
