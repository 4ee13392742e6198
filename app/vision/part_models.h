// The parts group: one kind of part a robot picks, with its gripper, tray,
// camera, lighting and grip locations, and the pair of model files of the
// outside vision program named after it. Older part files are migrated on
// load; the "Model:" button has the vision program edit the part's model
// (its model files made first from the defaults), "Refs:" asks for the
// part's model references.
#pragma once

#include "shared/store_item.h"

// The model files' folder, relative to the working folder, and the
// template name.
constexpr const char* MODEL_FOLDER = "../data/";
constexpr const char* MODEL_TEMPLATE = "default";
// The store event on which a part's model files are made.
constexpr long GUI_MODEL_FILES = 0x1;

long parts_Gui_FN(const char* text, long code, sUser* item);
// Copies "default.hdb" and "default.vxo" to the part's model files where
// they are missing; existing ones are kept.
void make_part_model_files(const char* part);
// Gives the parts group its fields and buttons.
void register_parts_group();
