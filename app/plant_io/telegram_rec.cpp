// The plant telegram record and its field encodings.
#include "app/plant_io/telegram_rec.h"

#include <cstring>

#include "app/shell/trace_format.h"

// Encodes and decodes fixed-width plant telegrams in place, and cuts the incoming byte stream into
// whole ones. A telegram is built by clearing the record, writing the header and then adding
// sub-messages; the count field in the header decides which slot comes next. Receiving runs the
// other way: bytes collect in a telegram_gatherer, the block is checked once 1,020 are there, and
// only a block that passes is copied out.
char* telegram_slot(telegram_rec& t, int i) {
  return t.bytes + TELEGRAM_HEADER_SIZE + TELEGRAM_SUB_SIZE * i;
}

// Slot 2 starts at 20 + 100 * 2 = 220. The index is not checked, so the caller keeps it in 0..9;
// 10 would already point past the record.
const char* telegram_slot(const telegram_rec& t, int i) {
  return t.bytes + TELEGRAM_HEADER_SIZE + TELEGRAM_SUB_SIZE * i;
}

int digits_to_int(const char* field, int width) {
  int value = 0;
  for (int i = 0; i < width; i++) {
    const char c = field[i];
    // A blank or a letter still takes up its decimal place: "1x" reads as 10 and " 7" as 7.
    value = value * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
  }
  return value;
}

bool int_to_digits(int value, char* field, int width) {
  int largest = 1;
  for (int i = 0; i < width; i++) largest *= 10;
  largest -= 1;
  bool fits = true;
  if (value < 0 || value > largest) {
    tracef("%s %d %s %d", "Number Does Not Fit", value, "Width", width);
    value = value < 0 ? 0 : largest;
    fits = false;
  }
  for (int i = width - 1; i >= 0; i--) {
    field[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return fits;
}

bool text_to_field(char* field, const char* text, int width) {
  if (!text) text = "";
  const int n = static_cast<int>(std::strlen(text));
  if (n > width) {
    tracef("%s %s %s %d", "Text Does Not Fit", text, "Width", width);
    return false;
  }
  std::memcpy(field, text, n);
  std::memset(field + n, ' ', width - n);
  return true;
}

void telegram_clear(telegram_rec& t) {
  std::memset(t.bytes, ' ', TELEGRAM_SIZE);
  std::memcpy(t.bytes + TLG_COUNTER, "0000", 4);
}

// Bytes 18 and 19 and the slots are not touched, so a new telegram needs telegram_clear first. An
// id longer than its field leaves the old bytes there.
void telegram_set_header(telegram_rec& t, const char* sender, const char* receiver,
                         const char* type_code) {
  text_to_field(t.bytes + TLG_SENDER, sender, 4);
  text_to_field(t.bytes + TLG_RECEIVER, receiver, 4);
  std::memcpy(t.bytes + TLG_COUNTER, "0000", 4);
  t.bytes[TLG_KIND] = 'D';
  t.bytes[TLG_KIND + 1] = ' ';
  text_to_field(t.bytes + TLG_TYPE, type_code, 2);
  std::memcpy(t.bytes + TLG_SUB_COUNT, "00", 2);
}

// Works in place: the counter and the sub-messages stay, so the answer carries the number of the
// telegram it answers.
void telegram_make_reply(telegram_rec& t) {
  char id[4];
  std::memcpy(id, t.bytes + TLG_SENDER, 4);
  std::memcpy(t.bytes + TLG_SENDER, t.bytes + TLG_RECEIVER, 4);
  std::memcpy(t.bytes + TLG_RECEIVER, id, 4);
  t.bytes[TLG_KIND] = 'H';
}

int telegram_counter_after(int counter) {
  counter += 1;
  // 9998 is followed by 1, so 9999 is never produced, and a start value of 0 gives 1.
  if (counter >= 9999 || counter < 1) counter = 1;
  return counter;
}

void telegram_next_counter(telegram_rec& t, int& counter) {
  counter = telegram_counter_after(counter);
  int_to_digits(counter, t.bytes + TLG_COUNTER, 4);
}

int telegram_counter(const telegram_rec& t) { return digits_to_int(t.bytes + TLG_COUNTER, 4); }

int telegram_sub_count(const telegram_rec& t) { return digits_to_int(t.bytes + TLG_SUB_COUNT, 2); }

bool telegram_set_sub_count(telegram_rec& t, int n) {
  return int_to_digits(n, t.bytes + TLG_SUB_COUNT, 2);
}

// Only the count is reset; the old slot bytes remain until telegram_add_sub writes over them.
void telegram_clear_subs(telegram_rec& t) { std::memcpy(t.bytes + TLG_SUB_COUNT, "00", 2); }

namespace {

bool text_fits(const char* text, int width, const char* what) {
  if (text && static_cast<int>(std::strlen(text)) > width) {
    tracef("%s %s %s", what, "Too Long", text);
    return false;
  }
  return true;
}

bool sub_texts_fit(const telegram_sub_values& v) {
  return text_fits(v.message_type, 8, "Message Type") &&
         text_fits(v.barcode, TELEGRAM_BARCODE_WIDTH, "Barcode") &&
         text_fits(v.pall_id, TELEGRAM_PALL_ID_WIDTH, "Pall ID");
}

}  // namespace

bool telegram_sub_write(char* slot, const telegram_sub_values& v) {
  // Texts are tested before the first byte is written, which is why the results of text_to_field
  // below can be ignored.
  if (!sub_texts_fit(v)) return false;
  bool fits = true;
  text_to_field(slot + SUB_MESSAGE_TYPE, v.message_type, 8);
  fits &= int_to_digits(v.line_in, slot + SUB_LINE_IN, 2);
  fits &= int_to_digits(v.line_out, slot + SUB_LINE_OUT, 2);
  text_to_field(slot + SUB_BARCODE, v.barcode, TELEGRAM_BARCODE_WIDTH);
  // Without the pair both fields keep the bytes they had, blanks in a freshly cleared telegram.
  if (v.with_pair) {
    fits &= int_to_digits(v.pall_capacity, slot + SUB_PALL_CAPACITY, 2);
    fits &= int_to_digits(v.boxs_sofar, slot + SUB_BOXS_SOFAR, 2);
  }
  text_to_field(slot + SUB_PALL_ID, v.pall_id, TELEGRAM_PALL_ID_WIDTH);
  return fits;
}

bool telegram_add_sub(telegram_rec& t, const telegram_sub_values& v) {
  const int n = telegram_sub_count(t);
  if (n < 0 || n >= TELEGRAM_SUBS) {
    tracef("%s =%d", "INVALID sub_num", n);
    return false;
  }
  // A text too long refuses the sub-message; a clamped number still travels
  // (traced) and the result says so.
  if (!sub_texts_fit(v)) return false;
  // telegram_sub_write gives false for a refused text as well as for a clamped number. With the
  // texts already tested, false can only mean clamping here, and the slot is counted either way.
  const bool fits = telegram_sub_write(telegram_slot(t, n), v);
  telegram_set_sub_count(t, n + 1);
  return fits;
}

int telegram_sub_b(const char* slot) { return digits_to_int(slot + SUB_LINE_OUT, 2); }

void telegram_copy_header(const telegram_rec& t, char out[TELEGRAM_HEADER_SIZE + 1]) {
  std::memcpy(out, t.bytes, TELEGRAM_HEADER_SIZE);
  out[TELEGRAM_HEADER_SIZE] = 0;
}

void telegram_copy_sub(const char* slot, char out[TELEGRAM_SUB_SIZE + 1]) {
  std::memcpy(out, slot, TELEGRAM_SUB_SIZE);
  out[TELEGRAM_SUB_SIZE] = 0;
}

void telegram_copy(const telegram_rec& t, char out[TELEGRAM_SIZE + 1]) {
  std::memcpy(out, t.bytes, TELEGRAM_SIZE);
  out[TELEGRAM_SIZE] = 0;
}

namespace {

bool all_digits(const char* field, int width) {
  for (int i = 0; i < width; i++)
    if (field[i] < '0' || field[i] > '9') return false;
  return true;
}

constexpr char PLANT_START[] = "QDARHWOP";
constexpr int PLANT_START_SIZE = 8;

}  // namespace

telegram_check telegram_check_received(const char* bytes, int count) {
  if (!bytes || count < TELEGRAM_SIZE) return TELEGRAM_SHORT;
  if (std::memcmp(bytes, PLANT_START, PLANT_START_SIZE) != 0) return TELEGRAM_BAD_IDS;
  const char kind = bytes[TLG_KIND];
  if (kind != 'D' && kind != 'H') return TELEGRAM_BAD_KIND;
  if (!all_digits(bytes + TLG_COUNTER, 4) || !all_digits(bytes + TLG_SUB_COUNT, 2) ||
      digits_to_int(bytes + TLG_SUB_COUNT, 2) > TELEGRAM_SUBS)
    return TELEGRAM_BAD_NUMBERS;
  return TELEGRAM_OK;
}

int telegram_find_start(const char* bytes, int count) {
  for (int i = 0; i < count; i++) {
    // Near the end only the remaining bytes are compared: a buffer ending in "QDA" gives the
    // offset of that Q, since the rest may still arrive.
    const int n = count - i < PLANT_START_SIZE ? count - i : PLANT_START_SIZE;
    if (std::memcmp(bytes + i, PLANT_START, n) == 0) return i;
  }
  return count;
}

bool telegram_gather(telegram_gatherer& g, char byte, telegram_rec& out) {
  if (g.count >= static_cast<int>(sizeof g.bytes)) g.count = 0;
  g.bytes[g.count++] = byte;
  if (g.count < TELEGRAM_SIZE) {
    const int start = telegram_find_start(g.bytes, g.count);
    // Run after each byte, this keeps the buffer starting with a possible telegram. For "QX" the
    // start is 2, so both bytes go and count returns to 0.
    if (start > 0) {
      tracef("%s =%d", "Telegram Bytes Refused", start);
      g.refused++;
      std::memmove(g.bytes, g.bytes + start, g.count - start);
      g.count -= start;
    }
    return false;
  }
  // The search begins at byte 1 because byte 0 starts the current block. A whole marker before
  // offset 1012 means the next telegram began early, so the block is dropped up to there. A lone Q
  // as the last byte gives 1019 and does not spoil a good telegram.
  const int next_start = telegram_find_start(g.bytes + 1, g.count - 1) + 1;
  const telegram_check check = telegram_check_received(g.bytes, g.count);
  if (next_start < g.count - PLANT_START_SIZE || check != TELEGRAM_OK) {
    tracef("%s =%d", "Telegram Refused", check == TELEGRAM_OK ? TELEGRAM_SHORT : check);
    g.refused++;
    std::memmove(g.bytes, g.bytes + next_start, g.count - next_start);
    g.count -= next_start;
    return false;
  }
  std::memcpy(out.bytes, g.bytes, TELEGRAM_SIZE);
  g.count = 0;
  return true;
}
