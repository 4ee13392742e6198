// Backups of the configuration store: dated backup folders under a backup
// root, their kind and date, restoring them whole or in part, deleting them.
#pragma once

#include <ctime>
#include <string>

// The title typed for a backup with "#%&*/:<>?\{|}" made blanks and the
// trailing blanks and control characters removed.
std::string clean_backup_title(const std::string& title);
// "<root>/<year> <month> <day>_<hour> <minute> <second> <title>", trailing
// blanks removed; the month is the English tag ("Febuary" spelled so).
std::string dated_backup_folder(const std::string& root, const std::string& title, const std::tm& local);

// "full" when the folder holds anything other than "App_Data"/"APP_DATA", else "app data".
std::string backup_kind(const char* path);
// "<year> <month> <day>" of the path's last change, in UTC.
std::string backup_date_text(const char* path);

// Copies the store folder into "<dated folder>/APP_DATA"; the dated folder's
// path, or "" when the copy failed.
std::string backup_store(const std::string& root, const std::string& title, const char* store);
// A dated backup whose copy a stop signal cut short is deleted whole: only
// part of the store, it would be offered to a restore as a backup. True when
// it was such a backup.
bool drop_stopped_backup(const std::string& folder);

// Restores a whole backed-up folder onto target. With delete_first the
// backup is first copied beside target, and only when that copy is complete
// does it replace target, so a failed restore leaves the current folder as it
// was; without, the backup is copied over target, which keeps the files the
// backup does not hold. 0, or -1 on failure.
int restore_folder(const std::string& source, const std::string& target, bool delete_first);
// Restores one file of a backed-up folder; 0 or -1. A name that would leave
// its folder is refused.
int restore_file(const std::string& source_folder, const std::string& target_folder, const std::string& name);
// Deletes the backup of that name under root; -1 for a name that would leave root.
int delete_backup_named(const std::string& root, const std::string& name);
