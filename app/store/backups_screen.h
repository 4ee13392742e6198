// The backups screen "BAKTab": the backups under the backup root with their
// date and kind, and the buttons that restore, make and delete backups and
// set the root; the restore and delete dialogues; the engineering menu
// "MGRP_BACKUP", whose item "Backups" opens the screen.
#pragma once

#include <string>
#include <vector>

#include "app/screens/screens.h"

extern sScreen bak_screen;
// Entries the last listing put into the grid; 0 at start.
extern int backups_listed;
// The names the last restore or delete dialogue offered.
extern std::vector<std::string> backup_choices;

// The panel's event callback: buttons of row 2 run their commands; every
// grid cell is white.
long backup_grid_event(const char* text, long code, sUser* event);
// Fills the grid with the entries of the backup root: name, date, kind.
void list_backups(TAdvStringGrid* grid);
// Builds the screen on first use, shows its tab and lists the backups; 0.
int open_backups_tab();
// For a new main window in the same process: the page went with the window
// that made it, and the next opening builds it again.
void forget_backups_tab();
// The screen's grid and root fields once it is built, else null.
TAdvStringGrid* backups_grid();
TEdit* backup_root_field(int n);
// Restore, Do Full Backup, Backup App Data, Delete Backup, Set Backup Dir.
TAdvGlowButton* backup_button(int n);

// "delete before restoration?": 1 for Yes. The deletion itself happens only
// once the backup has been copied completely.
int ask_delete_before_restore();
// The dialogues: up to three choices, then the restore; the choice of a
// backup, then its deletion. Cancel at any choice changes nothing.
int restore_backup();
int delete_backup();
