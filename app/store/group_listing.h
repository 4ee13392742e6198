// The listing of a group's folder as the loader reads it: the folder
// opened once, its item files and sub-folders, and the texts and paths of a
// listed entry.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/store/folder_listing.h"
#include "shared/store_item.h"
#include "shared/variables.h"

namespace group_loading {

// The folder opened for reading its entries and its files by; -1 when it
// cannot be opened.
int open_folder(const char* path);

// The group folder's name as it exists: the store was written on a file
// system that ignores case.
std::string found_folder(const char* folder);

// list_group_files on the folder as it exists (found: its name in the case
// of the file system); folder_fd: the folder opened, or -1 to open it here.
void list_found_folder(sAny_Group* group, const std::string& found, const char* sub_folder,
                       int folder_fd = -1);

// The parts joined by "/" into path, cut to its size as snprintf cuts.
void join_path(char* path, size_t size, std::initializer_list<std::string_view> parts);

// The entry's path relative to the group's folder ("folder/file" or
// "file"), cut to size.
void entry_relative_name(const sFolder_Entry& entry, char* relative, size_t size);

// The kind and texts of the listing's entry i.
void listed_entry(int i, sFolder_Entry* entry);

}  // namespace group_loading
