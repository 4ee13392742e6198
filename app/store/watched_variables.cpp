/*
 * Holds each name and index pair once by searching linearly before it appends, so the latest value
 * wins. The first reset or add makes the storage; later resets keep it and only rewind the
 * counters.
 */
#include "app/store/watched_variables.h"

#include "shared/text_utils.h"

S0buffer watched_variables = heap_buffer("Vars_Watch", sizeof(sVar), MAX_VARIABLES);

void reset_watched_variables() {
  if (watched_variables.data == nullptr) allocate_buffer(&watched_variables);
  watched_variables.count = 0;
  watched_variables.write_index = 0;
}

int add_watched_variable(const sVar* var) {
  if (var == nullptr) return -1;
  if (watched_variables.data == nullptr) reset_watched_variables();
  // A variable compared again keeps one record, with the value it has now.
  for (int i = 0; i < watched_variables.count; i++) {
    auto* seen = static_cast<sVar*>(position_in_buffer(&watched_variables, i));
    if (seen->index == var->index && strings_compare(seen->name, var->name)) {
      *seen = *var;
      return 0;
    }
  }
  // Tested after the search, so a full list still refreshes a variable it holds and refuses only
  // new ones.
  if (watched_variables.count >= watched_variables.capacity) return -1;
  return add_to_buffer(&watched_variables, var);
}

// Gives 0 while the storage is not yet made.
int num_watched_variables() { return watched_variables.data ? watched_variables.count : 0; }

const sVar* watched_variable(int i) {
  return static_cast<const sVar*>(position_in_buffer(&watched_variables, i));
}
