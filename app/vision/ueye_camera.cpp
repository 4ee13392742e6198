/*
 * Runs uEye cameras in ten slots, with handles, states and image memories in tables indexed by
 * slot. Opening reads the sensor size and colour mode, allocates an image memory to match and
 * makes it active; a grab fills that memory and renders it into the shared window. Grabbing,
 * starting live video, setting the exposure and applying parameters open an untried slot
 * themselves, while saving, the area of interest, the statistics and the sequence buffers use the
 * handle as it stands. Closing frees the memories in the driver, so their table entries are
 * cleared with it.
 */
#include "app/vision/ueye_camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "app/plant_io/io_polling.h"
#include "app/shell/basics.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/vision/camera_set.h"
#include "shared/text_utils.h"

// 0 means that no opening was tried yet. A failed opening and a close both leave a value here, so
// the open state has to be read from ueye_open.
int ueye_handle[UEYE_SLOTS];
int ueye_open[UEYE_SLOTS];
int ueye_live[UEYE_SLOTS];
char* ueye_image_mem[UEYE_SLOTS][UEYE_MAX_BUFFERS];
int ueye_image_id[UEYE_SLOTS][UEYE_MAX_BUFFERS];
int ueye_slot_width[UEYE_SLOTS];
int ueye_slot_height[UEYE_SLOTS];
int ueye_slot_bits[UEYE_SLOTS];
int ueye_slot_pitch[UEYE_SLOTS];
int ueye_slot_colour_mode[UEYE_SLOTS];

// The number of memories allocated at an opening, which sets it back to 1; the tables have room
// for UEYE_MAX_BUFFERS.
int ueye_buffer_count = 1;
// These sizes stand in when the sensor information cannot be read; otherwise an opening replaces
// them with the sensor's maximum.
int ueye_width = 640, ueye_height = 480;
int ueye_bits_per_pixel = 24;
int ueye_colour_mode = IS_CM_BGR8_PACKED;
int ueye_pitch = 0;
HWND ueye_window = nullptr;
// The steps in pixels to which ueye_set_roi cuts positions and sizes. They are used as divisors
// and must not be 0.
int roi_inc_x = 4, roi_inc_y = 4;
UEYE_CAPTURE_STATUS_INFO ueye_capture_status;

namespace {

// The driver tables hold ten slots: anything else is refused, with a trace.
bool slot_ok(int slot) {
  if (slot >= 0 && slot < UEYE_SLOTS) return true;
  tracef("Camera slot %d refused", slot);
  return false;
}

HIDS handle_of(int slot) { return static_cast<HIDS>(ueye_handle[slot]); }

// Opens the slot when no opening was tried yet; false when it has no handle.
bool open_on_demand(int slot) {
  // A failed opening leaves slot + 1 in the handle, so a missing camera is tried once here and not
  // again at each grab. A slot closed by ueye_close_camera keeps its handle too and needs an
  // explicit ueye_open_camera.
  if (ueye_handle[slot] == 0) ueye_open_camera(slot);
  return ueye_handle[slot] != 0 && ueye_open[slot] == 1;
}

// The camera's parameter item, through its Cameras item's "Params:".
sUser* camera_params_item(int slot) {
  // Two lookups: the slot's camera item gives a name, and that name is sought in the parameter
  // group. A missing camera item or an empty name gives null, which param_text accepts.
  sUser* camera = camera_item(slot);
  if (camera == nullptr) return nullptr;
  const char* name = get_item_field_value(repoint_item(camera), "Params:", 0);
  if (name == nullptr || name[0] == 0) return nullptr;
  return get_item_by_name(UEYE_GROUP_CAM_PARAMS, name);
}

// A missing item or field reads as an empty text, so callers can test the first character without
// a null check.
const char* param_text(sUser* item, const char* key) {
  const char* value = item ? get_item_field_value(repoint_item(item), key, 0) : nullptr;
  return value ? value : "";
}

int param_number(sUser* item, const char* key) { return atol_text(param_text(item, key)); }

// Forgets the slot's image memories: the camera freed them when it closed.
void drop_memories(int slot) {
  for (int i = 0; i < UEYE_MAX_BUFFERS; i++) {
    ueye_image_mem[slot][i] = nullptr;
    ueye_image_id[slot][i] = 0;
  }
  // A width of 0 marks a slot without an image memory; ueye_open_camera fills these values only
  // after an allocation that worked.
  ueye_slot_width[slot] = ueye_slot_height[slot] = ueye_slot_bits[slot] = ueye_slot_pitch[slot] = 0;
  ueye_slot_colour_mode[slot] = 0;
}

}  // namespace

// Opens the slot afresh: an open camera is closed first, then come the handle, size, colour mode,
// memory and pitch in that order, because the allocation needs the size and depth settled before
// it. The shared size, depth and mode are overwritten on the way, so they describe this slot
// afterwards.
int ueye_open_camera(int slot) {
  if (!slot_ok(slot)) return 0;
  ueye_buffer_count = 1;
  if (ueye_open[slot] == 1) ueye_close_camera(slot);
  // is_InitCamera takes the wanted camera ID in the handle and replaces it with the real handle.
  // Slot 0 therefore asks for camera 1; an ID of 0 would mean the first free camera.
  ueye_handle[slot] = slot + 1;
  HIDS handle = handle_of(slot);
  if (is_InitCamera(&handle, nullptr) != IS_SUCCESS) {
    tracef("Fail Cam %d", slot + 1);
    ueye_open[slot] = 0;
    return 0;
  }
  ueye_handle[slot] = static_cast<int>(handle);
  trace_number("SUCC OPENED Camera", slot);
  ueye_open[slot] = 1;
  SENSORINFO sensor{};
  // On failure the shared size keeps its former value and the memory is allocated with that.
  if (is_GetSensorInfo(handle, &sensor) == IS_SUCCESS) {
    ueye_width = static_cast<int>(sensor.nMaxWidth);
    ueye_height = static_cast<int>(sensor.nMaxHeight);
  }
  trace_number("CAM m_nSizeX", ueye_width);
  trace_number("CAM m_nSizeY", ueye_height);

  sUser* params = camera_params_item(slot);
  const char* format = param_text(params, "Format:");
  // A format that reads as 0 gives mono with 8 bits per pixel, another number gives BGR with 24.
  // Without a format the camera keeps its own mode, which is read back.
  if (format[0] != 0) {
    const bool mono = atol_text(format) == 0;
    ueye_colour_mode = mono ? IS_CM_MONO8 : IS_CM_BGR8_PACKED;
    ueye_bits_per_pixel = mono ? 8 : 24;
    trace_number("m_nColorMode", ueye_colour_mode);
    if (is_SetColorMode(handle, ueye_colour_mode) != IS_SUCCESS) {
      // The refused mode must not stay in the shared values: the memory below is allocated with
      // this depth, so it is read back from the camera.
      is_GetColorDepth(handle, &ueye_bits_per_pixel, &ueye_colour_mode);
      trace_text("Couldnt set color  - Setting Default");
    } else {
      trace_text("Set color OK");
    }
  } else {
    is_GetColorDepth(handle, &ueye_bits_per_pixel, &ueye_colour_mode);
  }
  trace_number("CAM m_nBitsPerPixel", ueye_bits_per_pixel);
  trace_number("CAM m_nColorMode", ueye_colour_mode);

  // The camera freed the memories of an earlier opening when it closed.
  drop_memories(slot);
  for (int i = 0; i < ueye_buffer_count; i++)
    is_AllocImageMem(handle, ueye_width, ueye_height, ueye_bits_per_pixel, &ueye_image_mem[slot][i],
                     &ueye_image_id[slot][i]);
  // Makes the first memory the active one, which is_FreezeVideo fills and ueye_grab_frame renders
  // by its ID.
  is_SetImageMem(handle, ueye_image_mem[slot][0], ueye_image_id[slot][0]);
  // Bitmap mode puts the frames into the image memory; is_RenderBitmap needs this mode.
  is_SetDisplayMode(handle, IS_SET_DM_DIB);
  ueye_pitch = 0;
  is_GetImageMemPitch(handle, &ueye_pitch);
  // Without a memory the slot's values stay at the zeros set by drop_memories, so they never
  // describe a picture that is not there.
  if (ueye_image_mem[slot][0] != nullptr) {
    ueye_slot_width[slot] = ueye_width;
    ueye_slot_height[slot] = ueye_height;
    ueye_slot_bits[slot] = ueye_bits_per_pixel;
    ueye_slot_pitch[slot] = ueye_pitch;
    ueye_slot_colour_mode[slot] = ueye_colour_mode;
  }
  // When this step fails the result is 0 but the camera stays open with its memory. ueye_open, not
  // the result, tells whether the slot can be used.
  if (is_SetErrorReport(handle, IS_ENABLE_ERR_REP) != IS_SUCCESS) {
    trace_text("ERROR: Can not enable the automatic uEye error report!");
    return 0;
  }
  trace_text("eye_LoadParameters");
  return 1;
}

// Does nothing for a slot that is not open, so it may be called repeatedly. The handle value is
// kept, which stops open_on_demand from opening the slot again.
void ueye_close_camera(int slot) {
  if (!slot_ok(slot)) return;
  if (ueye_open[slot] != 1) return;
  is_ExitCamera(handle_of(slot));
  ueye_open[slot] = 0;
  ueye_live[slot] = 0;
  drop_memories(slot);
}

int ueye_open_and_show(HWND window, int slot) {
  if (!slot_ok(slot)) return -1;
  ueye_window = window;
  // Set before the opening as the fallback size for a sensor that does not report its own.
  ueye_width = 640;
  ueye_height = 480;
  // The result is not needed: after a failed opening the grab finds the handle set and the slot
  // not open, and returns -1 without a second try.
  ueye_open_camera(slot);
  return ueye_grab_frame(slot);
}

// Takes one frame into the active memory and draws it in ueye_window; 0 when both worked, else -1.
int ueye_grab_frame(int slot) {
  if (!slot_ok(slot) || !open_on_demand(slot)) return -1;
  const HIDS handle = handle_of(slot);
  trace_number("FREEZE CAM START", slot);
  // IS_WAIT returns after the frame has arrived, so the rendering below shows this frame and not
  // the one before.
  if (is_FreezeVideo(handle, IS_WAIT) != IS_SUCCESS) return -1;
  trace_number("FREEZE CAM END", slot);
  if (is_RenderBitmap(handle, ueye_image_id[slot][0], ueye_window, IS_RENDER_NORMAL) != IS_SUCCESS) {
    trace_text("CAM RENDER FAIL");
    return -1;
  }
  trace_number("RENDER CAM END", slot);
  return 0;
}

// Switching on opens an untried slot; switching off leaves a closed slot alone and does not open
// it.
void ueye_live_video(int slot, int on) {
  if (!slot_ok(slot)) return;
  if (on) {
    open_on_demand(slot);
    if (ueye_open[slot] != 1) return;
    // Cleared before the capture starts, so that ueye_frame_count covers this run alone.
    ueye_reset_capture_status(slot);
    is_CaptureVideo(handle_of(slot), IS_WAIT);
    ueye_live[slot] = 1;
  } else if (ueye_open[slot] == 1) {
    is_StopLiveVideo(handle_of(slot), IS_FORCE_VIDEO_STOP);
    ueye_live[slot] = 0;
  }
}

int ueye_save_image_checked(const char* path, int slot) {
  if (!slot_ok(slot) || path == nullptr) return -1;
  // One element more than the 500 that are converted: the zero filling ends the text even when a
  // longer path is cut at 500 characters.
  wchar_t wide[501] = {};
  std::mbstate_t state{};
  const char* source = path;
  const size_t n = std::mbsrtowcs(wide, &source, 500, &state);
  if (n == static_cast<size_t>(-1)) {
    // Not a text of the current locale: taken byte by byte.
    size_t k = 0;
    // The failed conversion may have written a part, which this overwrites from the start. The
    // cast keeps bytes above 127 positive: 0xE9 becomes character 0xE9.
    for (; path[k] != 0 && k < 500; k++) wide[k] = static_cast<unsigned char>(path[k]);
    wide[k] = 0;
  }
  // The zeroed memory fields make the driver save the active image memory.
  IMAGE_FILE_PARAMS params{};
  params.pwchFileName = wide;
  params.nFileType = IS_IMG_BMP;
  params.nQuality = 0;
  trace_pair("Saving", path);
  return is_ImageFile(handle_of(slot), IS_IMAGE_FILE_CMD_SAVE, &params, sizeof params) == IS_SUCCESS ? 0 : -1;
}

void ueye_save_image(const char* path, int slot) { ueye_save_image_checked(path, slot); }

// Applies the named parameter item step by step. A failing step returns -1 and skips the rest,
// while the settings made before it stay in the camera.
int ueye_apply_camera_parameters(int slot, const char* name) {
  if (!slot_ok(slot)) return -1;
  sUser* params = get_item_by_name(UEYE_GROUP_CAM_PARAMS, name);
  // An unknown name counts as nothing to apply and gives 0, without opening the camera.
  if (params == nullptr) return 0;
  if (!open_on_demand(slot) && ueye_handle[slot] == 0) return -1;
  const HIDS handle = handle_of(slot);
  trace_text("SETTING EXPOSURE ETC 1");
  // The pixel clock goes first because it limits the frame rates the camera can reach. 0 leaves
  // the clock as it is, and other values are raised to at least 5: 3 becomes 5.
  const int clock = param_number(params, "PixelClock:");
  if (clock != 0) {
    int value = std::max(clock, 5);
    trace_number("Requested Pixel Clock", value);
    if (is_PixelClock(handle, IS_PIXELCLOCK_CMD_SET, &value, sizeof value) != IS_SUCCESS) {
      trace_text("cp_SetPixelClock Set Fail");
      return -1;
    }
  }
  const int rate = param_number(params, "Frame_Rate:");
  if (rate != 0) {
    // The driver returns the rate it really set, which can differ from the requested one.
    double taken = 0;
    if (is_SetFrameRate(handle, std::max(rate, 1), &taken) != IS_SUCCESS) {
      trace_text("cp_Frame_Rate Set Fail");
      return -1;
    }
    tracef("New Frame Rate %f", taken);
  }
  // A master gain of 0 skips the call, so the red, green and blue gains are not applied either.
  const int master = param_number(params, "Hardware_Gain:");
  if (master != 0 &&
      is_SetHardwareGain(handle, master, param_number(params, "cp_Hardware_Red:"),
                         param_number(params, "cp_Hardware_Green:"),
                         param_number(params, "cp_Hardware_Blue:")) != IS_SUCCESS) {
    trace_text("is_SetHardwareGain Fail");
    return -1;
  }
  trace_text("SETTING EXPOSURE ETC 2");
  const struct {
    const char* key;
    int parameter;
    const char* title;
  } automatic[4] = {{"Auto_Gain:", IS_SET_ENABLE_AUTO_GAIN, "Auto Gain"},
                    {"AUTO_SHUTTER:", IS_SET_ENABLE_AUTO_SHUTTER, "Auto Shutter"},
                    {"AUTO_WHITEBALANCE:", IS_SET_ENABLE_AUTO_WHITEBALANCE, "Auto WhiteBalance"},
                    {"AUTO_FRAMERATE:", IS_SET_ENABLE_AUTO_FRAMERATE, "Auto Frame Rate"}};
  for (const auto& control : automatic) {
    const char* text = param_text(params, control.key);
    // A control without a text keeps the camera's present setting; it is not switched off.
    if (text[0] == 0) continue;
    const bool enabled = is_yes_text(text);
    double value = enabled ? 1.0 : 0.0;
    is_SetAutoParameter(handle, control.parameter, &value, nullptr);
    trace_pair(control.title, enabled ? "Enabled" : "Disabled");
  }
  return 0;
}

// Cuts the requested exposure to the camera's increment and sets it. The limits are read for the
// trace, but a failure to read them still ends the call with -1.
int ueye_set_exposure(int slot, double exposure) {
  if (!slot_ok(slot) || !open_on_demand(slot)) return -1;
  const HIDS handle = handle_of(slot);
  double increment = 0, minimum = 0, maximum = 0;
  if (is_Exposure(handle, IS_EXPOSURE_CMD_GET_EXPOSURE_RANGE_INC, &increment, sizeof increment) != IS_SUCCESS) {
    trace_text("Cant Read INC Exposure");
    return -1;
  }
  if (is_Exposure(handle, IS_EXPOSURE_CMD_GET_EXPOSURE_RANGE_MIN, &minimum, sizeof minimum) != IS_SUCCESS) {
    trace_text("Cant Read Min Exposure");
    return -1;
  }
  if (is_Exposure(handle, IS_EXPOSURE_CMD_GET_EXPOSURE_RANGE_MAX, &maximum, sizeof maximum) != IS_SUCCESS) {
    trace_text("Cant Read Max Exposure");
    return -1;
  }
  tracef("Minimum Exposure %f", minimum);
  tracef("Maximum Exposure %f", maximum);
  tracef("Increment Exposure %f", increment);
  tracef("Requested Exposure %f", exposure);
  // Cuts toward zero to a whole number of increments: 10.1 with an increment of 0.25 gives 40
  // steps and 10.0. An increment of 0 would divide by zero, so the value then stays as requested.
  if (increment != 0) exposure = increment * std::trunc(exposure / increment);
  // The driver writes the exposure it really set back into the variable, and the trace below shows
  // that one.
  if (is_Exposure(handle, IS_EXPOSURE_CMD_SET_EXPOSURE, &exposure, sizeof exposure) != IS_SUCCESS) {
    trace_text("exposure Set Fail");
    return -1;
  }
  tracef("exposure time %f", exposure);
  return 0;
}

// Returns the driver's own code, IS_SUCCESS when the area was taken. The image memory keeps the
// size it was allocated with.
int ueye_set_roi(int slot, int top, int left, int height, int width) {
  if (!slot_ok(slot)) return -1;
  IS_RECT area;
  // Cut down to the step and held at 0: with a step of 4, a left of 103 becomes 100 and -6 becomes
  // 0.
  area.s32X = std::max(left / roi_inc_x * roi_inc_x, 0);
  area.s32Y = std::max(top / roi_inc_y * roi_inc_y, 0);
  // At least one step remains: a width of 3 would be cut to 0 and is raised to 4.
  area.s32Width = std::max(width / roi_inc_x * roi_inc_x, roi_inc_x);
  area.s32Height = std::max(height / roi_inc_y * roi_inc_y, roi_inc_y);
  const int result = is_AOI(handle_of(slot), IS_AOI_IMAGE_SET_AOI, &area, sizeof area);
  trace_text(result == IS_SUCCESS ? "ROI OK" : "ROI  Failure ");
  return result;
}

int ueye_reset_roi(int slot) {
  if (!slot_ok(slot)) return -1;
  IS_RECT area{0, 0, ueye_width, ueye_height};
  return is_AOI(handle_of(slot), IS_AOI_IMAGE_SET_AOI, &area, sizeof area);
}

// Gives the driver's total of capture status events since the last reset, or -1 on failure. The
// single counters stay in ueye_capture_status.
int ueye_frame_count(int slot) {
  if (!slot_ok(slot)) return -1;
  if (is_CaptureStatus(handle_of(slot), IS_CAPTURE_STATUS_INFO_CMD_GET, &ueye_capture_status,
                       sizeof ueye_capture_status) != IS_SUCCESS)
    return -1;
  return static_cast<int>(ueye_capture_status.dwCapStatusCnt_Total);
}

void ueye_reset_capture_status(int slot) {
  if (!slot_ok(slot)) return;
  is_CaptureStatus(handle_of(slot), IS_CAPTURE_STATUS_INFO_CMD_RESET, nullptr, 0);
}

// Finds the index of the memory filled last by comparing its address with the slot's table; -1
// when the driver gives none or it is not in the table.
int ueye_last_buffer(int slot) {
  if (!slot_ok(slot)) return -1;
  int number = 0;
  char* current = nullptr;
  char* last = nullptr;
  if (is_GetActSeqBuf(handle_of(slot), &number, &current, &last) != IS_SUCCESS) return -1;
  // The null test matters because unallocated entries are null and would match a missing buffer.
  for (int i = 0; i < ueye_buffer_count && i < UEYE_MAX_BUFFERS; i++)
    if (last != nullptr && ueye_image_mem[slot][i] == last) return i;
  return -1;
}

int ueye_lock_buffer(int slot, int buffer) {
  if (!slot_ok(slot) || buffer < 0 || buffer >= UEYE_MAX_BUFFERS) return -1;
  // -1 stands for no sequence number, so the driver finds the buffer by its address. It is not
  // filled again until ueye_unlock_buffer releases it.
  return is_LockSeqBuf(handle_of(slot), -1, ueye_image_mem[slot][buffer]);
}

int ueye_unlock_buffer(int slot, int buffer) {
  if (!slot_ok(slot) || buffer < 0 || buffer >= UEYE_MAX_BUFFERS) return -1;
  return is_UnlockSeqBuf(handle_of(slot), -1, ueye_image_mem[slot][buffer]);
}

void reset_ueye_driver() {
  for (int slot = 0; slot < UEYE_SLOTS; slot++) {
    // Closing comes first, as it needs the handle and the open state that are cleared next.
    ueye_close_camera(slot);
    // Back to 0, so that open_on_demand tries this slot again.
    ueye_handle[slot] = 0;
    ueye_open[slot] = 0;
    ueye_live[slot] = 0;
    drop_memories(slot);
  }
  ueye_buffer_count = 1;
  ueye_width = 640;
  ueye_height = 480;
  ueye_bits_per_pixel = 24;
  ueye_colour_mode = IS_CM_BGR8_PACKED;
  ueye_pitch = 0;
  ueye_window = nullptr;
}
