// The start-up of the plant I/O and its external links: the group callbacks
// and buttons of the I/O device and Modbus groups, and the development menus.
// The start-up steps themselves are wake_up_io_bord and poll_io_Initiate
// (io_polling.h) and wake_up_modbus (modbus_links.h).
#pragma once

#include "app/plant_io/io_polling.h"
#include "app/plant_io/modbus_links.h"

// Gives the "PC Cards" and "Modbus" groups their callbacks and their
// "Show_Ios:" button; runs before the groups load.
void register_plant_io_groups();
void add_io_development_menu();
void add_telegram_menu();
void add_disk_telegram_menu();
