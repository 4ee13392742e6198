// ask_3n: three numbers typed by the operator into a program running on the
// line. In production mode (the exit measurement's program) the tool opens
// the three-number dialog filled with the find's numbers and, on OK, stores
// the typed numbers in its properties 1..3, where later finds read them.
// The editor's runs never ask; a run that meets the tool while the dialog
// is already open goes on at once without asking. The dialog is modal and
// holds the main loop's ticks until it closes.
//
// Properties: 0 not read (the dialog always shows three fields), 1..3 the
// numbers shown as "D1_Y", "D2_X" and "D2_Y".
#pragma once

#include "app/vision/measurement_records.h"

// The handler of the tool table; returns the find.
mez_find* ask_3n_tool(const sPicture* picture, mez_find* find, int index, mez_program* program);
