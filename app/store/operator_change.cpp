#include "app/store/operator_change.h"

#include <cstring>

#include "app/store/dev_tree.h"
#include "app/shell/dialogs.h"
#include "app/shell/event_log.h"
#include "app/shell/trace.h"
#include "app/store/auths.h"
#include "app/store/item_lookup.h"
#include "app/store/nav_chart.h"
#include "app/store/object_tab.h"
#include "app/store/store_browser.h"
#include "app/store/store_groups.h"
#include "app/store/users.h"
#include "shared/text_utils.h"

sUser operator_item;
void (*operator_change_hook)() = nullptr;

namespace {
void (*operator_change_fns[8])() = {};
}  // namespace

void add_operator_change_fn(void (*fn)()) {
  for (auto& slot : operator_change_fns) {
    if (slot == fn) return;
    if (slot == nullptr) {
      slot = fn;
      return;
    }
  }
}

int user_level_of(sUser* item) {
  if (item == nullptr || item->Name[0] == 0) return -1;
  return get_user_level(item_field_value(item, OPERATOR_FIELD_TYPE));
}

int current_user_level() { return user_level_of(&operator_item); }

namespace {
// The engineering pages follow the level of the user now current: the
// development tree and the variables from level 4, the store browser from 1.
// A log-on asks for no page: a user below the set-up pages' level is not
// told he may not have them.
void change_operator(sUser* item) {
  if (item) {
    copy_pages(&operator_item, item, sizeof(sUser));
    repoint_item(&operator_item);
    log_event_texts_b(EV_USER_ON, operator_item.Name, "");
    show_org_tab(is_authorized_for_setup(0) ? 1 : 0);
  } else {
    if (operator_item.Name[0]) log_event_texts_b(EV_USER_OFF, operator_item.Name, "");
    std::memset(static_cast<void*>(&operator_item), 0, sizeof(sUser));
    show_org_tab(0);
  }
  int level = current_user_level();
  open_development_tree(level >= 4);
  open_show_variables(level >= 4);
  show_info_tab(level >= 1);
  // Below level 1 the object page goes away with the user who opened it.
  if (level < 1 && object_tab_page()) open_object_tab(0, 0, nullptr, 0);
  if (operator_change_hook) operator_change_hook();
  for (auto fn : operator_change_fns)
    if (fn) fn();
}
}  // namespace

void set_operator(sUser* item) { change_operator(item); }

int log_on_at_start(const char* name) {
  if (name == nullptr || name[0] == 0) return 0;
  sUser* user = get_item_by_name(GRP_OPERATORS, name);
  if (user == nullptr) return 0;
  if (user_level_of(user) != 0 && user_has_code(user)) {
    // A user with rights beyond the operator's proves the log-on with the code.
    if (!ask_user_code(user->Name, "Log On", 1)) {
      trace_pair("Log On Refused", name);
      return 0;
    }
  }
  // The entry ran the main loop: the user is looked up again.
  user = get_item_by_name(GRP_OPERATORS, name);
  if (user == nullptr) return 0;
  change_operator(user);
  return 1;
}
