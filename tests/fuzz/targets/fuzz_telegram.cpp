// Any bytes from the plant through the telegram gatherer and the record's
// readers: every telegram it hands out is one the checks accept, and nothing
// reads or writes outside the records.
#include <cstdint>
#include <cstring>

#include "app/plant_io/telegram_rec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static telegram_gatherer g;
  g = telegram_gatherer{};
  for (size_t i = 0; i < size; i++) {
    telegram_rec t;
    if (!telegram_gather(g, static_cast<char>(data[i]), t)) continue;
    if (telegram_check_received(t.bytes, TELEGRAM_SIZE) != TELEGRAM_OK) __builtin_trap();
    const int n = telegram_sub_count(t);
    if (n < 0 || n > TELEGRAM_SUBS) __builtin_trap();
    for (int s = 0; s < n; s++) telegram_sub_b(telegram_slot(t, s));
    telegram_make_reply(t);
    if (telegram_counter(t) < 0 || telegram_counter(t) > 9999) __builtin_trap();
  }
  if (g.count < 0 || g.count > static_cast<int>(sizeof g.bytes)) __builtin_trap();
  // The record's writers on values and texts taken from the input.
  if (size >= 8) {
    telegram_rec t;
    telegram_clear(t);
    telegram_set_header(t, "HWOP", "QDAR", "WT");
    int value = 0;
    std::memcpy(&value, data, 4);
    char text[64] = {};
    std::memcpy(text, data + 4, size - 4 < 63 ? size - 4 : 63);
    telegram_sub_values v;
    v.message_type = text;
    v.line_in = value;
    v.barcode = text;
    v.pall_capacity = value;
    v.with_pair = true;
    for (int i = 0; i < 12; i++) telegram_add_sub(t, v);
    if (telegram_sub_count(t) > TELEGRAM_SUBS) __builtin_trap();
  }
  return 0;
}
