// Bounded operations on the system's 8-bit texts (UTF-8 on Linux) held in
// fixed-size buffers. A buffer of n characters holds n - 1 characters and a
// terminator. None of these operations allocates (except the scratch ring,
// once) and none fails loudly: a null pointer or a bound that leaves no room
// makes an operation do nothing, or less.
#pragma once

#include "shared/ondara_api.h"

constexpr int TEXT_SIZE = 900;   // the standard text buffer
constexpr int SCRATCH_TEXTS = 40;
constexpr int BITS_FIELDS = 100;
constexpr int BROKE_GROUPS = 100;
constexpr int BROKE_FIELDS = 100;
constexpr int BROKE_FIELD_SIZE = 250;

// Shared scratch text: format a message into it and hand it on at once.
extern ONDARA_API char guse[TEXT_SIZE];
// Result of wholestr and makestr.
extern ONDARA_API char whole[TEXT_SIZE];
// Line buffer into which files are read line by line.
extern ONDARA_API char fli[TEXT_SIZE];
// Shared result text.
extern ONDARA_API char rstring[TEXT_SIZE];

// Where the last successful search's match begins, and the index behind it.
extern ONDARA_API int thepos;
extern ONDARA_API int ser_end;

// Field tables of the splitting operations.
extern ONDARA_API char bits[BITS_FIELDS][TEXT_SIZE];
extern ONDARA_API int lbit;
extern ONDARA_API char broke[BROKE_GROUPS][BROKE_FIELDS][BROKE_FIELD_SIZE];
extern ONDARA_API int broke_rr;

// Copying and joining.
ONDARA_API void str_set(char* dst, const char* src, int size);
ONDARA_API char* add_string(char* dst, const char* src, int size);
ONDARA_API void str_adds(char* dst, const char* a, const char* b, int size);
ONDARA_API int m123str(char* dst, const char* src, const char* tail, int size);
ONDARA_API int join_strings(char* dst, const char* src, int size);
ONDARA_API const char* wholestr(const char* a, const char* b);
ONDARA_API int makestr(char* dst, const char* a, const char* b);
ONDARA_API void midstr(char* dst, const char* src, int pos, int n);
ONDARA_API void leftstr(char* dst, const char* src, int n);
ONDARA_API void rightstr(char* dst, const char* src, int n);
ONDARA_API void overstr(char* dst, const char* src, int pos, int size);

// Filling, case and trimming.
ONDARA_API int blankstr(char* buf, int size);
ONDARA_API int blankspace(char* buf, int n);
ONDARA_API void lowstr(char* buf, int n);
ONDARA_API void press_str(char* dst, const char* src, int size);
ONDARA_API void rtrail(char* text);

// Lengths and tests.
ONDARA_API int lengthstr(const char* text);
ONDARA_API int length_word(const char* text);
ONDARA_API int length_real(const char* text);
ONDARA_API int test_string(const char* text);

// Comparisons.
ONDARA_API int strings_compare(const char* a, const char* b);
ONDARA_API int compare_strings(const char* a, const char* b);
ONDARA_API int cmpstr_it(char* a, char* b);

// Searching: 1 and thepos/ser_end set when found, 0 otherwise.
ONDARA_API int search(const char* text, const char* pattern);
ONDARA_API int search_last(const char* text, const char* pattern);
ONDARA_API int search_low(const char* text, const char* pattern);
ONDARA_API int search_insensitive(const char* text, const char* pattern);
ONDARA_API int flexi_search(const char* text, const char* pattern);

// Replacing.
ONDARA_API int replacev(char* text, const char* pattern, const char* replacement, int size);
ONDARA_API int replacev_insensitive(char* text, const char* pattern, const char* replacement,
                                    int size);
ONDARA_API int replace(char* text, const char* pattern, const char* replacement);
ONDARA_API char* replace_excla(char* text, int size, int n);
ONDARA_API char* nth_comma_string(char* text, int n);

// Splitting into fields.
ONDARA_API char* get_type(const char* text);
ONDARA_API char* get_remnant(const char* text);
ONDARA_API int get_types(const char* text);
ONDARA_API int get_broke(const char* text);
ONDARA_API int get_broke_strict(const char* text);

// The next text of the 40-text scratch ring, emptied. Valid for the next 39 calls.
ONDARA_API char* astr();
