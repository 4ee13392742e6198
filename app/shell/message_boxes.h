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
