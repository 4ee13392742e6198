#include "app/shell/alarms.h"

// The alarm texts, "Alarm_On", the task "Get alarm" and the alarm menu come
// with the alarm lists.
void wake_up_alarms() {}

// No alarm list exists yet, so there is nothing to scan.
void scan_alarm_list() {}
