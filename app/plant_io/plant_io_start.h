// The start-up steps and development menus of the plant I/O and its external
// links. Until the board, Modbus and telegram links are built, each step does
// only what the start-up needs of it.
#pragma once

void wake_up_io_bord();
void wake_up_modbus();
void poll_io_Initiate();
void add_io_development_menu();
void add_telegram_menu();
void add_disk_telegram_menu();
