/*
 * Runs registered tasks cooperatively from a tick. Callers fill a prs record and add it to a list;
 * prance_periodic advances the time and passes over every list in Lprances, while prance_flagged
 * serves only the system list. A pass samples the clocks once, marks the due entries, then runs
 * them through do_1_p in rotating order. An entry is free when its name is empty, so adding,
 * deleting and one-shot tasks all work through that first byte. A task may start another pass,
 * which is why the running state is saved around each call.
 */
#include "shared/periodic_tasks.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "shared/host_callbacks.h"
#include "shared/library_trace.h"
#include "shared/request_queue.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"
#include "shared/watchdog.h"

namespace {

// The check word covers the entry from its name to its last run.
constexpr int kCheckBytes = static_cast<int>(offsetof(prs, run_count));
// Slot 0 is only the marker checked by kept_table_valid, so at most three values, slots 1 to 3,
// are kept.
constexpr int kMaxKept = 4;

int loops_counter = 0;
int read_system_time() { return system_time; }

int sys_prance_on = 'Y';
prs sys_entries[SYS_PRANCE_ENTRIES];
sClock* sys_clocks[2] = {&Vclock_timer, &Vclock_loops};

bool is_free(const prs& e) { return e.name[0] == 0; }
// No enable pointer means always enabled; otherwise the variable must hold 'Y' or 'P'.
bool enable_allows(const prs& e) {
  return e.enable == nullptr || *e.enable == 'Y' || *e.enable == 'P';
}

// Entries a pass or a scan may touch: never more than the pass's marks hold.
int usable_capacity(const Sprance* list) {
  if (list == nullptr || list->entries == nullptr || list->capacity <= 0) return 0;
  return list->capacity < MAX_PRANCE_ENTRIES ? list->capacity : MAX_PRANCE_ENTRIES;
}

// Null for a type outside the table or a record without its 'C' mark. add_any_prance refuses such
// an entry and a pass skips it.
sClock* clock_of(const Sprance* list, int type) {
  if (list->clocks == nullptr || type < 0 || type >= list->clock_count) return nullptr;
  sClock* c = list->clocks[type];
  return (c != nullptr && c->marker == 'C') ? c : nullptr;
}

// The table counts only when its first slot holds the address of yes; the value stored there does
// not matter.
bool kept_table_valid(const Sprance* list) {
  return list->kept_values != nullptr && list->kept_values[0] == &yes;
}

int kept_limit(const Sprance* list) {
  return list->kept_count < kMaxKept ? list->kept_count : kMaxKept;
}

// The function is not compared, so a replacing entry may bring a different one; in_prance_list
// adds that test itself.
bool same_task(const prs& a, const prs& b) {
  return strncmp(a.name, b.name, sizeof a.name) == 0 && a.ids[0] == b.ids[0];
}

template <typename Test>
void free_entries_where(Sprance* list, Test test) {
  const int n = usable_capacity(list);
  for (int i = 0; i < n; i++)
    if (!is_free(list->entries[i]) && test(list->entries[i])) list->entries[i].name[0] = 0;
  set_prance_info(list);
}

}  // namespace

constinit sClock Vclock_timer = {'C', "Time MS", read_system_time, 0};
constinit sClock Vclock_loops = {'C', "Loops", clock_loops, 0};

prs pub_prs = {};
int gprance_on = 'Y';
int init_all_prance = 0;
int yes = 'Y';

constinit Sprance SYS_prance = {"System",   2,
                      sys_clocks, SYS_PRANCE_ENTRIES,
                      &pub_prs,   &sys_prance_on,
                      nullptr,    0,
                      nullptr,    0,
                      0,          0,
                      0,          0,
                      -1,         nullptr,
                      0,          nullptr,
                      sys_entries};

Sprance* Lprances[MAX_PRANCE_LISTS] = {};

// Every read advances this clock by one, so periods on it count reads: one per pass of a list that
// has it, plus one for each entry added on it.
int clock_loops() { return loops_counter++; }

void prance_init() {
  any_prance_list_init(&SYS_prance);
  init_all_prance = 1;
}

void any_prance_list_init(Sprance* list) {
  if (list == nullptr) return;
  dll_trace_int("pnt->num_calls", list->capacity);
  const int n = usable_capacity(list);
  for (int i = 0; i < n; i++) list->entries[i].name[0] = 0;
  list->running_index = -1;
  // A list that is already registered has been emptied again above but must not take a second
  // slot, or its tasks would be served twice per tick.
  for (Sprance* served : Lprances)
    if (served == list) return;
  for (Sprance*& slot : Lprances) {
    if (slot == nullptr) {
      slot = list;
      return;
    }
  }
  dll_trace_text("Prance Lists Full", list->name);  // this list is never served
}

// Only ends the serving of the list; its entries stay as they are.
void any_prance_delete(Sprance* list) {
  for (Sprance*& slot : Lprances)
    if (slot == list) slot = nullptr;
}

void set_prance_info(Sprance* list) {
  if (list == nullptr) return;
  int flags = 0;
  const int n = usable_capacity(list);
  for (int i = 0; i < n; i++)
    if (!is_free(list->entries[i])) flags |= list->entries[i].flags;
  list->flags_in_use = flags;
}

int in_prance_list(Sprance* list, prs entry) {
  const int n = usable_capacity(list);
  for (int i = 0; i < n; i++) {
    const prs& e = list->entries[i];
    if (!is_free(e) && e.fn == entry.fn && same_task(e, entry)) return 1;
  }
  return 0;
}

void del_prance(Sprance* list, prs entry) {
  const int n = usable_capacity(list);
  for (int i = 0; i < n; i++) {
    if (!is_free(list->entries[i]) && same_task(list->entries[i], entry)) {
      list->entries[i].name[0] = 0;
      break;
    }
  }
  set_prance_info(list);
}

// Returns the number of entries looked at (3 when index 2 was the first free one), 0 when the task
// was already there and -1 when it was refused. The name must not be empty, since that marks a
// free entry.
int add_any_prance(Sprance* list, prs entry) {
  if (list == nullptr) return -1;
  entry.name[sizeof entry.name - 1] = 0;
  if ((entry.flags & PRANCE_PERIODIC) == 0) entry.flags |= PRANCE_NOT_PERIODIC;
  if (entry.flags & PRANCE_REPLACE) {
    del_prance(list, entry);
  } else if ((entry.flags & PRANCE_DUPLICATES) == 0 && in_prance_list(list, entry)) {
    set_prance_info(list);
    return 0;
  }
  const int n = usable_capacity(list);
  sClock* clock = clock_of(list, entry.clock_type);
  int scanned = 0;
  int taken = -1;
  // Without a usable clock no slot is sought, and the entry is refused in the same way as with a
  // full list.
  if (clock != nullptr) {
    for (int i = 0; i < n; i++) {
      scanned++;
      if (is_free(list->entries[i])) {
        taken = i;
        break;
      }
    }
  }
  if (taken < 0) {
    // A full list is fatal in the program; should the host carry on, the
    // caller still sees the refusal.
    dll_trace_text("Prance Allocation Fail List Memory", entry.name);
    dll_crash("Prance Allocation Fail List Memory", entry.name);
    set_prance_info(list);
    return -1;
  }
  prs& slot = list->entries[taken];
  slot = entry;
  // Counting starts now, so a task with period 500 added at 2000 first becomes due at 2500. The
  // check word follows because it covers last_run.
  slot.last_run = clock->read();
  slot.check_word = check_prance_vector(&slot);
  if (list->display_hook) list->display_hook(0, taken);
  set_prance_info(list);
  return scanned;
}

int add_sys_prance(prs entry) { return add_any_prance(&SYS_prance, entry); }

void delete_prances(Sprance* list) {
  free_entries_where(list, [](const prs&) { return true; });
}

void delete_prances_of_types(Sprance* list, int mask) {
  free_entries_where(list, [mask](const prs& e) { return (e.flags & mask) != 0; });
}

void delete_prances_by_id(Sprance* list, int k, int id) {
  if (k < 0 || k > 2) {
    set_prance_info(list);
    return;
  }
  free_entries_where(list, [k, id](const prs& e) { return e.ids[k] == id; });
}

int check_prance_vector(prs* entry) {
  if (entry == nullptr) return 0;
  return cek_row(reinterpret_cast<const unsigned char*>(entry), kCheckBytes);
}

// A mismatch is only reported; do_1_p still runs the task.
void test_prance_vector(prs* entry) {
  if (entry == nullptr) return;
  if (check_prance_vector(entry) != entry->check_word) print2("Prance Data Corrupted", entry->name);
}

void show_prances(Sprance* list) {
  const int n = usable_capacity(list);
  for (int i = 0; i < n; i++)
    if (!is_free(list->entries[i])) print2(list->name, list->entries[i].name);
}

void entrance_prance_fn(Sprance* list, int mask, int, int* values) {
  if (list->list_hook) list->list_hook(4, mask);
  // The pass holds copies of these variables and exit_prance_fn writes them back, so changes made
  // by tasks do not outlast the pass.
  if (kept_table_valid(list) && values != nullptr) {
    for (int k = 1; k < kept_limit(list); k++)
      if (list->kept_values[k]) values[k] = *list->kept_values[k];
  }
  // Sampled once, so all entries of the pass are judged against the same time however long the
  // tasks take.
  for (int c = 0; c < list->clock_count && list->clocks != nullptr; c++) {
    sClock* clock = list->clocks[c];
    if (clock != nullptr && clock->marker == 'C' && clock->read) clock->value = clock->read();
  }
}

void exit_prance_fn(Sprance* list, int mask, int, int* values) {
  if (list->list_hook) list->list_hook(5, mask);
  if (kept_table_valid(list) && values != nullptr) {
    for (int k = 1; k < kept_limit(list); k++)
      if (list->kept_values[k]) *list->kept_values[k] = values[k];
  }
}

int do_1_p(Sprance* list, prs* entry) {
  const bool shown = vKey_Base.task_row != nullptr && dll_question(0) != 0;
  // Held locally because a pass started from inside the task moves list->last_index; it is put
  // back after the run.
  const int last = list->last_index;
  if (!enable_allows(*entry)) return 0;
  // A task may let a second tick in (a modal dialog does). The index and
  // mark of the task that runs outside are put back afterwards, so the inner
  // pass's runs do not clear the guard that keeps that task from re-entry.
  const int outer_index = list->running_index;
  const int outer_mark = list->running_mark;
  prs* const outer_entry = list->running_entry;
  if (list->current_copy) *list->current_copy = *entry;
  list->running_entry = entry;
  test_prance_vector(entry);
  list->running_mark = 'Y';
  list->running_index = last;
  list->status = 0;
  if (shown) vKey_Base.task_row(last, 1);
  dll_verbose_on(0, entry->name);
  // Uses the pass's sample, not a new read. Missed periods are not made up: with period 100, a
  // task last run at 1000 and served at 1250 is next due at 1350.
  if (sClock* clock = clock_of(list, entry->clock_type)) entry->last_run = clock->value;
  if (entry->fn) entry->fn();
  entry->run_count++;
  dll_verbose_off(0);
  if (shown) vKey_Base.task_row(last, 2);
  list->runs++;
  // The enable variable acts as a request: clearing it holds the task back until someone sets it
  // to 'Y' or 'P' again.
  if ((entry->flags & PRANCE_CONSUME) && entry->enable) *entry->enable = 0;
  list->running_index = outer_index;
  list->running_mark = outer_mark;
  list->running_entry = outer_entry;
  list->last_index = last;
  if (list->display_hook) list->display_hook(2, last);
  list->status = 0;
  // Frees the slot only after the last use of the entry's name for this run.
  if (entry->flags & PRANCE_ONE_SHOT) entry->name[0] = 0;
  if (entry->flags & PRANCE_RECHECK) entry->check_word = check_prance_vector(entry);
  return 1;
}

namespace {

// One pass over a list: every due task the choice takes, in rotating order.
template <typename Choice>
void prance_pass(Sprance* list, int mask, int arg, Choice chosen) {
  if (list == nullptr) return;
  const int last = list->last_index;
  // Stricter than for entries: a missing switch or a 'P' stops the whole list.
  if (list->list_enable == nullptr || *list->list_enable != 'Y') return;
  const int n = usable_capacity(list);
  bool marks[MAX_PRANCE_ENTRIES] = {};
  int kept[kMaxKept] = {};
  entrance_prance_fn(list, mask, arg, kept);

  for (int i = 0; i < n; i++) {
    const prs& e = list->entries[i];
    if (is_free(e) || !enable_allows(e)) continue;
    // An entry last run at 900 with period 100 is due from 1000 on, and also when the clock stands
    // below 900, so a clock that went back does not stall it.
    const sClock* clock = clock_of(list, e.clock_type);
    if (clock == nullptr) continue;
    // 64-bit sum: a period near INT_MAX must not wrap into "due".
    const bool due = clock->value < e.last_run || static_cast<int64_t>(clock->value) >=
                                                      static_cast<int64_t>(e.last_run) + e.period;
    if (!due) continue;
    if (chosen(e)) marks[i] = true;
  }

  // Rotating order: start after the task that ran last, so a task that fills
  // the tick does not always go first.
  for (int k = 0; k < n; k++) {
    // With n = 4 and last = 2 the order is 3, 0, 1, 2. The second modulo keeps the index in range
    // even when last is negative.
    const int i = (((last + 1 + k) % n) + n) % n;
    if (i == list->running_index) continue;  // never re-enter a running task
    // Tested again because a task run earlier in this pass may have deleted this one; the enable
    // variable is read again below for the same kind of reason.
    if (!marks[i] || is_free(list->entries[i])) continue;
    // Must precede the call, since do_1_p takes the index of its entry from here.
    list->last_index = i;
    if (enable_allows(list->entries[i])) do_1_p(list, &list->entries[i]);
    marks[i] = false;
  }
  exit_prance_fn(list, mask, arg, kept);
}

}  // namespace

// Periodic tasks are always taken, others only with every bit of mask set. A mask of 0 therefore
// takes all due tasks, which do_all_prances relies on.
void do_prance_U_and_flags(Sprance* list, int mask, int arg) {
  prance_pass(list, mask, arg, [mask](const prs& e) { return (e.flags & PRANCE_PERIODIC) || (e.flags & mask) == mask; });
}

void do_all_prances() {
  for (Sprance* list : Lprances)
    if (list) do_prance_U_and_flags(list, 0, 0);
}

// Time moves before the pass so that tasks falling due in this tick run in it; update_dog_fn is
// reached only once all lists have returned.
void prance_periodic(int ms) {
  system_time += ms;
  do_all_prances();
  update_dog_fn();
}

// Here periodic tasks get no exemption: every bit of flags is required, and the task must still be
// due by its clock.
void prance_flagged(int ms, int flags) {
  system_time += ms;
  prance_pass(&SYS_prance, flags, 0, [flags](const prs& e) { return (e.flags & flags) == flags; });
}
