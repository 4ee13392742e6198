/*
 * Binds the store's Vision and Cameras items to camera slots and carries out camera tasks through
 * the uEye driver or the capture window. The group callbacks fill vision_item and camera_items as
 * items load, so the Vision item must be in place before the Cameras items. Setting up a slot
 * records its frame size and builds its picture view. A uEye grab then marks the slot fresh or
 * stale; copying refuses a stale slot, while painting checks that the view still fits the driver's
 * memory. The shared frame size follows the camera set up last.
 */
#include "app/vision/camera_set.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/shell/basics.h"
#include "app/shell/dialogs.h"
#include "app/shell/main_loop.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/field_definitions.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/camera_acquisition.h"
#include "app/vision/ueye_camera.h"
#include "app/vision/video_capture.h"
#include "platform/vcl/chart_controls.h"
#include "shared/file_copy.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

// A copy of the item, filled by Vision_Gui_FN; the camera count, the type and the slot names are
// read from it at every call, so a reload changes them at once.
sUser vision_item;
// Until a camera is set up, copy_camera_frame takes its destination to hold 500 * 500 * 1 = 250000
// bytes.
int32_t camera_frame_width = 500, camera_frame_height = 500, camera_frame_bytes = 1;
sPicture camera_pictures[CAMERA_PICTURES];
int32_t camera_live_on[CAMERA_SLOTS];
int32_t camera_last_grabbed;
sCamera_Frame_Size camera_frame_sizes[CAMERA_SLOTS];

namespace {

using namespace field_definitions;

constexpr int GRP_CAM_PARAMS_LINK = 52;
constexpr int GRP_CONVEYORS_LINK = 24;
constexpr int GRP_CALIBRATION_LINK = 48;

// The order must stay that of Camera_Type: camera_type turns the index of the matching tag
// straight into the enum value, so "Ueye" at index 3 gives CAMERA_UEYE.
sLangText Types_Camera[] = {FIELD_OPTION("Matrox_Meteor"), FIELD_OPTION("Windows_Intrinsic"),
                            FIELD_OPTION("VB_Type_Hex_Vision"), FIELD_OPTION("Ueye")};

sRepeat_Rule cameras_rule{"Total_Num_Of_Cameras:", "#", ""};
sTitles Vision_Fields[] = {
    options("Status:", Types_On_Off, "Wether Board  installed"),
    options("Double_Camera:", Types_On_Off, "Double"),
    options("Type:", Types_Camera),
    text("Type_Cameras:"),
    text("Total_Num_Of_Cameras:"),
    repeated(link("Camera:", GRP_CAMERAS), &cameras_rule),
};

// One rule serves the three repeated output fields below, so a single "Num_Outputs:" governs them
// together.
sRepeat_Rule outputs_rule{"Num_Outputs:", "#", ""};
sTitles Cameras_Fields[] = {
    text("Camera_Title:"),
    text("Camera:", "Number of the Camera (Physical)"),
    options("Active:", Types_Yes_No),
    link("Params:", GRP_CAM_PARAMS_LINK),
    field("Sequence:", nullptr, nullptr, TYPE_IO_SEQUENCE, nullptr, 0),
    dynamic("Trigger:"),
    integer("Trigger_Value:"),
    integer("Debounce_ms:"),
    text("Inp_Verify_Exit:", "Input that exit taken place"),
    text("Out_Verify_Exit:", "Outut that exit taken place"),
    text("Out_Exit:", "Indicate that removal taken place"),
    link("Source_Conveyor:", GRP_CONVEYORS_LINK),
    link("Calibration:", GRP_CALIBRATION_LINK),
    integer("Num_Outputs:"),
    repeated(text("Output:"), &outputs_rule),
    repeated(text("O_Lines:"), &outputs_rule),
    repeated(link("O_Conveyor:", GRP_CONVEYORS_LINK), &outputs_rule),
    text("Ncal:", "Number of Calibration"),
    field("Acquisition:", nullptr, "Acquisitions", TYPE_SUB_OBJECT, nullptr, 0),
};

// Set while the slot's last freeze brought no picture: its memory still
// holds an earlier one, which no copy may hand on as new.
int frame_stale[CAMERA_SLOTS];

// Guards the arrays of CAMERA_SLOTS entries: 0 to 9 pass, while -1 or 10 is traced and refused.
// Callers test it before they index by camera.
bool slot_ok(int camera) {
  if (camera >= 0 && camera < CAMERA_SLOTS) return true;
  tracef("Camera slot %d refused", camera);
  return false;
}

// The window handle the drivers draw into: the control's own window.
HWND window_handle(TWinControl* window) { return window ? static_cast<void*>(window->widget()) : nullptr; }

// A missing field reads as an empty string, so callers compare or convert the result without a
// null check.
const char* vision_text(const char* key) {
  const char* value = get_item_field_value(repoint_item(&vision_item), key, 0);
  return value ? value : "";
}


// The entry Camera[n]: of the Vision item for camera slot n: the store
// numbers a repeated field's slots from 1, so slot n is the (n + 1)-th.
const char* vision_camera_name(int n) {
  char key[SLOT_KEY_SIZE];
  format_text(key, sizeof key, "Camera[%d]:", n + 1);
  const char* value = get_item_field_value(repoint_item(&vision_item), key, 0);
  return value ? value : "";
}

// Writes the size twice: the shared values, which the next set-up overwrites, and the slot's own
// entry, which later copies and paints rely on. The slot number must already have passed slot_ok.
void remember_frame_size(int camera, int width, int height, int bytes) {
  camera_frame_width = width;
  camera_frame_height = height;
  camera_frame_bytes = bytes;
  camera_frame_sizes[camera] = {width, height, bytes};
}

// The camera's picture shows its image memory bottom-up, bound again when
// the driver gave the camera a new memory since (a reopening frees the old
// one). False when the picture has no rows to show.
bool picture_bound(int camera) {
  sPicture* picture = &camera_pictures[camera];
  if (picture->row_table == nullptr || picture->rows <= 0 || picture->columns <= 0) return false;
  // Only the uEye driver binds a picture to pixel memory; the capture
  // window's picture keeps its geometry without rows.
  if (camera_type() != CAMERA_UEYE) return false;
  unsigned char* memory = reinterpret_cast<unsigned char*>(ueye_image_mem[camera][0]);
  if (memory == nullptr) return false;
  const sCamera_Frame_Size& size = camera_frame_sizes[camera];
  // The driver's present geometry, the size recorded at set-up and the view must agree, or rows
  // computed from one would run outside memory laid out by another. Bits are compared as bytes: 24
  // bits match a recorded 3.
  if (ueye_slot_width[camera] != size.width || ueye_slot_height[camera] != size.height ||
      ueye_slot_bits[camera] / 8 != size.bytes || picture->rows != size.height ||
      picture->columns != size.width)
    return false;
  unsigned char* shown = picture->row_table[picture->rows - 1];
  if (shown != memory) set_picture_rows(picture, memory, ueye_slot_pitch[camera]);
  return true;
}

// Draws a grey diagonal ramp that starts again every 256 steps of column plus row. It writes three
// bytes a pixel, so the bitmap must have 24-bit rows.
void paint_test_pattern(TBitmap* bitmap) {
  const int W = bitmap->Width();
  const int H = bitmap->Height();
  for (int r = 0; r < H; r++) {
    unsigned char* row = bitmap->ScanLine(r);
    for (int c = 0; c < W; c++) {
      // In a 500 by 500 bitmap, column 60 of row 40 gives 100 * 510 / 1000 = 51. Where width plus
      // height is below 510 the quotient can pass 255, and the cast keeps its low byte.
      const unsigned char v = static_cast<unsigned char>((((c + r) % 256) * 510) / (W + H));
      row[3 * c] = row[3 * c + 1] = row[3 * c + 2] = v;
    }
  }
}

}  // namespace

int total_cameras() { return atol_text(vision_text("Total_Num_Of_Cameras:")); }

bool vision_on() {
  const char* use = get_item_field_value(repoint_item(&Plint_Setup_Application), "Use_Vision:", 0);
  return use != nullptr && strings_compare(use, "Yes");
}

// A missing or unknown type gives CAMERA_NONE, which the switches of the operations send to their
// default branch.
Camera_Type camera_type() {
  const char* type = vision_text("Type:");
  for (int k = 0; k < 4; k++)
    if (strings_compare(type, Types_Camera[k].tag)) return static_cast<Camera_Type>(k);
  return CAMERA_NONE;
}

void register_camera_groups() {
  give_group_fields(GRP_VISION, Vision_Fields);
  give_group_fields(GRP_CAMERAS, Cameras_Fields);
  // A group the store does not know is passed over, and its callback is then simply not set.
  if (sAny_Group* group = store_group(GRP_VISION)) group->callback = Vision_Gui_FN;
  if (sAny_Group* group = store_group(GRP_CAMERAS)) group->callback = Cameras_Gui_FN;
}

long Vision_Gui_FN(const char*, long code, sUser* item) {
  if (code == GUI_MENU_QUERY) return vision_on() ? 0 : 1;
  if (code == GUI_LOADED && item != nullptr) {
    const char* wanted = get_item_field_value(repoint_item(&Plint_Setup_Application), "Vision:", 0);
    // Only the item named by the application's "Vision:" field is copied, upper and lower case
    // being equal; other items of the group are traced and leave the copy as it was.
    if (wanted != nullptr && strcasecmp(item->Name, wanted) == 0) {
      copy_pages(&vision_item, item, sizeof(sUser));
      repoint_item(&vision_item);
      trace_pair("Load Vision", item->Name);
    } else {
      trace_pair("SKIP V", item->Name);
    }
  }
  return 0;
}

// Answers the store's events for Cameras items: binds a loaded item to its slot, drops outdated
// bindings after a group load, and starts an acquisition from the item's button.
long Cameras_Gui_FN(const char* text, long code, sUser* item) {
  if (code == GUI_MENU_QUERY) return vision_on() ? 0 : 1;
  if (code == GUI_LOADED && item != nullptr) {
    // The count is typed into the item, so it is held to the table's size before it serves as an
    // index limit.
    const int n = std::min(total_cameras(), MAX_CAMERA_ITEMS);
    for (int k = 0; k < n; k++) {
      // The first slot that names the item gets it and the search ends there; an item named by two
      // slots is bound to the lower one only.
      if (strcasecmp(vision_camera_name(k), item->Name) != 0) continue;
      camera_items[k] = item;
      trace_pair("Load Camerq", item->Name);
      break;
    }
    return 0;
  }
  if (code == GUI_GROUP_LOADED) {
    // A reload leaves the slots of items it did not load pointing into the
    // refilled ring: only a binding to an item of the group that the slot
    // still names stays.
    const int items = num_items_in_group(GRP_CAMERAS);
    // Goes over the whole table, not just the configured count, so that slots left over from a
    // larger count are released too.
    for (int k = 0; k < MAX_CAMERA_ITEMS; k++) {
      if (camera_items[k] == nullptr) continue;
      bool kept = false;
      // The pointer is compared with the group's items before the name is read through it, so a
      // pointer that no longer belongs to the group is never followed.
      for (int i = 0; i < items && !kept; i++)
        kept = get_item_by_index(GRP_CAMERAS, i) == camera_items[k] &&
               strcasecmp(vision_camera_name(k), camera_items[k]->Name) == 0;
      if (!kept) camera_items[k] = nullptr;
    }
    return 0;
  }
  if (code == GUI_BUTTON && text != nullptr && std::strcmp(text, "Acquisition:") == 0 && item != nullptr) {
    sCamera_Calibration calibration{};
    // Without a calibration number the button starts nothing.
    if (get_camera_calibration(&calibration, item, ""))
      start_vision_reset("aqa", "", &calibration);
    return 0;
  }
  if (code == GUI_COMBO_ITEM && text != nullptr && std::strcmp(text, "Trigger:") == 0)
    return Var_Combo_Prepare("", 0);
  return 0;
}

// Gives the camera's five variables the value 0 before the set-up, so that a failure from an
// earlier run does not linger. Each non-zero result then raises "Camera_Failure", including the -1
// that comes from vision being off.
int start_camera(int camera, TWinControl* window, sCapture_Sink* sink) {
  for (const char* name : {"Camera_Trigger", "Camera_Failure", "Measurement_OK", "Measurement_Fail",
                           "Repeated_Failures"})
    make_variable(name, camera, 0);
  const int result = setup_camera(camera, window, sink);
  if (result != 0) set_variable("Camera_Failure", camera, 1);
  return result;
}

// Opens the camera and prepares its frame size and picture view. The result is -1 when vision is
// off, the slot is refused, the uEye camera does not open or the type has no set-up here.
int setup_camera(int camera, TWinControl* window, sCapture_Sink* sink) {
  // Registered ahead of the checks and before a camera is opened, so the closing at exit does not
  // depend on how the set-up ends.
  add_exit_fn(close_cameras);
  if (!vision_on() || !slot_ok(camera)) return -1;
  switch (camera_type()) {
    case CAMERA_WINDOWS_INTRINSIC: {
      // Without a sink there is nothing to capture into; this counts as success, but no frame size
      // is recorded.
      if (sink == nullptr) return 0;
      // The sink's width, height and pixel size are read after this call, so it has to stay ahead
      // of the two below.
      open_capture_once(window_handle(window), sink, 0, 0);
      remember_frame_size(camera, sink->width, sink->height, sink->bytes_per_pixel);
      init_picture(&camera_pictures[camera], PICTURE_BOTTOM_UP, sink->width, sink->height,
                   sink->bytes_per_pixel);
      return 0;
    }
    case CAMERA_UEYE: {
      trace_number("SHOW UEYE", camera);
      if (ueye_open_and_show(window_handle(window), camera) != 0) return -1;
      // A newly opened camera starts without the stale mark that a failed grab may have left on
      // the slot.
      frame_stale[camera] = 0;
      // ueye_width and its companions are shared by the cameras and are read here right after the
      // opening; the slot's own copy stays valid when another camera is opened.
      remember_frame_size(camera, ueye_width, ueye_height, ueye_bits_per_pixel / 8);
      sUser* item = camera_item(camera);
      const char* params = item ? get_item_field_value(repoint_item(item), "Params:", 0) : nullptr;
      // Parameters are optional: an unbound slot or an empty "Params:" leaves the camera as the
      // driver opened it.
      if (params != nullptr && params[0] != 0) ueye_apply_camera_parameters(camera, params);
      sPicture* picture = &camera_pictures[camera];
      init_picture(picture, PICTURE_BOTTOM_UP, ueye_width, ueye_height, ueye_bits_per_pixel / 8);
      trace_number("Eye Bytes per line", ueye_pitch);
      // Must follow init_picture, which empties the row table.
      set_picture_rows(picture, reinterpret_cast<unsigned char*>(ueye_image_mem[camera][0]), ueye_pitch);
      return 0;
    }
    default:
      return -1;
  }
}

// The wish is noted in camera_live_on before it is forwarded, also for types without live video. A
// refused call changes nothing, yet returns 0 like any other.
int camera_live_video(int camera, int on) {
  if (!vision_on() || !slot_ok(camera)) return 0;
  camera_live_on[camera] = on;
  switch (camera_type()) {
    case CAMERA_WINDOWS_INTRINSIC: camera_capture_preview(camera, on); break;
    case CAMERA_UEYE: ueye_live_video(camera, on); break;
    default: break;
  }
  return 0;
}

int grab_camera_frame(int camera, const int32_t* region) {
  // Set ahead of the checks, so it names the camera last asked for, even if the grab was refused.
  camera_last_grabbed = camera;
  if (!vision_on() || !slot_ok(camera)) return -1;
  switch (camera_type()) {
    case CAMERA_UEYE:
      // Without a region the sensor is put back to its full area, otherwise the region of an
      // earlier grab would still apply. A region {100, 200, 50, 80} means 50 rows from row 100 and
      // 80 columns from column 200.
      if (region != nullptr)
        ueye_set_roi(camera, region[0], region[1], region[2], region[3]);
      else
        ueye_reset_roi(camera);
      {
        const int result = ueye_grab_frame(camera);
        // Rewritten at every uEye grab: a failure blocks copy_camera_frame_into for this slot, and
        // the next successful grab frees it again.
        frame_stale[camera] = result != 0;
        if (result != 0) tracef("%s =%d", "Freeze Failed Camera", camera);
        return result;
      }
    case CAMERA_WINDOWS_INTRINSIC: {
      const sGrab_Step step{0, 0, 0};
      capture_grab_frames(camera, 1, &step);
      return 0;
    }
    default:
      return -1;
  }
}

// The destination must hold the shared frame size, that of the camera set up last. If that was 640
// * 480 * 1 = 307200 bytes, a camera with three bytes a pixel needs 921600 and is refused.
int copy_camera_frame(int camera, unsigned char* destination) {
  const size_t shared = static_cast<size_t>(camera_frame_width) * camera_frame_height * camera_frame_bytes;
  return copy_camera_frame_into(camera, destination, shared);
}

int copy_camera_frame_into(int camera, unsigned char* destination, size_t room) {
  if (!vision_on() || camera_type() != CAMERA_UEYE || !slot_ok(camera)) return -1;
  const char* memory = ueye_image_mem[camera][0];
  // Nothing copied is a failure: the caller would analyse a picture it
  // never received.
  if (destination == nullptr || memory == nullptr) return -1;
  if (frame_stale[camera]) {
    tracef("%s =%d", "No New Picture Camera", camera);
    return -1;
  }
  // Never more than the destination's room, this camera's own frame or its
  // memory. A frame cut short is no picture either: the rest of the
  // destination would still hold the picture before.
  const sCamera_Frame_Size& own = camera_frame_sizes[camera];
  const size_t mine = static_cast<size_t>(own.width) * own.height * own.bytes;
  // The driver's pitch can be wider than the pixels of a row; this is the size of the memory as
  // the driver laid it out, the upper limit for reading.
  const size_t allocated = static_cast<size_t>(ueye_slot_pitch[camera]) * ueye_slot_height[camera];
  const size_t n = std::min({room, mine, allocated});
  if (n < mine) {
    tracef("%s =%d", "Picture Cut Short Camera", camera);
    return -1;
  }
  // Here n equals the whole frame; a slot with a recorded size of zero copies nothing and still
  // returns 0.
  if (n != 0) std::memcpy(destination, memory, n);
  return 0;
}

// Scales the camera's picture to the bitmap by taking the nearest lower source pixel, without
// smoothing. The result is 0 in each case; when the grab fails or no view is bound, the bitmap
// keeps its former content.
int camera_paint_frame(TBitmap* bitmap, int camera, int grab_first) {
  if (bitmap == nullptr || bitmap->Width() <= 0 || bitmap->Height() <= 0) return 0;
  if (!vision_on()) {
    paint_test_pattern(bitmap);
    return 0;
  }
  // Only the value 1 grabs; other values paint what the memory holds at the moment.
  if (grab_first == 1 && grab_camera_frame(camera, nullptr) != 0) return 0;
  // slot_ok has to come before picture_bound, which indexes the slot's arrays unchecked.
  if (!slot_ok(camera) || camera_type() == CAMERA_MATROX_METEOR || !picture_bound(camera)) return 0;
  const sPicture& picture = camera_pictures[camera];
  const int W = bitmap->Width();
  const int H = bitmap->Height();
  const int bytes = picture.bytes_per_pixel;
  // The source column of every bitmap column, worked out once per paint.
  static int32_t* column_offsets = nullptr;
  // The table is kept between paints and only grows, so two paints must not run at the same time.
  static int column_capacity = 0;
  if (W > column_capacity) {
    column_offsets = static_cast<int32_t*>(std::realloc(column_offsets, sizeof(int32_t) * W));
    column_capacity = W;
  }
  // Byte offsets, not column numbers: 640 source columns of 3 bytes in a bitmap 320 wide put
  // column 100 at 100 * 640 / 320 * 3 = 600. The product is taken in 64 bits so that it cannot
  // overflow before the division.
  for (int c = 0; c < W; c++)
    column_offsets[c] = static_cast<int32_t>(static_cast<int64_t>(c) * picture.columns / W) * bytes;
  for (int r = 0; r < H; r++) {
    const int source_row = static_cast<int>(static_cast<int64_t>(H - 1 - r) * picture.rows / H);
    const unsigned char* source = picture.row_table[source_row];
    unsigned char* out = bitmap->ScanLine(r);
    if (bytes == 1) {
      for (int c = 0; c < W; c++) out[3 * c] = out[3 * c + 1] = out[3 * c + 2] = source[column_offsets[c]];
    } else {
      // Four bytes at a time: the fourth is overwritten by the next pixel;
      // the last pixel of the row takes its three bytes alone, so nothing is
      // written past the row or read past the source pixel's row.
      int c = 0;
      if (bytes >= 4) {
        for (; c < W - 1; c++) std::memcpy(out + 3 * c, source + column_offsets[c], 4);
      } else {
        const int last_column = picture.columns - 1;
        // With three bytes a pixel, a four-byte read at the last source column would pass the
        // row's end. Enlarging 320 columns to 640 maps columns 638 and 639 both to offset 957, so
        // the loop stops at 638.
        for (; c < W - 1 && column_offsets[c] < last_column * bytes; c++)
          std::memcpy(out + 3 * c, source + column_offsets[c], 4);
      }
      // Finishes whatever the faster loops left, at least the last pixel of the row.
      for (; c < W; c++) std::memcpy(out + 3 * c, source + column_offsets[c], 3);
    }
  }
  return 0;
}

int save_camera_image(char* path) {
  if (path == nullptr) return -1;
  const int n = total_cameras();
  int32_t camera = 0;
  // With one camera or none configured, no question is asked and slot 0 is used. The path is
  // written only after this point, which keeps it untouched on a cancel.
  if (n > 1 && ask_number("Which Camera", &camera, 0, n - 1) != 0) return -1;
  char folder[ITEM_TEXT_SIZE];
  format_text(folder, sizeof folder, "%s/%s", BASE_DIRECTORY, "images");
  // The result is ignored because the folder usually exists already.
  mkdir(folder, 0777);
  format_text(path, ITEM_TEXT_SIZE, "%s/%s/image.bmp", BASE_DIRECTORY, "images");
  // With vision off the caller still gets the path and 0, though no picture is written.
  if (!vision_on()) return 0;
  if (grab_camera_frame(camera, nullptr) != 0) {
    trace_pair("Grab failed, nothing saved", path);
    return 1;
  }
  // Starts as failed, so a type without a save branch does not report a picture.
  int saved = 1;
  switch (camera_type()) {
    case CAMERA_UEYE: saved = ueye_save_image_checked(path, camera) == 0 ? 0 : 1; break;
    case CAMERA_WINDOWS_INTRINSIC: saved = capture_save_dib(path); break;
    default: break;
  }
  if (saved != 0) trace_pair("Picture not saved", path);
  return saved;
}

void close_cameras() {
  // The type is read from vision_item, so this must run while that item still names the uEye type,
  // that is before reset_camera_set.
  if (camera_type() != CAMERA_UEYE) return;
  // Every slot that is open, not only the first two.
  for (int slot = 0; slot < UEYE_SLOTS; slot++) ueye_close_camera(slot);
}

// Acts on camera 0's variable only; start_camera sets those of the other cameras.
void set_camera_failure(int value) { make_variable("Camera_Failure", 0, value); }

// Sets the picture's geometry and leaves its rows unbound unless the picture owns its pixels;
// other callers follow with set_picture_rows. Negative sizes count as 0.
int init_picture(sPicture* picture, int32_t flags, int32_t columns, int32_t rows, int32_t bytes) {
  if (picture == nullptr) return 0;
  rows = std::max(rows, 0);
  columns = std::max(columns, 0);
  bytes = std::max(bytes, 0);
  // Two entries more than rows, which set_picture_rows never fills: 480 rows give 482 entries, the
  // last two staying null.
  const int32_t table = rows + 2;
  if (picture->row_table == nullptr || picture->row_table_size != table) {
    picture->row_table =
        static_cast<unsigned char**>(std::realloc(picture->row_table, sizeof(unsigned char*) * table));
    picture->row_table_size = table;
  }
  // The pointers of the former frame go even when the table is reused, since its memory may have
  // been freed by now.
  std::fill(picture->row_table, picture->row_table + table, nullptr);
  picture->flags = flags;
  picture->rows = rows;
  picture->columns = columns;
  picture->bytes_per_pixel = bytes;
  picture->stride = columns * bytes;
  if (flags & PICTURE_OWNS_PIXELS) {
    const int32_t size = columns * rows * bytes;
    // The memory only grows: a picture set up again for a smaller frame
    // still holds a copy of any larger frame it held before.
    if (picture->own_pixels == nullptr || picture->own_size < size) {
      // At least one byte is requested, because realloc with size 0 may free the block or return
      // null.
      picture->own_pixels =
          static_cast<unsigned char*>(std::realloc(picture->own_pixels, std::max<int32_t>(size, 1)));
      picture->own_size = size;
    }
    // Needed even when the memory did not grow, as the table was emptied above and the stride may
    // have changed.
    set_picture_rows(picture, picture->own_pixels, columns * bytes);
  }
  return 0;
}

sPicture* set_picture_rows(sPicture* picture, unsigned char* memory, int32_t stride) {
  if (picture == nullptr || picture->row_table == nullptr) return picture;
  for (int i = 0; i < picture->rows; i++) {
    const int line = (picture->flags & PICTURE_BOTTOM_UP) ? picture->rows - i - 1 : i;
    picture->row_table[i] = memory ? memory + static_cast<size_t>(line) * stride : nullptr;
  }
  return picture;
}

// Forgets bindings, sizes and pointers but does not close the cameras.
void reset_camera_set() {
  std::memset(static_cast<void*>(&vision_item), 0, sizeof vision_item);
  std::fill(std::begin(camera_items), std::end(camera_items), nullptr);
  std::fill(std::begin(camera_live_on), std::end(camera_live_on), 0);
  std::fill(std::begin(camera_frame_sizes), std::end(camera_frame_sizes), sCamera_Frame_Size{});
  for (sPicture& picture : camera_pictures) {
    // The table's memory is kept for the next init_picture; with rows at 0, picture_bound refuses
    // the view until then.
    if (picture.row_table != nullptr) std::fill(picture.row_table, picture.row_table + picture.row_table_size, nullptr);
    picture.rows = picture.columns = 0;
  }
  camera_last_grabbed = 0;
  camera_frame_width = camera_frame_height = 500;
  camera_frame_bytes = 1;
}
