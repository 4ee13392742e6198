#include "shared/tokenizer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

char pars[PARS_MAX][PARS_WORD_SIZE];
int npari;
int Lpars[PARS_MAX];
char rubs[PARS_MAX][PARS_RUB_SIZE];
int nrubi;
char* anystr[PARS_MAX];
int nany;
int fword;
int brackmode;
unsigned char open_string;
int cnum;
int compos;
int endrub;

namespace {

bool is_control(unsigned char c) { return c <= 13; }
bool is_white(unsigned char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool one_of(unsigned char c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }

bool stand_TAB(unsigned char c) { return c == '\t'; }
bool stand_comma(unsigned char c) { return c == ','; }
bool stand_line(unsigned char c) { return c == '-'; }
bool stand_doto(unsigned char c) { return c == '.'; }
bool stand_ini(unsigned char c) { return c == ':' || c == '|'; }
bool stand_comma2(unsigned char c) { return c == ';'; }
bool stand_eq(unsigned char c) { return c == '='; }
bool stand_arith(unsigned char c) { return one_of(c, "*+-/"); }
bool standa(unsigned char c) { return is_white(c) || one_of(c, ",."); }
bool stand_date_time(unsigned char c) { return is_white(c) || one_of(c, "./:<>\\"); }
bool standf(unsigned char c) { return is_white(c) || one_of(c, "\",<>"); }
bool stand_folder(unsigned char c) { return c == '\t' || c == '\n' || c == '\r' || c == '\\'; }
bool standP(unsigned char c) { return is_white(c) || one_of(c, "./<>\\"); }
bool standb(unsigned char c) { return is_white(c) || one_of(c, "()*+,-/;<=>[\\]{}"); }
bool standall(unsigned char c) { return is_white(c) || one_of(c, "&()*+,-./:;<=>[\\]"); }
bool stand_white(unsigned char c) { return is_control(c) || c == ' ' || c == '|'; }
bool standz(unsigned char c) { return is_white(c) || one_of(c, ",;"); }
bool standsens(unsigned char c) { return c == '|'; }
bool stand_curly(unsigned char c) { return c == '~'; }

// The classification of one text's characters, with the states that modes
// '[', '@' and 'x' and the apostrophes carry from character to character.
struct Scanner {
  int mode;
  bool quoted = false;            // between apostrophes
  int brackets = 0;               // mode '['
  bool in_double_quotes = false;  // mode 'x'
  int curl = 1;                   // mode '@': 1 outside a pair of "@", 0 inside

  bool stbracks(unsigned char c) {
    if (brackets) {
      if (c != ']') return false;
      brackets = 0;
      return true;
    }
    if (c == '[') {
      brackets = 1;
      return true;
    }
    return stand_white(c);
  }

  bool stcurl(unsigned char c) {
    if (c == '@') {
      if (--curl < 0) curl = 1;
      return true;
    }
    return curl == 0;
  }

  bool stand_excel_comma(unsigned char c) {
    if (c == '"') {
      in_double_quotes = !in_double_quotes;
      return false;
    }
    return c == ',' && !in_double_quotes;
  }

  bool by_mode(unsigned char c) {
    switch (mode) {
      case '\t': return stand_TAB(c);
      case '+': return stand_arith(c);
      case ',': return stand_comma(c);
      case '-': return stand_line(c);
      case '.': return stand_doto(c);
      case ':': return stand_ini(c);
      case ';': return stand_comma2(c);
      case '=': return stand_eq(c);
      case '@': return stcurl(c);
      case 'A': return standa(c);
      case 'D': return stand_date_time(c);
      case 'F': return standf(c);
      case 'O':
      case 'o': return stand_folder(c);
      case 'P': return standP(c);
      case 'S':
      case 's': return standb(c);
      case '[': return stbracks(c);
      case 'a': return standall(c);
      case 'w': return stand_white(c);
      case 'x': return stand_excel_comma(c);
      case 'z': return standz(c);
      case '|': return standsens(c);
      case '~': return stand_curly(c);
      default: return false;
    }
  }

  // True when c separates words. An apostrophe switches a quoted state in
  // every mode; inside it (the opening apostrophe included) all characters
  // belong to the word, and the closing one is classified by the mode.
  // by_class, when given, is the mode's own classification (for a mode
  // without a state of its own), so that it can be inlined.
  template <class By_Class>
  bool separator(unsigned char c, By_Class by_class) {
    if (c == '\'' && !quoted) {
      quoted = true;
      return false;
    }
    if (quoted && c != '\'') return false;
    if (c == '\'') quoted = false;
    return by_class(c);
  }
  bool separator(unsigned char c) {
    return separator(c, [this](unsigned char k) { return by_mode(k); });
  }
};

// A separator class without a state of its own, as each character's kind
// for the word splitting, looked up in a table: one look-up a character. The
// end of the text (0) and the apostrophe come before the class.
struct Class_Table {
  enum Kind : unsigned char { WORD, SEPARATOR, APOSTROPHE, END };
  explicit Class_Table(bool (*by_class)(unsigned char)) {
    for (int c = 0; c < 256; c++)
      kind[c] = c == 0                                   ? END
                : c == '\''                              ? APOSTROPHE
                : by_class(static_cast<unsigned char>(c)) ? SEPARATOR
                                                         : WORD;
  }
  Kind kind[256];
};

template <class Is_Separator>
void collect_words(std::string_view text, Is_Separator is_separator,
                   std::vector<std::string_view>* words, size_t most) {
  size_t start = 0;
  bool in_word = false;
  size_t i = 0;
  for (; i < text.size() && text[i] != 0; i++) {
    if (is_separator(static_cast<unsigned char>(text[i]))) {
      if (in_word) {
        words->push_back(text.substr(start, i - start));
        if (words->size() >= most) return;
      }
      in_word = false;
    } else if (!in_word) {
      start = i;
      in_word = true;
    }
  }
  if (in_word) words->push_back(text.substr(start, i - start));
}

// collect_words for a class without a state of its own: runs of
// separators, then a word up to a separator outside apostrophes (an
// apostrophe belongs to the word and switches the quoted state, as in
// Scanner::separator).
void collect_table_words(std::string_view text, const Class_Table& table,
                         std::vector<std::string_view>* words, size_t most) {
  using Kind = Class_Table::Kind;
  const size_t n = text.size();
  const auto kind = [&](size_t i) { return table.kind[static_cast<unsigned char>(text[i])]; };
  size_t i = 0;
  for (;;) {
    while (i < n && kind(i) == Kind::SEPARATOR) i++;
    if (i >= n || kind(i) == Kind::END) return;
    const size_t start = i;
    // A word ends at a separator outside apostrophes, so each word begins
    // outside them.
    bool quoted = false;
    for (; i < n; i++) {
      const Kind k = kind(i);
      if (k == Kind::WORD) continue;
      if (k == Kind::END) break;
      if (k == Kind::APOSTROPHE)
        quoted = !quoted;
      else if (!quoted)
        break;
    }
    words->push_back(text.substr(start, i - start));
    if (words->size() >= most || i >= n || kind(i) == Kind::END) return;
  }
}

#if defined(__SSE2__)
// The two classes every line of an item file is split by, sixteen bytes at
// a time: a bit a byte for the separators, and one for the bytes that ask
// for the byte-wise split (an apostrophe, the text's end 0).
enum class Fast_Class { WHITE, BARS };

struct Block_Bits {
  unsigned separators;
  unsigned others;
};

template <Fast_Class C>
[[gnu::always_inline]] inline Block_Bits block_bits(__m128i v) {
  const __m128i apostrophe = _mm_cmpeq_epi8(v, _mm_set1_epi8('\''));
  const __m128i nul = _mm_cmpeq_epi8(v, _mm_setzero_si128());
  __m128i separator = _mm_cmpeq_epi8(v, _mm_set1_epi8('|'));
  if constexpr (C == Fast_Class::WHITE) {
    // Codes 0..13, the blank and "|" (stand_white).
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(13)), v);
    separator = _mm_or_si128(separator, _mm_or_si128(control, _mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
  }
  return {static_cast<unsigned>(_mm_movemask_epi8(separator)),
          static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(apostrophe, nul)))};
}

// The bits of the (at most) 16 bytes of the text from at, never reading
// outside the text: bytes beyond it count as neither.
template <Fast_Class C>
[[gnu::always_inline]] inline Block_Bits bits_at(std::string_view text, size_t at) {
  const size_t n = text.size();
  const char* p = text.data();
  if (at + 16 <= n) return block_bits<C>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)));
  Block_Bits b;
  if (n >= 16) {
    // The last sixteen bytes of the text, less those read before.
    b = block_bits<C>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)));
    const unsigned shift = static_cast<unsigned>(at - (n - 16));
    b.separators >>= shift;
    b.others >>= shift;
  } else {
    alignas(16) char copy[16] = {};
    std::memcpy(copy, p + at, n - at);
    b = block_bits<C>(_mm_load_si128(reinterpret_cast<const __m128i*>(copy)));
    const unsigned keep = (1u << (n - at)) - 1;
    b.separators &= keep;
    b.others &= keep;
  }
  return b;
}

// collect_table_words for the two classes above, as long as the text holds
// no apostrophe and no 0: the words are the runs of bytes between the
// separators, found by their bits, sixteen bytes a step. From the step
// holding such a byte on, the text is split byte by byte as
// collect_table_words does.
template <Fast_Class C>
void collect_fast_words(std::string_view text, const Class_Table& table,
                        std::vector<std::string_view>* words, size_t most) {
  const size_t n = text.size();
  bool in_word = false;
  size_t start = 0;
  for (size_t at = 0; at < n; at += 16) {
    const Block_Bits b = bits_at<C>(text, at);
    if (b.others != 0) {
      collect_table_words(text.substr(in_word ? start : at), table, words, most);
      return;
    }
    const unsigned length = static_cast<unsigned>(std::min<size_t>(16, n - at));
    const unsigned inside = (1u << length) - 1;
    const unsigned word_bytes = ~b.separators & inside;
    const unsigned ends_at = b.separators & inside;
    unsigned pos = 0;  // at most 16: the shifts below stay within 32 bits
    for (;;) {
      if (!in_word) {
        const unsigned ahead = word_bytes & (~0u << pos);
        if (ahead == 0) break;
        pos = static_cast<unsigned>(__builtin_ctz(ahead));
        start = at + pos;
        in_word = true;
      }
      const unsigned ends = ends_at & (~0u << pos);
      if (ends == 0) break;  // the word goes on into the next step, or ends with the text
      pos = static_cast<unsigned>(__builtin_ctz(ends));
      words->push_back(text.substr(start, at + pos - start));
      if (words->size() >= most) return;
      in_word = false;
    }
  }
  if (in_word) words->push_back(text.substr(start));
}
#endif

// The word and the run being collected. They are kept apart from the stored
// arrays so that words beyond the 60th are collected and dropped safely.
char word[PARS_WORD_SIZE];
int word_length;
bool word_open;
char run[PARS_RUB_SIZE];
int run_length;
bool run_open;

void note_first(int kind) {
  if (fword == 0) fword = kind;
}

void close_word() {
  note_first(1);
  word[word_length] = 0;
  if (npari < PARS_MAX) {
    std::memcpy(pars[npari], word, word_length + 1);
    Lpars[npari] = word_length;
    if (nany < PARS_MAX) anystr[nany++] = pars[npari];
    npari++;
  }
  word_length = 0;
  word_open = false;
}

void close_run() {
  note_first(2);
  run[run_length] = 0;
  if (nrubi < PARS_MAX) {
    std::memcpy(rubs[nrubi], run, run_length + 1);
    if (nany < PARS_MAX) anystr[nany++] = rubs[nrubi];
    nrubi++;
  }
  run_length = 0;
  run_open = false;
}

void add_word_char(unsigned char c) {
  word[word_length++] = static_cast<char>(c);
  word_open = true;
  if (run_open) close_run();
  if (word_length >= PARS_WORD_SIZE - 1) {
    close_word();
    close_run();  // the empty run that marks the split
  }
}

void add_separator_char(unsigned char c, int mode) {
  run[run_length++] = static_cast<char>(c);
  run_open = true;
  if (mode == 'x') {
    close_word();  // the current word, or an empty one
    close_run();
    return;
  }
  if (word_open) close_word();
  if (run_length >= PARS_RUB_SIZE - 1) {
    close_run();
    close_word();  // the empty word that marks the split
  }
}

}  // namespace

void init_pars() {}

void breakpars(const char* text, int mode) {
  init_pars();
  for (int i = 0; i < PARS_MAX; i++) {
    pars[i][0] = 0;
    rubs[i][0] = 0;
    Lpars[i] = 0;
    anystr[i] = nullptr;
  }
  npari = nrubi = nany = fword = 0;
  cnum = PARS_WORD_SIZE;
  compos = endrub = 0;
  brackmode = 0;
  open_string = 0;
  word_length = run_length = 0;
  word_open = run_open = false;
  if (text == nullptr) return;

  Scanner scan{mode};
  for (int i = 0; i < PARS_READ_MAX && text[i] != 0; i++) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (scan.separator(c))
      add_separator_char(c, mode);
    else
      add_word_char(c);
  }
  brackmode = scan.brackets;
  open_string = scan.in_double_quotes ? 1 : 0;
  if (run_open) close_run();
  if (word_open) close_word();
}

std::vector<std::string_view> split_words(std::string_view text, int mode) {
  std::vector<std::string_view> words;
  split_words_into(text, mode, &words);
  return words;
}

bool is_one_word(const char* text, int mode) {
  if (text == nullptr || text[0] == 0) return false;
  Scanner scan{mode};
  size_t n = 0;
  for (; text[n] != 0; n++)
    if (scan.separator(static_cast<unsigned char>(text[n]))) return false;
  return n < PARS_WORD_SIZE - 1 && n < PARS_READ_MAX;
}

void split_words_into(std::string_view text, int mode, std::vector<std::string_view>* words,
                      size_t most) {
  words->clear();
  // The modes every line of an item file is split by, with their
  // classification inlined.
  if (most == 0) return;
  if (mode == 'w') {
    static const Class_Table white(stand_white);
#if defined(__SSE2__)
    collect_fast_words<Fast_Class::WHITE>(text, white, words, most);
#else
    collect_table_words(text, white, words, most);
#endif
  } else if (mode == '|') {
    static const Class_Table bars(standsens);
#if defined(__SSE2__)
    collect_fast_words<Fast_Class::BARS>(text, bars, words, most);
#else
    collect_table_words(text, bars, words, most);
#endif
  } else {
    Scanner scan{mode};
    collect_words(text, [&](unsigned char c) { return scan.separator(c); }, words, most);
  }
}
