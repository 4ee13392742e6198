#include "shared/sorting.h"

#include <cstring>

#include "shared/ring_buffer.h"

namespace {

S0_quick_sort* current = nullptr;
S0sort_info sort_info = {};

char* work_record(int k) {
  return static_cast<char*>(current->work) + static_cast<size_t>(k) * current->record_length;
}

bool usable() {
  return current != nullptr && current->check == SORT_CHECK && current->work != nullptr &&
         current->read != nullptr && current->write != nullptr && current->compare != nullptr;
}

// Moves the median of the first, middle and last records to lo, so that a
// list that is already sorted (the usual case for file listings) splits in
// halves instead of one record at a time.
void median_to_front(long lo, long hi) {
  if (hi - lo < 2) return;
  const long mid = lo + (hi - lo) / 2;
  char* a = work_record(0);
  char* b = work_record(1);
  char* c = work_record(2);
  current->read(lo, a);
  current->read(mid, b);
  current->read(hi, c);
  long median;
  if (current->compare(a, b) < 0)
    median = current->compare(b, c) < 0 ? mid : (current->compare(a, c) < 0 ? hi : lo);
  else
    median = current->compare(a, c) < 0 ? lo : (current->compare(b, c) < 0 ? hi : mid);
  if (median == lo) return;
  char* m = median == mid ? b : c;
  current->write(median, a);
  current->write(lo, m);
}

// One partition step around the first record of lo..hi. The step that
// partition names passes over records equal to the pivot from the top, so
// many equal records split off one at a time; the sort's own step stops at
// them from both sides and still splits such a list in halves. The bounds
// guard against a compare callback that is not consistent.
long hoare_step(long lo, long hi, bool stop_at_equal) {
  char* pivot = work_record(0);
  char* w1 = work_record(1);
  char* w2 = work_record(2);
  current->read(lo, pivot);
  long i = lo - 1;
  long j = hi + 1;
  for (;;) {
    do {
      current->read(--j, w2);
    } while (j > lo && (stop_at_equal ? current->compare(pivot, w2) < 0
                                      : current->compare(pivot, w2) <= 0));
    do {
      current->read(++i, w1);
    } while (i < hi && current->compare(pivot, w1) > 0);
    if (i >= j) return j;
    current->write(i, w2);
    current->write(j, w1);
  }
}

struct NumberList {
  double* numbers = nullptr;
};
NumberList number_list;

void read_number(long i, void* out) { std::memcpy(out, &number_list.numbers[i], sizeof(double)); }
void write_number(long i, void* in) { std::memcpy(&number_list.numbers[i], in, sizeof(double)); }
double compare_numbers(void* a, void* b) {
  if (a == nullptr || b == nullptr) return 0;
  return *static_cast<double*>(a) - *static_cast<double*>(b);
}

S0_quick_sort SLI = {"SLI", sizeof(double), read_number, write_number, compare_numbers,
                     SORT_CHECK, nullptr, 0, 200};

}  // namespace

void set_quick_sort(S0_quick_sort* description) {
  current = description;
  if (description == nullptr) return;
  if (description->work == nullptr && description->record_length > 0)
    check_jelly(description->name, &description->work, 3, description->record_length);
  description->depth = 0;
  description->max_depth = 200;
}

long partition(long lo, long hi) {
  if (!usable()) return lo;
  return hoare_step(lo, hi, false);
}

void quick_sort(long lo, long hi) {
  if (!usable()) return;
  // The smaller part is sorted by recursion and the larger one in this loop,
  // so the depth stays below log2 of the count and the depth limit is never
  // what ends a sort: every list is sorted completely.
  current->depth++;
  while (lo < hi) {
    median_to_front(lo, hi);
    const long p = hoare_step(lo, hi, true);
    if (p - lo < hi - p) {
      quick_sort(lo, p);
      lo = p + 1;
    } else {
      quick_sort(p + 1, hi);
      hi = p;
    }
  }
  current->depth--;
}

long quick_search(void* key, long n) {
  if (!usable() || key == nullptr || n <= 0) return -1;
  char* record = work_record(1);
  long lo = 0;
  long hi = n - 1;
  while (hi - lo > 1) {
    const long mid = (lo + hi) / 2;
    current->read(mid, record);
    const double c = current->compare(key, record);
    if (c == 0) return mid;
    if (c < 0)
      hi = mid;
    else
      lo = mid;
  }
  current->read(lo, record);
  if (current->compare(key, record) == 0) return lo;
  current->read(hi, record);
  if (current->compare(key, record) == 0) return hi;
  return -1;
}

void sort_numbers(double* numbers, long n) {
  if (numbers == nullptr || n < 2) return;
  number_list.numbers = numbers;
  set_quick_sort(&SLI);
  quick_sort(0, n - 1);
}

void set_sort_info(const S0sort_info* description) {
  if (description) sort_info = *description;
}

void bubble_sort() {
  const S0sort_info& s = sort_info;
  if (s.check != SORT_CHECK || s.compare == nullptr || s.swap == nullptr || s.count == nullptr)
    return;
  const long count = *s.count;
  // A round of two passes moves at least one record to its end for good, so
  // count rounds always suffice; the 100 rounds of old are kept as the least.
  const long rounds = count > 100 ? count : 100;
  for (long round = 0; round < rounds; round++) {
    bool swapped = false;
    for (long j = 0; j + 1 < count; j++)
      if (s.compare(j, j + 1) < 0) {
        s.swap(j, j + 1);
        swapped = true;
      }
    for (long j = count - 2; j >= 0; j--)
      if (s.compare(j, j + 1) < 0) {
        s.swap(j, j + 1);
        swapped = true;
      }
    if (!swapped) break;
  }
}

long search_item() {
  const S0sort_info& s = sort_info;
  if (s.check != SORT_CHECK || s.probe == nullptr || s.count == nullptr || *s.count <= 0)
    return -1;
  long lo = 0;
  long hi = *s.count - 1;
  for (;;) {
    const long mid = (lo + hi) / 2;
    const int p = s.probe(mid);
    if (p == 0) return mid;
    if (lo + 1 == hi || lo >= hi) return hi;
    if (p > 0)
      hi = mid;
    else
      lo = mid;
    if (lo == hi) return hi;
  }
}
