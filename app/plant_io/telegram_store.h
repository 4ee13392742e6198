// The telegram disk store: every sub-message for the plant is appended to
// "..\BORE_DATA\BORE.dat" (112-byte records, in the order the sub-messages
// arose) and fed back to the telegram link ten per telegram. A record is
// marked taken (zeroed) only once the telegram that carries it was
// delivered, so nothing queued is lost when the link drops or the program
// ends. The link's outgoing counter is kept beside it so that it continues
// across a restart.
#pragma once

#include "app/plant_io/telegram_rec.h"

constexpr int STORED_SUB_MSG_SIZE = 112;
constexpr int STORED_FLAG = 9;
constexpr int STORED_SUB = 10;

// One entry of the send ring.
struct queued_telegram {
  bool awaiting_confirm = false;
  double last_send_ms = 0;
  int sends = 0;
  telegram_rec telegram;
  // The store records that hold its sub-messages, in slot order.
  int stored_count = 0;
  long stored_records[TELEGRAM_SUBS] = {};
};

struct telegram_store_state {
  char file_name[1000] = {};
  char folder[1000] = {};
  char counter_name[1000] = {};
  long read_position = 0;  // records read so far
  bool store_pending = false;
  bool store_mode = false;
};

extern telegram_store_state telegram_store;

// Builds the names under the working folder, makes the folder, registers the
// task "Record" (never enabled) and notes a stored file.
void open_telegram_store();
// Appends one record per sub-message in use; false when the file could not
// be opened or written.
bool store_telegram_on_disk(const telegram_rec& t);
// Fills a new telegram (header HWOP, QDAR, WT) with up to ten untaken
// records from the read position on and returns true when it holds any.
// The end of the file with nothing taken deletes the file and leaves store
// mode.
bool load_telegrams_from_disk(queued_telegram& out);
// Zeroes the records of a delivered telegram.
void mark_stored_delivered(const queued_telegram& q);
// The drain starts again from the first record (after a dropped link the
// untaken records are sent again, in order).
void rewind_telegram_store();
bool telegram_store_exists();
// Stores one demonstration sub-message.
void add_demo_sub_message();

// The link's outgoing counter as last saved (0 when none was).
int load_telegram_counter();
void save_telegram_counter(int counter);

// One record as it is stored: time, 0, flag 1, the slot, two zeros.
void make_stored_record(unsigned char out[STORED_SUB_MSG_SIZE], double when, const char* slot);
// Now as days since 30 December 1899, local time.
double stored_record_time();
