// The texts of the program's own windows (the windows beside the main
// window's pages: dialogs, the pattern editor, the robot test window, the
// ongoing-details window) in the current language.
#pragma once

#include "platform/vcl/vcl.h"

// Captions the window and its controls from the language table and again
// after every language change. The group is the window's name; a control's
// tag is its name (its caption where it has none), the window's title's the
// window's name. A text the table does not know yet is added with the
// caption the window was built with, so that a texts file written back holds
// it, and that caption is shown. A caption the program changed since it was
// last captioned is the program's own and is left as it is (unless it is the
// caption the window was built with, put back). also, when
// given, puts the window's other texts (grid headings) each time after.
void translate_window(TForm* window, void (*also)() = nullptr);
// Every window given to translate_window, again in the current language; the
// screens' fresh texts call it after a language change.
void translate_windows();
// One text of a window in the current language, added as above when the
// table does not know it: for texts a window shows later (grid headings,
// captions that follow a choice).
String window_text(const TForm* window, const char* tag, const char* shown);
// The same for a text of any group of the language table.
String group_text(const char* group, const char* tag, const char* shown);
