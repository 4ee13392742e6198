// Any bytes from the external product-selection line through the framer and
// the decoder: codes stay terminated inside their room and nothing is read
// or written outside the buffers.
#include <cstdint>
#include <cstring>

#include "app/plant_io/ext_selection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int check_len = data[0] % 4;
  const int code_len = data[1];
  static ext_selection_framer f;
  f = ext_selection_framer{};
  char message[EXT_MESSAGE_SIZE];
  static char codes[EXT_MAX_LINES][EXT_CODE_SIZE];
  for (size_t i = 2; i < size; i++) {
    int n = 0;
    if (!ext_selection_add_char(f, static_cast<char>(data[i]), message, n)) continue;
    if (n < 0 || n >= EXT_MESSAGE_SIZE || message[n] != 0) __builtin_trap();
    int decoded = 0;
    decode_external_selection(message, n, check_len, code_len, codes, EXT_MAX_LINES, decoded);
    if (decoded < 0 || decoded > EXT_MAX_LINES) __builtin_trap();
    for (int l = 0; l < decoded; l++)
      if (std::strlen(codes[l]) >= static_cast<size_t>(EXT_CODE_SIZE)) __builtin_trap();
  }
  return 0;
}
