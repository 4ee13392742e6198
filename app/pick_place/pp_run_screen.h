// What the run screens of the two pick-and-place applications share: their
// one panel, found only while the screen is the first screen opened, its
// selection list of a group's items, and the looks of the button row
// ("Start:" with its mode caption, the others available or not).
#pragma once

#include "app/screens/screens.h"

// Panel 0 of the screen while it is the first screen in now_tabs; null with
// no screen opened, a failed opening (-1) or another screen first.
sScreen_Panel* first_screen_panel(sScreen* screen);
// Fills the panel's selection list with the names of the group's items in
// the order of the group's ring, oldest first, those that listed() accepts
// (all when it is null). The list keeps showing its text ("***"). Nothing
// changes without the screen's panel or its list.
void fill_first_screen_list(sScreen* screen, int group, bool (*listed)(sUser* item));

// The glow button at that index of the panel's row; null where none was made.
TAdvGlowButton* panel_glow_button(sScreen_Panel* panel, int row, int index);

// Available: the default cursor, then blue. Not available: the colour of
// inactive borders, then the no-entry cursor. Only the look changes: the
// button stays enabled and its presses still arrive.
void mark_pp_button(TAdvGlowButton* button, bool available);

// The Start button shows the tag's translation in the language group
// (caption and hint), yellow while running, else blue, and is shown only
// when the tag is not empty. The cursor stays.
void show_pp_start_caption(TAdvGlowButton* start, const char* group, const char* tag, bool running);
