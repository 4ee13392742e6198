// Dialogs whose wording lives in text files of the current language: the
// warning dialog with up to five answers and placeholders filled in per use,
// and the "Please Check" dialogs that list what the operator must confirm.
#pragma once

#include "platform/vcl/vcl.h"
#include "shared/ring_buffer.h"
#include "shared/store_item.h"

constexpr int WARNING_BUTTONS = 5;
constexpr int WARNING_KEY_SIZE = 30;
constexpr int WARNING_TEXT_SIZE = 100;

// One placeholder and the text that replaces it ("{f1}" and "3").
struct sWarning_Text {
  char key[WARNING_KEY_SIZE];
  char text[WARNING_TEXT_SIZE];
};
static_assert(sizeof(sWarning_Text) == 130, "a placeholder pair is 130 bytes");

struct sWarning_Button {
  const char* caption;  // null or empty: the button is hidden
};

// A warning question: its title, the name of its text file (without ".txt")
// in the language's "warnings" folder, its buttons and its placeholders.
struct sLang_Warning {
  char title[104];
  char file_name[104];
  sWarning_Button buttons[WARNING_BUTTONS];
  S0buffer* substitutions;  // of sWarning_Text, or null
};

// The seconds the message about a missing warning file stays.
extern double warning_missing_seconds;

// Shows the warning modally: the index (0 to 4) of the button pressed; -1
// when its file is missing or the window was closed without an answer.
int ask_warning(sLang_Warning* w);
// Appends a placeholder pair (key cut to 29, text to 99 characters); a full
// list loses its oldest pair.
void add_warning_text(S0buffer* list, const char* key, const char* text);
// The lines of the text file, trailing blanks removed and the placeholders
// replaced. A file that cannot be opened leaves the lines as they were.
void fill_lines_from_file(TStrings* lines, const char* path, S0buffer* substitutions);

// The "Please Check" dialog filled from a text file: 0 for OK, 1 otherwise.
int ask_check_file(const char* path);
// Fills the dialog from the file: lines beginning with "/" are comments, the
// first other line is the caption, the rest the memo. Returns 0.
int load_check_file(const char* path);
// The "Please Check" dialog listing the non-empty first cells of the item's
// table field: 0 when there is none (nothing is shown), else 0 for OK and 1
// otherwise.
int ask_check_list(sUser* item, int field);
