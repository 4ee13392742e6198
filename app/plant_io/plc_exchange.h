// The register exchange with the plant's PLC (the Modbus device whose
// "Application:" is "Vanto"): on every poll the palletising system writes
// its status registers, and each read of block 0 closes the poll cycle's
// telegram for the plant. Plant lines are numbered line + 16 - 3 x robots;
// the map has room for plant lines 1 to 15.
#pragma once

#include <cstdint>

constexpr int PLC_MIN_REGISTERS = 300;
constexpr int PLC_PLANT_LINES = 15;
constexpr int PLC_OK_TO_RUN = 0;
constexpr int PLC_LIVE_SIGNAL = 1;
constexpr int PLC_PALLET_TYPES = 5;   // + line
constexpr int PLC_LINE_FLAGS = 35;    // + plant line - 1
constexpr int PLC_LINE_TEXTS = 180;   // + 6 x (plant line - 1)
constexpr int PLC_FEED_ECHO = 270;    // + 2 x (plant line - 1)

// The plant's number of palletising line `line` in a cell of `robots`
// robots; -1 (traced) when it falls outside plant lines 1..15, where its
// registers would land on another block of the map.
int plant_line_number(int line, int robots);
constexpr int PLC_BARCODE_REGISTERS = 12;
constexpr int PLC_BARCODE_SIZE = 24;  // at most 23 characters and a terminator
// The barcode an entry's twelve registers carry, two characters a register,
// the high byte first, up to the first zero byte; an odd length keeps its
// last character. The length, or -1 (traced, out empty) when all 24 bytes
// are taken, a barcode longer than its field, which is never cut.
int decode_plc_barcode(const uint16_t regs[PLC_BARCODE_REGISTERS], char out[PLC_BARCODE_SIZE]);

// The writes of one poll of the PLC device.
void write_plc_status_registers(int link);
// A register block of the PLC device read without error.
void plc_registers_read(int link, const char* block_id, int first, int count);
// Register 0 ("OK to Run") when the PLC device is known.
void set_plc_ok_to_run(int flag);
// The remembered PLC device, -1 before its first poll.
int plc_device();
// At the exit, before the PLC's first poll (a stop during the start-up):
// "OK to Run" 0 written at once to the plant PLC's link, that register
// alone, as the rest of the image holds nothing of this run. Once the PLC
// was polled, nothing: the exit's write of the write blocks tells it.
void tell_plc_cell_stopped();
// Gives each register of the map its display name.
void name_plc_registers(int link);
// Hands both operations to the Modbus polling.
void register_plc_exchange();
// Forgets the remembered device and the once-flags (tests).
void reset_plc_exchange();
