#include "app/store/pattern_export.h"

#include <cstdio>
#include <cstring>

#include "app/shell/basics.h"
#include "app/shell/message_boxes.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/report_text.h"
#include "shared/text_utils.h"

namespace {

// The pattern fields of the columns after the name, by key.
const char* const column_keys[6] = {"Base:", "Box_Side_X:", "Box_Side_Y:", "Box_Side_Z:",
                                    "Pall_Box_Weight:", "Pall_Bottle_Size:"};

}  // namespace

std::string csv_field(const char* value) { return csv_field(value, ','); }

int export_pallets_csv() {
  FILE* f = std::fopen(PATTERN_EXPORT_FILE, "wb");
  if (f == nullptr) {
    char folder[TEXT_SIZE];
    show_msg_timed("Error opening file!", PATTERN_EXPORT_FILE, current_dir(folder), 2);
    return -1;
  }
  // Lines end with a carriage return and a line feed, as the file's readers
  // on the office side expect.
  std::string out = std::string(PATTERN_EXPORT_HEADER) + "\r\n";
  const int n = num_items_in_group(GRP_PALLETTE);
  for (int i = 0; i < n; i++) {
    sUser* pattern = get_item_by_index(GRP_PALLETTE, i);
    if (pattern == nullptr) continue;
    out += csv_field(pattern->Name);
    for (const char* key : column_keys) {
      const char* v = get_item_field_value(pattern, key, 0);
      out += ",";
      out += csv_field(v);
    }
    out += "\r\n";
  }
  const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  const int closed = std::fclose(f);
  return written && closed == 0 ? 0 : -1;
}
