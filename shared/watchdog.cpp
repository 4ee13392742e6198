/*
 * Runs cooperative step machines from a fixed table of record pointers. Registration puts the
 * record's address in a slot and resets its run-time fields; each pass then reads the clock once
 * and calls the step functions of the active records in slot order. The table is the only link to
 * a record, so its owner must keep it alive while a slot points to it. Removal clears slots and
 * leaves the records as they were.
 */
#include "shared/watchdog.h"

#include <cstring>

#include "shared/host_callbacks.h"
#include "shared/library_trace.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"

sDog* active_dogs[MAX_DOGS] = {};
int dog_nn = MAX_DOGS;
double dog_time = 0;
int dogs_on = 0;

namespace {

int find_reusable_slot(const char* name, const sDog* dog) {
  for (int i = 0; i < MAX_DOGS; i++) {
    const sDog* held = active_dogs[i];
    if (held == nullptr) continue;
    dll_trace_text("Dog Test", held->name);
    const bool same_record = held == dog;
    const bool same_name = name != nullptr && strncmp(held->name, name, sizeof held->name) == 0;
    if (same_record) dll_trace_int("Add Iden", i);
    if (same_name) dll_trace_int("Add same", i);
    if (same_record || same_name) return i;
  }
  return -1;
}

}  // namespace

int add_active_dog(int flags, const char* name, sDog* dog, dog_step_fn step, sLangText* state_names,
                   int state_count) {
  dogs_on = 'Y';
  if (dog == nullptr) return 0;
  // Without DOG_REUSE no search is made, so registering one record twice fills two slots and steps
  // it twice a pass.
  int slot = (flags & DOG_REUSE) ? find_reusable_slot(name, dog) : -1;
  if (slot < 0) {
    for (int i = 0; i < MAX_DOGS; i++) {
      if (active_dogs[i] == nullptr) {
        slot = i;
        break;
      }
    }
  }
  if (slot < 0) {
    dll_trace_text("Dog Table Full", name ? name : "");
    return 0;
  }
  // On a match by name this replaces another record's pointer: that record is no longer stepped,
  // though its active field stays 1.
  active_dogs[slot] = dog;
  dog->active = 1;
  dog->error = 0;
  dog->flags = flags;
  dog->step = 0;
  dog->previous_step = 0;
  dog->step_fn = step;
  str_set(dog->name, name ? name : "", sizeof dog->name);
  dog->state_names = state_names;
  dog->state_count = state_count;
  return 1;
}

int show_updated_dog_cycle() {
  return (vKey_Base.dog_row != nullptr && dll_question(1) != 0) ? 1 : 0;
}

int update_dog_fn() {
  const bool shown = show_updated_dog_cycle() != 0;
  dog_time = sys_time_ms();
  // Slots are read live: a watchdog that a step function registers in a later slot runs in this
  // same pass, in an earlier slot only in the next.
  for (dog_nn = 0; dog_nn < MAX_DOGS; dog_nn++) {
    if (shown) vKey_Base.dog_row(dog_nn, 1);
    sDog* dog = active_dogs[dog_nn];
    if (dog != nullptr && dog->active != 0 && dog->step_fn != nullptr) {
      dog->step_fn(dog);
      if (shown) vKey_Base.dog_row(dog_nn, 2);
    }
  }
  return 0;
}

void reset_dogs() {
  for (sDog*& slot : active_dogs) slot = nullptr;
}

void dog_init(int n) {
  if (n == 0) reset_dogs();
}

void set_working_dogs_inactive() {
  for (sDog*& slot : active_dogs)
    if (slot != nullptr && (slot->flags & DOG_WORKING)) slot = nullptr;
}

void zero_dog() {}

void ongo_list() {
  for (const sDog* dog : active_dogs)
    if (dog != nullptr) dll_trace_text("## DogList", dog->name);
}

const char* dog_state_name(const sDog* dog) {
  if (dog == nullptr || dog->state_names == nullptr || dog->step < 0 ||
      dog->step >= dog->state_count)
    return "";
  const char* text = dog->state_names[dog->step].text;
  return text ? text : "";
}
