/*
 * Reads the calibration fields of a camera item and passes an acquisition start to whatever
 * function is hooked in, answering -1 while none is.
 */
#include "app/vision/camera_acquisition.h"

#include <cstring>

#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "shared/text_utils.h"

int (*vision_reset_hook)(const char* name, const char* text, const sCamera_Calibration* calibration) = nullptr;

namespace {

const char* prefixed_field(sUser* item, const char* prefix, const char* key) {
  char full[SLOT_KEY_SIZE];
  // A null prefix counts as none; with prefix "A_" the key "Ncal:" is looked up as "A_Ncal:".
  format_text(full, sizeof full, "%s%s", prefix ? prefix : "", key);
  return get_item_field_value(repoint_item(item), full, 0);
}

}  // namespace

int get_camera_calibration(sCamera_Calibration* calibration, sUser* item, const char* prefix) {
  if (calibration == nullptr) return 0;
  // Cleared before the item is checked, so a null item also leaves found at 0.
  calibration->found = 0;
  if (item == nullptr) return 0;
  const char* number = prefixed_field(item, prefix, "Ncal:");
  if (number == nullptr || number[0] == 0) return 0;
  calibration->number = atol_text(number);
  calibration->found = 1;
  // Without a sequence the kind and text keep what the caller put there, so callers hand in a
  // zeroed structure.
  const char* sequence = prefixed_field(item, prefix, "Sequence:");
  if (sequence != nullptr && sequence[0] != 0) {
    str_set(calibration->sequence, sequence, sizeof calibration->sequence);
    calibration->sequence_kind = IO_SEQUENCE_KIND_CALIBRATION;
  }
  return calibration->found;
}

int start_vision_reset(const char* name, const char* text, const sCamera_Calibration* calibration) {
  if (vision_reset_hook == nullptr) {
    trace_not_available("start_vision_reset");
    return -1;
  }
  return vision_reset_hook(name, text, calibration);
}
