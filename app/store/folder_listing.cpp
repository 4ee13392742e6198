#include "app/store/folder_listing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "app/store/load_support.h"
#include "shared/sorting.h"
#include "shared/text_utils.h"

// The listing's records are an entry's kind and the places of its texts in
// one pool of texts; an entry costs what its names need, not the 1.8 KB of
// sFolder_Entry, which is made only for the callers that read one.
S0buffer folder_listing = heap_buffer("Names", sizeof(Listed_Entry), LISTING_START_CAPACITY);

namespace {

// The texts of the listing's entries, each ended by a zero; offset 0 is the
// empty text. Emptied with the listing; its storage serves the next.
std::vector<char> listing_texts(1, 0);
uint32_t last_folder = 0;  // the folder text added last (a folder's files share it)

// text (cut to an entry's text size) into the pool; its offset.
uint32_t add_text(const char* text) {
  const size_t length = strnlen(text, LISTING_TEXT_SIZE - 1);
  if (length == 0) return 0;
  const auto at = static_cast<uint32_t>(listing_texts.size());
  listing_texts.insert(listing_texts.end(), text, text + length);
  listing_texts.push_back(0);
  return at;
}

uint32_t add_folder_text(const char* folder) {
  const size_t length = strnlen(folder, LISTING_TEXT_SIZE - 1);
  const char* last = listing_texts.data() + last_folder;
  if (std::strncmp(last, folder, length) == 0 && last[length] == 0) return last_folder;
  last_folder = add_text(folder);
  return last_folder;
}

const char* text_at(uint32_t offset) { return listing_texts.data() + offset; }

Listed_Entry* listed_at(int i) { return static_cast<Listed_Entry*>(position_in_buffer(&folder_listing, i)); }

// The sort moves the entries' positions; the records then take their
// places in one pass.
std::vector<int> sort_order;
std::vector<Listed_Entry> sort_entries;

void read_listing_entry(long i, void* out) { std::memcpy(out, &sort_order[i], sizeof(int)); }
void write_listing_entry(long i, void* in) { std::memcpy(&sort_order[i], in, sizeof(int)); }
double compare_texts(int a_is_folder, const char* a_folder, const char* a_file, int b_is_folder,
                     const char* b_folder, const char* b_file);
double compare_positions(void* a, void* b) {
  int pa, pb;
  std::memcpy(&pa, a, sizeof pa);
  std::memcpy(&pb, b, sizeof pb);
  const Listed_Entry& ea = sort_entries[pa];
  const Listed_Entry& eb = sort_entries[pb];
  return compare_texts(ea.is_folder, text_at(ea.folder), text_at(ea.file_name), eb.is_folder,
                       text_at(eb.folder), text_at(eb.file_name));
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

double compare_texts(int a_is_folder, const char* a_folder, const char* a_file, int b_is_folder,
                     const char* b_folder, const char* b_file) {
  const int by_folder = compare_folded(a_folder, b_folder);
  if (by_folder != 0) return by_folder;
  if (a_is_folder != b_is_folder) return a_is_folder - b_is_folder;
  return compare_folded(a_file, b_file);
}

// A text folded as compare_folded sees it, with the zero that ends it, to
// the keys.
void add_folded(std::vector<char>* keys, const char* text) {
  for (; *text; text++) keys->push_back(static_cast<char>(folded(static_cast<unsigned char>(*text))));
  keys->push_back(0);
}

// The entry's kind and texts.
void set_entry(Listed_Entry* entry, int is_folder, const char* folder, const char* file_name) {
  entry->is_folder = is_folder;
  entry->folder = add_folder_text(folder);
  entry->file_name = add_text(file_name);
}

// A text of an sFolder_Entry set as the listing gave it: zero behind.
void set_whole_text(char* field, const char* text) {
  const size_t length = std::strlen(text);
  std::memcpy(field, text, length);
  std::memset(field + length, 0, LISTING_TEXT_SIZE - length);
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
  const Listed_Entry* listed = listed_at(i);
  if (listed == nullptr || out == nullptr) return 0;
  auto* entry = static_cast<sFolder_Entry*>(out);
  entry->is_folder = listed->is_folder;
  set_whole_text(entry->folder, text_at(listed->folder));
  set_whole_text(entry->file_name, text_at(listed->file_name));
  return 0;
}

int put_listing_entry(int i, void* in) {
  Listed_Entry* listed = listed_at(i);
  if (listed == nullptr || in == nullptr) return 0;
  const auto* entry = static_cast<const sFolder_Entry*>(in);
  char folder[LISTING_TEXT_SIZE], file_name[LISTING_TEXT_SIZE];
  str_set(folder, entry->folder, LISTING_TEXT_SIZE);
  str_set(file_name, entry->file_name, LISTING_TEXT_SIZE);
  set_entry(listed, entry->is_folder, folder, file_name);
  return 0;
}

void listing_entry_texts(int i, int* is_folder, const char** folder, const char** file_name) {
  const Listed_Entry* listed = listed_at(i);
  *is_folder = listed != nullptr ? listed->is_folder : 0;
  *folder = text_at(listed != nullptr ? listed->folder : 0);
  *file_name = text_at(listed != nullptr ? listed->file_name : 0);
}

double compare_listing_entries(const sFolder_Entry* a, const sFolder_Entry* b) {
  if (a == nullptr || b == nullptr) return 0;
  return compare_texts(a->is_folder, a->folder, a->file_name, b->is_folder, b->folder,
                       b->file_name);
}

void sort_file_list() {
  const int n = num_in_buffer(&folder_listing);
  if (n < 2) return;
  sort_order.resize(n);
  sort_entries.resize(n);
  for (int i = 0; i < n; i++) {
    sort_order[i] = i;
    sort_entries[i] = *listed_at(i);
  }
  // Entries that no two compare equal have one sorted order, which a sort
  // of their keys gives: each entry's folded folder, its kind and its folded
  // file name in bytes that compare as the entries do. Where some compare
  // equal (names differing only in case), their order is the one the
  // store's quick sort gives them.
  // The keys one after the other, and where each begins; given back after
  // the sort.
  std::vector<char> keys;
  keys.reserve(listing_texts.size() + static_cast<size_t>(n) * 4);
  std::vector<uint32_t> key_at(static_cast<size_t>(n) + 1);
  for (int i = 0; i < n; i++) {
    const Listed_Entry& e = sort_entries[i];
    key_at[i] = static_cast<uint32_t>(keys.size());
    add_folded(&keys, text_at(e.folder));
    const auto kind = static_cast<uint32_t>(e.is_folder) ^ 0x80000000u;  // as a signed value
    for (int shift = 24; shift >= 0; shift -= 8) keys.push_back(static_cast<char>(kind >> shift));
    add_folded(&keys, text_at(e.file_name));
  }
  key_at[n] = static_cast<uint32_t>(keys.size());
  auto key = [&](int i) { return std::string_view(keys.data() + key_at[i], key_at[i + 1] - key_at[i]); };
  std::sort(sort_order.begin(), sort_order.end(), [&](int a, int b) { return key(a) < key(b); });
  for (int k = 1; k < n; k++) {
    if (key(sort_order[k - 1]) != key(sort_order[k])) continue;
    for (int i = 0; i < n; i++) sort_order[i] = i;
    set_quick_sort(&listing_sort);
    quick_sort(0, n - 1);
    break;
  }
  for (int k = 0; k < n; k++) *listed_at(k) = sort_entries[sort_order[k]];
}

void reset_folder_listing() {
  quick_allocate_buffer(&folder_listing);
  listing_texts.resize(1);
  last_folder = 0;
}

int add_listing_entry(int is_folder, const char* folder, const char* file_name) {
  if (folder == nullptr || file_name == nullptr) return -1;
  // A full listing grows first.
  auto* entry = static_cast<Listed_Entry*>(claim_ring_record(&folder_listing));
  if (entry == nullptr) {
    if (make_room_and_add_to_buffer(&folder_listing, nullptr) != 0) return -1;
    entry = listed_at(num_in_buffer(&folder_listing) - 1);
    if (entry == nullptr) return -1;
  }
  set_entry(entry, is_folder, folder, file_name);
  return 0;
}
