// Authorisation checks: whether the logged-on user's level reaches the level
// the installation demands for a screen or command. The demanded levels are
// the user types stored in an item of store group 1 ("Auths"), the one the
// current set-up names under "Authorization:".
#pragma once

#include "shared/lang_text_record.h"
#include "shared/store_item.h"

// Field slots of an Auths item.
constexpr int AUTHS_FIELD_RUN_SCREENS = 0;    // "Run_Screens:"
constexpr int AUTHS_FIELD_SETUP_SCREENS = 1;  // "Setup_Screens:"
constexpr int AUTHS_FIELD_LOG_SCREENS = 2;    // "Log_Screens:"
constexpr int AUTHS_FIELD_ROBOT_SPEED = 3;    // "Robot_Speed:"

// The two refusal texts shown in the flashing message line.
extern const char* const AUTH_REFUSED_NOBODY;     // "No User Logged On - Authorization refused"
extern const char* const AUTH_REFUSED_TOO_LOW;    // "You are Not Authorized to select this Option"

// A whole copy of the Auths item that applies; all zero when there is none.
// Taken once at start-up and only read afterwards.
extern sUser auths_item;

// Copies the Auths item of that name (letter case ignored) into auths_item,
// or clears auths_item when the name is empty or names no item. 1 when an
// item was taken.
int take_auths_item(const char* name);

// The level demanded where the installation states none: "Site Engineer".
constexpr int AUTH_DEFAULT_LEVEL = 2;

// 1 when the logged-on user's level reaches the level of the required user
// type, 0 when not. A requirement not stated (null or empty: no Auths item,
// no such field) demands AUTH_DEFAULT_LEVEL, so that a fresh installation
// can be set up by its engineer; a text that is no user type lets nobody
// pass. With report set a refusal shows its reason in the message line.
int check_user_level(const char* required, int report);
// The Auths field whose key is the option's tag.
int is_authorized(const sLangText* option, int report);
// "Setup_Screens:", with the message unless report is 0.
int is_authorized_for_setup(int report = 1);
// Slot n (0 to 3) of auths_item; outside 0 to 3 nothing is required of
// the user but the highest level.
int is_authorized_nth(int n, int report);

long Auths_Gui_FN(const char* text, long code, sUser* item);
