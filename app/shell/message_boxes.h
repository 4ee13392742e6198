// Modal boxes, the stay-on-top message window with its timed form, busy
// waits and the short date and time texts of reports. The waits and timed
// messages hold the whole program still: they process no window messages.
#pragma once

#include <cstdint>

#include "platform/vcl/vcl.h"

constexpr int BOX_TEXT = 200;  // texts of boxes are cut to 199 characters

class Tform_msg : public TForm {
 public:
  explicit Tform_msg(TComponent* AOwner);
  TAnimate* Animate1;
  TMemo* box;
  TButton* but_OK;
  // Hides the window when the time of show_msg_for is up.
  TTimer* hide_timer;
  unsigned long showings = 0;   // each showing counts
  unsigned long timed_for = 0;  // the showing hide_timer hides
  double hide_at_ms = 0;        // when, in ms of the monotonic clock
};

extern Tform_msg* form_msg;

int ask_ok_cancel(const char* caption, const char* message);
// The caption of a message box's button (IDOK, IDCANCEL, IDYES, IDNO) in
// the current language: the texts of group "MSG_BOX".
String box_button_text(int button);
int info_box(const char* message);
[[noreturn]] void fatal_box(const char* message, const char* caption);
void show_msg(const char* caption, const char* line1, const char* line2, int animate);
void hide_msg();
void show_msg_timed(const char* caption, const char* line1, const char* line2, double seconds);
void show_msg_10s(const char* caption, const char* message);
// The message window for its time without holding the caller: it is shown
// and the call returns; a timer hides it when its time is up, unless the
// window was shown again meanwhile (the later text keeps it).
void show_msg_for(const char* caption, const char* line1, const char* line2, double seconds);
// The library's warning (the host callback of cKey_Base): traced and shown
// for 10 seconds by show_msg_for, so a warning inside a task holds neither
// the tick nor its watchdogs.
void show_warning_10s(const char* caption, const char* message);
void warn_box(const char* format, ...) __attribute__((format(printf, 1, 2)));
void wait_seconds(double seconds);
void wait_ms(double ms);

struct sDate_Words {
  uint16_t year, month, day, hour, minute, second, millisecond;
};

// The window library's date-time: days since 30 December 1899, 00:00.
double now_date_time();
int now_ms();
void now_decoded(sDate_Words* out);
char* date_time_text(double date_time);
char* date_text(double date_time);
// Splits a date-time into its words.
sDate_Words decode_date_time(double date_time);
double encode_date_time(const sDate_Words& d);
