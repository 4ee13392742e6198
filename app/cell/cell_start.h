// The cell set-up's start-up steps: the application set-up (app_setup.h)
// and the paths.
#pragma once

#include "app/cell/app_setup.h"

void wake_paths();
