// The external product-selection link.
#include "app/plant_io/ext_selection_link.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/plant_io/io_polling.h"
#include "app/plant_io/pall_work_hooks.h"
#include "app/plant_io/telegram_link.h"
#include "app/shell/basics.h"
#include "app/shell/event_log.h"
#include "app/shell/front.h"
#include "app/shell/main_loop.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/lang_text.h"
#include "shared/names.h"
#include "shared/periodic_tasks.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"

ext_selection_link_state ext_selection_link;

namespace {

ext_selection_link_state& X = ext_selection_link;
const sPall_Work_Hooks& H = pall_work_hooks;

// A run reads the line for at most the serial wrapper's 100 ms; a telegram
// without a line end is over once nothing came for 20 ms (two characters'
// time at 1200 baud).
constexpr double EXT_READ_MS = 100;
constexpr double EXT_QUIET_MS = 20;

#define TAG(t) {t, t, nullptr, nullptr, 0, {}}
// Seven names for the steps 0 to 6 of ext_send_step; the count handed to add_active_dog has to
// follow the size of this list.
sLangText ext_state_names[7] = {
    TAG("C_program_auto_send_plan"),        TAG("C_program_auto_is_incoming_empty"),
    TAG("C_program_auto_send_sheriot"),     TAG("C_program_auto_swap_pallet"),
    TAG("C_program_auto_download"),         TAG("C_program_auto_done_one"),
    TAG("C_program_auto_send_completed_ok"),
};
sLangText grid_headers[4] = {TAG("exgc_line"), TAG("exgc_code"), TAG("exgc_validity"),
                             TAG("exgc_download")};
#undef TAG

// Values are fetched by position through the EXT_FIELD_ constants, so moving or inserting a row
// here changes which setting each constant reads. The field count in register_ext_selection_groups
// must match too.
sTitles external_selections_fields[6] = {
    {.key = "Title:", .caption = "Title:"},
    {.key = "Alarm_secs:", .caption = "Alarm_secs:", .type_flags = TYPE_INTEGER},
    {.key = "Check_Len:", .caption = "Check_Len:", .type_flags = TYPE_INTEGER},
    {.key = "code_len:", .caption = "code_len:", .type_flags = TYPE_INTEGER},
    {.key = "Check_mode:", .caption = "Check_mode:"},
    {.key = "Serial:", .caption = "Serial:", .type_flags = TYPE_LINK, .count = GRP_SERIAL},
};
sTitles cond_palls_columns[4] = {
    {.key = "Var.", .caption = "Var."},
    {.key = "Condition.", .caption = "Condition."},
    {.key = "Value.", .caption = "Value."},
    {.key = "Instead:", .caption = "Instead:", .type_flags = TYPE_LINK, .count = GRP_PALLETTE},
};
sTitles cond_palls_fields[1] = {
    {.key = "Ifs:", .caption = "Ifs:", .type_flags = TYPE_TABLE, .options = cond_palls_columns,
     .count = 4},
};

// Clamped to 0 to EXT_MAX_LINES because the result bounds the loops over the per-line codes and
// requests.
int lines() {
  const int n = hook_value(pall_lines_hooks.line_count, "line_count", 0);
  return n < 0 ? 0 : n > EXT_MAX_LINES ? EXT_MAX_LINES : n;
}

// Gives 0 both when no item is loaded and when the field is not a number, so callers treat 0 as
// "not set".
int field_int(int field) {
  return X.item ? std::atoi(item_field_value(X.item, field)) : 0;
}

void alarm(int value) { make_variable("Alarm_External_Selection", 0, value); }

// A request ends by downloaded being set, not by is_new being cleared. Step 4 of ext_send_step
// sets it on success and on failure alike, so a failed request is not taken up again.
bool pending(const ext_selection_request& r) { return r.is_new && !r.downloaded; }

// Start of the line's block of robot variables, with at least 20 per line. With 30 per line, slot
// 2 starts at 30 * 2 + 40 = 100; a setting of 10 is raised to 20 and gives 80.
int window_base(int line) {
  int v = hook_value(H.robot_vars_per_line, "robot_vars_per_line", 0);
  if (v < 20) v = 20;
  const int p = hook_value(H.line_slot, "line_slot", 0, line);
  return v * p + 40;
}

int line_robot(int line) { return hook_value(H.line_robot, "line_robot", 0, line); }

const char* selected_product(int line) {
  const char* p = hook_value(H.line_product, "line_product", nullptr, line);
  return p ? p : "";
}

// Reads the line's 30 network outputs into its flags; 0 on success.
int read_line_outputs(int line, bool flags[30]) {
  // Stamped before the read is tried, so a failed read also waits out the full interval in step 1
  // instead of being repeated at once.
  X.last_read_ms = dog_time;
  if (!hook_available(H.robot_read_network_output, "robot_read_network_output")) return -1;
  unsigned short values[30] = {};
  if (H.robot_read_network_output(line_robot(line), window_base(line), 30, values) != 0) return -1;
  // Reached only after a successful read; on failure the caller's flags keep their former values.
  for (int k = 0; k < 30; k++) flags[k] = values[k] != 0;
  hook_call(H.set_line_output_flags, "set_line_output_flags", line, flags);
  return 0;
}

// Resets the download sequence only. The requests themselves stay, so one still pending is picked
// up again from step 0.
void clear_dog() {
  X.dog = sDog{};
  X.line = 0;
  X.robot = 0;
  X.sent = false;
  X.last_read_ms = 0;
}

void close_port() { serial_port_close(&X.port); }

}  // namespace

void register_ext_selection_groups() {
  if (sAny_Group* g = store_group(GRP_EXTERNAL_SELECTIONS)) {
    g->fields = external_selections_fields;
    g->field_count = 6;
  }
  if (sAny_Group* g = store_group(GRP_COND_PALLS)) {
    g->fields = cond_palls_fields;
    g->field_count = 1;
  }
}

void open_external_selection_link() {
  const char* name = hook_value(H.external_selection_name, "external_selection_name", "");
  if (!name || !name[0] || X.started) return;
  // Set before the lookups, so a missing item or port is not searched for again on a second call;
  // close_external_selection_port resets it.
  X.started = true;
  sUser* item = get_item_by_name(GRP_EXTERNAL_SELECTIONS, name);
  if (item) {
    // The item is copied once: a reload of its group leaves the link as it was.
    static sUser copy;
    copy = *item;
    // The copy is static, so the pointer stays usable after this function returns.
    X.item = repoint_item(&copy);
    sUser* serial = get_item_by_name(GRP_SERIAL, item_field_value(X.item, EXT_FIELD_SERIAL));
    if (serial) {
      sVar status{};
      str_set(status.name, "Exterial_Etc_Com", sizeof status.name);
      const int port = std::atoi(item_field_value(serial, SERIAL_FIELD_PORT));
      if (serial_port_check(port, &status) == 0) {
        serial_port_fill_from_item(serial, &X.port, front ? front->External_VaComm1 : nullptr);
        // The exit function is added only for a port that really opened.
        if (serial_port_open(&X.port) == 0 && X.port.open) add_exit_fn(close_port);
        // Registered even when the port did not open, because it is this task that raises the
        // EXT_ALARM_NOT_OPEN alarm.
        register_plant_task("prance_ext_fn", 1000, prance_ext_fn);
      }
    } else {
      trace_pair("External Selection Serial Not Found", item_field_value(X.item, EXT_FIELD_SERIAL));
    }
  } else {
    trace_pair("External Selection Not Found", name);
  }
  clear_dog();
  // Runs without a port as well; with no request pending its step 0 simply returns.
  add_active_dog(1, "dog_ext_send", &X.dog, ext_send_step, ext_state_names, 7);
  show_external_selection_grid();
}

int prance_ext_fn() {
  poll_external_selection();
  return 0;
}

void poll_external_selection() {
  if (!X.port.open) {
    alarm(EXT_ALARM_NOT_OPEN);
    return;
  }
  X.ticks++;
  // Every waiting character goes to the framer, which ends a telegram at
  // its carriage return or line feed, so telegrams that arrive back to back
  // stay apart. A telegram without a line end is taken once the line has
  // stayed quiet for EXT_QUIET_MS; the run reads for at most EXT_READ_MS.
  bool got = false;
  char message[EXT_MESSAGE_SIZE];
  int n = 0;
  const double start = sys_time_ms();
  // The bound of 5120 passes keeps a sender that never pauses from holding the run for ever.
  for (int i = 0; i < 4 * EXT_MESSAGE_SIZE; i++) {
    const int c = serial_port_read_char(&X.port);
    if (c >= 0) {
      got = true;
      if (ext_selection_add_char(X.framer, static_cast<char>(c), message, n))
        take_external_selection(message, n);
      continue;
    }
    // With nothing gathered there is no telegram to wait for, so the run ends without spending the
    // quiet time.
    if (X.framer.count == 0 && !X.framer.too_long) break;
    const bool more = sys_time_ms() - start < EXT_READ_MS && X.port.port &&
                      X.port.port->WaitForData(EXT_QUIET_MS);
    if (more) continue;
    if (ext_selection_end_quiet(X.framer, message, n)) take_external_selection(message, n);
    break;
  }
  // Any character counts as a sign of life, even one from a telegram that was refused, and puts
  // off the no-data alarm.
  if (got) {
    X.last_rx_ms = dog_time;
    return;
  }
  // A missing or zero setting means 20 seconds. The first 30 runs raise no alarm, which gives the
  // sender time to begin. After that, silence from 100000 to 121000 ms is 21 seconds and raises
  // it.
  int secs = field_int(EXT_FIELD_ALARM_SECS);
  if (secs == 0) secs = 20;
  if (X.ticks > 30 && (dog_time - X.last_rx_ms) / 1000 > secs) alarm(EXT_ALARM_NO_DATA);
}

void take_external_selection(const char* message, int n) {
  const int line_count = lines();
  char codes[EXT_MAX_LINES][EXT_CODE_SIZE] = {};
  int decoded = 0;
  const ext_decode_result r =
      decode_external_selection(message, n, field_int(EXT_FIELD_CHECK_LEN),
                                field_int(EXT_FIELD_CODE_LEN), codes, line_count, decoded);
  if (r == EXT_BAD_CHECKSUM) {
    // A bad checksum in the first 4 runs raises no alarm, as the port may have been opened in the
    // middle of a telegram.
    if (X.ticks > 4) alarm(EXT_ALARM_CHECKSUM);
    return;
  }
  // A telegram with too many or too long fields is only traced; the codes and requests of the last
  // good one remain.
  if (r != EXT_DECODED) return;
  // Uses the same variable as the other alarms, so a good telegram replaces an earlier no-data or
  // checksum value.
  alarm(EXT_ALARM_DATA);
  const bool by_product =
      strings_compare(get_item_field_value(&Plint_Setup_Application, "Use_Products_Selection:", 0),
                      "Yes") == 1;
  for (int i = 0; i < decoded; i++) {
    str_set(X.codes[i], codes[i], EXT_CODE_SIZE);
    tracef("%s[%d] %s", "Code Deciphered", i, X.codes[i]);
    // Without selection by product the codes are only stored and shown in the grid, and no request
    // is made.
    if (!by_product) continue;
    ext_selection_request& q = X.requests[i];
    // A telegram repeating the current product or the last request must not create the request
    // again, or each repeat would be logged and downloaded anew. A code that was refused is
    // therefore judged again only after a different request has taken its place.
    if (!std::strcmp(X.codes[i], selected_product(i)) || !std::strcmp(X.codes[i], q.code)) continue;
    str_set(q.code, X.codes[i], EXT_CODE_SIZE);
    q.is_new = true;
    q.result = validate_product_request(i, q.code);
    tracef("%s[%d] %s", "nEW rEQ", i, q.code);
    char text[200];
    format_text(text, sizeof text, "[%s Request] Last Batch %s ", q.result == 0 ? "Valid" : "Invalid",
                selected_product(i));
    log_event_value(2, q.code, i, "New Request", text);
    q.valid = q.result == 0;
    q.downloaded = false;
  }
  show_external_selection_grid();
}

// Returns 0 when the product may run on the line, 2 when the product or its pattern name is
// missing, and otherwise the result of validate_pattern_request: 3 for an unknown pattern, 4 for a
// line or source that is not allowed.
int validate_product_request(int line, const char* name) {
  if (!get_item_by_name(GRP_PRODUCT, name)) return 2;
  const char* pattern = hook_value(H.product_pattern, "product_pattern", nullptr, name, line);
  if (!pattern || !pattern[0]) return 2;
  return validate_pattern_request(line, pattern);
}

namespace {

// True when some comma-separated entry minus 1 is the value; an empty list
// allows every value.
bool listed(const char* list, int value) {
  // Entries count from 1 while values count from 0: "1,3" accepts the values 0 and 2 but not 1.
  if (!list || !list[0]) return true;
  for (const auto& word : split_words(list, ','))
    if (std::atoi(std::string(word).c_str()) - 1 == value) return true;
  return false;
}

}  // namespace

int validate_pattern_request(int line, const char* name) {
  sUser* pattern = get_item_by_name(GRP_PALLETTE, name);
  if (!pattern) return 3;
  // The fallback of -2 matches no entry of 1 or more, so an unknown source is refused wherever the
  // pattern restricts sources.
  const int source = hook_value(H.source_to_pall_line, "source_to_pall_line", -2, line);
  if (!listed(get_item_field_value(pattern, "On_Lines:", 0), line)) return 4;
  if (!listed(get_item_field_value(pattern, "Produce_Lines:", 0), source)) return 4;
  S0buffer* rows = item_table_rows(pattern, "Only_On:");
  const int n = rows ? num_in_buffer(rows) : 0;
  if (n > 0) {
    bool found = false;
    for (int r = 0; r < n && !found; r++) {
      const auto* row = static_cast<const sBLine*>(position_in_buffer(rows, r));
      const int pal = static_cast<int>(std::strtol(bline_cell(row, 0), nullptr, 16)) - 1;
      const int in = static_cast<int>(std::strtol(bline_cell(row, 1), nullptr, 16)) - 1;
      found = pal == line && in == source;
    }
    if (!found) return 4;
  }
  return 0;
}

// The remembered value changes only after the robot has accepted the write, so request_input does
// not run ahead of what was sent. Returns -1 for a line out of range, a missing hook or a failed
// write.
int write_network_input_remember(int line, int value) {
  if (line < 0 || line >= EXT_MAX_LINES || !hook_available(H.robot_write_network_input, "robot_write_network_input"))
    return -1;
  unsigned short v = static_cast<unsigned short>(value);
  if (H.robot_write_network_input(line_robot(line), window_base(line) + 1, 1, &v) != 0) return -1;
  hook_call(H.set_line_network_input, "set_line_network_input", line, value);
  X.requests[line].request_input = value != 0;
  return 0;
}

// Handles one line at a time: step 0 announces requests and picks a line, steps 1 to 3 exchange
// signals with its robot, step 4 changes the product and step 5 switches the line on again. A
// failed robot read or write leaves the step as it is, so the next call tries again.
long ext_send_step(sDog* dog) {
  const int line_count = lines();
  switch (dog->step) {
    case 0: {
      if (!hook_value(H.external_selection_on, "external_selection_on", false)) return 0;
      // The input is raised for inactive lines too. One failed write ends the call, so no download
      // begins until the robot of each pending line has been told.
      for (int l = 0; l < line_count; l++)
        if (pending(X.requests[l]) && write_network_input_remember(l, 1) != 0) return 0;
      // The lowest active line goes first; the others stay pending and get their turn when the
      // sequence is back at step 0.
      for (int l = 0; l < line_count; l++) {
        if (!pending(X.requests[l])) continue;
        if (!hook_value(pall_lines_hooks.line_active, "line_active", 0, l)) continue;
        X.line = l;
        X.robot = line_robot(l);
        X.sent = false;
        dog->step = 1;
        return ext_send_step(dog);
      }
      return 0;
    }
    case 1: {
      // Reads the robot at most once in 10 seconds. Since last_read_ms is shared by all lines, a
      // line picked soon after another was read waits for the remainder.
      if (std::fabs(dog_time - X.last_read_ms) < 10000) return 0;
      if (read_line_outputs(X.line, X.out_flags) != 0) return 0;
      // Flag 1 clear lets the sequence go on. While it is set, the write of step 2 is made once,
      // and sent then keeps this step just waiting for the flag to drop.
      if (!X.out_flags[1]) dog->step = 3;
      else if (!X.sent) dog->step = 2;
      return 0;
    }
    case 2:
      if (hook_value(H.robot_write_b, "robot_write_b", -1, X.robot, window_base(X.line) + 1, 1) == 0) {
        X.sent = true;
        dog->step = 1;
      }
      return 0;
    case 3: {
      // Output flag 4 as read with the others in state 1.
      if (!X.out_flags[4]) {
        dog->step = 4;
        return ext_send_step(dog);
      }
      // Step 4 is entered only once this write has succeeded, because it goes on to change the
      // line's product.
      if (hook_value(H.robot_write_d, "robot_write_d", -1, X.robot, window_base(X.line) + 1, 4) == 0) dog->step = 4;
      return 0;
    }
    case 4: {
      ext_selection_request& q = X.requests[X.line];
      // A request that failed validation is dropped here without touching the line, and marking it
      // downloaded keeps step 0 from choosing it again.
      if (!q.valid) {
        q.downloaded = true;
        dog->step = 0;
        return 0;
      }
      // A line its robot did not switch off takes no other product: the
      // robot would go on with the old job on the new product's boxes.
      const bool off = hook_value(H.set_line_active, "set_line_active", 0, X.line, 0) == 0;
      const bool selected =
          off && hook_value(H.select_line_product, "select_line_product", -1, X.line, q.code) == 0;
      log_event_value(3, q.code, X.line, "Download", selected ? "OK" : "Fail");
      if (!selected) {
        q.downloaded = true;
        q.download_failed = true;
        q.download_ok = false;
        dog->step = 0;
        // Goes straight on to the next pending line. The recursion ends because this request is no
        // longer pending and step 1 returns without calling further.
        return ext_send_step(dog);
      }
      q.downloaded = true;
      q.download_ok = hook_value(H.init_pall_line, "init_pall_line", -1, X.line) == 0;
      q.download_failed = !q.download_ok;
      if (q.download_ok) {
        // Withdraws the signal raised in step 0, once the line has been initialised for the new
        // product.
        write_network_input_remember(X.line, 0);
        hook_call(H.show_line_info_text, "show_line_info_text", X.line, q.code);
      }
      dog->step = 5;
      return 0;
    }
    case 5: {
      show_external_selection_grid();
      // A line whose initialisation failed stays off: its robot holds no
      // job of the product chosen, and the line waits for another.
      const ext_selection_request& q = X.requests[X.line];
      if (q.download_ok) hook_value(H.set_line_active, "set_line_active", 0, X.line, 1);
      dog->step = 0;
      return 0;
    }
    case 6:
      return 0;
    default:
      trace_label("GOT TO BAD VAL");
      return 0;
  }
}

void show_external_selection_grid() {
  TStringGrid* grid = hook_value(H.external_selection_grid, "external_selection_grid", nullptr);
  if (!grid) return;
  const int line_count = lines();
  // Layout and headings are set on the first call only; later calls just refill the cells.
  if (!X.grid_built) {
    X.grid_built = true;
    grid->RowCount = line_count + 1;
    if (!std::strcmp(item_field_value(&Plint_Lang, 0), "RTL")) grid->BiDiMode = bdRightToLeft;
    grid->Font.Size = 8;
    grid->FixedRows = 1;
    grid->FixedCols = 0;
    grid->ColCount = 4;
    grid->DefaultRowHeight = 30;
    const int width = static_cast<int>(grid->Width) - 20;
    const int percents[4] = {20, 35, 20, 20};
    // The shares add up to 95 percent of the width less 20: a grid 420 wide gets columns of 80,
    // 140, 80 and 80.
    for (int c = 0; c < 4; c++) grid->ColWidths[c] = width * percents[c] / 100;
    toto_list("external_s", grid_headers, 4);
    for (int c = 0; c < 4; c++) grid->Cells[c][0] = grid_headers[c].text ? grid_headers[c].text : "";
  }
  for (int l = 0; l < line_count; l++) {
    const ext_selection_request& q = X.requests[l];
    const char* title = hook_value(H.line_title, "line_title", nullptr, l);
    grid->Cells[0][l + 1] = title ? title : "";
    grid->Cells[1][l + 1] = X.codes[l];
    // The first text means that a definition is lacking, the second that the request is
    // acceptable.
    grid->Cells[2][l + 1] = q.result != 0 ? "מחוסר הגדרה" : "מקובל";
    // In order the texts mean not yet, download, and download failed; the result is looked at only
    // once the request is marked downloaded.
    grid->Cells[3][l + 1] = !q.downloaded ? "עדיין לא" : q.download_ok ? "הורדה" : "הורדה נכשלה";
  }
}

// Supplies the choices of the "Var." column: entry 0 is the only one, and returning 0 for any
// later number ends the list.
long Cond_Palls_Gui_FN(const char* text, long code, sUser*) {
  if (code != GUI_COMBO_ITEM || !text || std::strcmp(text, "Var.") != 0) return 0;
  if (Dynamic_Combo_Num != 0) return 0;
  str_set(Dynamic_Combo_Item, "Palletising_Line", TEXT_SIZE);
  return 1;
}

// The port has to be closed before the state is reset, since the reset discards the port data
// needed to close it. Afterwards open_external_selection_link can run again.
void close_external_selection_port() {
  close_port();
  if (X.dog.active) X.dog.active = 0;
  X = ext_selection_link_state{};
}
