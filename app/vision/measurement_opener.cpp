/*
 * Opens a measurement item for editing: it copies the item, loads the picture of the same name,
 * builds the program, selects its calibration and runs it. The window is reached only through
 * mez_editor_hooks, so the program can be built without one. The mez_editor_ready flag stays 0
 * from before the item is replaced until the first run is over.
 */
#include "app/vision/measurement_opener.h"

#include <cstring>
#include <vector>

#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/camera_set.h"
#include "app/vision/measurement_program.h"
#include "app/vision/mezure_texts.h"
#include "platform/vcl/vcl.h"
#include "shared/file_tests.h"

sUser mezure_item = {};
sPicture edit_picture = {};
int mez_editor_ready = 0;
sMez_Editor_Hooks mez_editor_hooks;

// Answers 0 when the picture was loaded and -1 otherwise. A failure leaves edit_picture untouched,
// but the shown find is reset to 0 either way.
int load_picture_file(TRChart*, const char* path) {
  amez_shown_num = 0;
  if (path == nullptr || !file_exist_qn(path)) return -1;
  trace_pair("Loading Pic", path);
  TPicture file;
  if (!file.LoadFromFile(String(path))) {
    trace_pair("Picture not readable", path);
    return -1;
  }
  const int w = file.Width(), h = file.Height();
  init_picture(&edit_picture, PICTURE_OWNS_PIXELS | PICTURE_BOTTOM_UP, w, h, 3);
  const std::vector<unsigned char>& rgb = file.rgb();
  // Swaps red and blue, since the file gives red first and edit_picture keeps blue first. Pixel i
  // fills bytes 3i to 3i + 2, so pixel 640 goes to 1920 through 1922.
  for (size_t i = 0; i < static_cast<size_t>(w) * h; i++) {
    edit_picture.own_pixels[i * 3] = rgb[i * 3 + 2];
    edit_picture.own_pixels[i * 3 + 1] = rgb[i * 3 + 1];
    edit_picture.own_pixels[i * 3 + 2] = rgb[i * 3];
  }
  return 0;
}

// Answers 1 only when the name leads to an item with data; otherwise the current calibration stays
// in force.
int select_calibration_by_name(const char* name) {
  if (name == nullptr || name[0] == 0) return 0;
  sUser* found = get_item_by_name(GRP_CALIBRATION, name);
  if (found == nullptr || !found->is_data()) return 0;
  make_current_calibration(found);
  return 1;
}

void make_current_calibration(const sUser* item) {
  // Copying the calibration onto itself would give memcpy overlapping memory.
  if (item == nullptr || item == &calibration_item) return;
  std::memcpy(static_cast<void*>(&calibration_item), item, sizeof(sUser));
  repoint_item(&calibration_item);
}

int open_measurement_editor(const sUser* item) {
  if (item == nullptr) return 0;
  // A change on the picture re-runs the program once it has rested.
  register_rerun_task();
  translate_mezure_texts();
  mez_editor_ready = 0;
  std::memcpy(static_cast<void*>(&mezure_item), item, sizeof(sUser));
  repoint_item(&mezure_item);
  TRChart* chart = mez_editor_hooks.chart != nullptr ? mez_editor_hooks.chart() : nullptr;
  char path[ITEM_TEXT_SIZE];
  if (make_group_file_name(path, GRP_MEZURE, mezure_item.Name, "bmp") == 0)
    load_picture_file(chart, path);
  build_measurement_program(&edit_mez_program, chart, MEZ_EDITOR_PROGRAM, &mezure_item);
  quick_allocate_buffer(&tx_FIND);
  select_calibration_by_name(item_field_value(&mezure_item, MEZ_CALIBRATION_SLOT));
  if (mez_editor_hooks.run != nullptr)
    mez_editor_hooks.run(1, &edit_picture, &edit_mez_program);
  else
    trace_not_available("run_measurement_program");
  if (mez_editor_hooks.fill_colour_grid != nullptr) mez_editor_hooks.fill_colour_grid();
  amez_shown_num = 0;
  // Raised before the tree is filled, because select_find_from_tree ignores selections while the
  // flag is 0.
  mez_editor_ready = 1;
  if (mez_editor_hooks.fill_find_tree != nullptr)
    mez_editor_hooks.fill_find_tree();
  else
    trace_not_available("fill_find_tree");
  return 0;
}
