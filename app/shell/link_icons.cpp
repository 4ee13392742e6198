#include "app/shell/link_icons.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "app/shell/alarms.h"
#include "app/shell/basics.h"
#include "app/shell/event_log.h"
#include "app/shell/front.h"
#include "app/shell/main_loop.h"
#include "app/shell/message_line.h"
#include "app/shell/service_hooks.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "platform/vcl/chart_controls.h"
#include "robot_link/pass_to_dll.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

const sLink_State link_states[NUM_LINK_STATES] = {
    {"robot_disconn", "Robot Disconnected !"},
    {"robot_conn", "~ Robot Connected ~"},
    {"robot_conn_talk", "~ Robot Communication Occuring ~"},
    {"viz_off", "Viz Disconnected !"},
    {"robot_conn", "~ Viz Connected ~"},
    {"camera", "~ Viz Requested Picture  ~"},
    {"Picture", "~ Picture Done  ~"},
};

const char* const comm_picture_names[NUM_COMM_PICTURES] = {
    "robot_disconn", "robot_conn",  "robot_conn_talk", "viz_off",     "viz_conn",         "camera",
    "Picture",       "plc_disconn", "plc_conn",        "telegram_disconn", "telegram_conn",
};

int sound_on = 0;
int program_runs = 0;

namespace {

TImage* robot_icon(int robot) {
  if (!front) return nullptr;
  switch (robot) {
    case 1: return front->icon_robot_2_connect;
    case 2: return front->icon_robot_3_connect;
    case 3: return front->icon_robot_4_connect;
    case 4: return front->icon_robot_5_connect;
    default: return front->icon_robot_connect;
  }
}

}  // namespace

void show_link_icon(TImage* icon, int picture, const char* hint) {
  if (!icon) return;
  show_comm_image(icon, picture);
  icon->Hint = String(hint);
  if (!icon->Visible) icon->Visible = true;
}

int load_comm_images() {
  if (!front || !front->CommImageList) return 0;
  front->CommImageList->Clear();
  int found = 0;
  for (const char* name : comm_picture_names) {
    char path[TEXT_SIZE];
    format_text(path, sizeof path, "../icons/%s.bmp", name);
    TBitmap bitmap;
    if (bitmap.LoadFromFile(String(path)))
      found++;
    else
      trace_pair("Link Picture Missing", name);
    front->CommImageList->Add(&bitmap, nullptr);
  }
  return found;
}

void show_comm_image(TImage* icon, int index) {
  if (!icon) return;
  icon->Tag = index;  // the image index in CommImageList
  const TPicture* picture = front && front->CommImageList ? front->CommImageList->image(index) : nullptr;
  icon->Picture.Assign(picture ? *picture : TPicture());
}

void show_plc_icon(int connected) {
  if (front)
    show_link_icon(front->icon_plc_connect, COMM_PICTURE_PLC + (connected ? 1 : 0),
                   connected ? "~ PLC Connected ~" : "PLC Disconnected !");
}

void show_telegram_icon(int connected) {
  if (front)
    show_link_icon(front->icon_telegram_connect, COMM_PICTURE_TELEGRAM + (connected ? 1 : 0),
                   connected ? "~ Plant Link Connected ~" : "Plant Link Disconnected !");
}

void log_link_change(const char* link, const char* hint) {
  log_event_subject_texts(EV_COM_ERRORS, link, hint, "");
}

namespace {

// What a robot's icon was last given: when it was painted at once (or
// found showing the state already), the state it shows (-1 none yet) and on
// which icon, and the state it is still to show (-1 none) with the icon it
// is meant for.
struct Robot_Icon_Shown {
  std::chrono::steady_clock::time_point painted;
  int on_screen = -1;
  TImage* shown_on = nullptr;
  int pending = -1;
  TImage* icon = nullptr;
};
Robot_Icon_Shown robot_icons_shown[MAX_ROBOTS];
// Per robot whether the event log's last record of its link says lost.
bool robot_logged_lost[MAX_ROBOTS] = {};

void put_robot_state(TImage* icon, int state) {
  show_comm_image(icon, state);
  icon->Hint = String(link_states[state].hint);
}

}  // namespace

void show_robot_icon(int robot, int state) {
  TImage* icon = robot_icon(robot);
  if (!icon) return;
  if (!strings_compare(item_field_value(setup_item(), SETUP_FIELD_ONLINE), "On")) return;
  if (state >= 0 && state < NUM_LINK_STATES) {
    // Painted at once, so that the icon shows an exchange while it holds
    // the loop. The many exchanges of one robot read within a moment would
    // only change a picture that no one sees until the read's tick ends:
    // the icon takes the last of them at the next tick (each change of
    // picture and hint was a fifth of a read's own time). An icon that
    // shows the state already is not painted again.
    Robot_Icon_Shown& shown = robot_icons_shown[robot >= 0 && robot < MAX_ROBOTS ? robot : 0];
    const auto now = std::chrono::steady_clock::now();
    if (now - shown.painted > std::chrono::milliseconds(100)) {
      shown.painted = now;
      shown.pending = -1;
      if (shown.on_screen != state || shown.shown_on != icon) {
        put_robot_state(icon, state);
        icon->Repaint();
        shown.on_screen = state;
        shown.shown_on = icon;
      }
    } else {
      shown.pending = state;
      shown.icon = icon;
    }
  }
  if (!icon->Visible) icon->Visible = true;
}

void show_pending_robot_icons() {
  for (int r = 0; r < MAX_ROBOTS; r++) {
    Robot_Icon_Shown& shown = robot_icons_shown[r];
    if (shown.pending < 0) continue;
    const int state = shown.pending;
    shown.pending = -1;
    // A main window made since (a test's next one) has icons of its own.
    if (shown.icon != robot_icon(r)) continue;
    put_robot_state(shown.icon, state);
    shown.icon->Invalidate();
    shown.on_screen = state;
    shown.shown_on = shown.icon;
  }
}

void forget_shown_robot_icons() {
  for (Robot_Icon_Shown& shown : robot_icons_shown) shown = Robot_Icon_Shown{};
  forget_robot_link_losses();
}

void forget_robot_link_losses() { std::fill(std::begin(robot_logged_lost), std::end(robot_logged_lost), false); }

void set_robot_communication(int robot, int state) {
  if (shutting_down) return;
  double value = 0;
  const bool known = get_variable("Communication_Robot", robot, &value) == 0;
  if (known && value == state) return;
  set_variable("Communication_Robot", robot, state);
  show_robot_icon(robot, state);
  // The alarm follows the link at once, not a message-line task later: a
  // lost controller is seen when its exchange times out.
  if (set_robot_link_alarm(robot)) scan_alarm_list();
  // One record when a working link is lost and one when it is back.
  if (robot < 0 || robot >= MAX_ROBOTS || state < 0 || state > 2) return;
  const bool now_lost = state == 0;
  if (now_lost == robot_logged_lost[robot] || (now_lost && known && value == 0)) return;
  robot_logged_lost[robot] = now_lost;
  char subject[40];
  format_text(subject, sizeof subject, "Robot %d", robot + 1);
  log_link_change(subject, link_states[state].hint);
}

const char* find_file(const char* folder, const char* name) {
  static char path[TEXT_SIZE];
  if (!folder || !name || name[0] == '.') return nullptr;
  format_text(path, TEXT_SIZE, "%s/%s", folder, name);
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return path;
}

int sound_file_in(const char* folder, const char* name) {
  if (!sound_on) return 0;
  return find_file(folder, name) ? 1 : 0;
}

int sound_file_ready(const char* name) { return sound_file_in(SOUND_FOLDER, name); }

void count_program_runs() {
  if (FILE* in = fopen(RUN_COUNTER_FILE, "r")) {
    char line[TEXT_SIZE];
    if (fgets(line, TEXT_SIZE, in)) {
      program_runs = static_cast<int>(atol(line)) + 1;
      trace_number("Times_Program_Run", program_runs);
    }
    fclose(in);
  }
  if (FILE* out = fopen(RUN_COUNTER_FILE, "w")) {
    fprintf(out, "%ld\n", static_cast<long>(program_runs));
    fclose(out);
  }
}
