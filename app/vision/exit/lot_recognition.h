// States 5 to 8 of the exit measurement sequence "Mezure": a lot standing
// under a camera is pictured, its measurement program run and its palletising
// line decided, or the lot counted as not identified. Each state writes the
// next state into the record's step; the sequence's dispatcher runs the next
// state at once, in the same tick. Main thread only.
#pragma once

#include "shared/watchdog.h"

// MONITOR_ENTRY_PICTURE: picture from the decision camera now tried.
void monitor_entry_picture(sDog* dog);
// MMEZ_ENTRY_ANALYSE: the decision program's results decide the lot.
void mmez_entry_analyse(sDog* dog);
// MMEZ_ENTRY_TRAY_NOT_IDENTIFIED: neither decision camera decided.
void mmez_entry_tray_not_identified(sDog* dog);
// MMEZ_ANALYSE: the camera's own program on the picture in mm_image.
void mmez_analyse(sDog* dog);
// The camera's picture for its own program could not be brought: a failed
// measurement of the lot (traced, an event naming the camera once per lot,
// the reject rule), never a decision on an earlier picture.
void mmez_picture_failed(sDog* dog);
