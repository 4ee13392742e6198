// Which entries of a folder under the store belong to the store: the one
// rule of the store's folder listing, the tree copy and delete and the
// backups. Every name belongs, one beginning with "." like any other,
// except "." and ".." and the item writer's temporary files.
#pragma once

enum class Store_Entry {
  none,       // "." and "..": no entry of the folder's own
  temporary,  // a file the item writer left while saving: never loaded, copied or listed
  store,      // an entry of the store: listed, loaded, copied, backed up and restored
};

Store_Entry store_entry_of(const char* name);
// Whether the name is an entry of the store (Store_Entry::store).
bool belongs_to_store(const char* name);

// A store file or folder that loading skips, loads only in part or makes
// again is named on the message line and in the event log ("<what>: <path>"),
// not only traced.
void report_store_file(const char* what, const char* path);
