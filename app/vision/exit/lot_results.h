// The line decision of a lot from the results of its measurement program
// (the ring tx_FIND), and the count of a camera's failed recognitions with
// the reject rule. Both write the next state of the exit measurement
// sequence into the record's step. Main thread only.
#pragma once

#include "shared/watchdog.h"

enum class Lot_Scan { none, decided, false_recognition };

// Visits the records newest first, leaving out the oldest: the first whose
// result value (above 0: a 1-based palletising line) names a line below
// "Lines:" with an input segment decides the lot of mm_camera (step 9). In
// the entry decision (entry true) a line whose segment another camera
// watches than mm_decide_camera is a false recognition: the next decision
// camera is tried (step 5). Without a decision the record of the best score
// is shown and the step is left alone.
Lot_Scan scan_lot_results(sDog* dog, bool entry);
// One more failed recognition of mm_camera's lot: step 17, or, after more
// than three in a row with "Reject_Line:" on, step 10 with the reject line
// for an automatic camera and the camera held for the operator otherwise;
// true when the rule fired.
bool apply_reject_rule(sDog* dog);
