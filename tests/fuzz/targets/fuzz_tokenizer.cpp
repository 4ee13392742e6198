// The tokenizer on any text in any mode: its arrays stay within their
// bounds and agree with each other.
#include <cstdint>
#include <cstring>
#include <string>

#include "shared/tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the mode and the rest is the text, so the fuzzer varies both.
  const int mode = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  breakpars(text.c_str(), mode);
  if (npari < 0 || npari > PARS_MAX || nrubi < 0 || nrubi > PARS_MAX || nany > PARS_MAX)
    __builtin_trap();
  for (int i = 0; i < npari; i++)
    if (Lpars[i] != static_cast<int>(std::strlen(pars[i])) || Lpars[i] > PARS_WORD_SIZE - 1)
      __builtin_trap();
  for (int i = 0; i < nrubi; i++)
    if (std::strlen(rubs[i]) > PARS_RUB_SIZE - 1) __builtin_trap();
  // Each entry of anystr must point into the storage of pars or rubs, whichever kind of piece it
  // stands for.
  for (int i = 0; i < nany; i++) {
    const char* p = anystr[i];
    const char* words = reinterpret_cast<const char*>(pars);
    const char* runs = reinterpret_cast<const char*>(rubs);
    const bool in_words = p >= words && p < words + sizeof pars;
    const bool in_runs = p >= runs && p < runs + sizeof rubs;
    if (!in_words && !in_runs) __builtin_trap();
  }
  size_t total = 0;
  // The words are views into text, so each must be non-empty and lie inside it. Together they
  // cannot be longer than the text unless some overlap, which the total checks.
  for (std::string_view w : split_words(text, mode)) {
    if (w.empty() || w.data() < text.data() || w.data() + w.size() > text.data() + text.size())
      __builtin_trap();
    total += w.size();
  }
  if (total > text.size()) __builtin_trap();
  return 0;
}
