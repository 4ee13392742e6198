// The listing of one store group's folder: one entry per item file and, for
// groups that keep sub-folders, one per sub-folder and per file in it. The
// loader sorts the listing and loads the items in its order, so this order is
// the order of the group's item ring.
#pragma once

#include <cstdint>

#include "shared/ring_buffer.h"

constexpr int LISTING_TEXT_SIZE = 900;
constexpr int LISTING_START_CAPACITY = 1000;

// Also known as `group_file_entry`.
struct sFolder_Entry {
  int is_folder;                   // 1 a sub-folder, 0 an item file
  char folder[LISTING_TEXT_SIZE];  // relative to the group's folder; empty for the folder itself
  char file_name[LISTING_TEXT_SIZE];  // the file's name; empty for a sub-folder
};

// A record of the listing: the entry's kind and where its texts lie in the
// listing's pool of texts (an entry costs what its names need).
struct Listed_Entry {
  int32_t is_folder;
  uint32_t folder;
  uint32_t file_name;
};

// "Names": heap ring of the entries (Listed_Entry), read and written as
// sFolder_Entry; emptied and refilled for every group load. It starts with
// room for 1000 entries and grows when a folder holds more, so no file of a
// large group is left out.
// Also known as `group_file_listing`.
extern S0buffer folder_listing;

// Entry i (0 = oldest) out of or into the listing; nothing outside 0..count-1.
int get_listing_entry(int i, void* out);
int put_listing_entry(int i, void* in);
// The kind and texts of entry i, kept by the listing until it is emptied or
// added to; empty texts outside 0..count-1.
void listing_entry_texts(int i, int* is_folder, const char** folder, const char** file_name);

// Negative, 0 or positive as a sorts before, with or after b: by folder, then
// files before the sub-folder's own entry, then by file name; the texts are
// compared with their letters folded to upper case. 0 when either is null.
double compare_listing_entries(const sFolder_Entry* a, const sFolder_Entry* b);

// Sorts the listing in place; a listing of fewer than two entries is left alone.
void sort_file_list();

// Empties the listing (storage on first use).
void reset_folder_listing();
// Appends one entry (the listing grows when full); 0, or -1 when no storage.
int add_listing_entry(int is_folder, const char* folder, const char* file_name);
