#include "shared/item_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include "shared/host_callbacks.h"
#include "shared/item_file_kept.h"
#include "shared/section_reader.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"

namespace {

const std::string kStartLine = "-{" + std::string(53, '-');
const std::string kBranchLine = "-{B" + std::string(52, '-');
const std::string kEndLine = "-}" + std::string(53, '-');
const std::string kRule(52, '-');

bool ends_with(std::string_view word, char c) { return !word.empty() && word.back() == c; }

// What reading a line back would do differently from what it holds.
const char* line_problem(std::string_view line) {
  if (line.find('\n') != std::string_view::npos || line.find('\r') != std::string_view::npos)
    return "line break";
  if (line.find("-}-") != std::string_view::npos) return "section end mark -}-";
  for (size_t i = 0; i + 1 < line.size(); i++)
    if (static_cast<unsigned char>(line[i]) == 0xE8) {
      const std::string_view rest = line.substr(i + 1);
      if (rest.substr(0, 1) == "O" || rest.substr(0, 2) == "if" || rest.substr(0, 4) == "else" ||
          rest.substr(0, 5) == "endif")
        return "condition marker";
    }
  if (!is_gen_string(std::string(line).c_str())) return "line read as a rule or decoration";
  return nullptr;
}

const char* words_problem(std::string_view text) {
  for (std::string_view word : split_words(text, 'w'))
    if (ends_with(word, ':')) return "word ending in a colon";
  return nullptr;
}

// starts_line: no earlier cell of the row holds a word, so this cell's first
// word is the row line's first word (the cell separators are no words).
const char* cell_text_problem(std::string_view text, bool starts_line) {
  if (text.find('|') != std::string_view::npos) return "cell separator |";
  const size_t start = text.find_first_not_of(" \t");
  if (start != std::string_view::npos) {
    const unsigned char first = static_cast<unsigned char>(text[start]);
    if (first >= 127 && first <= 150) return "cell read reversed";
  }
  int apostrophes = 0;
  for (char c : text)
    if (c == '\'') apostrophes++;
  if (apostrophes % 2) return "unpaired apostrophe";
  // Only the row line's first word can make it read as a key or a heading.
  if (!starts_line) return nullptr;
  const auto words = split_words(text, 'w');
  if (!words.empty() && (ends_with(words[0], ':') || ends_with(words[0], ';')))
    return "row read as a key or a heading";
  return nullptr;
}

bool has_words(std::string_view text) { return !split_words(text, 'w').empty(); }

// The file's text, built before anything is written, with the first text
// that would not read back as it stands.
struct ItemText {
  std::string out;
  std::string problem;

  void refuse(const char* what, std::string_view where) {
    if (problem.empty()) problem = std::string(where) + ": " + what;
  }

  void line(std::string_view text) {
    out += text;
    out += '\n';
  }

  // A header or slot line: the key, then the value's words.
  void key_line(std::string_view key, std::string_view gap, std::string_view value) {
    const std::string text = std::string(key) + std::string(gap) + std::string(value);
    if (const char* p = line_problem(text)) refuse(p, key);
    if (const char* p = words_problem(value)) refuse(p, key);
    const auto words = split_words(text, 'w');
    if (words.empty() || words[0] != key || !ends_with(key, ':') || key == "D:" || key == "T:" ||
        key == "N:")
      refuse("key not read back as itself", key);
    line(text);
  }

  void block(const char* key, S0buffer* rows, const sTitles* columns, int count) {
    const std::string name = trimdots(key);
    line(kRule);
    std::string heading = name + "; ";
    for (int c = 0; c < count; c++) heading += std::string(trimdots(columns[c].key)) + ". ";
    line(heading);
    line(kRule);
    S0buffer view = *rows;  // a copy: reading never moves the slot's buffer
    for (int r = 0; r < view.count; r++) {
      const sBLine* row = static_cast<sBLine*>(position_in_buffer(&view, r));
      std::string text;
      bool words_before = false;
      for (int c = 0; c < count; c++) {
        const char* cell = bline_cell(row, c);
        if (const char* p = cell_text_problem(cell, !words_before)) refuse(p, name);
        words_before = words_before || has_words(cell);
        text += cell;
        text += " | ";
      }
      if (const char* p = line_problem(text)) refuse(p, name);
      line(text);
    }
    line(kRule);
  }

  void branches(const char* key, s1P* slot, const sTitles* columns, int count) {
    const sTitles* sub = nullptr;
    for (int c = 0; c < count; c++)
      if (columns[c].type_flags & TYPE_TABLE) sub = &columns[c];
    if (sub == nullptr || slot->roots.data == nullptr) return;
    S0buffer roots = slot->roots;
    for (int b = 0; b < roots.count; b++) {
      sRoot_Branch* branch = static_cast<sRoot_Branch*>(position_in_buffer(&roots, b));
      if (branch == nullptr || branch->rows.data == nullptr || branch->rows.count < 1) continue;
      line(kBranchLine);
      const std::string name = trimdots(key);
      key_line("Branch:", " ", name);
      key_line("ID:", " ", branch->ID);
      block(key, &branch->rows, static_cast<const sTitles*>(sub->options), sub->count);
      line(kEndLine);
    }
  }
};

const sTitles* table_columns(sAny_Group* group, const s1P* slot, int* count) {
  const sTitles* title = slot_title(group, slot);
  if (title == nullptr || !(title->type_flags & TYPE_TABLE) || title->options == nullptr)
    return nullptr;
  *count = title->count;
  return static_cast<const sTitles*>(title->options);
}

bool has_rows(const s1P* slot) { return slot->blines.data != nullptr && slot->blines.count > 0; }

std::string normalised_name(const char* name) {
  breakpars(name, 'w');
  std::string joined;
  for (int i = 0; i < npari; i++) {
    if (i) joined += ' ';
    joined += pars[i];
  }
  return joined;
}

// The item's file in its folder: the file it was read from where that is
// this name's file with ".txt" in any letter case (a store made on Windows
// holds "ROBOT.TXT"; writing "ROBOT.txt" beside it would leave two files of
// one object, the old one read first), else "<name>.txt". The name written
// has its blank runs joined, the name read from "Robot  1.txt" has not: the
// file's stem is compared joined as well.
std::string item_file_of(const sUser* item, const std::string& name) {
  const size_t n = strnlen(item->file_name, ITEM_TEXT_SIZE);
  if (n > 4 && strncasecmp(item->file_name + n - 4, ".txt", 4) == 0) {
    const std::string file(item->file_name, n), stem = file.substr(0, n - 4);
    if (stem == name || normalised_name(stem.c_str()) == name) return file;
  }
  return name + ".txt";
}

const char* name_problem(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return "empty name";
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
    return "folder separator in the name";
  return nullptr;
}

// The item's sub-folder with "/" as separator; empty when it would leave the
// group's folder.
bool sub_folder(const char* folder, std::string* out) {
  std::string f(folder);
  for (char& c : f)
    if (c == '\\') c = '/';
  while (!f.empty() && f.back() == '/') f.pop_back();
  if (!f.empty() && f[0] == '/') return false;
  size_t start = 0;
  while (start <= f.size()) {
    const size_t end = std::min(f.find('/', start), f.size());
    if (f.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  *out = f;
  return true;
}

bool write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool write_and_close(int fd, const std::string& text) {
  const bool ok = write_all(fd, text) && fsync(fd) == 0;
  return (close(fd) == 0) && ok;
}

}  // namespace

int replace_file(const std::string& folder, const std::string& path, const std::string& text) {
  static unsigned counter = 0;
  std::string target = path;
  struct stat old {};
  const bool exists = stat(path.c_str(), &old) == 0;
  if (exists) {
    if (!S_ISREG(old.st_mode)) return -1;
    if (access(path.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0) return -1;  // read-only
    if (char* real = realpath(path.c_str(), nullptr)) {
      target = real;
      free(real);
    }
  }
  const size_t slash = target.rfind('/');
  const std::string beside = slash == std::string::npos ? folder : target.substr(0, slash);
  const std::string temporary = beside + "/" + ITEM_TEMPORARY_PREFIX + std::to_string(getpid()) +
                                "-" + std::to_string(++counter) + ".tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == ENOENT && !exists) return 0;
    if (!exists) return -1;
    const int in_place = open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    return in_place >= 0 && write_and_close(in_place, text) ? 1 : -1;
  }
  if (exists) {
    // Only a privileged user may give a file to its old owner; for anyone
    // else the new file stays the saver's, with the old mode.
    const int given = fchown(fd, old.st_uid, old.st_gid);
    (void)given;
    fchmod(fd, old.st_mode & 07777);
  }
  if (write_and_close(fd, text) && rename(temporary.c_str(), target.c_str()) == 0) return 1;
  unlink(temporary.c_str());
  return -1;
}

namespace {

Item_Kept_Key_FN item_kept_key = nullptr;

bool is_rule(std::string_view line) {
  return line.size() >= 3 && line.find_first_not_of('-') == std::string_view::npos;
}

std::string first_word(std::string_view line) {
  const auto words = split_words(line, 'w');
  return words.empty() ? std::string() : std::string(words[0]);
}

// What the item's old file holds that this save keeps: main-section lines
// (with their table blocks) of kept keys, whole sub-table sections of kept
// keys, and the list sections when the group has list fields. Each part
// holds whole lines, each ended by a line break.
struct Kept_Parts {
  std::string main, branches, lists;
};

Kept_Parts kept_parts(const std::string& path, sAny_Group* group, const std::set<std::string>& own) {
  Kept_Parts kept;
  const bool lists = group->list_fields != nullptr && group->list_field_count > 0;
  if (!lists && item_kept_key == nullptr) return kept;
  std::ifstream in(path, std::ios::binary);
  if (!in) return kept;
  auto keeps = [&](const std::string& key) {
    return !key.empty() && key.back() == ':' && own.count(key) == 0 && item_kept_key != nullptr &&
           item_kept_key(group, key.c_str()) != 0;
  };
  enum { BEFORE, MAIN, AFTER, SECTION } where = BEFORE;
  std::string section;  // the section being read after the main one
  bool keep_section = false, list_section = false;
  int block_rules = 0;   // rule lines left of a kept key's table block
  bool block_open = false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string_view l(line);
    switch (where) {
      case BEFORE:
        if (l.substr(0, 2) == "-{") where = MAIN;
        break;
      case MAIN:
        if (l.substr(0, 2) == "-}") {
          where = AFTER;
          break;
        }
        if (block_open) {
          kept.main += line + "\n";
          if (is_rule(l) && --block_rules == 0) block_open = false;
          break;
        }
        if (block_rules > 0) {  // the line after a kept key: its block, or none
          if (is_rule(l)) {
            kept.main += line + "\n";
            block_open = --block_rules > 0;
            break;
          }
          block_rules = 0;
        }
        if (keeps(first_word(l))) {
          kept.main += line + "\n";
          block_rules = 3;  // rule, heading, rule, rows, rule
        }
        break;
      case AFTER:
      case SECTION:
        if (where == AFTER) {
          if (l.substr(0, 2) != "-{") break;
          where = SECTION;
          section = line + "\n";
          list_section = l.substr(0, 3) == "-{L";
          keep_section = list_section && lists;
          break;
        }
        section += line + "\n";
        if (!list_section && first_word(l) == "Branch:") {
          const auto words = split_words(l, 'w');
          if (words.size() > 1) keep_section = keeps(std::string(words[1]) + ":");
        }
        if (l.substr(0, 2) == "-}") {
          if (keep_section) (list_section ? kept.lists : kept.branches) += section;
          where = AFTER;
        }
        break;
    }
  }
  return kept;
}

std::set<std::string>& broken_files() {
  static std::set<std::string> files;
  return files;
}

Broken_Item_Question_FN broken_item_question = nullptr;

// One spelling per file: the path the links lead to, where it exists.
std::string file_key(const char* path) {
  if (char* real = realpath(path, nullptr)) {
    std::string key(real);
    free(real);
    return key;
  }
  return path;
}

}  // namespace

void note_item_file_read(const char* path, bool broken) {
  if (path == nullptr) return;
  // Nothing to forget: a load of whole files costs no path resolution.
  if (!broken && broken_files().empty()) return;
  if (broken)
    broken_files().insert(file_key(path));
  else
    broken_files().erase(file_key(path));
}

bool item_file_noted_broken(const char* path) {
  return path != nullptr && !broken_files().empty() && broken_files().count(file_key(path)) > 0;
}

void set_broken_item_question(Broken_Item_Question_FN ask) { broken_item_question = ask; }

void set_item_kept_key_question(Item_Kept_Key_FN ask) { item_kept_key = ask; }

bool is_item_temporary_name(const char* name) {
  return name != nullptr &&
         std::strncmp(name, ITEM_TEMPORARY_PREFIX, std::strlen(ITEM_TEMPORARY_PREFIX)) == 0;
}

const char* item_text_problem(const char* text, int kind) {
  if (text == nullptr) return nullptr;
  const std::string_view t(text);
  if (t.find('\n') != std::string_view::npos || t.find('\r') != std::string_view::npos)
    return "line break";
  if (t.find("-}-") != std::string_view::npos) return "section end mark -}-";
  if (t.find("-----") != std::string_view::npos) return "line read as a rule or decoration";
  if (t.find('\xE8') != std::string_view::npos) {
    const std::string line = "X " + std::string(t);
    if (const char* p = line_problem(line)) return p;
  }
  return kind == ITEM_TEXT_CELL ? cell_text_problem(t, true) : words_problem(t);
}

int outblit(FILE* file, const char* key, S0buffer* rows, const sTitles* columns, int count) {
  if (file == nullptr || key == nullptr || rows == nullptr || columns == nullptr) return 0;
  ItemText text;
  text.block(key, rows, columns, count);
  std::fputs(text.out.c_str(), file);
  return 0;
}

int save_sub_blits(FILE* file, const char* key, s1P* slot, const sTitles* columns, int count) {
  if (file == nullptr || key == nullptr || slot == nullptr || columns == nullptr) return 0;
  ItemText text;
  text.branches(key, slot, columns, count);
  std::fputs(text.out.c_str(), file);
  return 0;
}

int Save_Any_Item(sAny_Group* group, sUser* item) {
  return Save_Any_Item_classic(nullptr, group, item);
}

int Save_Any_Item_classic(const char* base_folder, sAny_Group* group, sUser* item) {
  if (group == nullptr || item == nullptr) return -1;
  buf_check(&item->params);  // a copied item's slots are its own again
  const std::string name = normalised_name(item->Name);
  if (dll_trace_on()) {
    snprintf(guse, sizeof guse, "%s %s", "Save ", name.c_str());
    ongo_dll_add(guse);
  }

  const std::string base = base_folder ? base_folder : group->folder;
  std::string sub;
  const char* refused = name_problem(name);
  if (refused == nullptr && base.empty()) refused = "no folder for the group";
  if (refused == nullptr && !sub_folder(item->folder, &sub)) refused = "folder outside the group";
  const std::string folder = sub.empty() ? base : base + "/" + sub;
  const std::string path = folder + "/" + item_file_of(item, name);
  if (refused) {
    dll_warn("Couldnt Write File", (path + " (" + refused + ")").c_str());
    return -1;
  }

  ItemText text;
  text.line(kStartLine);
  text.key_line("Name:", "  ", name);
  if (vKey_Base.program_version) {
    char version[64];
    snprintf(version, sizeof version, "%5.4f", *vKey_Base.program_version);
    text.key_line("Setup_Version:", "  ", version);
  }
  if (vKey_Base.user_name && vKey_Base.user_name[0])
    text.key_line("Setup_By:", "  ", vKey_Base.user_name);
  text.key_line("Obj_ID:", "  ", std::to_string(item->Obj_ID));
  text.key_line("Notes:", " ", std::string(item->Notes, strnlen(item->Notes, ITEM_NOTES_SIZE)));
  const int slots = num_in_buffer(&item->params);
  std::set<std::string> own_keys;
  for (int i = 0; i < slots; i++) {
    s1P* slot = static_cast<s1P*>(position_in_buffer(&item->params, i));
    const std::string key(slot->key, strnlen(slot->key, SLOT_KEY_SIZE));
    own_keys.insert(key);
    text.key_line(key, " ", std::string(slot->value, strnlen(slot->value, SLOT_VALUE_SIZE)));
    int count = 0;
    const sTitles* columns = table_columns(group, slot, &count);
    if (columns && has_rows(slot)) text.block(key.c_str(), &slot->blines, columns, count);
  }
  const Kept_Parts kept = kept_parts(path, group, own_keys);
  text.out += kept.main;
  text.line(kEndLine);
  text.line("");
  // Sub-tables are written for every table slot that has them, also when
  // the table itself has no rows, so that saving never drops them.
  for (int i = 0; i < slots; i++) {
    s1P* slot = static_cast<s1P*>(position_in_buffer(&item->params, i));
    int count = 0;
    const sTitles* columns = table_columns(group, slot, &count);
    if (columns) text.branches(slot->key, slot, columns, count);
  }
  text.out += kept.branches;
  text.out += kept.lists;

  if (!text.problem.empty()) {
    dll_warn("Couldnt Write File", (path + " (" + text.problem + ")").c_str());
    return -1;
  }
  if (item_file_noted_broken(path.c_str())) {
    if (broken_item_question == nullptr || broken_item_question(path.c_str()) == 0) {
      dll_warn("Couldnt Write File", (path + " (read from a broken file, kept)").c_str());
      return -1;
    }
  }
  int written = replace_file(folder, path, text.out);
  if (written == 0 && mkdir(base.c_str(), 0777) == 0) written = replace_file(folder, path, text.out);
  if (written != 1) {
    dll_warn("Couldnt Write File", path.c_str());
    return -1;
  }
  note_item_file_read(path.c_str(), false);  // whole again
  return 0;
}
