// The plant PLC register exchange.
#include "app/plant_io/plc_exchange.h"

#include <cstdlib>

#include "app/plant_io/io_polling.h"
#include "app/plant_io/modbus_links.h"
#include "app/plant_io/telegram_link.h"
#include "app/shell/trace_format.h"
#include "shared/stopwatch.h"
#include "shared/variables.h"

namespace {

int plc_link = -1;
bool ok_to_run_written = false;
int live_bit = 0;
int live_toggled_s = -1000;  // the first poll writes the live signal

int line_count() { return pall_lines_hooks.line_count ? pall_lines_hooks.line_count() : 0; }

void put_register(modbus_link& link, int index, int value) {
  if (index < 0 || index >= link.port.regs.nwords) {
    trace_number("Register Out Of Image", index);
    return;
  }
  link.port.regs.words[index] = static_cast<uint16_t>(value);
}

}  // namespace

int plant_line_number(int line, int robots) {
  const int p = line + 16 - 3 * robots;
  if (line < 0 || p < 1 || p > PLC_PLANT_LINES) {
    tracef("%s %d %s %d", "Plant Line Out Of Map, Line", line, "Robots", robots);
    return -1;
  }
  return p;
}

int decode_plc_barcode(const uint16_t regs[PLC_BARCODE_REGISTERS], char out[PLC_BARCODE_SIZE]) {
  int n = 0;
  for (int r = 0; r < PLC_BARCODE_REGISTERS; r++) {
    const char pair[2] = {static_cast<char>(regs[r] >> 8), static_cast<char>(regs[r] & 0xFF)};
    for (char c : pair) {
      if (c == 0) {
        out[n] = 0;
        return n;
      }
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

void write_plc_status_registers(int index) {
  if (index < 0 || index >= num_modbus_links) return;
  modbus_link& link = modbus_links[index];
  if (link.port.regs.nwords < PLC_MIN_REGISTERS) {
    trace_label("insufficient registers");
    return;
  }
  plc_link = index;
  const int lines = line_count();
  if (lines > 100) {
    trace_label("insufficient lines");
    return;
  }
  const int now_s = static_cast<int>(sys_time_ms() / 1000);
  if (now_s - live_toggled_s > 3) {
    live_bit = !live_bit;
    put_register(link, PLC_LIVE_SIGNAL, live_bit);
    live_toggled_s = now_s;
  }
  if (!ok_to_run_written) {
    put_register(link, PLC_OK_TO_RUN, 1);
    ok_to_run_written = true;
  }
  const int robots = application_robot_count();
  for (int l = 0; l < lines; l++) {
    const int p = plant_line_number(l, robots);
    if (p < 0) continue;
    double flags = 0;
    if (get_variable("Line_Flags", l, &flags) != 0) flags = 0;
    const int value = static_cast<int>(flags);
    if (link.port.regs.words[PLC_LINE_FLAGS + p - 1] != static_cast<uint16_t>(value))
      put_register(link, PLC_LINE_FLAGS + p - 1, value);
  }
  // The product texts and pallet types come from the palletising lines'
  // plans.
  if (lines > 0) trace_not_available("Plant PLC product texts and pallet types");
}

void plc_registers_read(int link, const char* block_id, int first, int count) {
  (void)link;
  (void)first;
  (void)count;
  if (!block_id || std::atoi(block_id) != 0) return;
  trace_not_available("Box tracking");
  flush_outgoing_telegram();
}

void set_plc_ok_to_run(int flag) {
  if (plc_link < 0 || plc_link >= num_modbus_links) return;
  modbus_link& link = modbus_links[plc_link];
  if (!link.port.regs.words) return;
  put_register(link, PLC_OK_TO_RUN, flag ? 1 : 0);
}

void register_plc_exchange() {
  modbus_plc_hooks.write_status_registers = write_plc_status_registers;
  modbus_plc_hooks.registers_read = plc_registers_read;
}

void reset_plc_exchange() {
  plc_link = -1;
  ok_to_run_written = false;
  live_bit = 0;
  live_toggled_s = -1000;
}
