// Making backups: the store, the whole installation, the installation folder.
#include "app/store/backup_runs.h"

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "app/shell/dialogs.h"
#include "app/shell/message_line.h"
#include "app/shell/trace_format.h"
#include "app/store/backups.h"
#include "app/store/folder_tree.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/file_copy.h"
#include "shared/folders.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"

// Backs up the store, the whole base folder into a dated folder, or the base folder into one fixed
// folder. Apart from the test copy, the destination is a root joined from two fields of
// Plint_Setup_Application. The dated backups keep that root in backup_root once it is filled, so a
// later change of the fields does not move them, while backup_installation works it out afresh.
// The menu-style functions at the end return 0 whatever happens; failures of the three real
// backups go to the trace and the message line.
char backup_root[BACKUP_ROOT_SIZE];

namespace {

constexpr int INSTALLATION_SLOT = 0, BACKUP_DRIVE_SLOT = 1, OTHER_FILES_SLOT = 2;
constexpr int OTHER_FILE_PATH = 500;  // an entry and its destination hold at most 499 characters

std::string application_value(int slot, const char* when_empty) {
  std::string value = item_field_value(&Plint_Setup_Application, slot);
  while (!value.empty() && static_cast<unsigned char>(value.back()) <= ' ') value.pop_back();
  return value.empty() ? when_empty : value;
}

// The title of a dated backup, asked of the engineer; Cancel leaves it empty.
std::string ask_backup_title() {
  char title[TEXT_SIZE] = "";
  ask_text("add title to backup", nullptr, nullptr, title, 500, 0);
  return title;
}

void report_failed_backup(const std::string& where) {
  trace_pair("Backup Failed", where.c_str());
  std::string text = "Backup Failed " + where;
  flash_message(text.c_str());
}

}  // namespace

// Adds a slash only between two non-empty parts: "f" and "Backup" give f/Backup, and an empty
// drive gives plain Backup rather than a path from the file system's root.
std::string drive_folder(const char* drive, const char* folder) {
  std::string d = drive ? drive : "", f = folder ? folder : "";
  if (d.empty()) return f;
  if (f.empty()) return d;
  return d.back() == '/' ? d + f : d + "/" + f;
}

char* make_backup_root(int separator) {
  // Shared by all calls: the next call overwrites the returned text, so callers copy it if they
  // need it longer.
  static char root[TEXT_SIZE];
  std::string path = drive_folder(application_value(BACKUP_DRIVE_SLOT, "f").c_str(),
                                  application_value(INSTALLATION_SLOT, "Backup").c_str());
  if (separator) path += "/";
  str_set(root, path.c_str(), sizeof root);
  return root;
}

char* ensure_backup_root() {
  char* root = make_backup_root(0);
  // The result is not checked because the folder usually exists already. mkdir makes only the last
  // level, so the drive part must be there.
  mkdir(root, 0777);
  return root;
}

const char* current_backup_root() {
  if (backup_root[0] == 0) str_set(backup_root, ensure_backup_root(), sizeof backup_root);
  return backup_root;
}

int copy_other_files(const std::string& folder, const char* other_files) {
  breakpars(other_files ? other_files : "", ';');
  // breakpars' words are overwritten by the next split: take them first.
  std::vector<std::string> entries(pars, pars + npari);
  int failed = 0;
  for (const std::string& entry : entries) {
    trace_pair(entry.c_str(), "");
    // Both kinds of slash count as separators: /data/a.txt is stored as a.txt directly in folder,
    // so entries with equal names share one destination.
    const size_t cut = entry.find_last_of("/\\");
    const std::string name = cut == std::string::npos ? entry : entry.substr(cut + 1);
    const std::string to = folder + "/" + name;
    // A name such as ".." would write outside "Other_Files".
    if (entry.size() >= OTHER_FILE_PATH || to.size() >= OTHER_FILE_PATH ||
        !is_safe_item_name(name.c_str())) {
      trace_pair("Other File Refused", entry.c_str());
      failed++;
      continue;
    }
    // The destination comes first. A failed copy is only counted, and the remaining entries are
    // still tried.
    if (make_copy_file(to.c_str(), entry.c_str()) != 0) failed++;
  }
  return failed;
}

std::string backup_full_into(const std::string& root, const std::string& title, const char* base,
                             const char* other_files) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string folder = dated_backup_folder(root, title, local);
  mkdir(folder.c_str(), 0777);
  // The root may lie inside the installation ("Backup_Drive: .."): the
  // backups already there are not copied into the new one.
  const bool copied = copy_tree_leaving_out(base, folder.c_str(), root.c_str()) == 0;
  // When the copy failed but the stopped backup was not dropped, the other files are still added
  // to what is there; the result is empty all the same.
  if (!copied && drop_stopped_backup(folder)) return "";
  const std::string others = folder + "/Other_Files";
  mkdir(others.c_str(), 0777);
  copy_other_files(others, other_files);
  return copied ? folder : "";
}

int backup_app_data() {
  const std::string title = ask_backup_title();
  const std::string root = current_backup_root();
  // An empty result from backup_store means failure. An empty title does not stop the backup.
  if (backup_store(root, title, APP_DIRECTORY).empty()) report_failed_backup(root);
  return 0;
}

int backup_full() {
  const std::string title = ask_backup_title();
  const std::string root = current_backup_root();
  if (backup_full_into(root, title, BASE_DIRECTORY, item_field_value(&Plint_Setup_Application, OTHER_FILES_SLOT))
          .empty())
    report_failed_backup(root);
  return 0;
}

int backup_installation() {
  // The name carries no date, so each run copies into the same folder.
  const std::string root = ensure_backup_root(), destination = root + "/Installation";
  if (copy_tree_leaving_out(BASE_DIRECTORY, destination.c_str(), root.c_str()) != 0)
    report_failed_backup(destination);
  return 0;
}

int backup_test_copy() {
  // The drive letters are ordinary folder names here, giving c/Test_Copy and f/Test_Copy relative
  // to the current folder.
  const std::string from = drive_folder("c", "Test_Copy"), to = drive_folder("f", "Test_Copy");
  copy_tree_logged(from.c_str(), to.c_str(), nullptr);
  return 0;
}
