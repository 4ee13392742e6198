/*
 * Keeps up to ten named requests in a ring that gets its storage on first use. que_it and que_them
 * first search the ring by name and return 1 without storing when the name is found; otherwise
 * they return the result of add_to_buffer, 0 when stored. A row checksum stands beside the queue
 * and shares nothing with it.
 */
#include "shared/request_queue.h"

#include "shared/ring_buffer.h"
#include "shared/text_utils.h"

namespace {

S0buffer que_buffer = heap_buffer("BUF_QUE", sizeof(Tque), 10);

S0buffer* queue() {
  if (que_buffer.data == nullptr) quick_allocate_buffer(&que_buffer);
  return &que_buffer;
}

// run_over_buffer stops at the first record for which this returns 1.
int named(void* record, void* name) {
  return strings_compare(static_cast<Tque*>(record)->name, static_cast<const char*>(name));
}

int store(const char* name, long number, que_callback callback, intptr_t pointer, long number_a,
          long number_b) {
  Tque request{};
  str_set(request.name, name, sizeof request.name);
  request.number = number;
  request.callback = callback;
  request.pointer = pointer;
  request.number_a = number_a;
  request.number_b = number_b;
  return add_to_buffer(queue(), &request);
}

bool queued_already(const char* name) {
  return run_over_buffer(*queue(), named, const_cast<char*>(name)) != nullptr;
}

}  // namespace

int que_it(const char* name, long number, que_callback callback, intptr_t value) {
  if (queued_already(name)) return 1;
  return store(name, number, callback, value, 0, 0);
}

int que_them(const char* name, long number, que_callback callback, void* pointer, long number_a,
             long number_b) {
  if (queued_already(name)) return 1;
  return store(name, number, callback, reinterpret_cast<intptr_t>(pointer), number_a, number_b);
}

// Skips the name search, so requests of one name can wait side by side.
int que_ptr(const char* name, long number, que_callback callback, void* pointer) {
  return store(name, number, callback, reinterpret_cast<intptr_t>(pointer), 0, 0);
}

// Reads the ring directly, not through queue(), so that asking for the count allocates nothing.
int queued_requests() { return num_in_buffer(&que_buffer); }

int cek_row(const unsigned char* bytes, int n) {
  if (bytes == nullptr) return 0;
  int sum = 0;
  // Weights fall to 0 at the last byte: 255, 254, 0 give 2 * 0 + 1 * 1 + 0 * 255 = 1.
  for (int k = 0; k < n; k++) sum += ((n - 1 - k) % 256) * (255 - bytes[k]);
  return sum;
}

int no_fn() { return 0; }

void print2(const char*, const char*) {}
