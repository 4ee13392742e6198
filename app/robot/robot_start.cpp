#include "app/robot/robot_start.h"

#include <cstdlib>

int32_t atol_text(const char* text) { return text ? static_cast<int32_t>(atol(text)) : 0; }

// The pick buffer comes with the robot talk; there is nothing to empty yet.
void reset_picb() {}

