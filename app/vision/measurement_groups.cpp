#include "app/vision/measurement_groups.h"

#include "app/store/field_definitions.h"
#include "app/store/store_groups.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

using namespace field_definitions;

namespace {

// Each count field's leading integer, plus the leading integer after each
// comma of its value, gives the number of repeats ("2,3" gives 5).
sRepeat_Rule anchors_rule{"Num_Anchors:", "#", ""};
sRepeat_Rule faces_rule{"Num_Faces:", "#", ""};

sTitles Font_Fields[] = {text("Text:")};
sTitles Anchor_Fields[] = {text("Text:"), text("Value:")};
sTitles List_of_Anchors_Fields[] = {
    text("Camera:"),
    dynamic("Variables:"),
    text("Num_Anchors:"),
    repeated(link("Anchor:", GRP_ANCHORS, "Line:"), &anchors_rule),
};
sTitles List_of_Mesurement_Faces_Fields[] = {
    link("Calibration:", GRP_CALIBRATION),
    text("Num_Faces:"),
    repeated(link("Face:", GRP_MEZURE, "Line:"), &faces_rule),
};

// The anchor list's field whose drop-down list the callback fills.
constexpr int VARIABLES_FIELD = 1;

}  // namespace

void register_measurement_groups() {
  give_group_fields(GRP_FONTS, Font_Fields);
  give_group_fields(GRP_ANCHORS, Anchor_Fields);
  give_group_fields(GRP_ANCHOR_LISTS, List_of_Anchors_Fields);
  give_group_fields(GRP_MESUREMENT_FACES, List_of_Mesurement_Faces_Fields);
}

long Font_Gui_FN(const char*, long, sUser*) { return 0; }

long Anchor_Gui_FN(const char*, long, sUser*) { return 0; }

long List_of_Mesurement_Faces_Gui_FN(const char*, long, sUser*) { return 0; }

long List_of_Anchors_Gui_FN(const char* text, long code, sUser*) {
  if (code != GUI_COMBO_ITEM || text == nullptr) return 0;
  // The key is the group's own, not a fixed text of the callback.
  const sAny_Group* group = store_group(GRP_ANCHOR_LISTS);
  if (group == nullptr || group->fields == nullptr || group->field_count <= VARIABLES_FIELD)
    return 0;
  if (!strings_compare(text, group->fields[VARIABLES_FIELD].key)) return 0;
  return Var_Combo_Prepare(nullptr, 0);
}
