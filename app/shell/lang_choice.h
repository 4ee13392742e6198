// The language choice: the current language among the set-up's available
// languages, its texts file loaded into the language table, the flag of the
// main window that cycles through the languages, and the development menus
// of the languages and of the named variables.
#pragma once

// Field 9 of the set-up item: the table of available languages, whose first
// column names Languages items.
constexpr int SETUP_FIELD_AVAILABLE_LANGS = 9;

// Index of the current language in the set-up's "Available_Langs:" table.
extern int current_language;

// Makes row n of "Available_Langs:" the current language ("English" when n
// is outside the table): copies its Languages item into Plint_Lang, turns the
// main window and the arranged screens to its reading direction, loads its
// texts, translates the store groups and shows its flag. The fresh-text
// callbacks run also when no such language item exists.
void set_language(int n);
// The next available language, after the last one the first.
void next_language();
// Empties the language table and fills it from "<LANG_DIRECTORY>/<name>/texts.txt";
// 1 when read (or nothing is to be read in the "internal texts" mode), 0 when
// the file cannot be opened or the name is empty.
int load_language_texts(const char* language);
// "Save Langs": writes the texts used in this run back to the language's
// texts file. Returns 0.
int save_language_file();
// Registers "Save Langs" in the development menu "MGRP_lang".
void add_lang_menu();
// Registers "List" in the development menu "MGRP_Names".
void add_names_menu();
// "List": traces every named variable, then waits 5 seconds. Returns 0.
int trace_variables();
