#include "shared/percentiles.h"

#include <algorithm>

namespace {

// R = percent x T / 100, then the first index from start at which R minus
// the counts up to it is 0 or less; last when that never happens. Sums are
// kept in 64 bits so that large histograms do not overflow.
template <typename Count>
int percentile_index(const Count* counts, int start, int end, int last, int percent) {
  long long total = 0;
  for (int i = start; i < end; i++) total += counts[i];
  long long rest = static_cast<long long>(percent) * total / 100;
  for (int i = start; i <= last && i < end; i++) {
    rest -= counts[i];
    if (rest <= 0) return i;
  }
  return last;
}

}  // namespace

int cutlist(const uint16_t* counts, int percent, int n) {
  if (counts == nullptr || n <= 0) return 0;
  return percentile_index(counts, 0, n, n - 1, percent);
}

int cutlist_long(const int32_t* counts, int percent, int n) {
  if (counts == nullptr || n <= 1) return 0;
  return percentile_index(counts, 0, n, n - 2, percent);
}

int cutlist_central(const int32_t* counts, int percent, int n, int w) {
  if (counts == nullptr || n <= 0) return 0;
  // The densest part, by halving: keep the half with the larger sum (the
  // first on a tie).
  int d = 0;
  for (int c = n; c > 1;) {
    const int h = c / 2;
    long long first = 0;
    long long second = 0;
    for (int i = d; i < d + h; i++) first += counts[i];
    for (int i = d + h; i < d + c; i++) second += counts[i];
    if (first < second) d += h;
    c = h;
  }
  const int start = std::max(0, d - w);
  const int end = std::min(n, d + w);
  if (start >= end) return end;
  return percentile_index(counts, start, end, end, percent);
}

double ave_list(const uint16_t* counts, int n) {
  if (counts == nullptr || n <= 0) return 0;
  long long weight = 0;
  long long moment = 0;
  for (int i = 0; i < n; i++) {
    weight += counts[i];
    moment += static_cast<long long>(i) * counts[i];
  }
  return weight == 0 ? static_cast<double>(moment) : static_cast<double>(moment) / weight;
}

int average_middle_list(const uint16_t* counts, int low_percent, int high_percent, int n) {
  if (counts == nullptr || n <= 0) return 0;
  const int b = std::max(0, cutlist(counts, low_percent, n) - 1);
  const int e = cutlist(counts, high_percent, n);
  long long weight = 0;
  long long moment = 0;
  for (int i = b; i <= e && i < n; i++) {
    weight += counts[i];
    moment += static_cast<long long>(i) * counts[i];
  }
  return weight == 0 ? b : static_cast<int>(moment / weight);
}
