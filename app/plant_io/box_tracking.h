// Box tracking: each box is followed from the plant's entry scanners to a
// pallet through the plant PLC's registers and the box counters the lines'
// robots report, and every step goes to the plant as a sub-message. Boxes
// wait in rings between the events (in transit after a scan, waiting at the
// tip of a plant line) and in three files of the Misc_Vars folder across a
// restart, written whenever their state changes, so that a start after a
// crash finds the state as it was.
#pragma once

#include <cstdint>

#include "app/plant_io/pall_work_hooks.h"
#include "shared/ring_buffer.h"

constexpr int BOX_BARCODE_SIZE = 24;
constexpr int BOXS_IN_TRANSIT = 120;
constexpr int BOXS_WAITING_RINGS = 15;
constexpr int BOXS_WAITING_SIZE = 20;
constexpr int REF_BARCODES_SIZE = 10;
constexpr int TRACKED_LINES = 30;
constexpr int BOX_EVENTS_MIN_REGISTERS = 200;

// PLC registers of box tracking.
constexpr int PLC_SEEN_ID = 20;        // + entry
constexpr int PLC_SCAN_ID = 50;        // + 26 x entry
constexpr int PLC_SCAN_STRIDE = 26;
constexpr int PLC_FEED_COUNT = 128;    // + plant line - 1
constexpr int PLC_LAST_TO_FEED = 143;  // + plant line - 1
constexpr int PLC_TO_QC = 158;
constexpr int PLC_PRINTER = 160;       // + 2 x printer: plant line, + 1: pallet number
constexpr int PLC_DESTINATION = 164;   // + entry

struct box_rec {
  int id = 0;
  int destination = 0;
  char barcode[BOX_BARCODE_SIZE] = {};
  int entry = 0;  // 1, 2, 3 the quality-control entry
  int line = 0;
  double scan_time = 0;
  double line_tip_time = 0;
};


struct box_tracking_state {
  S0buffer boxs_in_transit;
  S0buffer waiting[BOXS_WAITING_RINGS];
  S0buffer ref_barcodes[3];
  int line_pallet_number[TRACKED_LINES];
  int line_box_count[TRACKED_LINES];
  int previous_pallet_number[TRACKED_LINES];
  int previous_box_count[TRACKED_LINES];
  int feed_box_count[TRACKED_LINES];
  int last_to_feed_id[TRACKED_LINES];
  char pallet_id_text[TRACKED_LINES][80];
  bool line_info_restored[TRACKED_LINES];
  int counted_mark[TRACKED_LINES];  // per robot
  // The capacity of the pallet each line's robot builds, taken when it was
  // begun (0: not known yet, the line's capacity of the moment).
  int pallet_capacity[TRACKED_LINES];
  // Set when the line was initialised afresh: the pallet begun before is
  // left unfinished unless it was full, and the count starts again.
  bool line_restarted[TRACKED_LINES];
  // The count the robot reports is still the one of the pallet before
  // (its pallet number changed, the count not yet): no box of the new one.
  bool count_is_pallet_before[TRACKED_LINES];
};
extern box_tracking_state box_tracking;

// Restores the line values and the line-tip boxes and registers the save at
// exit.
void open_box_tracking();
// Restores the boxes in transit and opens the log "vanto_plc".
void open_boxs_in_transit();
// Saves everything and tells the PLC the cell stops (exit function).
void close_box_tracking();
// The exit function of the plant links: box tracking's save.
void close_telegram_links_at_exit();
// The events of a register block of the PLC device just read.
void read_plc_box_events(int link, int first, int count);
// Counts the boxes the lines' robots placed; -1 without the palletising
// work area.
int count_pallet_boxes();
// The line was initialised afresh (its robot's counters zeroed): the next
// count that sees a change begins a new pallet without taking the one
// before as finished, unless it was full.
void box_tracking_line_restarted(int line);
// The ring of waiting boxes and the feed values of palletising line l: its
// plant line number less 1; -1 when that has none.
int box_tracking_line_ring(int line);
// "%02d%05d" of the plant line and the pallet number, also shown in the
// cell map for that plant line's palletising line.
void set_pallet_id_text(char* text, int plant_line, int pallet_number);
void log_plc_event(const char* event, int number, int id, const char* barcode,
                   const char* remark);
void box_scanned_in(const box_rec& box);
void trim_boxs_waiting(int line);
void send_pallet_number_to_robot(int line);
// Writes each of the three files whose state changed since it was last
// written (the events and the pallet counting call it).
void keep_box_tracking_files();
int save_line_info();
int load_line_info();
int save_boxs_in_transit();
int load_boxs_in_transit();
int save_boxs_on_line_tip();
int load_boxs_on_line_tip();
// The box-tracking file's path in Misc_Vars (the folder is made).
void box_tracking_file(const char* name, char* out, int size);
// Empties every ring and value (tests).
void reset_box_tracking();
// Releases the rings and forgets the counts (the palletising hooks stay).
void forget_box_tracking();
