/*
 * Copies files and folder trees in binary through C streams and steps through the matching files
 * of a folder. The single-file copies end in make_copy_file, which shares its block loop with
 * add_file; the folder copies join names onto both folders and recurse one level at a time. Folder
 * contents are read whole and sorted before use. The stepping keeps its list and position in
 * variables of this file, so one listing exists at a time and a start with next 0 must come before
 * the further calls.
 */
#include "shared/file_copy.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "shared/host_callbacks.h"
#include "shared/library_trace.h"
#include "shared/text_utils.h"

char BASE_DIRECTORY[900];

namespace {

std::string join(const char* folder, const char* name) {
  return std::string(folder ? folder : "") + "/" + (name ? name : "");
}

// Device and inode together identify a file, so two spellings of a path or two hard links to one
// file compare equal.
bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Copies the rest of the open source into the open destination; false on
// a read or a write error.
bool copy_bytes(FILE* from, FILE* to) {
  char buffer[65536];
  size_t n;
  // A short block is still written in full: 70000 bytes go as 65536 and then 4464, and the
  // following read of 0 ends the loop.
  while ((n = std::fread(buffer, 1, sizeof buffer, from)) > 0)
    if (std::fwrite(buffer, 1, n, to) != n) return false;
  // A read of 0 bytes means either the end or an error; only ferror tells them apart.
  return !std::ferror(from);
}

std::vector<std::string> entries_of(const char* folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder);
  if (dir == nullptr) return names;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  // readdir promises no order; sorting by byte value makes copies and listings repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// The one folder listing of get_a_file_fn.
std::vector<std::string> listing;
size_t listing_next = 0;
std::string listing_result;

}  // namespace

int make_copy_file(const char* destination, const char* source) {
  if (destination == nullptr || source == nullptr) return -1;
  FILE* from = std::fopen(source, "rb");
  if (from == nullptr) {
    dll_warn("Couldnt find File ", source);
    return -1;
  }
  // Copying a file onto itself would truncate it before it is read.
  struct stat s {}, d {};
  // A destination that does not exist yet fails stat, and the copy goes ahead.
  if (fstat(fileno(from), &s) == 0 && stat(destination, &d) == 0 && same_file(s, d)) {
    std::fclose(from);
    return 0;
  }
  FILE* to = std::fopen(destination, "wb");
  if (to == nullptr) {
    dll_warn("Couldnt Open Write File ", destination);
    std::fclose(from);
    return -1;
  }
  const bool copied = copy_bytes(from, to);
  std::fclose(from);
  // Closing writes out what the stream still buffers, so a full disk may show up only here.
  const bool closed = std::fclose(to) == 0;
  if (!copied || !closed) {
    dll_warn("Couldnt Write File ", destination);
    return -1;
  }
  return 0;
}

int copy_file_to_Diff_Dir(const char* name, const char* source_folder,
                          const char* destination_folder) {
  return make_copy_file(join(destination_folder, name).c_str(), join(source_folder, name).c_str());
}

int copy_file_to_Diff_Dir_And_File(const char* source_folder, const char* source_name,
                                   const char* destination_folder, const char* destination_name) {
  return make_copy_file(join(destination_folder, destination_name).c_str(),
                        join(source_folder, source_name).c_str());
}

int add_file(FILE* destination, const char* path) {
  if (destination == nullptr || path == nullptr) return -1;
  FILE* from = std::fopen(path, "rb");
  if (from == nullptr) {
    dll_warn("Couldnt find File ", path);
    return -1;
  }
  const bool copied = copy_bytes(from, destination);
  std::fclose(from);
  // The destination stays open and belongs to the caller; the flush brings out write errors now
  // instead of at a later close.
  if (!copied || std::fflush(destination) != 0) {
    dll_warn("Couldnt Write File ", path);
    return -1;
  }
  return 0;
}

int copy_absolute_directory_from_to(const char* source, const char* destination) {
  return copy_directory_kept_from_to(source, destination, nullptr);
}

int copy_directory_kept_from_to(const char* source, const char* destination, bool (*keep)(const char* name)) {
  if (source == nullptr || destination == nullptr) return 1;
  dll_trace_text("Copying From", source);
  dll_trace_text("Copying To", destination);
  // An existing folder just makes this call fail and is then filled. It has to precede the stat
  // below, which needs the folder to be there.
  mkdir(destination, 0777);
  dll_trace_text("Looking", join(source, "*.*").c_str());
  struct stat target {};
  const bool have_target = stat(destination, &target) == 0;
  const std::vector<std::string> names = entries_of(source);
  for (const std::string& name : names) {
    struct stat st {};
    if (keep != nullptr && !keep(name.c_str())) continue;
    // stat follows links, so a link to a plain file is copied as that file's contents.
    if (stat(join(source, name.c_str()).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // The result is dropped: a file that fails gives its warning and the rest are still copied.
    copy_file_to_Diff_Dir(name.c_str(), source, destination);
  }
  for (const std::string& name : names) {
    // A given keep decides alone, even for names beginning with a dot; without one, dot folders
    // are skipped although dot files were copied above.
    if (keep != nullptr ? !keep(name.c_str()) : name[0] == '.') continue;
    const std::string from = join(source, name.c_str());
    struct stat st {};
    // lstat does not follow links, so a link back to a parent folder cannot make the recursion
    // endless.
    if (lstat(from.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    // A destination inside the source is not copied into itself.
    if (have_target && same_file(st, target)) continue;
    const std::string to = join(destination, name.c_str());
    dll_trace_text("UNDER From", from.c_str());
    dll_trace_text("Under To", to.c_str());
    copy_directory_kept_from_to(from.c_str(), to.c_str(), keep);
  }
  return 1;
}

int copy_relative_directory_from_to(const char* source, const char* destination) {
  return copy_absolute_directory_from_to(join(BASE_DIRECTORY, source).c_str(),
                                         join(BASE_DIRECTORY, destination).c_str());
}

char* get_a_file_fn(const char* folder, const char* pattern, int next) {
  if (next == 0) {
    listing.clear();
    listing_next = 0;
    if (folder == nullptr) return nullptr;
    // "*.*" means every name, as on the original system.
    const bool every = pattern == nullptr || std::string_view(pattern) == "*.*";
    const std::string wanted(every ? "*" : pattern);
    std::string escaped;
    for (char c : wanted) {
      // Brackets and backslashes are special to fnmatch; escaped, they match themselves, so
      // a[1]*.txt becomes a\[1\]*.txt and finds a[1]b.txt.
      if (c == '[' || c == ']' || c == '\\') escaped += '\\';
      escaped += c;
    }
    for (const std::string& name : entries_of(folder)) {
      struct stat st {};
      if (fnmatch(escaped.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
      if (stat(join(folder, name.c_str()).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      listing.push_back(join(folder, name.c_str()));
    }
  }
  // With two matches the calls return entries 0 and 1, then the position 2 reaches the size and
  // gives null; the cleared list keeps giving null until a new start.
  if (listing_next >= listing.size()) {
    listing.clear();
    listing_next = 0;
    return nullptr;
  }
  // The copy keeps the returned text alive when the list is cleared; the next successful call
  // overwrites it.
  listing_result = listing[listing_next++];
  return listing_result.data();
}
