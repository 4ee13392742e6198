#include "platform/vcl/system_beep.h"

#include <QApplication>

namespace {
int beeps = 0;
}

void system_beep() {
  beeps++;
  // Without a running application there is no display to beep on.
  if (QApplication::instance() != nullptr) QApplication::beep();
}

int system_beep_count() { return beeps; }

int MessageBeep(unsigned) {
  system_beep();
  return 1;
}
