// The backups screen and its restore and delete dialogues.
#include "app/store/backups_screen.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "app/screens/panel_arrangement.h"
#include "app/shell/development_menus.h"
#include "app/shell/dialogs.h"
#include "app/shell/front.h"
#include "app/shell/message_line.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/backup_runs.h"
#include "app/store/backups.h"
#include "app/store/item_lookup.h"
#include "app/store/store_entries.h"
#include "app/store/store_menus.h"
#include "shared/folders.h"
#include "shared/lang_text.h"
#include "shared/text_utils.h"

int backups_listed = 0;
std::vector<std::string> backup_choices;

namespace {

constexpr int GRID_ROWS = 500;  // the header and at most 499 backups
constexpr int CHOICES_MAX = 500;
constexpr const char* EVERY_THING = "every thing";
// The rows and buttons are numbered in the order of bak_rows and bak_buttons, so a change of order
// in either table needs the same change here; the switch in backup_grid_event depends on it as
// well.
enum Bak_Row { LABEL_ROW, GRID_ROW, BUTTON_ROW, ROOT_ROW };
enum Bak_Button { RESTORE, FULL, APP_DATA, DELETE, SET_DIR };

long bak_screen_event(const char*, long, sUser*) { return 0; }

sLangText bak_grid_caption[1] = {{"bt_select_order", "bt_select_order"}};
sLangText bak_buttons[5] = {{"bt_BAK_restoration", "Restore"},
                            {"bt_BAK_do_full_backup", "Do Full Backup"},
                            {"bt_BAK_do_app_data_backup", "Backup App Data"},
                            {"bt_BAK_del_backup", "Delete Backup"},
                            {"bt_BAK_set_backup_dir", "Set Backup Dir"}};
// The number after the control type is the count of controls in the row: "commands" takes five
// captions from bak_buttons, and "root" holds two edits, the drive at index 0 and the folder at
// index 1.
sRow_Def bak_rows[4] = {
    {"label", CTL_LABEL, 1, LAY_PCT_AREA | LAY_NEW_ROW | LAY_FIXED, 5, 99, nullptr, nullptr, 0},
    {"backups", CTL_ADV_GRID, 1, LAY_PCT_AREA | LAY_NEW_ROW | LAY_INSET_90, 90, 50, nullptr, bak_grid_caption, 0},
    {"commands", CTL_GLOW_BUTTON, 5, LAY_PCT_AREA | LAY_NEW_ROW | LAY_INSET_90 | LAY_FIXED, 8, 49, nullptr, bak_buttons, 0},
    {"root", CTL_EDIT, 2, LAY_PCT_AREA | LAY_NEW_ROW | LAY_INSET_90 | LAY_FIXED, 8, 49, nullptr, nullptr, 0},
};
sPanel_Def bak_panel_def = {"", 99, 99, 0, 0, bak_rows, 4, backup_grid_event};
sScreen_Panel bak_panels[1] = {};
// Set only after add_screen has given a slot, so a failed opening leaves it false and the next one
// tries again.
bool bak_built = false;

// Looks the control up afresh at each call instead of keeping pointers. The answer is null before
// the page is built, for a row without controls, and when the control is not a T. The index is not
// checked here; the callers limit it.
template <class T>
T* bak_control(int row, int index) {
  if (!bak_built || !bak_panels[0].row_controls[row]) return nullptr;
  return dynamic_cast<T*>(bak_panels[0].row_controls[row][index]);
}

bool is_folder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool opens_for_reading(const std::string& path) {
  // A folder has to be ruled out first, since on Linux fopen with "rb" succeeds on one.
  if (is_folder(path)) return false;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  fclose(f);
  return true;
}

// The entries of a folder other than "." and "..", in the order the file
// system gives them; with files_only, only files that open for reading.
std::vector<std::string> folder_entries(const std::string& folder, bool files_only) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    if (!belongs_to_store(e->d_name)) continue;
    if (files_only && !opens_for_reading(folder + "/" + e->d_name)) continue;
    names.push_back(e->d_name);
  }
  closedir(dir);
  return names;
}

// Offers the names (the first preselected) and gives the chosen one's
// position, or -1 for Cancel. The names are kept whole in backup_choices:
// a name cut to a width would name another folder.
int choose(const char* caption, std::vector<std::string> names) {
  // The cut comes after with_every_thing has put its entry first, so that entry stays and up to
  // 499 names follow it.
  if (names.size() > CHOICES_MAX) names.resize(CHOICES_MAX);
  // Each call replaces backup_choices, so a caller has to use or copy the chosen name before it
  // asks the next question. The pointers in texts refer to these strings and hold only while the
  // vector is unchanged.
  backup_choices = std::move(names);
  std::vector<const char*> texts;
  for (const std::string& n : backup_choices) texts.push_back(n.c_str());
  int32_t index = 0;
  // The question in the current language (the caller's text where the
  // language has none).
  char asked[TEXT_SIZE];
  str_set(asked, toto("Backups", caption).text, sizeof asked);
  if (!select_from_list(asked, "", texts.data(), static_cast<int32_t>(texts.size()), &index)) return -1;
  return index;
}

std::vector<std::string> with_every_thing(std::vector<std::string> names) {
  names.insert(names.begin(), EVERY_THING);
  return names;
}

void report_failure(const char* what, const std::string& path) {
  trace_pair(what, path.c_str());
  const std::string text = std::string(what) + " " + path;
  flash_message(text.c_str());
}

void restore_whole(const std::string& source, const std::string& target) {
  // Only the answer 1 replaces the target folder; any other answer still restores, by copying over
  // it and keeping the files the backup lacks.
  const bool delete_first = ask_delete_before_restore() == 1;
  if (restore_folder(source, target, delete_first) != 0) report_failure("Restore Failed", target);
}

void restore_one_file(const std::string& source_folder, const std::string& target_folder,
                      const std::string& name) {
  // The store may lack the folder the file was backed up from. The result of mkdir is not looked
  // at, because a folder that could not be made shows as a failure of restore_file.
  if (!is_folder(target_folder)) mkdir(target_folder.c_str(), 0777);
  if (restore_file(source_folder, target_folder, name) != 0)
    report_failure("Restore Failed", target_folder + "/" + name);
}

void set_backup_root_from_fields() {
  TEdit* drive = backup_root_field(0);
  TEdit* folder = backup_root_field(1);
  if (!drive || !folder) return;
  // Drive "d" and folder "Backups" give "d/Backups", a path relative to the working folder. With
  // both fields empty the root becomes empty, and current_backup_root then falls back to the
  // installation-backup root.
  const std::string root = drive_folder(to_text(drive->Text), to_text(folder->Text));
  str_set(backup_root, root.c_str(), sizeof backup_root);
}

}  // namespace

sScreen bak_screen = {"BAKTab", bak_panels, 1, 1, bak_screen_event, "", nullptr};

TAdvStringGrid* backups_grid() { return bak_control<TAdvStringGrid>(GRID_ROW, 0); }

TEdit* backup_root_field(int n) { return n == 0 || n == 1 ? bak_control<TEdit>(ROOT_ROW, n) : nullptr; }

TAdvGlowButton* backup_button(int n) {
  return n >= 0 && n < 5 ? bak_control<TAdvGlowButton>(BUTTON_ROW, n) : nullptr;
}

// The list's headings in the current language.
static void head_backups_grid(TAdvStringGrid* grid) {
  if (!grid || grid->RowCount < 1 || grid->ColCount < 3) return;
  grid->Cells[0][0] = toto("Backups", "Name").text;
  grid->Cells[1][0] = toto("Backups", "Date").text;
  grid->Cells[2][0] = toto("Backups", "Mode").text;
}

void list_backups(TAdvStringGrid* grid) {
  if (!grid) return;
  grid->RowCount = GRID_ROWS;
  grid->ColCount = 3;
  // All cells are emptied first, because a new listing may be shorter than the last and would
  // leave old names below its end.
  for (int r = 0; r < GRID_ROWS; r++)
    for (int c = 0; c < 3; c++) grid->Cells[c][r] = "";
  const int width = grid->Width;
  // Names and dates read left to right in every language.
  grid->BiDiMode = bdLeftToRight;
  grid->FixedCols = 0;
  for (int c = 0; c < 3; c++) grid->ColWidths[c] = static_cast<int>(width * 0.32);
  head_backups_grid(grid);
  const std::string root = current_backup_root();
  if (TLabel* label = bak_control<TLabel>(LABEL_ROW, 0)) label->Caption = String(root.c_str());
  DIR* dir = opendir(root.c_str());
  if (!dir) {
    trace_label("could not open directory ");
    return;
  }
  int row = 1;
  while (dirent* e = readdir(dir)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    if (row >= GRID_ROWS) break;
    const std::string path = root + "/" + e->d_name;
    grid->Cells[0][row] = e->d_name;
    grid->Cells[1][row] = backup_date_text(path.c_str()).c_str();
    // An entry that cannot be opened as a folder, a plain file say, is listed too and reads "app
    // data".
    grid->Cells[2][row] = backup_kind(path.c_str()).c_str();
    row++;
  }
  closedir(dir);
  backups_listed = row - 1;
}

long backup_grid_event(const char* text, long code, sUser* event) {
  if (!event) return 0;
  if (code == GUI_COLOUR_QUERY) return 0xFFFFFF;
  if (code != GUI_BUTTON) return 0;
  const int row = event->group_index, index = event->event_index;
  trace_number("Pressed Row", row);
  trace_number("Pressed Button", index);
  trace_pair("But ", text);
  if (row != BUTTON_ROW) return 0;
  switch (index) {
    case RESTORE:
      // No new listing follows, since a restore writes to the store's folder and not to the backup
      // root.
      restore_backup();
      break;
    case FULL:
      backup_full();
      list_backups(backups_grid());
      break;
    case APP_DATA:
      backup_app_data();
      list_backups(backups_grid());
      break;
    case DELETE:
      delete_backup();
      list_backups(backups_grid());
      break;
    case SET_DIR:
      set_backup_root_from_fields();
      list_backups(backups_grid());
      break;
    default:
      break;
  }
  return 0;
}

// The pointers are cleared without freeing anything. From then on the accessors give null, which
// list_backups and head_backups_grid accept, until open_backups_tab builds the page again.
void forget_backups_tab() {
  bak_built = false;
  bak_panels[0] = sScreen_Panel{};
  bak_screen.tab_sheet = nullptr;
}

int open_backups_tab() {
  // The callback captures nothing and asks for the grid when it runs, so it also fits a page that
  // was built again for a new window.
  add_fresh_text_fn("backups page texts", [] {
    if (bak_built) head_backups_grid(backups_grid());
  });
  if (!bak_built) {
    bak_panels[0].definition = &bak_panel_def;
    bak_panels[0].flags = LAY_PCT_AREA | LAY_FIXED;
    const int slot = add_screen(&bak_screen);
    if (slot < 0) return 0;
    bak_built = true;
    trace_number("$$$$XX  Backups Tab", slot);
  } else if (bak_screen.tab_sheet && front && front->Atabs) {
    bak_screen.tab_sheet->TabVisible = true;
    front->Atabs->ActivePageIndex = bak_screen.tab_sheet->PageIndex();
  }
  list_backups(backups_grid());
  return 0;
}

int ask_delete_before_restore() { return ask_yes_no("delete before restoration?"); }

// Asks down through the backup, the entries of its APP_DATA and the files of one folder, and
// restores at the level where a file or "every thing" is chosen. The target repeats the path below
// APP_DATA: "APP_DATA/X/y" of the backup goes to "X/y" under APP_DIRECTORY.
int restore_backup() {
  const std::string root = current_backup_root();
  const int b = choose("choose backup to restore", folder_entries(root, false));
  if (b < 0) return 0;
  std::string source = root + "/" + backup_choices[b] + "/APP_DATA";
  if (!is_folder(source)) {
    report_failure("No APP_DATA In", root + "/" + backup_choices[b]);
    return 0;
  }
  const int e = choose("choose backup to restore", with_every_thing(folder_entries(source, false)));
  if (e < 0) return 0;
  if (e == 0 || backup_choices[e] == EVERY_THING) {
    restore_whole(source, APP_DIRECTORY);
    return 0;
  }
  // Copied because the third choice replaces backup_choices.
  const std::string entry = backup_choices[e];
  if (!is_safe_item_name(entry.c_str())) return 0;
  const std::string target = std::string(APP_DIRECTORY) + "/" + entry;
  if (!is_folder(source + "/" + entry)) {
    // A file directly in the store: that file alone.
    restore_one_file(source, APP_DIRECTORY, entry);
    return 0;
  }
  source += "/" + entry;
  // Only files that open for reading are offered by name here, since restore_one_file handles a
  // single file; folders at this level are left out of the list.
  const int f = choose("choose backup to restore", with_every_thing(folder_entries(source, true)));
  if (f < 0) return 0;
  if (f == 0 || backup_choices[f] == EVERY_THING)
    restore_whole(source, target);
  else
    restore_one_file(source, target, backup_choices[f]);
  return 0;
}

int delete_backup() {
  const std::string root = current_backup_root();
  const int b = choose("choose backup to delete", folder_entries(root, false));
  if (b < 0) return 0;
  // A refused name, a folder of the running installation and a failed deletion all come back as
  // nonzero and give the same message.
  if (delete_backup_named(root, backup_choices[b]) != 0) report_failure("Delete Failed", root + "/" + backup_choices[b]);
  return 0;
}

void development_backup() {
  add_menu_items("MGRP_BACKUP", {"Test Copy"}, backup_test_copy);
  add_menu_items("MGRP_BACKUP", {"Backup App_Dir"}, backup_app_data);
  add_menu_items("MGRP_BACKUP", {"Backup Installation"}, backup_installation);
  add_menu_items("MGRP_BACKUP", {"Backups"}, open_backups_tab);
}
