// The uEye camera calls the camera driver makes, over simulated cameras.
// Camera k (the number a handle is preset to before opening, 1 and up)
// delivers the picture files of the folder "<camera root>/<k>" in name
// order, one per frame, over and over; the camera root is the environment's
// DUROVAZOD_CAMERAS, else "cameras" under the current folder (or what
// ueye_set_camera_root chose). The sensor is the size of the folder's first
// picture. A camera whose folder holds no readable picture cannot be opened.
// Every setting a call gives is recorded, so a test can see what the camera
// was told (ueye_camera_settings).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using HIDS = uint32_t;
using HWND = void*;

constexpr int IS_SUCCESS = 0;
constexpr int IS_NO_SUCCESS = -1;
constexpr int IS_INVALID_CAMERA_HANDLE = 1;

// Colour modes: one grey byte, or bytes blue, green, red.
constexpr int IS_CM_MONO8 = 6;
constexpr int IS_CM_BGR8_PACKED = 129;

constexpr int IS_SET_DM_DIB = 1;
constexpr int IS_ENABLE_ERR_REP = 1;
constexpr int IS_WAIT = 1;
constexpr int IS_RENDER_NORMAL = 1;
constexpr int IS_FORCE_VIDEO_STOP = 0x4000;

constexpr int IS_CAPTURE_STATUS_INFO_CMD_RESET = 1;
constexpr int IS_CAPTURE_STATUS_INFO_CMD_GET = 2;
constexpr int IS_PIXELCLOCK_CMD_SET = 6;

constexpr int IS_SET_ENABLE_AUTO_GAIN = 0x8800;
constexpr int IS_SET_ENABLE_AUTO_SHUTTER = 0x8802;
constexpr int IS_SET_ENABLE_AUTO_WHITEBALANCE = 0x8804;
constexpr int IS_SET_ENABLE_AUTO_FRAMERATE = 0x8807;

constexpr int IS_EXPOSURE_CMD_GET_EXPOSURE_RANGE_MIN = 3;
constexpr int IS_EXPOSURE_CMD_GET_EXPOSURE_RANGE_MAX = 4;
constexpr int IS_EXPOSURE_CMD_GET_EXPOSURE_RANGE_INC = 5;
constexpr int IS_EXPOSURE_CMD_SET_EXPOSURE = 12;

constexpr int IS_AOI_IMAGE_SET_AOI = 1;
constexpr int IS_IMAGE_FILE_CMD_SAVE = 2;
constexpr int IS_IMG_BMP = 0;

struct SENSORINFO {
  char strSensorName[32];
  uint32_t nMaxWidth;
  uint32_t nMaxHeight;
};

struct IS_RECT {
  int32_t s32X, s32Y, s32Width, s32Height;
};

// The capture statistics; the first counter is the number of frames taken.
struct UEYE_CAPTURE_STATUS_INFO {
  uint32_t dwCapStatusCnt_Total;
  uint8_t reserved[60];
  uint32_t adwCapStatusCnt_Detail[256];
};
static_assert(sizeof(UEYE_CAPTURE_STATUS_INFO) == 1088, "the capture status record holds 1,088 bytes");

struct IMAGE_FILE_PARAMS {
  const wchar_t* pwchFileName;
  uint32_t nFileType;
  uint32_t nQuality;
  char** ppcImageMem;  // null: the active memory
  uint32_t* pnImageID;
  uint8_t reserved[32];
};

int is_InitCamera(HIDS* handle, HWND window);
int is_ExitCamera(HIDS handle);
int is_GetSensorInfo(HIDS handle, SENSORINFO* info);
int is_SetColorMode(HIDS handle, int mode);
int is_GetColorDepth(HIDS handle, int* bits_per_pixel, int* mode);
int is_AllocImageMem(HIDS handle, int width, int height, int bits_per_pixel, char** memory, int* id);
int is_SetImageMem(HIDS handle, char* memory, int id);
int is_SetDisplayMode(HIDS handle, int mode);
int is_GetImageMemPitch(HIDS handle, int* pitch);
int is_SetErrorReport(HIDS handle, int mode);
int is_FreezeVideo(HIDS handle, int wait);
int is_RenderBitmap(HIDS handle, int id, HWND window, int mode);
int is_CaptureVideo(HIDS handle, int wait);
int is_StopLiveVideo(HIDS handle, int wait);
int is_CaptureStatus(HIDS handle, uint32_t command, void* record, uint32_t size);
int is_PixelClock(HIDS handle, uint32_t command, void* value, uint32_t size);
int is_SetFrameRate(HIDS handle, double fps, double* new_fps);
int is_SetHardwareGain(HIDS handle, int master, int red, int green, int blue);
int is_SetAutoParameter(HIDS handle, int parameter, double* value, double* second);
int is_Exposure(HIDS handle, uint32_t command, void* value, uint32_t size);
int is_AOI(HIDS handle, uint32_t command, void* value, uint32_t size);
int is_ImageFile(HIDS handle, uint32_t command, void* value, uint32_t size);
// The camera's notification, posted to the window named for an event: the
// message, its wParam the event.
constexpr unsigned IS_UEYE_MESSAGE = 0x0500;
constexpr int IS_FRAME = 0;
constexpr int IS_DEVICE_RECONNECTED = 4;
constexpr int IS_DEVICE_REMOVED = 0x1000;
// Names the window the event is posted to (null: no longer posted).
int is_EnableMessage(HIDS handle, int which, HWND window);
int is_GetActSeqBuf(HIDS handle, int* number, char** current, char** last);
int is_LockSeqBuf(HIDS handle, int number, char* memory);
int is_UnlockSeqBuf(HIDS handle, int number, char* memory);

// ------------------------------------------------------------ simulation

// What a simulated camera was told, and what it offers.
struct sUeye_Settings {
  int opened = 0;
  int colour_mode = IS_CM_BGR8_PACKED;
  int refuse_colour_mode = 0;   // set by a test: is_SetColorMode fails
  int refuse_error_report = 0;  // set by a test: is_SetErrorReport fails
  int pixel_clock = 0;
  double frame_rate = 10.0;     // frames per second of freeze and live capture
  int gain_calls = 0;
  int gains[4] = {};            // master, red, green, blue
  double auto_values[8] = {};   // by parameter - 0x8800
  int auto_set[8] = {};         // 1 once the parameter was given
  double exposure = 0;
  double exposure_inc = 0, exposure_min = 0.1, exposure_max = 100;
  IS_RECT area{};
  int area_calls = 0;
  int renders = 0;
  HWND rendered_into = nullptr;
  int live = 0;
  uint32_t frames_taken = 0;
  // Set by a test: live capture takes a frame only when ueye_deliver_frame
  // asks for one, never on a clock of its own.
  int manual_frames = 0;
  // Live frames that found their memory locked and were lost.
  uint32_t capture_errors = 0;
  std::string last_saved;
  std::string folder;  // where its pictures came from
};

// Chooses the folder under which camera k has its folder "<root>/<k>";
// empty goes back to the environment's or the default.
void ueye_set_camera_root(const std::string& root);
std::string ueye_camera_root();
// The record of camera k (1..50), kept across openings; null outside.
sUeye_Settings* ueye_camera_settings(int camera);
// Forgets every camera: closed, settings back to their defaults.
void ueye_reset_cameras();

// How the camera's notifications reach a window: set by the program to the
// window layer's PostMessage; none set, nothing is posted.
using ueye_message_poster = bool (*)(HWND window, unsigned message, uintptr_t wparam, intptr_t lparam);
void ueye_set_message_poster(ueye_message_poster poster);
// Live capture of camera k takes its next frame now, as its clock would:
// into the active memory, posting the frame event; a locked memory loses
// the frame (a capture error). False when k is not capturing live or the
// frame was lost.
bool ueye_deliver_frame(int camera);
// Camera k sends the event (IS_DEVICE_REMOVED, IS_DEVICE_RECONNECTED) to
// the window named for it, else to the one named for its frames; false
// when there is none.
bool ueye_post_event(int camera, int event);
// The memories of camera k locked now.
int ueye_locked_buffers(int camera);
