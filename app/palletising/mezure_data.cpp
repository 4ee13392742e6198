/*
 * Holds the state that the measurement shares: trigger and decision tables indexed by camera, the
 * lots standing or pending, and the named exit buffers. The functions are bounds-checked ways into
 * these tables, and those that return pointers point into the tables or buffers themselves, not at
 * copies.
 */
#include "app/palletising/mezure_data.h"

#include "shared/text_utils.h"

int mm_camera;
int mm_input_line;
int mm_decide_camera;
int mm_picture_next_step;
int purge_flag;
char lot_event_id[900];
char lot_event_text[900];
int runs_since_paint;

int trigger_level[MEZ_CAMERA_TABLE];
int trigger_raw[MEZ_CAMERA_TABLE];
double trigger_edge_time[MEZ_CAMERA_TABLE];
int trigger_debounce_ms[MEZ_CAMERA_TABLE];
int trigger_accepted[MEZ_CAMERA_TABLE];
int lot_decided[MEZ_CAMERA_TABLE];
int decided_line[MEZ_CAMERA_TABLE];
int find_request[MEZ_CAMERA_TABLE];
int manual_route_pending[MEZ_CAMERA_TABLE];
int verify_level[MEZ_CAMERA_TABLE];
int auto_chuck[MEZ_CAMERA_TABLE];
int camera_hold[MEZ_CAMERA_TABLE];

sStanding_Lot standing_lots[MEZ_CAMERA_TABLE];
sUser* camera_items[MEZ_CAMERA_TABLE];
sLot pending_lots[MEZ_PENDING_LOTS];
S0buffer exit_buffers[MEZ_EXIT_BUFFERS];
int exit_buffer_count;
// Built by a call before main runs, whereas the plain number tables above simply start at zero.
S0buffer exit_buffer_template = heap_buffer("Example", sizeof(sLot), MEZ_EXIT_BUFFER_LOTS);
char exit_buffer_names[MEZ_EXIT_BUFFERS][MEZ_LOT_NAME_SIZE];
char exit_buffer_template_name[MEZ_LOT_NAME_SIZE];

sDog mezure_dog;

S0buffer* find_exit_buffer(const char* name) {
  if (name == nullptr) return nullptr;
  for (int k = 0; k < exit_buffer_count && k < MEZ_EXIT_BUFFERS; k++)
    if (exit_buffer_names[k][0] == name[0] && strings_compare(exit_buffer_names[k], name)) return &exit_buffers[k];
  return nullptr;
}

// Counts from the oldest lot held. With capacity 10, count 4 and write_index 2, lot 0 is at 2 - 4
// = -2, wrapped to 8, and lot 3 is at 1, just behind the write position.
sLot* exit_buffer_lot(S0buffer* buffer, int i) {
  if (buffer == nullptr || buffer->data == nullptr || i < 0 || i >= buffer->count || buffer->capacity < 1)
    return nullptr;
  int k = buffer->write_index - buffer->count + i;
  if (k < 0) k += buffer->capacity;
  if (k < 0 || k >= buffer->capacity) return nullptr;
  return reinterpret_cast<sLot*>(buffer->data + static_cast<long>(k) * buffer->record_length);
}

bool is_table_camera(int camera) { return camera >= 0 && camera < MEZ_CAMERA_TABLE; }

sUser* camera_item(int camera) { return is_table_camera(camera) ? camera_items[camera] : nullptr; }

void mark_lot_decided(int camera) {
  if (!is_table_camera(camera)) return;
  sStanding_Lot& lot = standing_lots[camera];
  lot.decided_raw = trigger_raw[camera];
  // Camera 0 never passes its id on, and an empty id leaves the pending lot's name as it was.
  if (camera > 0 && camera < MEZ_PENDING_LOTS && pending_lots[camera].valid && lot.id[0] != 0)
    str_set(pending_lots[camera].name, lot.id, MEZ_LOT_NAME_SIZE);
}
