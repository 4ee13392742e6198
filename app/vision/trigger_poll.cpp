/*
 * Provides a poll that returns at once and changes no state.
 */
#include "app/vision/trigger_poll.h"

void poll_triggers_and_exits() {}
