// The start-up step and development menus of vision and measurement.
#pragma once

void register_fudge_things();
void register_mezure_menu();
void register_vision_menu();
