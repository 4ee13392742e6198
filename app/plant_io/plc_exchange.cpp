// The plant PLC register exchange.
#include "app/plant_io/plc_exchange.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/plant_io/box_tracking.h"
#include "app/plant_io/io_polling.h"
#include "app/plant_io/modbus_links.h"
#include "app/plant_io/telegram_link.h"
#include "app/shell/trace_format.h"
#include "shared/stopwatch.h"
#include "shared/variables.h"

namespace {

// Stays -1 until a poll finds an image of at least PLC_MIN_REGISTERS; set_plc_ok_to_run and
// tell_plc_cell_stopped both decide by it.
int plc_link = -1;
bool ok_to_run_written = false;
bool names_given = false;
int live_bit = 0;
int live_toggled_s = -1000;  // the first poll writes the live signal

int line_count() { return hook_value(pall_lines_hooks.line_count, "line_count", 0); }

// Changes the image only; the device sees the value when the Modbus polling writes its blocks or
// write_modbus_registers is called. An index outside the image is traced and dropped. The value is
// cut to 16 bits, so -1 is stored as 65535.
void put_register(modbus_link& link, int index, int value) {
  if (index < 0 || index >= link.port.regs.nwords) {
    trace_number("Register Out Of Image", index);
    return;
  }
  link.port.regs.words[index] = static_cast<uint16_t>(value);
}

void name(modbus_link& link, int index, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void name(modbus_link& link, int index, const char* format, ...) {
  char text[200];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  set_modbus_register_name(&link, index, text);
}

// The 12 characters of product and elevator text per line, and the display
// text of each line.
void write_product_texts(modbus_link& link, int lines, int robots) {
  const sPall_Work_Hooks& h = pall_work_hooks;
  // Characters 0 to 6 hold the product, 7 to 11 the elevator, and the last byte is the terminator.
  // Product "AB12" with segment text "E3" gives "AB12", three spaces, "E3", three spaces. A line
  // that no segment feeds keeps its twelve spaces, which replace whatever text its registers held
  // before.
  char slots[30][13];
  for (auto& slot : slots) {
    std::memset(slot, ' ', 12);
    slot[12] = 0;
  }
  for (int i = 0; i < lines && i < 30; i++) {
    const char* segment = "";
    if (!hook_value(h.source_segment, "source_segment", false, i, &segment)) continue;
    const int m = hook_value(h.source_to_pall_line, "source_to_pall_line", -2, i);
    if (m < 0 || m >= 30) continue;
    const char* product = hook_value(h.line_product, "line_product", "", i);
    int n = static_cast<int>(std::strlen(product ? product : ""));
    if (n > 7) n = 7;
    std::memcpy(slots[m], product, n);
    const int e = static_cast<int>(strnlen(segment ? segment : "", 5));
    std::memcpy(slots[m] + 7, segment, e);
    char display[13];
    std::memcpy(display, slots[m], n + 5);
    display[n + 5] = 0;
    hook_call(h.set_product_display, "set_product_display", i, display);
  }
  for (int l = 0; l < lines && l < 30; l++) {
    const int p = plant_line_number(l, robots);
    if (p < 0) continue;
    for (int r = 0; r < 6; r++) {
      // The first character goes into the low byte: "AB" becomes 65 + 256 x 66 = 16961. This is
      // the reverse of the barcodes, which decode_plc_barcode reads with the high byte first.
      const auto first = static_cast<unsigned char>(slots[l][2 * r]);
      const auto second = static_cast<unsigned char>(slots[l][2 * r + 1]);
      put_register(link, PLC_LINE_TEXTS + 6 * (p - 1) + r, first + 256 * second);
    }
  }
}

}  // namespace

int plc_device() { return plc_link; }

// Only display names are set here, no register values. The plant line is worked out in place
// because plant_line_number would trace each line outside the map.
void name_plc_registers(int index) {
  if (index < 0 || index >= num_modbus_links) return;
  modbus_link& link = modbus_links[index];
  const int lines = line_count();
  const int robots = application_robot_count();
  name(link, PLC_OK_TO_RUN, "OK to Run");
  name(link, PLC_LIVE_SIGNAL, "Live Signal");
  for (int l = 0; l < lines; l++) {
    const int p = l + 16 - 3 * robots;
    if (p >= 1 && p <= PLC_PLANT_LINES)
      name(link, PLC_LINE_TEXTS + 6 * (p - 1), "In Line %d Makat & Elevator ", p);
  }
  for (int e = 0; e < 3; e++) name(link, PLC_DESTINATION + e, "Scan [%d] Destination", e + 1);
  // The feed names stand at the line's own index; the values go to its
  // plant line (the same registers in a cell of five robots).
  for (int l = 0; l < lines; l++) {
    name(link, PLC_FEED_ECHO + 2 * l, "Feed [%d] Authorise ID", l + 16 - 3 * robots);
    name(link, PLC_FEED_ECHO + 2 * l + 1, "Y/N");
  }
  for (int l = 0; l < lines; l++) {
    const int p = l + 16 - 3 * robots;
    if (p >= 1 && p <= PLC_PLANT_LINES) name(link, PLC_LINE_FLAGS + p - 1, "Line %d Flags", p);
  }
  const char* seen[3] = {"Scan 1 Seen ID", "Scan 2 Seen ID", "Scan QC Seen ID"};
  for (int e = 0; e < 3; e++) name(link, PLC_SEEN_ID + e, "%s", seen[e]);
  const char* entries[3] = {"Entry 1", "Entry 2", "Entry Quality Control"};
  for (int e = 0; e < 3; e++) {
    // The previous barcode starts 13 registers after the last one, beyond the twelve registers
    // that one barcode takes.
    name(link, PLC_SCAN_ID + PLC_SCAN_STRIDE * e, "Barcode %s [%s]", entries[e], "Last");
    name(link, PLC_SCAN_ID + 13 + PLC_SCAN_STRIDE * e, "Barcode %s [%s]", entries[e], "Previous");
  }
  for (int j = 0; j < PLC_PLANT_LINES; j++)
    name(link, PLC_FEED_COUNT + j, "Box Count On Feed Line [%d]", j + 1);
  for (int j = 0; j < PLC_PLANT_LINES; j++)
    name(link, PLC_LAST_TO_FEED + j, "Last Box To Pallet Line [%d]", j + 1);
  name(link, PLC_TO_QC, "To Quality Control - Last");
  name(link, PLC_TO_QC + 1, "To Quality Control - Previous");
  for (int k = 0; k < 2; k++) {
    name(link, PLC_PRINTER + 2 * k, "Printer [%d] - Pallet Arrived From Line", k + 1);
    name(link, PLC_PRINTER + 2 * k + 1, "Printer [%d] - Pallet # Arrived From Line", k + 1);
  }
}

int plant_line_number(int line, int robots) {
  const int p = line + 16 - 3 * robots;
  if (line < 0 || p < 1 || p > PLC_PLANT_LINES) {
    tracef("%s %d %s %d", "Plant Line Out Of Map, Line", line, "Robots", robots);
    return -1;
  }
  return p;
}

// Registers 0x4142 and 0x4300 give "ABC" and the length 3. A zero in the very first byte gives an
// empty text and 0, which callers can tell from the -1 of a barcode that is too long.
int decode_plc_barcode(const uint16_t regs[PLC_BARCODE_REGISTERS], char out[PLC_BARCODE_SIZE]) {
  int n = 0;
  for (int r = 0; r < PLC_BARCODE_REGISTERS; r++) {
    const char pair[2] = {static_cast<char>(regs[r] >> 8), static_cast<char>(regs[r] & 0xFF)};
    for (char c : pair) {
      if (c == 0) {
        out[n] = 0;
        return n;
      }
      // The zero test comes first, so 23 characters followed by a zero byte still fit. Only a 24th
      // character that is not zero ends here, as it would take the terminator's place.
      if (n == PLC_BARCODE_SIZE - 1) {
        trace_label("Barcode Too Long");
        out[0] = 0;
        return -1;
      }
      out[n++] = c;
    }
  }
  out[n] = 0;
  return n;
}

// Runs through modbus_plc_hooks and fills the image with this poll's values. The size check comes
// before the link is remembered, so a device with too small an image never becomes the PLC device.
void write_plc_status_registers(int index) {
  if (index < 0 || index >= num_modbus_links) return;
  modbus_link& link = modbus_links[index];
  if (link.port.regs.nwords < PLC_MIN_REGISTERS) {
    trace_label("insufficient registers");
    return;
  }
  plc_link = index;
  // The flag is set only once the link has its name table; until then each poll tries again.
  if (!names_given && link.names) {
    names_given = true;
    name_plc_registers(index);
  }
  const int lines = line_count();
  // This return comes before the live signal, so with more than 100 lines the signal stops
  // changing too.
  if (lines > 100) {
    trace_label("insufficient lines");
    return;
  }
  const int now_s = static_cast<int>(sys_time_ms() / 1000);
  // Whole seconds are compared, so a signal toggled at second 10 changes again at second 14 at the
  // earliest.
  if (now_s - live_toggled_s > 3) {
    live_bit = !live_bit;
    put_register(link, PLC_LIVE_SIGNAL, live_bit);
    live_toggled_s = now_s;
  }
  // Written once only, so that a later set_plc_ok_to_run(0) is not overturned by the next poll.
  if (!ok_to_run_written) {
    put_register(link, PLC_OK_TO_RUN, 1);
    ok_to_run_written = true;
  }
  const int robots = application_robot_count();
  for (int l = 0; l < lines; l++) {
    const int p = plant_line_number(l, robots);
    if (p < 0) continue;
    double flags = 0;
    // A variable that cannot be read counts as no flags set.
    if (get_variable("Line_Flags", l, &flags) != 0) flags = 0;
    const int value = static_cast<int>(flags);
    // The direct read stays inside the image: the highest index is 35 + 14 = 49, and at least 300
    // registers were checked for above.
    if (link.port.regs.words[PLC_LINE_FLAGS + p - 1] != static_cast<uint16_t>(value))
      put_register(link, PLC_LINE_FLAGS + p - 1, value);
  }
  write_product_texts(link, lines, robots);
  for (int l = 0; l < lines; l++) {
    // Pallet types stand at the cell's own line index, not at the plant line. A text that does not
    // start with a number gives 0.
    const char* type = hook_value(pall_work_hooks.line_pallet_type, "line_pallet_type", "", l);
    const int value = std::atoi(type ? type : "");
    // The pallet types stop below the first seen-id register.
    if (PLC_PALLET_TYPES + l < PLC_SEEN_ID) put_register(link, PLC_PALLET_TYPES + l, value);
    else trace_number("Pallet Type Out Of Map, Line", l);
  }
}

// Block 0 alone drives the cycle; atoi also gives 0 for an id without a leading number. The box
// events are read before the pallets are counted, and the telegram is flushed last because that
// closes the cycle.
void plc_registers_read(int link, const char* block_id, int first, int count) {
  if (!block_id || std::atoi(block_id) != 0) return;
  read_plc_box_events(link, first, count);
  count_pallet_boxes();
  flush_outgoing_telegram();
}

// Does nothing before the PLC's first poll. Afterwards it changes the image only, and the write
// blocks carry the flag to the device.
void set_plc_ok_to_run(int flag) {
  if (plc_link < 0 || plc_link >= num_modbus_links) return;
  modbus_link& link = modbus_links[plc_link];
  if (!link.port.regs.words) return;
  put_register(link, PLC_OK_TO_RUN, flag ? 1 : 0);
}

void tell_plc_cell_stopped() {
  // Once polled, the image holds "OK to Run" 0 and the exit's write of the
  // write blocks sends it.
  if (plc_link >= 0) return;
  for (int i = 0; i < num_modbus_links; i++) {
    modbus_link& link = modbus_links[i];
    // The first active plant PLC link with a large enough image is used, and the search ends
    // there.
    if (!is_plant_plc(&link) || !link.active || link.port.regs.nwords < PLC_MIN_REGISTERS) continue;
    // The image must be set first, as write_modbus_registers sends what the image holds.
    put_register(link, PLC_OK_TO_RUN, 0);
    write_modbus_registers(&link, PLC_OK_TO_RUN, 1);
    return;
  }
}

// The Modbus polling reaches this exchange only through these two hooks, so they must be set
// before the PLC is polled.
void register_plc_exchange() {
  modbus_plc_hooks.write_status_registers = write_plc_status_registers;
  modbus_plc_hooks.registers_read = plc_registers_read;
}

void reset_plc_exchange() {
  plc_link = -1;
  ok_to_run_written = false;
  names_given = false;
  live_bit = 0;
  // Puts the last toggle far enough back that the next poll writes the live signal at once.
  live_toggled_s = -1000;
}
