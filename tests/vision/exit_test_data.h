// What the tests of the exit measurement share: the sequence's working data
// back to its state at program start, and a field of a loaded item set in
// memory (for values an item file cannot hold, or a change between cases).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/vision/exit/exit_outputs.h"
#include "app/vision/exit/exit_queue.h"
#include "app/palletising/mezure_data.h"
#include "shared/store_item.h"
#include "shared/text_utils.h"

namespace exit_test {

inline void forget_exit_data() {
  for (int k = 0; k < MEZ_EXIT_BUFFERS; k++) {
    exit_buffers[k] = S0buffer{};
    exit_buffer_names[k][0] = 0;
  }
  exit_buffer_count = 0;
  forget_output_pulses();
  queue_refresh_count = 0;
  purge_flag = 0;
  runs_since_paint = 0;
  mm_camera = mm_decide_camera = mm_input_line = 0;
  for (sLot& lot : pending_lots) lot = sLot{};
  for (int c = 0; c < MEZ_CAMERA_TABLE; c++) {
    trigger_level[c] = trigger_raw[c] = trigger_accepted[c] = trigger_debounce_ms[c] = 0;
    trigger_edge_time[c] = 0;
    lot_decided[c] = decided_line[c] = find_request[c] = manual_route_pending[c] = 0;
    verify_level[c] = auto_chuck[c] = camera_hold[c] = 0;
    standing_lots[c] = sStanding_Lot{};
  }
}

inline void set_field(sUser* item, const std::string& key, const std::string& value) {
  for (int s = 0; s < item->params.count; s++)
    if (key == item->param_slots[s].key) {
      str_set(item->param_slots[s].value, value.c_str(), sizeof item->param_slots[s].value);
      return;
    }
  ADD_FAILURE() << "no field " << key << " in " << item->Name;
}

}  // namespace exit_test
