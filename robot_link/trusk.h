// libtrusk.so: the robot host-control link over UDP or the host's serial
// line. The program hands its driver table to Trusk_Feedbacks once; the
// library keeps a copy of the host fields and writes its 45 operations into
// the table's slots.
#pragma once

#include "robot_link/pass_to_dll.h"
#include "robot_link/trusk_api.h"

extern "C" {
TRUSK_API int Trusk_Feedbacks(sPass_To_Dll* table);
// Presence probe: always 888.
TRUSK_API int Pink();
}
