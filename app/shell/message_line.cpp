/*
 * Shows one timed message at a time in the header, steady or flashing, and gives small helpers for
 * text files, paths and hex digits. The flash functions and show_info_line store the text, set
 * msg_line_active and start a count of 10; dog_msg_task then swaps the colours, counts down and
 * hides the panel at the end. Both substitution functions build their result in the shared
 * rstring, so it must be used or copied before rstring is written again.
 */
#include "app/shell/message_line.h"

#include <cstring>
#include <string>

#include "app/shell/alarms.h"
#include "app/shell/basics.h"
#include "app/shell/front.h"
#include "app/shell/link_icons.h"
#include "app/shell/service_hooks.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "shared/folders.h"
#include "shared/item_file.h"
#include "shared/lang_text.h"
#include "shared/library_trace.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

int msg_line_active = 0;
int msg_line_ticks = 0;
int msg_line_flashing = 0;
TColor flash_colour_a = clWhite;
TColor flash_colour_b = clYellow;

constexpr int SUBSTITUTION_FIND = 30;

// What the message line shows, as the language table knows it: the group
// and the tag of its text. A message the table knows reads in the language
// of the moment, again after a language change; any other message (one with
// numbers or names in it) is shown as it was given.
static std::string message_group, message_tag;

// The message line's text on one line, in the largest size up to its 16
// points at which the whole text fits the line; a text too long for one
// line even at the smallest readable size is wrapped.
static void show_message_text() {
  if (!front) return;
  constexpr int SMALLEST_ON_ONE_LINE = 8;
  const char* tag = message_tag.c_str();
  const char* group = message_group.c_str();
  front->msg1->Caption = String(known_text(group, tag, tag));
  front->msg1->WordWrap = false;
  int size = front->msg1->FittingFontSize(MSG_FONT_SIZE);
  if (size < SMALLEST_ON_ONE_LINE) {
    // Wrapping changes what fits, so the size is measured again from 16 points.
    front->msg1->WordWrap = true;
    size = front->msg1->FittingFontSize(MSG_FONT_SIZE);
  }
  front->msg1->Font.Size = size;
}

// Copies group and text, so the caller's buffers need not outlive the call. The function
// registered here writes the text again only while a message is active, so one whose time is up
// stays away.
static void set_message_text(const char* group, const char* text) {
  message_group = group;
  message_tag = text ? text : "";
  add_fresh_text_fn("message line text", [] {
    if (msg_line_active) show_message_text();
  });
  show_message_text();
}

void fit_message_line() {
  if (msg_line_active) show_message_text();
}

void show_message_panel(int on) {
  if (!front) return;
  // The label is switched on with the panel because show_info_line(nullptr) may have hidden it
  // alone.
  if (on) {
    front->pan_4t->Visible = true;
    front->msg1->Visible = true;
  } else {
    front->pan_4t->Visible = false;
  }
}

int flash_message(const char* text) { return flash_message_colours(text, MSG_GREEN, MSG_BLUE); }

int flash_message_colours(const char* text, TColor a, TColor b) {
  return flash_table_message(MSG_LINE_GROUP, text, a, b);
}

// Replaces the message shown and starts its 10 seconds again; the colours change at the next
// dog_msg_task.
int flash_table_message(const char* group, const char* tag, TColor a, TColor b) {
  dll_trace_text("Flashing", tag);
  flash_colour_a = a;
  flash_colour_b = b;
  show_message_panel(1);
  if (front) set_message_text(group, tag);
  start_flashing();
  return 0;
}

void start_flashing() {
  msg_line_active = 'Y';
  msg_line_ticks = MSG_SECONDS;
  if (front) front->msg1->Visible = true;
  msg_line_flashing = 1;
}

void flash_shown_message() {
  if (msg_line_active) msg_line_flashing = 1;
}

void show_info_line(const char* text) {
  if (!front) return;
  // Only the label is hidden here; the count runs on, and dog_msg_task hides the panel at its end.
  if (text == nullptr) {
    front->msg1->Visible = false;
    return;
  }
  show_message_panel(1);
  set_message_text(MSG_LINE_GROUP, text);
  front->msg1->Color = MSG_GREEN;
  msg_line_active = 'Y';
  msg_line_ticks = MSG_SECONDS;
  msg_line_flashing = 0;
  front->msg1->Visible = true;
  // Paints at once, so the line is seen even if the caller then keeps window messages waiting.
  front->msg1->Repaint();
}

int dog_msg_task() {
  scan_alarm_list();
  if (msg_line_active) {
    if (msg_line_flashing == 1 && front) {
      TColor now = front->msg1->Color;
      // A line in neither colour, such as one left by an earlier message, takes flash_colour_a
      // first.
      TColor next = now == flash_colour_a ? flash_colour_b : flash_colour_a;
      front->msg1->Color = next;
      // The text gets the complement of its background: on blue 0xFF0000 it is 0x00FFFF.
      front->msg1->Font.Color = 0xFFFFFF - next;
    }
    // The count drops before the test, so a message started at 10 goes in the tenth call.
    if (--msg_line_ticks < 1) {
      msg_line_active = 0;
      show_message_panel(0);
    }
  }
  const int robots = service_hooks.robot_count ? service_hooks.robot_count() : 0;
  for (int r = 0; r < robots; r++) set_robot_link_alarm(r);
  return 0;
}

// Writes the alarm at each call but returns true only on a change: with the set-up "On" and link
// 0, an alarm of 0 becomes 1 and gives true, the next call false. "Off" and "Simulate" give 0.
// False also means that a variable could not be read.
bool set_robot_link_alarm(int robot) {
  double link = 0, alarm = 0;
  if (get_variable("Communication_Robot", robot, &link) != 0) return false;
  const bool online = std::strcmp(item_field_value(setup_item(), SETUP_FIELD_ONLINE), "On") == 0;
  const double value = online && static_cast<long>(link) == 0 ? 1.0 : 0.0;
  if (get_variable("Robot_Com_Alarm", robot, &alarm) != 0) return false;
  set_variable("Robot_Com_Alarm", robot, value);
  return alarm != value;
}

void show_vision_icon(int state) {
  if (state < 0 || state >= NUM_LINK_STATES || !front) return;
  TImage* icon = front->icon_viz_connect;
  show_comm_image(icon, state);
  icon->Hint = String(link_states[state].hint);
  if (!icon->Visible) icon->Visible = true;
}

// Returns 1 once the file was opened, else 0 with the list left as it was. A line longer than
// TEXT_SIZE - 1 characters arrives as several entries.
int load_lines_from_file(TStrings* list, const char* path, const sSubstitution* subs) {
  FILE* file = path ? fopen(path, "r") : nullptr;
  if (!file) return 0;
  if (list) list->Clear();
  char line[TEXT_SIZE];
  while (fgets(line, TEXT_SIZE, file)) {
    rtrail(line);
    const char* text = apply_substitutions(line, subs);
    if (list) list->Add(String(text));
  }
  fclose(file);
  return 1;
}

// Each substitution works on the result of those before it: with a to b, then b to c, "a" ends as
// "c". Without a list the text itself is returned. The text must not be rstring, which is emptied
// first.
char* apply_substitutions(char* text, const sSubstitution* subs) {
  rstring[0] = 0;
  if (!subs) return text;
  str_set(rstring, text, TEXT_SIZE);
  // Entries with no text to find are passed over without ending the list; a null replacement
  // removes what is found.
  for (int i = 0; i < MAX_SUBSTITUTIONS && subs[i].in_use; i++)
    if (subs[i].find && subs[i].find[0])
      replacev(rstring, subs[i].find, subs[i].replacement ? subs[i].replacement : "", TEXT_SIZE);
  return rstring;
}

char* apply_substitution_buffer(char* text, S0buffer* pairs) {
  rstring[0] = 0;
  if (!pairs) return text;
  str_set(rstring, text, TEXT_SIZE);
  for (int i = 0; i < num_in_buffer(pairs); i++) {
    const char* record = static_cast<const char*>(position_in_buffer(pairs, i));
    // A record of 30 bytes or fewer has no room for a replacement and is skipped.
    if (!record || pairs->record_length <= SUBSTITUTION_FIND) continue;
    // One byte more than the field, so a search text that fills all 30 characters still gets its
    // end mark.
    char find[SUBSTITUTION_FIND + 1];
    str_set(find, record, sizeof find);
    if (find[0]) replacev(rstring, find, record + SUBSTITUTION_FIND, TEXT_SIZE);
  }
  return rstring;
}

// The file is written beside its place and renamed over it once whole, so
// a write that fails (a full disk) keeps what the file held and says so.
int save_lines_to_file(TStrings* list, const char* path) {
  // Returns 0 for success and 1 for failure, the reverse of load_lines_from_file. A null list
  // writes an empty file.
  if (!path) return 1;
  std::string text;
  for (int i = 0; list && i < list->Count(); i++) {
    text += to_text(list->Strings(i));
    text += '\n';
  }
  return replace_file(".", path, text) == 1 ? 0 : 1;
}

// out must have room for TEXT_SIZE characters.
int working_path(char* out, const char* name) {
  format_text(out, TEXT_SIZE, "%s/%s", WORKING_DIRECTORY, name ? name : "");
  return 0;
}

char* working_path_text(const char* name) {
  char* out = astr();
  if (out) working_path(out, name);
  return out;
}

// Reads up to n digits, fewer if the text ends: "1F" gives 1, then 1 * 16 + 15 = 31. Any other
// character counts as digit 0, so "1G" gives 16. The value must fit an int, which up to seven
// digits do.
int hex_to_int(const char* text, int n) {
  int result = 0;
  for (int i = 0; text && i < n && text[i]; i++) {
    const char c = text[i];
    int digit = 0;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    result = result * 16 + digit;
  }
  return result;
}

int file_number(FILE* stream) { return stream ? fileno(stream) : -1; }
