// The start-up step, development menus and text helper of the robot layer.
#pragma once

#include <cstdint>

// Empties the pick buffer.
void reset_picb();
void add_robot_development_menus();
