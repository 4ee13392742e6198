// The choice and installation of the robot driver, and the robots' links:
// opening them over Ethernet or the robot's serial line, closing them, and
// the character I/O the host-control link uses on a robot's serial port.
#pragma once

#include "robot_link/pass_to_dll.h"

// Robot 0's "Com_Type:": 0 the host-control link library, 1 the kit.
constexpr int COM_TYPE_HOST_CONTROL = 0;
constexpr int COM_TYPE_MOTOCOM = 1;

// Chooses the driver by the number at the start of robot 0's "Com_Type:"
// and has it fill the table; any other number installs nothing.
void robots_com_type_start();

// Opens the link of every robot that talks (communication on, the robot
// not simulated), in robot order, with its sounds and " COM OK =<n>" or
// " COM ERR =<n>" traced; connected, when given, is called for each robot
// whose link opened. The number of links that failed.
int connect_cell_robots(void (*connected)(int robot));
// The robots' start of every application: the driver that robot 0's
// "Com_Type:" names, then every robot's link.
int start_cell_robots();

// Installs the host-control link library as the driver.
void setup_robot_serial_driver();
// Installs the kit driver.
void setup_motocom_driver();

// Opens robot r's link by its set-up: Ethernet when "Ethernet_IP:" is given,
// else its serial line.
int robot_connect(sPass_To_Dll* table, int r);
int robot_link_setup(sPass_To_Dll* table, int r, const char* address);
int robot_open_ethernet(sPass_To_Dll* table, int r, const char* address);
int robot_open_serial(sPass_To_Dll* table, int r, int port, int baud, int data_bits,
                      float stop_bits, int parity);
int robot_close(sPass_To_Dll* table, int r);
int robot_close_all(sPass_To_Dll* table);
// The exit function of the host-control set-up: closes every link silently.
void robot_close_all_at_exit();

// Character I/O on robot r's serial port: write gives the port's result;
// read gives 1 with the character in out, 0 when none is waiting.
int robot_comm_write_char(int r, int character);
int robot_comm_read_char(int r, char* out);
// Robot r's serial port, null outside the robots.
class TVaSerial* robot_serial_port(int r);
