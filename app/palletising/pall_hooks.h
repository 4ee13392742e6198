// The palletising runtime's answers to the layers below it: every slot of
// the hook records through which plant I/O, pallet design, the cell map and
// the Show_Map tab reach the lines, their robots and their selections is set
// here. A slot given already (a test's stand-in) is kept.
#pragma once

// The hooks the store's groups and the front page need while the store
// loads: the pattern pages' application and lines, the Adjust Layers
// window's line copies, the front page's external selection panel, the
// line initialisation and the line-empty question. Called by
// register_pall_groups.
void hook_pall_groups();
// The hooks of the running module, called by its start-up
// (init_durovazod_module) once the lines and their robots are known.
void hook_pall_module();

// Each record of hook_pall_module on its own.
void hook_plant_io_to_lines();
void hook_production_to_lines();
void hook_show_map_to_lines();
void hook_cell_map_to_lines();

