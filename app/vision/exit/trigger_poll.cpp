#include "app/vision/exit/trigger_poll.h"

#include <algorithm>
#include <cstdlib>

#include "app/plant_io/io_board.h"
#include "app/shell/basics.h"
#include "app/shell/event_log.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/vision/camera_set.h"
#include "app/vision/exit/exit_outputs.h"
#include "app/vision/exit/exit_queue.h"
#include "app/vision/exit/lot_events.h"
#include "app/palletising/mezure_data.h"
#include "shared/ring_buffer.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"
#include "shared/watchdog.h"

int32_t io_previous_inputs = 0;
int32_t io_input_on[IO_POLL_BITS];
int32_t io_input_off[IO_POLL_BITS];
int32_t io_input_changed[IO_POLL_BITS];

namespace {

constexpr double VERIFY_EXIT_PULSE_MS = 200;
constexpr int GRID_COLUMNS = 6;
constexpr int grid_shares[GRID_COLUMNS] = {5, 20, 15, 15, 30, 10};

const char* field(sUser* item, const char* key) { return get_item_field_value(item, key, 0); }

bool given(const char* text) { return text != nullptr && text[0] != 0; }

// The signed input number of a field; one outside the tables counts as none.
int input_number(sUser* item, const char* key) {
  const int i = atol_text(field(item, key));
  return i >= -(IO_POLL_BITS - 1) && i <= IO_POLL_BITS - 1 ? i : 0;
}

int input_level(int i) { return i > 0 ? io_input_on[i] : io_input_off[-i]; }

bool input_changed(int i) { return io_input_changed[std::abs(i)] == 1; }

TStringGrid* shown_io_grid() {
  return Win_Ongo != nullptr && Win_Ongo->Visible.get() ? Win_Ongo->IO_Table : nullptr;
}

void set_grid_cell(TStringGrid* grid, int column, int bit, const char* text) {
  if (bit >= 0 && bit < IO_POLL_BITS) grid->Cells[column][bit + 1] = String(text);
}

// The bit of a field's number for a label of the grid.
int label_bit(sUser* item, const char* key) { return std::abs(atol_text(field(item, key))); }

void fill_io_grid(TStringGrid* grid, int cameras) {
  grid->ColCount = GRID_COLUMNS;
  const int width = grid->Width.get();
  for (int c = 0; c < GRID_COLUMNS; c++) grid->ColWidths[c] = width * grid_shares[c] / 100;
  char text[MEZ_LOT_NAME_SIZE];
  for (int b = 0; b < IO_POLL_BITS; b++) {
    format_text(text, sizeof text, "#%d", b);
    set_grid_cell(grid, 0, b, text);
    set_grid_cell(grid, 2, b, io_input_on[b] ? "ON" : "OFF");
    set_grid_cell(grid, 3, b, io_input_changed[b] == 1 ? "NEW" : "");
    set_grid_cell(grid, 5, b, (current_output_word >> b) & 1 ? "OUT-ON" : "---");
  }
  for (int n = 0; n < cameras && n < MAX_CAMERA_ITEMS; n++) {
    sUser* item = camera_item(n);
    if (item == nullptr) continue;
    format_text(text, sizeof text, "Trigger [%d]", n);
    set_grid_cell(grid, 1, label_bit(item, "Trigger:"), text);
    if (given(field(item, "Inp_Verify_Exit:"))) {
      format_text(text, sizeof text, "Verify Exit [%d]", n);
      set_grid_cell(grid, 1, label_bit(item, "Inp_Verify_Exit:"), text);
    }
    if (given(field(item, "Out_Verify_Exit:"))) {
      format_text(text, sizeof text, "Verify Exit-0[%d]", n);
      set_grid_cell(grid, 4, label_bit(item, "Out_Verify_Exit:"), text);
    }
    if (given(field(item, "Out_Exit:"))) {
      format_text(text, sizeof text, "Exit-0[%d]", n);
      set_grid_cell(grid, 4, label_bit(item, "Out_Exit:"), text);
    }
    const int outputs = atol_text(field(item, "Num_Outputs:"));
    for (int k = 0; k < outputs; k++) {
      const char* output = get_item_field_value(item, "Output[#]:", k);
      if (!given(output)) continue;
      const char* lines = get_item_field_value(item, "O_Lines[#]:", k);
      char label[MEZ_TEXT_SIZE];
      format_text(label, sizeof label, "Cam [%d] To->[%s]", n, lines ? lines : "");
      set_grid_cell(grid, 4, std::abs(atol_text(output)), label);
    }
  }
}

// The grid is filled again when what it shows may have changed: the inputs,
// what changed at this poll, the outputs, the grid's width or the cameras;
// and at least once a second for edited camera fields. Filling it at every
// tick (its look-ups and cell texts) was a tenth of the idle program.
bool io_grid_stale(TStringGrid* grid, int32_t word, int cameras) {
  struct Shown {
    TStringGrid* grid = nullptr;
    int32_t inputs = 0, changed = 0, outputs = 0, width = 0, cameras = 0;
    sUser* items[MAX_CAMERA_ITEMS] = {};
    double at_ms = 0;
  };
  static Shown last;
  Shown now;
  now.grid = grid;
  now.inputs = word;
  for (int b = 0; b < IO_POLL_BITS; b++)
    if (io_input_changed[b] == 1) now.changed |= 1 << b;
  now.outputs = current_output_word;
  now.width = grid->Width.get();
  now.cameras = cameras;
  for (int n = 0; n < now.cameras && n < MAX_CAMERA_ITEMS; n++) now.items[n] = camera_items[n];
  now.at_ms = sys_time_ms();
  const bool same = now.grid == last.grid && now.inputs == last.inputs && now.changed == last.changed &&
                    now.outputs == last.outputs && now.width == last.width && now.cameras == last.cameras &&
                    std::equal(std::begin(now.items), std::end(now.items), std::begin(last.items)) &&
                    now.at_ms - last.at_ms < 1000 && now.at_ms >= last.at_ms;
  if (same) return false;
  last = now;
  return true;
}

// The debounce: a trigger counts once its active level has lasted longer
// than the camera's debounce time since the edge, unless the lot of that
// edge has been decided; a low level resets it and switches the camera's
// outputs off.
void poll_trigger(int n, sUser* item, TStringGrid* grid) {
  const int t = input_number(item, "Trigger:");
  if (t == 0) return;
  trigger_level[n] = input_level(t);
  if (grid) set_grid_cell(grid, 2, std::abs(t), trigger_level[n] ? "Trigger" : "");
  if (trigger_level[n] == 0) {
    trigger_accepted[n] = 0;
    trigger_raw[n] = 0;
    camera_hold[n] = 0;
    standing_lots[n] = sStanding_Lot{};
    // A decided lot that left before its outputs were set is gone: a lot
    // that comes later must not take its decision.
    if (lot_decided[n]) {
      lot_decided[n] = 0;
      tracef("%s =%d", "Decided Lot Left Camera", n);
    }
    // An operator's route holds its outputs for its time (the sequence
    // times it), whether or not the lot is still seen.
    if (!manual_route_pending[n]) clear_camera_outputs(n);
  } else if (input_changed(t)) {
    trigger_raw[n]++;
    trigger_edge_time[n] = dog_time;
    if (n == 0) tracef("%s =%d", "===NEW RAW TRIG", 0);
  } else if (trigger_raw[n] > trigger_accepted[n] && trigger_raw[n] > standing_lots[n].decided_raw &&
             static_cast<long long>(dog_time - trigger_edge_time[n]) > trigger_debounce_ms[n]) {
    trigger_accepted[n] = trigger_raw[n];
  }
}

// The booked lot has left the station while the trigger stays on: the lot
// behind it stands there now. It is a new lot, debounced from this moment,
// and the earlier lot's road is closed until it is decided.
void next_lot_at_camera(int n) {
  tracef("%s =%d", "Next Lot At Camera", n);
  standing_lots[n] = sStanding_Lot{};
  trigger_accepted[n] = 0;
  trigger_raw[n] = 1;
  trigger_edge_time[n] = dog_time;
  clear_camera_outputs(n);
}

// The camera's pending lot enters the exit buffer of its output's conveyor
// when the verify-exit input turns active. A full buffer keeps the lot
// pending.
void poll_verify_exit(int n, sUser* item) {
  const int v = input_number(item, "Inp_Verify_Exit:");
  if (v == 0 || !input_changed(v)) return;
  verify_level[n] = input_level(v);
  tracef("%s =%d", "====Verify Changed", n);
  if (verify_level[n] == 0 || n >= MEZ_PENDING_LOTS || pending_lots[n].valid == 0) return;
  sLot& lot = pending_lots[n];
  const char* conveyor = get_output_conveyor(n, lot.exit);
  tracef("%s =%d", "  Stati And Boxs", n);
  if (conveyor == nullptr) return;
  const int out = atol_text(field(item, "Out_Verify_Exit:"));
  S0buffer* buffer = find_exit_buffer(conveyor);
  tracef("%s %s", "Exit Buffer Name", conveyor);
  if (buffer == nullptr) return;
  tracef("%s %s", "Exit Buffer Details", exit_buffer_names[buffer - exit_buffers]);
  if (num_in_buffer(buffer) >= buffer->capacity) {
    tracef("%s %s", "Exit Buffer Full", conveyor);
    return;
  }
  format_text(lot_event_text, sizeof lot_event_text, "Exit Buffer Name %s ", conveyor);
  log_event_subject(EV_LOT_TO_CONVEYOR, lot.name[0] ? lot.name : lot_event_id, lot_event_text);
  add_to_buffer(buffer, &lot);
  lot = sLot{};
  if (out != 0) start_output_pulse(out, VERIFY_EXIT_PULSE_MS);
  if (trigger_level[n] != 0) next_lot_at_camera(n);
  update_que_info();
}

// Every change of the exit input takes the oldest lot off the conveyor that
// feeds the camera; the camera's outputs then follow the new oldest lot.
void poll_exit(int n, sUser* item) {
  const int x = input_number(item, "Out_Exit:");
  if (x == 0 || !input_changed(x)) return;
  const char* source = field(item, "Source_Conveyor:");
  if (!given(source)) return;
  S0buffer* buffer = find_exit_buffer(source);
  if (buffer == nullptr) return;
  if (const auto* lot = static_cast<const sLot*>(get_from_buffer(buffer)))
    log_event_subject(EV_LOT_PICKED_ROBOT, lot->name, "Lot Removed");
  update_que_info();
  recheck_camera_outputs(n);
}

}  // namespace

void poll_triggers_and_exits() {
  if (io_device_item.Name[0] == 0) return;
  int word = 0;
  const int r = read_io_inputs(&word);
  if (r != 0) {
    tracef("%s =%d", "===FAIL IO READ ", r);
    return;
  }
  for (int b = 0; b < IO_POLL_BITS; b++) {
    const int32_t mask = 1 << b;
    io_input_on[b] = word & mask;
    io_input_off[b] = mask ^ io_input_on[b];
    io_input_changed[b] = (io_previous_inputs & mask) != io_input_on[b] ? 1 : 0;
  }
  io_previous_inputs = word;
  // The number of cameras is looked up once a poll (a field of the vision
  // item; looked up for every camera and the grid it was a tenth of the
  // idle poll).
  const int cameras = total_cameras();
  TStringGrid* grid = shown_io_grid();
  // A grid that is not filled again shows what the last poll wrote, the
  // trigger cells too (they change only with the inputs).
  if (grid && !io_grid_stale(grid, word, cameras)) grid = nullptr;
  if (grid) fill_io_grid(grid, cameras);
  for (int n = 0; n < cameras && n < MAX_CAMERA_ITEMS; n++) {
    sUser* item = camera_item(n);
    if (item == nullptr) continue;
    poll_trigger(n, item, grid);
    poll_verify_exit(n, item);
    poll_exit(n, item);
  }
}
