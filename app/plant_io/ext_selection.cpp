// The external product-selection telegram: framing, checksum and codes.
#include "app/plant_io/ext_selection.h"

#include <cstring>

#include "app/shell/trace_format.h"

namespace {

// A character that is not a hex digit counts as 0, so malformed input is not reported here: "G1"
// reads the same as "01".
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

}  // namespace

namespace {

// Hands out what was gathered when it fitted; an empty telegram (the LF of
// a CR LF) is no telegram.
bool take_gathered(ext_selection_framer& f, char out[EXT_MESSAGE_SIZE], int& out_len) {
  const bool fitted = !f.too_long && f.count > 0;
  // The count stops growing when the buffer is full, so the number traced is the part kept, not
  // the length received.
  if (f.too_long) trace_number("External Selection Telegram Too Long", f.count);
  if (fitted) {
    std::memcpy(out, f.bytes, f.count);
    out[f.count] = 0;
    out_len = f.count;
  }
  // Reset whether or not the telegram fitted, so the rest of an overlong one cannot leak into the
  // next.
  f.count = 0;
  f.too_long = false;
  return fitted;
}

}  // namespace

bool ext_selection_add_char(ext_selection_framer& f, char c, char out[EXT_MESSAGE_SIZE],
                            int& out_len) {
  if (c != '\r' && c != '\n') {
    // One byte stays free for the terminator, so 1279 characters fit. Further ones only set the
    // flag, and the telegram is later dropped whole rather than cut.
    if (f.count < EXT_MESSAGE_SIZE - 1) f.bytes[f.count++] = c;
    else f.too_long = true;
    return false;
  }
  return take_gathered(f, out, out_len);
}

bool ext_selection_end_quiet(ext_selection_framer& f, char out[EXT_MESSAGE_SIZE], int& out_len) {
  if (f.count == 0 && !f.too_long) return false;
  return take_gathered(f, out, out_len);
}

bool check_hex_sum(const char* message, int n, int c) {
  // At most 7 digits keeps the shift for the mask below the width of a 32-bit unsigned, and n < c
  // would start reading before the message.
  if (c <= 0 || c > 7 || n < c) {
    tracef("%s %s", "Checksum", "INVALID");
    return false;
  }
  unsigned sum = 0;
  for (int i = 0; i < n - c; i++) sum += static_cast<unsigned char>(message[i]);
  unsigned expected = 0;
  for (int i = n - c; i < n; i++) expected = expected * 16 + hex_digit(message[i]);
  const unsigned mask = (1u << (4 * c)) - 1;
  // Only the low 4 * c bits of the sum count. For "AB83" with c = 2, 65 + 66 = 131 = 0x83, which
  // equals the last two characters read as hex.
  const bool ok = (sum & mask) == expected;
  tracef("%s %s", "Checksum", ok ? "OK" : "INVALID");
  return ok;
}

void decode_selection_code(const char* field, int k, char out[EXT_CODE_SIZE]) {
  const int length = static_cast<int>(std::strlen(field));
  if (k > EXT_CODE_SIZE - 1) k = EXT_CODE_SIZE - 1;
  int j = 0;
  for (; j < k; j++) {
    // Output 0 comes from pair 1, output 1 from pair 0, and so on: "42413443" holds B, A, 4, C and
    // decodes to "ABC4". With an odd number of pairs the lone last one is not reached, as its
    // partner lies past the end.
    const int pair = j % 2 == 0 ? j + 1 : j - 1;
    if (2 * pair + 1 >= length) break;
    const char byte =
        static_cast<char>(hex_digit(field[2 * pair]) * 16 + hex_digit(field[2 * pair + 1]));
    if (byte == 0) break;
    out[j] = byte;
  }
  out[j] = 0;
}

ext_decode_result decode_external_selection(const char* message, int n, int check_len,
                                            int code_len, char codes[][EXT_CODE_SIZE],
                                            int lines, int& decoded) {
  decoded = 0;
  if (check_len != 0 && !check_hex_sum(message, n, check_len)) return EXT_BAD_CHECKSUM;
  const int payload = n - check_len;
  // The fields, checked against what the splitter takes before any is used.
  int fields = 1;
  int field_length = 0;
  // The whole payload is checked before a code is written, so a refused telegram leaves decoded at
  // 0.
  for (int i = 0; i < payload; i++) {
    if (message[i] == ',') {
      fields++;
      field_length = 0;
    } else if (++field_length > PARS_WORD_SIZE - 1) {
      trace_number("External Selection Field Too Long", i);
      return EXT_TOO_MANY_FIELDS;
    }
  }
  if (payload > PARS_READ_MAX || fields > PARS_MAX) {
    trace_number("External Selection Too Many Fields", fields);
    return EXT_TOO_MANY_FIELDS;
  }
  char field[PARS_WORD_SIZE];
  int start = 0;
  // Empty fields keep their place, so in "x,,y" the third field still belongs to the third line.
  // Fields beyond the number of lines are ignored.
  for (int f = 0; f < fields && decoded < lines && decoded < EXT_MAX_LINES; f++) {
    int end = start;
    while (end < payload && message[end] != ',') end++;
    std::memcpy(field, message + start, end - start);
    field[end - start] = 0;
    decode_selection_code(field, code_len, codes[decoded]);
    tracef("%s[%d] %s", "Code Deciphered", decoded, codes[decoded]);
    decoded++;
    start = end + 1;
  }
  return EXT_DECODED;
}
