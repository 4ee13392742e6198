/*
 * Defines the shared activity time, which starts at zero.
 */
#include "shared/user_activity.h"

int umove_time = 0;
