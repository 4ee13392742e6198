/*
 * Defines the global image grid measurement_grid, which exists for the whole program run.
 */
#include "app/vision/measurement_tools.h"

image_grid measurement_grid;
