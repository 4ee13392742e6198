// The program's serial lines (robots' serial links, serial ASCII I/O modules,
// the external product-selection link): one plain record per port with its
// line settings, the presence check of a COM port, filling a record from a
// "Serial" item, opening and closing, and four ways of moving text. All
// reading is polling on the window thread; the two line readers busy-wait up
// to their time limit.
#pragma once

#include "shared/store_item.h"
#include "shared/variables.h"

class TVaSerial;

constexpr int MAX_SERIAL_ROBOTS = 10;
// A reply of up to 77 characters and its carriage return, plus the zero.
constexpr int SERIAL_REPLY_SIZE = 79;

struct serial_port_rec {
  int port_number = 0;  // COM port number; 0: no port
  int baud = 0;
  int data_bits = 0;  // 7 gives 7 data bits, anything else 8
  int stop_bits = 0;  // 1 gives one stop bit, anything else two
  int parity = 0;     // 0 none, 1 odd, 2 even
  int open = 0;  // 1 while the device is really open
  TVaSerial* port = nullptr;  // the main window's component; not owned
};

extern serial_port_rec robot_serial_ports[MAX_SERIAL_ROBOTS];
// Per robot the "Serial" item of its serial link, copied by the robot link
// set-up.
extern sUser robot_serial_items[MAX_SERIAL_ROBOTS];

// The fields of a "Serial" item: "Serial_Port:", "Serial_Baud:",
// "Serial_Data_Bits:", "Serial_Stop_Bits:", "Serial_Parity:".
constexpr int SERIAL_FIELD_PORT = 0;
constexpr int SERIAL_FIELD_BAUD = 1;
constexpr int SERIAL_FIELD_DATA_BITS = 2;
constexpr int SERIAL_FIELD_STOP_BITS = 3;
constexpr int SERIAL_FIELD_PARITY = 4;

// 0 when COM port `port` exists or port is 0, 1 when it is missing; the result
// is also made the value of the status variable (its name and index).
int serial_port_check(int port, const sVar* status);
void serial_port_fill_from_item(sUser* item, serial_port_rec* rec, TVaSerial* component);
TVaSerial* robot_serial_port_from_item(int r);
// 0 when the port opened; -1 when the system refused the device (or there
// is no component), and the record then stays not open.
int serial_port_open(serial_port_rec* rec);
// 1 when an open port's device is gone (hung up, failing reads).
int serial_port_hung_up(serial_port_rec* rec);
void serial_port_close(serial_port_rec* rec);
int serial_port_purge(serial_port_rec* rec);
int serial_port_bytes_waiting(serial_port_rec* rec);
// The text and one carriage return in one write: 0 accepted, 1 refused.
int serial_port_send_line(serial_port_rec* rec, const char* text);
// The next received byte (0 to 255), or -1 when none is waiting; never waits.
int serial_port_read_char(serial_port_rec* rec);
// Characters stored (not terminated); 0 at once when nothing waits.
int serial_port_read_line(serial_port_rec* rec, char* buffer, int max, double ms);
// 0 reply (terminated after its carriage return), -1 reply too long, -2 time-out.
int serial_port_wait_reply(serial_port_rec* rec, char* buffer, double ms);
