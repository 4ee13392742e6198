#include "app/shell/link_icons.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "app/shell/basics.h"
#include "app/shell/front.h"
#include "app/shell/main_loop.h"
#include "app/shell/service_hooks.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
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

void show_robot_icon(int robot, int state) {
  TImage* icon = robot_icon(robot);
  if (!icon) return;
  if (!strings_compare(item_field_value(setup_item(), SETUP_FIELD_ONLINE), "On")) return;
  if (state >= 0 && state < NUM_LINK_STATES) {
    icon->Tag = state;  // the image index of the icon strip
    icon->Hint = String(link_states[state].hint);
    icon->Repaint();
  }
  if (!icon->Visible) icon->Visible = true;
}

void set_robot_communication(int robot, int state) {
  if (shutting_down) return;
  double value = 0;
  if (get_variable("Communication_Robot", robot, &value) == 0 && value == state) return;
  set_variable("Communication_Robot", robot, state);
  show_robot_icon(robot, state);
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
