// The listing of a group's folder: its entries read once from the folder's
// descriptor, the store's item files among them, and the sub-folders of a
// group that keeps them, listed behind their files.
#include "app/store/group_listing.h"

#include "app/store/group_loader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <vector>

#include "app/store/store_entries.h"
#include "app/store/store_groups.h"
#include "shared/file_tests.h"
#include "shared/library_trace.h"
#include "shared/text_utils.h"

bool is_item_file_name(const char* name) {
  return belongs_to_store(name) && strcasestr(name, ".txt") != nullptr;
}

namespace {

// Each entry of the open folder, in the system's order, to each(name, type)
// (the type DT_UNKNOWN where the file system does not tell it). The entries
// are read from the folder's descriptor, which the loader also opens the
// folder's files by (a stream of its own would open the folder again).
template <class Each>
void for_each_entry(int folder_fd, Each each) {
  alignas(struct dirent64) char buffer[32 * 1024];
  for (;;) {
    const ssize_t n = getdents64(folder_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(buffer + at);
      each(e->d_name, e->d_type);
      at += e->d_reclen;
    }
  }
}

}  // namespace

namespace group_loading {

int open_folder(const char* path) { return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

void list_found_folder(sAny_Group* group, const std::string& found, const char* sub_folder,
                       int folder_fd) {
  std::string base = found;
  if (sub_folder != nullptr && sub_folder[0] != 0) base = base + "/" + sub_folder;
  const int fd = folder_fd >= 0 ? folder_fd : open_folder(base.c_str());
  if (fd < 0) return;
  const char* sub = sub_folder ? sub_folder : "";
  // Files are listed as they are read; sub-folders after them.
  auto add_file = [&](const char* name) {
    add_listing_entry(0, sub, name);
    if (sub[0]) dll_trace_text("#%#The Folder", sub);
  };
  std::vector<std::string> folders;
  for_each_entry(fd, [&](const char* name, unsigned char type) {
    // Only the store's entries (see store_entries.h).
    if (!belongs_to_store(name)) return;
    // An entry that cannot even be examined is listed as a file, so that
    // loading reports it instead of passing over it.
    // A plain file needs no further look; links and folders are examined.
    if (type == DT_REG) {
      if (is_item_file_name(name)) add_file(name);
      return;
    }
    struct stat st {};
    const bool examined = fstatat(fd, name, &st, 0) == 0;
    if ((!examined || S_ISREG(st.st_mode)) && is_item_file_name(name)) add_file(name);
    if (!examined) return;
    // A folder that is read-only is skipped, as one with any other mark is.
    if (S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR)) folders.push_back(name);
  });
  if (fd != folder_fd) close(fd);
  if (!(group->flags & GROUP_SUB_FOLDERS)) return;
  for (const std::string& name : folders) {
    const std::string relative = sub[0] ? std::string(sub) + "/" + name : name;
    dll_trace_text("#%#$ SUB DIR", name.c_str());
    list_found_folder(group, found, relative.c_str());
    add_listing_entry(1, relative.c_str(), "");
    dll_trace_text("#%#The Folder", relative.c_str());
    dll_trace_text("#%#$ Folder", name.c_str());
  }
}

std::string found_folder(const char* folder) {
  char found[2 * ITEM_TEXT_SIZE];
  existing_path(folder, found, sizeof found);
  return found;
}

void join_path(char* path, size_t size, std::initializer_list<std::string_view> parts) {
  size_t used = 0;
  bool first = true;
  for (std::string_view part : parts) {
    if (!first && used + 1 < size) path[used++] = '/';
    first = false;
    const size_t n = std::min(part.size(), size - 1 - used);
    std::memcpy(path + used, part.data(), n);
    used += n;
  }
  path[used] = 0;
}

void entry_relative_name(const sFolder_Entry& entry, char* relative, size_t size) {
  if (entry.folder[0])
    join_path(relative, size, {entry.folder, entry.file_name});
  else
    join_path(relative, size, {entry.file_name});
}

void listed_entry(int i, sFolder_Entry* entry) {
  if (i < 0 || i >= num_in_buffer(&folder_listing)) return;
  const char* folder = nullptr;
  const char* file_name = nullptr;
  listing_entry_texts(i, &entry->is_folder, &folder, &file_name);
  str_set(entry->folder, folder, LISTING_TEXT_SIZE);
  str_set(entry->file_name, file_name, LISTING_TEXT_SIZE);
}

}  // namespace group_loading

void list_group_files(sAny_Group* group, const char* folder, const char* sub_folder) {
  group_loading::list_found_folder(group, group_loading::found_folder(folder), sub_folder);
}
