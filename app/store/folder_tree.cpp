// Folder tree copy and delete.
#include "app/store/folder_tree.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "app/shell/main_loop.h"
#include "app/shell/message_boxes.h"
#include "app/store/store_entries.h"
#include "shared/file_copy.h"
#include "shared/host_callbacks.h"
#include "shared/item_file.h"
#include "shared/library_trace.h"

namespace {

constexpr int PATH_SIZE = 900;

// folder + "/" + name into out; false when the result would not fit. A folder
// that already ends in "/" is used unchanged.
bool join_path(char* out, const char* folder, const char* name) {
  size_t n = strlen(folder);
  const char* sep = (n > 0 && folder[n - 1] == '/') ? "" : "/";
  int written = snprintf(out, PATH_SIZE, "%s%s%s", folder, sep, name);
  return written >= 0 && written < PATH_SIZE;
}


enum class Kind { folder, file, link, other };

Kind kind_of(const char* path) {
  struct stat st;
  if (lstat(path, &st) != 0) return Kind::other;
  if (S_ISLNK(st.st_mode)) return Kind::link;
  if (S_ISDIR(st.st_mode)) return Kind::folder;
  if (S_ISREG(st.st_mode)) return Kind::file;
  return Kind::other;
}

bool is_regular_file(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

__attribute__((format(printf, 2, 3))) void list_line(FILE* list, const char* format, ...) {
  if (!list) return;
  va_list args;
  va_start(args, format);
  vfprintf(list, format, args);
  va_end(args);
}

// The folder the copy under way leaves out, resolved; empty for none.
char left_out_folder[PATH_MAX] = "";

bool is_left_out(const char* path) {
  char real[PATH_MAX];
  return left_out_folder[0] && realpath(path, real) && strcmp(real, left_out_folder) == 0;
}

// Whether the copy under way puts its files in place with replace_file.
bool replacing_files = false;

int stop(FILE* list, int top_level, int result) {
  if (top_level) hide_msg();
  if (list) fclose(list);
  return result;
}

}  // namespace

bool path_lies_inside(const char* inner, const char* outer) {
  char a[PATH_MAX], b[PATH_MAX];
  if (!realpath(inner, a) || !realpath(outer, b)) return false;
  size_t n = strlen(b);
  return strncmp(a, b, n) == 0 && (a[n] == '\0' || a[n] == '/' || (n == 1 && b[0] == '/'));
}

int copy_tree_logged(const char* source_root, const char* destination_root, const char* sub_path) {
  if (!source_root || !destination_root) return 1;
  FILE* list = fopen(COPY_LIST_FILE, "a");
  const int top_level = sub_path == nullptr;
  char source[PATH_SIZE], destination[PATH_SIZE];
  if (top_level) {
    show_msg("Backing Up ", source_root, destination_root, 1);
    struct stat st;
    if (stat(destination_root, &st) != 0) {
      dll_trace_text("Making Dir", destination_root);
      list_line(list, "Making Dir %s\n", destination_root);
      dll_trace_int("MakeDir Succ", mkdir(destination_root, 0777) == 0 ? 0 : -1);
    }
    if (strlen(source_root) >= PATH_SIZE || strlen(destination_root) >= PATH_SIZE) {
      dll_trace_text("Path too long", source_root);
      return stop(list, top_level, 1);
    }
    snprintf(source, sizeof source, "%s", source_root);
    snprintf(destination, sizeof destination, "%s", destination_root);
    // A copy into its own source would meet itself on the way down, unless
    // the part it goes to is left out.
    if (path_lies_inside(destination, source) &&
        !(left_out_folder[0] && path_lies_inside(destination, left_out_folder))) {
      dll_trace_text("Copy into its own source refused", destination);
      return stop(list, top_level, 1);
    }
  } else if (!join_path(source, source_root, sub_path) ||
             !join_path(destination, destination_root, sub_path)) {
    dll_trace_text("Path too long", sub_path);
    return stop(list, top_level, 1);
  }

  DIR* dir = opendir(source);
  if (!dir) return stop(list, top_level, 0);
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (!belongs_to_store(name)) continue;
    // A stop signal ends the copy between two files: the program is ending.
    if (stop_signal_seen()) {
      dll_trace_text("Copy Stopped", source);
      closedir(dir);
      return stop(list, top_level, 1);
    }
    dll_trace_text("Fname", name);
    char from[PATH_SIZE], to[PATH_SIZE], deeper[PATH_SIZE];
    bool fits = join_path(from, source, name) && join_path(to, destination, name) &&
                (top_level ? snprintf(deeper, sizeof deeper, "%s", name) < PATH_SIZE
                           : join_path(deeper, sub_path, name));
    if (!fits) {
      dll_trace_text("Path too long", name);
      closedir(dir);
      return stop(list, top_level, 1);
    }
    Kind kind = kind_of(from);
    if (kind == Kind::folder && is_left_out(from)) {
      dll_trace_text("Left Out", from);
      continue;
    }
    if (kind == Kind::folder) {
      dll_trace_text("Making Dir", to);
      list_line(list, "Making Dir %s\n", to);
      mkdir(to, 0777);  // an existing folder is fine; a missing one fails at its first file
      show_msg("Directory ", to, nullptr, 1);
      if (list) fflush(list);  // the nested call appends its own lines in between
      if (copy_tree_logged(source_root, destination_root, deeper) == 1) {
        list_line(list, "Directory  %s\n", to);
        closedir(dir);
        if (list) fclose(list);
        return 1;
      }
    } else if (kind == Kind::file || (kind == Kind::link && is_regular_file(from))) {
      // The copy holds the tick; the plant's data is taken meanwhile.
      keep_plant_data_going();
      int failed = (replacing_files ? replace_with_copy(from, destination, to) : make_copy_file(to, from)) != 0;
      list_line(list, "File copied new_file_or_dir: %s   old_file_or_dir: %s\n", to, from);
      if (failed) {
        closedir(dir);
        hide_msg();
        if (list) fclose(list);
        return 1;
      }
    }
  }
  closedir(dir);
  return stop(list, top_level, 0);
}

int copy_tree_leaving_out(const char* source_root, const char* destination_root, const char* left_out) {
  left_out_folder[0] = 0;
  if (left_out && !realpath(left_out, left_out_folder)) left_out_folder[0] = 0;
  const int result = copy_tree_logged(source_root, destination_root, nullptr);
  left_out_folder[0] = 0;
  return result;
}

int copy_tree_replacing(const char* source_root, const char* destination_root) {
  replacing_files = true;
  const int result = copy_tree_logged(source_root, destination_root, nullptr);
  replacing_files = false;
  return result;
}

int replace_with_copy(const std::string& source, const std::string& folder, const std::string& target) {
  std::ifstream in(source, std::ios::binary);
  const std::string text = in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
  if (!in.is_open() || in.bad()) {
    dll_warn("Couldnt find File ", source.c_str());
    return -1;
  }
  if (replace_file(folder, target, text) != 1) {
    dll_warn("Couldnt Write File ", target.c_str());
    return -1;
  }
  return 0;
}

int delete_tree(const char* path) {
  if (!path || !*path || strlen(path) >= PATH_SIZE) return -1;
  int result = 0;
  if (kind_of(path) == Kind::link) {
    // A link given as the tree is removed itself; what it points at stays.
    dll_trace_text("Deleting File", path);
    return unlink(path) == 0 ? 0 : -1;
  }
  if (DIR* dir = opendir(path)) {
    while (dirent* entry = readdir(dir)) {
      const char* name = entry->d_name;
      // Everything goes, the item writer's temporary files too.
      if (store_entry_of(name) == Store_Entry::none) continue;
      char full[PATH_SIZE];
      if (!join_path(full, path, name)) {
        result = -1;
        continue;
      }
      if (kind_of(full) == Kind::folder) {
        dll_trace_text("Deleting Dir", full);
        if (delete_tree(full) != 0) result = -1;
      } else {
        // The delete of a restore holds the tick as a copy does.
        keep_plant_data_going();
        // Files and links alike: unlink never follows a link.
        dll_trace_text("Deleting File", full);
        if (unlink(full) != 0) result = -1;
      }
    }
    closedir(dir);
  }
  dll_trace_text("Removing Directory", path);
  if (rmdir(path) != 0) {
    dll_trace_int("Remove Dir Err", -1);
    return -1;
  }
  return result;
}
