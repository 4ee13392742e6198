// The telegram tab "Show_TelegramsTab" of the main window: one full-size
// chat list that shows every step of the plant telegram link.
#pragma once

class THTMListBox;

// Builds the tab (once) and binds the telegram chat
// to the tab's list.
void open_telegram_tab();
// Forgets the tab: it belongs to the main window that built it, and a new
// main window builds its own.
void forget_telegram_tab();
// The tab's chat list; null before the tab was built or without a window.
THTMListBox* telegram_chat_list();
// Runs of the task "pr_Show_Telegrams" while the tab was the active page.
int telegram_tab_refreshes();
