// The section reader on any file: every section of the input is read, its
// values and tables are looked up and a table slot is filled from it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "shared/ring_buffer.h"
#include "shared/section_reader.h"
#include "shared/store_item.h"

namespace {

int accept_some(const char* word) { return word[0] != 0 && (word[0] & 1); }

order_init reader = {nullptr, order_file_line, accept_some, 120, 120, 12, 80000, 'O',
                     nullptr, nullptr,         nullptr,     0,   0,   0,  0,     0};

sTitles sub_columns[] = {{"X.", "", "", nullptr, 0, 0, nullptr, 0}};
sTitles columns[] = {{"Layer.", "", "", nullptr, 0, 0, nullptr, 0},
                     {"Thing.", "", "", nullptr, 0, 0, nullptr, 0},
                     {"Places.", "", "", nullptr, TYPE_TABLE, 0, sub_columns, 1}};

void touch(const char* text) {
  if (text == nullptr) return;
  volatile size_t n = std::strlen(text);
  (void)n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  FILE* file = fmemopen(bytes.data(), bytes.size(), "r");
  if (file == nullptr) return 0;
  order_set(&reader);
  if (size > 0 && data[0] == 'R') add_replacement("ab", "xyz");
  static s1P slot;
  int sections = 0;
  while (order_file_line(file) && sections < 50) {
    if (std::strncmp(Vorder->line, "-{", 2) != 0) continue;
    sections++;
    do_fn_heder(file);
    touch(getshoot("Name:"));
    touch(getshoot("Notes:"));
    touch(getshoot("Description:"));
    const int rows = get_branch_num_twigs("Layers;");
    for (int r = 0; r < rows && r < 1000; r++) {
      touch(getleaf("Layers;", r, "Layer."));
      touch(getleaf("Layers;", r, "Thing."));
    }
    touch(getbreeze("Layers;", "1", "Thing."));
    std::memset(static_cast<void*>(&slot), 0, sizeof slot);
    std::strcpy(slot.key, "Layers:");
    sTitles table = {"Layers:", "", "", nullptr, TYPE_TABLE, 0, columns, 3};
    fill_item_branch(nullptr, &table, &slot);
    fill_root_branch(getshoot("ID:"), nullptr, &columns[2], &slot);
    // Row storage is never freed by the library (copies may share it); the
    // fuzzer's own slot gives it back so that the leak check stays useful.
    for (int b = 0; b < slot.roots.count; b++)
      release_buffer(&static_cast<sRoot_Branch*>(position_in_buffer(&slot.roots, b))->rows);
    release_buffer(&slot.roots);
    release_buffer(&slot.blines);
  }
  std::fclose(file);
  return 0;
}
