/*
 * Switches an exit camera's outputs for a lot and keeps its lamps, labels and pending lot in step.
 * set_mmez_outs maps the input line to an output line, matches it against the line list of each
 * output and switches through set_camera_output, which the clearing calls use as well.
 * recheck_camera_outputs feeds it the oldest lot of the camera's source conveyor. Timed pulses sit
 * in a small table until end_due_output_pulses switches their bits off. breakpars leaves its words
 * in the shared pars and npari, so they must be used up before the next text is split.
 */
#include "app/vision/exit/exit_outputs.h"

#include <strings.h>


#include "app/pallet_design/pallet_pattern.h"
#include "app/palletising/line_lookup.h"
#include "app/palletising/line_services.h"
#include "app/palletising/pall_work.h"
#include "app/plant_io/io_board.h"
#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/vision/camera_set.h"
#include "app/vision/exit/exit_queue.h"
#include "app/palletising/mezure_data.h"
#include "app/vision/exit/mezure_dog.h"
#include "platform/vcl/vcl.h"
#include "shared/setup_items.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"

sPicture mm_image;
mez_program mm_program;
int mmez_outputs_switched_on = 0;

namespace {

constexpr int CAMERA_ROW_LAMPS = 3;
constexpr int CAMERA_LAMPS = 5;

int output_count(sUser* item) { return atol_text(get_item_field_value(item, "Num_Outputs:", 0)); }

const char* output_text(sUser* item, int output) { return get_item_field_value(item, "Output[#]:", output); }

const char* line_field(int line, const char* key) {
  sUser* item = get_pall_line(line);
  return item ? get_item_field_value(item, key, 0) : nullptr;
}

// Whether output k of the camera serves the lot: its "O_Lines:" words hold
// "R" (any case) for a reject, else the output line counted from 1.
bool output_selected(sUser* item, int output, int input_line, int output_line) {
  const char* lines = get_item_field_value(item, "O_Lines[#]:", output);
  if (lines == nullptr) return false;
  tracef("%s %s", "DEFL", lines);
  breakpars(lines, ',');
  bool selected = false;
  for (int w = 0; w < npari && w < PARS_MAX; w++) {
    if (input_line < 0) {
      if (strcasecmp(pars[w], "R") == 0) selected = true;
      continue;
    }
    const int v = atol_text(pars[w]) - 1;
    if (v == output_line) {
      selected = true;
      tracef("%s =%d", "TRUE", v);
    }
  }
  return selected;
}

// A time read back from the clock's sums may miss the end by a rounding.
constexpr double CLOCK_SLACK_MS = 1e-3;

// The pulses running: each bit's end on the program's clock.
struct sOutput_Pulse {
  int bit;
  double ends_ms;
};
// Holds at most one entry per bit, since a restart reuses the entry, and start_output_pulse admits
// bits 1 to 15 alone, so 16 slots suffice. The order of the entries carries no meaning.
sOutput_Pulse running_pulses[16];
int running_pulse_count = 0;

void record_pending_lot(int camera, int output, int input_line, int output_line) {
  if (camera < 0 || camera >= MEZ_PENDING_LOTS) {
    tracef("%s =%d", "No Pending Lot For Camera", camera);
    return;
  }
  sLot& lot = pending_lots[camera];
  lot.exit = output;
  lot.valid = 1;
  lot.input_line = input_line;
  lot.output_line = output_line;
  lot.rejects = input_line < 0 ? 1 : 0;
  if (camera == 0) str_set(lot.name, lot_event_id, sizeof lot.name);
}

}  // namespace

void start_output_pulse(int bit, double ms) {
  if (!output_bit_usable(bit)) return;
  // Without the sequence's ticks nobody would end it: held in place then.
  if (mezure_dog.active == 0) {
    pulse_output_bit(bit, 1, ms);
    return;
  }
  if (write_output_bit(bit, 1) != 0) return;
  const double ends = sys_time_ms() + ms;
  for (int k = 0; k < running_pulse_count; k++)
    if (running_pulses[k].bit == bit) {
      // Started at 1000 for 200 ms and again at 1100, the pulse ends at 1300 and not at 1200.
      running_pulses[k].ends_ms = ends;
      return;
    }
  if (running_pulse_count < static_cast<int>(sizeof running_pulses / sizeof running_pulses[0]))
    running_pulses[running_pulse_count++] = {bit, ends};
}

void end_due_output_pulses() {
  const double now = sys_time_ms();
  for (int k = 0; k < running_pulse_count;) {
    // An end at 1200 counts as reached at 1199.9995, because the slack lifts that reading to
    // 1200.0005.
    if (now + CLOCK_SLACK_MS < running_pulses[k].ends_ms) {
      k++;
      continue;
    }
    write_output_bit(running_pulses[k].bit, 0);
    // The last entry fills the gap and k stays put, so the moved entry is tested in the same pass.
    running_pulses[k] = running_pulses[--running_pulse_count];
  }
}

int output_pulses_running() { return running_pulse_count; }

void forget_output_pulses() { running_pulse_count = 0; }

bool output_bit_usable(int bit) {
  if (bit >= 1 && bit <= 15) return true;
  tracef("%s =%d", "Output Bit Refused", bit);
  return false;
}

const char* get_output_conveyor(int camera, int output) {
  sUser* item = camera_item(camera);
  return item ? get_item_field_value(item, "O_Conveyor[#]:", output) : nullptr;
}

int set_mmez_outs(int camera, int input_line) {
  mmez_outputs_switched_on = 0;
  if (is_table_camera(camera)) trigger_accepted[camera] = 0;
  tracef("%s =%d", "!!!!! set_mmez_outs", camera);
  sUser* item = camera_item(camera);
  int output_line = 0;
  if (input_line >= 0) {
    if (input_line >= atol_text(get_item_field_value(&pall_app_item, "Lines:", 0))) {
      set_camera_label(camera, 0, nullptr);
      set_camera_label(camera, 1, nullptr);
      tracef("%s =%d", "INVALID INPUT LINE", input_line);
      return 1;
    }
    const char* segment = line_field(input_line, "input_segment_title:");
    set_camera_label(camera, 0, get_pall_line(input_line) ? (segment ? segment : "") : nullptr);
    tracef("%s =%d", "INPUT LINE", input_line);
    output_line = pall_line_to_source(input_line);
    tracef("%s =%d", "OUTPUT LINE", output_line);
    // A lot whose line leads to no output line switches the camera's outputs off. Rejects skip
    // this whole block.
    if (output_line < 0) {
      set_camera_label(camera, 1, nullptr);
      clear_camera_outputs(camera);
      return 0;
    }
    if (get_pall_line(output_line)) {
      const char* title = line_field(output_line, "Line_Title:");
      set_camera_label(camera, 1, title ? title : "");
    }
  }
  if (item == nullptr) return 0;
  for (int k = 0; k < output_count(item); k++) {
    if (!output_selected(item, k, input_line, output_line)) {
      set_camera_output(camera, k, 0);
      continue;
    }
    const char* text = output_text(item, k);
    breakpars(text ? text : "", ',');
    // The text "3,250" means bit 3 for 250 ms. Both numbers are taken out at once because later
    // calls may split other text into pars.
    const int bit = atol_text(pars[0]);
    const int pulse = npari > 1 ? atol_text(pars[1]) : 0;
    // Bit 0 leaves the output without a lamp change, a pending lot or a count.
    if (bit == 0 || !output_bit_usable(bit)) continue;
    record_pending_lot(camera, k, input_line, output_line);
    set_camera_output(camera, k, 1);
    mmez_outputs_switched_on++;
    // Without a pulse length the bit stays on until a later call switches the output off.
    if (pulse != 0) start_output_pulse(bit, pulse);
  }
  return 0;
}

void set_camera_output(int camera, int output, int on) {
  sUser* item = camera_item(camera);
  const int bit = item ? atol_text(output_text(item, output)) : 0;
  if (bit != 0 && output_bit_usable(bit)) write_output_bit(bit, on);
  if (output >= CAMERA_LAMPS) return;
  // The poll writes every idle camera's outputs off at each tick: a lamp
  // already in its colour is not painted again.
  if (auto* lamp = dynamic_cast<TShape*>(camera_column_control(camera, CAMERA_ROW_LAMPS, output))) {
    const TColor colour = on ? clGreen : clRed;
    if (lamp->Brush.Color == colour) return;
    lamp->Brush.Color = colour;
    lamp->Invalidate();
  }
}

void clear_camera_outputs(int camera) {
  if (!vision_on()) return;
  sUser* item = camera_item(camera);
  for (int k = 0; item && k < output_count(item); k++) set_camera_output(camera, k, 0);
}

void recheck_camera_outputs(int camera) {
  if (!vision_on() || !is_table_camera(camera)) return;
  // While a manual route is pending the outputs stay as they are, so this test must come before
  // the ones that clear.
  if (manual_route_pending[camera]) return;
  if (trigger_level[camera] == 0) {
    clear_camera_outputs(camera);
    return;
  }
  sUser* item = camera_item(camera);
  const char* source = item ? get_item_field_value(item, "Source_Conveyor:", 0) : nullptr;
  if (source && source[0])
    if (S0buffer* b = find_exit_buffer(source)) {
      tracef("%s %s", " Checking Buffer ", source);
      if (const sLot* oldest = exit_buffer_lot(b, 0)) {
        // A queued reject has a negative input line and so selects the "R" outputs.
        set_mmez_outs(camera, oldest->input_line);
        return;
      }
    }
  clear_camera_outputs(camera);
}

void reset_all_camera_outputs() {
  if (!vision_on()) return;
  for (int c = 0; c < total_cameras() && c < MAX_CAMERA_ITEMS; c++)
    if (camera_item(c)) clear_camera_outputs(c);
}

void continue_all_cameras() {
  tracef("%s %s", " set_all_camos_continue ", "");
  if (!vision_on()) return;
  for (int c = 0; c < total_cameras() && c < MAX_CAMERA_ITEMS; c++)
    if (camera_item(c)) recheck_camera_outputs(c);
}

int purge_exit_buffer(int column, int on) {
  tracef("%s =%d", "!!!!! mmez_purge", column);
  // The flag is set even with vision off; with on at 0 no buffer is emptied.
  purge_flag = on;
  if (vision_on() && purge_flag != 0) {
    tracef("%s =%d", "DO PURGE", column);
    // The buffer of the conveyor in that row: buffers are made in the
    // cameras' output order, which is not the order of "Conveyors:".
    s1P* conveyors = item_table_slot(&Plint_Setup_Application, "Conveyors:");
    const int rows = table_rows(&Plint_Setup_Application, "Conveyors:");
    if (column >= 0 && column < rows)
      if (S0buffer* b = find_exit_buffer(bline_cell(conveyors ? table_row(conveyors, column) : nullptr, 0)))
        quick_allocate_buffer(b);
  }
  update_que_info();
  return 0;
}

void register_exit_output_hooks() {
  sPall_Owner_Hooks& h = pall_owner_hooks;
  h.camera_count = [] { return total_cameras(); };
  // The range test guards the array read, so a camera number outside the slots counts as not live.
  h.camera_live = [](int camera) { return camera >= 0 && camera < CAMERA_SLOTS && camera_live_on[camera] != 0; };
  h.camera_live_video = [](int camera, int on) { camera_live_video(camera, on); };
  h.purge_exit_buffer = [](int conveyor, int on) { purge_exit_buffer(conveyor, on); };
  h.reset_all_camera_outputs = reset_all_camera_outputs;
  h.continue_all_cameras = continue_all_cameras;
  h.start_measurement_dog = start_measurement_dog;
}
