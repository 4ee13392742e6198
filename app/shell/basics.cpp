#include "app/shell/basics.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "shared/ring_buffer.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"

sUser* repoint_item(sUser* item) {
  if (item != nullptr) buf_check(&item->params);
  return item;
}

s1P* item_slot(sUser* item, int k) {
  if (item == nullptr) return nullptr;
  repoint_item(item);
  return static_cast<s1P*>(position_in_buffer(&item->params, k));
}

const char* item_field_value(sUser* item, int k) {
  const s1P* slot = item_slot(item, k);
  return slot ? slot->value : "";
}

char* get_item_field_value(sUser* item, const char* key, int n) {
  if (item == nullptr || key == nullptr) return nullptr;
  static char wanted[TEXT_SIZE];
  str_set(wanted, key, TEXT_SIZE);
  // This lookup runs many times in every tick, and most keys are one plain
  // word that names no repetition: the number is written only where a '#'
  // takes it, and only a key with a separator is cut to its first word
  // (the tokenizer's words are then left as they were).
  if (std::strchr(wanted, '#') != nullptr) replace_excla(wanted, TEXT_SIZE, n + 1);
  if (!is_one_word(wanted, 'F')) {
    breakpars(wanted, 'F');
    if (npari < 1) return nullptr;
    str_set(wanted, pars[0], TEXT_SIZE);
  }
  repoint_item(item);
  const int count = num_in_buffer(&item->params);
  for (int i = 0; i < count; i++) {
    s1P* slot = static_cast<s1P*>(position_in_buffer(&item->params, i));
    if (strings_compare(slot->key, wanted)) return slot->value;
  }
  return nullptr;
}

int32_t atol_text(const char* text) { return text ? static_cast<int32_t>(atol(text)) : 0; }

char* current_dir(char* out) {
  if (getcwd(out, TEXT_SIZE) == nullptr) str_set(out, ".", TEXT_SIZE);
  return out;
}
