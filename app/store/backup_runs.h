// The three kinds of backups the engineer makes: the configuration store
// ("APP_DATA") or the whole installation with the application's
// "Other_Files:" into a dated folder under the backup root, and the
// installation into the fixed folder "Installation" of the installation-backup
// root. A drive of the cell PC is a folder here: "<drive>:\<folder>" becomes
// "<drive>/<folder>", relative to the working folder unless it is absolute.
#pragma once

#include <string>

constexpr int BACKUP_ROOT_SIZE = 500;

// The parent of the dated backup folders; empty until it is set or first used.
extern char backup_root[BACKUP_ROOT_SIZE];

// "<drive>/<folder>"; an empty part is left out with its separator.
std::string drive_folder(const char* drive, const char* folder);
// The installation-backup root from the application item's "Backup_Drive:"
// (else "f") and "Installation:" (else "Backup"), with a trailing "/" when
// the flag is set. A static text, valid until the next call.
char* make_backup_root(int separator);
// Creates the installation-backup root (one level; a failure, an existing
// folder say, is ignored) and returns it without separator.
char* ensure_backup_root();
// backup_root, first set to the installation-backup root (created) when it is empty.
const char* current_backup_root();

// A full backup without questions: the base folder into the dated folder, then
// the files of the ";"-separated list into its "Other_Files". The dated folder,
// or "" when the copy of the base folder failed.
std::string backup_full_into(const std::string& root, const std::string& title, const char* base,
                             const char* other_files);
// Copies each file of the list into folder under its file name; the number
// that could not be copied (each shows the copy's warning).
int copy_other_files(const std::string& folder, const char* other_files);

// Menu functions and buttons; each asks for a title first (Cancel keeps the
// title empty and the backup is made all the same) and answers 0.
int backup_app_data();
int backup_full();
int backup_installation();
// A developer's test: the folder "Test_Copy" of drive c onto drive f.
int backup_test_copy();
