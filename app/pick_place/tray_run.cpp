#include "app/pick_place/tray_run.h"

int tray_run() { return 0; }
int tray_stop() { return 0; }
int tray_continue() { return 0; }
