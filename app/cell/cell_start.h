// The cell set-up's start-up steps: the application set-up (app_setup.h)
// and the paths (path_screen.h).
#pragma once

#include "app/cell/app_setup.h"
#include "app/cell/path_screen.h"
