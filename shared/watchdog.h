// Watchdogs: step machines that the library steps once per main-loop tick,
// right after the periodic tasks. Long operations that must not block the
// window thread are written as watchdogs. Each owner keeps its run-time data
// in its own record, which begins with the sDog fields; the library keeps a
// table of pointers to the registered records and never copies or frees them.
#pragma once

#include "shared/lang_text_record.h"
#include "shared/ondara_api.h"

constexpr int MAX_DOGS = 35;

// Registration flags.
constexpr int DOG_REUSE = 0x1;    // reuse the slot of the same record or the same name
constexpr int DOG_WORKING = 0x2;  // removed by set_working_dogs_inactive

struct sDog;
using dog_step_fn = long (*)(sDog*);

struct sDog {
  int active;  // stepped only while non-zero; 1 on registration
  int flags;
  int step;           // current state index, moved by the step function
  int previous_step;  // owners keep the step they last traced here
  char owner_a[932];
  int initialised;
  int stop;
  int sleep;
  int error;
  char owner_b[1996];
  dog_step_fn step_fn;
  char name[80];
  sLangText* state_names;  // one per step; element `step` names the current state
  int state_count;
};

extern ONDARA_API sDog* active_dogs[MAX_DOGS];
// Slot looked at during a pass; MAX_DOGS after it.
extern ONDARA_API int dog_nn;
// High-resolution milliseconds taken at the start of each pass; step
// functions time their states with it.
extern ONDARA_API double dog_time;
// 'Y' after the first registration.
extern ONDARA_API int dogs_on;

// 1 when the watchdog was entered. 0 when the table is full; the watchdog is
// then not stepped and a trace line "Dog Table Full" names it.
ONDARA_API int add_active_dog(int flags, const char* name, sDog* dog, dog_step_fn step,
                              sLangText* state_names, int state_count);

// One pass over the slots: steps every active watchdog once, in slot order.
ONDARA_API int update_dog_fn();

// 0 empties the table; any other value changes nothing.
ONDARA_API void dog_init(int n);
ONDARA_API void reset_dogs();
// Removes every watchdog registered with DOG_WORKING; the records are untouched.
ONDARA_API void set_working_dogs_inactive();
ONDARA_API void zero_dog();
// 1 when the host shows the watchdog display.
ONDARA_API int show_updated_dog_cycle();
// Traces "## DogList" and the name of each registered watchdog, in slot order.
ONDARA_API void ongo_list();
// The name of the dog's current state: the text of state name `step`, or
// an empty text when the step has no name.
ONDARA_API const char* dog_state_name(const sDog* dog);
