// The users of the cell (store group 0, "Operators"): their levels, the
// log-on by name with the user's code, the idle log-off and the Users tab.
// The current user itself changes only through set_operator.
#pragma once

#include <cstddef>

#include "shared/store_item.h"

// Users of these types have levels 0 to 4; any other type has level -1.
constexpr int NUM_USER_LEVELS = 5;
extern const char* const user_type_names[NUM_USER_LEVELS];

// 0 "Operator" to 4 "System Developer", -1 for null or any other text.
int get_user_level(const char* type);

// The store group callback of the Operators group: loaded items get their
// old type names renamed and clear codes hashed (and written back); an item
// about to be saved gets a freshly typed code hashed; the loaded group
// starts the idle monitor.
long Operators_Gui_FN(const char* text, long code, sUser* item);

// Logs the user of that name on, asking for his code when he has one; a name
// that names no user, a cancelled entry or a locked-out user leave nobody
// logged on. 0.
int log_on_user(const char* name);

// Codes. "Code:" holds the code as an Argon2id hash (libsodium's string
// form: marker, parameters, random salt, digest), or nothing when the user
// has no code. Trailing blanks and tabs of a code or an entry do not count.
// The work limits of new hashes; the program uses libsodium's interactive
// limits, which keep a log-on within a fraction of a second.
extern unsigned long long code_hash_ops_limit;
extern size_t code_hash_mem_limit;
// Whether the value is a hashed code (and not a clear one that happens to
// begin like one).
bool is_hashed_code(const char* value);
// The hash of the code into hashed (SLOT_VALUE_SIZE characters); 0, or -1
// with an empty text.
int hash_user_code(char* hashed, const char* code);
// Replaces a clear "Code:" of the item by its hash: 1 when it did, 0 when
// there was nothing to do, -1 when hashing failed.
int hash_item_code(sUser* item);
// Whether the entry is the item's code. An item without a code matches any
// entry; a code still in clear text is compared as it stands.
bool user_code_matches(sUser* item, const char* entry);
bool user_has_code(sUser* item);

// Wrong codes: after CODE_FAILURES_BEFORE_LOCK wrong codes in a row a user is
// locked out for CODE_LOCK_FIRST_MS of system_time, each further wrong code
// doubles it up to CODE_LOCK_LONGEST_MS; a locked user's code is not asked
// at all. A right code ends the count.
constexpr int CODE_FAILURES_BEFORE_LOCK = 3;
constexpr int CODE_LOCK_FIRST_MS = 30000;
constexpr int CODE_LOCK_LONGEST_MS = 900000;
extern const char* const USER_LOCKED_TEXT;
// Milliseconds of lock-out left for the user of that name, 0 when none.
int user_lock_remaining(const char* name);
void note_code_failure(const char* name);
void note_code_success(const char* name);
void clear_code_failures();
// Asks the code of the user of that name in the masked text entry with the
// caption, at most tries times (0: until it is right or cancelled). 1 when
// the right code was given; 0 after Cancel, the tries, a lock-out or when
// the user is gone.
int ask_user_code(const char* name, const char* caption, int tries);

// The idle monitor: the task "Monitor User" logs the user off after 45
// minutes without a key press or mouse move.
constexpr int IDLE_LOG_OFF_MS = 2700000;
int auto_log_off();
void start_user_monitor();

// The Users tab "UserTab": the list of users (a row logs its user on) and
// the log-off button.
// Forgets the Users page: it belongs to the main window that built it, and
// a new main window builds its own.
void forget_users_tab();
void show_users_tab();
int fill_users_grid();
long users_grid_event(const char* text, long code, sUser* item);
