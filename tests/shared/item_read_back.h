// Reads an item file back the way the store's loader does (first "-{"
// section, header values, one slot per field definition with "#" repeat
// rules, table rows, then the "-{B" sub-table sections), so that tests and
// the benchmark can check what the writer wrote against what it came from.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shared/section_reader.h"
#include "shared/store_item.h"
#include "shared/text_utils.h"

// Shared by all calls of read_item_back, which passes it to order_set before it asks for the first
// line.
inline order_init item_file_reader = {nullptr, order_file_line, nullptr, 120, 120, 12, 80000,
                                      'O',     nullptr,         nullptr, nullptr, 0, 0, 0, 0, 0};

// Sums the comma-separated numbers in the slot whose key is the rule's count_key: "4" gives 4 and
// "2,3" gives 5. Without such a slot the result is 0, so the count field has to be in the item
// before the field that repeats by it.
inline int repeat_count(sUser* item, const sRepeat_Rule* rule) {
  for (int i = 0; i < item->params.count; i++) {
    const s1P* slot = static_cast<s1P*>(position_in_buffer(&item->params, i));
    if (!strings_compare(slot->key, rule->count_key)) continue;
    int n = std::atoi(slot->value);
    for (const char* p = std::strchr(slot->value, ','); p; p = std::strchr(p + 1, ','))
      n += std::atoi(p + 1);
    return n;
  }
  return 0;
}

// 0 when an item was read, -1 when the file or its section is missing.
inline int read_item_back(sAny_Group* group, int group_number, const char* path, sUser* item) {
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) return -1;
  order_set(&item_file_reader);
  bool found = false;
  // Stops with the section's opening line still current in Vorder, which is where do_fn_heder
  // takes over.
  while (order_file_line(file))
    if (std::strncmp(Vorder->line, "-{", 2) == 0) {
      found = true;
      break;
    }
  if (!found) {
    std::fclose(file);
    return -1;
  }
  // Cleared only once a section is found, so a -1 return leaves the caller's item as it was. The
  // buffer is set up after the clearing, which would otherwise wipe it.
  std::memset(static_cast<void*>(item), 0, sizeof(sUser));
  init_fixed_buffer(&item->params, "B HED", 0, ITEM_MAX_SLOTS, sizeof(s1P));
  do_fn_heder(file);
  // An absent key reads as "", so the numbers below become 0 and the strings built from it are
  // valid.
  auto header = [](const char* key) { const char* v = getshoot(key); return v ? v : ""; };
  str_set(item->Notes, header("Notes:"), ITEM_NOTES_SIZE);
  str_set(item->Setup_By, header("Setup_By:"), ITEM_TEXT_SIZE);
  item->Obj_ID = std::atoi(header("Obj_ID:"));
  item->Setup_Version = std::atof(header("Setup_Version:"));
  item->group_index = group_number;
  bool tables = false;
  static s1P slot;
  for (int w = 0; w < group->field_count; w++) {
    const sTitles& title = group->fields[w];
    std::memset(static_cast<void*>(&slot), 0, sizeof slot);
    slot.title_index = w;
    slot.group_index = group_number;
    str_set(slot.key, title.key, SLOT_KEY_SIZE);
    int n = 1;
    const bool repeated = title.repeat != nullptr;
    // A count of 0 skips the loop below, and the item gets no slot for this field.
    if (repeated) n = repeat_count(item, title.repeat);
    for (int m = 1; m <= n; m++) {
      slot.nth = m;
      if (repeated) {
        slot.flags |= S1P_REPEATED;
        // The last character of the key makes room for the index: "Speed:" with m = 2 becomes
        // "Speed[2]:".
        std::string key(title.key);
        key.pop_back();
        key += "[" + std::to_string(m) + "]:";
        str_set(slot.key, key.c_str(), SLOT_KEY_SIZE);
      }
      if (const char* v = getshoot(slot.key)) str_set(slot.value, v, SLOT_VALUE_SIZE);
      if (title.type_flags & TYPE_TABLE) {
        fill_item_branch(group, &title, &slot);
        tables = true;
      }
      put_to_buffer(&item->params, &slot);
    }
  }
  // Goes on from where the first section ended, and only if a table field was met.
  while (tables && order_file_line(file)) {
    if (std::strncmp(Vorder->line, "-{B", 3) != 0) continue;
    do_fn_heder(file);
    // Held as copies, since fill_root_branch runs while they are still needed.
    const std::string id = header("ID:");
    const std::string branch = header("Branch:");
    for (int i = 0; i < item->params.count; i++) {
      s1P* s = static_cast<s1P*>(position_in_buffer(&item->params, i));
      const sTitles* title = slot_title(group, s);
      if (title == nullptr || !(title->type_flags & TYPE_TABLE)) continue;
      if (branch != trimdots(s->key)) continue;
      const sTitles* columns = static_cast<const sTitles*>(title->options);
      const sTitles* sub = nullptr;
      // With several table columns the last one is taken; with none the section adds nothing to
      // this slot.
      for (int c = 0; c < title->count; c++)
        if (columns[c].type_flags & TYPE_TABLE) sub = &columns[c];
      if (sub) fill_root_branch(id.c_str(), group, sub, s);
    }
  }
  std::fclose(file);
  return 0;
}
