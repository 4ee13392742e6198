/*
 * Makes the images folder and gives the caller the fixed picture path without writing a picture,
 * so the path may name an older file or none.
 */
#include "app/vision/camera_images.h"

#include <sys/stat.h>

#include "app/store/item_lookup.h"
#include "shared/file_copy.h"
#include "shared/library_trace.h"
#include "shared/store_item.h"

int save_camera_image(char* path) {
  if (path == nullptr) return -1;
  char folder[ITEM_TEXT_SIZE];
  format_text(folder, sizeof folder, "%s/%s", BASE_DIRECTORY, "images");
  mkdir(folder, 0777);
  format_text(path, ITEM_TEXT_SIZE, "%s/%s/image.bmp", BASE_DIRECTORY, "images");
  dll_trace_text("Camera Off", path);
  return 0;
}
