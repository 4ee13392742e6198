#include "app/vision/mezure_group.h"

#include <cstring>

#include "app/shell/trace_format.h"
#include "app/store/field_definitions.h"
#include "app/store/object_files.h"
#include "app/store/store_groups.h"
#include "app/vision/camera_set.h"
#include "app/vision/editor/measurement_opener.h"
#include "app/vision/old_find_lists.h"
#include "shared/text_utils.h"

using namespace field_definitions;

namespace {

// The find table's columns: the fixed cells 0..14, then the property cells,
// and "rez10." (cell 44), the last setting of the Result tool, which would
// otherwise be lost at every save. Keys are headings only: what a cell
// holds follows the tool named in "Type.".
sTitles Mez_Table_Columns[] = {
    text("Condition."),        text("name."),           text("Type."),
    text("title."),            text("ideal.", "Optional"),
    text("tolerance.", "Bit Index"),  text("display.", "Bit Index"),
    text("display_offs_x.", "Bit Index"), text("display_offs_y.", "Bit Index"),
    text("Input_Pane.", "Bit Index"), text("Input_Byte.", "Bit Index"),
    text("Output_Pane.", "Bit Index"), text("fudge.", "Bit Index"),
    text("Pol.", "Bit Index"),  text("xx.", "Bit Index"),
    text("yy.", "Bit Indey"),   text("nx.", "Bit Indey"),  text("ny.", "Bit Indey"),
    text("angle.", "Bit Indey"), text("end_plus.", "Bit Indey"),
    text("end_minus.", "Bit Indey"), text("polarity.", "Bit Indey"),
    text("weight.", "Bit Indey"), text("contrast.", "Bit Indey"),
    text("v0.", "Bit Indey"),   text("v1.", "Bit Indey"),  text("v2.", "Bit Indey"),
    text("v3.", "Bit Indey"),   text("v4.", "Bit Indey"),  text("v5.", "Bit Indey"),
    text("v6.", "Bit Indey"),   text("v7.", "Bit Indey"),  text("v8.", "Bit Indey"),
    text("v9.", "Bit Indey"),   text("rez0.", "Bit Indey"), text("rez1.", "Bit Indey"),
    text("rez2.", "Bit Indey"), text("rez3.", "Bit Indey"), text("rez4.", "Bit Indey"),
    text("rez5.", "Bit Indey"), text("rez6.", "Bit Indey"), text("rez7.", "Bit Indey"),
    text("rez8.", "Bit Indey"), text("rez9.", "Bit Indey"), text("rez10.")};
static_assert(sizeof Mez_Table_Columns / sizeof Mez_Table_Columns[0] == 45);

sTitles Panes_Columns[] = {text("name.")};
sTitles Things_Columns[] = {text("name.")};
sTitles Colors_Columns[] = {text("name."), text("HR."), text("HY."), text("S."), text("I.")};

sTitles Mezure_Fields[] = {
    colour("display_color:"),
    link("Calibration:", GRP_CALIBRATION),
    table("Mez_Table:", Mez_Table_Columns, "Function Buttons"),
    table("Panes:", Panes_Columns),
    table("Things:", Things_Columns, "Different type of things"),
    table("Colors:", Colors_Columns, "Color Table")};

sLangText Mezure_Buttons[] = {{"Edit:", "Edit"}, {"Snap:", "Snap"}};

// The copy the editor is opened on, kept off the stack (an item is large).
sUser edited_copy;

}  // namespace

void register_mezure_group() {
  give_group_fields(GRP_MEZURE, Mezure_Fields);
  sAny_Group* group = store_group(GRP_MEZURE);
  if (group == nullptr) return;
  group->callback = Mezure_Gui_FN;
  group->buttons = Mezure_Buttons;
  group->button_count = 2;
}

long Mezure_Gui_FN(const char* text, long code, sUser* item) {
  if (code & GUI_LOADED) {
    convert_old_find_lists(item);
    return 0;
  }
  if (code != GUI_BUTTON) return 0;
  tracef("%s %s", "Pall Pressed", text != nullptr ? text : "");
  sAny_Group* group = store_group(GRP_MEZURE);
  if (item == nullptr || group == nullptr || group->button_count < 2) return 0;
  if (strings_compare(text, group->buttons[0].tag)) {
    tracef("%s %s", "Mez Pressed Edit", text);
    std::memcpy(static_cast<void*>(&edited_copy), item, sizeof(sUser));
    open_measurement_editor(&edited_copy);
  } else if (strings_compare(text, group->buttons[1].tag)) {
    tracef("%s %s", "Mez Pressed Edit", text);
    // Without vision no new frame is grabbed; the picture left by an
    // earlier capture must not become this program's picture.
    if (!vision_on()) {
      trace_pair("Vision off, picture kept", item->Name);
      return 0;
    }
    snap_item_picture(group, item->Name);
  }
  return 0;
}
