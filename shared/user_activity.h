// The nominal time of the operator's last key press or mouse move, stamped by
// the program's window layer; the automatic log-off measures inactivity from it.
#pragma once

#include "shared/ondara_api.h"

extern ONDARA_API int umove_time;
