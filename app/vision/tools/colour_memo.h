// The colour class of a pixel colour within one tool's pass over a picture:
// the classes, the class flags and the run's light level stay the same
// while a tool classifies its pixels, so a colour met again takes the
// answer it had (the same as classifying it anew). A slot table keyed by
// the pixel's three bytes; a colour whose slot another colour holds is
// classified and takes the slot over.
#pragma once

#include <cstdint>

#include "app/vision/colour_classes.h"

struct colour_class_memo {
  static constexpr int SLOT_BITS = 16;
  static constexpr int SLOTS = 1 << SLOT_BITS;
  const colour_class_table* table = nullptr;
  int flags = 0;
  uint32_t key[SLOTS];    // the colour's bytes with bit 24 set; 0 an empty slot
  int32_t index[SLOTS];   // the class index nearest_colour_class chose for it
};

// The memo's slot of a colour key.
inline uint32_t colour_memo_slot(uint32_t key) {
  return (key * 2654435761u) >> (32 - colour_class_memo::SLOT_BITS);
}
inline uint32_t colour_memo_key(const unsigned char* pixel) {
  return pixel[0] | (static_cast<uint32_t>(pixel[1]) << 8) |
         (static_cast<uint32_t>(pixel[2]) << 16) | (1u << 24);
}

// Empties the memo for classifications by these flags over the table.
void start_colour_memo(colour_class_memo* memo, const colour_class_table* table, int flags);

// The thing of the class nearest to the colour of bytes blue, green and red,
// as nearest_colour_class gives it (nearest_colour_index set alike).
inline int memo_colour_class(colour_class_memo* memo, const unsigned char* pixel) {
  const uint32_t key = colour_memo_key(pixel);
  const uint32_t slot = colour_memo_slot(key);
  const colour_class_table& table = *memo->table;
  if (memo->key[slot] != key) {
    const int thing = nearest_colour_class(memo->flags, colour_sample_of_pixel(pixel), table);
    memo->key[slot] = key;
    memo->index[slot] = nearest_colour_index;
    return thing;
  }
  nearest_colour_index = memo->index[slot];
  return table.count > 0 ? table.classes[nearest_colour_index].thing : 0;
}

// The things of count pixels of bytes blue, green, red, three bytes apart,
// into things: each what memo_colour_class gives it, the pixels taken in
// order. The colours the memo does not hold are classified together as a
// row (classify_colour_pixels) and then kept in the memo; a memo's answer
// is the classification's, so which colours it ends holding changes no
// answer.
// nearest_colour_index is left as the last pixel's classification sets it.
void memo_colour_classes(colour_class_memo* memo, const unsigned char* pixels, int count,
                         int32_t* things);
