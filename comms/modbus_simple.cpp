// The small Modbus TCP master of the development menu.
#include <cstdio>
#include <cstring>

#include "comms/kelvo_trace.h"
#include "comms/modbus_tcp.h"
#include "shared/stopwatch.h"

using kelvo::tracef;

namespace {

// Shared by all ports and raised before use, so the first request built by
// prepare_modbus_msg_block carries 1; after 65535 it wraps to 0.
uint16_t transaction_counter = 0;

// Exception replies carry the function code with its top bit set.
bool exception_reply(const unsigned char* reply) {
  // Reads bytes 7 and 8, so callers must first make sure that at least 9 bytes arrived.
  if (!(reply[7] & 0x80)) return false;
  tracef("MODBUS exception response - type %d\n", reply[8]);
  return true;
}

}  // namespace

int open_mod_client(sAny_Port* port, const char* address) {
  if (!port) return 1;
  port->fillin_as_tcp_client(address, MODBUS_TCP_PORT);
  return port->Com_Open();
}

int close_mod_client(sAny_Port* port) { return port ? port->Com_Close() : 0; }

// Writes the 7 header bytes, so out must hold at least those. length counts the unit and
// everything after it: 6 for a 12-byte read request. Its high byte is fixed at 0, which limits
// length to 255.
int prepare_modbus_msg_block(unsigned char* out, int length, int unit) {
  transaction_counter++;
  out[0] = static_cast<unsigned char>(transaction_counter >> 8);
  out[1] = static_cast<unsigned char>(transaction_counter);
  out[2] = 0;
  out[3] = 0;
  out[4] = 0;
  out[5] = static_cast<unsigned char>(length);
  out[6] = static_cast<unsigned char>(unit);
  return 0;
}

// Collects at most count bytes within the timeout; the number collected.
int get_nn_mod_bytes(sAny_Port* port, int count, unsigned char* out, double timeout_ms) {
  double start = sys_time_ms();
  int got = 0;
  // The time is checked only when no byte is ready, so bytes already waiting are still taken after
  // the deadline. The timeout covers the whole collection, not each byte.
  while (got < count) {
    int r = port->Get_One_Byte(out + got);
    if (r == 1) {
      got++;
      continue;
    }
    if (r < 0 || port->status) break;  // the link is gone: nothing to wait for
    double left = timeout_ms - (sys_time_ms() - start);
    if (left <= 0) break;
    port->Wait_Incoming(left);
  }
  tracef("%s:%d:%d", "Wanted-G ", count, got);
  return got;
}

int ongo_verbose_data(const char* label, const unsigned char* bytes, int count) {
  if (!dll_trace_on()) return 0;
  char text[512];
  int n = std::snprintf(text, sizeof text, "[%d][", count);
  // Bytes are printed as signed numbers, so 255 appears as -1. An entry has at most 5 characters,
  // so stopping at 490 keeps the text within its buffer.
  for (int i = 0; i < count && n < 490; i++)
    n += std::snprintf(text + n, sizeof text - n, "%d%s", static_cast<signed char>(bytes[i]),
                       i + 1 < count ? "," : "]");
  dll_trace_text(label, text);
  return 0;
}

// The words read go only to the trace, and the result is 0 whatever happens. The header is written
// out here with transaction id 0 and does not advance the shared counter.
int read_regs(sAny_Port* port, int unit, int first, int count) {
  if (!port) return 0;
  tracef("reg_no = %d num_regs = %d\n", first, count);
  unsigned char request[12] = {0, 0, 0, 0, 0, 6, static_cast<unsigned char>(unit), 3,
                               static_cast<unsigned char>(first >> 8),
                               static_cast<unsigned char>(first),
                               static_cast<unsigned char>(count >> 8),
                               static_cast<unsigned char>(count)};
  port->Flush_Incoming();
  if (port->Send_data(request, 12) < 12) tracef("failed to send all 12 chars\n");
  sys_delay_ms(5);
  unsigned char reply[260];
  int got = 0;
  double start = sys_time_ms();
  // The reply's own length field ends the loop: for 10 registers it is 23, so the reply is
  // complete at 29 bytes, without waiting out the 30 ms.
  while (got < 260) {
    int r = port->Get_One_Byte(reply + got);
    if (r == 1) {
      got++;
      // Complete once the length field's bytes are in.
      if (got >= 6 && got == 6 + ((reply[4] << 8) | reply[5])) break;
      continue;
    }
    if (r < 0 || port->status) break;
    double left = 30 - (sys_time_ms() - start);
    if (left <= 0) break;
    port->Wait_Incoming(left);
  }
  if (got > 0) port->last_activity = sys_time_ms();
  // Nine bytes are the 7 of the header, the function and one more, which is the size of a whole
  // exception reply.
  if (got < 9) {
    if (port->status == PORT_STATUS_CLOSED)
      tracef("unexpected close of connection at remote end\n");
    else
      tracef("response was too short - %d chars\n", got);
    return 0;
  }
  if (exception_reply(reply)) return 0;
  if (got == 2 * count + 9) {
    for (int i = 0; i < count; i++)
      tracef("word %d = %d\n", i, (reply[9 + 2 * i] << 8) | reply[10 + 2 * i]);
  } else {
    tracef("incorrect response size is %d expected %d\n", got, 2 * count + 9);
  }
  return 0;
}

// Sets six coils from number 16 at unit 1: bit 0 of outputs is coil 16, bit 5 is coil 21. Gives 0
// when a reply without the exception bit came, otherwise 1.
int write_mod_os(sAny_Port* port, int outputs, int trace_flag) {
  if (!port) return 1;
  port->Flush_Incoming();
  if (trace_flag) tracef("outputs = %d ", outputs);
  unsigned char request[14];
  prepare_modbus_msg_block(request, 8, 1);
  request[7] = 15;
  request[8] = 0;
  request[9] = 16;  // first coil
  request[10] = 0;
  request[11] = 6;  // quantity
  request[12] = 1;  // byte count
  request[13] = static_cast<unsigned char>(outputs);
  if (port->Send_data(request, 14) < 14) tracef("failed to send all 12 chars\n");
  if (trace_flag) ongo_verbose_data("os sent", request, 14);
  unsigned char reply[12];
  int got = get_nn_mod_bytes(port, 12, reply, 500);
  // A normal reply has 12 bytes but an exception only 9, so anything from 9 up is examined.
  if (got >= 9) {
    if (trace_flag) ongo_verbose_data("os response", reply, got);
    return exception_reply(reply) ? 1 : 0;
  }
  if (got > 0) tracef("Output response too short - %d chars\n", got);
  return 1;
}

// The inputs arrive in out still packed, eight to a byte with the lowest first, so out must hold
// (count + 7) / 8 bytes. Gives 0 on success and 1 on refusal or failure.
int read_ins(sAny_Port* port, int first, int count, unsigned char* out, int trace_flag) {
  // With 2000 inputs the reply has 250 data bytes and 9 before them, 259 in all, which fits the
  // 260-byte buffer.
  if (!port || !out || count <= 0 || count > 2000) return 1;
  port->Flush_Incoming();
  if (trace_flag) tracef("from in = %d ", first);
  unsigned char request[12];
  prepare_modbus_msg_block(request, 6, 1);
  request[7] = 2;
  request[8] = static_cast<unsigned char>(first >> 8);
  request[9] = static_cast<unsigned char>(first);
  request[10] = static_cast<unsigned char>(count >> 8);
  request[11] = static_cast<unsigned char>(count);
  port->Send_data(request, 12);
  if (trace_flag) ongo_verbose_data("Ask Ins", request, 12);
  int bytes = (count + 7) / 8;
  unsigned char reply[260];
  int got = get_nn_mod_bytes(port, bytes + 9, reply, 500);
  if (trace_flag) {
    dll_trace_int("ngot", got);
    ongo_verbose_data("is response", reply, got);
  }
  if (got < 9) {
    if (got > 0) tracef("response was too short - %d chars\n", got);
    return 1;
  }
  if (exception_reply(reply)) return 1;
  if (trace_flag) tracef("%s:%d:%d", "nbytes", reply[8], bytes);
  // Only what the reply holds and the caller asked for is copied.
  int copy = reply[8] < bytes ? reply[8] : bytes;
  // At least 9 bytes are in by now, so the size cannot become negative. If 10 inputs were asked
  // for and 10 bytes came, one data byte is copied and the second byte of out keeps its old value.
  if (copy > got - 9) copy = got - 9;
  std::memcpy(out, reply + 9, copy);
  return 0;
}
