#include "shared/section_reader.h"

#include <algorithm>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "shared/host_callbacks.h"
#include "shared/library_trace.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"

order_init* Vorder = nullptr;
int modenow = 0;
int hebflag = 0;

namespace {

constexpr unsigned char MARK = 0xE8;  // conditional markers
constexpr int MAX_CELLS = 50;
constexpr int MAX_COLUMNS = 50;
// Keys, table and column names are never cut shorter than an item's slot key.
constexpr int MIN_NAME_LENGTH = 149;
// Longest text kept of one value word and of one cell: what a table row's
// pool can hold, more than a slot value.
constexpr int MAX_WORD_LENGTH = 1000;
constexpr int MAX_CELL_LENGTH = 1000;
// One value may collect continuation lines; it is cut here.
constexpr size_t MAX_VALUE_LENGTH = 65536;
// The pool grows in chunks up to this many characters per section.
constexpr long MAX_POOL = 64L * 1024 * 1024;

struct Shoot {
  char* key;
  char* value;
  std::string_view name;  // the key as getshoot compares it (trimmed)
};

// The first shoot of each name, for getshoot: open addressing in a table the
// reader keeps from section to section. An entry belongs to the section whose
// number it carries, so emptying the index for the next section is one
// increment, and no section allocates once the table is large enough.
class Shoot_Index {
 public:
  void clear() {
    live_ = 0;
    if (++section_ == 0) {  // the numbers went round: forget every entry
      std::fill(entries_.begin(), entries_.end(), Entry{});
      section_ = 1;
    }
  }
  int find(const std::vector<Shoot>& shoots, std::string_view name) const {
    if (entries_.empty()) return -1;
    for (size_t at = hash(name) & mask();; at = (at + 1) & mask()) {
      const Entry& e = entries_[at];
      if (e.section != section_) return -1;
      if (shoots[e.shoot].name == name) return e.shoot;
    }
  }
  // Adds the last of the shoots unless an earlier one has its name.
  void add_last(const std::vector<Shoot>& shoots) {
    if (static_cast<size_t>(live_ + 1) * 2 > entries_.size()) {
      entries_.assign(std::max<size_t>(64, entries_.size() * 2), Entry{});
      live_ = 0;
      for (size_t i = 0; i + 1 < shoots.size(); i++) insert(shoots, static_cast<int>(i));
    }
    insert(shoots, static_cast<int>(shoots.size()) - 1);
  }

 private:
  struct Entry {
    unsigned section = 0;
    int shoot = -1;
  };
  // Keys are short: eight bytes a step, the last eight read where they
  // stand (overlapping the step before), each step one multiplication.
  static size_t hash(std::string_view name) {
    constexpr uint64_t K = 0x9E3779B97F4A7C15ull;
    const char* p = name.data();
    const size_t n = name.size();
    uint64_t h = n * K;
    const auto step = [&h](uint64_t word) { h = (h ^ word) * K; h ^= h >> 29; };
    if (n >= 8) {
      uint64_t word;
      size_t i = 0;
      for (; i + 8 < n; i += 8) {
        std::memcpy(&word, p + i, 8);
        step(word);
      }
      std::memcpy(&word, p + n - 8, 8);
      step(word);
    } else {
      uint64_t word = 0;
      if (n > 0) std::memcpy(&word, p, n);
      step(word);
    }
    return static_cast<size_t>(h ^ (h >> 32));
  }
  size_t mask() const { return entries_.size() - 1; }
  void insert(const std::vector<Shoot>& shoots, int shoot) {
    const std::string_view name = shoots[shoot].name;
    size_t at = hash(name) & mask();
    for (; entries_[at].section == section_; at = (at + 1) & mask())
      if (shoots[entries_[at].shoot].name == name) return;
    entries_[at] = {section_, shoot};
    live_++;
  }
  std::vector<Entry> entries_;  // a power of two in size, at most half used
  unsigned section_ = 1;
  int live_ = 0;
};

struct Table {
  char* name;
  std::vector<char*> columns;
  std::vector<char*> cells;      // all rows, one after the other
  std::vector<size_t> row_start;  // first cell of each row
  // The stored lengths of the name and of each column, for the look-ups.
  size_t name_length = 0;
  std::vector<size_t> column_lengths;
  int rows() const { return static_cast<int>(row_start.size()); }
  int cells_in_row(int r) const {
    const size_t end = r + 1 < rows() ? row_start[r + 1] : cells.size();
    return static_cast<int>(end - row_start[r]);
  }
};

// The storage behind one reader record.
struct ReaderStore {
  std::vector<std::unique_ptr<char[]>> chunks;
  std::vector<long> chunk_sizes;
  size_t chunk = 0;     // chunk in use
  long chunk_used = 0;  // characters used of it
  long used = 0;        // characters of the section
  bool full = false;    // something was not stored
  char* last = nullptr;  // text stored last
  char* empty_cell = nullptr;  // the text of the section's empty cells
  std::vector<Shoot> shoots;
  Shoot_Index first_shoot;
  // The section's tables are the first table_count; the ones behind them
  // are kept from earlier sections for their vectors' storage.
  std::vector<Table> tables;
  size_t table_count = 0;
};

struct Replacement {
  char from[40];
  int length;
  char to[200];
};
Replacement reps[20];
int rep_count = 0;

bool line_state = true;  // line conditions
int nam_counter = 0;

// The shoot being collected.
std::string open_key;
// Its value, which never grows past MAX_VALUE_LENGTH: the words are put in
// place without asking for room.
struct Open_Value {
  char text[MAX_VALUE_LENGTH + 1];
  size_t length = 0;
  bool empty() const { return length == 0; }
  std::string_view view() const { return std::string_view(text, length); }
  void clear() { length = 0; }
};
Open_Value open_value;
bool value_cut = false;
int cells_dropped = 0;
bool section_whole = true;  // the last section ended at its mark, nothing cut

ReaderStore* store() { return Vorder ? static_cast<ReaderStore*>(Vorder->pool) : nullptr; }

int name_limit() { return Vorder ? std::max(Vorder->max_length, MIN_NAME_LENGTH) : MIN_NAME_LENGTH; }

bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }

// A text without leading blanks and tabs and without trailing blanks and
// control characters, as the trimmed comparisons see it.
[[gnu::always_inline]] inline std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank_or_tab(text.front())) text.remove_prefix(1);
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.back());
    if (c > 13 && c != ' ') break;
    text.remove_suffix(1);
  }
  return text;
}
std::string_view trimmed(const char* text) {
  return text == nullptr ? std::string_view() : trimmed(std::string_view(text));
}

// Room for n more characters in the pool; null when the pool is at its limit.
// The chunk in use mostly has the room; the rest is here.
[[gnu::noinline]] char* pool_room_beyond(ReaderStore* s, long n) {
  if (s->used + n > MAX_POOL) {
    s->full = true;
    return nullptr;
  }
  while (s->chunk < s->chunks.size() && s->chunk_used + n > s->chunk_sizes[s->chunk]) {
    s->chunk++;
    s->chunk_used = 0;
  }
  if (s->chunk >= s->chunks.size()) {
    const long size = std::max<long>(n, std::max<long>(Vorder->pool_size, 4096));
    char* fresh = new (std::nothrow) char[size];
    if (fresh == nullptr) {
      s->full = true;
      return nullptr;
    }
    s->chunks.emplace_back(fresh);
    s->chunk_sizes.push_back(size);
    s->chunk = s->chunks.size() - 1;
    s->chunk_used = 0;
  }
  char* at = s->chunks[s->chunk].get() + s->chunk_used;
  s->chunk_used += n;
  s->used += n;
  Vorder->pool_used = static_cast<int>(std::min<long>(s->used, INT32_MAX));
  return at;
}

[[gnu::always_inline]] inline char* pool_room(ReaderStore* s, long n) {
  if (s->chunk < s->chunks.size() && s->chunk_used + n <= s->chunk_sizes[s->chunk] &&
      s->used + n <= MAX_POOL) {
    char* at = s->chunks[s->chunk].get() + s->chunk_used;
    s->chunk_used += n;
    s->used += n;
    Vorder->pool_used = static_cast<int>(s->used);  // MAX_POOL is below INT32_MAX
    return at;
  }
  return pool_room_beyond(s, n);
}

// Stores the text (through the replacements) and returns its place; its
// stored length goes to *length_stored.
char* store_text(std::string_view text, size_t* length_stored = nullptr) {
  ReaderStore* s = store();
  if (s == nullptr) return nullptr;
  // Every text comes without a 0 of its own: words and cells end at a 0 of
  // their line, the other texts are C strings or counted with strnlen.
  if (rep_count > 0) {
    static std::string source, replaced;
    source.assign(text);
    replaced.resize(source.size() + 200 * 20 + 1);
    const int n = perform_reps(replaced.data(), static_cast<int>(replaced.size()), source.c_str());
    text = std::string_view(replaced.data(), static_cast<size_t>(n));
  }
  const long length = static_cast<long>(text.size());
  char* at = pool_room(s, length + 1);
  if (at == nullptr) return nullptr;
  std::memcpy(at, text.data(), static_cast<size_t>(length));
  at[length] = 0;
  s->last = at;
  if (length_stored != nullptr) *length_stored = static_cast<size_t>(length);
  return at;
}

std::string_view cut(std::string_view text, size_t limit) {
  return text.size() > limit ? text.substr(0, limit) : text;
}

[[gnu::always_inline]] inline std::string_view stripped(std::string_view text) {
  while (!text.empty() && is_blank_or_tab(text.front())) text.remove_prefix(1);
  while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 13 || text.back() == ' '))
    text.remove_suffix(1);
  return text;
}

bool ends_with(std::string_view word, char c) { return !word.empty() && word.back() == c; }

void add_shoot(std::string_view key, std::string_view value) {
  ReaderStore* s = store();
  size_t key_length = key.size();
  char* k = nullptr;
  char* v = nullptr;
  // Without replacements the key and its value go into the pool as they
  // are, side by side: room is asked once for both.
  if (rep_count == 0 && (k = pool_room(s, static_cast<long>(key.size() + value.size() + 2)))) {
    std::memcpy(k, key.data(), key.size());
    k[key.size()] = 0;
    v = k + key.size() + 1;
    std::memcpy(v, value.data(), value.size());
    v[value.size()] = 0;
    s->last = v;
  } else {
    k = store_text(key, &key_length);
    v = store_text(value);
  }
  if (k == nullptr || v == nullptr) return;
  s->shoots.push_back({k, v, trimmed(std::string_view(k, key_length))});
  s->first_shoot.add_last(s->shoots);
  Vorder->shoot_count = static_cast<int>(s->shoots.size());
}

// A key of reversed texts begins "H_".
bool reversed_key(std::string_view key) { return key.size() >= 2 && key[0] == 'H' && key[1] == '_'; }

void close_open_shoot() {
  if (open_key.empty()) return;
  if (reversed_key(open_key)) {
    // Reversed texts: the words from the last to the first, each reversed.
    open_value.text[open_value.length] = 0;
    hebswap(open_value.text);
  }
  add_shoot(open_key, open_value.view());
  open_key.clear();
  open_value.clear();
  hebflag = 0;
}

void append_word(std::string_view word) {
  if (word.size() > MAX_WORD_LENGTH) {
    dll_tracef("Order Word Cut =%zu", word.size());
    word = word.substr(0, MAX_WORD_LENGTH);
  }
  const size_t extra = word.size() + (open_value.empty() ? 0 : 1);
  if (open_value.length + extra > MAX_VALUE_LENGTH) {
    value_cut = true;
    return;
  }
  if (!open_value.empty()) open_value.text[open_value.length++] = ' ';
  std::memcpy(open_value.text + open_value.length, word.data(), word.size());
  open_value.length += word.size();
}

// The words of the line being read ('w'), and the cells of a row line.
std::vector<std::string_view> line_words;
std::vector<std::string_view> rest_words;  // the words behind a line's first
std::vector<std::string_view> row_cells;

// The words of a header line; an end mark among them ends the line, unless
// the line is known to stand before its section's end mark.
void do_shoot(const std::vector<std::string_view>& words, bool may_hold_end = true) {
  for (std::string_view word : words) {
    if (may_hold_end && word.find("-}-") != std::string_view::npos) break;
    if (ends_with(word, ':')) {
      close_open_shoot();
      // The short keys, told by their first letter.
      if (word.size() == 2) {
        if (word[0] == 'D')
          word = "Description:";
        else if (word[0] == 'T')
          word = "Type:";
        else if (word[0] == 'N')
          word = "Name:";
      }
      open_key.assign(cut(stripped(word), name_limit()));
      hebflag = reversed_key(open_key);
      continue;
    }
    if (!open_key.empty()) append_word(word);
  }
}

// The next table of the section, made empty; it counts once it has a name.
Table* add_branch(ReaderStore* s) {
  if (s->table_count == s->tables.size()) s->tables.emplace_back();
  Table* table = &s->tables[s->table_count];
  table->name = nullptr;
  table->name_length = 0;
  table->columns.clear();
  table->column_lengths.clear();
  table->cells.clear();
  table->row_start.clear();
  return table;
}

void do_hed(const std::vector<std::string_view>& words) {
  ReaderStore* s = store();
  if (words.empty()) return;
  Table* table = add_branch(s);
  table->name = store_text(cut(stripped(words[0]), name_limit()), &table->name_length);
  if (table->name == nullptr) {
    modenow = 0;
    return;
  }
  for (size_t i = 1; i < words.size() && table->columns.size() < MAX_COLUMNS; i++) {
    size_t length = 0;
    char* column = store_text(cut(stripped(words[i]), name_limit()), &length);
    if (column) {
      table->columns.push_back(column);
      table->column_lengths.push_back(length);
    }
  }
  s->table_count++;
  Vorder->table_count = static_cast<int>(s->table_count);
}

// The empty cells of a section share one empty text: rows often hold more
// empty cells than filled ones.
char* empty_cell(ReaderStore* s) {
  if (s->empty_cell == nullptr) s->empty_cell = store_text(std::string_view(""));
  if (s->empty_cell != nullptr) s->last = s->empty_cell;
  return s->empty_cell;
}

void do_info(std::string_view line) {
  ReaderStore* s = store();
  if (s->table_count == 0) return;
  Table& table = s->tables[s->table_count - 1];
  split_words_into(line, '|', &row_cells);
  std::vector<std::string_view>& pieces = row_cells;
  table.row_start.push_back(table.cells.size());
  const size_t kept = std::min<size_t>(pieces.size(), MAX_CELLS);
  for (size_t i = kept; i < pieces.size(); i++)
    if (!stripped(pieces[i]).empty()) cells_dropped++;
  // The cells' texts as they are kept, and the room they take.
  long room = 0;
  bool any_empty = false;
  for (size_t i = 0; i < kept; i++) {
    pieces[i] = cut(stripped(pieces[i]), MAX_CELL_LENGTH);
    room += pieces[i].empty() ? 0 : static_cast<long>(pieces[i].size()) + 1;
    any_empty = any_empty || pieces[i].empty();
  }
  // Without replacements the row's texts go into the pool side by side, room
  // asked once; else, or near the pool's limit (where the cells that find no
  // room are those of the byte-wise order), one by one.
  char* at = nullptr;
  const long empty_room = any_empty && s->empty_cell == nullptr ? 1 : 0;
  const bool together = rep_count == 0 && s->used + room + empty_room <= MAX_POOL &&
                        (!any_empty || empty_cell(s) != nullptr) &&
                        (room == 0 || (at = pool_room(s, room)) != nullptr);
  for (size_t i = 0; i < kept; i++) {
    const std::string_view text = pieces[i];
    char* cell;
    if (text.empty()) {
      cell = empty_cell(s);
    } else if (together) {
      cell = at;
      std::memcpy(cell, text.data(), text.size());
      cell[text.size()] = 0;
      at += text.size() + 1;
      s->last = cell;
    } else {
      cell = store_text(text);
    }
    if (cell && static_cast<unsigned char>(cell[0]) >= 127 &&
        static_cast<unsigned char>(cell[0]) <= 150)
      hebswap(cell);
    table.cells.push_back(cell);
  }
}

// A line's first word ending in ":" begins header lines, one ending in ";"
// is a table heading; the line after a heading is its first row.
void settype(const std::vector<std::string_view>& words) {
  if (words.empty()) return;
  if (ends_with(words[0], ':'))
    modenow = 1;
  else if (ends_with(words[0], ';'))
    modenow = 2;
}

// One content line of a section, by the kind settype gives it: only what
// stands before the section's end mark, so it holds no end mark.
void read_content_line(std::string_view line) {
  if (modenow == 2) {
    modenow = 3;
  } else if (modenow != 3) {
    // Among header lines a line is split once: its first word tells the
    // kind, the others are the values or the columns.
    split_words_into(line, 'w', &line_words);
    settype(line_words);
  } else {
    // The first word tells the kind; a table row needs no more of it. The
    // words behind it are split from where it ends (a word begins outside
    // apostrophes, so they split as in the whole line).
    split_words_into(line, 'w', &line_words, 1);
    settype(line_words);
    if ((modenow == 1 || modenow == 2) && !line_words.empty()) {
      const std::string_view first = line_words[0];
      split_words_into(line.substr(static_cast<size_t>(first.data() + first.size() - line.data())), 'w',
                       &rest_words);
      line_words.insert(line_words.end(), rest_words.begin(), rest_words.end());
    }
  }
  if (modenow == 1)
    do_shoot(line_words, false);
  else if (modenow == 2)
    do_hed(line_words);
  else if (modenow == 3)
    do_info(line);
}

// A content line: not empty, not a rule line, not a decoration of the old
// code page. A line without a "-" holds no rule.
bool is_content(std::string_view line, bool may_hold_rule = true) {
  const unsigned char first = line.empty() ? 0 : static_cast<unsigned char>(line[0]);
  // Bytes 174..223 at the start mark decoration lines of the old code page;
  // followed by a continuation byte they are the first letter of a UTF-8 text.
  const unsigned char second = line.size() > 1 ? static_cast<unsigned char>(line[1]) : 0;
  const bool utf8_letter = first >= 0xC2 && second >= 0x80 && second <= 0xBF;
  if (first >= 174 && first <= 223 && !utf8_letter) return false;
  bool content = false;
  for (const char c : line)
    if (static_cast<unsigned char>(c) > 32) {
      content = true;
      break;
    }
  if (!content) return false;
  if (!may_hold_rule) return true;
  return line.find("-----") == std::string_view::npos &&
         line.find("-\t-\t-\t-") == std::string_view::npos;
}

bool check_stat(std::string_view word) {
  if (Vorder == nullptr || Vorder->condition == nullptr) return true;
  return Vorder->condition(std::string(word).c_str()) != 0;
}

// A condition of one word, or of words in parentheses: true when any word is
// accepted.
bool anif(const std::vector<std::string_view>& words) {
  for (std::string_view w : words) {
    while (!w.empty() && (w.front() == '(')) w.remove_prefix(1);
    while (!w.empty() && (w.back() == ')')) w.remove_suffix(1);
    if (!w.empty() && check_stat(w)) return true;
  }
  return false;
}

bool marker_at(const std::string_view text, size_t i, const char* name) {
  const size_t n = std::strlen(name);
  return static_cast<unsigned char>(text[i]) == MARK && text.compare(i + 1, n, name) == 0;
}

// Value conditions: words after "<mark>if cond" are kept only while the
// condition holds; "<mark>else" flips, "<mark>endif" keeps all again.
std::string squash(const char* value) {
  const auto words = split_words(value, 'w');
  std::string out;
  bool keep = true;
  for (size_t i = 0; i < words.size(); i++) {
    const std::string_view w = words[i];
    if (w.size() == 3 && marker_at(w, 0, "if")) {
      std::vector<std::string_view> condition;
      if (i + 1 < words.size()) {
        condition.push_back(words[++i]);
        if (condition[0].front() == '(' && !ends_with(condition[0], ')'))
          while (i + 1 < words.size()) {
            condition.push_back(words[++i]);
            if (ends_with(words[i], ')')) break;
          }
      }
      keep = anif(condition);
    } else if (w.size() == 5 && marker_at(w, 0, "else")) {
      keep = !keep;
    } else if (w.size() == 6 && marker_at(w, 0, "endif")) {
      keep = true;
    } else if (keep) {
      if (!out.empty()) out += ' ';
      out += w;
    }
  }
  return out;
}

}  // namespace

void add_ifs() {
  ReaderStore* s = store();
  auto apply = [](char* text) {
    if (text == nullptr) return;
    const char* m = std::strchr(text, static_cast<char>(MARK));
    if (m == nullptr || std::strstr(text, "\xE8if") == nullptr) return;
    const std::string kept = squash(text);
    std::memcpy(text, kept.c_str(), kept.size() + 1);  // never longer
  };
  for (Shoot& shoot : s->shoots) apply(shoot.value);
  for (size_t t = 0; t < s->table_count; t++)
    for (char* cell : s->tables[t].cells) apply(cell);
}

namespace {

// "@nam": the first 20 characters of this section's "Name:" with the second
// character made "A" + a counter that goes up once per line.
void replace_nam(std::string& line) {
  if (line.find("@nam") == std::string::npos) return;
  std::string name;
  if (const char* stored = getshoot("Name:"))
    name = stored;
  else if (open_key == "Name:")
    name = open_value.view();
  name = name.substr(0, 20);
  if (name.size() >= 2) name[1] = static_cast<char>('A' + nam_counter);
  nam_counter++;
  // One pass over the line: a replacement that holds "@nam" itself is not
  // replaced again.
  std::string out;
  size_t at = 0;
  for (size_t found; (found = line.find("@nam", at)) != std::string::npos; at = found + 4) {
    out.append(line, at, found - at);
    out += name;
  }
  out.append(line, at, std::string::npos);
  line = out;
}

// The bytes of a line that ask for more than splitting it into words:
// condition markers, "@nam", an end mark's "}" and the "-" of rule lines,
// looked for in one pass.
struct Line_Bytes {
  bool mark = false;
  bool at = false;
  bool brace = false;
  bool dash = false;
};

// Which of those bytes each byte is, for the bytes outside the
// sixteen-byte steps: one look-up a byte.
enum : unsigned char { IS_MARK = 1, IS_AT = 2, IS_BRACE = 4, IS_DASH = 8 };
struct Special_Bytes {
  Special_Bytes() {
    kind[MARK] = IS_MARK;
    kind['@'] = IS_AT;
    kind['}'] = IS_BRACE;
    kind['-'] = IS_DASH;
  }
  unsigned char kind[256] = {};
};
const Special_Bytes special_bytes;

Line_Bytes bytes_of(std::string_view line) {
  const auto* at = reinterpret_cast<const unsigned char*>(line.data());
  const size_t n = line.size();
  size_t i = 0;
  Line_Bytes b;
#if defined(__SSE2__)
  // Sixteen bytes at a time; the last sixteen of the line close it, read
  // again where they overlap the steps before.
  if (n >= 16) {
    const __m128i mark = _mm_set1_epi8(static_cast<char>(MARK));
    const __m128i at_sign = _mm_set1_epi8('@');
    const __m128i brace = _mm_set1_epi8('}');
    const __m128i dash = _mm_set1_epi8('-');
    __m128i seen_mark = _mm_setzero_si128(), seen_at = seen_mark, seen_brace = seen_mark,
            seen_dash = seen_mark;
    const auto look = [&](size_t from) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + from));
      seen_mark = _mm_or_si128(seen_mark, _mm_cmpeq_epi8(v, mark));
      seen_at = _mm_or_si128(seen_at, _mm_cmpeq_epi8(v, at_sign));
      seen_brace = _mm_or_si128(seen_brace, _mm_cmpeq_epi8(v, brace));
      seen_dash = _mm_or_si128(seen_dash, _mm_cmpeq_epi8(v, dash));
    };
    for (; i + 16 <= n; i += 16) look(i);
    if (i < n) look(n - 16);
    b.mark = _mm_movemask_epi8(seen_mark) != 0;
    b.at = _mm_movemask_epi8(seen_at) != 0;
    b.brace = _mm_movemask_epi8(seen_brace) != 0;
    b.dash = _mm_movemask_epi8(seen_dash) != 0;
    return b;
  }
#endif
  unsigned kinds = 0;
  for (; i < n; i++) kinds |= special_bytes.kind[at[i]];
  b.mark = (kinds & IS_MARK) != 0;
  b.at = (kinds & IS_AT) != 0;
  b.brace = (kinds & IS_BRACE) != 0;
  b.dash = (kinds & IS_DASH) != 0;
  return b;
}

// The line a line source gave with its length (order_give_line).
const char* given_line = nullptr;
size_t given_length = 0;

// The current line as far as its first 0.
[[gnu::always_inline]] inline std::string_view current_line() {
  const char* line = Vorder->line ? Vorder->line : "";
  if (line == given_line && line[given_length] == 0) return std::string_view(line, given_length);
  return std::string_view(line);
}

// Where "-}-" first stands in the line; looked for by its "}", as rule
// lines are made of "-".
size_t end_mark_in(std::string_view line) {
  for (size_t at = line.find('}', 1); at != std::string_view::npos && at + 1 < line.size();
       at = line.find('}', at + 1))
    if (line[at - 1] == '-' && line[at + 1] == '-') return at - 1;
  return std::string_view::npos;
}

void empty_section(ReaderStore* s) {
  s->chunk = 0;
  s->chunk_used = 0;
  s->used = 0;
  s->full = false;
  s->last = nullptr;
  s->empty_cell = nullptr;
  s->shoots.clear();
  s->first_shoot.clear();
  s->table_count = 0;
  Vorder->shoot_count = Vorder->table_count = Vorder->pool_used = 0;
}

}  // namespace

void make_mem_reps() { rep_count = 0; }

namespace {

const Table* find_table(const char* name, bool exact) {
  ReaderStore* s = store();
  if (s == nullptr || name == nullptr) return nullptr;
  const std::string_view wanted = exact ? std::string_view(name) : trimmed(name);
  for (size_t i = 0; i < s->table_count; i++) {
    const Table& t = s->tables[i];
    const std::string_view name(t.name, t.name_length);
    if ((exact ? name : trimmed(name)) == wanted) return &t;
  }
  return nullptr;
}

int find_column(const Table* t, const char* column, bool exact) {
  if (t == nullptr || column == nullptr) return -1;
  const std::string_view wanted = exact ? std::string_view(column) : trimmed(column);
  for (size_t c = 0; c < t->columns.size(); c++) {
    const std::string_view name(t->columns[c], t->column_lengths[c]);
    if ((exact ? name : trimmed(name)) == wanted) return static_cast<int>(c);
  }
  return -1;
}

[[gnu::always_inline]] inline char* cell_of(const Table* t, int row, int column) {
  if (t == nullptr || column < 0 || row < 0 || row >= t->rows()) return nullptr;
  if (column >= t->cells_in_row(row)) return nullptr;
  return t->cells[t->row_start[row] + column];
}

}  // namespace

void order_set(order_init* reader) { order_just_set(reader); }

void order_just_set(order_init* reader) {
  if (reader == nullptr || reader->magic != 'O') {
    std::puts("Err Make Order");
    std::exit(1);
  }
  Vorder = reader;
  if (reader->pool == nullptr) {
    ReaderStore* s = new (std::nothrow) ReaderStore;
    if (s == nullptr) {
      dll_crash("No Branch memory", "");
      return;
    }
    s->shoots.reserve(std::max(reader->max_shoots, 0));
    s->tables.reserve(std::max(reader->max_tables, 0));
    reader->pool = s;
    reader->shoots = &s->shoots;
    reader->tables = &s->tables;
  }
  make_mem_reps();
}

void order_give_line(char* line, size_t length) {
  if (Vorder == nullptr) return;
  Vorder->line = line;
  given_line = line;
  given_length = length;
}

int order_file_line(FILE* file) {
  static char* buffer = nullptr;
  static size_t capacity = 0;
  if (Vorder == nullptr || file == nullptr) return 0;
  given_line = nullptr;
  const ssize_t n = getline(&buffer, &capacity, file);
  if (n < 0) return 0;
  size_t length = static_cast<size_t>(n);
  while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r'))
    buffer[--length] = 0;
  Vorder->line = buffer;
  return 1;
}

void do_fn_heder(FILE* file) {
  if (Vorder == nullptr || Vorder->magic != 'O' || store() == nullptr) {
    dll_crash("Err Fn Order", "");
    return;
  }
  ReaderStore* s = store();
  const std::string_view first = current_line();
  Vorder->marker2 = first.size() > 2 ? static_cast<unsigned char>(first[2]) : 0;
  Vorder->marker3 = first.size() > 3 ? static_cast<unsigned char>(first[3]) : 0;
  empty_section(s);
  nam_counter = 0;
  line_state = true;
  modenow = 0;
  hebflag = 0;
  open_key.clear();
  open_value.clear();
  value_cut = false;
  cells_dropped = 0;

  // The marker word of the first line is not content. A line is read where
  // it stands; one the reader changes (the first, one with conditions or
  // "@nam") is copied into the line kept here, whose storage serves from
  // section to section.
  // The marker word is passed over: what follows it reads as it would behind
  // blanks (a word, a kind of line or an end mark never begins with a blank).
  // A marker word longer than TEXT_SIZE has only its first TEXT_SIZE bytes
  // made blanks, in a copy.
  static std::string line;
  const size_t limit = std::min(first.size(), static_cast<size_t>(TEXT_SIZE));
  const void* blank = std::memchr(first.data(), ' ', limit);
  const void* tab = std::memchr(first.data(), '\t', limit);
  size_t marker = limit;
  if (blank != nullptr) marker = static_cast<const char*>(blank) - first.data();
  if (tab != nullptr) marker = std::min<size_t>(marker, static_cast<const char*>(tab) - first.data());
  std::string_view text = first.substr(marker);
  if (marker == TEXT_SIZE && first.size() > marker) {
    line.assign(first);
    std::fill(line.begin(), line.begin() + marker, ' ');
    text = line;
  }

  bool ended = false;
  // Value conditions can stand only in texts of lines with a marker byte or
  // in what the replacements put in.
  bool may_hold_conditions = rep_count > 0;
  for (;;) {
    Line_Bytes bytes = bytes_of(text);
    may_hold_conditions = may_hold_conditions || bytes.mark;
    // A line without a condition marker passes as it is while lines are on.
    if (!line_state || bytes.mark) {
      if (text.data() != line.data()) line.assign(text);
      test_onof(line.data());
      line.resize(std::strlen(line.c_str()));
      text = line;
      bytes = bytes_of(text);
    }
    if (!text.empty()) {
      if (bytes.at && text.find("@nam") != std::string_view::npos) {
        if (text.data() != line.data()) line.assign(text);
        replace_nam(line);
        text = line;
        bytes = bytes_of(text);
      }
      // Only what stands before an end mark is content: the end line itself
      // never becomes a row or a value.
      const size_t end_mark = bytes.brace ? end_mark_in(text) : std::string_view::npos;
      const std::string_view content = text.substr(0, end_mark);
      if (is_content(content, bytes.dash)) read_content_line(content);
      if (end_mark != std::string_view::npos) {
        ended = true;
        break;
      }
    }
    if (Vorder->read_line == nullptr || Vorder->read_line(file) == 0) break;
    text = current_line();
  }
  close_open_shoot();
  if (may_hold_conditions) add_ifs();

  section_whole = ended && !value_cut && cells_dropped == 0 && !s->full;
  if (!ended) dll_trace_text("Order Section Not Closed", getshoot("Name:") ? getshoot("Name:") : "");
  if (value_cut) dll_trace_int("Order Value Cut", static_cast<int>(MAX_VALUE_LENGTH));
  if (cells_dropped) dll_trace_int("Order Cells Dropped", cells_dropped);
  if (s->full) {
    snprintf(guse, sizeof guse, " Order Warning Bytes Used %d", Vorder->pool_used);
    dll_warn(guse, "");
  }
}

int order_section_whole() { return section_whole ? 1 : 0; }

char* getshoot(const char* key) {
  ReaderStore* s = store();
  if (s == nullptr || key == nullptr) return nullptr;
  const int found = s->first_shoot.find(s->shoots, trimmed(key));
  return found < 0 ? nullptr : s->shoots[found].value;
}

int get_nth_shoot(int n, const char** key, const char** value) {
  ReaderStore* s = store();
  if (s == nullptr || n < 0 || n >= static_cast<int>(s->shoots.size())) return 0;
  if (key) *key = s->shoots[n].key;
  if (value) *value = s->shoots[n].value;
  return 1;
}

char* getleaf(const char* table, int row, const char* column) {
  const Table* t = find_table(table, true);
  return cell_of(t, row, find_column(t, column, true));
}

int branch_number(const char* table) {
  const Table* t = find_table(table, true);
  return t == nullptr ? -1 : static_cast<int>(t - store()->tables.data());
}

namespace {
[[gnu::always_inline]] inline const Table* numbered_table(int table) {
  const ReaderStore* s = store();
  if (s == nullptr || table < 0 || static_cast<size_t>(table) >= s->table_count) return nullptr;
  return &s->tables[static_cast<size_t>(table)];
}
}  // namespace

int branch_column(int table, const char* column) {
  return find_column(numbered_table(table), column, true);
}

char* branch_leaf(int table, int row, int column) {
  return cell_of(numbered_table(table), row, column);
}

char* getbreeze(const char* table, const char* row_name, const char* column) {
  const Table* t = find_table(table, true);
  if (t == nullptr || row_name == nullptr) return nullptr;
  for (int r = 0; r < t->rows(); r++) {
    const char* first = cell_of(t, r, 0);
    if (first == nullptr) continue;
    const auto words = split_words(first, 'w');
    if (!words.empty() && words[0] == row_name) return cell_of(t, r, find_column(t, column, true));
  }
  return nullptr;
}

int get_branch_num_twigs(const char* table) {
  const Table* t = find_table(table, false);
  return t ? t->rows() : 0;
}

int num_leafs(const char* table, const char* column) {
  const Table* t = find_table(table, false);
  return t && find_column(t, column, false) >= 0 ? t->rows() : 0;
}

int add_replacement(const char* from, const char* to) {
  if (from == nullptr || to == nullptr || rep_count >= 20) return 0;
  Replacement& r = reps[rep_count];
  str_set(r.from, from, sizeof r.from);
  str_set(r.to, to, sizeof r.to);
  r.length = static_cast<int>(std::strlen(r.from));
  if (r.length == 0) return 0;
  rep_count++;
  return r.length;
}

int perform_reps(char* destination, int size, const char* source) {
  if (destination == nullptr || size <= 0) return 0;
  int out = 0;
  if (source == nullptr) {
    destination[0] = 0;
    return 0;
  }
  for (const char* p = source; *p && out < size - 1;) {
    bool replaced = false;
    for (int e = 0; e < rep_count && !replaced; e++) {
      const Replacement& r = reps[e];
      const int n = r.length;
      bool match = true;
      for (int k = 0; k < n && match; k++)
        match = p[k] != 0 && (p[k] == r.from[k] || p[k] == r.from[n - 1 - k]);
      if (!match) continue;
      const int to_length = static_cast<int>(std::strlen(r.to));
      if (out + to_length > size - 1) continue;
      std::memcpy(destination + out, r.to, to_length);
      out += to_length;
      p += n;
      replaced = true;
    }
    if (!replaced) destination[out++] = *p++;
  }
  destination[out] = 0;
  return out;
}

char* store_new_line(const char* text, int limit) {
  if (text == nullptr || limit < 0) return nullptr;
  return store_text(std::string_view(text, strnlen(text, limit)));
}

char* store_new_stripped_line(const char* text, int limit) {
  if (text == nullptr || limit < 0) return nullptr;
  while (is_blank_or_tab(*text)) text++;
  return store_text(stripped(std::string_view(text, strnlen(text, limit))));
}

void add_to_last(const char* text, int limit) {
  ReaderStore* s = store();
  if (s == nullptr || s->last == nullptr || text == nullptr || limit < 0) return;
  const size_t add = strnlen(text, limit);
  const size_t have = std::strlen(s->last);
  // The last text can grow in place only at the end of its chunk.
  char* chunk_end = s->chunks[s->chunk].get() + s->chunk_used;
  if (s->last + have + 1 == chunk_end && s->last != s->empty_cell &&
      s->chunk_used + static_cast<long>(add) <= s->chunk_sizes[s->chunk] &&
      s->used + static_cast<long>(add) <= MAX_POOL) {
    std::memcpy(s->last + have, text, add);
    s->last[have + add] = 0;
    s->chunk_used += add;
    s->used += add;
    Vorder->pool_used = static_cast<int>(std::min<long>(s->used, INT32_MAX));
    return;
  }
  std::string joined(s->last);
  joined.append(text, add);
  char* at = pool_room(s, static_cast<long>(joined.size()) + 1);
  if (at == nullptr) return;
  std::memcpy(at, joined.c_str(), joined.size() + 1);
  s->last = at;
}

int is_gen_string(const char* line) {
  return line != nullptr && is_content(std::string_view(line)) ? 1 : 0;
}

int cmpstrn(const char* a, const char* b, int n) {
  if (a == nullptr || b == nullptr) return 1;
  return std::strncmp(a, b, n) == 0 ? 0 : 1;
}

void hebswap(char* text) {
  if (text == nullptr) return;
  const size_t n = std::strlen(text);
  std::reverse(text, text + n);
  // Put the bytes of each multi-byte character back in their order: after the
  // reversal its continuation bytes stand before its lead byte.
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80) {
      i++;
      continue;
    }
    size_t j = i;
    while (j < n && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) j++;
    if (j < n && (static_cast<unsigned char>(text[j]) & 0xC0) == 0xC0) {
      std::reverse(text + i, text + j + 1);
      i = j + 1;
    } else {
      i = j;
    }
  }
}

void clip_word(const char** cursor, char* word, int size) {
  if (cursor == nullptr || *cursor == nullptr || word == nullptr || size <= 0) return;
  const char* p = *cursor;
  int n = 0;
  while (*p && *p != ' ' && static_cast<unsigned char>(*p) > 13) {
    if (n < size - 1) word[n++] = *p;
    p++;
  }
  word[n] = 0;
  if (*p) p++;  // the blank or control character is passed over
  *cursor = p;
}

void order_out_string(const char* label, const char* text, int right_to_left,
                      void (*out)(const char* text, int kind), int width) {
  if (out == nullptr) return;
  if (label == nullptr) label = "";
  out(label, 8);
  out("  ", 8);
  if (width < 1) width = 1;
  const std::string indent(std::strlen(label) + 2, ' ');
  std::vector<std::string> lines;
  std::string current;
  for (std::string_view w : split_words(text ? text : "", 'w')) {
    if (!current.empty() && current.size() + 1 + w.size() > static_cast<size_t>(width)) {
      lines.push_back(current);
      current.clear();
    }
    if (!current.empty()) current += ' ';
    current += w;
  }
  if (!current.empty()) lines.push_back(current);
  for (size_t i = 0; i < lines.size(); i++) {
    if (i > 0) out(indent.c_str(), 8);
    std::string& l = lines[i];
    if (right_to_left && l.size() < static_cast<size_t>(width)) l.insert(0, width - l.size(), ' ');
    out(l.c_str(), 9);
  }
}

void onof(int on) { line_state = on != 0; }

void test_onof(char* line) {
  if (line == nullptr) return;
  bool marked = false;
  for (const char* p = line; *p; p++)
    if (static_cast<unsigned char>(p[0]) == MARK && p[1] == 'O') {
      marked = true;
      break;
    }
  if (!marked) {
    if (!line_state) line[0] = 0;
    return;
  }
  const std::string_view in(line);
  std::string out;
  for (size_t i = 0; i < in.size();) {
    if (static_cast<unsigned char>(in[i]) != MARK) {
      if (line_state) out += in[i];
      i++;
      continue;
    }
    if (marker_at(in, i, "Oendif")) {
      line_state = true;
      i += 7 + 1;
    } else if (marker_at(in, i, "Oelse")) {
      line_state = !line_state;
      i += 6 + 1;
    } else if (marker_at(in, i, "Oif")) {
      i += 4;
      while (i < in.size() && is_blank_or_tab(in[i])) i++;
      std::vector<std::string_view> words;
      if (i < in.size() && in[i] == '(') {
        const size_t close = in.find(')', i);
        const size_t end = close == std::string_view::npos ? in.size() : close + 1;
        words = split_words(in.substr(i, end - i), 'w');
        i = end;
      } else {
        const size_t start = i;
        while (i < in.size() && in[i] != ' ' && static_cast<unsigned char>(in[i]) > 13) i++;
        words.push_back(in.substr(start, i - start));
      }
      line_state = anif(words);
      i++;  // one following character
    } else {
      i++;  // any other marker byte is dropped
    }
  }
  std::memcpy(line, out.c_str(), out.size() + 1);  // never longer than the line
}

// ---- the steps of do_fn_heder, exported for readers of their own ----

void settype(const char* line) {
  if (modenow == 2) {
    modenow = 3;
    return;
  }
  split_words_into(line ? line : "", 'w', &line_words);
  settype(line_words);
}
void do_shoot(const char* line) {
  split_words_into(line ? line : "", 'w', &line_words);
  do_shoot(line_words);
}
void do_hed(const char* line) {
  split_words_into(line ? line : "", 'w', &line_words);
  do_hed(line_words);
}
void do_info(const char* line) { do_info(std::string_view(line ? line : "")); }

void add_shoot(const char* key, const char* value) {
  if (store() == nullptr) return;
  add_shoot(std::string_view(key ? key : ""), std::string_view(value ? value : ""));
}

int check_stat(const char* word) { return check_stat(std::string_view(word ? word : "")) ? 1 : 0; }

int anif(const char* condition) {
  return anif(split_words(condition ? condition : "", 'w')) ? 1 : 0;
}

int squash(char* value, int size) {
  if (value == nullptr || size <= 0) return 0;
  str_set(value, squash(static_cast<const char*>(value)).c_str(), size);
  return static_cast<int>(std::strlen(value));
}
