// Backups of the configuration store.
#include "app/store/backups.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "app/shell/main_loop.h"
#include "app/store/folder_tree.h"
#include "app/store/item_lookup.h"
#include "app/store/store_entries.h"
#include "shared/file_copy.h"
#include "shared/folders.h"
#include "shared/library_trace.h"

namespace {

const char* const month_tags[12] = {"January", "Febuary", "March",     "April",   "May",      "June",
                                    "July",    "August",  "September", "October", "November", "December"};

std::string without_trailing(std::string text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
  return text;
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string clean_backup_title(const std::string& title) {
  std::string out = title;
  for (char& c : out)
    if (strchr("#%&*/:<>?\\{|}", c) && c != '\0') c = ' ';
  return without_trailing(out);
}

std::string dated_backup_folder(const std::string& root, const std::string& title, const std::tm& t) {
  char text[900];
  snprintf(text, sizeof text, "%s/%d %s %d_%d %d %d %s", root.c_str(), t.tm_year + 1900, month_tags[t.tm_mon % 12],
           t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, clean_backup_title(title).c_str());
  return without_trailing(text);
}

std::string backup_kind(const char* path) {
  DIR* dir = opendir(path);
  if (!dir) return "app data";
  std::string kind = "app data";
  while (dirent* e = readdir(dir)) {
    const char* n = e->d_name;
    if (belongs_to_store(n) && strcmp(n, "App_Data") && strcmp(n, "APP_DATA")) {
      kind = "full";
      break;
    }
  }
  closedir(dir);
  return kind;
}

std::string backup_date_text(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) return "";
  std::tm t{};
  gmtime_r(&st.st_mtime, &t);
  return std::to_string(t.tm_year + 1900) + " " + month_tags[t.tm_mon] + " " + std::to_string(t.tm_mday);
}

std::string backup_store(const std::string& root, const std::string& title, const char* store) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string folder = dated_backup_folder(root, title, local);
  mkdir(folder.c_str(), 0777);
  if (copy_tree_logged(store, (folder + "/APP_DATA").c_str(), nullptr) != 0) {
    drop_stopped_backup(folder);
    return "";
  }
  return folder;
}

bool drop_stopped_backup(const std::string& folder) {
  if (!stop_signal_seen()) return false;
  dll_trace_text("Stopped Backup Deleted", folder.c_str());
  delete_tree(folder.c_str());
  return true;
}

int restore_folder(const std::string& source, const std::string& target, bool delete_first) {
  struct stat st;
  if (stat(source.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  // Copied over the store, each file is replaced whole or not at all.
  if (!delete_first) return copy_tree_replacing(source.c_str(), target.c_str()) == 0 ? 0 : -1;
  const std::string staged = target + ".restore", old = target + ".old";
  delete_tree(staged.c_str());
  if (copy_tree_logged(source.c_str(), staged.c_str(), nullptr) != 0) {
    delete_tree(staged.c_str());
    return -1;
  }
  // Only now is the current folder given up: moved aside, replaced, removed.
  delete_tree(old.c_str());
  if (exists(target) && rename(target.c_str(), old.c_str()) != 0) {
    delete_tree(staged.c_str());
    return -1;
  }
  if (rename(staged.c_str(), target.c_str()) != 0) {
    rename(old.c_str(), target.c_str());
    return -1;
  }
  delete_tree(old.c_str());
  return 0;
}

int restore_file(const std::string& source_folder, const std::string& target_folder, const std::string& name) {
  if (!is_safe_item_name(name.c_str())) return -1;
  // The store's file is replaced whole or not at all, as the item writer
  // replaces it: copied over in place, a disk that filled part-way would
  // leave it cut short.
  return replace_with_copy(source_folder + "/" + name, target_folder, target_folder + "/" + name);
}

int delete_backup_named(const std::string& root, const std::string& name) {
  if (!is_safe_item_name(name.c_str())) return -1;
  const std::string path = root + "/" + name;
  // A backup root set to the installation or to the store offers their own
  // folders as backups: what the program runs from is never deleted so.
  const bool running = path_lies_inside(APP_DIRECTORY, path.c_str()) ||
                       path_lies_inside(path.c_str(), APP_DIRECTORY) ||
                       path_lies_inside(BASE_DIRECTORY, path.c_str()) ||
                       path_lies_inside(WORKING_DIRECTORY, path.c_str());
  if (running) {
    dll_trace_text("Delete Refused - Running Installation", path.c_str());
    return -1;
  }
  return delete_tree(path.c_str());
}
