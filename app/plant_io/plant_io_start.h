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
// add_telegram_menu: telegram_test_window.h
#include "app/plant_io/telegram_test_window.h"
void add_disk_telegram_menu();
// The plant links of a palletising application: the external product
// selection and the plant telegram link, each started once.
void open_plant_links();
