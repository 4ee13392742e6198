// The external product-selection link: the plant's selection system sends,
// over a serial line, the product each palletising line is to run next.
// Each telegram is checked and decoded, each new code validated against the
// line's allowed patterns and shown in the palletising screen's grid; the
// watchdog "dog_ext_send" then carries a valid request out on its line
// (robot signalled, incoming boxes cleared, pallet swapped, product
// selected, line initialised) while the operator's switch is on.
#pragma once

#include "app/plant_io/ext_selection.h"
#include "app/plant_io/serial_port.h"
#include "app/store/group_callbacks.h"
#include "app/store/store_groups.h"
#include "shared/store_item.h"
#include "shared/watchdog.h"

// Fields of an "external_selections" item.
enum {
  EXT_FIELD_TITLE = 0,
  EXT_FIELD_ALARM_SECS = 1,
  EXT_FIELD_CHECK_LEN = 2,
  EXT_FIELD_CODE_LEN = 3,
  EXT_FIELD_CHECK_MODE = 4,
  EXT_FIELD_SERIAL = 5,
};

struct ext_selection_request {
  char code[EXT_CODE_SIZE] = {};
  bool is_new = false;
  bool valid = false;
  bool request_input = false;
  bool downloaded = false;
  bool download_ok = false;
  bool download_failed = false;
  int result = 0;  // 0 valid, 2 no product or pattern, 3 no such pattern, 4 not on this line
};

struct ext_selection_link_state {
  sUser* item = nullptr;  // a copy of the "external_selections" item
  serial_port_rec port;
  ext_selection_framer framer;
  int ticks = 0;
  double last_rx_ms = 0;
  char codes[EXT_MAX_LINES][EXT_CODE_SIZE] = {};
  ext_selection_request requests[EXT_MAX_LINES];
  sDog dog{};
  int line = 0;
  int robot = 0;
  bool sent = false;
  double last_read_ms = 0;
  bool out_flags[30] = {};  // the current line's network outputs as last read
  bool grid_built = false;
  bool started = false;
};
// Its `port` is the `ext_selection_port`.
extern ext_selection_link_state ext_selection_link;

// Alarm values of the variable "Alarm_External_Selection".
constexpr int EXT_ALARM_DATA = 0;
constexpr int EXT_ALARM_NOT_OPEN = 1;
constexpr int EXT_ALARM_NO_DATA = 2;
constexpr int EXT_ALARM_CHECKSUM = 4;

void open_external_selection_link();
int prance_ext_fn();
void poll_external_selection();
// One whole telegram (without its carriage return).
void take_external_selection(const char* message, int n);
long ext_send_step(sDog* dog);
int write_network_input_remember(int line, int value);
void show_external_selection_grid();
int validate_product_request(int line, const char* name);
int validate_pattern_request(int line, const char* name);
// Gives the "external_selections" and "Cond_Palls" groups their fields and
// callbacks.
void register_ext_selection_groups();
// Closes the port and forgets the link (exit, tests).
void close_external_selection_port();
