#include "app/vision/lot_recognition.h"

#include "app/shell/trace_format.h"

// Until recognition exists every lot passes on to the next camera.
static void not_yet(sDog* dog, const char* name) {
  trace_not_available(name);
  dog->step = 17;
}

void monitor_entry_picture(sDog* dog) { not_yet(dog, "monitor_entry_picture"); }
void mmez_entry_analyse(sDog* dog) { not_yet(dog, "mmez_entry_analyse"); }
void mmez_entry_tray_not_identified(sDog* dog) { not_yet(dog, "mmez_entry_tray_not_identified"); }
void mmez_analyse(sDog* dog) { not_yet(dog, "mmez_analyse"); }
