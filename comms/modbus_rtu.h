// cMod_Port: the Modbus RTU master, normally on a serial port. Frames are
// unit, function, data and the CRC-16/MODBUS of all of it, low byte first;
// numbers inside the data are high byte first. The master works on the
// port's send and reply frames and on the caller's data room: bytes of 0 or 1
// for coils, 16-bit words for registers.
#pragma once

#include "comms/any_port.h"
#include "comms/kelvo_api.h"

enum Mod_RTU_Result {
  RTU_SHORT = -1,          // "Invalid Icoming": fewer than 2 bytes
  RTU_BAD_ADDRESS = -2,    // "Invalid Resp Addr": not the unit asked
  RTU_BAD_FUNCTION = -3,   // "Invalid Resp Code": not the function asked
  RTU_BAD_BYTE_COUNT = -4, // "Bytes Return Invalid"; a write's echo differs
  RTU_BAD_CRC = -5,        // the reply's checksum does not match
  RTU_EXCEPTION = -6,      // the device answered with an exception
};

struct KELVO_API cMod_Port : sAny_Port {
  int mod_ask_coils(cRoom* room, int unit, int first, int count);
  int mod_ask_regs(cRoom* room, int unit, int function, int first, int count);
  int mod_ask_holding_regs(cRoom* room, int unit, int first, int count);
  int mod_ask_input_regs(cRoom* room, int unit, int first, int count);
  int mod_write_coils(cRoom* room, int unit, int first, int count);
  int mod_write_regs(cRoom* room, int unit, int first, int count);
  int mod_write_one_reg(int unit, int reg, int value);
  int mod_test_incoming();

 private:
  int begin_request(int unit, int function, int request_bytes, int reply_length);
  int exchange(int reply_length);
  int write_echo(int r);
  void frame_trace(const char* label, const cRoom& frame);
};
