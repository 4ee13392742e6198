#include "app/vision/measurement_tools.h"

image_grid measurement_grid;
colour_class mez_colour_table[COLOUR_CLASS_LIMIT];
int mez_colour_count = 0;
