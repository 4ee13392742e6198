#include "app/shell/lang_choice.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/shell/basics.h"
#include "app/shell/development_menus.h"
#include "app/shell/front.h"
#include "app/shell/message_boxes.h"
#include "app/shell/message_line.h"
#include "app/shell/service_hooks.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "shared/file_tests.h"
#include "shared/folders.h"
#include "shared/lang_text.h"
#include "shared/library_trace.h"
#include "shared/section_reader.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

int current_language = 0;

namespace {

s1P* available_languages() { return item_slot(setup_item(), SETUP_FIELD_AVAILABLE_LANGS); }

int available_language_count() {
  const s1P* langs = available_languages();
  return langs ? langs->blines.count : 0;
}

// The language item name of row n; "English" outside the table, empty when
// the table has rows but no row storage.
const char* language_name(int n) {
  if (n < 0 || n >= available_language_count()) return "English";
  auto* row = static_cast<const sBLine*>(position_in_buffer(&available_languages()->blines, n));
  return row ? bline_cell(row, 0) : "";
}

void show_flag(const char* language) {
  if (!front || !front->flag) return;
  static char flag[TEXT_SIZE];
  format_text(flag, TEXT_SIZE, "../flags/%s.png", language);
  char* path = working_path_text(flag);
  if (!path || !file_exist_qn(path)) return;
  existing_path(path, flag, TEXT_SIZE);
  front->flag->Picture.LoadFromFile(String(flag));
}

// One section of a texts file as save_texts writes it: the key lines
// "Group:", "Tag:", "Text:", "Hint:" and "Desc:", each value the rest of its
// line behind the key and its blanks, and a description wrapped over further
// lines, each after the first beginning where the one before was cut. The
// values are taken from the lines as they stand: the item files' section
// reader takes every word that ends with ':' for a key of its own, and a text
// such as "Line In:" or "Report NOT saved:" was read as "Line" or "Report NOT".
struct Text_Section {
  static constexpr const char* keys[5] = {"Group:", "Tag:", "Text:", "Hint:", "Desc:"};
  bool open = false;
  bool seen[5] = {};
  std::string values[5];
  int current = -1;  // the key whose value the next lines continue

  void take_line(const char* line) {
    for (int k = 0; k < 5; k++) {
      const size_t n = std::strlen(keys[k]);
      // A key already read begins no second value: such a line continues
      // the description (wrapped inside a word).
      if (seen[k] || std::strncmp(line, keys[k], n) != 0) continue;
      seen[k] = true;
      current = k;
      values[k] = line + n + std::strspn(line + n, " \t");
      return;
    }
    if (current >= 0 && line[0] != 0) values[current] += line;
  }

  const char* value(int k) {
    if (!seen[k]) return nullptr;
    while (!values[k].empty() && static_cast<unsigned char>(values[k].back()) <= ' ') values[k].pop_back();
    return values[k].c_str();
  }

  void add_to_table() {
    if (!open) return;
    lang_add_text(value(0), value(1), value(2), value(3), value(4), false);
    open = false;
  }
};

}  // namespace

void set_language(int n) {
  static char name[ITEM_TEXT_SIZE];
  str_set(name, language_name(n), ITEM_TEXT_SIZE);
  dll_trace_text("BIX LANG", name);
  if (sUser* item = service_hooks.language_item ? service_hooks.language_item(name) : nullptr) {
    dll_trace_text("LANG LOAD", item->Name);
    const bool was_rtl = is_rtl_language(&Plint_Lang);
    copy_pages(&Plint_Lang, item, sizeof(sUser));
    repoint_item(&Plint_Lang);
    const bool rtl = is_rtl_language(&Plint_Lang);
    if (front) front->BiDiMode = rtl ? bdRightToLeft : bdLeftToRight;
    load_language_texts(Plint_Lang.Name);
    hook_value(service_hooks.translate_groups, "translate_groups", 0);
    // Screens arranged in the other direction are placed again, mirrored.
    if (rtl != was_rtl) hook_call(service_hooks.screens_mirrored, "screens_mirrored");
    show_flag(Plint_Lang.Name);
    current_language = n;
  }
  call_fresh_text_fns();
}

void next_language() {
  int n = current_language + 1;
  if (n < 0 || n >= available_language_count()) n = 0;
  dll_trace_int("nn_current_language", n);
  set_language(n);
}

void Tfront::flagClick(TObject*) { next_language(); }

int load_language_texts(const char* language) {
  init_langs();
  if (!language || !language[0]) return 0;
  static char folder[TEXT_SIZE];
  format_text(folder, TEXT_SIZE, "%s/%s", LANG_DIRECTORY, language);
  format_text(Lang_File, TEXT_SIZE, "%s/texts.txt", folder);
  // The folders were made on Windows: the file is found whatever its case.
  existing_path(Lang_File, Lang_File, TEXT_SIZE);
  dll_trace_text("LDIR", folder);
  dll_trace_text("L FILE", Lang_File);
  if (lang_mode() == LANG_INTERNAL) return 1;
  FILE* file = fopen(Lang_File, "r");
  if (!file) {
    dll_trace_text("Couldn't  Open", Lang_File);
    return 0;
  }
  if (service_hooks.item_reader) order_set(service_hooks.item_reader);
  Text_Section section;
  while (order_file_line(file)) {
    const char* line = Vorder->line;
    if (std::strncmp(line, "-{", 2) == 0) {
      // A section whose end mark is missing ends where the next begins.
      section.add_to_table();
      section = Text_Section{};
      section.open = true;
    } else if (section.open && std::strstr(line, "-}-") != nullptr) {
      section.add_to_table();
      section.open = false;
    } else if (section.open) {
      section.take_line(line);
    }
  }
  section.add_to_table();
  fclose(file);
  return 1;
}

int save_language_file() {
  save_texts();
  return 0;
}

void add_lang_menu() { add_menu_items("MGRP_lang", {"Save Langs"}, save_language_file); }

void add_names_menu() { add_menu_items("MGRP_Names", {"List"}, trace_variables); }

int trace_variables() {
  Refresh_Var_List();
  if (ongo_trace_on) {
    for (int i = 0; i < num_in_buffer(&buf_Vars); i++) {
      const sVar* v = nth_variable(i);
      if (!v) continue;
      format_text(guse, TEXT_SIZE, "%s[%d] %5.1f", v->name, v->index, v->value);
      log_debug_line(guse);
    }
  }
  wait_ms(5000);
  return 0;
}
