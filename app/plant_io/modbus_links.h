// Polling of the application's Modbus TCP devices: one link per row of the
// application's "Modbus:" table, opened at start-up; the task
// "pr_update_mod" reads register blocks at their frequency and writes write
// blocks until the device holds what the image holds; a link that is down
// is reopened;
// display names and read/write marks per register; the register list file;
// the "Show_mod" tab with the first device's registers.
#pragma once

#include <cstdint>

#include "comms/modbus_tcp.h"
#include "platform/vcl/vcl.h"
#include "shared/store_item.h"

constexpr int MAX_MODBUS_LINKS = 10;
constexpr int MODBUS_NAME_WIDTH = 100;
constexpr int MODBUS_POLL_MS = 2000;
constexpr int MODBUS_REOPEN_MS = 30000;
// A link that went down, or whose device refused a reopen at once (its
// host is there, its server not yet), is reopened at the next poll; a
// device that did not answer a reopen within MODBUS_QUICK_ANSWER_MS waits
// MODBUS_REOPEN_MS, so that an unreachable host does not hold the main
// loop for its connect time at every poll.
constexpr int MODBUS_QUICK_ANSWER_MS = 100;
// Registers one request may carry: a read reply holds at most 250 data
// bytes, a write request at most 246.
constexpr int MODBUS_MAX_READ = 125;
constexpr int MODBUS_MAX_WRITE = 123;

// Fields of a "Modbus" item.
enum {
  MODBUS_ETHERNET = 0,
  MODBUS_NUM_REGISTERS = 1,
  MODBUS_ACTIVE = 2,
  MODBUS_VERBOSE = 3,
  MODBUS_POLL_FIELD = 4,
  MODBUS_APPLICATION = 5,
  MODBUS_REGISTERS = 6,
};
// Columns of "Registers:".
enum { REG_GROUP, REG_BLOCK_ID, REG_READ_FREQUENCY, REG_FROM, REG_LENGTH, REG_RW };

struct modbus_link {
  cMod_TCP_Port port;
  sUser* item = nullptr;      // a copy of the Modbus item; null when it was not found
  sUser* ethernet = nullptr;  // a copy of its Ethernet item
  int pending_write = 0;
  int active = 0;
  int was_connected = 0;
  int lost_logged = 0;  // the drop of a link that was up is in the event log
  double down_since = 0;
  double reopen_wait = 0;  // ms from down_since to the next reopen
  TImage* status_button = nullptr;
  char* names = nullptr;
  int* marks = nullptr;
  uint16_t* previous = nullptr;
  // Per register the value the device last accepted from a write, or -1
  // when it holds none of ours: nothing written since the link was opened,
  // or the last write of the register failed.
  int32_t* accepted = nullptr;
  int name_count = 0;
  int name_width = 0;
};

extern modbus_link modbus_links[MAX_MODBUS_LINKS];
extern int num_modbus_links;
extern int modbus_cycle;
// Milliseconds a link whose device did not answer stays down before the
// next reopen.
extern double modbus_reopen_ms;

// The plant PLC's register exchange, registered by it: called for a device
// whose "Application:" is "Vanto".
struct sModbus_Plc_Hooks {
  void (*write_status_registers)(int link) = nullptr;
  void (*registers_read)(int link, const char* block_id, int first, int count) = nullptr;
};
extern sModbus_Plc_Hooks modbus_plc_hooks;

void wake_up_modbus();
int open_modbus_link(int i);
int update_modbus_links();
void check_modbus_link(modbus_link* link);
int write_modbus_write_blocks(modbus_link* link);
// Whether the link's item is the plant PLC's ("Modbus_Application: Vanto").
bool is_plant_plc(modbus_link* link);
// Writes the registers first .. first + count - 1 of the image to the
// device now; 0, or the port's failure (-2: the port is not open).
int write_modbus_registers(modbus_link* link, int first, int count);
int save_modbus_register_list(modbus_link* link);
int load_modbus_register_list(modbus_link* link);
void remember_modbus_registers(modbus_link* link);
bool modbus_range_changed(modbus_link* link, int first, int count);
// Whether a register of first .. first + count - 1 holds in the image what
// the device has not accepted from a write since the link was opened; false
// when either end lies outside the names or the image.
bool modbus_write_due(modbus_link* link, int first, int count);
bool modbus_register_changed(modbus_link* link, int index);
void set_modbus_register_name(modbus_link* link, int index, const char* text);
const char* modbus_register_name(modbus_link* link, int index);
void mark_modbus_registers(modbus_link* link, int first, int count, int mark);
void size_modbus_register_names(modbus_link* link, int count, int width);
long Modbus_Gui_FN(const char* text, long code, sUser* item);
// The register list file of a link: "<Misc_Vars>/<item name> Registers.txt".
int modbus_register_list_path(modbus_link* link, char* out, int size);
// The period "pr_update_mod" was given.
int modbus_poll_period();

void open_show_mod_tab();
// Forgets the tab: it belongs to the main window that built it, and a new
// main window builds its own.
void forget_show_mod_tab();
int show_mod_task();
TAdvStringGrid* show_mod_grid();
void refresh_show_mod();

// Closes every link and forgets them (tests).
void reset_modbus_links();
