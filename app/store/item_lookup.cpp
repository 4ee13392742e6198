/*
 * Finds a store group's items by position, by name or by the text of their first slot, and builds
 * the path of an item's file from the group's folder. The group number leads through store_group
 * to the ring of items. An unknown group counts as having 0 items, which ends a text search before
 * it touches one. Text searches ignore letter case and return the first match.
 */
#include "app/store/item_lookup.h"

#include <strings.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "app/store/store_groups.h"
#include "shared/text_utils.h"

namespace {

S0buffer* group_items(int group) {
  sAny_Group* g = store_group(group);
  return g ? &g->items : nullptr;
}

bool same_nocase(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

}  // namespace

sUser* get_item_by_index(int group, int position) {
  return static_cast<sUser*>(position_in_buffer(group_items(group), position));
}

int num_items_in_group(int group) {
  S0buffer* items = group_items(group);
  return items ? num_in_buffer(items) : 0;
}

sUser* get_item_by_name(int group, const char* name) {
  if (name == nullptr) return nullptr;
  const int n = num_items_in_group(group);
  for (int i = 0; i < n; i++) {
    sUser* item = get_item_by_index(group, i);
    if (item != nullptr && same_nocase(item->Name, name)) return repoint_item(item);
  }
  return nullptr;
}

sUser* get_item_by_first_value(int group, const char* text) {
  if (text == nullptr) return nullptr;
  const int n = num_items_in_group(group);
  for (int i = 0; i < n; i++) {
    sUser* item = get_item_by_index(group, i);
    const s1P* first = item_slot(item, 0);
    if (first != nullptr && same_nocase(first->value, text)) return item;
  }
  return nullptr;
}

sUser* get_first_item(int group) { return repoint_item(get_item_by_index(group, 0)); }

// A sole item is returned whatever name was asked for, even null; the name decides from two items
// up.
sUser* get_single_or_named_item(int group, const char* name) {
  const int n = num_items_in_group(group);
  if (n == 1) return get_first_item(group);
  if (n > 1) return get_item_by_name(group, name);
  return nullptr;
}

bool is_safe_item_name(const char* name) {
  if (name == nullptr || name[0] == 0) return false;
  if (strings_compare(name, ".") || strings_compare(name, "..")) return false;
  // A drive ("C:") names a place of its own wherever the name is put.
  if (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return false;
  // Reading the bytes as unsigned keeps characters above 0x7f from turning negative and being
  // refused as control characters.
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; c++)
    if (*c == '/' || *c == '\\' || *c < 0x20 || *c == 0x7f) return false;
  return true;
}

// After a refusal output holds an empty string. The caller's buffer must have room for
// ITEM_TEXT_SIZE characters.
int make_group_file_name(char* output, int group, const char* name, const char* extension) {
  if (output == nullptr) return -1;
  output[0] = 0;
  const sAny_Group* g = store_group(group);
  if (g == nullptr || !is_safe_item_name(name)) return -1;
  format_text(output, ITEM_TEXT_SIZE, "%s/%s.%s", g->folder, name, extension ? extension : "");
  return 0;
}
