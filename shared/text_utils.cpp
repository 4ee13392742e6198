/*
 * Helpers for text in plain character buffers: bounded copying and joining, trimming, comparing,
 * searching, replacing, and splitting bracketed texts into fields. A size argument is that of the
 * whole buffer with its terminator, and what does not fit is cut or left out. Searches and
 * replacements compare through matches_at, with Match choosing how letters are treated. Many
 * results come back in shared variables: a hit in thepos and ser_end, a joined text in whole,
 * split fields in bits or broke. They must be read before the next call that writes them, and the
 * texts handed out by astr are likewise reused after a while.
 */
#include "shared/text_utils.h"

#include <cstdio>
#include <cstring>

#include "shared/host_callbacks.h"
#include "shared/ring_buffer.h"

char guse[TEXT_SIZE];
char whole[TEXT_SIZE];
char fli[TEXT_SIZE];
char rstring[TEXT_SIZE];
// Start of the last hit; ser_end is the index just behind it. A search that finds nothing leaves
// both as they were, so they mean something only after a return of 1.
int thepos = 0;
int ser_end = 0;
char bits[BITS_FIELDS][TEXT_SIZE];
int lbit = 0;
char broke[BROKE_GROUPS][BROKE_FIELDS][BROKE_FIELD_SIZE];
// Number of closing brackets met by the last split. It goes on counting past BROKE_GROUPS, so a
// loop over broke needs its own bound.
int broke_rr = 0;

namespace {

char* scratch_ring = nullptr;
int scratch_index = 0;

// Length of a text, reading at most limit characters.
int bounded_length(const char* text, int limit) {
  if (text == nullptr || limit <= 0) return 0;
  const void* end = std::memchr(text, 0, static_cast<size_t>(limit));
  // A text without a terminator in reach counts as limit characters long; add_string relies on
  // this to see a full buffer.
  return end ? static_cast<int>(static_cast<const char*>(end) - text) : limit;
}

bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Characters equal, or 32 apart as signed 8-bit codes.
bool insensitive_equal(char a, char b) {
  const int d = static_cast<signed char>(a) - static_cast<signed char>(b);
  return d == 0 || d == 32 || d == -32;
}

enum class Match { exact, lowered, insensitive };

// With Match::lowered only the text is lowered, so the pattern must already be in lower case: a
// capital in it can never match. An empty pattern matches everywhere, which is why the callers
// turn it away first.
bool matches_at(const char* text, const char* pattern, Match how) {
  for (int k = 0; pattern[k] != 0; k++) {
    const char t = text[k];
    if (t == 0) return false;  // the terminator never matches
    const char p = pattern[k];
    switch (how) {
      case Match::exact:
        if (t != p) return false;
        break;
      case Match::lowered:
        if (lower_ascii(t) != p) return false;
        break;
      case Match::insensitive:
        if (!insensitive_equal(t, p)) return false;
        break;
    }
  }
  return true;
}

// Finding "ca" in "abcab" sets thepos to 2 and ser_end to 4. An empty or null pattern counts as
// not found.
int find_first(const char* text, const char* pattern, Match how) {
  if (text == nullptr || pattern == nullptr || pattern[0] == 0) return 0;
  const int plen = static_cast<int>(std::strlen(pattern));
  for (int i = 0; text[i] != 0; i++) {
    if (matches_at(text + i, pattern, how)) {
      thepos = i;
      ser_end = i + plen;
      return 1;
    }
  }
  return 0;
}

// At each hit the text is cut and put together again from the replacement and the old tail. The
// scan then jumps over the inserted text, so a replacement that contains the pattern, such as "#"
// by "##", is not expanded again and the loop ends.
int replace_all(char* text, const char* pattern, const char* replacement, int size, Match how) {
  if (text == nullptr || pattern == nullptr || replacement == nullptr || pattern[0] == 0)
    return 0;
  const int plen = static_cast<int>(std::strlen(pattern));
  const int rlen = static_cast<int>(std::strlen(replacement));
  int replaced = 0;
  char copy[TEXT_SIZE];
  for (int i = 0;; i++) {
    const int length = static_cast<int>(std::strlen(text));
    const int last = length < size ? length : size;
    if (i > last) break;
    if (!matches_at(text + i, pattern, how)) continue;
    // The tail has to be saved before the cut, because appending the replacement overwrites it.
    str_set(copy, text, TEXT_SIZE);
    text[i] = 0;
    add_string(text, replacement, size);
    if (i + plen <= lengthstr(copy)) add_string(text, copy + i + plen, size);
    replaced = 1;
    i += rlen;  // the loop's step resumes one character behind the replacement
  }
  return replaced;
}

}  // namespace

// The move allows src to lie inside dst. A null argument leaves dst untouched, so an older text
// stays in it.
void str_set(char* dst, const char* src, int size) {
  if (dst == nullptr || src == nullptr || size <= 0) return;
  const int n = bounded_length(src, size - 1);
  std::memmove(dst, src, static_cast<size_t>(n));
  dst[n] = 0;
}

// Appends as much of src as fits. A size of 10 or less changes nothing, and a dst with no
// terminator within size gains no text, only a terminator in its last byte.
char* add_string(char* dst, const char* src, int size) {
  if (dst == nullptr || src == nullptr || size <= 10) return dst;
  int pos = bounded_length(dst, size);
  for (int k = 0; pos < size; k++, pos++) {
    dst[pos] = src[k];
    if (src[k] == 0) break;
  }
  dst[size - 1] = 0;
  return dst;
}

// The first text has priority for the room: with size 6, "abc" and "defg" give "abcde". A null
// text counts as empty.
void str_adds(char* dst, const char* a, const char* b, int size) {
  if (dst == nullptr || size <= 0) return;
  const int la = bounded_length(a, size - 1);
  const int lb = bounded_length(b, size - 1 - la);
  // b is moved first so that dst may be a or b itself.
  if (lb > 0) std::memmove(dst + la, b, static_cast<size_t>(lb));
  if (la > 0 && dst != a) std::memmove(dst, a, static_cast<size_t>(la));
  dst[la + lb] = 0;
}

// Returns how many characters came from src, not the length of the joined text.
int m123str(char* dst, const char* src, const char* tail, int size) {
  if (dst == nullptr || src == nullptr || size <= 0) return 0;
  const int taken = bounded_length(src, size);
  if (dst != src) std::memmove(dst, src, static_cast<size_t>(taken));
  if (tail != nullptr) {
    for (int k = 0; taken + k < size; k++) {
      dst[taken + k] = tail[k];
      if (tail[k] == 0) break;
    }
  }
  dst[size - 1] = 0;
  return taken;
}

// Joins with a blank between, whole or not at all: when the two lengths together reach size - 2,
// dst stays unchanged. The result is 0 either way, so a caller cannot tell from it.
int join_strings(char* dst, const char* src, int size) {
  if (dst == nullptr || src == nullptr) return 0;
  const int ld = bounded_length(dst, size);
  const int ls = static_cast<int>(std::strlen(src));
  if (ld + ls < size - 2) {
    dst[ld] = ' ';
    std::memcpy(dst + ld + 1, src, static_cast<size_t>(ls) + 1);
  }
  return 0;
}

// The joined text is left in whole; the return value is just b again.
const char* wholestr(const char* a, const char* b) {
  str_adds(whole, a, b, TEXT_SIZE);
  return b;
}

int makestr(char* dst, const char* a, const char* b) {
  wholestr(a, b);
  // The full TEXT_SIZE bytes are moved whatever the text's length, so dst must be at least that
  // large.
  if (dst != nullptr) std::memmove(dst, whole, TEXT_SIZE);
  return 0;
}

// The range is clipped to the text: from "abcdef", position 4 and 5 characters give "ef". A
// position outside the text gives an empty result. No size is passed, so dst must hold the
// characters taken and a terminator.
void midstr(char* dst, const char* src, int pos, int n) {
  if (dst == nullptr || src == nullptr) return;
  const int length = static_cast<int>(std::strlen(src));
  if (pos < 0 || pos > length || n <= 0) {
    dst[0] = 0;
    return;
  }
  const int take = n < length - pos ? n : length - pos;
  std::memmove(dst, src + pos, static_cast<size_t>(take));
  dst[take] = 0;
}

void leftstr(char* dst, const char* src, int n) { midstr(dst, src, 0, n); }

void rightstr(char* dst, const char* src, int n) {
  if (dst == nullptr || src == nullptr) return;
  const int length = static_cast<int>(std::strlen(src));
  const int take = n < 0 ? 0 : (n < length ? n : length);
  std::memmove(dst, src + length - take, static_cast<size_t>(take));
  dst[take] = 0;
}

// Overwrites in place and keeps what lies behind: "XY" at position 1 of "abcdef" gives "aXYdef".
// Only a text running past the old end gets a new terminator.
void overstr(char* dst, const char* src, int pos, int size) {
  if (dst == nullptr || src == nullptr || pos < 0) return;
  const int room = size - pos - 1;
  if (room <= 0) return;
  const int old_length = bounded_length(dst, size);
  int k = 0;
  for (; k < room && src[k] != 0; k++) dst[pos + k] = src[k];
  // Writing over the old terminator would leave the text unterminated.
  if (pos + k > old_length) dst[pos + k] = 0;
}

int blankstr(char* buf, int size) {
  if (buf == nullptr || size <= 0) return 0;
  if (size == 1) {
    buf[0] = 0;
    return 0;
  }
  std::memset(buf, ' ', static_cast<size_t>(size) - 1);
  buf[size - 1] = 0;
  return size - 1;
}

// Terminators within the n bytes become blanks too and none is added, so the caller must end the
// text itself. Tabs are kept.
int blankspace(char* buf, int n) {
  if (buf == nullptr) return n;
  for (int k = 0; k < n; k++)
    if (buf[k] != '\t') buf[k] = ' ';
  return n;
}

void lowstr(char* buf, int n) {
  if (buf == nullptr) return;
  for (int k = 0; k < n && buf[k] != 0; k++) buf[k] = lower_ascii(buf[k]);
}

// Takes out the blanks and tabs inside the text as well as at its ends. The write position never
// overtakes the read position, so dst may be src.
void press_str(char* dst, const char* src, int size) {
  if (dst == nullptr || src == nullptr || size < 2) return;
  int stored = 0;
  for (int k = 0; k < size && src[k] != 0 && stored < size - 2; k++)
    if (!is_blank_or_tab(src[k])) dst[stored++] = src[k];
  dst[stored] = 0;
}

void rtrail(char* text) {
  if (text == nullptr) return;
  int length = bounded_length(text, 2000);
  // A text of 2000 characters or more is left untrimmed.
  if (length == 0 || length >= 2000) return;
  while (length > 0) {
    // Read as unsigned, so that bytes of 128 and up, as in UTF-8 letters, do not pass for control
    // codes and get stripped.
    const unsigned char c = static_cast<unsigned char>(text[length - 1]);
    if (c > 13 && c != 32) break;
    text[--length] = 0;
  }
}

int lengthstr(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

int length_word(const char* text) {
  if (text == nullptr) return 0;
  int k = 0;
  for (; text[k] != 0; k++) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (c == ' ' || (c >= 1 && c <= 20)) break;
  }
  return k;
}

// Leaves trailing codes 1 to 20 out of the count, such as line ends, but counts blanks: "ab \r\n"
// has length 3.
int length_real(const char* text) {
  int length = lengthstr(text);
  while (length > 0) {
    const unsigned char c = static_cast<unsigned char>(text[length - 1]);
    if (c < 1 || c > 20) break;
    length--;
  }
  return length;
}

int test_string(const char* text) {
  if (text == nullptr) return 0;
  for (; *text; text++)
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') return 1;
  return 0;
}

// Returns 1 for equal, the reverse of strcmp. Blanks and tabs at the end of the longer text are
// ignored, so "abc" equals "abc  "; a null text equals nothing.
int strings_compare(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return 0;
  for (int i = 0; i < TEXT_SIZE; i++) {
    const char ca = a[i];
    const char cb = b[i];
    if (ca == 0 || cb == 0) {
      // The text that goes on may hold only blanks and tabs.
      const char* rest = ca == 0 ? b : a;
      for (int k = i; k < TEXT_SIZE && rest[k] != 0; k++)
        if (!is_blank_or_tab(rest[k])) return 0;
      return 1;
    }
    if (ca != cb) return 0;
  }
  return 1;
}

// Orders like strcmp, but on signed codes, so bytes of 128 and up sort before ASCII, and on the
// first 250 characters only. The end of a text is tested before the codes are compared; otherwise
// such a negative byte would sort before a text that has already ended.
int compare_strings(const char* a, const char* b) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  for (int i = 0; i < 250; i++) {
    const signed char ca = static_cast<signed char>(a[i]);
    const signed char cb = static_cast<signed char>(b[i]);
    if (ca == 0 && cb == 0) return 0;
    if (ca == 0) return -1;
    if (cb == 0) return 1;
    if (ca < cb) return -1;
    if (ca > cb) return 1;
  }
  return 0;
}

// Trailing blanks are cut from the caller's own buffers, so both must be writable; leading ones
// are only skipped. A null text sorts behind any other.
int cmpstr_it(char* a, char* b) {
  if (a == nullptr || b == nullptr) return (a == nullptr) - (b == nullptr);
  rtrail(a);
  rtrail(b);
  while (is_blank_or_tab(*a)) a++;
  while (is_blank_or_tab(*b)) b++;
  return std::strcmp(a, b);
}

int search(const char* text, const char* pattern) { return find_first(text, pattern, Match::exact); }

int search_last(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr || pattern[0] == 0) return 0;
  const int plen = static_cast<int>(std::strlen(pattern));
  int found = -1;
  for (int i = 0; text[i] != 0; i++)
    if (matches_at(text + i, pattern, Match::exact)) found = i;
  if (found < 0) return 0;
  // Set once the scan is over, so both describe the last hit and stay unchanged when there is
  // none.
  thepos = found;
  ser_end = found + plen;
  return 1;
}

int search_low(const char* text, const char* pattern) {
  return find_first(text, pattern, Match::lowered);
}

int search_insensitive(const char* text, const char* pattern) {
  return find_first(text, pattern, Match::insensitive);
}

// Matches regardless of blanks and tabs, so "Pallet ID" finds "PalletID". thepos and ser_end then
// count in the pressed copy and cannot be used as indexes into text.
int flexi_search(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr) return 0;
  char pressed_text[TEXT_SIZE];
  char pressed_pattern[TEXT_SIZE];
  press_str(pressed_text, text, TEXT_SIZE);
  press_str(pressed_pattern, pattern, TEXT_SIZE);
  return search(pressed_text, pressed_pattern);
}

int replacev(char* text, const char* pattern, const char* replacement, int size) {
  return replace_all(text, pattern, replacement, size, Match::exact);
}

int replacev_insensitive(char* text, const char* pattern, const char* replacement, int size) {
  return replace_all(text, pattern, replacement, size, Match::insensitive);
}

// Overwrites in place, never using more than the pattern's length, so the text cannot grow: "ab"
// replaced by "xyz" becomes "xy". replacev is the one that moves the tail.
int replace(char* text, const char* pattern, const char* replacement) {
  if (text == nullptr || pattern == nullptr || replacement == nullptr || pattern[0] == 0) return 0;
  const int plen = static_cast<int>(std::strlen(pattern));
  int replaced = 0;
  for (int i = 0; static_cast<int>(std::strlen(text)) - i >= plen; i++) {
    if (!matches_at(text + i, pattern, Match::exact)) continue;
    replaced = 1;
    for (int k = 0; k < plen; k++) {
      text[i + k] = replacement[k];
      if (replacement[k] == 0) break;  // a shorter replacement ends the text here
    }
  }
  return replaced;
}

char* replace_excla(char* text, int size, int n) {
  char number[16];
  snprintf(number, sizeof number, "%d", n);
  replacev(text, "#", number, size);
  return text;
}

// Returns a pointer into text, not a copy, and the field is not ended at its next comma: n = 1 in
// "a,b,c" gives "b,c". With too few commas it points at the terminator.
char* nth_comma_string(char* text, int n) {
  if (text == nullptr) return nullptr;
  char* p = text;
  for (int seen = 0; seen < n; seen++) {
    char* comma = std::strchr(p, ',');
    if (comma == nullptr) return p + std::strlen(p);
    p = comma + 1;
  }
  return p;
}

// Skips the opening character and gives the key with its colon: "[Name: Box]" becomes "Name:". An
// empty or null text gives ":" alone. The result is a scratch text from astr.
char* get_type(const char* text) {
  char* out = astr();
  if (out == nullptr) return nullptr;
  int k = 0;
  if (text != nullptr && text[0] != 0) {
    for (const char* p = text + 1; *p && *p != ':' && *p != ']' && k < 100; p++) out[k++] = *p;
  }
  out[k++] = ':';
  out[k] = 0;
  return out;
}

// Counterpart of get_type, giving the value behind the colon: "[Name: Box 4]" becomes "Box 4".
// Without a colon at positions 1 to 100 the result is an empty text; null comes back only when
// astr has no storage.
char* get_remnant(const char* text) {
  char* out = astr();
  if (out == nullptr || text == nullptr || text[0] == 0) return out;
  const char* colon = nullptr;
  for (int i = 1; i <= 100 && text[i] != 0; i++) {
    if (text[i] == ':') {
      colon = text + i;
      break;
    }
  }
  if (colon == nullptr) return out;
  int k = 0;
  bool dropped = false;
  for (const char* p = colon + 1; *p && *p != ']' && k < TEXT_SIZE - 1; p++) {
    if (!dropped && is_blank_or_tab(*p)) {
      dropped = true;
      continue;
    }
    out[k++] = *p;
  }
  out[k] = 0;
  rtrail(out);
  return out;
}

// Returns the index of the last field, not a count: "[A:B:C]" fills bits[0] to bits[2] and returns
// 2. A single field therefore gives 0, the same as an empty text. BITS_FIELDS - 1 means that the
// fields or the length ran out.
int get_types(const char* text) {
  for (int j = 0; j < BITS_FIELDS - 1; j++) bits[j][0] = 0;
  int j = 0;
  lbit = 0;
  if (text == nullptr || text[0] == 0) return 0;
  int length = 0;
  for (int i = 1; i < TEXT_SIZE; i++) {
    const char c = text[i];
    if (c == 0 || c == ']') return j;
    if (c == '[') continue;
    if (c == ':') {
      if (j + 1 >= BITS_FIELDS - 1) return BITS_FIELDS - 1;
      j++;
      lbit = j;
      length = 0;
      continue;
    }
    bits[j][length++] = c;
    bits[j][length] = 0;
  }
  return BITS_FIELDS - 1;
}

namespace {

// The groups and fields the last split wrote into; every field outside them
// is already empty, so a split clears only these (the whole table is
// 2.5 MB, and most texts fill a few fields). The table starts empty and
// only a split writes it, so the first split clears nothing: clearing it
// whole made the pages of all of it resident, some 600 page faults at the
// first split of the start-up.
int broke_used_groups = 0;
int broke_used_fields = 0;

// "[Box:P(1,2),7][Lid]" gives "Box", "P(1,2)" and "7" in group 0, "Lid" in group 1, and broke_rr
// 2. In strict mode only colons separate, and parentheses have no effect. The result is the length
// of the text, not a number of fields.
int break_into_groups(const char* text, bool strict) {
  // Needs the extents of the previous split, so it must run before they are reset. They span a
  // rectangle: one group of five fields and three of one field clear four times five.
  for (int g = 0; g < broke_used_groups; g++)
    for (int f = 0; f < broke_used_fields; f++) broke[g][f][0] = 0;
  broke_used_groups = broke_used_fields = 0;
  broke_rr = 0;
  if (text == nullptr) return 0;
  const int length = static_cast<int>(std::strlen(text));
  int f = 0;
  int depth = 0;
  int used = 0;  // characters in the current field
  for (int i = 0; i < length; i++) {
    const char c = text[i];
    if (!strict) {
      if (c == '(') depth++;
      if (c == ')') depth--;
    }
    // Testing for depth <= 0 keeps separators working after a surplus closing parenthesis.
    const bool ends_field = strict ? c == ':' : ((c == ',' || c == ':') && depth <= 0);
    if (ends_field) {
      f++;
      used = 0;
      continue;
    }
    if (c == '<' || c == '[') {
      if (!strict) depth = 0;
      continue;
    }
    if (c == '>' || c == ']') {
      broke_rr++;
      f = 0;
      depth = 0;
      used = 0;
      continue;
    }
    // Characters without room are dropped while the counting goes on, so later groups and fields
    // keep their right indexes.
    if (broke_rr >= BROKE_GROUPS || f >= BROKE_FIELDS || used >= BROKE_FIELD_SIZE - 1) continue;
    char* field = broke[broke_rr][f];
    if (broke_rr >= broke_used_groups) broke_used_groups = broke_rr + 1;
    if (f >= broke_used_fields) broke_used_fields = f + 1;
    field[used++] = c;
    field[used] = 0;
  }
  return length;
}

}  // namespace

int get_broke(const char* text) { return break_into_groups(text, false); }

int get_broke_strict(const char* text) { return break_into_groups(text, true); }

// Hands out the texts of one ring in turn. A text is overwritten after SCRATCH_TEXTS further
// calls, so anything that must last has to be copied, and the caller must not free it. The storage
// is obtained at the first call.
char* astr() {
  if (scratch_ring == nullptr) {
    void* storage = nullptr;
    check_jelly("STR", &storage, SCRATCH_TEXTS, TEXT_SIZE);
    scratch_ring = static_cast<char*>(storage);
    if (scratch_ring == nullptr) {
      dll_crash("No String Data", "");
      return nullptr;
    }
  }
  scratch_index = (scratch_index + 1) % SCRATCH_TEXTS;
  char* text = scratch_ring + static_cast<size_t>(scratch_index) * TEXT_SIZE;
  // Only the first byte is cleared; older characters remain behind it, so whoever fills the text
  // must terminate it.
  text[0] = 0;
  return text;
}
