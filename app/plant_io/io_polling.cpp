/*
 * Moves bits between named variables and the I/O device's output and input images. Start-up copies
 * the device item, sizes the images and opens the board, then turns the link tables into two
 * buffers of ready-to-use links; a periodic task does the rest. Each pass first publishes the
 * status word, then fills the output image from links and blocks before the one device write, and
 * handles the inputs last. Blocks are looked up by name on each pass, while links keep the
 * variable pointer found when their buffer was filled, so a changed link table takes effect only
 * after a rebuild. Without a copied device item the block, status and rebuild steps return at
 * once.
 */
#include "app/plant_io/io_polling.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/plant_io/io_board.h"
#include "app/plant_io/io_display.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/item_file.h"
#include "shared/library_trace.h"
#include "shared/names.h"
#include "shared/periodic_tasks.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"

// Index 0 holds input links and index 1 output links. wake_up_io_bord allocates their storage, and
// rebuild_bit_links does nothing while data is null.
S0buffer bit_links[2] = {heap_buffer("Bit_io", sizeof(bit_link), BIT_LINKS_CAPACITY),
                         heap_buffer("Bit_io", sizeof(bit_link), BIT_LINKS_CAPACITY)};
sPall_Lines_Hooks pall_lines_hooks;

namespace {

constexpr int SETUP_FIELD_POLLING_MS = 6;
// Columns of "dev_in_list:" / "dev_ot_list:" and of the bit-link tables.
constexpr int BLOCK_COL_BIT_INDEX = 0;
// Column 1 is skipped because the width comes from the Names entries, not from the row.
constexpr int BLOCK_COL_VARS = 2;
// The order is the column order of the link tables, since fill_ring uses these values as cell
// numbers.
enum { LINK_LABEL, LINK_PORT, LINK_PORT_BIT, LINK_VAR, LINK_INDEX, LINK_VAR_BIT, LINK_ANY, LINK_INVERT };

// Both pointers are borrowed from the registering code and must outlive their use here; the count
// is read through its pointer, so later changes to it are seen.
const sUser* robots = nullptr;
const int* robot_count = nullptr;

// The rotating line status word.
int u_state[3][3];
double rev_delay_ms = 0;
double rev_last_ms = 0;
int rev_line = 0;
// Set once the status word's settings have been parsed, so the text is not parsed again on each
// poll.
bool rev_read = false;

bool has_device() { return io_device_item.Name[0] != 0; }

// Returns the item's own row buffer, not a copy, or null when the item has no slot for the field.
S0buffer* device_rows(int field) {
  s1P* slot = item_slot(&io_device_item, field);
  return slot ? &slot->blines : nullptr;
}

int row_count(int field) {
  S0buffer* rows = device_rows(field);
  return rows ? num_in_buffer(rows) : 0;
}

// Calls fn(variable name, unit k, first image bit, width) for every unit of
// every Names entry of every row of a block table.
template <typename Fn>
void for_each_block_unit(int field, Fn fn) {
  S0buffer* rows = device_rows(field);
  int n = rows ? num_in_buffer(rows) : 0;
  for (int r = 0; r < n; r++) {
    auto* row = static_cast<const sBLine*>(position_in_buffer(rows, r));
    // The row gives the first image bit of the whole Names list; each entry's own bit index is
    // added to it.
    int base = atoi(bline_cell(row, BLOCK_COL_BIT_INDEX));
    sUser* names = get_item_by_name(GRP_NAMES, bline_cell(row, BLOCK_COL_VARS));
    S0buffer* list = names ? item_table_rows(names, "nm_list:") : nullptr;
    int m = list ? num_in_buffer(list) : 0;
    for (int e = 0; e < m; e++) {
      auto* entry = static_cast<const sBLine*>(position_in_buffer(list, e));
      const char* name = bline_cell(entry, NAME_COL_NAME);
      int units = atoi(bline_cell(entry, NAME_COL_UNITS));
      int width = atoi(bline_cell(entry, NAME_COL_BITS));
      int offset = atoi(bline_cell(entry, NAME_COL_BIT_INDEX));
      // An entry without a name or with zero width maps to no bits.
      if (!name[0] || width == 0) continue;
      // Units lie side by side: with base 8, offset 2 and width 4, unit 0 starts at bit 10 and
      // unit 1 at bit 14.
      for (int k = 0; k < units; k++) fn(name, k, base + offset + k * width, width);
    }
  }
}

// Empties the buffer first, so a rebuild replaces the old links instead of adding to them.
void fill_ring(S0buffer* ring, int field) {
  ring->count = 0;
  ring->write_index = 0;
  S0buffer* rows = device_rows(field);
  int n = rows ? num_in_buffer(rows) : 0;
  for (int r = 0; r < n; r++) {
    auto* row = static_cast<const sBLine*>(position_in_buffer(rows, r));
    bit_link link{};
    const char* port_text = bline_cell(row, LINK_PORT);
    const char* open = std::strchr(port_text, '(');
    // The port number is the hexadecimal text after the bracket, the form PC_Cards_Gui_FN offers
    // in its list: "(a) Left" gives port 10. Text without a bracket gives port 0.
    link.port = open ? static_cast<int>(std::strtol(open + 1, nullptr, 16)) : 0;
    str_set(link.port_text, port_text, sizeof link.port_text);
    str_set(link.label, bline_cell(row, LINK_LABEL), sizeof link.label);
    link.port_bit = atoi(bline_cell(row, LINK_PORT_BIT));
    link.invert = is_yes_text(bline_cell(row, LINK_INVERT));
    link.any_bit = is_yes_text(bline_cell(row, LINK_ANY));
    // The variable is resolved once here. If the lookup gives null, the link is still stored and
    // both link passes skip it.
    link.variable = get_pnt_variable(bline_cell(row, LINK_VAR), atoi(bline_cell(row, LINK_INDEX)));
    link.variable_bit = atoi(bline_cell(row, LINK_VAR_BIT));
    // Rows beyond the buffer's capacity are left out.
    if (num_in_buffer(ring) < ring->capacity) add_to_buffer(ring, &link);
    if (ongo_trace_on) {
      log_debug_line("$$$$$$$$$$$$$$$$$$$$$$$");
      dll_trace_text("Adding to list", bline_cell(row, LINK_VAR));
      log_debug_line("$$$$$$$$$$$$$$$$$$$$$$$");
    }
  }
}

bit_link* link_at(int ring, int i) {
  return static_cast<bit_link*>(position_in_buffer(&bit_links[ring], i));
}

// An item of version 2.5 or lower keeps its blocks in the tables "in_list;"
// and "ot_list;" of its file; they move to "dev_in_list:" and "dev_ot_list:".
int copy_old_table(FILE* file, const char* old_key, sUser* item, int field) {
  s1P* slot = item_slot(item, field);
  if (!slot) return 0;
  int copied = 0;
  char line[TEXT_SIZE];
  // Both tables are searched in the same open file, so each search starts again from the top,
  // whatever their order.
  std::rewind(file);
  bool in_table = false;
  int dashes = 0;
  while (std::fgets(line, sizeof line, file)) {
    rtrail(line);
    if (!in_table) {
      if (std::strncmp(line, old_key, std::strlen(old_key)) == 0) {
        in_table = true;
        dashes = 0;
      }
      continue;
    }
    if (line[0] == '-') {
      // The second line that starts with a dash ends the table; the first one is only passed over.
      if (++dashes >= 2) break;
      continue;
    }
    // Cells are separated by '|': "Bit_Index. | Bits. | Vars. |".
    sBLine row;
    zero_bline(&row);
    char* p = line;
    for (int cell = 0; cell < 3; cell++) {
      // The line is cut in place at each bar and the cell trimmed on both sides, so " 8 | 16 |
      // Grip |" gives "8", "16" and "Grip".
      char* bar = std::strchr(p, '|');
      if (bar) *bar = 0;
      while (*p == ' ' || *p == '\t') p++;
      char text[TEXT_SIZE];
      str_set(text, p, sizeof text);
      rtrail(text);
      add_twig_to_bline(&row, cell, text);
      if (!bar) break;
      p = bar + 1;
    }
    add_bline(slot, &row);
    copied++;
  }
  return copied;
}

// Takes the old tables from the item's file on disk and adds their rows to the item in memory.
// Without a group, a file name or a readable file the item stays as it is.
void redo_old_version(sUser* item) {
  if (ongo_trace_on) {
    std::snprintf(guse, TEXT_SIZE, "%s =%6.8f", "Redoing Ver", item->Setup_Version);
    log_debug_line(guse);
  }
  sAny_Group* group = store_group(13);
  if (!group || !item->file_name[0]) return;
  char path[TEXT_SIZE];
  make_full_item_path(path, group, item);
  add_string(path, "/", sizeof path);
  add_string(path, item->file_name, sizeof path);
  FILE* file = std::fopen(path, "r");
  if (!file) return;
  int copied = copy_old_table(file, "in_list;", item, CARD_DEV_IN_LIST);
  copied += copy_old_table(file, "ot_list;", item, CARD_DEV_OT_LIST);
  std::fclose(file);
  // Saved with the program's version, so the tables move once; an item
  // without old tables is left as its file has it.
  if (copied > 0) Save_Any_Item(group, item);
}

}  // namespace

bool is_yes_text(const char* text) {
  // Null and other texts, "1" included, count as no.
  return text && (!strcasecmp(text, "Yes") || !strcasecmp(text, "On") || !strcasecmp(text, "True"));
}

void set_application_robots(const sUser* items, const int* count) {
  robots = items;
  robot_count = count;
}

int application_robot_count() { return robot_count ? *robot_count : 0; }

// Returns the first match when names repeat, ignoring case; before the robots are registered the
// result is -1 too.
int find_item_by_name(const char* name) {
  if (!robots || !robot_count || !name) return -1;
  for (int i = 0; i < *robot_count; i++)
    if (!strcasecmp(robots[i].Name, name)) return i;
  return -1;
}

void wake_up_io_bord() {
  if (copy_io_device_item()) {
    // The images get their sizes from the item before the board is opened.
    io_image_size(&io_inputs, atoi(item_field_value(&io_device_item, CARD_INPUTS)));
    io_image_size(&io_outputs, atoi(item_field_value(&io_device_item, CARD_OUTPUTS)));
    open_io_board();
    // The port directions are read but no device needs them applied.
    if (is_yes_text(item_field_value(&io_device_item, CARD_CONFIG_PORTS))) row_count(CARD_PORT_LIST);
  }
  // The buffers are made even without a device, and must exist before rebuild_bit_links, which
  // returns early while they have no storage.
  for (int ring = 0; ring < 2; ring++) {
    bit_links[ring] = heap_buffer("Bit_io", sizeof(bit_link), BIT_LINKS_CAPACITY);
    dll_trace_int("ALLOK ", ring);
    allocate_buffer(&bit_links[ring]);
    bit_links[ring].count = 0;
    bit_links[ring].write_index = 0;
  }
  rebuild_bit_links();
  // Without a device there is nothing to show, so the tab is not made.
  if (has_device()) open_show_io_tab();
}

void rebuild_bit_links() {
  if (!has_device() || bit_links[0].capacity != BIT_LINKS_CAPACITY || !bit_links[0].data) return;
  fill_ring(&bit_links[0], CARD_DEV_JET_IN_LIST);
  fill_ring(&bit_links[1], CARD_DEV_JET_OT_LIST);
}

int poll_io_period() {
  int period = atoi(item_field_value(&Plint_Setup, SETUP_FIELD_POLLING_MS));
  // An empty or non-numeric setting reads as 0 and so gives 50 ms; 20 also gives 50, and 200 stays
  // 200.
  return period < MIN_POLL_IO_MS ? MIN_POLL_IO_MS : period;
}

void poll_io_Initiate() {
  if (!has_device()) return;
  prs task{};
  str_set(task.name, "poll_io", sizeof task.name);
  task.flags = 0;
  task.clock_type = CLOCK_TIME_MS;
  // The period is worked out once, when the task is registered; a later change of the setting does
  // not reach this task by itself.
  task.period = poll_io_period();
  task.fn = poll_io_task;
  add_any_prance(&SYS_prance, task);
}

// The order matters: output links only change the image, so they run before
// update_outputs_from_variables writes it to the device. Input links only look at the input image,
// so they come after the step that reads the device.
int poll_io_task() {
  publish_rev_pall_info();
  if (num_in_buffer(&bit_links[1]) > 0) jet_update_outputs_as_per_variables();
  update_outputs_from_variables();
  update_variables_from_inputs();
  if (num_in_buffer(&bit_links[0]) > 0) jet_update_variables_from_inputs();
  return 0;
}

void jet_update_outputs_as_per_variables() {
  // Traced only on a pass that changes an output: on every poll of an idle
  // cell the line said nothing and pushed the cell's own lines out.
  bool traced = false;
  int n = num_in_buffer(&bit_links[1]);
  for (int i = 0; i < n; i++) {
    bit_link* link = link_at(1, i);
    if (!link || !link->variable) continue;
    double value = link->variable->value;
    // Takes one bit of the whole-number part: value 5 with variable bit 2 gives 1, with bit 1
    // gives 0. The mask keeps the shift count within 0 to 31.
    int v = (static_cast<int>(value) >> (link->variable_bit & 31)) & 1;
    int before = v;
    if (link->invert) v = 1 - v;
    // This replaces the result above, so an any-bit link ignores both its bit number and its
    // invert flag: value 5 gives 1, value 0 gives 0.
    if (link->any_bit) v = value != 0.0 ? 1 : 0;
    // Ports are 8 bits wide in the image, so port 2, bit 3 is image bit 19.
    int bit = link->port * 8 + link->port_bit;
    // The link's own lines only when its output changes: written on every
    // cycle they would cost the tick more than the whole poll.
    bool changes = io_image_get_bit(&io_outputs, bit) != v;
    // The comparison with the old bit has to come before this, because afterwards the image
    // already holds the new value.
    io_image_set_bit(&io_outputs, bit, v);
    if (ongo_trace_on && changes) {
      if (!traced) dll_trace_int("jet_update_outputs_as_per_variables", 0);
      traced = true;
      dll_trace_int("jet_update_outputs_as_per_variables x", i);
      dll_trace_text("bog", link->variable->name);
      dll_trace_int("vlg", static_cast<int>(value));
      dll_trace_int("oval", before);
      dll_trace_int("ovax", v);
      dll_trace_int("vals", io_outputs.current[0] + 256 * io_outputs.current[1]);
    }
  }
}

void update_outputs_from_variables() {
  if (!has_device()) return;
  if (row_count(CARD_DEV_OT_LIST) > 0) {
    Refresh_Var_List();
    for_each_block_unit(CARD_DEV_OT_LIST, [](const char* name, int k, int first, int width) {
      if (sVar* v = get_pnt_variable(name, k))
        io_image_put_bits(&io_outputs, first, width, static_cast<int>(v->value));
    });
  }
  // Written even when there are no block rows, because the output links may have changed the
  // image.
  write_io_outputs();
}

void update_variables_from_inputs() {
  if (!has_device() || row_count(CARD_DEV_IN_LIST) <= 0) return;
  Refresh_Var_List();
  int value = 0;
  int r = read_io_inputs(&value);
  if (r != 0) {
    dll_trace_int("Read Rez", r);
    // After a failed read the block variables keep their last values.
    return;
  }
  for_each_block_unit(CARD_DEV_IN_LIST, [](const char* name, int k, int first, int width) {
    set_variable(name, k, io_image_get_bits(&io_inputs, first, width));
  });
}

// A link changes only its own bit of the variable; the other bits, also
// those above the low 8, stay as they were.
void jet_update_variables_from_inputs() {
  int n = num_in_buffer(&bit_links[0]);
  for (int i = 0; i < n; i++) {
    bit_link* link = link_at(0, i);
    if (!link || !link->variable) continue;
    int b = io_image_get_bit(&io_inputs, link->port * 8 + link->port_bit);
    if (link->invert) b = 1 - b;
    int bit = link->variable_bit;
    // Bits outside 0 to 30 are skipped here, whereas the output links mask the number instead.
    if (bit < 0 || bit > 30) continue;
    long value = static_cast<long>(link->variable->value);
    // Clears the link's bit, then sets it to the input: 261 with bit 1 on becomes 263, and 261
    // with bit 2 off becomes 257.
    value = (value & ~(1L << bit)) | (static_cast<long>(b) << bit);
    link->variable->value = static_cast<double>(value);
  }
}

void publish_rev_pall_info() {
  if (!has_device()) return;
  const char* text = item_field_value(&io_device_item, CARD_U_STATE);
  if (!text[0]) return;
  // The settings text is parsed on the first pass only; a changed text is picked up after
  // reset_io_polling.
  if (!rev_read) {
    rev_read = true;
    make_variable("Rev_Pall_Info", 0, 0);
    get_broke(text);
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) u_state[i][j] = atoi(broke[i][j]);
    // The delay is given in seconds and may have a fraction, which atoi above would drop: "1.5"
    // becomes 1500 ms.
    rev_delay_ms = static_cast<int>(std::atof(broke[0][1]) * 1000);
    u_state[0][1] = static_cast<int>(rev_delay_ms);
    dll_trace_int("^^^^ DELAY OUT ^^^^^ ", u_state[0][1]);
  }
  double now = sys_time_ms();
  if (now - rev_last_ms <= rev_delay_ms) return;
  rev_last_ms = now;
  // Without a registered hook the fallback is 0 lines, and nothing more is published.
  int lines = hook_value(pall_lines_hooks.line_count, "line_count", 0);
  if (lines <= 0) return;
  rev_line++;
  if (rev_line < 0 || rev_line >= lines) rev_line = 0;
  int active = hook_value(pall_lines_hooks.line_active, "line_active", 0, rev_line) ? 1 : 0;
  int pattern = hook_value(pall_lines_hooks.line_pattern_number, "line_pattern_number", 0, rev_line);
  double value = (rev_line + 1) + active * static_cast<double>(1L << (u_state[2][0] & 31)) +
                 pattern * static_cast<double>(1L << ((u_state[2][0] + u_state[2][1]) & 31));
  make_variable("Rev_Pall_Info", 0, value);
}

long PC_Cards_Gui_FN(const char* text, long code, sUser* item) {
  if (code == GUI_BUTTON && text && !std::strcmp(text, "Show_Ios:")) {
    show_current_ios();
    return 0;
  }
  if (code == GUI_LOADED && item && item->Setup_Version <= 2.5) {
    redo_old_version(item);
    return 0;
  }
  if (code == GUI_COMBO_ITEM) {
    // The list is asked for one entry at a time by this number; for ports, 1 means the entry text
    // was filled in and 0 that there is no such entry.
    int n = Dynamic_Combo_Num;
    if (text && !std::strcmp(text, "Port.")) {
      S0buffer* ports = item ? item_table_rows(item, "port_list:") : nullptr;
      if (ports && n >= 0 && n < num_in_buffer(ports)) {
        auto* row = static_cast<const sBLine*>(position_in_buffer(ports, n));
        // The number is written in hexadecimal because fill_ring reads it back in base 16.
        std::snprintf(Dynamic_Combo_Item, TEXT_SIZE, "(%x) %s", n, bline_cell(row, 0));
        return 1;
      }
      return 0;
    }
    if (text && !std::strcmp(text, "Var.")) return Var_Combo_Prepare(nullptr, 0);
    // The variable list is refreshed only for the first entry, not again for each later one.
    if (n == 0) {
      dll_trace_text("Get It", text ? text : "");
      Refresh_Var_List();
    }
    return 0;
  }
  return 0;
}

// Only the counters and the status state are cleared; the link buffers keep their storage and the
// registered robots stay.
void reset_io_polling() {
  for (S0buffer& ring : bit_links) {
    ring.count = 0;
    ring.write_index = 0;
  }
  rev_read = false;
  rev_last_ms = 0;
  rev_line = 0;
  rev_delay_ms = 0;
  pall_lines_hooks = sPall_Lines_Hooks{};
}
