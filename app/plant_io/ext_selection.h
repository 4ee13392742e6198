// The telegram of the external product-selection system: one product code
// per palletising line, hex-coded, split at ',', closed by a checksum of c
// hexadecimal characters and a carriage return. The reader frames each
// telegram by its carriage return, so telegrams that arrive back to back
// stay apart whatever the timing of the reads.
#pragma once

#include "shared/tokenizer.h"

constexpr int EXT_MESSAGE_SIZE = 1280;
constexpr int EXT_CODE_SIZE = 80;
constexpr int EXT_MAX_LINES = 30;

struct ext_selection_framer {
  char bytes[EXT_MESSAGE_SIZE];
  int count = 0;
  bool too_long = false;  // the telegram being gathered did not fit; dropped at its end
};

// Adds one received character. True when a carriage return or a line feed
// ended a telegram that fitted: out then holds it without the line end,
// terminated, and out_len its length. A telegram that does not fit the
// buffer is refused with a trace at its end; nothing between the two
// characters of a CR LF is no telegram.
bool ext_selection_add_char(ext_selection_framer& f, char c, char out[EXT_MESSAGE_SIZE],
                            int& out_len);
// The line went quiet: what was gathered without a line end is a telegram
// (a sender without terminator). True as for ext_selection_add_char.
bool ext_selection_end_quiet(ext_selection_framer& f, char out[EXT_MESSAGE_SIZE], int& out_len);
// The byte sum of the first n - c characters against the last c read as
// hex: true when they agree (traced "Checksum OK" or "Checksum INVALID").
bool check_hex_sum(const char* message, int n, int c);
// Decodes a field of hex pairs into a code of k characters (pairs swapped
// two by two); a zero byte or the end of the field ends it early.
void decode_selection_code(const char* field, int k, char out[EXT_CODE_SIZE]);

// The result of decoding one telegram.
enum ext_decode_result {
  EXT_DECODED = 0,
  EXT_BAD_CHECKSUM = 4,
  EXT_TOO_MANY_FIELDS = 5,  // more fields or longer ones than the splitter takes
};
// Checks and decodes a telegram of n characters (without its carriage
// return) into codes[0 .. lines-1]; `decoded` tells how many were written.
ext_decode_result decode_external_selection(const char* message, int n, int check_len,
                                            int code_len, char codes[][EXT_CODE_SIZE],
                                            int lines, int& decoded);
