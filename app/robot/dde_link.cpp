#include "app/robot/dde_link.h"

#include <cstdio>
#include <cstring>

#include "app/robot/robot_start.h"
#include "app/shell/event_log.h"
#include "app/shell/front.h"
#include "app/shell/message_line.h"
#include "app/shell/trace.h"
#include "shared/host_callbacks.h"
#include "shared/ring_buffer.h"
#include "shared/text_utils.h"

char dde_pending_text[DDE_PUBLISH_MAX] = "";
char dde_input_text[DDE_TEXT_SIZE] = "";
long dde_output_counter = 0;

namespace {

constexpr int VISION_REQUESTED = 5;  // "~ Viz Requested Picture  ~"
constexpr int VISION_DONE = 6;       // "~ Picture Done  ~"
constexpr int PICTURE_RECORD = 900;
constexpr int PICTURES = 20;

char current_input[DDE_TEXT_SIZE] = "";
char previous_input[DDE_TEXT_SIZE] = "";
// Pokes seen at the latest poll, and whether the newest request has its
// reply: a poke after a request is its reply whatever its text.
int pokes_seen = 0;
bool reply_awaited = false;

S0buffer received_pictures = heap_buffer("Receved Pics", PICTURE_RECORD, PICTURES);

TDdeServerItem* output_item() { return front ? front->DdeServerItem1 : nullptr; }
TDdeServerItem* input_item() { return front ? front->DdeServerItem2 : nullptr; }

void serve_conversation() {
  if (front && front->DdeServerConv1) front->DdeServerConv1->ServeClients();
}

bool dde_window_shown() {
  return form_show_dde && form_show_dde->Visible && form_show_dde->pan_DDE &&
         form_show_dde->pan_DDE->Visible;
}

// DDE lines reach the trace window through the library's trace callback,
// as the robot lines do, with their own kind.
void dde_trace(const char* label, const char* text) {
  if (!dll_trace_on() || !vKey_Base.trace_line) return;
  char line[DDE_PUBLISH_MAX + 16];
  std::snprintf(line, sizeof line, "%s %s", label, text);
  vKey_Base.trace_line(ONGO_DDE, line);
}

}  // namespace

void clear_dde_item_text() { dde_pending_text[0] = 0; }

void add_dde_item_text(const char* name, const char* value) {
  char item[DDE_ITEM_MAX + 1];
  std::snprintf(item, sizeof item, "[%s:%s]", name ? name : "", value ? value : "");
  add_string(dde_pending_text, item, sizeof dde_pending_text);
}

void dde_output_text(const char* request) {
  dde_input_text[0] = 0;
  char text[DDE_PUBLISH_MAX];
  std::snprintf(text, sizeof text, "%s[%ld]", request ? request : "", dde_output_counter);
  dde_output_counter++;
  reply_awaited = true;
  if (TDdeServerItem* out = output_item()) out->Text = String(text);
  if (dde_window_shown()) {
    form_show_dde->send_dde->Lines->Clear();
    form_show_dde->send_dde->Lines->Add(String(text));
  }
  show_vision_icon(VISION_REQUESTED);
  dde_trace("DDE-OT", text);
  log_event_texts(4, "", text);
  serve_conversation();
}

void poll_dde_input() {
  serve_conversation();
  TDdeServerItem* in = input_item();
  if (!in) return;
  str_set(current_input, to_text(in->Text), sizeof current_input);
  const bool poked = in->PokeCount != pokes_seen;
  pokes_seen = in->PokeCount;
  // Only a change counts, or a poke that answers a request not answered yet.
  if (strings_compare(current_input, previous_input) && !(poked && reply_awaited)) return;
  if (dde_window_shown()) {
    form_show_dde->rec_dde->Lines->Clear();
    form_show_dde->rec_dde->Lines->Add(in->Text);
  }
  str_set(dde_input_text, current_input, sizeof dde_input_text);
  reply_awaited = false;
  show_vision_icon(VISION_DONE);
  log_event_texts(5, "", current_input);
  str_set(previous_input, current_input, sizeof previous_input);
  dde_trace("DDE-IN", current_input);
}

void reset_picb() { quick_allocate_buffer(&received_pictures); }
