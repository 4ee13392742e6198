/*
 * Runs serial ports whose messages end with a carriage return. A record is first filled from a
 * settings item and given its port component; serial_port_open then applies the settings and notes
 * in the record whether the port opened. Sending adds the carriage return, and both line readers
 * collect single characters until it arrives or their time is up. Most calls accept a null record
 * or one without a component and report failure or nothing waiting.
 */
#include "app/plant_io/serial_port.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/shell/front.h"
#include "app/store/item_lookup.h"
#include "platform/vacomm/vacomm.h"
#include "platform/win/com_devices.h"
#include "shared/library_trace.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"

serial_port_rec robot_serial_ports[MAX_SERIAL_ROBOTS];
sUser robot_serial_items[MAX_SERIAL_ROBOTS];

namespace {

// Characters a reply may reach without a carriage return before serial_port_wait_reply gives up.
constexpr int REPLY_TOO_LONG = 78;

void fill_numbers(sUser* item, serial_port_rec* rec) {
  rec->port_number = atoi(item_field_value(item, SERIAL_FIELD_PORT));
  rec->baud = atoi(item_field_value(item, SERIAL_FIELD_BAUD));
  rec->data_bits = atoi(item_field_value(item, SERIAL_FIELD_DATA_BITS));
  rec->stop_bits = atoi(item_field_value(item, SERIAL_FIELD_STOP_BITS));
}

}  // namespace

// Returns 0 when the system knows the port name and 1 when it does not. Port 0 is not looked up
// and counts as good. The result also goes into the status variable when one is given.
int serial_port_check(int port, const sVar* status) {
  int result = 0;
  if (port != 0) {
    // Every number forms its own name, so COM10 and above are found too.
    char name[24];
    std::snprintf(name, sizeof name, "COM%d", port);
    char target[200];
    result = QueryDosDevice(name, target, sizeof target) > 0 ? 0 : 1;
    dll_trace_int(result == 0 ? "PORT OK" : "PORT BAD", port);
  }
  if (status) make_variable(status->name, status->index, result);
  return result;
}

void serial_port_fill_from_item(sUser* item, serial_port_rec* rec, TVaSerial* component) {
  if (!item || !rec) return;
  fill_numbers(item, rec);
  const char* parity = item_field_value(item, SERIAL_FIELD_PARITY);
  // An unknown parity text leaves the record's parity as it was, whereas
  // robot_serial_port_from_item turns it into none.
  if (strings_compare(parity, "None")) rec->parity = 0;
  else if (strings_compare(parity, "Even")) rec->parity = 2;
  else if (strings_compare(parity, "Odd")) rec->parity = 1;
  rec->port = component;
}

TVaSerial* robot_serial_port_from_item(int r) {
  if (r < 0 || r >= MAX_SERIAL_ROBOTS) return nullptr;
  serial_port_rec* rec = &robot_serial_ports[r];
  sUser* item = repoint_item(&robot_serial_items[r]);
  fill_numbers(item, rec);
  const char* parity = item_field_value(item, SERIAL_FIELD_PARITY);
  rec->parity = strings_compare(parity, "Even") ? 2 : strings_compare(parity, "Odd") ? 1 : 0;
  TVaSerial* component = nullptr;
  // Robot 0 has its own component and every other index takes the second. Without the front window
  // the component stays null, and serial_port_open then returns -1.
  if (front) component = r == 0 ? front->Rob0_Comm : front->Rob1_Comm;
  rec->port = component;
  return component;
}

int serial_port_open(serial_port_rec* rec) {
  if (!rec || !rec->port) return -1;
  TVaSerial* p = rec->port;
  p->PurgeReadWrite();
  p->PortNum = rec->port_number;
  switch (rec->baud) {
    case 9600: p->Baudrate = br9600; break;
    case 19200: p->Baudrate = br19200; break;
    case 38400: p->Baudrate = br38400; break;
    case 57600: p->Baudrate = br57600; break;
    default:
      // A rate outside the list is passed on as a number, so 115200 works through brUser.
      p->Baudrate = brUser;
      p->UserBaudrate = rec->baud;
  }
  // Anything but 7 means eight data bits, and anything but 1 means two stop bits; a field read as
  // 0 therefore gives 8 and 2.
  p->Databits = rec->data_bits == 7 ? db7 : db8;
  p->Stopbits = rec->stop_bits == 1 ? sb1 : sb2;
  p->Parity = rec->parity == 0 ? paNone : rec->parity == 1 ? paOdd : paEven;
  p->OutxCtsFlow = false;
  p->XonXoff = false;
  // The record says what the system said: a device it refuses (missing,
  // taken, not a terminal) leaves the port closed, and the open fails.
  rec->open = p->Open() ? 1 : 0;
  if (!rec->open) {
    dll_trace_text("Serial Open Fails", p->DevicePath());
    return -1;
  }
  return 0;
}

// A hang-up does not clear the record's open mark; serial_port_close does.
int serial_port_hung_up(serial_port_rec* rec) {
  return rec && rec->open && rec->port && rec->port->HungUp() ? 1 : 0;
}

void serial_port_close(serial_port_rec* rec) {
  if (!rec) return;
  if (rec->port) rec->port->Close();
  rec->open = 0;
}

int serial_port_purge(serial_port_rec* rec) {
  if (rec && rec->port) rec->port->PurgeReadWrite();
  return 0;
}

int serial_port_bytes_waiting(serial_port_rec* rec) {
  return rec && rec->port ? rec->port->ReadBufUsed() : 0;
}

int serial_port_send_line(serial_port_rec* rec, const char* text) {
  if (!rec || !rec->port || !text) return 1;
  char line[TEXT_SIZE + 2];
  // Text beyond TEXT_SIZE is cut, which keeps room in the buffer for the carriage return.
  int n = static_cast<int>(strnlen(text, TEXT_SIZE));
  std::memcpy(line, text, n);
  line[n++] = '\r';
  return rec->port->WriteBuf(line, n) ? 0 : 1;
}

int serial_port_read_char(serial_port_rec* rec) {
  if (!rec || !rec->port) return -1;
  char c = 0;
  if (!rec->port->ReadChar(c)) return -1;
  // Bytes above 127 are data (texts are UTF-8), not "nothing waiting".
  return static_cast<unsigned char>(c);
}

// Returns at once with 0 when nothing is waiting. Otherwise it gives the number of characters
// stored, including the carriage return, and adds no terminator. When the time or max runs out,
// the part received so far is returned.
int serial_port_read_line(serial_port_rec* rec, char* buffer, int max, double ms) {
  if (!buffer || serial_port_bytes_waiting(rec) <= 0) return 0;
  double start = sys_time_ms();
  int n = 0;
  while (sys_time_ms() - start < ms && n < max) {
    int c = serial_port_read_char(rec);
    if (c < 0) {
      // The record and its port are known to exist here, since bytes were waiting at the start.
      rec->port->WaitForData(1);
      continue;
    }
    buffer[n++] = static_cast<char>(c);
    if (c == '\r') break;
  }
  return n;
}

// Gives 0 for a complete reply, -1 when 78 characters came without a carriage return, and -2 when
// the time ran out. The buffer is terminated in each of these cases and keeps the carriage return,
// so it needs at least 79 bytes.
int serial_port_wait_reply(serial_port_rec* rec, char* buffer, double ms) {
  if (!buffer) return -2;
  double start = sys_time_ms();
  int n = 0;
  while (sys_time_ms() - start < ms) {
    int c = serial_port_read_char(rec);
    if (c < 0) {
      // Sleeps in the system until a byte arrives or a millisecond passes,
      // rather than spinning; the limit is kept as before.
      if (rec && rec->port) rec->port->WaitForData(1);
      continue;
    }
    buffer[n++] = static_cast<char>(c);
    if (c == '\r') {
      buffer[n] = 0;
      return 0;
    }
    if (n >= REPLY_TOO_LONG) {
      buffer[n] = 0;
      return -1;
    }
  }
  buffer[n] = 0;
  return -2;
}
