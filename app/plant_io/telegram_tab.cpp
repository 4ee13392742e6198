// The telegram tab.
#include "app/plant_io/telegram_tab.h"

#include <cstdlib>

#include "app/plant_io/telegram_link.h"
#include "app/screens/control_factory.h"
#include "app/screens/panel_arrangement.h"
#include "app/screens/screens.h"
#include "app/shell/front.h"
#include "app/shell/trace_format.h"
#include "shared/periodic_tasks.h"
#include "shared/text_utils.h"

namespace {

// Builds the tab that shows the telegram chat and binds the chat to its list. Static tables
// describe one screen with one panel and one row; opening the tab hands them to add_screen, then
// takes the list out of row_controls and makes it the viewer of telegram_chat. A plant task counts
// its runs while the tab is in front. When the main window goes, the tab has to be forgotten
// before the next open, or the stale pointers would be used again.
long telegram_panel_event(const char* text, long code, sUser*) {
  if (code == GUI_BUTTON) trace_pair("Pressed", text ? text : "");
  return 0;
}

long telegram_screen_event(const char* text, long code, sUser*) {
  if (code != GUI_BUTTON) return 0;
  const char* words[3] = {"Update", "print ", "Save To File"};
  // Text that is no number gives 0 through atoi, while null gives -1 and no trace.
  const int button = text ? std::atoi(text) : -1;
  if (button >= 0 && button < 3) trace_label(words[button]);
  return 0;
}

sRow_Def telegram_rows[1] = {
    {"chat", CTL_HTML_LIST, 1, LAY_PCT_AREA | LAY_NEW_ROW | LAY_INSET_90, 90, 100, nullptr,
     nullptr, 0},
};
sPanel_Def telegram_panel_def = {"", 100, 100, 0, 0, telegram_rows, 1, telegram_panel_event};
sScreen_Panel telegram_panels[1] = {};
sScreen telegram_screen = {"Show_TelegramsTab", telegram_panels, 1, 1, telegram_screen_event, "",
                           nullptr};

bool tab_built = false;
THTMListBox* chat_list = nullptr;
int refreshes = 0;

int show_telegrams_task() {
  if (front && telegram_screen.tab_sheet &&
      front->Atabs->ActivePage() == telegram_screen.tab_sheet)
    refreshes++;
  return 0;
}

}  // namespace

// Pointers are dropped, not deleted, and the viewer is cleared as well so that the chat keeps no
// pointer to the old list.
void forget_telegram_tab() {
  tab_built = false;
  telegram_screen.tab_sheet = nullptr;
  telegram_panels[0] = sScreen_Panel{};
  chat_list = nullptr;
  telegram_chat.viewer = nullptr;
}

void open_telegram_tab() {
  if (!tab_built) {
    tab_built = true;
    telegram_panels[0].definition = &telegram_panel_def;
    telegram_panels[0].flags = LAY_PCT_AREA | LAY_FIXED;
    const int slot = add_screen(&telegram_screen);
    if (slot >= 0) {
      tracef("%s =%d", "$$$$XX  Show_Telegrams Tab", slot);
      if (telegram_screen.tab_sheet) {
        telegram_screen.tab_sheet->TabVisible = true;
        // "Communication", in Hebrew where the language has no text.
        caption_screen_tab(&telegram_screen, "תקשורת");
      }
      TControl** row = telegram_panels[0].row_controls[0];
      // Stays null when the screen gave no row or the control is of another class; the chat then
      // has no viewer.
      chat_list = row ? dynamic_cast<THTMListBox*>(row[0]) : nullptr;
    }
    register_plant_task("pr_Show_Telegrams", 1000, show_telegrams_task);
  }
  telegram_chat.viewer = chat_list;
}

THTMListBox* telegram_chat_list() { return chat_list; }

int telegram_tab_refreshes() { return refreshes; }
