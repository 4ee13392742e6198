// Item files: each store item is one text file named after the item, in its
// group's folder or a sub-folder of it: an "-{" section of header lines, one
// line per parameter slot, table blocks behind table slots, then one "-{B"
// section per sub-table. The section reader reads it back.
//
// The format has no escaping, so the writer refuses an item holding a text
// that would not read back as it stands (see item_text_problem); the file is
// written to a temporary file and renamed over the old one, so a failed
// save leaves the old file as it was. A read-only file is not saved over; a
// symbolic link's target is; an existing file keeps its mode.
#pragma once

#include <cstdio>
#include <string>

#include "shared/ondara_api.h"
#include "shared/store_item.h"

// Writes the item under its group's folder. 0 when the file was written, -1
// (with a warning to the host) when it was not.
ONDARA_API int Save_Any_Item(sAny_Group* group, sUser* item);
// The same under another base folder (null: the group's folder).
ONDARA_API int Save_Any_Item_classic(const char* base_folder, sAny_Group* group, sUser* item);

// One table block (rule, heading, rule, rows, rule) into an open file.
ONDARA_API int outblit(FILE* file, const char* key, S0buffer* rows, const sTitles* columns,
                       int count);
// The sub-table sections of one table slot into an open file.
ONDARA_API int save_sub_blits(FILE* file, const char* key, s1P* slot, const sTitles* columns,
                              int count);

// Items read from a broken file (truncated, a section not closed, texts cut):
// the loader notes each file it reads, and a save over a file noted broken
// is made only when the program's question (registered at start-up) answers
// non-zero; without a question it is refused ("Couldnt Write File", -1).
// Saving what was loaded would otherwise replace the complete file with the
// part that could be read.
ONDARA_API void note_item_file_read(const char* path, bool broken);
ONDARA_API bool item_file_noted_broken(const char* path);
using Broken_Item_Question_FN = int (*)(const char* path);
ONDARA_API void set_broken_item_question(Broken_Item_Question_FN ask);

// Writes the text to a temporary file beside the file and renames it over
// the file, so that a crash leaves the old file or the new one, never half of
// either. The file that is replaced is the one the path leads to: a symbolic
// link stays and its target gets the text. An existing file keeps its mode
// (and, where allowed, its owner); a read-only file is not replaced. Where no
// temporary file can be made beside it (a folder not writable, a file that
// is), the file is rewritten in place.
// 1 written, 0 the folder does not exist, -1 refused or failed (the old file
// stays as it was).
ONDARA_API int replace_file(const std::string& folder, const std::string& path, const std::string& text);

// The writer's temporary files begin with this (and end in ".tmp"); a
// folder listing passes over them, and only them: item names may begin with
// "." like any other character.
inline constexpr char ITEM_TEMPORARY_PREFIX[] = ".~item-save-";
ONDARA_API bool is_item_temporary_name(const char* name);

// Kinds of texts for item_text_problem.
constexpr int ITEM_TEXT_VALUE = 0;  // a header or slot value, a name, an ID
constexpr int ITEM_TEXT_CELL = 1;   // a table cell

// Why the text cannot be stored in an item file as it stands (it would end
// the section, hide its line, split a cell or start a new key when read
// back), or null when it can. Editors call it where a text is entered.
ONDARA_API const char* item_text_problem(const char* text, int kind);
