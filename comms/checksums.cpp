/*
 * Computes one checksum by two routes, a shift loop and a table lookup, which agree for equal
 * input. The table builders run the same kind of shift loop once for each possible byte, so a
 * lookup replaces eight shifts.
 */
#include "comms/checksums.h"

#include "comms/kelvo_trace.h"
#include "shared/chat_viewer.h"

unsigned crc_chk(const unsigned char* bytes, int count) {
  unsigned crc = 0xFFFF;
  if (!bytes) return crc;
  // The mask keeps the low eight bits: 260 covers 4 bytes, and -1 would read 255.
  int n = count & 0xFF;
  for (int i = 0; i < n; i++) {
    crc ^= bytes[i];
    for (int b = 0; b < 8; b++) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

void crc16_reflected_table(uint16_t polynomial, uint16_t table[256]) {
  for (unsigned b = 0; b < 256; b++) {
    unsigned crc = b;
    for (int k = 0; k < 8; k++) crc = (crc & 1) ? (crc >> 1) ^ polynomial : crc >> 1;
    table[b] = static_cast<uint16_t>(crc);
  }
}

void crc16_normal_table(uint16_t polynomial, uint16_t table[256]) {
  for (unsigned b = 0; b < 256; b++) {
    unsigned crc = b << 8;
    // Bits above 15 pile up in the wider variable and the cast drops them. With 1021, b = 1
    // reaches 8000 after seven shifts, the eighth makes 11021, and 1021 is stored.
    for (int k = 0; k < 8; k++) crc = (crc & 0x8000) ? (crc << 1) ^ polynomial : crc << 1;
    table[b] = static_cast<uint16_t>(crc);
  }
}

void crc32_reflected_table(uint32_t polynomial, uint32_t table[256]) {
  for (uint32_t b = 0; b < 256; b++) {
    uint32_t crc = b;
    for (int k = 0; k < 8; k++) crc = (crc & 1) ? (crc >> 1) ^ polynomial : crc >> 1;
    table[b] = crc;
  }
}

unsigned calc_crc_mod(const unsigned char* bytes, int count) {
  static uint16_t table[256];
  static bool built = false;
  if (!built) {
    crc16_reflected_table(0xA001, table);
    built = true;
  }
  unsigned crc = 0xFFFF;
  if (!bytes) return crc;
  int n = count & 0xFF;
  // For a first byte 01 the index is FF ^ 01 = FE, and FF ^ table[FE] = 00FF ^ 8081 gives 807E.
  for (int i = 0; i < n; i++) crc = (crc >> 8) ^ table[(crc ^ bytes[i]) & 0xFF];
  return crc;
}

int dev_crc_a() {
  static const unsigned char frame[] = {0x01, 0x03, 0x01, 0x01, 0x00, 0x02};
  dll_trace_int("CRC", static_cast<int>(crc_chk(frame, sizeof frame)));
  return 0;
}

int development_mod_crc() {
  set_development_menu_cat("MOD_CRC");
  sMenu_Function_Item item{};
  str_set(item.caption, "dev_crc_a", sizeof item.caption);
  item.function = dev_crc_a;
  add_development_menu_item(&item);
  return 0;
}
