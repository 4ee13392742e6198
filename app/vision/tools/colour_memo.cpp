#include "app/vision/tools/colour_memo.h"

#include <cstring>

void start_colour_memo(colour_class_memo* memo, const colour_class_table* table, int flags) {
  memo->table = table;
  memo->flags = flags;
  std::memset(memo->key, 0, sizeof memo->key);
}
