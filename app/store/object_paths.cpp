/*
 * Resolves a path of field keys from item to item and turns the text it ends on into transforms,
 * items or numbers. get_obj_attribute matches the first key in the start item and hands the rest
 * to find_group_attribute, which calls itself for each further link until one key is left. A hit
 * is kept in last_attribute_item and last_attribute_slot, so a reader that needs them must use
 * them before the next lookup. Steps and results pass through shared static buffers, so calls must
 * not overlap. Apart from this, read_item_list_sections fills item_list_buffers from an item's
 * file.
 */
#include "app/store/object_paths.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell/message_line.h"
#include "app/store/group_folders.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/chat_viewer.h"
#include "shared/host_callbacks.h"
#include "shared/lang_text.h"
#include "shared/library_trace.h"
#include "shared/section_reader.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"

S0buffer attribute_trail = heap_buffer("Trail", sizeof(sAttribute_Trail), TRAIL_MAX);
char attribute_failure_text[TEXT_SIZE];
sUser* last_attribute_item = nullptr;
s1P last_attribute_slot;
S0buffer item_list_buffers[2] = {heap_buffer("Extras", sizeof(sUser), 0),
                                 heap_buffer("Extras", sizeof(sUser), 0)};

namespace {

// Takes the matrix by value because the rotation step writes into it. The angles are then read
// from column 4, beside the position in column 3.
void trace_matrix(const char* label, sMatrix m) {
  if (!dll_trace_on()) return;
  matrix_calculate_and_fill_Rotations(&m);
  dll_tracef("%s =X,Y,Z  %5.0f:%5.0f:%5.0f ROTS %5.0f:%5.0f:%5.0f", label, m.elements[0][3],
             m.elements[1][3], m.elements[2][3], m.elements[0][4], m.elements[1][4],
             m.elements[2][4]);
}

// The keys of a path: commas, blanks, tabs, line ends, double quotes, "<"
// and ">" separate them.
std::vector<std::string> path_keys(const char* path) {
  // The words are copied out of the shared pars array, because each further link of a path splits
  // its own keys and fills that array again.
  std::vector<std::string> keys;
  breakpars(path ? path : "", 'F');
  for (int i = 0; i < npari; i++) keys.emplace_back(pars[i]);
  return keys;
}

// Puts the keys after the first back into one path for the next item: "A:", "B:" and "C:" give
// "B:,C:". A single key gives an empty text.
std::string join_rest(const std::vector<std::string>& keys) {
  std::string rest;
  for (size_t i = 1; i < keys.size(); i++) {
    if (i > 1) rest += ",";
    rest += keys[i];
  }
  return rest;
}

const char* translated(const char* block, const char* text) {
  // One buffer serves every call, so a result holds only until the next one; the trail copies it
  // at once.
  static char shown[TEXT_SIZE];
  const sLangText t = toto(block, text);
  str_set(shown, t.text ? t.text : text, TEXT_SIZE);
  return shown;
}

const sTitles* definition_of(const s1P* slot) {
  return slot_title(store_group(slot->group_index), slot);
}

bool is_link(const sTitles* def) { return def != nullptr && (def->type_flags & TYPE_LINK); }

__attribute__((format(printf, 1, 2))) void set_failure(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(attribute_failure_text, TEXT_SIZE, format, args);
  va_end(args);
}

// Copies the slot, so that get_obj_reference can read its definition afterwards, but returns a
// pointer into the item's own slot. It runs on a hit only, so a failed lookup leaves the previous
// hit in place.
char* found_last(sUser* item, s1P* slot) {
  last_attribute_item = item;
  std::memcpy(static_cast<void*>(&last_attribute_slot), slot, sizeof(s1P));
  return slot->value;
}

const char* group_name_of(const sUser* item) {
  const sAny_Group* g = store_group(item->group_index);
  return g ? g->name : "";
}

// The item's slots whose key equals the key ignoring case, in ring order;
// each is entered in the trail as found.
std::vector<s1P*> slots_with_key(sUser* item, const std::string& key) {
  std::vector<s1P*> found;
  repoint_item(item);
  const int n = num_in_buffer(&item->params);
  for (int i = 0; i < n; i++) {
    s1P* slot = static_cast<s1P*>(position_in_buffer(&item->params, i));
    if (strcasecmp(slot->key, key.c_str()) != 0) continue;
    add_attribute_trail(TRAIL_FOUND, slot->value);
    found.push_back(slot);
  }
  return found;
}

void report_failure(const char* path) {
  if (dll_trace_on()) {
    dll_tracef("%s", "***--------------- *** ");
    static const char* labels[] = {"*** Looking In:", "*** Looking For:", "*** Found:",
                                   "*** Not Found:"};
    // Newest step first, so the trace begins where the search stopped. The kind is the index into
    // labels, hence the range test.
    for (int i = num_in_buffer(&attribute_trail) - 1; i >= 0; i--) {
      const sAttribute_Trail* e =
          static_cast<const sAttribute_Trail*>(position_in_buffer(&attribute_trail, i));
      if (e != nullptr && e->kind >= 0 && e->kind <= 3) dll_trace_text(labels[e->kind], e->text);
    }
    dll_trace_text("**", path);
    dll_tracef("%s", "*** Failure Load *** ");
  }
  static char message[2 * TEXT_SIZE];
  format_text(message, sizeof message, "Failure Setup [%s] - Not Found [%s]", path,
           attribute_failure_text);
  flash_message(message);
}

// Parses one word as a whole decimal number (blanks around it allowed).
bool read_number(const char* word, double* value) {
  // "12.5 " is a number. "12mm" is not, as text is left over, and an empty word is not, as strtod
  // does not move; that is how a missing coordinate is noticed.
  char* end = nullptr;
  *value = std::strtod(word, &end);
  if (end == word) return false;
  while (*end == ' ' || *end == '\t') end++;
  return *end == 0;
}

}  // namespace

void reset_attribute_trail() { quick_allocate_buffer(&attribute_trail); }

void add_attribute_trail(int kind, const char* text) {
  static sAttribute_Trail entry;
  entry.kind = kind;
  str_set(entry.text, text, 251);
  add_to_buffer(&attribute_trail, &entry);
}

char* get_obj_attribute(sUser* item, const char* path, int report) {
  attribute_failure_text[0] = 0;
  // Trail and failure text are emptied before the null test, so a report cannot show the steps of
  // an earlier lookup.
  reset_attribute_trail();
  if (item == nullptr) {
    if (report) report_failure(path ? path : "");
    return nullptr;
  }
  const std::vector<std::string> keys = path_keys(path);
  if (!keys.empty()) {
    add_attribute_trail(TRAIL_LOOKING_IN, item->Name);
    add_attribute_trail(TRAIL_LOOKING_FOR, translated(group_name_of(item), keys[0].c_str()));
    // Slots with the same key are tried in ring order. With a single key the first match wins;
    // with more, a link that leads nowhere or a slot that is no link only sets the failure text,
    // and the next slot gets its turn.
    for (s1P* slot : slots_with_key(item, keys[0])) {
      if (keys.size() == 1) return found_last(item, slot);
      const sTitles* def = definition_of(slot);
      if (is_link(def)) {
        const std::string rest = join_rest(keys);
        // For a link, count holds the number of the target group and the slot's value the name of
        // an item in it. With "Tool:,ORobot:" and a slot "Tool:" of value "T1", item T1 of that
        // group is searched for "ORobot:".
        if (char* value = find_group_attribute(def->count, slot->value, rest.c_str())) return value;
        // Replaces the text a deeper step may have set, so the message names the whole path and
        // the part that was not resolved.
        set_failure("Attribute *? %s %s", path, rest.c_str());
      } else {
        set_failure("Attribute ?? %s", slot->key);
      }
    }
  }
  if (report) report_failure(path ? path : "");
  return nullptr;
}

// Adds to the trail without emptying it, since it runs as a later step of get_obj_attribute. Each
// link takes one key off the path, so the recursion ends even when items link to each other in a
// circle.
char* find_group_attribute(int group, const char* name, const char* path) {
  const std::vector<std::string> keys = path_keys(path);
  const sAny_Group* g = store_group(group);
  if (g == nullptr || name == nullptr || keys.empty()) return nullptr;
  add_attribute_trail(TRAIL_LOOKING_IN, g->title.text ? g->title.text : g->name);
  add_attribute_trail(TRAIL_LOOKING_FOR, name);
  const int count = num_items_in_group(group);
  for (int k = 0; k < count; k++) {
    sUser* item = get_item_by_index(group, k);
    if (item == nullptr || strcasecmp(item->Name, name) != 0) continue;
    add_attribute_trail(TRAIL_FOUND, item->Name);
    add_attribute_trail(TRAIL_LOOKING_IN, item->Name);
    add_attribute_trail(TRAIL_LOOKING_FOR, translated(g->name, keys[0].c_str()));
    for (s1P* slot : slots_with_key(item, keys[0])) {
      if (keys.size() == 1) return found_last(item, slot);
      const sTitles* def = definition_of(slot);
      // The first link slot decides: its result is returned even when it is null, without trying
      // further slots.
      if (is_link(def)) return find_group_attribute(def->count, slot->value, join_rest(keys).c_str());
      set_failure("Attribute -? %s", slot->key);
    }
  }
  add_attribute_trail(TRAIL_NOT_FOUND, keys[0].c_str());
  return nullptr;
}

sMatrix* make_matrix_from_loc_string(sMatrix* out, const char* name, const char* text) {
  *out = matrix_create(name, "", "", 4, 4);
  // valid stays 0 until the last number has been read, so every early return below gives a
  // transform that is not valid, even when some elements are already filled.
  out->valid = 0;
  if (text == nullptr) return out;
  get_broke(text);
  if (text[0] != '[') {
    // Six numbers are needed; a text that gives fewer, or words that are no
    // numbers, is no location (the plain reading would give one at the origin).
    double v[6];
    for (int i = 0; i < 6; i++)
      if (broke_rr > 0 || !read_number(broke[0][i], &v[i])) return out;
    const char* config_word = broke[0][6];
    double config = 0;
    if (config_word[0] != 0 && !read_number(config_word, &config)) return out;
    *out = matrix_make_transform_from_coords(name, v[0], v[1], v[2], v[3], v[4], v[5]);
    out->config = static_cast<uint16_t>(std::atol(config_word));
    out->valid = 80;
    return out;
  }
  if (broke_rr != 4) {
    dll_trace_text("ANal F", name);
    dll_trace_text("Full La", text);
    dll_trace_int("FDSl #", broke_rr);
    return out;
  }
  // Group j is column j, and word i in it is row i. A fourth group of 100, 200, 300 and 1 puts
  // 100, 200 and 300 into column 3, the position trace_matrix prints.
  for (int j = 0; j < 4; j++)
    for (int i = 0; i < 4; i++)
      if (!read_number(broke[j][i], &out->elements[i][j])) {
        dll_trace_text("ANal F", name);
        dll_trace_text("Full La", text);
        return out;
      }
  out->valid = 80;
  return out;
}

sMatrix* make_robot_pos_matrix(sMatrix* out, const char* text) {
  return make_matrix_from_loc_string(out, "Robot Pos", text);
}

sMatrix* get_obj_matrix(sMatrix* out, sUser* item, const char* path, int report) {
  *out = matrix_create(path, "", "", 4, 4);
  out->valid = 0;
  const char* value = get_obj_attribute(item, path, report);
  if (value == nullptr) return out;
  static char copy[TEXT_SIZE];
  str_set(copy, value, TEXT_SIZE);
  make_matrix_from_loc_string(out, path, copy);
  if (!out->valid) {
    // A missing field was already reported by get_obj_attribute; this message is for a field that
    // exists but holds no location.
    if (report) {
      static char message[2 * TEXT_SIZE];
      format_text(message, sizeof message, "Failure Setup [%s] - Not Valid ", path);
      flash_message(message);
    }
    return out;
  }
  matrix_calculate_and_fill_Rotations(out);
  return out;
}

sUser* get_obj_reference(sUser* item, const char* path, int report) {
  const char* value = get_obj_attribute(item, path, report);
  if (value == nullptr) return nullptr;
  // last_attribute_slot belongs to the lookup just made, so no other lookup may come between. A
  // last key that is no link gives null, although its value was found.
  const sTitles* def = definition_of(&last_attribute_slot);
  if (!is_link(def)) return nullptr;
  return get_item_by_name(def->count, value);
}

int get_obj_double(sUser* item, const char* path, double* out) {
  const char* value = get_obj_attribute(item, path, 1);
  if (value == nullptr) return 0;
  // The result 1 says only that the field was found: a text that does not start with a number
  // gives 0.0 and still 1. A failed lookup leaves *out untouched.
  if (out != nullptr) *out = std::atof(value);
  return 1;
}

sMatrix* get_loc_from_path(sMatrix* out, sUser* item, const char* path, int report) {
  dll_trace_int("get_uz_factoring", 0);
  sUser* location = item;
  if (path != nullptr) {
    dll_trace_text("Get Loc From Path", path);
    location = get_obj_reference(item, path, report);
    if (location == nullptr) dll_trace_text("Fail Loc From Path", path);
  }
  if (location == nullptr) {
    dll_tracef("%s", "No Aloc !!!!!!!");
    *out = matrix_create("Loc", "", "", 4, 4);
    out->valid = 0;
    return out;
  }
  get_obj_matrix(out, location, "Location:", report);
  trace_matrix("Hold Location", *out);
  if (!out->valid) {
    dll_trace_text("Loc Fa", location->Name);
    return out;
  }
  dll_trace_int("get_uz_factoring", 1);
  // With field 3 empty the plain location is the result, and no failure is reported for a missing
  // tool.
  if (item_field_value(location, 3)[0] == 0) return out;
  dll_trace_int("get_uz_factoring", 2);
  sMatrix tool;
  get_obj_matrix(&tool, location, "Tool:,ORobot:", report);
  dll_trace_text("Show X", item_field_value(location, 3));
  trace_matrix("Hold Tool ", tool);
  if (tool.valid) {
    // The location is copied first because *out is both input and target. A tool that is not valid
    // leaves the location as it was.
    const sMatrix loc = *out;
    *out = matrix_holding_tool("Pick Flange", &loc, &tool);
  }
  return out;
}

sMatrix* get_tool_from_path(sMatrix* out, sUser* item, const char* path, int report) {
  sUser* tool = path != nullptr ? get_obj_reference(item, path, report) : item;
  if (tool == nullptr) {
    *out = matrix_create("Tool", "", "", 4, 4);
    out->valid = 0;
    return out;
  }
  static char value[TEXT_SIZE];
  str_set(value, item_field_value(tool, 4), TEXT_SIZE);
  make_robot_pos_matrix(out, value);
  trace_matrix("####### Hold Location", *out);
  trace_matrix("####### Result Tool ", *out);
  return out;
}

int load_item_lists(int list, int group, const char* name) {
  if (get_item_by_name(group, name) == nullptr) return -1;
  return read_item_list_sections(list, store_group(group), name);
}

int read_item_list_sections(int list, sAny_Group* group, const char* name) {
  // A bad argument leaves the old entries in the ring, while a file that cannot be opened gives -1
  // with the ring already emptied.
  if (list < 0 || list > 1 || group == nullptr || !is_safe_item_name(name)) return -1;
  S0buffer* ring = &item_list_buffers[list];
  quick_allocate_buffer(ring);
  static char path[2 * TEXT_SIZE];
  format_text(path, sizeof path, "%s/%s.txt", group->folder, name);
  dll_trace_text("FILE ", path);
  FILE* file = fopen(path, "r");
  if (file == nullptr) {
    dll_trace_text("Couldn't Open", path);
    return -1;
  }
  order_set(&item_reader);
  item_reader.line = nullptr;
  static sUser entry;
  while (read_item_line(file)) {
    if (std::strncmp(item_line(), "-{L", 3) != 0) continue;
    std::memset(static_cast<void*>(&entry), 0, sizeof entry);
    init_fixed_buffer(&entry.params, "B HED", 0, ITEM_MAX_SLOTS, sizeof(s1P));
    do_fn_heder(file);
    static s1P slot;
    // Makes one slot for each list field, in the order of the definitions. A key the section lacks
    // still gets its slot, with an empty value, so slot k stays with list field k.
    for (int k = 0; group->list_fields != nullptr && k < group->list_field_count; k++) {
      std::memset(static_cast<void*>(&slot), 0, sizeof slot);
      str_set(slot.key, group->list_fields[k].key, SLOT_KEY_SIZE);
      slot.nth = 1;
      slot.group_index = group->number;
      slot.title_index = k;
      if (const char* v = getshoot(slot.key)) str_set(slot.value, v, SLOT_VALUE_SIZE);
      put_to_buffer(&entry.params, &slot);
    }
    add_to_buffer(ring, &entry);
  }
  fclose(file);
  return num_in_buffer(ring);
}

// The engineering check of the path readers: the home location of the
// robot with its frame and its tool.
int test_get_float() {
  sUser* home = get_item_by_name(GRP_LOCATIONS, "Home");
  sMatrix loc, frame, tool;
  // Without a path home itself is the location. If there is no such item, the null passes through
  // the readers and all three transforms come out not valid.
  get_loc_from_path(&loc, home, nullptr, 1);
  get_obj_matrix(&frame, home, "Frame:,Frame:", 0);
  get_tool_from_path(&tool, home, "Tool:", 0);
  trace_matrix("LOC", loc);
  trace_matrix("Frame", frame);
  trace_matrix("Tool", tool);
  return 0;
}

void register_gval_menu() {
  set_development_menu_cat("MGRP_gval");
  static sMenu_Function_Item entry = {"TesT Get FLT", test_get_float, 0, nullptr};
  add_development_menu_item(&entry);
}
