#include "app/store/users.h"

#include <sodium.h>

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "app/screens/panel_arrangement.h"
#include "app/screens/screens.h"
#include "app/shell/dialogs.h"
#include "app/shell/message_line.h"
#include "app/store/operator_change.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/host_callbacks.h"
#include "shared/item_file.h"
#include "shared/lang_text.h"
#include "shared/periodic_tasks.h"
#include "shared/ring_buffer.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"
#include "shared/user_activity.h"

const char* const user_type_names[NUM_USER_LEVELS] = {"Operator", "Site Technician", "Site Engineer",
                                                       "System Integrator", "System Developer"};

const char* const USER_LOCKED_TEXT = "User Locked - Too Many Wrong Codes";

unsigned long long code_hash_ops_limit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
size_t code_hash_mem_limit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

namespace {

// Every hashed code begins with the tag of its algorithm; the rest carries
// the parameters, the salt and the digest.
constexpr char CODE_HASH_MARKER[] = "$argon2id$";

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The length of the text without its trailing blanks and tabs.
size_t cut_length(const char* text) {
  size_t n = strnlen(text, SLOT_VALUE_SIZE);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) n--;
  return n;
}

void wipe(char* text, size_t size) { sodium_memzero(text, size); }

// Wrong codes in a row per user, and the lock-out that follows them. Only
// names of existing users get an entry; a full table reuses an entry whose
// lock-out is over.
struct sCode_Failures {
  char name[ITEM_TEXT_SIZE];
  int failures;
  int locked_at;  // system_time when the lock-out began
  int locked_ms;  // 0: not locked
};
constexpr int MAX_FAILURE_ENTRIES = 64;
sCode_Failures code_failures[MAX_FAILURE_ENTRIES];

bool lock_over(const sCode_Failures& f) {
  // Unsigned difference, so the clock's wrap-around does not matter.
  return f.locked_ms == 0 ||
         static_cast<unsigned>(system_time) - static_cast<unsigned>(f.locked_at) >=
             static_cast<unsigned>(f.locked_ms);
}

sCode_Failures* failure_entry(const char* name, bool make) {
  sCode_Failures* reusable = nullptr;
  for (sCode_Failures& f : code_failures) {
    if (f.name[0] && strcasecmp(f.name, name) == 0) return &f;
    if (!reusable && (f.name[0] == 0 || (lock_over(f) && f.locked_ms))) reusable = &f;
  }
  if (!make || !reusable) return nullptr;
  *reusable = sCode_Failures{};
  str_set(reusable->name, name, ITEM_TEXT_SIZE);
  return reusable;
}

int lock_time_after(int failures) {
  if (failures < CODE_FAILURES_BEFORE_LOCK) return 0;
  long long ms = CODE_LOCK_FIRST_MS;
  for (int i = CODE_FAILURES_BEFORE_LOCK; i < failures && ms < CODE_LOCK_LONGEST_MS; i++) ms *= 2;
  return static_cast<int>(ms < CODE_LOCK_LONGEST_MS ? ms : CODE_LOCK_LONGEST_MS);
}

// Old type names of items written before the five types were named so.
void migrate_type(sUser* item) {
  if (item->Setup_Version > 1.1738 + 1e-9) return;
  s1P* slot = item_slot(item, OPERATOR_FIELD_TYPE);
  if (slot == nullptr) return;
  if (strings_compare(slot->value, "Manager"))
    str_set(slot->value, "Site Engineer", SLOT_VALUE_SIZE - 1);
  else if (strings_compare(slot->value, "Top"))
    str_set(slot->value, "System Developer", SLOT_VALUE_SIZE - 1);
}

bool monitor_started = false;

// The Users tab: one panel with the grid of users and the log-off button.
sLangText users_grid_captions[1] = {{"Tab", "Tab"}};
sLangText users_button_captions[1] = {{"LOGO", "LOGO"}};
sRow_Def users_rows[2] = {
    {"grid", CTL_ADV_GRID, 1, LAY_PCT_AREA | LAY_FIXED | LAY_NEW_ROW, 90, 99, nullptr, users_grid_captions, 0},
    {"logo", CTL_GLOW_BUTTON, 1, LAY_PCT_AREA | LAY_INSET_90, 3, 10, nullptr, users_button_captions, 0},
};
sPanel_Def users_panel_def = {"", 100, 100, 0, 0, users_rows, 2, users_grid_event};
long users_screen_event(const char*, long, sUser*) { return 0; }
// The screen's margin is 1 percent of the page height.
sScreen users_screen = {"UserTab", nullptr, 0, 1, users_screen_event, "", nullptr};

TAdvStringGrid* users_grid() {
  if (users_screen.panels == nullptr || users_screen.panel_count < 1) return nullptr;
  TControl** row = users_screen.panels[0].row_controls[0];
  return row ? dynamic_cast<TAdvStringGrid*>(row[0]) : nullptr;
}

}  // namespace

int get_user_level(const char* type) {
  if (type == nullptr) return -1;
  for (int level = 0; level < NUM_USER_LEVELS; level++)
    if (strings_compare(type, user_type_names[level])) return level;
  return -1;
}

bool is_hashed_code(const char* value) {
  if (value == nullptr || std::strncmp(value, CODE_HASH_MARKER, sizeof CODE_HASH_MARKER - 1) != 0)
    return false;
  // A clear code that merely begins with the marker is no hash: libsodium
  // must be able to read the parameters, salt and digest out of it.
  if (!sodium_ready()) return false;
  return crypto_pwhash_str_needs_rehash(value, code_hash_ops_limit, code_hash_mem_limit) != -1;
}

int hash_user_code(char* hashed, const char* code) {
  hashed[0] = 0;
  if (!sodium_ready()) return -1;
  char out[crypto_pwhash_STRBYTES];
  const int failed = crypto_pwhash_str(out, code, cut_length(code), code_hash_ops_limit,
                                       code_hash_mem_limit);
  if (failed == 0) str_set(hashed, out, SLOT_VALUE_SIZE);
  wipe(out, sizeof out);
  return failed ? -1 : 0;
}

int hash_item_code(sUser* item) {
  s1P* slot = item_slot(item, OPERATOR_FIELD_CODE);
  if (slot == nullptr || cut_length(slot->value) == 0 || is_hashed_code(slot->value)) return 0;
  char hashed[SLOT_VALUE_SIZE];
  if (hash_user_code(hashed, slot->value) != 0) {
    // The code stays as it is: at load the item is then not written back;
    // a save from the object tab writes it clear and the next load hashes it.
    dll_warn("User Code Not Hashed", item->Name);
    return -1;
  }
  wipe(slot->value, sizeof slot->value);
  str_set(slot->value, hashed, SLOT_VALUE_SIZE);
  return 1;
}

bool user_code_matches(sUser* item, const char* entry) {
  if (item == nullptr) return false;
  const char* stored = item_field_value(item, OPERATOR_FIELD_CODE);
  const size_t stored_length = cut_length(stored);
  if (stored_length == 0) return true;
  const char* typed = entry ? entry : "";
  const size_t typed_length = cut_length(typed);
  if (is_hashed_code(stored))
    return crypto_pwhash_str_verify(stored, typed, typed_length) == 0;
  // A code still in clear text (an item file of an older version that could
  // not be converted) is compared directly, in constant time.
  return typed_length == stored_length && sodium_memcmp(stored, typed, typed_length) == 0;
}

bool user_has_code(sUser* item) {
  return item && cut_length(item_field_value(item, OPERATOR_FIELD_CODE)) > 0;
}

int user_lock_remaining(const char* name) {
  sCode_Failures* f = name ? failure_entry(name, false) : nullptr;
  if (f == nullptr || lock_over(*f)) return 0;
  return f->locked_ms - static_cast<int>(static_cast<unsigned>(system_time) -
                                         static_cast<unsigned>(f->locked_at));
}

void note_code_failure(const char* name) {
  sCode_Failures* f = failure_entry(name, true);
  if (f == nullptr) return;
  f->failures++;
  f->locked_ms = lock_time_after(f->failures);
  f->locked_at = system_time;
  if (f->locked_ms) {
    trace_pair("User Locked", f->name);
    flash_message(USER_LOCKED_TEXT);
  }
}

void note_code_success(const char* name) {
  if (sCode_Failures* f = failure_entry(name, false)) *f = sCode_Failures{};
}

void clear_code_failures() {
  for (sCode_Failures& f : code_failures) f = sCode_Failures{};
}

namespace {
const char* users_text(const char* tag) {
  const char* text = toto("Users", tag).text;
  return text && text[0] ? text : tag;
}
}  // namespace

int ask_user_code(const char* name, const char* caption, int tries) {
  // The dialog runs the main loop, and the group may be reloaded meanwhile:
  // the user is looked up by name again after each entry.
  char wanted[ITEM_TEXT_SIZE];
  str_set(wanted, name ? name : "", ITEM_TEXT_SIZE);
  if (user_lock_remaining(wanted) > 0) {
    trace_pair("User Locked", wanted);
    flash_message(USER_LOCKED_TEXT);
    return 0;
  }
  char entry[SLOT_VALUE_SIZE] = "";
  const char* picture = "../icons/face01.ico";
  // The dialog's title and hint in the current language, both naming the
  // user whose code is asked.
  char title[TEXT_SIZE], hint[TEXT_SIZE];
  format_text(title, sizeof title, "%s - %s", users_text(caption), wanted);
  format_text(hint, sizeof hint, "%s - %s", users_text("Enter User Code"), wanted);
  int answer = 0;
  for (int tried = 0; tries <= 0 || tried < tries; tried++) {
    if (!ask_text(title, picture, hint, entry, 150, '*')) break;
    sUser* user = get_item_by_name(GRP_OPERATORS, wanted);
    if (user == nullptr) break;
    if (user_code_matches(user, entry)) {
      note_code_success(wanted);
      answer = 1;
      break;
    }
    note_code_failure(wanted);
    // The next showing opens empty: a code typed again must not be added
    // to the wrong one still in the field.
    wipe(entry, sizeof entry);
    if (user_lock_remaining(wanted) > 0) break;
    picture = "../icons/face04.ico";
    format_text(hint, sizeof hint, "%s - %s", users_text("Enter VALID User Code"), wanted);
  }
  wipe(entry, sizeof entry);
  // The entry field would keep the last entry for the next showing.
  if (dlog_number) dlog_number->Edit->Text = String("");
  return answer;
}

long Operators_Gui_FN(const char*, long code, sUser* item) {
  if (code == GUI_LOADED && item) {
    migrate_type(item);
    // Codes written in clear text by an older version are hashed and the
    // file is written again, so no clear code stays on the disk.
    if (hash_item_code(item) == 1) Save_Any_Item(Any_Groups[GRP_OPERATORS], item);
  } else if (code == GUI_CALC && item) {
    // A code just typed into the object tab is hashed before the save.
    hash_item_code(item);
  } else if (code == GUI_GROUP_LOADED) {
    start_user_monitor();
  }
  return 0;
}

int log_on_user(const char* name) {
  sUser* user = get_item_by_name(GRP_OPERATORS, name);
  if (user == nullptr) {
    set_operator(nullptr);
    return 0;
  }
  if (!user_has_code(user)) {
    set_operator(user);
    return 0;
  }
  char wanted[ITEM_TEXT_SIZE];
  str_set(wanted, user->Name, ITEM_TEXT_SIZE);
  const int right = ask_user_code(wanted, "Logon User", 0);
  set_operator(right ? get_item_by_name(GRP_OPERATORS, wanted) : nullptr);
  return 0;
}

int auto_log_off() {
  if (operator_item.Name[0] == 0) return 0;
  if (system_time - umove_time > IDLE_LOG_OFF_MS) {
    if (ongo_trace_on) log_debug_line("Auto Log OFF");
    set_operator(nullptr);
  }
  return 0;
}

void start_user_monitor() {
  if (monitor_started) return;
  monitor_started = true;
  prs task{};
  str_set(task.name, "Monitor User", sizeof task.name);
  task.flags = PRANCE_REPLACE;
  task.clock_type = CLOCK_TIME_MS;
  task.period = 60000;
  task.fn = auto_log_off;
  add_any_prance(&SYS_prance, task);
}

void forget_users_tab() {
  forget_screen_with_own_panels(&users_screen);  // its panel table is made by show_users_tab
}

void show_users_tab() {
  if (users_screen.panels) return;  // built once, at start-up
  void* panels = nullptr;
  if (check_jelly("Users", &panels, 10, sizeof(sScreen_Panel)) != 0 || panels == nullptr) return;
  users_screen.panels = static_cast<sScreen_Panel*>(panels);
  users_screen.panels[0].definition = &users_panel_def;
  users_screen.panels[0].flags = LAY_PCT_AREA | LAY_FIXED;
  users_screen.panel_count = 1;
  const int slot = add_screen(&users_screen);
  if (slot < 0) return;
  trace_label("************************");
  trace_number("$$$$XX  Login Tab", slot);
  trace_label("************************");
  if (users_screen.panels[0].panel) users_screen.panels[0].panel->Visible = true;
  fill_users_grid();
}

int fill_users_grid() {
  TAdvStringGrid* grid = users_grid();
  if (grid == nullptr) return 0;
  trace_number("!!!!! Logi Wi", grid->Width);
  trace_number("!!!!! Logi He", grid->Height);
  const int count = num_items_in_group(GRP_OPERATORS);
  grid->FixedCols = 0;
  grid->FixedRows = 0;
  grid->DefaultRowHeight = 30;
  grid->Font.Color = clWhite;
  grid->Font.Size = 14;
  grid->ColCount = 1;
  grid->RowCount = count;
  grid->DefaultColWidth = grid->Width - 20;
  grid->Visible = true;
  for (int i = 0; i < count; i++) {
    const sUser* user = get_item_by_index(GRP_OPERATORS, i);
    grid->Cells[0][i] = String(user ? user->Name : "");
  }
  return 0;
}

long users_grid_event(const char* text, long code, sUser* item) {
  if (code == GUI_BUTTON) {
    trace_pair("Pressed", text ? text : "");
    set_operator(nullptr);
  }
  if (code == GUI_COLOUR_QUERY) return clBlue;
  if (code == GUI_ROW_SELECTED && item) {
    const int row = item->param_slots[0].event_grid_row;
    if (row >= 0 && row < num_items_in_group(GRP_OPERATORS)) {
      trace_number("Row Click", row);
      const sUser* user = get_item_by_index(GRP_OPERATORS, row);
      if (user) {
        char name[ITEM_TEXT_SIZE];
        str_set(name, user->Name, ITEM_TEXT_SIZE);
        log_on_user(name);
      }
    }
  }
  return 0;
}
