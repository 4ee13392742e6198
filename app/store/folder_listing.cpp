#include "app/store/folder_listing.h"

#include <cstring>
#include <vector>

#include "app/store/load_support.h"
#include "shared/sorting.h"
#include "shared/text_utils.h"

S0buffer folder_listing = heap_buffer("Names", sizeof(sFolder_Entry), LISTING_START_CAPACITY);

namespace {

// The sort moves the entries' positions, not the entries (1.8 KB each): the
// same steps on the positions give the same order, ties included, and each
// entry then moves once.
std::vector<int> sort_order;
std::vector<const sFolder_Entry*> sort_entries;

void read_listing_entry(long i, void* out) { std::memcpy(out, &sort_order[i], sizeof(int)); }
void write_listing_entry(long i, void* in) { std::memcpy(&sort_order[i], in, sizeof(int)); }
double compare_positions(void* a, void* b) {
  int pa, pb;
  std::memcpy(&pa, a, sizeof pa);
  std::memcpy(&pb, b, sizeof pb);
  return compare_listing_entries(sort_entries[pa], sort_entries[pb]);
}

S0_quick_sort listing_sort = {"SVa", sizeof(int), read_listing_entry, write_listing_entry,
                               compare_positions, 39, nullptr, 0, 0};

// Letters folded to upper case, so that the backslash of a sub-path sorts
// after the letters and before the underscore. Sub-paths are kept with "/",
// which sorts as the backslash does.
int folded(unsigned char c) {
  if (c == '/') return '\\';
  if (c >= 'a' && c <= 'z') return c - 32;
  return c;
}

int compare_folded(const char* a, const char* b) {
  for (int i = 0; i < LISTING_TEXT_SIZE; i++) {
    if (a[i] == b[i]) {  // the same character folds the same
      if (a[i] == 0) return 0;
      continue;
    }
    const int ca = folded(static_cast<unsigned char>(a[i]));
    const int cb = folded(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
  return 0;
}

// The text of a listing entry set to text (cut to its size). The bytes
// behind a text's end are zero in an entry the listing made; only the part
// the old or the new text covers is written, so they stay zero without the
// whole 900 bytes being written.
void set_entry_text(char* field, const char* text) {
  const size_t old_length = strnlen(field, LISTING_TEXT_SIZE - 1);
  const size_t length = strnlen(text, LISTING_TEXT_SIZE - 1);
  std::memmove(field, text, length);
  field[length] = 0;
  if (old_length > length) std::memset(field + length + 1, 0, old_length - length);
}

// The entry's kind and texts.
void set_entry(sFolder_Entry* entry, int is_folder, const char* folder, const char* file_name) {
  entry->is_folder = is_folder;
  set_entry_text(entry->folder, folder);
  set_entry_text(entry->file_name, file_name);
}

// to made the same as from.
void copy_entry(sFolder_Entry* to, const sFolder_Entry* from) {
  set_entry(to, from->is_folder, from->folder, from->file_name);
}

}  // namespace

void* claim_ring_record(S0buffer* ring) {
  if (ring == nullptr || ring->data == nullptr || ring->capacity <= 0 ||
      ring->count >= ring->capacity || ring->write_index < 0 || ring->write_index >= ring->capacity)
    return nullptr;
  char* record = ring->data + static_cast<size_t>(ring->write_index) * ring->record_length;
  ring->write_index = (ring->write_index + 1) % ring->capacity;
  ring->count++;
  ring->changed |= 1;
  return record;
}

int get_listing_entry(int i, void* out) {
  void* entry = position_in_buffer(&folder_listing, i);
  if (entry != nullptr && out != nullptr) std::memcpy(out, entry, sizeof(sFolder_Entry));
  return 0;
}

int put_listing_entry(int i, void* in) {
  void* entry = position_in_buffer(&folder_listing, i);
  if (entry != nullptr && in != nullptr) std::memcpy(entry, in, sizeof(sFolder_Entry));
  return 0;
}

double compare_listing_entries(const sFolder_Entry* a, const sFolder_Entry* b) {
  if (a == nullptr || b == nullptr) return 0;
  const int by_folder = compare_folded(a->folder, b->folder);
  if (by_folder != 0) return by_folder;
  if (a->is_folder != b->is_folder) return a->is_folder - b->is_folder;
  return compare_folded(a->file_name, b->file_name);
}

void sort_file_list() {
  const int n = num_in_buffer(&folder_listing);
  if (n < 2) return;
  sort_order.resize(n);
  sort_entries.resize(n);
  for (int i = 0; i < n; i++) {
    sort_order[i] = i;
    sort_entries[i] = static_cast<const sFolder_Entry*>(position_in_buffer(&folder_listing, i));
  }
  set_quick_sort(&listing_sort);
  quick_sort(0, n - 1);
  // Position k takes the entry that was at sort_order[k], one cycle of the
  // permutation at a time; a position is marked done by making it its own.
  static sFolder_Entry moving;
  for (int start = 0; start < n; start++) {
    if (sort_order[start] == start) continue;
    copy_entry(&moving, sort_entries[start]);
    int k = start;
    for (;;) {
      const int from = sort_order[k];
      sort_order[k] = k;
      sFolder_Entry* to = const_cast<sFolder_Entry*>(sort_entries[k]);
      if (from == start) {
        copy_entry(to, &moving);
        break;
      }
      copy_entry(to, sort_entries[from]);
      k = from;
    }
  }
}

void reset_folder_listing() { quick_allocate_buffer(&folder_listing); }

int add_listing_entry(int is_folder, const char* folder, const char* file_name) {
  if (folder == nullptr || file_name == nullptr) return -1;
  // Made where the listing keeps it, over an entry of an earlier listing or
  // zeros; a full listing grows first.
  auto* entry = static_cast<sFolder_Entry*>(claim_ring_record(&folder_listing));
  if (entry == nullptr) {
    if (make_room_and_add_to_buffer(&folder_listing, nullptr) != 0) return -1;
    entry = static_cast<sFolder_Entry*>(
        position_in_buffer(&folder_listing, num_in_buffer(&folder_listing) - 1));
    if (entry == nullptr) return -1;
  }
  set_entry(entry, is_folder, folder, file_name);
  return 0;
}
