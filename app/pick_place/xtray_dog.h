// The tray eject cycle, the watchdog "XTRAY X", started by "Eject:".
#pragma once

// 1 when the cycle was registered, 0 when no watchdog slot was free.
int start_xtray_dog();
