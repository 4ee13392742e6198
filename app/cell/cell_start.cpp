#include "app/cell/cell_start.h"

#include <cstdlib>
#include <cstring>

#include "app/robot/robot_cell_items.h"
#include "app/screens/logs_page.h"
#include "app/screens/screens.h"
#include "app/shell/alarms.h"
#include "app/shell/event_log.h"
#include "app/shell/front.h"
#include "app/shell/lang_choice.h"
#include "app/shell/link_icons.h"
#include "app/shell/trace_format.h"
#include "app/store/auths.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "app/store/users.h"
#include "shared/lang_text.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

namespace {

// Whether the set-up item has the field at all (an item of an older version
// may lack it).
bool setup_has_field(int k) { return item_slot(&Plint_Setup, k) != nullptr; }

// The main window takes the place and size of the application's screen
// layout, in percent of the screen; a layout of the whole screen maximises
// it, so that a window manager fits it between its own bars.
void apply_screen_layout() {
  const char* name = get_obj_attribute(&Plint_Setup, "Application:,Layout:", 1);
  sUser* layout = name && name[0] ? get_item_by_name(GRP_LAYOUTS, name) : nullptr;
  if (!front || !layout) return;
  auto percent = [layout](const char* key) {
    const char* v = get_item_field_value(layout, key, 0);
    return v ? atoi(v) : 0;
  };
  const int top = percent("Top:"), left = percent("Left:");
  const int width = percent("Width:"), height = percent("Height:");
  const int sw = Screen->Width(), sh = Screen->Height();
  if (width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return;
  front->SetBounds(sw * left / 100, sh * top / 100, sw * width / 100, sh * height / 100);
  if (left == 0 && top == 0 && width >= 100 && height >= 100) front->WindowState = wsMaximized;
}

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
  apply_screen_layout();
  // Without a set-up item the program only lets the engineer choose the
  // application; the users come with it.
  if (Plint_Setup.Name[0]) {
    show_users_tab();
    open_logs_tab();
  }
}

// The language of the set-up's first available language becomes current.
int reload_languages() {
  add_lang_menu();
  set_language(0);
  wake_fresh_texts();
  // Waking the callbacks makes their list anew: the screens' own one, which
  // a screen made before the languages registered, comes first again.
  add_fresh_text_fn("sfront_fresh_texts", sfront_fresh_texts);
  return 0;
}

// The text list "PATHS" comes with the paths of the cell set-up.
void wake_paths() { trace_not_available("wake_paths"); }
