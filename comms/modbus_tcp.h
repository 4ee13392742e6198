// cMod_TCP_Port: the Modbus TCP master. A TCP-client port to a device that
// reads and writes holding registers and coils, keeping the device's
// registers in a word image indexed by register number. Beside it, the small
// master the development menu uses (open, read registers for the trace, write
// six outputs, read inputs).
#pragma once

#include <cstdint>

#include "comms/any_port.h"
#include "comms/kelvo_api.h"

constexpr int MODBUS_TCP_PORT = 502;

// Results beside 0, as the operations return them.
enum Mod_TCP_Result {
  MOD_ECHO_MISMATCH = -1,   // "Invalid Data In": header not echoed; also image not grown
  MOD_BAD_BYTE_COUNT = -4,  // "Bytes Return Invalid"; a write's echo differs
  MOD_BAD_FUNCTION = -5,    // exception reply, or a reply of another function
  MOD_BAD_RESPONSE = -6,    // no reply, short reply, wrong length
  MOD_NO_SPACE = -7,        // the image cannot hold what is asked
  MOD_BAD_REGISTER = -8,    // "Register Number Invalid": outside the 16-bit addresses
};

struct KELVO_API cMod_TCP_Port : sAny_Port {
  uint16_t transaction_id = 0;  // the id of the next request; each request steps it
  int unit_id = 0;
  cRoom regs;  // the word image

  // Closes the port and frees its areas, frames and word image.
  void Release();
  int Open_Port(const char* address);
  int ask_regs(int unit, int first, int count);
  int write_regs(int unit, int first, int count);
  int mod_ask_regs(cRoom* image, int unit, int first, int count);
  int mod_write_regs(cRoom* image, int unit, int first, int count);
  int mod_read_coils(cRoom* image, int unit, int first, int count);
  int mod_write_coils(cRoom* image, int unit, int first, int count);

 private:
  int begin_request(int unit, int function, int length, int reply_length);
  int exchange(int function, int reply_length, const char* send_label, const char* name,
               double* elapsed);
  int echo_check(const char* name);
  bool late_reply() const;
  int send_write(int function, const char* name);
  void frame_trace(const char* label, const cRoom& frame);
};

// The small master; each works on the port it is given.
KELVO_API int open_mod_client(sAny_Port* port, const char* address);
KELVO_API int close_mod_client(sAny_Port* port);
KELVO_API int read_regs(sAny_Port* port, int unit, int first, int count);
KELVO_API int write_mod_os(sAny_Port* port, int outputs, int trace_flag);
KELVO_API int read_ins(sAny_Port* port, int first, int count, unsigned char* out, int trace_flag);
KELVO_API int prepare_modbus_msg_block(unsigned char* out, int length, int unit);
KELVO_API int get_nn_mod_bytes(sAny_Port* port, int count, unsigned char* out, double timeout_ms);
KELVO_API int ongo_verbose_data(const char* label, const unsigned char* bytes, int count);
