// The tokenizer: breakpars splits one text into words and the separator runs
// between them, by a separator class chosen with a one-character mode. The
// results stay in the global arrays below, overwritten by every call; read
// them right after the call, or copy them first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "shared/ondara_api.h"

constexpr int PARS_MAX = 60;         // words, runs and anystr entries stored
constexpr int PARS_WORD_SIZE = 900;  // a word holds at most 899 characters
constexpr int PARS_RUB_SIZE = 100;   // a separator run holds at most 99
constexpr int PARS_READ_MAX = 1000;  // characters of the text that are examined

extern ONDARA_API char pars[PARS_MAX][PARS_WORD_SIZE];  // the words, in order
extern ONDARA_API int npari;                           // number of words
extern ONDARA_API int Lpars[PARS_MAX];                 // length of each word
extern ONDARA_API char rubs[PARS_MAX][PARS_RUB_SIZE];  // the separator runs, in order
extern ONDARA_API int nrubi;                           // number of runs
extern ONDARA_API char* anystr[PARS_MAX];  // words and runs together, in text order
extern ONDARA_API int nany;
extern ONDARA_API int fword;  // 1 text begins with a word, 2 with a separator, 0 empty
extern ONDARA_API int brackmode;           // inside "[...]" in mode '['
extern ONDARA_API unsigned char open_string;  // inside double quotes in mode 'x'
extern ONDARA_API int cnum;                // the size of a word, set by every call
extern ONDARA_API int compos;
extern ONDARA_API int endrub;

// Modes: '\t' ',' '-' '.' ':' ';' '=' '+' '@' 'A' 'D' 'F' 'O' 'o' 'P' 'S' 's'
// '[' 'a' 'w' 'x' 'z' '|' '~'; any other mode has no separators.
ONDARA_API void breakpars(const char* text, int mode);
ONDARA_API void init_pars();
// Whether breakpars would give the text back whole as its only word: not
// empty, no separator of the mode (outside apostrophes), within a word's
// size. Asks without touching the arrays above.
ONDARA_API bool is_one_word(const char* text, int mode);

// The words of the whole text by the separators of a mode, as breakpars
// finds them but without its limits (any length, any number of words, no
// splitting of long words); separator runs are not kept, so no empty words.
// The views point into the text.
ONDARA_API std::vector<std::string_view> split_words(std::string_view text, int mode);
// The same into a vector the caller keeps, emptied first: a reader that
// splits every line of a file allocates only while the vector grows. With
// most, the split stops after that many words.
ONDARA_API void split_words_into(std::string_view text, int mode,
                                 std::vector<std::string_view>* words,
                                 size_t most = SIZE_MAX);
