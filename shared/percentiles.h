// Percentiles and weighted means of histograms (grey-level and projection
// counts): a list is an array of counts indexed from 0, its weight the sum
// of its counts.
#pragma once

#include <cstdint>

#include "shared/ondara_api.h"

// The first index at which percent of the total weight is reached; at most n - 1.
ONDARA_API int cutlist(const uint16_t* counts, int percent, int n);
// The same over 32-bit counts; at most n - 2.
ONDARA_API int cutlist_long(const int32_t* counts, int percent, int n);
// The percentile index within the window of half width w around the densest part.
ONDARA_API int cutlist_central(const int32_t* counts, int percent, int n, int w);
// The weighted mean index; the sum of index x count when the counts sum to 0.
ONDARA_API double ave_list(const uint16_t* counts, int n);
// The weighted mean index between the low and the high percentile.
ONDARA_API int average_middle_list(const uint16_t* counts, int low_percent, int high_percent,
                                   int n);
