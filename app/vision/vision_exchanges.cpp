/*
 * Runs two request-and-reply conversations over DDE text as state machines. A start function
 * clears one global record, fills it and registers it with its step function. On each call the
 * step function loops through the states that can finish at once and returns -100 when it must
 * wait for a reply or for the I/O machine. Waits are measured from the record's since time, which
 * is set afresh for each stage. Success and failure both clear active; failure also sets error to
 * -1.
 */
#include "app/vision/vision_exchanges.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/robot/dde_link.h"
#include "app/robot/robot_sequences.h"
#include "app/shell/basics.h"
#include "app/shell/message_line.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "shared/library_trace.h"
#include "shared/matrix.h"
#include "shared/text_utils.h"

// One record per conversation: starting it again wipes the state of a run still under way.
sVision_Models_Dog vision_models_dog;
sVision_Reset_Dog vision_reset_dog;

namespace {

constexpr int VISION_DISCONNECTED = 3;  // "Viz Disconnected !"

#define STATE(t) {t, t, nullptr, nullptr, 0, {}}
// Texts stand in the order of Vision_Models_State; a state added to the enum needs its text at the
// same position here.
sLangText models_states[MODELS_STATES] = {
    STATE("Start "),    STATE("Start Part Refs"), STATE("Wait  Part Refs"), STATE("Start exe  "),
    STATE("Wait  exe"), STATE("END"),             STATE("error")};
sLangText reset_states[RESET_STATES] = {STATE("Start "),    STATE("CALIB_CAM_wt_IO "),
                                        STATE("Start exe  "), STATE("Wait  exe"),
                                        STATE("END"),       STATE("error")};
#undef STATE

// At the top of each step: false outside the states; traces a change.
bool state_ok(sDog* dog) {
  if (dog->step < 0 || dog->step >= dog->state_count) return false;
  // Comparing with previous_step traces a state once on entry, not again on every tick spent
  // waiting in it.
  if (dog->step != dog->previous_step) {
    dll_tracef("%s %d %s ", dog->name, dog->step, dog_state_name(dog));
    dog->previous_step = dog->step;
  }
  return true;
}

// The limit itself still counts as in time: with since at 1000, a dog_time of 9000 keeps waiting
// and anything above it times out.
bool timed_out(double since) { return dog_time - since > VISION_TIMEOUT_MS; }

void no_communication(sDog* dog) {
  dog->error = -1;
  show_vision_icon(VISION_DISCONNECTED);
  flash_message("No Communication With VEXO Vision Program");
  dog->active = 0;
}

// The reply waiting in the input, split into fields; false while none is there.
bool reply_fields() {
  if (dde_input_text[0] == 0) return false;
  dll_tracef("%s ", dde_input_text);
  // The callers look at bits only after this split, so reply_fields() has to stay first in their
  // conditions.
  get_types(dde_input_text);
  return true;
}

void trace_model_references() {
  char reply[DDE_TEXT_SIZE];
  str_set(reply, dde_input_text, sizeof reply);
  const int groups = get_broke(reply);
  const int count = groups > 0 ? std::atoi(broke[0][1]) : 0;
  dll_tracef("%s =%d", "Vision Models", count);
  // Group 0 holds the announced count and model t sits in group t + 1. The loop also stops at the
  // groups received and at an empty name: a count of 3 with only 3 groups in the reply traces
  // models 0 and 1.
  for (int t = 0; t < count && t + 1 < groups && broke[t + 1][0][0]; t++) {
    dll_tracef("%s =%d", "Nth ", t);
    // Only fields 8 and 9 of the group feed the transform, as its first two coordinates; the other
    // four are zero.
    const sMatrix model = matrix_make_transform_from_coords(
        broke[t + 1][0], std::atof(broke[t + 1][8]), std::atof(broke[t + 1][9]), 0, 0, 0, 0);
    log_matrix_rotations(model);
  }
}

// A calibration's sequence text as robot I/O steps ("[letter:number]..."): the count.
int sequence_steps(const char* text, sIO_Step* steps) {
  char copy[TEXT_SIZE];
  str_set(copy, text, sizeof copy);
  const int groups = get_broke(copy);
  int count = 0;
  // "[A:1][B:0]" gives {'A', 1} and {'B', 0}, count 2. Only the first character of a group's first
  // field is kept, and an empty first field ends the list.
  for (int i = 0; i < groups && count < SEQUENCE_STEPS && broke[i][0][0]; i++)
    steps[count++] = {broke[i][0][0], atol_text(broke[i][1])};
  return count;
}

// A conversation started again takes its own slot back: the watchdog table
// keeps finished records, so each start would otherwise take a further
// slot (until the table is full and no conversation starts any more), and a
// restart while one runs would step the record twice per tick.
void leave_dog_table(sDog* dog) {
  for (sDog*& slot : active_dogs)
    if (slot == dog) slot = nullptr;
}

}  // namespace

int start_vision_models_query(sUser* part) {
  leave_dog_table(&vision_models_dog.dog);
  std::memset(static_cast<void*>(&vision_models_dog), 0, sizeof vision_models_dog);
  // The pointer is kept, not the part: it must stay valid until the MODELS_START step has read its
  // Name.
  vision_models_dog.part = part;
  return add_active_dog(0, "RESET VEXO", &vision_models_dog.dog, vision_models_step, models_states,
                        MODELS_STATES);
}

int run_vision_reset(const char* command, const char* name, const sCamera_Calibration* calibration) {
  leave_dog_table(&vision_reset_dog.dog);
  // Zeroing also selects RESET_START, clears error and leaves calibration_number at 0 for a
  // command without calibration. It comes before the copies below, so the arguments must not point
  // into this record.
  std::memset(static_cast<void*>(&vision_reset_dog), 0, sizeof vision_reset_dog);
  str_set(vision_reset_dog.command, command ? command : "", VISION_TEXT_SIZE);
  str_set(vision_reset_dog.name, name ? name : "", VISION_TEXT_SIZE);
  if (calibration) {
    vision_reset_dog.calibration = *calibration;
    if (calibration->sequence_kind != 0 && calibration->sequence[0]) {
      sIO_Step steps[SEQUENCE_STEPS];
      const int count = sequence_steps(calibration->sequence, steps);
      // Started before the conversation is registered, so RESET_WAIT_IO finds the sequence already
      // requested. Text that yields no steps starts nothing.
      if (count > 0) start_sequence(SEQUENCE_SET, count, steps);
    }
    vision_reset_dog.calibration_number = calibration->number;
  }
  return add_active_dog(0, "RESET VEXO", &vision_reset_dog.dog, vision_reset_step, reset_states,
                        RESET_STATES);
}

long vision_models_step(sDog* dog) {
  auto* d = reinterpret_cast<sVision_Models_Dog*>(dog);
  for (;;) {
    if (!state_ok(dog)) return -1;
    switch (dog->step) {
      case MODELS_START: {
        show_info_line("Opening Communication with Vexo");
        char text[DDE_PUBLISH_MAX];
        std::snprintf(text, sizeof text, "[?Refs?:%s]", d->part ? d->part->Name : "");
        dde_output_text(text);
        d->since = dog_time;
        // Goes straight to the wait; MODELS_START_REFS has a display text but no case in this
        // switch.
        dog->step = MODELS_WAIT_REFS;
        continue;
      }
      case MODELS_WAIT_REFS:
        if (timed_out(d->since)) {
          dog->step = MODELS_ERROR;
          continue;
        }
        // A reply of another kind does not fail the query; it goes on waiting until "Refs" comes
        // or the time runs out.
        if (!reply_fields() || !strings_compare(bits[0], "Refs")) return -100;
        trace_model_references();
        dog->step = MODELS_START_EXE;
        continue;
      case MODELS_START_EXE:
        // A fresh start time gives the execution request its own full timeout, whatever the
        // references took.
        d->since = dog_time;
        clear_dde_item_text();
        add_dde_item_text("exe", "On");
        dde_output_text(dde_pending_text);
        dog->step = MODELS_WAIT_EXE;
        continue;
      case MODELS_WAIT_EXE:
        if (timed_out(d->since)) {
          dog->step = MODELS_ERROR;
          continue;
        }
        if (!reply_fields() || !strings_compare(bits[0], "Run") || !strings_compare(bits[1], "ON"))
          return -100;
        dog->step = MODELS_END;
        continue;
      case MODELS_END:
        dog->active = 0;
        return -100;
      case MODELS_ERROR:
        no_communication(dog);
        return -100;
      default:
        dll_tracef("%s", " ********** UNKNOWN ********");
        return -100;
    }
  }
}

long vision_reset_step(sDog* dog) {
  auto* d = reinterpret_cast<sVision_Reset_Dog*>(dog);
  for (;;) {
    if (!state_ok(dog)) return -1;
    switch (dog->step) {
      case RESET_START:
        d->since = dog_time;
        dog->step = RESET_WAIT_IO;
        continue;
      case RESET_WAIT_IO:
        if (timed_out(d->since)) {
          dog->step = RESET_ERROR;
          continue;
        }
        if (send_io_machine.dog.active) return -100;
        // The wait depends only on send_io_machine: when it is idle without an error, a command
        // that has no sequence passes through here within the same tick.
        dog->step = send_io_machine.dog.error ? RESET_ERROR : RESET_START_EXE;
        continue;
      case RESET_START_EXE: {
        d->since = dog_time;
        char text[DDE_PUBLISH_MAX];
        // Command "Calib", name "Cam" and calibration number 4 give "[Calib:Cam:1:4]". Each text
        // is cut to 300 characters, though the record can hold longer ones.
        std::snprintf(text, sizeof text, "[%.300s:%.300s:1:%ld]", d->command, d->name,
                      d->calibration_number);
        dde_output_text(text);
        dog->step = RESET_WAIT_EXE;
        continue;
      }
      case RESET_WAIT_EXE:
        // The reply is tested before the clock, so a response found on a late tick still ends the
        // conversation well. The model query tests the clock first.
        if (reply_fields() && strings_compare(bits[0], "Response")) {
          dog->step = RESET_END;
          continue;
        }
        if (timed_out(d->since)) {
          dog->step = RESET_ERROR;
          continue;
        }
        return -100;
      case RESET_END:
        dog->active = 0;
        return -100;
      default:  // RESET_ERROR
        no_communication(dog);
        return -100;
    }
  }
}

// Until this has run, the hook does not lead to run_vision_reset.
void register_vision_exchanges() { vision_reset_hook = run_vision_reset; }
