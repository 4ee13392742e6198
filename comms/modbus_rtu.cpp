/*
 * Carries out Modbus RTU requests one at a time: a request is built in the send frame, sent with
 * its CRC, and its reply is checked before data reaches the caller's room. Each operation calls
 * begin_request, appends its numbers with put16 and hands over to exchange. Reads then check the
 * byte count and unpack the data, while writes pass the result through write_echo. The two frames
 * are shared by all operations of a port, so a request must finish before the next begins.
 */
#include "comms/modbus_rtu.h"

#include <cstdio>

#include "comms/checksums.h"
#include "comms/kelvo_trace.h"
#include "shared/stopwatch.h"

using kelvo::tracef;

namespace {

constexpr int FRAME_BYTES = 256;
constexpr int SHORTEST_REPLY = 5;  // unit, function, one byte, CRC

// Appends high byte first, so 300 goes out as 01 2C. There is no bounds check: begin_request must
// have made the frame large enough.
void put16(cRoom& f, int value) {
  f.data[f.len++] = static_cast<unsigned char>(value >> 8);
  f.data[f.len++] = static_cast<unsigned char>(value);
}

}  // namespace

// The label's first letter selects the direction, so a label for a sent frame must begin with 'S'.
// The counters advance even when nobody listens to the traffic.
void cMod_Port::frame_trace(const char* label, const cRoom& frame) {
  bool sent = label[0] == 'S';
  int n = sent ? ++frames_sent : ++frames_received;
  if (!traffic || !dll_question(2)) return;
  char text[520];
  int used = 0;
  text[0] = 0;
  // Each byte takes four characters, so the text ends after 124 bytes (496 characters) and stays
  // within the buffer.
  for (int i = 0; i < frame.len && used < 496; i++)
    used += std::snprintf(text + used, sizeof text - used, "[%02x]", frame.data[i]);
  traffic(name, user_data, sent ? 0 : 1, text, n);
}

// request_bytes counts everything from the unit up to, but without, the CRC; the 4 added leave
// room for it. Incoming bytes are flushed before the request goes out, so that leftovers are not
// taken for its reply.
int cMod_Port::begin_request(int unit, int function, int request_bytes, int reply_length) {
  status = 0;
  int request = request_bytes + 4 > FRAME_BYTES ? request_bytes + 4 : FRAME_BYTES;
  int reply = reply_length + 1 > FRAME_BYTES ? reply_length + 1 : FRAME_BYTES;
  if (send_frame.allocz_chars(request) != 0 || reply_frame.allocz_chars(reply) != 0) return -1;
  Flush_Incoming();
  send_frame.data[send_frame.len++] = static_cast<unsigned char>(unit);
  send_frame.data[send_frame.len++] = static_cast<unsigned char>(function);
  return 0;
}

// Sends the request with its CRC and reads the reply: first the shortest
// frame (an exception reply is complete there), then the rest. The reply's
// CRC is checked, the reply must come from the request's unit with the
// request's function, and an exception reply (the function with its top bit
// set) is an error.
int cMod_Port::exchange(int reply_length) {
  // The CRC covers the frame before its own two bytes are appended, and goes out low byte first,
  // unlike the numbers written by put16.
  unsigned crc = crc_chk(send_frame.data, send_frame.len);
  send_frame.data[send_frame.len++] = static_cast<unsigned char>(crc & 0xFF);
  send_frame.data[send_frame.len++] = static_cast<unsigned char>(crc >> 8);
  double start = sys_time_ms();
  Send_data(send_frame.data, send_frame.len);
  frame_trace("Sending", send_frame);
  // A disabled port reports 0 without a reply, so callers must test disabled before they look at
  // the reply frame.
  if (disabled) return 0;
  double wait = timeout > 0 ? timeout : 1000;
  // For 10 registers the reply has 25 bytes: 5 are read here and 20 below. An exception reply has
  // only 5 in all, and waiting for the other 20 would use up the timeout.
  int first = reply_length < SHORTEST_REPLY ? reply_length : SHORTEST_REPLY;
  int got = Read_Data(reply_frame.data, first, wait, 0);
  reply_frame.len = got > 0 ? got : 0;
  bool exception = got == SHORTEST_REPLY && (reply_frame.data[1] & 0x80);
  if (got == first && !exception && reply_length > first) {
    // Both reads share one timeout, counted from just before sending; the second gets only what is
    // left.
    double left = wait - (sys_time_ms() - start);
    int more = Read_Data(reply_frame.data + first, reply_length - first, left > 0 ? left : 0, 0);
    if (more > 0) reply_frame.len += more;
  }
  frame_trace("Received", reply_frame);
  dll_trace_int("Response Time", static_cast<int>(sys_time_ms() - start));
  if (reply_frame.len < 2) return mod_test_incoming();
  // The last two bytes received are taken as the CRC, so a reply cut short normally ends as a bad
  // CRC. The CRC is tested before unit and function because a damaged frame could show any value
  // there.
  int body = reply_frame.len - 2;
  unsigned expected = crc_chk(reply_frame.data, body);
  unsigned received = reply_frame.data[body] | (reply_frame.data[body + 1] << 8);
  if (body < 1 || expected != received) {
    rejected_frames++;
    tracef("%s:%d:%d", "Bad CRC", static_cast<int>(received), static_cast<int>(expected));
    return RTU_BAD_CRC;
  }
  if (int r = mod_test_incoming()) return r;
  if (reply_frame.data[1] & 0x80) {
    dll_trace_int("MODBUS exception response", reply_frame.data[2]);
    return RTU_EXCEPTION;
  }
  return 0;
}

// Only the unit that was asked answers, and only with the function asked (or
// its exception): a reply of another unit or function is a stray or late
// frame, never the answer.
int cMod_Port::mod_test_incoming() {
  // The comparison is with the send frame, so it is meaningful only while that still holds the
  // request being answered.
  if (reply_frame.len < 2) {
    dll_trace_int("Invalid Icoming", reply_frame.len);
    return RTU_SHORT;
  }
  if (reply_frame.data[0] != send_frame.data[0]) {
    dll_trace_int("Invalid Resp Addr", 0);
    return RTU_BAD_ADDRESS;
  }
  int function = send_frame.data[1];
  // For function 3 the accepted codes are 3 and 0x83.
  if (reply_frame.data[1] != function && reply_frame.data[1] != (function | 0x80)) {
    dll_trace_int("Invalid Resp Code", 1);
    return RTU_BAD_FUNCTION;
  }
  return 0;
}

// A write's reply echoes the request's unit, function and its first four data
// bytes (first number and count, or register and value), CRC after them.
int cMod_Port::write_echo(int r) {
  // Earlier errors pass through unchanged. Unit and function were compared in exchange, so the
  // loop starts at byte 2.
  if (r || disabled) return r;
  bool same = reply_frame.len == 8;
  for (int i = 2; same && i < 6; i++) same = reply_frame.data[i] == send_frame.data[i];
  if (same) return 0;
  rejected_frames++;
  dll_trace_int("Write Echo Invalid", reply_frame.len);
  return RTU_BAD_BYTE_COUNT;
}

int cMod_Port::mod_ask_coils(cRoom* room, int unit, int first, int count) {
  if (!room || count <= 0) return RTU_SHORT;
  // Eight coils share a byte, rounded up: 10 coils need 2 bytes and a reply of 7.
  int bytes = (count + 7) / 8;
  if (room->allocz_chars(count) != 0) return -1;
  if (begin_request(unit, 1, 6, bytes + 5) != 0) return -1;
  put16(send_frame, first);
  put16(send_frame, count);
  int r = exchange(bytes + 5);
  if (disabled) return 0;
  if (r) return r;
  if (reply_frame.data[2] != bytes || reply_frame.len != bytes + 5) {
    rejected_frames++;
    tracef("%s:%d:%d", "Bytes Return Invalid", reply_frame.data[2], bytes);
    return RTU_BAD_BYTE_COUNT;
  }
  // The lowest bit comes first: coil 10 is bit 2 of reply byte 4. The room gets one byte per coil.
  for (int i = 0; i < count; i++) room->data[i] = (reply_frame.data[3 + i / 8] >> (i % 8)) & 1;
  room->len = count;
  return 0;
}

int cMod_Port::mod_ask_regs(cRoom* room, int unit, int function, int first, int count) {
  if (!room || count <= 0) return RTU_SHORT;
  if (room->allocz_words(count) != 0) return -1;
  if (begin_request(unit, function, 6, 2 * count + 5) != 0) return -1;
  put16(send_frame, first);
  put16(send_frame, count);
  int r = exchange(2 * count + 5);
  if (disabled) return 0;
  if (r) return r;
  // The reply states its data size in a single byte, so 127 registers (254 bytes) is the largest
  // count that can pass this test.
  if (reply_frame.data[2] != 2 * count || reply_frame.len != 2 * count + 5) {
    rejected_frames++;
    tracef("%s:%d:%d", "Bytes Return Invalid", reply_frame.data[2], 2 * count);
    return RTU_BAD_BYTE_COUNT;
  }
  for (int i = 0; i < count; i++) {
    room->words[i] = static_cast<uint16_t>(reply_frame.get_word(3 + 2 * i));
    tracef("%s:%d:%d", "rEAD wORD", i, room->words[i]);
  }
  // The length is in bytes here, two per register, although the values lie in words.
  room->len = 2 * count;
  return 0;
}

int cMod_Port::mod_ask_holding_regs(cRoom* room, int unit, int first, int count) {
  return mod_ask_regs(room, unit, 3, first, count);
}

int cMod_Port::mod_ask_input_regs(cRoom* room, int unit, int first, int count) {
  return mod_ask_regs(room, unit, 4, first, count);
}

// Packs one room byte per coil into bits, lowest first: with coils 0, 3 and 9 of 10 set, the data
// bytes are 09 and 02. A negative count is treated as 0.
int cMod_Port::mod_write_coils(cRoom* room, int unit, int first, int count) {
  if (count < 0) count = 0;
  int bytes = (count + 7) / 8;
  if (begin_request(unit, 15, 7 + bytes, 8) != 0) return -1;
  put16(send_frame, first);
  put16(send_frame, count);
  send_frame.data[send_frame.len++] = static_cast<unsigned char>(bytes);
  int room_size = room ? room->size : 0;
  bool out_of_source = false;
  for (int b = 0; b < bytes; b++) {
    int packed = 0;
    for (int k = 8 * b; k < count && k < 8 * b + 8 && !out_of_source; k++) {
      // Coils beyond the room go out as 0, and only the first is traced. The outer loop still runs
      // on, because the frame must hold as many bytes as its byte count announced.
      if (k >= room_size) {
        dll_trace_int("No Source Bit", k);
        out_of_source = true;
        break;
      }
      if (room->data[k]) packed |= 1 << (k % 8);
    }
    send_frame.data[send_frame.len++] = static_cast<unsigned char>(packed);
  }
  return write_echo(exchange(8));
}

int cMod_Port::mod_write_regs(cRoom* room, int unit, int first, int count) {
  if (count < 0) count = 0;
  if (begin_request(unit, 16, 7 + 2 * count, 8) != 0) return -1;
  put16(send_frame, first);
  put16(send_frame, count);
  send_frame.data[send_frame.len++] = static_cast<unsigned char>(2 * count);
  int words = room ? room->nwords : 0;
  // A register without a source word is sent as 0 and traced, so that the data keeps its announced
  // length.
  for (int i = 0; i < count; i++) {
    int word = 0;
    if (i < words)
      word = room->words[i];
    else
      dll_trace_int("No Source Byte ", i);
    put16(send_frame, word);
  }
  return write_echo(exchange(8));
}

// The reply to function 6 repeats register and value, which write_echo compares just like the
// first number and count of the block writes.
int cMod_Port::mod_write_one_reg(int unit, int reg, int value) {
  if (begin_request(unit, 6, 6, 8) != 0) return -1;
  put16(send_frame, reg);
  put16(send_frame, value);
  return write_echo(exchange(8));
}
