#include "app/pick_place/pp_run_screen.h"

#include "app/store/store_groups.h"
#include "shared/lang_text.h"

sScreen_Panel* first_screen_panel(sScreen* screen) {
  const int slot = now_tab(0);
  if (!screen || slot < 0 || slot >= SCREEN_SLOTS || screens[slot] != screen) return nullptr;
  return screen->panels;
}

void fill_first_screen_list(sScreen* screen, int group, bool (*listed)(sUser* item)) {
  sScreen_Panel* panel = first_screen_panel(screen);
  TLUCombo* list = panel ? panel->selector_combos[0] : nullptr;
  sAny_Group* items = store_group(group);
  if (!list) return;
  // Clearing the entries of an editable list clears its text as well.
  const String shown = list->Text();
  list->Items->Clear();
  for (int i = 0; items && i < num_in_buffer(&items->items); i++) {
    auto* item = static_cast<sUser*>(position_in_buffer(&items->items, i));
    if (item && (!listed || listed(item))) list->Items->Add(String(item->Name));
  }
  list->SetText(shown);
}

void mark_pp_button(TAdvGlowButton* button, bool available) {
  // Each look with a caption readable on it: white on blue, dark on the
  // light grey of not available.
  if (available) {
    button->Cursor = crDefault;
    set_button_colour(button, clBlue);
    button->Font.Color = clWhite;
  } else {
    set_button_colour(button, clInactiveBorder);
    button->Font.Color = clBlack;
    button->Cursor = crNo;
  }
}

void show_pp_start_caption(TAdvGlowButton* start, const char* group, const char* tag, bool running) {
  const sLangText shown = toto(group, tag);
  set_control_text(start, shown.text);
  set_button_colour(start, running ? clYellow : clBlue);
  // The caption readable on its colour: dark on yellow, white on blue.
  start->Font.Color = running ? clBlack : clWhite;
  start->Visible = tag[0] != 0;
  start->Hint = String(shown.hint ? shown.hint : "");
}

void caption_pp_panel_title(sScreen* screen) {
  sScreen_Panel* panel = first_screen_panel(screen);
  if (!panel || !panel->title_label || !panel->definition) return;
  const char* name = panel->definition->title;
  panel->title_label->Caption = String(known_text("Tab", name, name));
}
