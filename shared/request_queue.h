// A small queue of named requests, a row checksum and two do-nothing helpers.
#pragma once

#include <cstdint>

#include "shared/ondara_api.h"

struct Tque;
using que_callback = int (*)(Tque*);

struct Tque {
  char name[80];
  long number;
  que_callback callback;
  intptr_t pointer;  // a pointer or a number
  long number_a;     // used by que_them only
  long number_b;
};

ONDARA_API int que_it(const char* name, long number, que_callback callback, intptr_t value);
ONDARA_API int que_them(const char* name, long number, que_callback callback, void* pointer,
                        long number_a, long number_b);
ONDARA_API int que_ptr(const char* name, long number, que_callback callback, void* pointer);
// Number of queued requests (the queue's storage may not exist yet).
ONDARA_API int queued_requests();

ONDARA_API int cek_row(const unsigned char* bytes, int n);
ONDARA_API int no_fn();
ONDARA_API void print2(const char* a, const char* b);
