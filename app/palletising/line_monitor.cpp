#include "app/palletising/line_monitor.h"

#include <cstring>

#include "app/palletising/pall_work.h"

sDog pall_line_monitor_dogs[MAX_PALL_LINES];

void start_line_monitors() {
  const int lines = pall_line_count();
  for (int n = 0; n < lines; n++) {
    sDog* dog = &pall_line_monitor_dogs[n];
    // All carry one name: a record registered before keeps its slot.
    bool registered = false;
    for (sDog* d : active_dogs) registered = registered || d == dog;
    if (registered) {
      dog->step = 0;
      dog->active = 1;
      continue;
    }
    std::memset(static_cast<void*>(dog), 0, sizeof(sDog));
    add_active_dog(0, "Monitor Pall", dog, pall_line_monitor_step, nullptr, 0);
  }
}

long pall_line_monitor_step(sDog*) { return -100; }
