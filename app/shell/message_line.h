// The message line of the main window's header, the task "Get dog_msg" that
// times it, the vision-link icon, and small text-file helpers.
#pragma once

#include <cstdio>

#include "platform/vcl/vcl.h"
#include "shared/ring_buffer.h"

extern int msg_line_active;    // 'Y' while a message is shown and timed
// Also known as `message_ticks_left`.
extern int msg_line_ticks;     // seconds left
extern int msg_line_flashing;  // 1 flashing, 0 steady
extern TColor flash_colour_a, flash_colour_b;

constexpr TColor MSG_GREEN = 0x008000, MSG_BLUE = 0xFF0000;
constexpr int MSG_SECONDS = 10;
// The message line's font size; a text too long for it is shown smaller.
constexpr int MSG_FONT_SIZE = 16;

// The language group of the message line's fixed texts: a message is its
// tag there, and shows the language's text when the table has one.
constexpr const char* MSG_LINE_GROUP = "MSG_LINE";

void show_message_panel(int on);
int flash_message(const char* text);
int flash_message_colours(const char* text, TColor a, TColor b);
// A flashing message that is the text of tag in a language group.
int flash_table_message(const char* group, const char* tag, TColor a, TColor b);
void start_flashing();
// The message shown, if any, flashes for the rest of its time: its 10
// seconds are not started again.
void flash_shown_message();
// Fits the message shown to the line's width again (the main window's size
// changed).
void fit_message_line();
// With a text: a steady green line for 10 seconds; with null: hides the line.
void show_info_line(const char* text);
int dog_msg_task();
// "Robot_Com_Alarm" of the robot from its "Communication_Robot" (1 while the
// set-up is online and the link is lost, else 0); true when it changed.
bool set_robot_link_alarm(int robot);
void show_vision_icon(int state);

// One text substitution of load_lines_from_file; a list ends at the first
// entry whose in_use is 0, after at most MAX_SUBSTITUTIONS entries.
struct sSubstitution {
  const char* find;
  int in_use;
  const char* replacement;
};
constexpr int MAX_SUBSTITUTIONS = 50;

int load_lines_from_file(TStrings* list, const char* path, const sSubstitution* subs);
char* apply_substitutions(char* text, const sSubstitution* subs);
// Pairs in a buffer: the text to find in the first 30 characters of a record,
// the replacement from character 30 on.
char* apply_substitution_buffer(char* text, S0buffer* pairs);
int save_lines_to_file(TStrings* list, const char* path);
// Also known as `make_working_path`.
int working_path(char* out, const char* name);
char* working_path_text(const char* name);
int hex_to_int(const char* text, int n);
int file_number(FILE* stream);
