// The items a group's load replaces, kept until the load is done so that
// their table rows' storage serves the items read again.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/ring_buffer.h"

namespace group_loading {

// The items a load replaces. Each item read again first takes back the rows
// storage it had (a byte copy of it made before, sharing its rows, then sees
// its rows as read again); the rows of items that are gone serve the new
// ones. Their rows are noted when the load begins, as their ring's storage
// may then serve the new items.
class Replaced_Items {
  struct Replaced {
    size_t first;  // its table slots' buffers in buffers
    int count;
    bool kept;
  };

 public:
  // What a load notes of the items it replaces; its storage serves later
  // loads (a large group's lists would otherwise be new storage, and new
  // pages, at every load).
  struct Lists {
    std::vector<S0buffer> buffers;  // of the items listed by name, item after item
    std::vector<Replaced> items;
    std::unordered_map<std::string, int> by_name;  // index in items
    std::vector<int> item_of_entry;                // per listing entry, -1: a new item
    std::vector<char> listed;                      // per item, taken by an entry
  };

  // Takes the ring's storage; the ring then gets storage of its own.
  Replaced_Items(S0buffer* ring, Lists* lists);
  ~Replaced_Items() { finish(); }
  Replaced_Items(const Replaced_Items&) = delete;
  Replaced_Items& operator=(const Replaced_Items&) = delete;

  // Storage for the new ring: the replaced ring's block where it serves,
  // else a fresh block with room for some more records than the ring holds,
  // so that the next load may use it though the group grew a little.
  // fresh: the storage obtained for it, or null where the replaced ring's
  // block serves.
  void give_storage(S0buffer* ring, void* fresh);

  // Each of the sorted listing's first entries takes the item of its name
  // (the first entry of a name only); the items no entry takes are gone.
  void keep_rows_of_items_gone(int entries);

  // Before the file of the listing's entry i is read.
  void keep_rows_of(int i);

  void finish();

 private:
  void keep(int k, int for_next);
  S0buffer ring_;
  std::vector<S0buffer>& buffers_;
  std::vector<Replaced>& items_;
  std::unordered_map<std::string, int>& by_name_;
  std::vector<int>& item_of_entry_;
  std::vector<char>& listed_;
};

}  // namespace group_loading
