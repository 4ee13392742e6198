// Translatable texts and the language table: every shown text (captions,
// hints, state names, option lists) is an sLangText looked up by group and
// tag in the table of the current language.
#pragma once

#include "shared/lang_text_record.h"
#include "shared/ondara_api.h"
#include "shared/store_item.h"
#include "shared/text_utils.h"

constexpr int LANG_POOL_SIZE = 90900;
constexpr int LANG_MAX_HEADS = 3000;
constexpr int LANG_KEY_SIZE = 35;  // group and tag of a head: 34 characters kept

// The language modes, the number at the start of "Load_Options:" of Plint_Lang.
constexpr int LANG_LOAD_FROM_FILE = 0;  // texts are replaced by the table's
constexpr int LANG_MERGE = 1;           // the program's own texts stay; empty ones are filled
constexpr int LANG_SHOW_STUB = 2;       // every text shows its tag
constexpr int LANG_INTERNAL = 3;        // no translation; the program's texts are collected

// One entry of the language table; its texts lie in the pool.
struct sLangHead {
  char group[LANG_KEY_SIZE];
  char tag[LANG_KEY_SIZE];
  unsigned char used;  // looked up or added in this run
  unsigned char long_tag;  // the tag is longer than the key: the whole tag is
                           // the pool text just before the head's text
  int text;            // pool offsets
  int hint;
  int description;
};
static_assert(sizeof(sLangHead) == 84, "language heads are 84 bytes");

extern ONDARA_API char* textp;        // the pool
extern ONDARA_API sLangHead* htextp;  // the heads
extern ONDARA_API int lang_heads_used;
extern ONDARA_API int lang_pool_used;

// Path of the texts file that save_texts writes.
extern ONDARA_API char Lang_File[TEXT_SIZE];
// The current language item (a whole copy of a Languages item).
extern ONDARA_API sUser Plint_Lang;
// The Languages store group.
extern ONDARA_API sAny_Group vLang_B;

// The mode of the current language item.
ONDARA_API int lang_mode();
// Whether a Languages item reads right-to-left: its "Direction:" is "RTL".
ONDARA_API bool is_rtl_language(const sUser* item);

ONDARA_API void init_langs();
// 0 when added or when there was nothing to add; -1 when the table is
// missing or full.
ONDARA_API int lang_add_text(const char* group, const char* tag, const char* text, const char* hint,
                             const char* description, bool used);
ONDARA_API int lang_add_line(const char* text);

// The translation of a text in a group. The result points into shared
// buffers: use or copy it before the next translation.
ONDARA_API sLangText toto(const char* group, const char* text);
ONDARA_API bool is_text_known(const char* group, const char* text);
// The translation of a text the table knows in the group, else otherwise;
// an unknown text is not collected for the translators. The result points
// into shared buffers, as toto's does.
ONDARA_API const char* known_text(const char* group, const char* text, const char* otherwise);
ONDARA_API void toto_one(const char* group, sLangText* t);
ONDARA_API void toto_list(const char* group, sLangText* t, long n);
ONDARA_API void toto_block(sLangBlock* block);
ONDARA_API const char* get_hint(const char* group, const char* text);

// Writes the entries used in this run to Lang_File, sorted.
ONDARA_API int save_texts();
ONDARA_API int generate_texts(sUser* item);
ONDARA_API void sort_TXH();
ONDARA_API void sort_TXH_read_fn(long i, void* out);
ONDARA_API void sort_TXH_write_fn(long i, void* in);
ONDARA_API double sort_TXH_compare_fn(void* a, void* b);

ONDARA_API long Lang_Gui_FN(const char* text, long code, sUser* item);

// Fresh-text callbacks: re-apply translated texts after a language change.
ONDARA_API void add_fresh_text_fn(const char* name, void (*fn)());
ONDARA_API void call_fresh_text_fns();
ONDARA_API void wake_fresh_texts();
ONDARA_API void wake_lang_functions();
ONDARA_API void lang_fresh_texts();

// Option texts that carry their index in front, "(1f) Name"; the "(%x)"
// forms write it in lower-case hexadecimal.
ONDARA_API char* make_indexed_text(int i, const char* text);
ONDARA_API char* make_short_indexed_option(int i);
ONDARA_API char* make_numbered_text(int n, const char* text);
ONDARA_API char* make_indexed_option(sLangBlock* block, int i);
ONDARA_API char* Short_Indexed_Option(const char* option);
ONDARA_API char* Long_Indexed_Option(sLangBlock* block, const char* option);
ONDARA_API char* make_tt_indexed_option(sLangText* texts, int i);
ONDARA_API char* make_tt_indexed_bits_option(sLangText* texts, int i);
ONDARA_API char* make_tt_short_indexed_option(sLangText* texts, int i);
ONDARA_API int get_indexed_option(const char* option);
