// The backups screen driven as the engineer drives it: the root fields and
// buttons of "BAKTab", the title entry, the restore and delete choices and
// the yes/no box, on a copy of the demo installation in a fresh folder; the
// store compared byte for byte after each restore.
#include "app/store/backups_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "app/shell/front.h"
#include "app/store/backup_runs.h"
#include "app/store/backups.h"
#include "app/store/store_groups.h"
#include "app/store/store_menus.h"
#include "shared/chat_viewer.h"
#include "shared/folders.h"
#include "shared/text_utils.h"
#include "tests/backups/tree_support.h"
#include "tests/vcl/dialog_driving.h"
#include "tests/vcl/main_window.h"

using namespace tree_test;
using namespace dialog_driving;

namespace {

enum { RESTORE, FULL, APP_DATA, DELETE, SET_DIR };

// The application item the backups read: "Installation:", "Backup_Drive:",
// "Other_Files:".
void set_application(const std::string& installation, const std::string& drive, const std::string& others) {
  fillin_empty_obj(store_group(GRP_APPLICATIONS), GRP_APPLICATIONS, &Plint_Setup_Application, "Test_App");
  str_set(Plint_Setup_Application.param_slots[0].value, installation.c_str(), SLOT_VALUE_SIZE);
  str_set(Plint_Setup_Application.param_slots[1].value, drive.c_str(), SLOT_VALUE_SIZE);
  str_set(Plint_Setup_Application.param_slots[2].value, others.c_str(), SLOT_VALUE_SIZE);
}

class BackupScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    show_main_window();
    top = fresh_folder();
    installation = top / "cell";
    store = installation / "APP_DATA";
    fs::copy(fs::path(TEST_FIXTURES).parent_path().parent_path() / "demo", installation,
             fs::copy_options::recursive);
    fs::create_directories(top / "drive");
    fs::current_path(installation / "bin");
    str_set(WORKING_DIRECTORY, (installation / "bin").c_str(), TEXT_SIZE);
    str_adds(BASE_DIRECTORY, WORKING_DIRECTORY, "/..", TEXT_SIZE);
    str_adds(APP_DIRECTORY, BASE_DIRECTORY, "/APP_DATA", TEXT_SIZE);
    set_application("Backup", (top / "drive").string(), "");
    backup_root[0] = 0;
    open_backups_tab();
    run_for(100);
    ASSERT_NE(backups_grid(), nullptr);
  }

  // "Set Backup Dir" with the two fields typed.
  void set_root(const std::string& drive, const std::string& folder) {
    type_into(backup_root_field(0), drive);
    type_into(backup_root_field(1), folder);
    click(backup_button(SET_DIR));
  }
  void press(int button) { click(backup_button(button)); }
  std::string cell(int c, int r) const { return to_text(backups_grid()->Cells[c][r]); }
  // The backup names in the grid.
  std::vector<std::string> listed() const {
    std::vector<std::string> names;
    for (int r = 1; r <= backups_listed; r++) names.push_back(cell(0, r));
    std::sort(names.begin(), names.end());
    return names;
  }

  void TearDown() override { EXPECT_FALSE(answers_pending()); }

  fs::path top, installation, store;
};

}  // namespace

TEST_F(BackupScreen, BackUpChangeAndRestoreWholeAndInPart) {
  set_root((top / "drive").string(), "backups");
  EXPECT_EQ(std::string(backup_root), (top / "drive" / "backups").string());
  fs::create_directories(top / "drive" / "backups");
  press(SET_DIR);
  EXPECT_EQ(backups_listed, 0);
  EXPECT_EQ(cell(0, 0), "Name");
  EXPECT_EQ(cell(1, 0), "Date");
  EXPECT_EQ(cell(2, 0), "Mode");

  const auto original = tree_listing(store);
  std::string caption;
  answer_text("before/update:", &caption);
  press(APP_DATA);
  EXPECT_EQ(caption, "add title to backup");
  ASSERT_EQ(backups_listed, 1);
  const std::string name = cell(0, 1);
  EXPECT_NE(name.find(" before update"), std::string::npos) << name;
  EXPECT_EQ(name.back(), 'e');
  EXPECT_EQ(cell(2, 1), "app data");
  EXPECT_EQ(cell(1, 1), backup_date_text((top / "drive" / "backups" / name).c_str()));
  const fs::path saved = top / "drive" / "backups" / name / "APP_DATA";
  EXPECT_EQ(tree_listing(saved), original);

  // Change and delete items, then restore every thing with deletion first.
  const fs::path users = store / "Users";
  write_file(users / "Operator.txt", "changed");
  fs::remove_all(store / "Layouts");
  write_file(store / "extra.txt", "not in the backup");
  std::vector<std::string> offered;
  choose_entry(name);
  choose_entry("every thing", &offered);
  answer_box(QMessageBox::Yes);
  press(RESTORE);
  EXPECT_EQ(offered.front(), "every thing");
  EXPECT_NE(std::find(offered.begin(), offered.end(), "Users"), offered.end());
  EXPECT_EQ(tree_listing(store), original);

  // OK at once on each choice: the first backup, then "every thing" of it;
  // the second choice shows its own first entry, not the backup's name.
  write_file(users / "Operator.txt", "changed");
  std::string first, second;
  confirm_shown_entry(&first);
  confirm_shown_entry(&second);
  answer_box(QMessageBox::No);
  press(RESTORE);
  EXPECT_EQ(first, name);
  EXPECT_EQ(second, "every thing");
  EXPECT_EQ(tree_listing(store), original);

  // One file of one folder: that file alone, without a question.
  write_file(users / "Operator.txt", "changed");
  write_file(users / "Engineer.txt", "changed too");
  choose_entry(name);
  choose_entry("Users");
  choose_entry("Operator.txt", &offered);
  press(RESTORE);
  EXPECT_EQ(offered.front(), "every thing");
  EXPECT_EQ(read_file(users / "Operator.txt"), read_file(saved / "Users" / "Operator.txt"));
  EXPECT_EQ(read_file(users / "Engineer.txt"), "changed too");

  // The whole folder without deletion: the backup's files come back and a
  // file the backup does not hold stays.
  write_file(users / "Extra.txt", "mine");
  choose_entry(name);
  choose_entry("Users");
  choose_entry("every thing");
  answer_box(QMessageBox::No);
  press(RESTORE);
  EXPECT_EQ(read_file(users / "Extra.txt"), "mine");
  fs::remove(users / "Extra.txt");
  EXPECT_EQ(tree_listing(store), original);

  // Cancel at the second or the third choice restores nothing.
  write_file(users / "Operator.txt", "changed");
  choose_entry(name);
  choose_entry("");
  press(RESTORE);
  choose_entry(name);
  choose_entry("Users");
  choose_entry("");
  press(RESTORE);
  EXPECT_EQ(read_file(users / "Operator.txt"), "changed");
}

TEST_F(BackupScreen, AFailedRestoreLeavesTheStoreAsItWas) {
  // An installation folder of a long name: the backup's files fit their
  // paths, but not the paths of the copy made beside the store.
  const fs::path moved = top / std::string(200, 'c');
  fs::rename(installation, moved);
  installation = moved;
  store = installation / "APP_DATA";
  fs::current_path(installation / "bin");
  str_set(WORKING_DIRECTORY, (installation / "bin").c_str(), TEXT_SIZE);
  str_adds(BASE_DIRECTORY, WORKING_DIRECTORY, "/..", TEXT_SIZE);
  str_adds(APP_DIRECTORY, BASE_DIRECTORY, "/APP_DATA", TEXT_SIZE);
  fs::create_directories(top / "drive" / "b");
  set_root((top / "drive").string(), "b");
  answer_text("x");
  press(APP_DATA);
  ASSERT_EQ(backups_listed, 1);
  const std::string name = cell(0, 1);
  const fs::path saved = top / "drive" / "b" / name / "APP_DATA";
  const size_t staged = (std::string(APP_DIRECTORY) + ".restore/").size();
  const size_t deep = 900 - staged + 10;
  ASSERT_LT(saved.string().size() + 1 + deep, 890u);
  std::string relative;
  while (relative.size() + 101 < deep) relative += std::string(100, 'd') + "/";
  relative += std::string(deep - relative.size(), 'f');
  write_file(saved / "Users" / relative, "deep");

  write_file(store / "Users" / "Operator.txt", "changed after the backup");
  fs::remove_all(store / "Layouts");
  const auto current = tree_listing(store);
  start_trace();
  choose_entry(name);
  choose_entry("every thing");
  answer_box(QMessageBox::Yes);
  press(RESTORE);
  EXPECT_EQ(tree_listing(store), current);
  EXPECT_FALSE(fs::exists(std::string(APP_DIRECTORY) + ".restore"));
  EXPECT_FALSE(fs::exists(std::string(APP_DIRECTORY) + ".old"));
  const auto lines = trace_lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("Restore Failed ", 0) == 0; }),
            1);
}

// With the backup root set to the installation, "Delete Backup" offers the
// installation's own folders; choosing the store or the working folder
// deletes nothing and says the delete failed.
TEST_F(BackupScreen, DeleteNeverTakesTheRunningInstallationsFolders) {
  const auto before = tree_listing(installation);
  set_root(installation.string(), "");
  const std::vector<std::string> offered = listed();
  EXPECT_NE(std::find(offered.begin(), offered.end(), "APP_DATA"), offered.end());
  start_trace();
  for (const char* chosen : {"APP_DATA", "bin"}) {
    SCOPED_TRACE(chosen);
    choose_entry(chosen);
    press(DELETE);
  }
  EXPECT_EQ(tree_listing(installation), before);
  const auto lines = trace_lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("Delete Failed ", 0) == 0; }),
            2);
}

TEST_F(BackupScreen, FullBackupOtherFilesAndDelete) {
  write_file(top / "elsewhere" / "cell.cfg", "cfg");
  set_application("Backup", (top / "drive").string(),
                  (top / "missing.cfg").string() + ";;" + (top / "elsewhere" / "cell.cfg").string() + ";" +
                      (top / "elsewhere").string() + "/..");
  fs::create_directories(top / "drive" / "backups");
  set_root((top / "drive").string(), "backups");
  answer_text("data");  // within one second, backups of one title share a folder
  press(APP_DATA);
  answer_text("");
  press(FULL);
  ASSERT_EQ(backups_listed, 2);
  std::string full, app;
  for (int r = 1; r <= 2; r++) (cell(2, r) == "full" ? full : app) = cell(0, r);
  ASSERT_FALSE(full.empty());
  ASSERT_FALSE(app.empty());
  const fs::path full_path = top / "drive" / "backups" / full;
  // An empty title ends the name with the seconds.
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(full.back()))) << full;
  EXPECT_EQ(tree_listing(full_path / "APP_DATA"), tree_listing(store));
  EXPECT_TRUE(fs::exists(full_path / "bin" / "zuv.ini"));
  EXPECT_EQ(read_file(full_path / "Other_Files" / "cell.cfg"), "cfg");
  // The missing file is skipped, and a name that would leave the folder is refused.
  EXPECT_EQ(std::distance(fs::directory_iterator(full_path / "Other_Files"), fs::directory_iterator()), 1);

  std::vector<std::string> offered;
  choose_entry(full, &offered);
  press(DELETE);
  EXPECT_EQ(offered.size(), 2u);
  EXPECT_FALSE(fs::exists(full_path));
  EXPECT_EQ(listed(), std::vector<std::string>{app});
  choose_entry("");
  press(DELETE);
  EXPECT_EQ(listed(), std::vector<std::string>{app});
}

// The shipped example application keeps its backups inside the
// installation ("Backup_Drive: .." from the working folder, "Installation:
// backups"): a full backup holds the installation but not the backups in it.
TEST_F(BackupScreen, FullBackupOfTheShippedExampleApplication) {
  std::string installation_value, drive_value;
  for (const std::string& line : read_lines(fs::path(TEST_FIXTURES).parent_path().parent_path() / "demo" /
                                            "Examples" / "Single_Line_Cell" / "Applications" /
                                            "Single_Line_Cell.txt")) {
    auto value = [&](const char* key) {
      std::string v = line.substr(std::strlen(key));
      v.erase(0, v.find_first_not_of(' '));
      return v;
    };
    if (line.rfind("Installation:", 0) == 0) installation_value = value("Installation:");
    if (line.rfind("Backup_Drive:", 0) == 0) drive_value = value("Backup_Drive:");
  }
  ASSERT_EQ(installation_value, "backups");
  ASSERT_EQ(drive_value, "..");
  set_application(installation_value, drive_value, "");
  backup_root[0] = 0;
  write_file(installation / "backups" / "older" / "APP_DATA" / "a.txt", "an older backup");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    answer_text(round == 0 ? "first" : "second");
    press(FULL);
  }
  ASSERT_EQ(backups_listed, 3);
  std::vector<std::string> full;
  for (int r = 1; r <= 3; r++)
    if (cell(0, r) != "older") full.push_back(cell(0, r));
  ASSERT_EQ(full.size(), 2u);
  // The installation as it was, without its backups and the copy list the
  // copy was writing.
  auto installed = [](const fs::path& folder) {
    std::vector<std::string> kept;
    for (const std::string& entry : tree_listing(folder))
      if (entry.rfind("backups/", 0) != 0 && entry.rfind("Other_Files/", 0) != 0 &&
          entry.rfind("bin/copy files.txt", 0) != 0)
        kept.push_back(entry);
    return kept;
  };
  for (const std::string& name : full) {
    SCOPED_TRACE(name);
    const fs::path made = installation / "backups" / name;
    EXPECT_EQ(backup_kind(made.c_str()), "full");
    EXPECT_EQ(installed(made), installed(installation));
    EXPECT_FALSE(fs::exists(made / "backups"));
  }
}

TEST_F(BackupScreen, TheListingAndTheEventsOfThePanel) {
  const fs::path root = top / "drive" / "listing";
  write_file(root / "stray file.txt", "x");
  write_file(root / "only data" / "APP_DATA" / "a.txt", "a");
  write_file(root / "odd case" / "App_Data" / "a.txt", "a");
  write_file(root / "more" / "APP_DATA" / "a.txt", "a");
  write_file(root / "more" / "notes.txt", "n");
  set_root((top / "drive").string(), "listing");
  ASSERT_EQ(std::string(backup_root), root.string());
  save_grab(front->widget(), "backups_screen");
  ASSERT_EQ(backups_listed, 4);
  std::map<std::string, std::string> kinds;
  for (int r = 1; r <= 4; r++) kinds[cell(0, r)] = cell(2, r);
  EXPECT_EQ(kinds, (std::map<std::string, std::string>{
                       {"stray file.txt", "app data"}, {"only data", "app data"}, {"odd case", "app data"}, {"more", "full"}}));
  EXPECT_EQ(cell(0, 5), "");
  EXPECT_EQ(backups_grid()->ColWidths[1], static_cast<int>(backups_grid()->Width * 0.32));
  EXPECT_EQ(backups_grid()->BiDiMode.get(), bdLeftToRight);

  // A root that cannot be listed leaves the header and the count as they were.
  set_root((top / "drive").string(), "nowhere");
  EXPECT_EQ(backups_listed, 4);
  EXPECT_EQ(cell(0, 0), "Name");
  EXPECT_EQ(cell(0, 1), "");

  // Restoring a backup without "APP_DATA" changes nothing.
  set_root((top / "drive").string(), "listing");
  const auto original = tree_listing(store);
  choose_entry("stray file.txt");
  press(RESTORE);
  EXPECT_EQ(tree_listing(store), original);

  sUser event{};
  EXPECT_EQ(backup_grid_event("x", GUI_COLOUR_QUERY, nullptr), 0);
  EXPECT_EQ(backup_grid_event("x", GUI_COLOUR_QUERY, &event), 0xFFFFFF);
  event.group_index = 1;  // a button index of another row does nothing
  event.event_index = DELETE;
  EXPECT_EQ(backup_grid_event("bt_BAK_del_backup", GUI_BUTTON, &event), 0);
  EXPECT_TRUE(fs::exists(root / "more"));
}

TEST_F(BackupScreen, InstallationBackupWritesOverTheSameFolder) {
  struct Case {
    const char* installation;
    const char* drive;
    const char* root;
  } cases[] = {
      {"", "", "f/Backup"},
      {"Cell", "/mnt/usb", "/mnt/usb/Cell"},
      {"  ", "/mnt/usb/", "/mnt/usb/Backup"},
  };
  for (const Case& c : cases) {
    set_application(c.installation, c.drive, "");
    EXPECT_EQ(std::string(make_backup_root(0)), c.root);
    EXPECT_EQ(std::string(make_backup_root(1)), std::string(c.root) + "/");
  }
  set_application("inst_backups", (top / "drive").string(), "");
  backup_installation();
  const fs::path copy = top / "drive" / "inst_backups" / "Installation";
  EXPECT_EQ(tree_listing(copy / "APP_DATA"), tree_listing(store));
  write_file(copy / "only in the old copy.txt", "old");
  fs::remove(store / "Layouts" / "Full_Screen.txt");
  backup_installation();
  EXPECT_TRUE(fs::exists(copy / "only in the old copy.txt"));
  EXPECT_TRUE(fs::exists(copy / "APP_DATA" / "Layouts" / "Full_Screen.txt"));

  // Without "Set Backup Dir" the backups go to the installation-backup root.
  backup_root[0] = 0;
  answer_text("first");
  backup_app_data();
  EXPECT_EQ(std::string(backup_root), (top / "drive" / "inst_backups").string());
  int dated = 0;
  for (const auto& e : fs::directory_iterator(top / "drive" / "inst_backups"))
    dated += e.path().filename().string().find(" first") != std::string::npos;
  EXPECT_EQ(dated, 1);
}

TEST(BackupMenu, TheItemsOfTheCategoryAndTheirFunctions) {
  // The menu's list holds only what this registration adds: a start before
  // registered the same items.
  while (num_in_buffer(&buf_Integration_Functions) > 0) get_from_buffer(&buf_Integration_Functions);
  development_backup();
  struct Item {
    const char* caption;
    int (*function)();
  } expected[] = {{"Test Copy", backup_test_copy},
                  {"Backup App_Dir", backup_app_data},
                  {"Backup Installation", backup_installation},
                  {"Backups", open_backups_tab}};
  std::vector<const sMenu_Function_Item*> items;
  for (int i = 0; i < num_in_buffer(&buf_Integration_Functions); i++) {
    auto* item = static_cast<const sMenu_Function_Item*>(position_in_buffer(&buf_Integration_Functions, i));
    if (item->category && std::string(item->category) == "MGRP_BACKUP") items.push_back(item);
  }
  ASSERT_EQ(items.size(), 4u);
  for (size_t i = 0; i < items.size(); i++) {
    EXPECT_STREQ(items[i]->caption, expected[i].caption);
    EXPECT_EQ(items[i]->function, expected[i].function);
  }
}
