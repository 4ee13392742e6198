// The start-up step, development menus and text helper of the robot layer.
#pragma once

#include <cstdint>

// The decimal number at the start of a text as atol reads it; 0 without one.
int32_t atol_text(const char* text);

// Empties the pick buffer.
void reset_picb();
void add_robot_development_menus();

// 1 shows the robot test window (made on the first use), 0 hides it.
void show_robot_test_form(int show);
