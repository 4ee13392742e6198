#include "app/pick_place/xtray_dog.h"

int start_xtray_dog() { return 0; }
