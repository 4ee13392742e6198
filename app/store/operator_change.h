// The current user: log-on and log-off of a user of store group 0, and the
// log-on at the end of start-up.
#pragma once

#include "shared/store_item.h"

constexpr int OPERATOR_FIELD_CODE = 0;  // "Code:"
constexpr int OPERATOR_FIELD_TYPE = 1;  // "Type:"

// A copy of the current user's item; all zero while nobody is logged on.
extern sUser operator_item;
// Called after every operator change when set.
extern void (*operator_change_hook)();
// Further functions called after every operator change, after the hook: a
// window of another layer that a level opens closes itself when the user
// now current is below that level. A function added twice is called once;
// at most eight.
void add_operator_change_fn(void (*fn)());

void set_operator(sUser* item);
// 0 "Operator" to 4 "System Developer" from the current user's "Type:", -1
// for any other type and when nobody is logged on.
int current_user_level();
// The level of a user item by its "Type:".
int user_level_of(sUser* item);

// Start-up log-on of a named user of group 0. A user of level 0 or without a
// code is logged on at once; any other user must give the code in the
// log-on dialog first. 1 when the user was logged on. No refusal of the
// set-up pages is shown for him: nobody chose one.
int log_on_at_start(const char* name);
