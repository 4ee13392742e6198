#include "comms/modbus_tcp.h"

#include <cstdio>
#include <cstring>

#include "comms/kelvo_trace.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"

using kelvo::tracef;

namespace {

constexpr int FRAME_BYTES = 256;
constexpr int HEADER_BYTES = 7;  // transaction, protocol, length, unit

constexpr int STALE_IDS = 16;    // replies this many requests old are late ones

// Register numbers above 40000 hexadecimal stand for 4xxxx addresses.
int plain_register(int number) { return number > 0x40000 ? number - 0x40001 : number; }
int low_level_register(int number) { return number >= 0x40001 ? number - 0x40001 : number; }

// A block of registers or coils must lie inside the 16-bit address space once
// converted: a number that is neither a plain address nor of the 4xxxx
// numbering is refused, never cut to 16 bits (which would read or write
// other registers).
bool addressable(int first, int count, const char* name) {
  if (first >= 0 && count >= 0 && first <= 0xFFFF && first + count <= 0x10000) return true;
  tracef("%s:%s:%d:%d", "Register Number Invalid", name, first, count);
  return false;
}

void put16(cRoom& f, int value) {
  f.data[f.len++] = static_cast<unsigned char>(value >> 8);
  f.data[f.len++] = static_cast<unsigned char>(value);
}

}  // namespace

// ---------------------------------------------------------------- frames

void cMod_TCP_Port::frame_trace(const char* label, const cRoom& frame) {
  if (!traffic && !dll_trace_on()) return;
  char text[520];
  const unsigned char* d = frame.data;
  int n = std::snprintf(text, sizeof text, "{%X,%X,%X,%X}", frame.get_word(0) < 0 ? 0 : frame.get_word(0),
                        frame.word_at(2), frame.word_at(4), frame.len > 6 ? d[6] : 0);
  for (int i = HEADER_BYTES; i < frame.len && n < 496; i++)
    n += std::snprintf(text + n, sizeof text - n, "[%X]", d[i]);
  traffic_frame(label, text);
}

// Clears the status and both frames, stores the unit and writes the header
// and the function code.
int cMod_TCP_Port::begin_request(int unit, int function, int length, int reply_length) {
  status = 0;
  int request = 6 + length + 2 > FRAME_BYTES ? 6 + length + 2 : FRAME_BYTES;
  int reply = reply_length + 1 > FRAME_BYTES ? reply_length + 1 : FRAME_BYTES;
  if (send_frame.allocz_chars(request) != 0 || reply_frame.allocz_chars(reply) != 0)
    return -1;
  unit_id = unit;
  put16(send_frame, transaction_id);
  transaction_id++;  // every request its own id, so that a late reply is known
  put16(send_frame, 0);
  put16(send_frame, length);
  send_frame.data[send_frame.len++] = static_cast<unsigned char>(unit);
  send_frame.data[send_frame.len++] = static_cast<unsigned char>(function);
  return 0;
}

// A reply to one of the last requests before this one: it came after its
// request had timed out.
bool cMod_TCP_Port::late_reply() const {
  if (reply_frame.data[2] != 0 || reply_frame.data[3] != 0) return false;
  int sent = (send_frame.data[0] << 8) | send_frame.data[1];
  int got = (reply_frame.data[0] << 8) | reply_frame.data[1];
  int age = (sent - got) & 0xFFFF;
  return age >= 1 && age <= STALE_IDS;
}

int cMod_TCP_Port::echo_check(const char* name) {
  for (int i = 0; i < 4; i++) {
    if (reply_frame.data[i] != send_frame.data[i]) {
      mismatch_count++;
      rejected_frames++;
      kelvo::trace(name);
      tracef("%s:%d:%d:%d", "Invalid Data In", i, reply_frame.data[i], send_frame.data[i]);
      return MOD_ECHO_MISMATCH;
    }
  }
  return 0;
}

// Sends the request and takes the reply: first its header, whose length field
// says how much follows, then the rest, all within the port's timeout. Stale
// bytes of an earlier, late reply are thrown away before the request goes out;
// a late reply that arrives while this one is awaited (the device answers in
// order) is known by its older transaction id, dropped whole, and the wait
// goes on. 0 with the whole reply in the reply frame; a disabled port gives 0
// at once.
int cMod_TCP_Port::exchange(int function, int reply_length, const char* send_label,
                            const char* name, double* elapsed) {
  Flush_Incoming();
  double start = sys_time_ms();
  *elapsed = 0;
  Send_data(send_frame.data, send_frame.len);
  if (send_label) frame_trace(send_label, send_frame);
  if (disabled) return 0;
  double wait = timeout;
  int got = 0;
  for (;;) {
    double left = wait - (sys_time_ms() - start);
    got = Read_Data(reply_frame.data, HEADER_BYTES, left > 0 ? left : 0, 0);
    if (got != HEADER_BYTES) {
      *elapsed = sys_time_ms() - start;
      if (rx_count > 0) rejected_frames++;
      reply_frame.len = rx_count > 0 ? rx_count : 0;
      return MOD_BAD_RESPONSE;
    }
    reply_frame.len = HEADER_BYTES;
    if (!late_reply()) break;
    int rest = reply_frame.get_word(4) - 1;
    rejected_frames++;
    tracef("%s:%d:%d", "Late Reply Dropped", reply_frame.get_word(0), send_frame.get_word(0));
    left = wait - (sys_time_ms() - start);
    if (rest < 0 || HEADER_BYTES + rest > reply_frame.allocated ||
        Read_Data(reply_frame.data + HEADER_BYTES, rest, left > 0 ? left : 0, 0) != rest) {
      Flush_Incoming();
      *elapsed = sys_time_ms() - start;
      reply_frame.len = 0;
      return MOD_BAD_RESPONSE;
    }
  }
  reply_frame.len = HEADER_BYTES;
  if (int r = echo_check(name)) {
    Flush_Incoming();
    *elapsed = sys_time_ms() - start;
    return r;
  }
  int follows = reply_frame.get_word(4) - 1;  // the unit byte is in the header
  if (follows < 2 || HEADER_BYTES + follows > reply_frame.allocated) {
    // Garbage or a frame larger than any Modbus reply: refused and drained.
    rejected_frames++;
    tracef("%s:%d:%d", "Bad Frame Length", follows + 1, reply_length);
    Flush_Incoming();
    *elapsed = sys_time_ms() - start;
    return MOD_BAD_RESPONSE;
  }
  double left = wait - (sys_time_ms() - start);
  got = Read_Data(reply_frame.data + HEADER_BYTES, follows, left > 0 ? left : 0, 0);
  *elapsed = sys_time_ms() - start;
  if (got != follows) {
    rejected_frames++;
    reply_frame.len = HEADER_BYTES + (rx_count > 0 ? rx_count : 0);
    return MOD_BAD_RESPONSE;
  }
  reply_frame.len = HEADER_BYTES + follows;
  int answered = reply_frame.data[7];
  if (answered == (function | 0x80)) {
    tracef("%s:%d:%d", "MODBUS exception response", function, reply_frame.data[8]);
    return MOD_BAD_FUNCTION;
  }
  if (answered != function) {
    rejected_frames++;
    tracef("%s:%d:%d", "Invalid Resp Code", answered, function);
    return MOD_BAD_FUNCTION;
  }
  if (reply_frame.len != reply_length) {
    rejected_frames++;
    return MOD_BAD_RESPONSE;
  }
  return 0;
}

// ---------------------------------------------------------------- operations

void cMod_TCP_Port::Release() {
  sAny_Port::Release();
  regs.release();
}

int cMod_TCP_Port::Open_Port(const char* address) {
  tracef("Open pbox_far.ip_adrs = %s ", address ? address : "");
  str_set(pbox_far.ip_adrs, address, PORT_ADDRESS_SIZE);
  pbox_far.port = MODBUS_TCP_PORT;
  type = PORT_TCP_CLIENT;
  if (timeout == 0) timeout = 1000;
  return Com_Open();
}

int cMod_TCP_Port::ask_regs(int unit, int first, int count) {
  first = plain_register(first);
  if (!addressable(first, count, "ask_regs")) return MOD_BAD_REGISTER;
  if (regs.nwords < first + count && regs.allocz_words(first + count) != 0) return -1;
  return mod_ask_regs(&regs, unit, first, count);
}

int cMod_TCP_Port::write_regs(int unit, int first, int count) {
  first = plain_register(first);
  if (!addressable(first, count, "write_regs")) return MOD_BAD_REGISTER;
  if (regs.nwords < first + count && regs.allocz_words(first + count) != 0) return -1;
  return mod_write_regs(&regs, unit, first, count);
}

int cMod_TCP_Port::mod_ask_regs(cRoom* image, int unit, int first, int count) {
  int expected = 2 * count + 9;
  if (begin_request(unit, 3, 6, expected) != 0) return -1;
  first = low_level_register(first);
  if (!addressable(first, count, "mod_ask_regs")) return MOD_BAD_REGISTER;
  if (!image || count < 0 || first < 0 || image->nwords < count + first) {
    kelvo::trace("Ask Regs - Insufficient space");
    return MOD_NO_SPACE;
  }
  put16(send_frame, first);
  put16(send_frame, count);
  double ms = 0;
  int r = exchange(3, expected, "Sending Ask", "mod_ask_regs", &ms);
  if (disabled) return 0;
  if (trace) {
    frame_trace("Received Ask", reply_frame);
    dll_trace_int("Response Time", static_cast<int>(ms));
  }
  if (r == MOD_BAD_RESPONSE)
    tracef("%s:%d:%d:%d", "Bad Response to Ask", reply_frame.len, expected, static_cast<int>(ms));
  if (r) return r;
  if (reply_frame.data[8] != 2 * count) {
    rejected_frames++;
    tracef("%s:%d:%d", "Bytes Return Invalid", reply_frame.data[8], 2 * count);
    return MOD_BAD_BYTE_COUNT;
  }
  for (int i = 0; i < count; i++) {
    image->words[first + i] = static_cast<uint16_t>(reply_frame.get_word(9 + 2 * i));
    if (trace) tracef("%s:%d:%d", "Read Word", i, image->words[first + i]);
  }
  image->len = 2 * count;
  return 0;
}

// A write is good only when its reply came, is of the write's function and
// echoes the first number and the count.
int cMod_TCP_Port::send_write(int function, const char* name) {
  double ms = 0;
  int r = exchange(function, 12, trace ? "Sending Write" : nullptr, name, &ms);
  if (disabled) return 0;
  if (trace) {
    frame_trace("Receive Write", reply_frame);
    dll_trace_int("Response Time", static_cast<int>(ms));
  }
  if (r) return r;
  for (int i = 8; i < 12; i++)
    if (send_frame.data[i] != reply_frame.data[i]) return MOD_BAD_BYTE_COUNT;
  return 0;
}

int cMod_TCP_Port::mod_write_regs(cRoom* image, int unit, int first, int count) {
  if (count < 0) count = 0;
  if (begin_request(unit, 16, 2 * count + 7, 12) != 0) return -1;
  first = low_level_register(first);
  if (!addressable(first, count, "mod_write_regs")) return MOD_BAD_REGISTER;
  if (!image || first < 0 || image->nwords < count + first) {
    kelvo::trace("Ask Regs - Insufficient space");
    return MOD_NO_SPACE;
  }
  put16(send_frame, first);
  put16(send_frame, count);
  send_frame.data[send_frame.len++] = static_cast<unsigned char>(2 * count);
  for (int i = 0; i < count; i++) {
    int word = 0;
    if (first + i < image->nwords)
      word = image->words[first + i];
    else
      dll_trace_int("No Source Byte ", i);
    if (trace) tracef("%s:%d:%d", "To Write ", i, word);
    put16(send_frame, word);
  }
  return send_write(16, "Write_regs");
}

int cMod_TCP_Port::mod_write_coils(cRoom* image, int unit, int first, int count) {
  if (count < 0) count = 0;
  int bytes = (count + 7) / 8;
  if (!addressable(first, count, "Write_coils")) return MOD_BAD_REGISTER;
  if (begin_request(unit, 15, bytes + 7, 12) != 0) return -1;
  put16(send_frame, first);
  put16(send_frame, count);
  send_frame.data[send_frame.len++] = static_cast<unsigned char>(bytes);
  for (int b = 0; b < bytes && send_frame.len < send_frame.size; b++) {
    int packed = 0;
    for (int k = 8 * b; k < count && k < 8 * b + 8; k++)
      if (image && k < image->nwords && image->words[k]) packed |= 1 << (k % 8);
    send_frame.data[send_frame.len++] = static_cast<unsigned char>(packed);
  }
  return send_write(15, "Write_coils");
}

int cMod_TCP_Port::mod_read_coils(cRoom* image, int unit, int first, int count) {
  int bytes = (count + 7) / 8;
  if (!addressable(first, count, "Read_coils")) return MOD_BAD_REGISTER;
  if (begin_request(unit, 1, 6, bytes + 9) != 0) return -1;
  // Coil k goes to image word k: an image smaller than the count is refused
  // before anything is sent.
  if (!image || count < 0 || image->nwords < count) {
    kelvo::trace("Read Coils - Insufficient space");
    return MOD_NO_SPACE;
  }
  put16(send_frame, first);
  put16(send_frame, count);
  double ms = 0;
  int r = exchange(1, bytes + 9, trace ? "Sending Write" : nullptr, "Read_coils", &ms);
  if (disabled) return 0;
  frame_trace("Receive Read", reply_frame);
  if (trace) dll_trace_int("Response Time", static_cast<int>(ms));
  if (r) return r;
  if (reply_frame.data[8] != bytes) {
    rejected_frames++;
    tracef("%s:%d:%d", "Bytes Return Invalid", reply_frame.data[8], bytes);
    return MOD_BAD_BYTE_COUNT;
  }
  for (int b = 0; b < bytes; b++) {
    int value = reply_frame.data[9 + b];
    if (trace) tracef("%s:%d:%d", "Read Byte", b, value);
    for (int k = 8 * b; k < count && k < 8 * b + 8; k++) image->words[k] = (value >> (k % 8)) & 1;
  }
  image->len = count;
  return 0;
}
