#include "app/cell/cell_start.h"

#include <cstring>

#include "app/robot/robot_cell_items.h"
#include "app/shell/alarms.h"
#include "app/shell/front.h"
#include "app/shell/lang_choice.h"
#include "app/shell/link_icons.h"
#include "app/shell/trace_format.h"
#include "app/store/auths.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/store/users.h"
#include "shared/lang_text.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

namespace {

// Whether the set-up item has the field at all (an item of an older version
// may lack it).
bool setup_has_field(int k) { return item_slot(&Plint_Setup, k) != nullptr; }

}  // namespace

void setup_setup() {
  if (front) {
    // The main window has no menu bar here; the pages fill the work area.
    front->Atabs->Align = alClient;
  }
  reload_languages();
  Refresh_Var_List();
  take_auths_item(item_field_value(&Plint_Setup, SETUP_FIELD_AUTHORIZATION));
  if (setup_has_field(SETUP_FIELD_SOUND))
    sound_on = strings_compare(item_field_value(&Plint_Setup, SETUP_FIELD_SOUND), "On") ? 1 : 0;
  // Without a set-up item (none found at start) both switches keep their values.
  if (setup_has_field(SETUP_FIELD_ONGO))
    trace_window_at_start =
        std::strcmp(item_field_value(&Plint_Setup, SETUP_FIELD_ONGO), "On") == 0 ? 1 : 0;
  setup_application();
}

// The robots, work areas, alarm and history set-ups and the palletising or
// pick-and-place module come with the cell set-up; what the shell needs now
// are the link variables of each robot.
void setup_application() {
  take_alarm_setup(item_field_value(&Plint_Setup_Application, APPLICATION_FIELD_ALARM_MECHANISM));
  for (int r = 0; r < num_robot_items; r++) {
    make_variable("Communication_Robot", r, 0);
    make_variable("Robot_Com_Alarm", r, 0);
    make_variable("Robot_Gen_Alarm", r, 0);
  }
  // Without a set-up item the program only lets the engineer choose the
  // application; the users come with it.
  if (Plint_Setup.Name[0]) show_users_tab();
}

// The language of the set-up's first available language becomes current.
int reload_languages() {
  add_lang_menu();
  set_language(0);
  wake_fresh_texts();
  return 0;
}

// The text list "PATHS" comes with the paths of the cell set-up.
void wake_paths() { trace_not_available("wake_paths"); }
