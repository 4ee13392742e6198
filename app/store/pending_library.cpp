// TEMPORARY: see pending_library.h.
#include "app/store/pending_library.h"

#include <filesystem>
#include <vector>
#include <algorithm>
#include <cstring>

namespace {
// Holds the caller's own record, not a copy, so that record must outlive every later quick_sort.
S0_quick_sort* current = nullptr;
}
void set_quick_sort(S0_quick_sort* sort) { current = sort; }
// Sorts positions lo to hi, both included: all records are read into memory before the first is
// written back, so no write can overwrite one still unread.
void quick_sort(long lo, long hi) {
  if (!current || current->check != 39 || hi <= lo) return;
  const int len = current->record_length;
  std::vector<std::vector<char>> recs;
  for (long i = lo; i <= hi; i++) {
    recs.emplace_back(len);
    current->read(i, recs.back().data());
  }
  // Stable, so records for which compare gives 0 keep their order.
  std::stable_sort(recs.begin(), recs.end(), [](const std::vector<char>& a, const std::vector<char>& b) {
    return current->compare(const_cast<char*>(a.data()), const_cast<char*>(b.data())) < 0;
  });
  // With lo 5, recs[0] goes back to position 5.
  for (long i = lo; i <= hi; i++) current->write(i, recs[i - lo].data());
}
int copy_absolute_directory_from_to(const char* from, const char* to) {
  std::error_code ec;
  // Makes missing parent folders too, which the copy itself would not.
  std::filesystem::create_directories(to, ec);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, ec);
  return 1;
}
sLangText toto(const char*, const char* text) { return sLangText{text, text, nullptr, nullptr, 0, {}}; }
void toto_one(const char*, sLangText*) {}
