#include "shared/text_cut.h"

#include <cstring>

void copy_whole_characters(char* out, const char* text, int max) {
  if (out == nullptr) return;
  if (text == nullptr || max <= 0) {
    if (max >= 0) out[0] = 0;
    return;
  }
  int n = static_cast<int>(strnlen(text, static_cast<size_t>(max) + 1));
  if (n > max) {
    n = max;
    // A continuation byte at the cut means the character began before it.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n--;
  }
  std::memcpy(out, text, static_cast<size_t>(n));
  out[n] = 0;
}
