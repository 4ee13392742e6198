// The field definitions, list-section fields and buttons of the container
// stores of the pick-and-place applications: generics and trays.
#pragma once

void register_pick_place_groups();
