// The section reader of set-up text files. A section begins with a line that
// starts with "-{" and ends with the first line holding "-}-"; do_fn_heder
// turns it into header values (shoots: a key ending in ":" and its words)
// and tables (a heading "Name; Col. Col." followed by rows of cells split at
// "|"), all texts kept in the reader's pool until its next section. Lines may
// switch themselves on and off with conditional markers, values may carry
// conditional words, and a replacement table rewrites every stored text.
#pragma once

#include <cstddef>
#include <cstdio>

#include "shared/ondara_api.h"

// One reader per kind of file; the caller declares it as data with magic 'O'
// and makes it current with order_set. max_shoots, max_tables and pool_size
// are the starting sizes: a section that holds more makes them grow, so a
// section is always read whole.
struct order_init {
  char* line;                          // the current line; read_line fills it
  int (*read_line)(FILE* file);        // next line into line; non-zero while read
  int (*condition)(const char* word);  // null: every condition is true
  int max_length;  // longest key, table or column name stored
  int max_shoots;
  int max_tables;
  int pool_size;
  char magic;  // 'O'
  void* pool;  // the reader's storage, made on first use
  void* shoots;
  void* tables;
  int shoot_count;  // of the current section
  int table_count;
  int pool_used;
  int marker2;  // third and fourth characters of the section's first line
  int marker3;
};

extern ONDARA_API order_init* Vorder;
extern ONDARA_API int modenow;  // 0 none, 1 header, 2 table heading, 3 table rows
extern ONDARA_API int hebflag;  // set while a reversed header value is stored

ONDARA_API void order_set(order_init* reader);
ONDARA_API void order_just_set(order_init* reader);

// A line source for item files: reads the whole next line (any length) into
// the current reader's line, without its line end. 0 at the end of the file.
ONDARA_API int order_file_line(FILE* file);
// For a line source that has the line's length at hand: makes line (length
// bytes and a 0 behind them) the current reader's line, which do_fn_heder
// then takes as it stands, without counting or copying it.
ONDARA_API void order_give_line(char* line, size_t length);

// Reads one section; the caller has just read its first line into line.
ONDARA_API void do_fn_heder(FILE* file);
// 1 when the section do_fn_heder read last was whole: it ended at its end
// mark ("-}-") and no value, cell or text of it was cut or dropped; 0 for a
// truncated or broken one (what was read of it is still there).
ONDARA_API int order_section_whole();

// Lookups in the current section; the texts stay valid until the next one.
ONDARA_API char* getshoot(const char* key);
// Header line n of the current section (0 the first, in the file's order):
// 1 with its key and value, 0 when the section has fewer lines.
ONDARA_API int get_nth_shoot(int n, const char** key, const char** value);
ONDARA_API char* getleaf(const char* table, int row, const char* column);
// getleaf in steps, for a reader of many cells: the table (named exactly)
// and its column are looked up once, -1 where there is none, and the cell
// taken by their numbers (null where getleaf gives null).
ONDARA_API int branch_number(const char* table);
ONDARA_API int branch_column(int table, const char* column);
ONDARA_API char* branch_leaf(int table, int row, int column);
ONDARA_API char* getbreeze(const char* table, const char* row_name, const char* column);
ONDARA_API int get_branch_num_twigs(const char* table);
ONDARA_API int num_leafs(const char* table, const char* column);

// Replacements applied to every stored text (20 entries).
ONDARA_API int add_replacement(const char* from, const char* to);
ONDARA_API int perform_reps(char* destination, int size, const char* source);

ONDARA_API char* store_new_line(const char* text, int limit);
ONDARA_API char* store_new_stripped_line(const char* text, int limit);
ONDARA_API void add_to_last(const char* text, int limit);

// 1 when the line is content, 0 for rule lines and decorations.
ONDARA_API int is_gen_string(const char* line);
ONDARA_API int cmpstrn(const char* a, const char* b, int n);
// Reverses the characters of the text in place (a UTF-8 character stays whole).
ONDARA_API void hebswap(char* text);
// Copies the word at *cursor (up to a blank or a code 0..13, which is passed
// over) into word (at most size - 1 characters) and advances the cursor.
ONDARA_API void clip_word(const char** cursor, char* word, int size);

// Writes the label (kind 8), two blanks (kind 8), then the text's words in
// lines of width characters (kind 9 each); continuation lines are indented
// (kind 8) by the label's length + 2; right_to_left fills lines from the right.
ONDARA_API void order_out_string(const char* label, const char* text, int right_to_left,
                                 void (*out)(const char* text, int kind), int width);

// Line conditions: the state that lets lines through, and the filter.
ONDARA_API void onof(int on);
ONDARA_API void test_onof(char* line);

// The steps of do_fn_heder, on the current reader: settype sets modenow for
// a content line, which then goes to do_shoot (header line), do_hed (table
// heading) or do_info (row line); add_shoot stores one header value;
// add_ifs applies the value conditions to every value and cell of the
// section (squash to one value, in place; check_stat and anif judge a
// condition word or a condition of words); make_mem_reps empties the
// replacement table.
ONDARA_API void settype(const char* line);
ONDARA_API void do_shoot(const char* line);
ONDARA_API void do_hed(const char* line);
// Also known as `add_twig`.
ONDARA_API void do_info(const char* line);
ONDARA_API void add_shoot(const char* key, const char* value);
ONDARA_API void add_ifs();
ONDARA_API int squash(char* value, int size);
ONDARA_API int check_stat(const char* word);
ONDARA_API int anif(const char* condition);
ONDARA_API void make_mem_reps();
