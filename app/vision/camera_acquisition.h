// What the Acquisition button of a camera item needs: the camera's
// calibration (its "Ncal:" number and "Sequence:" I/O sequence) and the
// start of the acquisition step machine, which comes with the cell's vision
// reset. Until that is built the start is a hook that traces once that it is
// not available.
#pragma once

#include "shared/store_item.h"

constexpr int IO_SEQUENCE_KIND_CALIBRATION = 3;

struct sCamera_Calibration {
  int found;
  int number;
  int sequence_kind;  // 3 when a sequence was given, else 0
  char sequence[SLOT_VALUE_SIZE];
};

// Reads "<prefix>Ncal:" and "<prefix>Sequence:" of the item; returns found
// (1 with the calibration number, 0 without the field or with it empty).
int get_camera_calibration(sCamera_Calibration* calibration, sUser* item, const char* prefix);

// Starts the acquisition step machine under name with text and the
// calibration; the cell's vision reset sets the hook. 0, or -1 while none is set.
int start_vision_reset(const char* name, const char* text, const sCamera_Calibration* calibration);
extern int (*vision_reset_hook)(const char* name, const char* text, const sCamera_Calibration* calibration);
