// The plant telegram: 1,020 bytes of 8-bit text without separators or a
// terminator, a 20-byte header and ten 100-byte sub-message slots. Numbers
// are right-aligned and zero-filled, texts left-aligned and blank-padded.
// Every operation works on a record the caller owns.
#pragma once

constexpr int TELEGRAM_SIZE = 1020;
constexpr int TELEGRAM_HEADER_SIZE = 20;
constexpr int TELEGRAM_SUB_SIZE = 100;
constexpr int TELEGRAM_SUBS = 10;
constexpr int TELEGRAM_BARCODE_WIDTH = 35;
constexpr int TELEGRAM_PALL_ID_WIDTH = 30;

// The ids of the two ends: the palletising system and the plant's
// line-control system.
constexpr const char* TELEGRAM_OWN_ID = "HWOP";
constexpr const char* TELEGRAM_PLANT_ID = "QDAR";
constexpr const char* TELEGRAM_TYPE = "WT";

// Header offsets.
// The `sender_id` field.
constexpr int TLG_SENDER = 0;
// The `receiver_id` field.
constexpr int TLG_RECEIVER = 4;
constexpr int TLG_COUNTER = 8;
// The `telegram_kind` field.
constexpr int TLG_KIND = 12;
constexpr int TLG_TYPE = 14;
constexpr int TLG_SUB_COUNT = 16;
// Sub-message offsets inside a slot.
constexpr int SUB_MESSAGE_TYPE = 0;
constexpr int SUB_LINE_IN = 8;
constexpr int SUB_LINE_OUT = 10;
constexpr int SUB_BARCODE = 12;
constexpr int SUB_PALL_CAPACITY = 47;
constexpr int SUB_BOXS_SOFAR = 49;
constexpr int SUB_PALL_ID = 51;

struct telegram_rec {
  char bytes[TELEGRAM_SIZE];
};

// One sub-message as the producers hand it over.
struct telegram_sub_values {
  const char* message_type = "";
  int line_in = 0;
  int line_out = 0;
  const char* barcode = "";
  int pall_capacity = 0;
  int boxs_sofar = 0;
  const char* pall_id = "";
  bool with_pair = false;
};

// Slot i (0..9) of a telegram.
// Sub-message i (`telegram_sub_msg`).
char* telegram_slot(telegram_rec& t, int i);
const char* telegram_slot(const telegram_rec& t, int i);

void telegram_clear(telegram_rec& t);
void telegram_set_header(telegram_rec& t, const char* sender, const char* receiver,
                         const char* type_code);
void telegram_make_reply(telegram_rec& t);
// Advances the caller's counter (1..9998, then 1 again) and writes it.
void telegram_next_counter(telegram_rec& t, int& counter);
// The same advance without a telegram.
int telegram_counter_after(int counter);
int telegram_counter(const telegram_rec& t);
int telegram_sub_count(const telegram_rec& t);
bool telegram_set_sub_count(telegram_rec& t, int n);
void telegram_clear_subs(telegram_rec& t);
// Adds a sub-message in slot sub_msg_count; false (telegram unchanged, with
// a trace) when ten are in use or a value does not fit its field.
bool telegram_add_sub(telegram_rec& t, const telegram_sub_values& v);
// Writes a slot. A number too wide for its field is clamped to the field's
// largest value and a text too long is refused: both are traced and give
// false. A refused text leaves the slot unchanged.
bool telegram_sub_write(char* slot, const telegram_sub_values& v);
// line_out of a slot.
int telegram_sub_b(const char* slot);
// The header, a slot or the whole record as a terminated text.
void telegram_copy_header(const telegram_rec& t, char out[TELEGRAM_HEADER_SIZE + 1]);
void telegram_copy_sub(const char* slot, char out[TELEGRAM_SUB_SIZE + 1]);
void telegram_copy(const telegram_rec& t, char out[TELEGRAM_SIZE + 1]);

// A numeric field read digit by digit, any other character counting as 0.
int digits_to_int(const char* field, int width);
// Writes value right-aligned and zero-filled. A value that does not fit is
// written as the field's nearest value (0 or all nines) and gives false with
// a trace: it is never cut to its last digits.
bool int_to_digits(int value, char* field, int width);
// Copies a text and pads it with blanks; false (field unchanged, traced) when
// the text is longer than the field.
bool text_to_field(char* field, const char* text, int width);

// What a received block of TELEGRAM_SIZE bytes is.
enum telegram_check {
  TELEGRAM_OK = 0,
  TELEGRAM_SHORT,        // fewer than 1,020 bytes
  TELEGRAM_BAD_IDS,      // not from the plant to this system
  TELEGRAM_BAD_KIND,     // kind neither 'D' nor 'H'
  TELEGRAM_BAD_NUMBERS,  // counter or sub-message count not digits, count above 10
};
// Checks a block received from the plant (sender "QDAR", receiver "HWOP").
telegram_check telegram_check_received(const char* bytes, int count);
// The first offset in bytes[0..count) where a telegram from the plant may
// begin ("QDARHWOP", or a tail of the buffer that is a prefix of it); count
// when there is none.
int telegram_find_start(const char* bytes, int count);

// Gathers the bytes received from the plant into whole telegrams. Bytes
// that cannot begin a telegram from the plant are thrown away, and a block
// cut short by the start of the next one is dropped, so one short or
// garbled reply never shifts the replies after it.
struct telegram_gatherer {
  char bytes[2 * TELEGRAM_SIZE];
  int count = 0;
  int refused = 0;  // blocks and runs of bytes thrown away
};
// Adds one byte; true when it completed a telegram, copied to out.
bool telegram_gather(telegram_gatherer& g, char byte, telegram_rec& out);
