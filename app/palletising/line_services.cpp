/*
 * Keeps the state that the front page and the watchdogs share, with the small services around it.
 * A request goes into a single slot per line, or one for the robots, and later ones wait in a
 * queue behind it until the next_ functions move the oldest forward. The button tables are built
 * from the graphics setup by build_button_tables, which must run before records are looked up, and
 * a record's number is also its row number there. The rest supplies texts, warning questions and
 * the saved variables.
 */
#include "app/palletising/line_services.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cell/app_setup.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/product_selection.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/screens/control_factory.h"
#include "app/robot/robot_cell_items.h"
#include "app/shell/lang_warnings.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "shared/file_copy.h"
#include "shared/lang_text.h"
#include "shared/file_tests.h"
#include "shared/folders.h"
#include "shared/lang_text.h"
#include "shared/ring_buffer.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

// The request in hand for each line, 0 when there is none. The queue is used only while this slot
// is taken, which keeps the requests in order.
int line_dog_request[MAX_PALL_LINES];
int robot_dog_request = 0;
// Belongs to robot_dog_request and is set together with it. It means nothing while the request is
// 0.
int robot_request_index = 0;
int robot_request_word[MAX_ROBOTS];
// Grown with realloc, which may move the block, so no pointer to an entry may be kept across
// build_button_tables.
button_entry* pall_function_buttons = nullptr;
int pall_function_button_count = 0;
button_entry* pall_robot_buttons = nullptr;
int pall_robot_button_count = 0;
button_entry* pall_check_entries = nullptr;
int pall_check_entry_count = 0;
int line_button_page[MAX_PALL_LINES];
int line_override_count[MAX_PALL_LINES];
int32_t wood_extra_z = 0;
int32_t levels_value = 0;
int32_t width_value = 0;
int external_program_active = 0;
sPall_Owner_Hooks pall_owner_hooks;
int robot_map_fresh[MAX_ROBOTS];

namespace {

// Requests behind the waiting one, oldest first; one the same as a request
// already there is not added again.
template <typename Request, int N>
struct Queued_Requests {
  Request items[N];
  int count = 0;
  // False when the queue is full and the request is not kept.
  bool add(const Request& r) {
    // A duplicate counts as accepted, since the waiting one will do the same work.
    for (int i = 0; i < count; i++)
      if (items[i] == r) return true;
    if (count >= N) return false;
    items[count++] = r;
    return true;
  }
  // The oldest, taken out of the queue; false when none waits.
  bool take(Request* r) {
    if (count == 0) return false;
    *r = items[0];
    // Moves the rest one place forward. Copying to a lower address is allowed with overlapping
    // ranges when done from the front, as std::copy does.
    std::copy(items + 1, items + count, items);
    count--;
    return true;
  }
};

struct Robot_Request {
  int request;
  int robot;
  // Compares request and robot together, so the same request for two robots counts as two.
  bool operator==(const Robot_Request&) const = default;
};
// At most one for each kind and robot, so the queue never fills.
constexpr int ROBOT_REQUEST_KINDS = ROBOT_STEP_REMOTE - ROBOT_STEP_GET_DATA + 1;
Queued_Requests<Robot_Request, ROBOT_REQUEST_KINDS * MAX_ROBOTS> queued_robot_requests;
// Eight different requests can wait behind the one in the slot. A further one is refused and
// traced.
Queued_Requests<int, 8> queued_line_requests[MAX_PALL_LINES];

}  // namespace

void post_line_request(int line, int request) {
  // 0 marks a free slot, so it can't be posted as a request.
  if (line < 0 || line >= MAX_PALL_LINES || request == 0) return;
  // With the slot free the request is in hand at once. With 7 in the slot, another 7 is dropped
  // and an 8 goes to the queue.
  if (line_dog_request[line] == 0) {
    line_dog_request[line] = request;
    return;
  }
  if (line_dog_request[line] != request && !queued_line_requests[line].add(request))
    tracef("%s =%d =%d", "Line Request Refused", line + 1, request);
}

// Overwrites the request in hand, so it is to be called only when that request is finished.
void next_line_request(int line) {
  if (line < 0 || line >= MAX_PALL_LINES) return;
  // Stays 0 when nothing waits, which frees the slot.
  int next = 0;
  queued_line_requests[line].take(&next);
  line_dog_request[line] = next;
}

void post_robot_request(int request, int robot) {
  if (request == 0) return;
  if (robot_dog_request == 0) {
    robot_dog_request = request;
    robot_request_index = robot;
    return;
  }
  // Request and robot are joined for the comparison, so a repeat is dropped only when both match
  // the one in hand or one waiting.
  const Robot_Request r{request, robot};
  // Only a kind or robot outside the table can find the queue full.
  if (r != Robot_Request{robot_dog_request, robot_request_index} && !queued_robot_requests.add(r))
    tracef("%s =%d =%d", "Robot Request Refused", request, robot);
}

void next_robot_request() {
  // Starts from the current robot, so an empty queue clears the request and leaves the index as it
  // was.
  Robot_Request next{0, robot_request_index};
  queued_robot_requests.take(&next);
  robot_dog_request = next.request;
  robot_request_index = next.robot;
}

// Drops the requests in hand as well as the waiting ones. Setting the counts to 0 is enough,
// because items beyond the count aren't read.
void clear_watchdog_requests() {
  robot_dog_request = 0;
  queued_robot_requests.count = 0;
  for (int& r : line_dog_request) r = 0;
  for (auto& q : queued_line_requests) q.count = 0;
}

namespace {

// Indexed by line mode, so the order is fixed. Each text is also the key for its translation.
const char* const line_state_texts[LINE_MODES] = {"---", "STOP", "RUN", "INIT_LINE", "LINE IS EMPTY"};

// Grows the table to the rows of the field (never shrinking it, so the
// old block stays valid for nobody to free) and fills it; false when the
// allocation failed.
bool build_entries(int field, int kind, button_entry** table, int* count, int* capacity) {
  const int rows = graphics_rows(field);
  if (rows > *capacity) {
    void* grown = std::realloc(*table, sizeof(button_entry) * static_cast<size_t>(rows));
    // On failure the old block, its count and its capacity are untouched, and the table can still
    // be used.
    if (grown == nullptr) return false;
    *table = static_cast<button_entry*>(grown);
    *capacity = rows;
  }
  *count = rows;
  for (int r = 0; r < rows; r++) {
    const sBLine* row = graphics_row(field, r);
    button_entry& b = (*table)[r];
    // Blanked first, so a row without a function keeps its place and record numbers still match
    // row numbers.
    b = button_entry{};
    const char* caption = bline_cell(row, field == GRAPHICS_FIELD_CHECKS ? CHECK_COL_CAPTION : BUTTON_COL_CAPTION);
    if (field == GRAPHICS_FIELD_CHECKS) {
      // A check has no function column here, so its caption serves as both.
      b = button_entry{caption, caption, 0, static_cast<int16_t>(r)};
      continue;
    }
    const char* function = bline_cell(row, BUTTON_COL_FUNCTION);
    if (function[0] == 0) continue;
    b = button_entry{function, caption, static_cast<int16_t>(kind), static_cast<int16_t>(r)};
    tracef("%s =%d %s", "GOT BUTTO", r, function);
  }
  return true;
}

// Kept apart from the counts: after 12 rows, then 5, a table of 10 fits the old block without a
// new allocation.
int function_capacity = 0, robot_capacity = 0, check_capacity = 0;

int at_least_one(int field) {
  // atoi gives 0 for blank or non-numeric text, which the next line raises to 1.
  const int n = atoi(item_field_value(&pall_graphics_item, field));
  return n < 1 ? 1 : n;
}

}  // namespace

// Looks at the first robot alone and answers for all of them. Both the type and the switch must
// match, and a missing field means not held.
bool robot_writes_held() {
  if (num_robot_items < 1) return false;
  const char* type = get_item_field_value(&robot_items[0], "rob_Type:", 0);
  const char* hold = get_item_field_value(&robot_items[0], "Hold_Write:", 0);
  return type && strings_compare(type, "Motoman") && hold && is_switch_on(hold);
}

const char* line_mode_text(int mode) {
  if (mode < 0 || mode >= LINE_MODES) return "";
  const char* t = toto("PALL", line_state_texts[mode]).text;
  // Falls back to the built-in text when the language has no translation.
  return t && t[0] ? t : line_state_texts[mode];
}

int graphics_rows(int field) {
  s1P* slot = item_slot(&pall_graphics_item, field);
  // A missing slot counts as no rows, so loops over the table simply don't run.
  return slot ? table_row_count(slot) : 0;
}

sBLine* graphics_row(int field, int r) {
  s1P* slot = item_slot(&pall_graphics_item, field);
  return slot ? table_row(slot, r) : nullptr;
}

int build_button_tables() {
  trace_label("XXX BUTTONS");
  tracef("%s =%d", "Num_Line_Func_Buttons", graphics_rows(GRAPHICS_FIELD_FUNCTION_BUTTONS));
  // The chain stops at the first failure, and the tables after it keep their earlier contents.
  if (!build_entries(GRAPHICS_FIELD_FUNCTION_BUTTONS, BUTTON_KIND_FUNCTION, &pall_function_buttons,
                     &pall_function_button_count, &function_capacity) ||
      !build_entries(GRAPHICS_FIELD_ROBOT_BUTTONS, BUTTON_KIND_ROBOT, &pall_robot_buttons, &pall_robot_button_count,
                     &robot_capacity) ||
      !build_entries(GRAPHICS_FIELD_CHECKS, 0, &pall_check_entries, &pall_check_entry_count, &check_capacity))
    return -1;
  return 0;
}

sBLine* function_button_row(int record) {
  // The record is checked against the table as last built, while the row itself is read from the
  // setup as it is now.
  if (record < 0 || record >= pall_function_button_count) return nullptr;
  return graphics_row(GRAPHICS_FIELD_FUNCTION_BUTTONS, record);
}

sBLine* robot_button_row(int record) {
  if (record < 0 || record >= pall_robot_button_count) return nullptr;
  return graphics_row(GRAPHICS_FIELD_ROBOT_BUTTONS, record);
}

int line_function_button_count() {
  // For example, 4 buttons in 2 rows give 8. Two blank fields give 1.
  return at_least_one(GRAPHICS_FIELD_BUTTONS_ON_A_LINE) * at_least_one(GRAPHICS_FIELD_LINES_OF_BUTTONS);
}

int ask_warnings(const char* name) {
  trace_pair("Ask Verification", name);
  char folder[TEXT_SIZE];
  format_text(folder, sizeof folder, "%s/%s/warnings/%s", LANG_DIRECTORY, Plint_Lang.Name, name ? name : "");
  // The listing's buffer is overwritten by the next call: the names are
  // taken first, then asked.
  constexpr int MAX_WARNINGS = 50;
  // Static, so the names are shared by all calls, and a call made while questions are still being
  // asked would replace them.
  static char files[MAX_WARNINGS][TEXT_SIZE];
  int n = 0;
  // The last argument is 0 to start the listing and 1 to continue it. Names beyond the fiftieth
  // aren't asked.
  for (char* f = get_a_file_fn(folder, "*.txt", 0); f && n < MAX_WARNINGS; f = get_a_file_fn(folder, "*.txt", 1))
    str_set(files[n++], f, TEXT_SIZE);
  for (int i = 0; i < n; i++) {
    const int answer = ask_check_file(files[i]);
    trace_pair("MUST ASK", files[i]);
    // The first answer other than 0 ends the questions and is handed to the caller. 0 means that
    // every question gave 0, or that there were none.
    if (answer != 0) return answer;
  }
  return 0;
}

const char* camera_title(int camera) {
  // The next call overwrites this buffer, so a caller that needs two titles must copy the first.
  static char title[64];
  // The language's word for "camera" ("PALL" text "Camera_Word"), the
  // cell's Hebrew word where the language has none.
  const sLangText word = toto("PALL", "Camera_Word");
  // A text equal to its own key is treated as untranslated. Cameras count from 0 here and from 1
  // on screen, so camera 0 is shown as 1.
  const bool known = word.status == 0 && word.text && word.text[0] && strcmp(word.text, "Camera_Word") != 0;
  format_text(title, sizeof title, "%s %d", known ? word.text : "מצלמה", camera + 1);
  return title;
}

int write_misc_vars() {
  char folder[TEXT_SIZE];
  make_misc_vars_dir(folder);
  if (!dir_exist_qn(folder)) mkdir(folder, 0777);
  char path[TEXT_SIZE];
  format_text(path, sizeof path, "%s/Misc_Vars.txt", folder);
  // Opening for writing empties the file, so both variables are written each time, even when just
  // one has changed.
  FILE* f = fopen(path, "w");
  if (f == nullptr) {
    trace_pair("Couldnt write", path);
    return -1;
  }
  fprintf(f, "%s:%d\n", "Wood_Extra_Z", wood_extra_z);
  fprintf(f, "%s:%d\n", "External_Program_Active", external_program_active);
  fclose(f);
  return 0;
}

void declare_line_content(int line, const char* function) {
  // Passes the line and the function name on to the hook's owner and does nothing to the line
  // itself.
  hook_call(pall_owner_hooks.declare_line_content, "declare_line_content", line, function);
}



