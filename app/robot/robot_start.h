// The start-up step, development menus and text helper of the robot layer.
#pragma once

#include <cstdint>

// The start-up step that empties the list of received pictures (with the
// DDE link to the vision program).
void reset_picb();
void add_robot_development_menus();
