/*
 * Simulates cameras whose frames are picture files: a handle from 1 to 50 selects a slot in a
 * fixed array and the folder of that number below the camera root. Opening lists the folder; the
 * caller then allocates a memory, makes it the active one and has it filled by a single freeze or
 * by live capture, both through deliver_frame. Live capture runs on the camera's own thread, or
 * one frame per ueye_deliver_frame call when the settings ask for manual frames. The camera's lock
 * is held while a memory is filled and released before a message is posted.
 */
#include "platform/ueye/ueye.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/ueye/image_files.h"

namespace {

constexpr int MAX_CAMERAS = 50;
using Clock = std::chrono::steady_clock;

// Each record is held by pointer in the camera's list, so neither it nor its pixels move when the
// list grows. The address given to the caller therefore stays good until the list is cleared.
struct Memory {
  int id = 0;
  int width = 0, height = 0, bytes = 0, pitch = 0;
  std::unique_ptr<char[]> pixels;
  bool locked = false;  // by is_LockSeqBuf, until is_UnlockSeqBuf
};

struct Camera {
  sUeye_Settings settings;
  // Listed once, when the camera is opened; pictures added to the folder later are not seen until
  // it is opened again.
  std::vector<std::string> files;
  size_t next_file = 0;
  // The size of the first readable picture, reported as the sensor's size.
  int width = 0, height = 0;
  std::vector<std::unique_ptr<Memory>> memories;
  // Points into memories without owning, so it must be set to null whenever that list is cleared.
  Memory* active = nullptr;
  // Goes on counting through closing and reset, so an id kept from an earlier opening does not
  // match a new memory.
  int next_id = 1;
  // Means something only while had_frame is true.
  Clock::time_point last_frame{};
  bool had_frame = false;
  std::mutex lock;  // the active memory, while live capture fills it
  std::thread live_thread;
  std::atomic<bool> live_stop{false};
  HWND event_windows[2] = {};  // frames; removal and reconnection
  HWND reconnect_window = nullptr;
  // A program that ends with live capture running stops it first.
  ~Camera();
};

// Slot 0 stays unused, so that a handle is its own index.
Camera cameras[MAX_CAMERAS + 1];
std::string chosen_root;
std::atomic<ueye_message_poster> message_poster{nullptr};

// Gives a reference, so that is_EnableMessage can store through it as well. An event other than
// the first two lands on the reconnection window.
HWND& event_window(Camera* camera, int event) {
  if (event == IS_FRAME) return camera->event_windows[0];
  if (event == IS_DEVICE_REMOVED) return camera->event_windows[1];
  return camera->reconnect_window;
}

// Called without the camera's lock held.
void post_event(Camera* camera, int event) {
  HWND window = nullptr;
  {
    // Held only to copy the window. The poster runs after the release, so one that calls back into
    // this camera does not wait for a lock its own thread holds.
    std::lock_guard<std::mutex> hold(camera->lock);
    window = event_window(camera, event);
    // An event without a window of its own goes to the window for frames.
    if (window == nullptr) window = camera->event_windows[0];
  }
  const ueye_message_poster post = message_poster.load();
  if (window != nullptr && post != nullptr) post(window, IS_UEYE_MESSAGE, static_cast<uintptr_t>(event), 0);
}

// A closed camera counts as none, which is why the calls that use this answer both cases with
// IS_INVALID_CAMERA_HANDLE.
Camera* camera_of(HIDS handle) {
  if (handle < 1 || handle > MAX_CAMERAS) return nullptr;
  Camera* camera = &cameras[handle];
  return camera->settings.opened ? camera : nullptr;
}

int bytes_of_mode(int mode) { return mode == IS_CM_MONO8 ? 1 : 3; }

// 25 frames a second gives 40 ms. A rate that is not positive counts as one frame a second, which
// avoids a division by zero.
Clock::duration frame_interval(const Camera& camera) {
  const double fps = camera.settings.frame_rate > 0 ? camera.settings.frame_rate : 1.0;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
}

// Decodes the next picture of the camera's folder into its active memory:
// cut to the memory's size, the rest of the memory black. Called with the
// camera's lock held.
bool deliver_frame(Camera* camera) {
  Memory* memory = camera->active;
  if (memory == nullptr || camera->files.empty()) return false;
  const std::string& path = camera->files[camera->next_file % camera->files.size()];
  // Moves on before decoding, so an unreadable picture costs one failed call and the next call
  // tries the file after it. Three files go 0, 1, 2, 0.
  camera->next_file = (camera->next_file + 1) % camera->files.size();
  sImage_Frame frame;
  // Decoded with the memory's own bytes per pixel, so the row sizes below agree. A failure returns
  // before the memory is cleared, and the earlier picture stays.
  if (!read_image_file(path, memory->bytes, &frame)) return false;
  std::memset(memory->pixels.get(), 0, static_cast<size_t>(memory->pitch) * memory->height);
  const int rows = std::min(frame.height, memory->height);
  // Source rows are packed and target rows lie pitch bytes apart: a 640-wide colour picture in a
  // 320-wide memory copies 960 bytes per row while the source moves on by 1920.
  const size_t row_bytes = static_cast<size_t>(std::min(frame.width, memory->width)) * memory->bytes;
  for (int r = 0; r < rows; r++)
    std::memcpy(memory->pixels.get() + static_cast<size_t>(r) * memory->pitch,
                frame.pixels.data() + static_cast<size_t>(r) * frame.width * frame.bytes_per_pixel,
                row_bytes);
  camera->settings.frames_taken++;
  camera->last_frame = Clock::now();
  camera->had_frame = true;
  return true;
}

// The flag must be set before the join, or the loop would not end. Call it without the camera's
// lock: the thread may be waiting for that lock, and the join would then never return. With manual
// frames there is no thread, and only the live mark is cleared.
void stop_live(Camera* camera) {
  if (camera->live_thread.joinable()) {
    camera->live_stop = true;
    camera->live_thread.join();
  }
  camera->settings.live = 0;
}

// A std::thread destroyed while still joinable ends the program through std::terminate, so the
// static camera array needs this at exit.
Camera::~Camera() { stop_live(this); }

// A frame of live capture: lost when its memory is locked, else taken and
// announced to the window named for frames.
bool deliver_live_frame(Camera* camera) {
  {
    // The scope ends before post_event, which takes the same non-recursive mutex.
    std::lock_guard<std::mutex> hold(camera->lock);
    if (camera->active != nullptr && camera->active->locked) {
      // deliver_frame is not called here, so next_file stays put and the same picture comes up
      // again at the next try.
      camera->settings.capture_errors++;
      return false;
    }
    if (!deliver_frame(camera)) return false;
  }
  post_event(camera, IS_FRAME);
  return true;
}

// The wait starts after the delivery, so the real period is the frame interval plus the time spent
// decoding and posting. It is slept in short naps so that stop_live need not wait out a long
// interval.
void live_loop(Camera* camera) {
  while (!camera->live_stop) {
    deliver_live_frame(camera);
    const auto until = Clock::now() + frame_interval(*camera);
    while (!camera->live_stop && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Encodes the name as UTF-8, one to four bytes for each wide character. A null pointer gives an
// empty string, which is_ImageFile refuses.
std::string narrow_path(const wchar_t* wide) {
  std::string out;
  for (; wide != nullptr && *wide != 0; wide++) {
    const uint32_t c = static_cast<uint32_t>(*wide);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // U+010D becomes 0xC4 0x8D: the upper bits are 4, the lower six 0x0D.
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // U+20AC becomes 0xE2 0x82 0xAC.
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

void ueye_set_camera_root(const std::string& root) { chosen_root = root; }

// The root set by the program wins, then a non-empty environment variable, then "cameras" in the
// working folder. Setting an empty root goes back to the last two.
std::string ueye_camera_root() {
  if (!chosen_root.empty()) return chosen_root;
  const char* root = std::getenv("DUROVAZOD_CAMERAS");
  return root != nullptr && *root != 0 ? root : "cameras";
}

// Works on a closed camera too, so settings can be prepared beforehand: opening changes only the
// folder and the opened mark. The pointer stays good through a reset, which overwrites the
// settings in place.
sUeye_Settings* ueye_camera_settings(int camera) {
  if (camera < 1 || camera > MAX_CAMERAS) return nullptr;
  return &cameras[camera].settings;
}

void ueye_reset_cameras() {
  for (int k = 1; k <= MAX_CAMERAS; k++) {
    Camera& camera = cameras[k];
    // Comes first, because the live thread writes into the memories cleared below.
    stop_live(&camera);
    camera.settings = sUeye_Settings{};
    camera.files.clear();
    camera.memories.clear();
    camera.active = nullptr;
    camera.next_file = 0;
    camera.had_frame = false;
    camera.event_windows[0] = camera.event_windows[1] = camera.reconnect_window = nullptr;
  }
}

void ueye_set_message_poster(ueye_message_poster poster) { message_poster = poster; }

// Takes one step of live capture in the caller's thread. It is false when the camera is not live,
// the active memory is missing or locked, or the picture does not decode.
bool ueye_deliver_frame(int k) {
  if (k < 1 || k > MAX_CAMERAS) return false;
  Camera* camera = &cameras[k];
  if (!camera->settings.opened || !camera->settings.live) return false;
  return deliver_live_frame(camera);
}

bool ueye_post_event(int k, int event) {
  if (k < 1 || k > MAX_CAMERAS || !cameras[k].settings.opened) return false;
  Camera* camera = &cameras[k];
  {
    std::lock_guard<std::mutex> hold(camera->lock);
    // Uses the same fallback as post_event, so false means that no window would get the message.
    if (event_window(camera, event) == nullptr && camera->event_windows[0] == nullptr) return false;
  }
  if (message_poster.load() == nullptr) return false;
  post_event(camera, event);
  return true;
}

int ueye_locked_buffers(int k) {
  if (k < 1 || k > MAX_CAMERAS) return 0;
  std::lock_guard<std::mutex> hold(cameras[k].lock);
  int locked = 0;
  for (const auto& memory : cameras[k].memories) locked += memory->locked ? 1 : 0;
  return locked;
}

// The handle comes in holding the camera number and is left as it is.
int is_InitCamera(HIDS* handle, HWND) {
  if (handle == nullptr || *handle < 1 || *handle > MAX_CAMERAS) return IS_NO_SUCCESS;
  Camera& camera = cameras[*handle];
  if (camera.settings.opened) return IS_NO_SUCCESS;  // the kit refuses a second opening
  const std::string folder = ueye_camera_root() + "/" + std::to_string(*handle);
  camera.settings.folder = folder;
  camera.files = list_image_files(folder);
  sImage_Frame first;
  size_t readable = 0;
  // Looks for the first picture that decodes, to learn the size. An empty folder ends with both
  // counts at 0 and so fails like one without a readable picture.
  while (readable < camera.files.size() && !read_image_file(camera.files[readable], 3, &first))
    readable++;
  if (readable == camera.files.size()) return IS_NO_SUCCESS;
  camera.width = first.width;
  camera.height = first.height;
  camera.next_file = 0;
  camera.had_frame = false;
  camera.memories.clear();
  camera.active = nullptr;
  // Set last: from here on camera_of lets the other calls through.
  camera.settings.opened = 1;
  return IS_SUCCESS;
}

int is_ExitCamera(HIDS handle) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr) return IS_INVALID_CAMERA_HANDLE;
  // Must come before the memories are freed, since the live thread may be filling one of them.
  stop_live(camera);
  // The kit frees the camera's image memories with the camera.
  camera->memories.clear();
  camera->active = nullptr;
  camera->settings.opened = 0;
  camera->event_windows[0] = camera->event_windows[1] = camera->reconnect_window = nullptr;
  return IS_SUCCESS;
}

int is_GetSensorInfo(HIDS handle, SENSORINFO* info) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr || info == nullptr) return IS_INVALID_CAMERA_HANDLE;
  // Clearing the record first keeps the name terminated, as the copy below stops one byte short of
  // the field.
  std::memset(info, 0, sizeof *info);
  std::strncpy(info->strSensorName, "File Camera", sizeof info->strSensorName - 1);
  info->nMaxWidth = static_cast<uint32_t>(camera->width);
  info->nMaxHeight = static_cast<uint32_t>(camera->height);
  return IS_SUCCESS;
}

// Only records the mode. The depth of delivered frames comes from the memory's bits per pixel, so
// the caller has to allocate to match.
int is_SetColorMode(HIDS handle, int mode) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr) return IS_INVALID_CAMERA_HANDLE;
  if (camera->settings.refuse_colour_mode) return IS_NO_SUCCESS;
  if (mode != IS_CM_MONO8 && mode != IS_CM_BGR8_PACKED) return IS_NO_SUCCESS;
  camera->settings.colour_mode = mode;
  return IS_SUCCESS;
}

int is_GetColorDepth(HIDS handle, int* bits_per_pixel, int* mode) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr) return IS_INVALID_CAMERA_HANDLE;
  if (bits_per_pixel) *bits_per_pixel = 8 * bytes_of_mode(camera->settings.colour_mode);
  if (mode) *mode = camera->settings.colour_mode;
  return IS_SUCCESS;
}

int is_AllocImageMem(HIDS handle, int width, int height, int bits_per_pixel, char** memory, int* id) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr) return IS_INVALID_CAMERA_HANDLE;
  if (memory == nullptr || id == nullptr || width <= 0 || height <= 0 ||
      (bits_per_pixel != 8 && bits_per_pixel != 24))
    return IS_NO_SUCCESS;
  auto made = std::make_unique<Memory>();
  made->id = camera->next_id++;
  made->width = width;
  made->height = height;
  made->bytes = bits_per_pixel / 8;
  // Rounds the row up to a multiple of four bytes: 5 pixels of 3 bytes are 15, so the pitch is 16.
  made->pitch = (width * made->bytes + 3) / 4 * 4;
  made->pixels = std::make_unique<char[]>(static_cast<size_t>(made->pitch) * height);
  *memory = made->pixels.get();
  *id = made->id;
  // Moving the owner leaves the pixels where they are, so the address already handed out holds.
  // The new memory is not filled until is_SetImageMem makes it active.
  camera->memories.push_back(std::move(made));
  return IS_SUCCESS;
}

int is_SetImageMem(HIDS handle, char* memory, int id) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr) return IS_INVALID_CAMERA_HANDLE;
  for (auto& made : camera->memories)
    if (made->pixels.get() == memory && made->id == id) {
      // Makes the switch fall between two live frames, not in the middle of one.
      std::lock_guard<std::mutex> hold(camera->lock);
      camera->active = made.get();
      return IS_SUCCESS;
    }
  return IS_NO_SUCCESS;
}

int is_SetDisplayMode(HIDS handle, int mode) {
  if (camera_of(handle) == nullptr) return IS_INVALID_CAMERA_HANDLE;
  return mode == IS_SET_DM_DIB ? IS_SUCCESS : IS_NO_SUCCESS;
}

int is_GetImageMemPitch(HIDS handle, int* pitch) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr) return IS_INVALID_CAMERA_HANDLE;
  // The pitch is that of the active memory, so is_SetImageMem has to come first.
  if (camera->active == nullptr || pitch == nullptr) return IS_NO_SUCCESS;
  *pitch = camera->active->pitch;
  return IS_SUCCESS;
}

int is_SetErrorReport(HIDS handle, int) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr) return IS_INVALID_CAMERA_HANDLE;
  return camera->settings.refuse_error_report ? IS_NO_SUCCESS : IS_SUCCESS;
}

int is_FreezeVideo(HIDS handle, int) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr) return IS_INVALID_CAMERA_HANDLE;
  // The sensor delivers a frame once per frame interval: a freeze waits for
  // the next one, never longer than one interval.
  if (camera->had_frame && !camera->settings.live) {
    // At 2 frames a second with the last frame 200 ms old, this sleeps 300 ms. It sleeps before
    // taking the lock, so other calls on the camera are not held up.
    const auto due = camera->last_frame + frame_interval(*camera);
    const auto now = Clock::now();
    if (now < due) std::this_thread::sleep_for(due - now);
  }
  std::lock_guard<std::mutex> hold(camera->lock);
  return deliver_frame(camera) ? IS_SUCCESS : IS_NO_SUCCESS;
}

// Draws nothing: it counts the call and notes the window, provided the id belongs to one of the
// camera's memories.
int is_RenderBitmap(HIDS handle, int id, HWND window, int) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr) return IS_INVALID_CAMERA_HANDLE;
  for (auto& made : camera->memories)
    if (made->id == id) {
      camera->settings.renders++;
      camera->settings.rendered_into = window;
      return IS_SUCCESS;
    }
  return IS_NO_SUCCESS;
}

int is_CaptureVideo(HIDS handle, int) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr) return IS_INVALID_CAMERA_HANDLE;
  if (camera->active == nullptr) return IS_NO_SUCCESS;
  // Live capture already running counts as success; assigning over a running std::thread would end
  // the program.
  if (camera->live_thread.joinable()) return IS_SUCCESS;
  // stop_live leaves the flag set, so it must be cleared before the thread starts, or the new loop
  // would end at once.
  camera->live_stop = false;
  camera->settings.live = 1;
  if (!camera->settings.manual_frames) camera->live_thread = std::thread(live_loop, camera);
  return IS_SUCCESS;
}

int is_StopLiveVideo(HIDS handle, int) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr) return IS_INVALID_CAMERA_HANDLE;
  stop_live(camera);
  return IS_SUCCESS;
}

int is_CaptureStatus(HIDS handle, uint32_t command, void* record, uint32_t size) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr) return IS_INVALID_CAMERA_HANDLE;
  if (command == IS_CAPTURE_STATUS_INFO_CMD_RESET) {
    camera->settings.frames_taken = 0;
    return IS_SUCCESS;
  }
  // The size must match exactly, because the whole record is cleared and filled below.
  if (command != IS_CAPTURE_STATUS_INFO_CMD_GET || record == nullptr ||
      size != sizeof(UEYE_CAPTURE_STATUS_INFO))
    return IS_NO_SUCCESS;
  auto* status = static_cast<UEYE_CAPTURE_STATUS_INFO*>(record);
  std::memset(status, 0, sizeof *status);
  status->dwCapStatusCnt_Total = camera->settings.frames_taken;
  return IS_SUCCESS;
}

// The value is only recorded; the pace of frames follows frame_rate alone.
int is_PixelClock(HIDS handle, uint32_t command, void* value, uint32_t size) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr) return IS_INVALID_CAMERA_HANDLE;
  if (command != IS_PIXELCLOCK_CMD_SET || value == nullptr || size != 4) return IS_NO_SUCCESS;
  std::memcpy(&camera->settings.pixel_clock, value, 4);
  return IS_SUCCESS;
}

int is_SetFrameRate(HIDS handle, double fps, double* new_fps) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr) return IS_INVALID_CAMERA_HANDLE;
  // Written as a negation so that NaN is refused too. The cap keeps the interval at 1 ms or more:
  // asking for 5000 sets and reports 1000.
  if (!(fps > 0)) return IS_NO_SUCCESS;
  camera->settings.frame_rate = std::min(fps, 1000.0);
  if (new_fps) *new_fps = camera->settings.frame_rate;
  return IS_SUCCESS;
}

// The gains are kept in the order master, red, green, blue and do not alter the delivered
// pictures.
int is_SetHardwareGain(HIDS handle, int master, int red, int green, int blue) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr) return IS_INVALID_CAMERA_HANDLE;
  const int gains[4] = {master, red, green, blue};
  std::memcpy(camera->settings.gains, gains, sizeof gains);
  camera->settings.gain_calls++;
  return IS_SUCCESS;
}

int is_SetAutoParameter(HIDS handle, int parameter, double* value, double*) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr) return IS_INVALID_CAMERA_HANDLE;
  // Eight consecutive parameter numbers map to slots 0 to 7, starting with IS_SET_ENABLE_AUTO_GAIN
  // at 0. auto_set tells a slot that was written from one still at its default.
  const int k = parameter - IS_SET_ENABLE_AUTO_GAIN;
  if (k < 0 || k >= 8 || value == nullptr) return IS_NO_SUCCESS;
  camera->settings.auto_values[k] = *value;
  camera->settings.auto_set[k] = 1;
  return IS_SUCCESS;
}

int is_Exposure(HIDS handle, uint32_t command, void* value, uint32_t size) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr) return IS_INVALID_CAMERA_HANDLE;
  // Each command handled below passes one double, so a single check serves them all.
  if (value == nullptr || size != sizeof(double)) return IS_NO_SUCCESS;
  double* number = static_cast<double*>(value);
  sUeye_Settings& s = camera->settings;
  switch (command) {
    case IS_EXPOSURE_CMD_GET_EXPOSURE_RANGE_INC: *number = s.exposure_inc; return IS_SUCCESS;
    case IS_EXPOSURE_CMD_GET_EXPOSURE_RANGE_MIN: *number = s.exposure_min; return IS_SUCCESS;
    case IS_EXPOSURE_CMD_GET_EXPOSURE_RANGE_MAX: *number = s.exposure_max; return IS_SUCCESS;
    case IS_EXPOSURE_CMD_SET_EXPOSURE: s.exposure = *number; return IS_SUCCESS;
    default: return IS_NO_SUCCESS;
  }
}

// Records the area without applying it: deliver_frame cuts pictures to the memory's size, from the
// top left corner.
int is_AOI(HIDS handle, uint32_t command, void* value, uint32_t size) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr) return IS_INVALID_CAMERA_HANDLE;
  if (command != IS_AOI_IMAGE_SET_AOI || value == nullptr || size != sizeof(IS_RECT)) return IS_NO_SUCCESS;
  IS_RECT area;
  std::memcpy(&area, value, sizeof area);
  if (area.s32X < 0 || area.s32Y < 0 || area.s32Width <= 0 || area.s32Height <= 0) return IS_NO_SUCCESS;
  camera->settings.area = area;
  camera->settings.area_calls++;
  return IS_SUCCESS;
}

int is_ImageFile(HIDS handle, uint32_t command, void* value, uint32_t size) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr) return IS_INVALID_CAMERA_HANDLE;
  if (command != IS_IMAGE_FILE_CMD_SAVE || value == nullptr || size != sizeof(IMAGE_FILE_PARAMS))
    return IS_NO_SUCCESS;
  const auto* params = static_cast<const IMAGE_FILE_PARAMS*>(value);
  const std::string path = narrow_path(params->pwchFileName);
  // Held until the file is written, so live capture cannot change the pixels halfway through the
  // save.
  std::lock_guard<std::mutex> hold(camera->lock);
  const Memory* memory = camera->active;
  if (memory == nullptr || path.empty() || params->nFileType != IS_IMG_BMP) return IS_NO_SUCCESS;
  if (!write_bmp_file(path, reinterpret_cast<const unsigned char*>(memory->pixels.get()), memory->width,
                      memory->height, memory->bytes, memory->pitch))
    return IS_NO_SUCCESS;
  camera->settings.last_saved = path;
  return IS_SUCCESS;
}

int is_GetActSeqBuf(HIDS handle, int* number, char** current, char** last) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr) return IS_INVALID_CAMERA_HANDLE;
  // The active memory stands for the whole sequence, so current and last are the same address and
  // the number is 1, or 0 and null without one.
  char* memory = camera->active ? camera->active->pixels.get() : nullptr;
  if (number) *number = memory ? 1 : 0;
  if (current) *current = memory;
  if (last) *last = memory;
  return IS_SUCCESS;
}

namespace {
int set_memory_lock(HIDS handle, char* memory, bool locked) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr) return IS_INVALID_CAMERA_HANDLE;
  // deliver_live_frame tests the mark and fills the memory under this same lock, so a memory
  // cannot become locked while a live frame is being written into it.
  std::lock_guard<std::mutex> hold(camera->lock);
  for (auto& made : camera->memories)
    if (made->pixels.get() == memory) {
      made->locked = locked;
      return IS_SUCCESS;
    }
  return IS_NO_SUCCESS;
}
}  // namespace

// The buffer number is ignored; the memory is found by the address that is_AllocImageMem gave.
int is_LockSeqBuf(HIDS handle, int, char* memory) { return set_memory_lock(handle, memory, true); }

int is_UnlockSeqBuf(HIDS handle, int, char* memory) { return set_memory_lock(handle, memory, false); }

int is_EnableMessage(HIDS handle, int which, HWND window) {
  Camera* camera = camera_of(handle);
  if (camera == nullptr) return IS_INVALID_CAMERA_HANDLE;
  if (which != IS_FRAME && which != IS_DEVICE_REMOVED && which != IS_DEVICE_RECONNECTED)
    return IS_NO_SUCCESS;
  // The live thread reads these windows in post_event. Storing null for a removal or reconnection
  // sends that event to the window for frames again.
  std::lock_guard<std::mutex> hold(camera->lock);
  event_window(camera, which) = window;
  return IS_SUCCESS;
}
