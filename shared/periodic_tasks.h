// The run-to-completion scheduler of the cell. The program's main-loop timer
// calls prance_periodic with its interval on every tick; the library advances
// system_time by that interval, runs every task whose period has elapsed, all
// in the same tick in rotating order, and then steps every watchdog once.
// There are no threads: a task runs to completion on the caller's thread.
#pragma once

#include "shared/ondara_api.h"

// Flags of a task entry.
constexpr int PRANCE_PERIODIC = 0x01;
constexpr int PRANCE_REPLACE = 0x02;       // delete the entry of the same name and id 0 first
constexpr int PRANCE_DUPLICATES = 0x04;    // register even when registered already
constexpr int PRANCE_ONE_SHOT = 0x08;      // freed after it ran
constexpr int PRANCE_NOT_PERIODIC = 0x10;  // set on registration without PRANCE_PERIODIC
constexpr int PRANCE_CONSUME = 0x40;       // write 0 into the enable int after the run
constexpr int PRANCE_RECHECK = 0x80;       // recompute the check word after the run
// The task takes the plant's data (PLC registers, plant telegrams, robot
// counts): it runs also while the tick is held by a box or by long work.
constexpr int PRANCE_PLANT_DATA = 0x100;

// Clock types: indexes into a list's clock table.
constexpr int CLOCK_TIME_MS = 0;  // "Time MS": system_time
constexpr int CLOCK_LOOPS = 1;    // "Loops": one count per read

constexpr int MAX_PRANCE_LISTS = 6;
constexpr int SYS_PRANCE_ENTRIES = 30;
// A pass keeps its marks in local storage of this many entries.
constexpr int MAX_PRANCE_ENTRIES = 100;

using prance_fn = int (*)();

// One task entry. The entry is free when the first character of its name is 0.
struct prs {
  char name[32];
  int flags;
  signed char clock_type;
  int period;    // in units of the clock; 0 = every tick
  prance_fn fn;  // result ignored
  char ids[3];   // identifiers for deleting groups of tasks; ids[0] also identifies the task
  int* enable;   // when set, the task runs only while *enable is 'Y' or 'P'
  int spare;
  int last_run;  // clock value at registration, then at each run
  int run_count;
  int check_word;  // check_prance_vector at registration
};

// A clock of a task list.
struct sClock {
  int marker;  // 'C'
  const char* name;
  int (*read)();
  int value;  // read at the start of every pass
};

// A task list: a header and its entries.
struct Sprance {
  char name[12];
  int clock_count;
  sClock** clocks;
  int capacity;
  prs* current_copy;                      // receives a copy of the entry about to run
  int* list_enable;                       // the list runs only while *list_enable is 'Y'
  void (*list_hook)(int code, int mask);  // code 4 at the start, 5 at the end of a pass
  unsigned char kept_count;
  int** kept_values;  // [0] == &yes; [1..3] host ints saved and restored around a pass
  int flags_in_use;
  int running_mark;  // 'Y' while a task of this list runs
  int reserved;
  int runs;
  int status;
  int running_index;  // -1 when none runs
  void (*display_hook)(int code, int index);
  int last_index;  // entry that ran last
  prs* running_entry;
  prs* entries;  // capacity entries
};

extern ONDARA_API Sprance SYS_prance;
extern ONDARA_API Sprance* Lprances[MAX_PRANCE_LISTS];
extern ONDARA_API prs pub_prs;
extern ONDARA_API sClock Vclock_timer;
extern ONDARA_API sClock Vclock_loops;
extern ONDARA_API int gprance_on;
extern ONDARA_API int init_all_prance;
extern ONDARA_API int yes;

ONDARA_API void prance_init();
ONDARA_API void any_prance_list_init(Sprance* list);
ONDARA_API void any_prance_delete(Sprance* list);

// Registers a task. Returns the number of entries scanned (> 0) when the task
// was entered, 0 when it was registered already and nothing changed, and -1
// when it was refused (list full or invalid clock type): the host's fatal
// callback then gets "Prance Allocation Fail List Memory" and the name.
ONDARA_API int add_any_prance(Sprance* list, prs entry);
ONDARA_API int add_sys_prance(prs entry);
ONDARA_API void del_prance(Sprance* list, prs entry);
ONDARA_API int in_prance_list(Sprance* list, prs entry);
ONDARA_API void delete_prances(Sprance* list);
ONDARA_API void delete_prances_of_types(Sprance* list, int mask);
ONDARA_API void delete_prances_by_id(Sprance* list, int k, int id);
ONDARA_API void set_prance_info(Sprance* list);

// One main-loop tick of ms milliseconds.
ONDARA_API void prance_periodic(int ms);
// Moves system_time by ms and runs the due tasks of the system list that
// carry every bit of flags; the watchdogs are not stepped.
ONDARA_API void prance_flagged(int ms, int flags);
ONDARA_API void do_all_prances();
ONDARA_API void do_prance_U_and_flags(Sprance* list, int mask, int arg);
ONDARA_API int do_1_p(Sprance* list, prs* entry);
ONDARA_API void entrance_prance_fn(Sprance* list, int mask, int arg, int* values);
ONDARA_API void exit_prance_fn(Sprance* list, int mask, int arg, int* values);

ONDARA_API int check_prance_vector(prs* entry);
ONDARA_API void test_prance_vector(prs* entry);
ONDARA_API int clock_loops();
ONDARA_API void show_prances(Sprance* list);
