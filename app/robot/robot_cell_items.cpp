#include "app/robot/robot_cell_items.h"

sUser robot_items[MAX_ROBOTS];
int num_robot_items = 0;
