#include "app/store/item_lookup.h"
#include "app/store/group_folders.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "app/store/group_loader.h"
#include "app/store/load_support.h"
#include "app/store/store_entries.h"
#include "app/store/store_groups.h"
#include "shared/file_copy.h"
#include "shared/file_tests.h"
#include "shared/lang_text.h"
#include "shared/library_trace.h"
#include "shared/folders.h"
#include "shared/text_utils.h"

char app_data_folder[ITEM_TEXT_SIZE] = "..\\APP_DATA";

// Limits are starting sizes; the reader grows to hold any section whole.
order_init item_reader = {nullptr, read_item_line, nullptr, 120, 120, 12, 80000, 'O',
                          nullptr, nullptr,        nullptr, 0,   0,   0,  0,     0};

void to_slash_path(char* path) {
  for (char* c = path; c && *c; c++)
    if (*c == '\\') *c = '/';
}

void read_zuv_ini() {
  FILE* file = fopen("zuv.ini", "r");
  if (file == nullptr) return;
  while (fgets(fli, TEXT_SIZE, file) != nullptr) {
    rtrail(fli);
    // The key ends at the first colon; the value is the rest of the line, so
    // that a folder may itself hold a colon.
    char* colon = std::strchr(fli, ':');
    if (colon == nullptr) continue;
    *colon = 0;
    if (strcasecmp(fli, "Application_Data") != 0) continue;
    char* value = colon + 1;
    dll_trace_text("Use Application_Data", value);
    rtrail(value);
    str_set(app_data_folder, value, ITEM_TEXT_SIZE);
  }
  fclose(file);
}

void make_group_folder(char* out, const sAny_Group* group, const char* base) {
  const char* tail = group->folder_template;
  if (std::strncmp(tail, "STUB", 4) == 0) tail += 4;
  if (base && (base[0] == '/' || base[0] == '\\'))
    format_text(out, ITEM_TEXT_SIZE, "%s%s", base, tail);  // an absolute folder stands whole
  else
    format_text(out, ITEM_TEXT_SIZE, "%s/%s%s", WORKING_DIRECTORY, base ? base : "", tail);
  to_slash_path(out);
}

int load_common_group(int number) {
  sAny_Group* group = store_group(number);
  if (group == nullptr) return 0;
  group->number = number;
  make_group_folder(group->folder, group, app_data_folder);
  dll_trace_text("SETUP DIR", group->folder);
  return load_group_items(group, number);
}

void copy_old_group_folder(int number) {
  sAny_Group* group = store_group(number);
  if (group == nullptr) return;
  static char common[ITEM_TEXT_SIZE];
  make_group_folder(common, group, app_data_folder);
  dll_trace_text("APP OLD DIR", common);
  if (dir_exist_qn(group->folder)) return;
  mkdir(group->folder, 0777);
  dll_trace_text("MADE DIR To Copy To", group->folder);
  // The store's entries (store_entries.h), as a backup takes them.
  copy_directory_kept_from_to(common, group->folder, belongs_to_store);
}

// The whole line, however long: a line cut into pieces would split a value
// and read its second half as words of the value before.
namespace {
char* lines_next = nullptr;  // the text set by set_item_lines, null when none
char* lines_end = nullptr;
bool lines_hold_nul = false;
std::string memory_line;  // the last line when the text has no 0 behind it
}  // namespace

// While item lines are set (set_item_lines), the lines come from that text:
// each line's end is made its 0 where it stands, so a line is given
// without a copy, and with its length where the text holds no 0 of its own.
int read_item_line(FILE* file) {
  if (lines_next == nullptr) return order_file_line(file);
  if (Vorder == nullptr || lines_next >= lines_end) return 0;
  char* const line_end =
      static_cast<char*>(std::memchr(lines_next, '\n', static_cast<size_t>(lines_end - lines_next)));
  char* const line = lines_next;
  char* stop = line_end != nullptr ? line_end : lines_end;
  lines_next = line_end != nullptr ? line_end + 1 : lines_end;
  while (stop > line && stop[-1] == '\r') stop--;
  const size_t length = static_cast<size_t>(stop - line);
  if (stop == lines_end && *lines_end != 0) {
    memory_line.assign(line, length);
    Vorder->line = memory_line.data();
    return 1;
  }
  if (*stop != 0) *stop = 0;
  if (lines_hold_nul)
    Vorder->line = line;
  else
    order_give_line(line, length);
  return 1;
}

bool set_item_lines(char* text, size_t length) {
  lines_next = text;
  lines_end = text != nullptr ? text + length : nullptr;
  lines_hold_nul = text != nullptr && std::memchr(text, 0, length) != nullptr;
  return lines_hold_nul;
}

const char* item_line() { return item_reader.line ? item_reader.line : ""; }

int translate_group_texts(sAny_Group* group) {
  if (group == nullptr) return 0;
  toto_one(group->name, &group->title);
  for (int k = 0; group->fields != nullptr && k < group->field_count; k++) {
    sTitles& def = group->fields[k];
    sLangText text = {def.key, def.caption, def.hint, nullptr, 0, {}};
    toto_one(group->name, &text);
    def.caption = text.text;
    def.hint = text.hint;
  }
  return group->field_count;
}
