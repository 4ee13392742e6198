// CRC-16/MODBUS (reflected polynomial A001, start FFFF, no final XOR) and the
// lookup tables of the other CRC families the library carries.
#pragma once

#include <cstdint>

#include "comms/kelvo_api.h"

// Bit by bit. The count is taken modulo 256 (RTU frames are shorter), so a
// count of 256 covers no byte and gives FFFF.
KELVO_API unsigned crc_chk(const unsigned char* bytes, int count);
// The same value from a 256-entry table built on first use.
KELVO_API unsigned calc_crc_mod(const unsigned char* bytes, int count);

// Traces the CRC of the test frame 01 03 01 01 00 02 as "CRC".
KELVO_API int dev_crc_a();
// Registers the development menu category "MOD_CRC" with "dev_crc_a".
KELVO_API int development_mod_crc();

// 256-entry tables: reflected 16-bit polynomials (8408 KERMIT, A6BC DNP,
// A001 MODBUS), the reflected CRC-32 polynomial EDB88320 and the
// non-reflected 1021 (XMODEM).
KELVO_API void crc16_reflected_table(uint16_t polynomial, uint16_t table[256]);
KELVO_API void crc16_normal_table(uint16_t polynomial, uint16_t table[256]);
KELVO_API void crc32_reflected_table(uint32_t polynomial, uint32_t table[256]);
