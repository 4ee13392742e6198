#include "app/store/auths.h"

#include <cstring>

#include "app/shell/message_line.h"
#include "app/store/operator_change.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "app/store/users.h"
#include "shared/text_utils.h"

const char* const AUTH_REFUSED_NOBODY = "No User Logged On - Authorization refused";
const char* const AUTH_REFUSED_TOO_LOW = "You are Not Authorized to select this Option";

sUser auths_item;

int take_auths_item(const char* name) {
  std::memset(static_cast<void*>(&auths_item), 0, sizeof(sUser));
  if (name == nullptr || name[0] == 0) return 0;
  sUser* item = get_item_by_name(GRP_AUTHS, name);
  if (item == nullptr) return 0;
  copy_pages(&auths_item, item, sizeof(sUser));
  repoint_item(&auths_item);
  return 1;
}

int check_user_level(const char* required, int report) {
  const char* refusal = AUTH_REFUSED_NOBODY;
  if (operator_item.Name[0] != 0) {
    const int level = current_user_level();
    // Where the installation states no requirement (no Auths item, no such
    // field, a field left empty) the engineer's level is needed, so that a
    // fresh installation can still be set up and its Auths item made. A
    // field holding a text that is no user type lets nobody pass: a
    // requirement that cannot be read never opens a screen.
    const bool stated = required != nullptr && required[strspn(required, " \t")] != 0;
    const int needed = stated ? get_user_level(required) : AUTH_DEFAULT_LEVEL;
    tracef("%s%d", "User Level = ", level);
    tracef("Required Level %s", required ? required : "(none)");
    tracef("%s%d", "Needed  Level = ", needed);
    if (needed >= 0 && level >= needed) return 1;
    refusal = AUTH_REFUSED_TOO_LOW;
  }
  if (report) flash_message(refusal);
  return 0;
}

int is_authorized(const sLangText* option, int report) {
  const char* value = nullptr;
  if (option && option->tag && auths_item.Name[0] != 0)
    value = get_obj_attribute(&auths_item, option->tag, 0);
  return check_user_level(value, report);
}

int is_authorized_for_setup(int report) {
  static const sLangText setup_screens = {"Setup_Screens:", "Setup_Screens:"};
  return is_authorized(&setup_screens, report);
}

int is_authorized_nth(int n, int report) {
  const char* value = nullptr;
  if (auths_item.Name[0] != 0 && n >= 0 && n <= AUTHS_FIELD_ROBOT_SPEED) {
    const s1P* slot = item_slot(&auths_item, n);
    if (slot) value = slot->value;
  }
  return check_user_level(value, report);
}

long Auths_Gui_FN(const char*, long, sUser*) { return 0; }
