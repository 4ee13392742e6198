#include "app/plant_io/modbus_links.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <cstring>
#include <strings.h>

#include "app/plant_io/io_display.h"
#include "app/plant_io/io_polling.h"
#include "app/screens/panel_arrangement.h"
#include "app/screens/screens.h"
#include "app/shell/front.h"
#include "app/shell/link_icons.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/folders.h"
#include "shared/item_file.h"
#include "shared/lang_text.h"
#include "shared/library_trace.h"
#include "shared/names.h"
#include "shared/periodic_tasks.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"

modbus_link modbus_links[MAX_MODBUS_LINKS];
int num_modbus_links = 0;
int modbus_cycle = 0;
double modbus_reopen_ms = MODBUS_REOPEN_MS;
sModbus_Plc_Hooks modbus_plc_hooks;

namespace {

constexpr int APPLICATION_FIELD_MODBUS = 17;
constexpr int MODBUS_COL_NAME = 1;
constexpr int ETHERNET_IP = 0;
constexpr int ETHERNET_PORT = 1;
constexpr int UNIT = 1;

int poll_period = MODBUS_POLL_MS;

// A heap copy of the item (freed with std::free): a block of fresh zero
// pages, of which only those the item's bytes fill are written.
sUser* copy_of(const sUser* item) {
  auto* copy = static_cast<sUser*>(std::calloc(1, sizeof(sUser)));
  if (copy == nullptr) throw std::bad_alloc();
  copy_pages(copy, item, sizeof(sUser));
  return repoint_item(copy);
}

S0buffer* register_rows(modbus_link* link) {
  s1P* slot = link->item ? item_slot(link->item, MODBUS_REGISTERS) : nullptr;
  return slot ? &slot->blines : nullptr;
}

const sBLine* row_at(S0buffer* rows, int r) {
  return static_cast<const sBLine*>(position_in_buffer(rows, r));
}

int cell_int(const sBLine* row, int cell) { return atoi(bline_cell(row, cell)); }

}  // namespace

bool is_plant_plc(modbus_link* link) {
  return link->item && !strcasecmp(item_field_value(link->item, MODBUS_APPLICATION), "Vanto");
}

namespace {

int image_count(modbus_link* link) { return link->port.regs.nwords; }

// After a write of the registers first .. first + count - 1: the device
// holds the image's values when the write succeeded, and nothing known of
// ours when it failed.
void note_write(modbus_link* link, int first, int count, bool accepted) {
  if (!link->accepted || !link->port.regs.words) return;
  const int n = std::min(link->name_count, image_count(link));
  for (int i = std::max(first, 0); i < first + count && i < n; i++)
    link->accepted[i] = accepted ? link->port.regs.words[i] : -1;
}

// Opens the link's port to its Ethernet item's address; the item's
// "Ethernet_Port:" when it names one, else the Modbus port 502. A device
// (re)connected holds none of the values written before: every write block
// goes out again at the next poll.
int open_port(modbus_link* link) {
  if (link->accepted) std::fill(link->accepted, link->accepted + link->name_count, -1);
  const char* ip = item_field_value(link->ethernet, ETHERNET_IP);
  int port = atoi(item_field_value(link->ethernet, ETHERNET_PORT));
  if (port <= 0) return link->port.Open_Port(ip);
  str_set(link->port.pbox_far.ip_adrs, ip, PORT_ADDRESS_SIZE);
  link->port.pbox_far.port = port;
  link->port.type = PORT_TCP_CLIENT;
  if (link->port.timeout == 0) link->port.timeout = 1000;
  return link->port.Com_Open();
}

// "Misc_Vars" under the working folder.
void misc_vars_folder(char* out, int size) {
  str_set(out, WORKING_DIRECTORY, size);
  add_string(out, "/Misc_Vars", size);
}

}  // namespace

int modbus_poll_period() { return poll_period; }

void wake_up_modbus() {
  open_show_mod_tab();
  S0buffer* rows = item_table_rows(&Plint_Setup_Application, "Modbus:");
  int n = rows ? num_in_buffer(rows) : 0;
  if (n <= 0) return;
  poll_period = MODBUS_POLL_MS;
  num_modbus_links = n < MAX_MODBUS_LINKS ? n : MAX_MODBUS_LINKS;
  for (int i = 0; i < num_modbus_links; i++) open_modbus_link(i);
  prs task{};
  str_set(task.name, "pr_update_mod", sizeof task.name);
  task.flags = PRANCE_PLANT_DATA;
  task.clock_type = CLOCK_TIME_MS;
  task.period = poll_period;
  task.fn = update_modbus_links;
  add_any_prance(&SYS_prance, task);
}

int open_modbus_link(int i) {
  if (i < 0 || i >= MAX_MODBUS_LINKS) return -1;
  modbus_link* link = &modbus_links[i];
  S0buffer* rows = item_table_rows(&Plint_Setup_Application, "Modbus:");
  const sBLine* row = rows ? row_at(rows, i) : nullptr;
  const char* name = row ? bline_cell(row, MODBUS_COL_NAME) : "";
  if (i == 0 && front) link->status_button = front->icon_plc_connect;
  sUser* item = get_item_by_name(GRP_MODBUS, name);
  if (!item) {
    dll_trace_text(" Modbus Not Found", name);
    return -1;
  }
  link->item = copy_of(item);
  int n = atoi(item_field_value(link->item, MODBUS_NUM_REGISTERS));
  int poll = atoi(item_field_value(link->item, MODBUS_POLL_FIELD));
  if (i == 0 && poll > 20) poll_period = poll;
  if (n > 0) {
    link->port.regs.allocz_words(n);
    size_modbus_register_names(link, n, MODBUS_NAME_WIDTH);
    load_modbus_register_list(link);
  }
  link->active = is_yes_text(item_field_value(link->item, MODBUS_ACTIVE));
  if (!link->active) return 0;
  const char* ethernet_name = item_field_value(link->item, MODBUS_ETHERNET);
  sUser* ethernet = get_item_by_name(GRP_ETHERNET, ethernet_name);
  if (!ethernet) {
    dll_trace_text(" Modbus Ethernet Not Found", ethernet_name);
    return -1;
  }
  link->ethernet = copy_of(ethernet);
  link->port.trace = is_yes_text(item_field_value(link->item, MODBUS_VERBOSE)) ? 1 : 0;
  open_port(link);
  check_modbus_link(link);
  return 0;
}

// The status button shows the link's picture and hint; its Tag keeps the
// tool bar's image number, 8 connected and 9 not. A link that was up and
// went down gives one event-log record, and one more when it is back.
static void show_modbus_link_state(modbus_link* link, int connected) {
  if (TImage* icon = link->status_button) {
    show_link_icon(icon, COMM_PICTURE_PLC + connected,
                   connected ? "~ PLC Connected ~" : "PLC Disconnected !");
    icon->Tag = connected ? 8 : 9;
  }
  if (!connected && link->was_connected && !link->lost_logged) {
    link->lost_logged = 1;
    log_link_change(link->item ? link->item->Name : "PLC", "PLC Disconnected !");
  } else if (connected && link->lost_logged) {
    link->lost_logged = 0;
    log_link_change(link->item ? link->item->Name : "PLC", "~ PLC Connected ~");
  }
}

// A link that is down (also one that never came up) is reopened for as
// long as it stays down: at the next poll after it went or after a reopen
// the device refused at once, so that a device back is polled again within
// a poll period and the boxes it holds are read; after a reopen the device
// did not answer, every modbus_reopen_ms.
void check_modbus_link(modbus_link* link) {
  if (!link) return;
  int connected = link->port.open ? 1 : 0;
  show_modbus_link_state(link, connected);
  if (!connected) {
    double now = sys_time_ms();
    if (link->was_connected || link->down_since <= 0) {
      link->down_since = now;
      link->reopen_wait = 0;
    } else if (link->reopen_wait <= 0 || now - link->down_since > link->reopen_wait) {
      dll_trace_text("Try Reopen 30", "");
      const double begun = sys_time_ms();
      open_port(link);
      const bool quick = sys_time_ms() - begun < MODBUS_QUICK_ANSWER_MS;
      link->down_since = link->port.open ? 0 : sys_time_ms();
      link->reopen_wait = quick ? 0 : modbus_reopen_ms;
      connected = link->port.open ? 1 : 0;
      if (connected) show_modbus_link_state(link, connected);
    }
  }
  link->was_connected = connected;
}

namespace {

// A read block longer than one request may carry (the reply's byte count is
// one byte) is read in parts of at most MODBUS_MAX_READ registers; the block
// counts as read only when every part was.
int read_register_block(modbus_link* link, int from, int length) {
  for (int done = 0; done < length; done += MODBUS_MAX_READ) {
    const int part = length - done < MODBUS_MAX_READ ? length - done : MODBUS_MAX_READ;
    const int r = link->port.ask_regs(UNIT, from + done, part);
    if (r != 0) return r;
  }
  return 0;
}

// Each part the device accepted is noted as written; a part that failed,
// and those after it, as not written, so the block goes out again.
int write_register_block(modbus_link* link, int from, int length) {
  for (int done = 0; done < length; done += MODBUS_MAX_WRITE) {
    const int part = length - done < MODBUS_MAX_WRITE ? length - done : MODBUS_MAX_WRITE;
    const int r = link->port.write_regs(UNIT, from + done, part);
    note_write(link, from + done, r == 0 ? part : length - done, r == 0);
    if (r != 0) return r;
  }
  return 0;
}

}  // namespace

int write_modbus_registers(modbus_link* link, int first, int count) {
  if (!link || !link->port.open) return -2;
  return write_register_block(link, first, count);
}

int update_modbus_links() {
  modbus_cycle++;
  for (int i = 0; i < num_modbus_links; i++) {
    modbus_link* link = &modbus_links[i];
    if (!link->item) continue;
    if (is_plant_plc(link)) hook_call(modbus_plc_hooks.write_status_registers, "write_status_registers", i);
    if (!link->active || !link->ethernet) continue;
    check_modbus_link(link);
    S0buffer* rows = register_rows(link);
    int n = rows ? num_in_buffer(rows) : 0;
    for (int r = 0; r < n; r++) {
      const sBLine* row = row_at(rows, r);
      mark_modbus_registers(link, cell_int(row, REG_FROM), cell_int(row, REG_LENGTH),
                            cell_int(row, REG_RW) == 0 ? 1 : 2);
    }
    for (int r = 0; r < n && link->port.open; r++) {
      const sBLine* row = row_at(rows, r);
      int from = cell_int(row, REG_FROM), length = cell_int(row, REG_LENGTH);
      if (cell_int(row, REG_RW) == 0) {
        int frequency = cell_int(row, REG_READ_FREQUENCY);
        if (frequency != 0 && modbus_cycle % frequency != 0) continue;
        if (read_register_block(link, from, length) == 0 && is_plant_plc(link))
          hook_call(modbus_plc_hooks.registers_read, "registers_read", i, bline_cell(row, REG_BLOCK_ID), from, length);
      } else if (modbus_write_due(link, from, length)) {
        write_register_block(link, from, length);
      }
    }
    link->pending_write = 0;
    remember_modbus_registers(link);
  }
  return 0;
}

int write_modbus_write_blocks(modbus_link* link) {
  if (!link || !link->item || !link->ethernet || !link->active) return -1;
  if (!link->port.open) return -2;
  link->pending_write = 0;
  S0buffer* rows = register_rows(link);
  int n = rows ? num_in_buffer(rows) : 0;
  for (int r = 0; r < n; r++) {
    const sBLine* row = row_at(rows, r);
    if (cell_int(row, REG_RW) == 1)
      write_register_block(link, cell_int(row, REG_FROM), cell_int(row, REG_LENGTH));
  }
  link->pending_write = 0;
  return n;
}

int modbus_register_list_path(modbus_link* link, char* out, int size) {
  if (!link || !link->item || !is_safe_item_name(link->item->Name)) return -1;
  misc_vars_folder(out, size);
  add_string(out, "/", size);
  add_string(out, link->item->Name, size);
  add_string(out, " Registers.txt", size);
  return 0;
}

int save_modbus_register_list(modbus_link* link) {
  char path[TEXT_SIZE];
  if (!link || !link->port.regs.words || modbus_register_list_path(link, path, sizeof path) != 0)
    return -1;
  char folder[TEXT_SIZE];
  misc_vars_folder(folder, sizeof folder);
  struct stat st {};
  if (stat(folder, &st) != 0) {
    dll_trace_text("Making Dir", folder);
    mkdir(folder, 0777);
  }
  // Written whole beside the file and renamed over it: box tracking saves
  // the list while the cell runs, and a crash then leaves the old list or
  // the new one.
  std::string text;
  char line[TEXT_SIZE + 40];
  for (int i = 0; i < image_count(link); i++) {
    const char* name = modbus_register_name(link, i);
    std::snprintf(line, sizeof line, "Register:%d:<%s>:%d\n", i, name ? name : "", link->port.regs.words[i]);
    text += line;
  }
  return replace_file(folder, path, text) == 1 ? 0 : -1;
}

int load_modbus_register_list(modbus_link* link) {
  char path[TEXT_SIZE];
  if (!link || !link->port.regs.words || modbus_register_list_path(link, path, sizeof path) != 0)
    return -1;
  FILE* file = std::fopen(path, "r");
  if (!file) return 0;
  char line[TEXT_SIZE];
  while (std::fgets(line, sizeof line, file)) {
    int end = static_cast<int>(std::strlen(line));
    while (end > 0 && static_cast<unsigned char>(line[end - 1]) <= ' ') line[--end] = 0;
    std::vector<std::string_view> words = split_words(line, ':');
    if (words.size() < 4 || words[0] != "Register") continue;
    int index = atoi(std::string(words[1]).c_str());
    if (index >= 0 && index < image_count(link))
      link->port.regs.words[index] = static_cast<uint16_t>(atol(std::string(words[3]).c_str()));
  }
  std::fclose(file);
  // The values kept at the last shutdown are the previous poll's: a register
  // the device still holds unchanged is no new event after a restart.
  remember_modbus_registers(link);
  return 0;
}

void remember_modbus_registers(modbus_link* link) {
  if (!link || !link->previous || !link->port.regs.words) return;
  int n = link->name_count < image_count(link) ? link->name_count : image_count(link);
  std::memcpy(link->previous, link->port.regs.words, n * sizeof(uint16_t));
}

namespace {

// Whether first .. first + count - 1 lies inside the names and the image.
bool range_inside(modbus_link* link, int first, int count) {
  const int last = first + count - 1;
  return count > 0 && first >= 0 && last < link->name_count && last < image_count(link);
}

}  // namespace

bool modbus_range_changed(modbus_link* link, int first, int count) {
  if (!link || !link->previous || !link->port.regs.words || !range_inside(link, first, count)) return false;
  for (int i = first; i < first + count; i++)
    if (link->port.regs.words[i] != link->previous[i]) return true;
  return false;
}

bool modbus_write_due(modbus_link* link, int first, int count) {
  if (!link || !link->accepted || !link->port.regs.words || !range_inside(link, first, count)) return false;
  for (int i = first; i < first + count; i++)
    if (link->accepted[i] != link->port.regs.words[i]) return true;
  return false;
}

bool modbus_register_changed(modbus_link* link, int index) {
  if (!link || !link->previous || !link->port.regs.words) return false;
  if (index < 0 || index >= link->name_count || index >= image_count(link)) return false;
  return link->port.regs.words[index] != link->previous[index];
}

void set_modbus_register_name(modbus_link* link, int index, const char* text) {
  if (!link || !link->names || index < 0 || index >= link->name_count) return;
  str_set(link->names + index * link->name_width, text ? text : "", link->name_width);
}

const char* modbus_register_name(modbus_link* link, int index) {
  if (!link || !link->names || index < 0 || index >= link->name_count) return nullptr;
  return link->names + index * link->name_width;
}

void mark_modbus_registers(modbus_link* link, int first, int count, int mark) {
  if (!link || !link->marks) return;
  int last = first + count - 1;
  if (first < 0 || last < first || last >= link->name_count) return;
  for (int i = first; i <= last; i++) link->marks[i] |= mark;
}

void size_modbus_register_names(modbus_link* link, int count, int width) {
  if (!link || count < 0 || width <= 0) return;
  if (count == link->name_count && width == link->name_width && link->names) return;
  delete[] link->names;
  delete[] link->marks;
  delete[] link->previous;
  delete[] link->accepted;
  link->names = new char[static_cast<size_t>(count) * width]();
  link->marks = new int[count]();
  link->previous = new uint16_t[count]();
  link->accepted = new int32_t[count];
  std::fill(link->accepted, link->accepted + count, -1);
  link->name_count = count;
  link->name_width = width;
}

long Modbus_Gui_FN(const char*, long, sUser*) { return 0; }

void reset_modbus_links() {
  for (modbus_link& link : modbus_links) {
    link.port.Release();
    std::free(link.item);
    std::free(link.ethernet);
    delete[] link.names;
    delete[] link.marks;
    delete[] link.previous;
    delete[] link.accepted;
    link.item = nullptr;
    link.ethernet = nullptr;
    link.names = nullptr;
    link.marks = nullptr;
    link.previous = nullptr;
    link.accepted = nullptr;
    link.name_count = link.name_width = 0;
    link.pending_write = link.active = link.was_connected = link.lost_logged = 0;
    link.down_since = 0;
    link.status_button = nullptr;
    link.port.open = 0;
  }
  num_modbus_links = 0;
  modbus_cycle = 0;
  poll_period = MODBUS_POLL_MS;
  modbus_plc_hooks = sModbus_Plc_Hooks{};
}

// ---------------------------------------------------------------- "Show_mod" tab

namespace {

#define TAG(t) {t, t, nullptr, nullptr, 0, {}}
sLangText mod_grid_caption[1] = {TAG("mod_registers")};
sLangText Mod_Rings_Texts[5] = {TAG("mi_index"), TAG("R/W"), TAG("mi_title"), TAG(""), TAG("")};

sRow_Def show_mod_rows[2] = {
    {"label", CTL_LABEL, 1, LAY_PCT_AREA | LAY_NEW_ROW | LAY_FIXED, 5, 99, nullptr, nullptr, 0},
    {"registers", CTL_ADV_GRID, 1, LAY_PCT_AREA | LAY_NEW_ROW | LAY_INSET_90, 90, 99, nullptr,
     mod_grid_caption, 0},
};
sPanel_Def show_mod_panel_def = {"", 100, 100, 0, 0, show_mod_rows, 2, io_tab_panel_event};
sScreen_Panel show_mod_panels[1] = {};
sScreen show_mod_screen = {"Show_mod", show_mod_panels, 1, 1, io_tab_screen_event, "", nullptr};

bool mod_tab_built = false;
int mod_refreshes = 0;
TAdvStringGrid* mod_grid = nullptr;

// The column headers in the current language; a language change writes
// them again.
void write_mod_headers(TAdvStringGrid* grid) {
  if (!grid) return;
  toto_list("Rings", Mod_Rings_Texts, 5);
  for (int c = 0; c < 5; c++)
    grid->Cells[c][0] = Mod_Rings_Texts[c].text ? Mod_Rings_Texts[c].text : "";
}

void prepare_mod_grid(TAdvStringGrid* grid) {
  if (!grid) return;
  grid->Font.Size = 12;
  grid->Font.Color = IO_TEXT_COLOUR;
  grid->FixedCols = 0;
  grid->RowCount = 5;
  grid->FixedRows = 1;
  grid->ColCount = 5;
  grid->DefaultRowHeight = 30;
  int width = static_cast<int>(grid->Width) - 20;
  const int percents[5] = {5, 5, 40, 5, 5};
  for (int c = 0; c < 5; c++) {
    grid->ColWidths[c] = width * percents[c] / 100;
  }
  write_mod_headers(grid);
}

}  // namespace

TAdvStringGrid* show_mod_grid() { return mod_grid; }

void forget_show_mod_tab() {
  mod_tab_built = false;
  show_mod_screen.tab_sheet = nullptr;
  show_mod_panels[0] = sScreen_Panel{};
  mod_grid = nullptr;
}

void open_show_mod_tab() {
  if (!mod_tab_built) {
    mod_tab_built = true;
    show_mod_panels[0].definition = &show_mod_panel_def;
    show_mod_panels[0].flags = LAY_PCT_AREA | LAY_FIXED;
    int slot = add_screen(&show_mod_screen);
    if (slot >= 0) {
      dll_trace_int("$$$$XX  Show_mod Tab", slot);
      if (show_mod_screen.tab_sheet) show_mod_screen.tab_sheet->TabVisible = true;
      TControl** row = show_mod_panels[0].row_controls[1];
      mod_grid = row ? dynamic_cast<TAdvStringGrid*>(row[0]) : nullptr;
    }
    add_fresh_text_fn("Show_mod headers", [] { write_mod_headers(mod_grid); });
  }
  prepare_mod_grid(mod_grid);
  prs task{};
  str_set(task.name, "pr_Show_mod", sizeof task.name);
  task.clock_type = CLOCK_TIME_MS;
  task.period = 1000;
  task.fn = show_mod_task;
  add_any_prance(&SYS_prance, task);
}

void refresh_show_mod() {
  mod_refreshes++;
  modbus_link* link = &modbus_links[0];
  if (!mod_grid || !link->item) return;
  int n = atoi(item_field_value(link->item, MODBUS_NUM_REGISTERS));
  if (n < 1) return;
  mod_grid->RowCount = n + 1;
  if (n > image_count(link)) {
    dll_trace_int("Not Allocated Regs", n);
    return;
  }
  const bool live = link->port.open;
  char text[32];
  for (int i = 0; i < n; i++) {
    std::snprintf(text, sizeof text, "%d", i);
    mod_grid->Cells[0][i + 1] = text;
    if (link->marks && i < link->name_count) {
      int m = link->marks[i];
      mod_grid->Cells[1][i + 1] = m == 1 ? "R" : m == 2 ? "W" : m == 3 ? "RW" : "";
    }
    const char* name = modbus_register_name(link, i);
    if (name && name[0]) mod_grid->Cells[2][i + 1] = name;
    // While the device is away its last values are no reading: the cells
    // stay empty until a poll fills the image again.
    if (!live) {
      mod_grid->Cells[3][i + 1] = "";
      mod_grid->Cells[4][i + 1] = "";
      continue;
    }
    uint16_t w = link->port.regs.words[i];
    // The word's two bytes as characters, low byte first; a byte that is no
    // printable character shows as an escape ("\0", "\x01").
    char chars[16] = "";
    size_t used = 0;
    for (const unsigned byte : {static_cast<unsigned>(w & 0xFF), static_cast<unsigned>(w >> 8)}) {
      if (byte >= 0x20 && byte < 0x7F)
        chars[used++] = static_cast<char>(byte);
      else if (byte == 0)
        used += std::snprintf(chars + used, sizeof chars - used, "\\0");
      else
        used += std::snprintf(chars + used, sizeof chars - used, "\\x%02X", byte);
    }
    chars[used] = 0;
    mod_grid->Cells[3][i + 1] = chars;
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(w));
    mod_grid->Cells[4][i + 1] = text;
  }
}

int show_mod_task() {
  if (!front || !front->Atabs || !show_mod_screen.tab_sheet) return 0;
  if (front->Atabs->ActivePage() != show_mod_screen.tab_sheet) return 0;
  refresh_show_mod();
  return 0;
}
