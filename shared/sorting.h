// Sorting and searching over lists the library cannot see: the caller
// describes its list by callbacks that read a record by index into a work
// record, write one back, and compare two. One description is current at a
// time (sorts must not be nested); sort_numbers sorts doubles directly.
#pragma once

#include "shared/ondara_api.h"

constexpr int SORT_CHECK = 39;  // the check word of a valid description

struct S0_quick_sort {
  const char* name;  // used when the work area is allocated
  int record_length;
  void (*read)(long index, void* destination);
  void (*write)(long index, void* source);
  double (*compare)(void* a, void* b);  // < 0: a before b, 0 equal, > 0 after
  int check;                            // SORT_CHECK
  void* work;                           // three records, allocated on first use
  int depth;                            // current recursion depth
  int max_depth;                        // 200
};

struct S0sort_info {
  double (*compare)(long i, long j);
  void (*swap)(long i, long j);
  int (*probe)(long i);  // 0 found, > 0 the wanted record lies below i
  int* count;            // the number of records
  int check;             // SORT_CHECK
  long spare[2];
};

ONDARA_API void set_quick_sort(S0_quick_sort* description);
// Sorts records lo..hi (inclusive) of the current description completely.
ONDARA_API void quick_sort(long lo, long hi);
ONDARA_API long partition(long lo, long hi);
// Index of a record that compares equal to the key among 0..n-1, or -1.
ONDARA_API long quick_search(void* key, long n);
ONDARA_API void sort_numbers(double* numbers, long n);

ONDARA_API void set_sort_info(const S0sort_info* description);
ONDARA_API void bubble_sort();
ONDARA_API long search_item();
