// Box tracking from the plant PLC's registers to the pallets.
#include "app/plant_io/box_tracking.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/plant_io/io_polling.h"
#include "app/plant_io/modbus_links.h"
#include "app/plant_io/plc_exchange.h"
#include "app/plant_io/telegram_link.h"
#include "app/plant_io/telegram_logs.h"
#include "app/shell/main_loop.h"
#include "app/shell/trace_format.h"
#include "shared/folders.h"
#include "shared/item_file.h"
#include "shared/logs.h"
#include "shared/text_utils.h"

sPall_Work_Hooks pall_work_hooks;
box_tracking_state box_tracking;

// The feed values and the ring of waiting boxes of line l are kept under its
// plant line number less 1 (the PLC's numbering). The files name them by the
// line, so that a cell of fewer than five robots finds its boxes and feed
// counts again after a restart.
int box_tracking_line_ring(int line) {
  const int r = line + 16 - 3 * application_robot_count() - 1;
  return r >= 0 && r < BOXS_WAITING_RINGS ? r : -1;
}

namespace {

box_tracking_state& B = box_tracking;
sLog plc_log{};
const char* const UNKNOWN_BARCODE = "?????????????";

int line_count() {
  const int n = hook_value(pall_lines_hooks.line_count, "line_count", 0);
  return n < 0 ? 0 : n > TRACKED_LINES ? TRACKED_LINES : n;
}


void make_ring(S0buffer& ring, const char* name, int capacity) {
  if (!ring.data) ring = heap_buffer(name, sizeof(box_rec), capacity);
  quick_allocate_buffer(&ring);
}

box_rec* box_at(S0buffer& ring, int i) { return static_cast<box_rec*>(position_in_buffer(&ring, i)); }

// The oldest box of the ring with that id, its position in n; null when none.
box_rec* find_box(S0buffer& ring, int id, int* n) {
  for (int i = 0; i < num_in_buffer(&ring); i++) {
    box_rec* b = box_at(ring, i);
    if (b && b->id == id) {
      *n = i;
      return b;
    }
  }
  return nullptr;
}

int reg(modbus_link& link, int i) {
  return i >= 0 && i < link.port.regs.nwords ? link.port.regs.words[i] : 0;
}

void put(modbus_link& link, int i, int value) {
  if (i < 0 || i >= link.port.regs.nwords) {
    trace_number("Register Out Of Image", i);
    return;
  }
  link.port.regs.words[i] = static_cast<uint16_t>(value);
}

void queue(const char* type, int line_in, int line_out, const char* barcode, int capacity,
           int sofar, const char* pall_id, bool pair) {
  telegram_sub_values v;
  v.message_type = type;
  v.line_in = line_in;
  v.line_out = line_out;
  v.barcode = barcode;
  v.pall_capacity = capacity;
  v.boxs_sofar = sofar;
  v.pall_id = pall_id;
  v.with_pair = pair;
  queue_sub_message(v);
}

void scan_entry(modbus_link& link, int e) {
  box_rec box;
  box.id = reg(link, PLC_SCAN_ID + PLC_SCAN_STRIDE * e);
  if (box.id == 0) {
    // The PLC cleared its register (a restart): no box was read. The echo
    // follows it, so the next box is seen as new.
    put(link, PLC_SEEN_ID + e, 0);
    return;
  }
  box.destination = reg(link, PLC_DESTINATION + e);
  box.entry = e + 1;
  uint16_t regs[PLC_BARCODE_REGISTERS];
  for (int r = 0; r < PLC_BARCODE_REGISTERS; r++)
    regs[r] = static_cast<uint16_t>(reg(link, PLC_SCAN_ID + 1 + PLC_SCAN_STRIDE * e + r));
  // A barcode longer than its field is traced there and kept empty here.
  decode_plc_barcode(regs, box.barcode);
  if (box.destination != 0) box_scanned_in(box);
  put(link, PLC_SEEN_ID + e, box.id);
  log_plc_event("SCAN_IN", e + 1, box.id, box.barcode, "");
  const char* remark = "";
  S0buffer& refs = B.ref_barcodes[e];
  for (int i = 0; i < num_in_buffer(&refs); i++) {
    const box_rec* seen = box_at(refs, i);
    if (seen->id == box.id) remark = "Repeat ID";
    if (!std::strcmp(seen->barcode, box.barcode)) remark = "Repeat Barcode";
  }
  char id[16], destination[16];
  format_text(id, sizeof id, "%d", box.id);
  format_text(destination, sizeof destination, "%d", box.destination);
  const char* row[4] = {id, box.barcode, destination, remark};
  if (sLog* log = scan_log(e); log && log->name[0]) log->append_to_csv(row, 4);
  put_to_buffer(&refs, &box);
}

void line_tip(modbus_link& link, int j) {
  const int id = reg(link, PLC_LAST_TO_FEED + j);
  B.last_to_feed_id[j] = id;
  bool found = false;
  if (id != 0) {
    int n = 0;
    box_rec* b = find_box(B.boxs_in_transit, id, &n);
    if (b) {
      box_rec box = *b;
      box.line_tip_time = stored_record_time();
      put_to_buffer(&B.waiting[j], &box);
      remove_nth_from_buffer(&B.boxs_in_transit, n);
      log_plc_event("LINE_TIP", j + 1, id, box.barcode, "");
      found = true;
    } else {
      log_plc_event("LINE_TIP", j + 1, id, UNKNOWN_BARCODE, "");
    }
  }
  put(link, PLC_FEED_ECHO + 2 * j, id);
  put(link, PLC_FEED_ECHO + 2 * j + 1, found ? 1 : 0);
}

void quality_control_exit(modbus_link& link) {
  const int id = reg(link, PLC_TO_QC);
  if (id == 0) return;
  tracef("%s:%d:%d", "Exiit QC", id, num_in_buffer(&B.boxs_in_transit));
  int n = 0;
  box_rec* b = find_box(B.boxs_in_transit, id, &n);
  if (!b) {
    log_plc_event("TO_QC", 1, id, UNKNOWN_BARCODE, "");
    return;
  }
  const box_rec box = *b;
  queue("TO_QC", box.entry, 0, box.barcode, 0, 0, "", false);
  log_plc_event("TO_QC", 1, id, box.barcode, "");
  remove_nth_from_buffer(&B.boxs_in_transit, n);
}

// The three files, each with the text last written to it: a file is
// written again only when the state it keeps changed.
enum { LINE_INFO_FILE, IN_TRANSIT_FILE, LINE_TIP_FILE, KEPT_FILES };
struct kept_file {
  const char* name;
  std::string written;
  bool known = false;  // written holds what the file holds
};
kept_file kept[KEPT_FILES] = {{"Durovazod_Line_Info.txt", {}}, {"Boxs_In_Transit.txt", {}},
                              {"Boxs_On_Line_Tip.txt", {}}};

// Writes the file whole beside it and renames it over the old one, so that
// a crash or a power cut leaves the old file or the new one, never part of
// one; unless only_changed and the file already holds the text.
void write_file(int which, const std::string& text, bool only_changed) {
  kept_file& file = kept[which];
  if (only_changed && file.known && file.written == text) return;
  char path[TEXT_SIZE];
  box_tracking_file(file.name, path, sizeof path);
  const std::string whole = path;
  file.known = replace_file(whole.substr(0, whole.rfind('/')), whole, text) == 1;
  if (file.known) file.written = text;
}

// The file's lines split at ':' into fields, empty fields kept, so that an
// empty barcode does not move the fields after it.
template <typename Fn>
int read_file(const char* name, Fn on_line) {
  char path[TEXT_SIZE];
  box_tracking_file(name, path, sizeof path);
  FILE* f = std::fopen(path, "r");
  if (!f) return -1;
  char line[TEXT_SIZE];
  while (std::fgets(line, sizeof line, f)) {
    rtrail(line);
    char* fields[8] = {};
    int n = 0;
    char* p = line;
    while (n < 8) {
      fields[n++] = p;
      char* colon = std::strchr(p, ':');
      if (!colon) break;
      *colon = 0;
      p = colon + 1;
    }
    for (int i = n; i < 8; i++) fields[i] = const_cast<char*>("");
    on_line(fields, n);
  }
  std::fclose(f);
  return 0;
}

bool is_key(const char* field, const char* key) { return strings_compare(field, key) == 1; }

}  // namespace

void box_tracking_file(const char* name, char* out, int size) {
  char folder[TEXT_SIZE];
  format_text(folder, sizeof folder, "%s/Misc_Vars", WORKING_DIRECTORY);
  struct stat st{};
  if (stat(folder, &st) != 0) {
    trace_pair("Making Dir", folder);
    mkdir(folder, 0755);
  }
  format_text(out, size, "%s/%s", folder, name);
}

void log_plc_event(const char* event, int number, int id, const char* barcode,
                   const char* remark) {
  char n[16], i[16];
  format_text(n, sizeof n, "%d", number);
  format_text(i, sizeof i, "%d", id);
  const char* row[5] = {event, n, i, barcode ? barcode : "", remark ? remark : ""};
  if (plc_log.name[0]) plc_log.append_to_csv(row, 5);
}

void set_pallet_id_text(char* text, int plant_line, int pallet_number) {
  format_text(text, 80, "%02d%05d", plant_line, pallet_number);
  const int line = plant_line + 3 * application_robot_count() - 16;
  if (line >= 0 && line < line_count())
    hook_call(pall_work_hooks.set_line_pallet_identity, "set_line_pallet_identity", line, text);
}

void box_scanned_in(const box_rec& box) {
  int n = 0;
  while (find_box(B.boxs_in_transit, box.id, &n)) remove_nth_from_buffer(&B.boxs_in_transit, n);
  box_rec b = box;
  if (b.line_tip_time == 0) b.scan_time = b.line_tip_time = stored_record_time();
  put_to_buffer(&B.boxs_in_transit, &b);
  queue("SCAN_IN", b.entry, 0, b.barcode, 0, 0, "", false);
}

void read_plc_box_events(int index, int first, int count) {
  if (index < 0 || index >= num_modbus_links) return;
  modbus_link& link = modbus_links[index];
  if (link.port.regs.nwords < BOX_EVENTS_MIN_REGISTERS) {
    trace_label("insufficient registers");
    return;
  }
  if (!modbus_range_changed(&link, first, count)) return;
  for (int e = 0; e < 3; e++)
    if (modbus_register_changed(&link, PLC_SCAN_ID + PLC_SCAN_STRIDE * e)) scan_entry(link, e);
  for (int j = 0; j < PLC_PLANT_LINES; j++)
    if (modbus_register_changed(&link, PLC_FEED_COUNT + j))
      B.feed_box_count[j] = reg(link, PLC_FEED_COUNT + j);
  for (int j = 0; j < PLC_PLANT_LINES; j++)
    if (modbus_register_changed(&link, PLC_LAST_TO_FEED + j)) line_tip(link, j);
  if (modbus_register_changed(&link, PLC_TO_QC)) quality_control_exit(link);
  for (int k = 0; k < 2; k++) {
    if (!modbus_register_changed(&link, PLC_PRINTER + 2 * k) &&
        !modbus_register_changed(&link, PLC_PRINTER + 2 * k + 1))
      continue;
    char text[80];
    set_pallet_id_text(text, reg(link, PLC_PRINTER + 2 * k), reg(link, PLC_PRINTER + 2 * k + 1));
    queue("AT_PRINT", k + 1, 0, "", 0, 0, text, false);
  }
  // The state on disk follows the events at once, the registers last: a
  // start after a crash sees what the PLC reported since as new and nothing
  // before it again.
  keep_box_tracking_files();
  save_modbus_register_list(&link);
}

void trim_boxs_waiting(int ring) {
  if (ring < 0 || ring >= BOXS_WAITING_RINGS) return;
  while (num_in_buffer(&B.waiting[ring]) > B.feed_box_count[ring] &&
         num_in_buffer(&B.waiting[ring]) > 0)
    get_from_buffer(&B.waiting[ring]);
}

void send_pallet_number_to_robot(int line) {
  const sPall_Work_Hooks& h = pall_work_hooks;
  if (line < 0 || line >= TRACKED_LINES || !hook_available(h.line_robot, "line_robot")) return;
  const int k = hook_value(h.line_slot, "line_slot", 0, line);
  hook_call(h.send_robot_word, "send_robot_word", h.line_robot(line), 12 + 10 * k, B.line_pallet_number[line]);
}

int count_pallet_boxes() {
  const sPall_Work_Hooks& h = pall_work_hooks;
  if (!hook_value(h.work_exists, "work_exists", false) || !hook_available(h.line_robot, "line_robot") ||
      !hook_available(h.robot_outputs, "robot_outputs") || !hook_available(h.robot_read_counter, "robot_read_counter"))
    return -1;
  const int lines = line_count();
  const int robots = application_robot_count();
  std::memcpy(B.previous_pallet_number, B.line_pallet_number, sizeof B.line_pallet_number);
  std::memcpy(B.previous_box_count, B.line_box_count, sizeof B.line_box_count);
  for (int r = 0; r < robots && r < TRACKED_LINES; r++) {
    const uint8_t* out = h.robot_outputs(r);
    if (out) hook_call(h.set_robot_status, "set_robot_status", r, out[1], out[2]);
  }
  bool changed = false;
  for (int l = 0; l < lines; l++) {
    const int r = h.line_robot(l);
    if (r < 0 || r >= TRACKED_LINES || h.robot_read_counter(r) == B.counted_mark[r]) continue;
    const uint8_t* out = h.robot_outputs(r);
    if (!out) continue;
    const int k = hook_value(h.line_slot, "line_slot", 0, l);
    B.line_pallet_number[l] = out[10 + 10 * k] | out[11 + 10 * k] << 8;
    B.line_box_count[l] = out[12 + 10 * k] | out[13 + 10 * k] << 8;
    hook_call(h.set_line_boxes, "set_line_boxes", l, B.line_box_count[l]);
    if (B.line_box_count[l] != B.previous_box_count[l]) {
      tracef("%s:%d:%d", "New Line Boxs", l, B.line_box_count[l]);
      changed = true;
    }
    // A pallet change is one whatever the count does in the same read.
    if (B.line_pallet_number[l] != B.previous_pallet_number[l]) {
      tracef("%s:%d:%d", "New Line Pallet", l, B.line_pallet_number[l]);
      changed = true;
    }
    hook_call(h.set_line_extras, "set_line_extras", l, out[14 + 10 * k], out[15 + 10 * k]);
  }
  for (int r = 0; r < robots && r < TRACKED_LINES; r++) B.counted_mark[r] = h.robot_read_counter(r);
  if (!changed) return 0;
  for (int l = 0; l < lines; l++) {
    const int capacity = hook_value(h.line_capacity, "line_capacity", 0, l);
    const int p = l + 16 - 3 * robots;
    const int count = B.line_box_count[l];
    const int previous = B.previous_box_count[l];
    const int number = B.line_pallet_number[l], previous_number = B.previous_pallet_number[l];
    if (count == previous && number == previous_number) {
      if (B.line_info_restored[l]) {
        send_pallet_number_to_robot(l);
        B.line_info_restored[l] = false;
      }
      continue;
    }
    if (B.pallet_capacity[l] <= 0) B.pallet_capacity[l] = capacity;
    const int begun_capacity = B.pallet_capacity[l];
    const bool restarted = B.line_restarted[l];
    B.line_restarted[l] = false;
    if (number != previous_number) B.count_is_pallet_before[l] = false;
    // The first pallet counted since the start has no identity yet: its
    // boxes are reported on it, not on a blank one.
    if (previous_number == 0 && number != 0) set_pallet_id_text(B.pallet_id_text[l], p, number);
    // The finished pallet is reported with its own identity and the boxes
    // it got; a pallet left unfinished (the line initialised afresh) is not
    // reported finished.
    char finished_id[sizeof B.pallet_id_text[l]];
    str_set(finished_id, B.pallet_id_text[l], sizeof finished_id);
    int finished_boxes = -1;
    const int ring = p - 1;
    auto place = [&](int e, int on_capacity) {
      box_rec box;
      const bool have = ring >= 0 && ring < BOXS_WAITING_RINGS && num_in_buffer(&B.waiting[ring]) > 0;
      if (have) box = *static_cast<box_rec*>(get_from_buffer(&B.waiting[ring]));
      if (!have) {
        log_plc_event("TO_PALL-Unknown", l + 1, 0, "", "");
      } else if (!box.barcode[0]) {
        tracef("%s:%d:%d", "Add To Pall", l, count);
        log_plc_event("TO_PALL-No Barcode", l + 1, 0, "", "");
      } else {
        tracef("%s:%d:%d", "Add To Pall", l, count);
        log_plc_event("TO_PALL", l + 1, box.id, box.barcode, "");
        queue("TO_PALL", box.entry, l + 1, box.barcode, on_capacity, e, B.pallet_id_text[l], true);
      }
    };
    // A new pallet begun: its capacity and identity.
    auto begin_pallet = [&](int pallet_number) {
      B.pallet_capacity[l] = capacity;
      if (pallet_number != 0) set_pallet_id_text(B.pallet_id_text[l], p, pallet_number);
    };
    const bool new_number = number != previous_number && previous_number != 0 && number != 0;
    if (new_number) {
      if (!restarted && count > previous) {
        // The count did not go round: the boxes since the last count were
        // the finished pallet's last.
        for (int e = previous + 1; e <= count; e++) place(e, begun_capacity);
        finished_boxes = count;
        begin_pallet(number);
      } else {
        // The robot went on to another pallet. Initialised afresh, it left
        // the one begun as it was (finished only when it was full);
        // otherwise it finished it: the boxes up to its capacity were
        // placed on it after the last count. A pallet that got no box was
        // not begun.
        if (!restarted && previous > 0 && begun_capacity > 0) {
          for (int e = previous + 1; e <= begun_capacity; e++) place(e, begun_capacity);
          finished_boxes = begun_capacity;
        } else if (previous > 0 && (!restarted || (begun_capacity > 0 && previous >= begun_capacity))) {
          finished_boxes = previous;
        }
        begin_pallet(number);
        // A count that did not change in this read is still the finished
        // pallet's: the new pallet's boxes come with the count's next change.
        B.count_is_pallet_before[l] = count == previous;
        if (count != previous)
          for (int e = 1; e <= count; e++) place(e, capacity);
      }
    } else if (B.count_is_pallet_before[l]) {
      // The first change of the count since the pallet changed: the new
      // pallet's boxes from its first.
      B.count_is_pallet_before[l] = false;
      for (int e = 1; e <= count; e++) place(e, capacity);
    } else if (count > previous) {
      for (int e = previous + 1; e <= count; e++) place(e, begun_capacity);
    } else if (count < previous) {
      if (restarted || begun_capacity <= 0 || number != previous_number) {
        // Started afresh (or the pallet number cleared): the count begins
        // again.
        begin_pallet(number);
        for (int e = 1; e <= count; e++) place(e, capacity);
      } else {
        // The count went round without a pallet number: the pallet's last
        // boxes, then the next pallet's first, on a renewed identity.
        for (int e = previous + 1; e <= begun_capacity; e++) place(e, begun_capacity);
        begin_pallet(number);
        for (int e = 1; e <= count; e++) place(e, capacity);
      }
    }
    hook_call(h.set_line_pallet, "set_line_pallet", l, number);
    if (number != previous_number) {
      if (previous_number != 0 && finished_boxes >= 0)
        queue("PALL_FIN", 0, l + 1, "", begun_capacity, finished_boxes, finished_id, true);
      if (number != 0) {
        set_pallet_id_text(B.pallet_id_text[l], p, number);
        trim_boxs_waiting(p - 1);
        send_pallet_number_to_robot(l);
      }
    }
    if (B.line_info_restored[l]) {
      send_pallet_number_to_robot(l);
      B.line_info_restored[l] = false;
    }
  }
  keep_box_tracking_files();
  flush_outgoing_telegram();
  return 0;
}

void box_tracking_line_restarted(int line) {
  if (line >= 0 && line < TRACKED_LINES) B.line_restarted[line] = true;
}

namespace {

std::string line_info_text() {
  std::string out;
  char line[200];
  for (int l = 0; l < line_count(); l++) {
    format_text(line, sizeof line, "Robot_Line_Info:%d:%d:%d\n", l, B.line_pallet_number[l],
                B.line_box_count[l]);
    out += line;
    const int r = box_tracking_line_ring(l) < 0 ? l : box_tracking_line_ring(l);
    format_text(line, sizeof line, "Vanto_Boxs_On_Incoming_Conveyor:%d:%d\n", l, B.feed_box_count[r]);
    out += line;
    format_text(line, sizeof line, "Vanto_Last_To_Feed_Conveyor:%d:%d\n", l, B.last_to_feed_id[r]);
    out += line;
  }
  return out;
}

std::string boxs_in_transit_text() {
  std::string out;
  char line[200];
  for (int i = 0; i < num_in_buffer(&B.boxs_in_transit); i++) {
    const box_rec* b = box_at(B.boxs_in_transit, i);
    format_text(line, sizeof line, "Box:%d:%s:%d:%d\n", b->id, b->barcode, b->entry, b->line);
    out += line;
  }
  return out;
}

std::string boxs_on_line_tip_text() {
  std::string out;
  char line[200];
  for (int l = 0; l < line_count(); l++) {
    const int r = box_tracking_line_ring(l);
    if (r < 0) continue;
    for (int i = 0; i < num_in_buffer(&B.waiting[r]); i++) {
      const box_rec* b = box_at(B.waiting[r], i);
      format_text(line, sizeof line, "Box:%d:%d:%s\n", r, b->id, b->barcode);
      out += line;
    }
  }
  return out;
}

}  // namespace

int save_line_info() {
  write_file(LINE_INFO_FILE, line_info_text(), false);
  return 0;
}

void keep_box_tracking_files() {
  write_file(LINE_INFO_FILE, line_info_text(), true);
  write_file(IN_TRANSIT_FILE, boxs_in_transit_text(), true);
  write_file(LINE_TIP_FILE, boxs_on_line_tip_text(), true);
}

int load_line_info() {
  const int robots = application_robot_count();
  return read_file("Durovazod_Line_Info.txt", [robots](char** f, int) {
    const int l = std::atoi(f[1]);
    if (l < 0 || l >= TRACKED_LINES) return;
    const int r = l < line_count() && box_tracking_line_ring(l) >= 0 ? box_tracking_line_ring(l) : l;
    if (is_key(f[0], "Vanto_Last_To_Feed_Conveyor")) B.last_to_feed_id[r] = std::atoi(f[2]);
    if (is_key(f[0], "Vanto_Boxs_On_Incoming_Conveyor")) B.feed_box_count[r] = std::atoi(f[2]);
    if (is_key(f[0], "Robot_Line_Info")) {
      B.line_info_restored[l] = true;
      B.line_pallet_number[l] = std::atoi(f[2]);
      B.line_box_count[l] = std::atoi(f[3]);
      if (B.line_pallet_number[l] != 0)
        set_pallet_id_text(B.pallet_id_text[l], l + 16 - 3 * robots, B.line_pallet_number[l]);
    }
  });
}

int save_boxs_in_transit() {
  write_file(IN_TRANSIT_FILE, boxs_in_transit_text(), false);
  return 0;
}

int load_boxs_in_transit() {
  return read_file("Boxs_In_Transit.txt", [](char** f, int) {
    if (!is_key(f[0], "Box")) return;
    box_rec b;
    b.id = std::atoi(f[1]);
    str_set(b.barcode, f[2], sizeof b.barcode);
    b.entry = std::atoi(f[3]);
    b.line = std::atoi(f[4]);
    b.scan_time = b.line_tip_time = stored_record_time();
    put_to_buffer(&B.boxs_in_transit, &b);
  });
}

int save_boxs_on_line_tip() {
  write_file(LINE_TIP_FILE, boxs_on_line_tip_text(), false);
  return 0;
}

int load_boxs_on_line_tip() {
  return read_file("Boxs_On_Line_Tip.txt", [](char** f, int) {
    if (!is_key(f[0], "Box")) return;
    const int r = std::atoi(f[1]);
    bool a_lines_ring = false;
    for (int l = 0; l < line_count(); l++) a_lines_ring = a_lines_ring || (r >= 0 && box_tracking_line_ring(l) == r);
    if (!a_lines_ring) return;
    box_rec b;
    b.id = std::atoi(f[2]);
    str_set(b.barcode, f[3], sizeof b.barcode);
    b.line = r;
    b.line_tip_time = stored_record_time();
    put_to_buffer(&B.waiting[r], &b);
  });
}

void open_box_tracking() {
  load_line_info();
  for (int r = 0; r < BOXS_WAITING_RINGS; r++)
    make_ring(B.waiting[r], "Boxs_Waiting", BOXS_WAITING_SIZE);
  for (int e = 0; e < 3; e++) make_ring(B.ref_barcodes[e], "Ref_Barcodes", REF_BARCODES_SIZE);
  load_boxs_on_line_tip();
  add_exit_fn(close_telegram_links_at_exit);
}

void open_boxs_in_transit() {
  make_ring(B.boxs_in_transit, "Do Se", BOXS_IN_TRANSIT);
  load_boxs_in_transit();
  plc_log.open_log("vanto_plc", LOG_CSV | LOG_NO_OPEN);
  const char* row[1] = {"Re Opened Coms"};
  plc_log.append_to_csv(row, 1);
}

void close_box_tracking() {
  set_plc_ok_to_run(0);
  tell_plc_cell_stopped();
  const int plc = plc_device();
  if (plc >= 0 && plc < num_modbus_links) write_modbus_write_blocks(&modbus_links[plc]);
  save_line_info();
  save_boxs_in_transit();
  save_boxs_on_line_tip();
  if (plc >= 0 && plc < num_modbus_links) save_modbus_register_list(&modbus_links[plc]);
}

void close_telegram_links_at_exit() { close_box_tracking(); }

void forget_box_tracking() {
  for (S0buffer& ring : B.waiting) release_buffer(&ring);
  for (S0buffer& ring : B.ref_barcodes) release_buffer(&ring);
  release_buffer(&B.boxs_in_transit);
  B = box_tracking_state{};
  for (kept_file& file : kept) file.known = false;
}

void reset_box_tracking() {
  forget_box_tracking();
  pall_work_hooks = sPall_Work_Hooks{};
  plc_log = sLog{};
}
