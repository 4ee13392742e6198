// The camera set: the Vision and Cameras groups, the binding of camera slots
// to Cameras items, one operation per camera task (set up, live video, grab,
// copy, paint into a bitmap, save, close) forwarded to the uEye driver or
// the capture window by the Vision item's camera type, one picture view per
// camera, and the camera variables. Nothing works unless the application's
// "Use_Vision:" is exactly "Yes" (trailing blanks allowed).
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/palletising/mezure_data.h"
#include "app/store/store_groups.h"
#include "app/vision/picture_view.h"
#include "shared/store_item.h"

class TBitmap;
class TWinControl;
struct sCapture_Sink;

constexpr int MAX_CAMERA_ITEMS = MEZ_CAMERA_TABLE;
constexpr int CAMERA_SLOTS = 10;
constexpr int CAMERA_PICTURES = 20;

enum Camera_Type { CAMERA_MATROX_METEOR, CAMERA_WINDOWS_INTRINSIC, CAMERA_VB_HEX_VISION, CAMERA_UEYE,
                   CAMERA_NONE };

extern sUser vision_item;
// camera_items (the binding of camera slots to Cameras items) and
// camera_item lie with the exit measurement data, below the front page.
// Also known as `camera_image_width`.
// Also known as `camera_image_height`.
extern int32_t camera_frame_width, camera_frame_height, camera_frame_bytes;
extern sPicture camera_pictures[CAMERA_PICTURES];
extern int32_t camera_live_on[CAMERA_SLOTS];
extern int32_t camera_last_grabbed;

// The frame size each slot was set up with: copies and paints keep to it,
// whatever camera was set up last.
struct sCamera_Frame_Size {
  int32_t width, height, bytes;
};
extern sCamera_Frame_Size camera_frame_sizes[CAMERA_SLOTS];

// "Use_Vision:" of the application is "Yes".
bool vision_on();
// "Total_Num_Of_Cameras:" of the Vision item as a number.
int total_cameras();
// The camera type of the Vision item ("Type:").
Camera_Type camera_type();

// Gives the Vision and Cameras groups their fields, option lists and
// callbacks (before the groups load).
void register_camera_groups();
long Vision_Gui_FN(const char* text, long code, sUser* item);
long Cameras_Gui_FN(const char* text, long code, sUser* item);

int start_camera(int camera, TWinControl* window, sCapture_Sink* sink);
int setup_camera(int camera, TWinControl* window, sCapture_Sink* sink);
int camera_live_video(int camera, int on);
// region: top row, left column, height, width in sensor pixels, or null.
int grab_camera_frame(int camera, const int32_t* region);
// 0 when the camera's frame was copied; -1 when vision is off, the camera is
// no uEye camera, there is no destination or no frame memory, or the
// destination (made for the shared frame size) cannot hold the camera's
// whole frame.
// Also known as `copy_camera_picture`.
int copy_camera_frame(int camera, unsigned char* destination);
// The same into a destination of room bytes (made for this camera's own
// frame, whichever camera was set up last).
int copy_camera_frame_into(int camera, unsigned char* destination, size_t room);
int camera_paint_frame(TBitmap* bitmap, int camera, int grab_first);
// 0 when a picture was saved at path (900 characters), -1 when the camera
// choice was cancelled (path untouched), 1 when the grab or the save failed
// (the path is given but holds no new picture).
int save_camera_image(char* path);
void close_cameras();
void set_camera_failure(int value);
// Also known as `setup_image_context` and `allocate_image_buffer`.
int init_picture(sPicture* picture, int32_t flags, int32_t columns, int32_t rows, int32_t bytes);
sPicture* set_picture_rows(sPicture* picture, unsigned char* memory, int32_t stride);

// Unbinds every slot and forgets the Vision item (tests, reloads).
void reset_camera_set();
