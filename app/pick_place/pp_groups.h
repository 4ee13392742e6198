// The field definitions, list-section fields and buttons of the container
// stores of the pick-and-place applications: generics and trays; and the
// fields of the generic application's front-panel layout group.
#pragma once

void register_pick_place_groups();
