/*
 * Serves the store events of the parts group, which all arrive at one callback, parts_Gui_FN. A
 * load event moves an old gripper name into the tool slot and saves the item, the model-file event
 * creates missing model files, and a button press starts the part's lighting sequence before it
 * turns to the vision program. Model editing goes ahead only when the part's camera has a
 * calibration, which is handed over with the request.
 */
#include "app/vision/part_models.h"

#include <cstdio>
#include <initializer_list>

#include "app/robot/item_locations.h"
#include "app/shell/basics.h"
#include "app/robot/robot_sequences.h"
#include "app/shell/trace_format.h"
#include "app/store/field_definitions.h"
#include "app/store/group_callbacks.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "app/vision/camera_acquisition.h"
#include "app/vision/vision_exchanges.h"
#include "shared/library_trace.h"
#include "shared/file_copy.h"
#include "shared/file_tests.h"
#include "shared/item_file.h"
#include "shared/section_reader.h"
#include "shared/text_utils.h"

namespace {

using namespace field_definitions;

// Part files before this version named the gripper "Gripper:".
constexpr double TOOL_KEY_VERSION = 1.1771;

sRepeat_Rule grip_locations_rule{"Sides:", "#", ""};
// The order of the rows matters: take_old_gripper writes slot 0 ("Tool:") and run_lighting reads
// field 3 ("Lighting:") by position, so a row inserted above either one shifts what those
// functions touch.
sTitles parts_fields[] = {
    link("Tool:", GRP_TOOLS, "gripper:"),
    link("Tray:", GRP_TRAYS, "tray:"),
    link("Camera:", GRP_CAMERAS, "Camera:"),
    link("Lighting:", GRP_LIGHTINGS, "Lighting:"),
    text("Thick_Z:"),
    link("Details:", GRP_PP_TO_TRAY_APP_DETAILS, "Details:"),
    text("Max_Speed:"),
    options("OverLapping:", Types_Yes_No),
    text("Sides:", nullptr, "# Grip Locations:"),
    repeated(link("Lpick:", GRP_LOCATIONS, "Grip Location:"), &grip_locations_rule),
};
sLangText parts_buttons[] = {FIELD_OPTION("Model:"), FIELD_OPTION("Refs:")};

void take_old_gripper(sUser* item) {
  if (item->Setup_Version >= TOOL_KEY_VERSION) return;
  // getshoot reads the lines the section reader holds, so this must run while they are still those
  // of the item being loaded. Without a "Gripper:" line slot 0 stays as it is, yet the item is
  // saved all the same.
  if (const char* gripper = getshoot("Gripper:")) {
    if (s1P* tool = item_slot(item, 0)) str_set(tool->value, gripper, SLOT_VALUE_SIZE);
    dll_tracef("%s %s", "BIXO", gripper);
  }
  dll_tracef("%s %s", "RESAVED", item->Name);
  Save_Any_Item(store_group(GRP_PARTS), item);
}

void run_lighting(sUser* item) {
  const char* lighting = item_field_value(item, 3);
  if (lighting[0] == 0) return;
  sIO_Sequence sequence{};
  str_set(sequence.path, "Lighting:,Seq:", sizeof sequence.path);
  if (get_sequence_steps(item, &sequence) && sequence.count > 0)
    start_sequence(SEQUENCE_SET, sequence.count, sequence.steps);
}

void edit_model(sUser* item) {
  dll_tracef("%s", "mODEEL");
  // The calibration of the part's camera: its "Camera:" item's fields (the
  // field reader does not follow a prefix through the link itself).
  sCamera_Calibration calibration{};
  get_camera_calibration(&calibration, get_obj_reference(item, "Camera:", 0), "");
  dll_tracef("%s =%d", "Cam Sux 0", calibration.found);
  if (!calibration.found) return;
  // The store sends no model-file event of its own: the files must be
  // there before the vision program opens them.
  make_part_model_files(item->Name);
  dll_tracef("%s", "Edit");
  start_vision_reset("Edit", item->Name, &calibration);
}

}  // namespace

void make_part_model_files(const char* part) {
  for (const char* extension : {".hdb", ".vxo"}) {
    char model[TEXT_SIZE], source[TEXT_SIZE];
    std::snprintf(model, sizeof model, "%s%s%s", MODEL_FOLDER, part, extension);
    std::snprintf(source, sizeof source, "%s%s%s", MODEL_FOLDER, MODEL_TEMPLATE, extension);
    // Each extension is tested by itself, so a part with only its ".hdb" file gets just the ".vxo"
    // one. make_copy_file takes the target first: for part "A1" it fills "../data/A1.vxo" from
    // "../data/default.vxo".
    if (!file_exist_qn(model)) make_copy_file(model, source);
  }
}

long parts_Gui_FN(const char* text, long code, sUser* item) {
  if (item == nullptr) return 0;
  // The codes are tested as bits, so one call can carry several events; they are then handled in
  // this order.
  if (code & GUI_LOADED) take_old_gripper(item);
  if (code & GUI_MODEL_FILES) make_part_model_files(item->Name);
  if (code & GUI_BUTTON) {
    run_lighting(item);
    if (strings_compare(text, "Model:"))
      edit_model(item);
    else if (strings_compare(text, "Refs:"))
      start_vision_models_query(item);
  }
  return 0;
}

void register_parts_group() {
  give_group_fields(GRP_PARTS, parts_fields);
  if (sAny_Group* group = store_group(GRP_PARTS)) {
    group->callback = parts_Gui_FN;
    group->buttons = parts_buttons;
    group->button_count = 2;
  }
  register_vision_exchanges();
}
