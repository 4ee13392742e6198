// The alarm lists and the horn: their start-up step and the scan that the
// task "Get dog_msg" runs every second.
#pragma once

void wake_up_alarms();
void scan_alarm_list();
