#include "app/plant_io/plant_io_start.h"

#include "app/shell/development_menus.h"
#include "app/shell/trace_format.h"

// No I/O board yet: there are no options to read and no buffers to allocate.
void wake_up_io_bord() { trace_not_available("wake_up_io_bord"); }

// No Modbus port yet: nothing to open and no "pr_update_mod" to register.
void wake_up_modbus() { trace_not_available("wake_up_modbus"); }

// No I/O device can be configured yet, so "poll_io" is not registered.
void poll_io_Initiate() { trace_not_available("poll_io_Initiate"); }

void add_io_development_menu() { add_menu_items("MGRP_IO", {}); }

void add_telegram_menu() { add_menu_items("Telegram", {"Open_Debug_Screen"}); }

void add_disk_telegram_menu() { add_menu_items("Disk Telegram", {"Add Subn"}); }
