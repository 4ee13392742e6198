// Copying and deleting whole folder trees, as the backups use them. Both walks
// see folders and plain files only. The copy takes the entries that belong
// to the store (store_entries.h: names beginning with "." too, the item
// writer's temporary files not); the delete removes every entry.
#pragma once

#include <string>

// The list file in the working folder: one line for every folder made and
// every file copied, appended to and never emptied.
constexpr const char* COPY_LIST_FILE = "copy files.txt";

// Copies the tree under source_root (or under source_root/sub_path) into the
// same place under destination_root, showing its progress in the message
// window. Callers pass null for sub_path. 0 when the walk reached its end,
// 1 when it stopped at a failed file copy, a path that is too long, a
// destination that lies inside the source or a stop signal (seen between two
// files, so that no file is left half copied). Files of the destination that the
// source does not have stay; links to folders are not followed.
int copy_tree_logged(const char* source_root, const char* destination_root, const char* sub_path);
// The same copy without the folder left_out and what lies under it: a
// backup root inside the tree it backs up (an installation's own backups
// folder) is not copied into itself, and the destination may lie inside it.
int copy_tree_leaving_out(const char* source_root, const char* destination_root, const char* left_out);

// The same copy, but each file is put in place as the item writer puts an
// item file (replace_file): a destination file is replaced whole or stays as
// it was, so a disk that fills part-way leaves no file cut short. A restore
// without deletion copies so into the store.
int copy_tree_replacing(const char* source_root, const char* destination_root);
// Puts a copy of the file at source in place of target, a file of folder,
// whole or not at all; 0, or -1 with the host's warning.
int replace_with_copy(const std::string& source, const std::string& folder, const std::string& target);

// Whether inner is outer or lies under it, both resolved through their
// links; false when either does not exist.
bool path_lies_inside(const char* inner, const char* outer);

// Deletes every file and sub-folder under path and then path itself. Links
// are removed as links: nothing they point at is touched. 0 when the folder
// is gone, -1 when anything stayed (each folder that stays is traced).
int delete_tree(const char* path);
