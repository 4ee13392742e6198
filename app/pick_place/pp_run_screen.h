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

// The control at that index of the panel's row, of that kind; null where
// none was made.
template <typename T>
T* panel_control(sScreen_Panel* panel, int row, int index) {
  TControl** controls = panel ? panel->row_controls[row] : nullptr;
  return controls ? dynamic_cast<T*>(controls[index]) : nullptr;
}

// Available: the default cursor, then blue. Not available: the colour of
// inactive borders, then the no-entry cursor. Only the look changes: the
// button stays enabled and its presses still arrive.
void mark_pp_button(TAdvGlowButton* button, bool available);

// The Start button shows the tag's translation in the language group
// (caption and hint), yellow while running, else blue, and is shown only
// when the tag is not empty. The cursor stays.
void show_pp_start_caption(TAdvGlowButton* start, const char* group, const char* tag, bool running);

// The panel's title in the language: the "Tab" text of the panel's name,
// the name where the language has none.
void caption_pp_panel_title(sScreen* screen);
