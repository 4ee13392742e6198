/*
 * Answers the colour classes of a row of pixels from a memo and classifies only the colours the
 * memo lacks. start_colour_memo ties the memo to a table and flags and has to run before a lookup,
 * which reads the table through the memo. memo_colour_classes then gathers the misses of each
 * part, classifies them as one row and writes the answers both to the output and to the memo's
 * slots.
 */
#include "app/vision/tools/colour_memo.h"

#include <algorithm>
#include <cstring>

void start_colour_memo(colour_class_memo* memo, const colour_class_table* table, int flags) {
  memo->table = table;
  memo->flags = flags;
  // Key 0 marks an empty slot. Colour keys have bit 24 set, so even black (0x1000000) cannot match
  // a cleared slot, and index needs no clearing.
  std::memset(memo->key, 0, sizeof memo->key);
}

void memo_colour_classes(colour_class_memo* memo, const unsigned char* pixels, int count,
                         int32_t* things) {
  if (count <= 0 || pixels == nullptr) return;
  const colour_class_table& table = *memo->table;
  // A part of the pixels at a time: the colours missed, where they go, and
  // their classification.
  constexpr int PART = 256;
  unsigned char missed[3 * PART];
  int32_t position[PART], missed_things[PART], missed_indices[PART];
  int last_index = 0;
  for (int start = 0; start < count; start += PART) {
    const int here = std::min(PART, count - start);
    int misses = 0;
    for (int i = start; i < start + here; i++) {
      const unsigned char* pixel = pixels + 3 * static_cast<long>(i);
      const uint32_t key = colour_memo_key(pixel);
      const uint32_t slot = colour_memo_slot(key);
      if (memo->key[slot] == key) {
        last_index = memo->index[slot];
        things[i] = table.count > 0 ? table.classes[last_index].thing : 0;
        continue;
      }
      std::memcpy(missed + 3 * misses, pixel, 3);
      position[misses++] = i;
      // The index of a miss is known only after the part is classified; -1 defers it to the end of
      // the part.
      last_index = -1;
    }
    if (misses == 0) continue;
    classify_colour_pixels(memo->flags, missed, misses, table, missed_things, missed_indices);
    for (int m = 0; m < misses; m++) {
      const uint32_t key = colour_memo_key(&missed[3 * m]);
      const uint32_t slot = colour_memo_slot(key);
      // When two missed colours share a slot the later one keeps it; the output is taken from
      // missed_things, so neither pixel's answer suffers.
      memo->key[slot] = key;
      memo->index[slot] = missed_indices[m];
      things[position[m]] = missed_things[m];
    }
    if (last_index < 0) last_index = missed_indices[misses - 1];
  }
  nearest_colour_index = last_index;
}
