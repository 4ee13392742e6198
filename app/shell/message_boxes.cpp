// Message boxes, the message window, busy waits and date texts.
#include "app/shell/message_boxes.h"

#include "shared/stopwatch.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/prctl.h>
#include <unistd.h>

#include "app/shell/main_loop.h"
#include "app/shell/trace_format.h"
#include "app/shell/window_texts.h"
#include "shared/text_utils.h"

Tform_msg* form_msg = nullptr;

namespace {

// A box text: the 8-bit text cut to 199 characters.
String box_text(const char* text) {
  char cut[BOX_TEXT];
  str_set(cut, text ? text : "", BOX_TEXT);
  return String(cut);
}

// The waits run on the monotonic clock, so a change of the wall clock (summer
// time, a time server) neither stretches nor cuts them.
double elapsed_ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double monotonic_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The wait holds the window thread (and so the whole cell) for its time, as
// it must, but sleeps rather than spins: the robot watchdog's waits between
// its reads would otherwise take half of an idle cell's processor time.
void hold_ms(double ms) {
  // On the stepped clock a wait is the clock's step (see sys_clock_stepped).
  if (sys_clock_is_stepped()) {
    sys_clock_step(ms);
    return;
  }
  // The system may end a sleep up to its timer slack late (50 us by
  // default); the robot watchdog's ten waits of a read would add that to
  // every read. The thread's slack is taken down to 1 us for the wait.
  const int slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  if (slack > 1) prctl(PR_SET_TIMERSLACK, 1, 0, 0, 0);
  auto start = std::chrono::steady_clock::now();
  for (double left = ms; left > 0; left = ms - elapsed_ms_since(start))
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(left));
  if (slack > 1) prctl(PR_SET_TIMERSLACK, slack, 0, 0, 0);
}

}  // namespace

Tform_msg::Tform_msg(TComponent* AOwner) : TForm(AOwner) {
  Name = "form_msg";
  BorderIcons = 0;
  FormStyle = fsStayOnTop;
  Position = poMainFormCenter;
  SetBounds(0, 0, 432, 294);
  Animate1 = new TAnimate(this);
  Animate1->Parent = this;
  Animate1->FileName = "../avi/DILLO.AVI";
  Animate1->StopFrame = 71;
  Animate1->Height = 60;
  Animate1->Align = alTop;
  but_OK = make_control<TButton>(this, this, "but_OK");
  but_OK->Caption = "OK";
  but_OK->Height = 36;
  but_OK->Align = alBottom;
  but_OK->OnClick = [this](TObject*) {
    hide_timer->Enabled = false;
    Hide();
  };
  box = make_control<TMemo>(this, this, "box");
  box->Align = alClient;
  box->Alignment = taCenter;
  box->ReadOnly = true;
  box->Color = clMaroon;
  box->Font.Color = clYellow;
  box->Font.Size = 19;
  hide_timer = new TTimer(this);
  hide_timer->Enabled = false;
  hide_timer->OnTimer = [this](TObject*) {
    // The window's timers may come a little early: the rest is waited for.
    const double left = hide_at_ms - monotonic_ms();
    if (left >= 1) {
      hide_timer->Interval = static_cast<int>(std::ceil(left));
      return;
    }
    hide_timer->Enabled = false;
    // A later showing keeps the window for its own text.
    if (showings == timed_for) Hide();
  };
}

String box_button_text(int button) {
  const char* tag = button == IDOK       ? "OK"
                    : button == IDCANCEL ? "Cancel"
                    : button == IDYES    ? "Yes"
                    : button == IDNO     ? "No"
                                         : nullptr;
  if (tag == nullptr) return String("");
  // A tag the table does not know yet is added with its English text, so
  // that a texts file written back holds it.
  return group_text("MSG_BOX", tag, tag);
}

int ask_ok_cancel(const char* caption, const char* message) {
  int r = Application->MessageBox(box_text(message), box_text(caption), MB_OKCANCEL);
  return r == IDOK ? 1 : 2;
}

int info_box(const char* message) { return Application->MessageBox(box_text(message), "Info", MB_OK); }

void fatal_box(const char* message, const char* caption) {
  Application->MessageBox(box_text(message), box_text(caption), MB_OK | MB_ICONERROR);
  fflush(nullptr);
  _exit(1);
}

void show_msg(const char* caption, const char* line1, const char* line2, int animate) {
  if (!form_msg) form_msg = new Tform_msg(Application);
  if (caption && *caption) form_msg->Caption = caption;
  form_msg->box->Lines->Clear();
  if (line1 && *line1) form_msg->box->Lines->Add(line1);
  if (line2) form_msg->box->Lines->Add(line2);
  form_msg->Animate1->Visible = animate != 0;
  form_msg->Animate1->Active = animate != 0;
  form_msg->Show();
  form_msg->Repaint();
  ++form_msg->showings;
}

void hide_msg() {
  // A warning still in its time stays: the work that showed its progress
  // in the window (a copy whose file failed) ends behind it.
  if (form_msg && !(form_msg->hide_timer->Enabled && form_msg->showings == form_msg->timed_for))
    form_msg->Hide();
}

// The message stays its time while the event loop waits for the next
// event, asleep: the main loop's ticks that come meanwhile run (inside a
// tick, the tasks that take the plant's data), the operator's clicks wait
// for its end.
void show_msg_timed(const char* caption, const char* line1, const char* line2, double seconds) {
  auto start = std::chrono::steady_clock::now();
  show_msg(caption, line1, line2, 0);
  const double ms = seconds * 1000.0;
  // A stop signal ends the wait: the program is ending.
  for (double left = ms; left > 0 && Application && !stop_signal_seen(); left = ms - elapsed_ms_since(start))
    Application->ProcessMessagesFor(static_cast<int>(std::ceil(left)));
  hide_msg();
}

void show_msg_10s(const char* caption, const char* message) {
  show_msg_timed(caption, message, nullptr, 10.0);
}

void show_msg_for(const char* caption, const char* line1, const char* line2, double seconds) {
  show_msg(caption, line1, line2, 0);
  form_msg->timed_for = form_msg->showings;
  form_msg->hide_at_ms = monotonic_ms() + seconds * 1000.0;
  form_msg->hide_timer->Enabled = false;
  form_msg->hide_timer->Interval = std::max(1, static_cast<int>(std::ceil(seconds * 1000.0)));
  form_msg->hide_timer->Enabled = true;
}

void show_warning_10s(const char* caption, const char* message) {
  trace_pair(caption ? caption : "", message ? message : "");
  show_msg_for(caption, message, nullptr, 10.0);
}

void warn_box(const char* format, ...) {
  char* text = astr();
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, TEXT_SIZE, format, ap);
  va_end(ap);
  show_msg_10s("Warning", text);
}

void wait_seconds(double seconds) { hold_ms(seconds * 1000.0); }

void wait_ms(double ms) { hold_ms(ms); }

// ---------------------------------------------------------------- dates

namespace {

constexpr double MS_PER_DAY = 86400000.0;

// Days from 1970-01-01 of a civil date, and back (proleptic Gregorian).
long days_from_civil(int y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

void civil_from_days(long z, int* y, unsigned* m, unsigned* d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int>(yoe + era * 400 + (*m <= 2));
}

const long ORIGIN = days_from_civil(1899, 12, 30);

}  // namespace

double encode_date_time(const sDate_Words& d) {
  long days = days_from_civil(d.year, d.month, d.day) - ORIGIN;
  double ms = ((d.hour * 60.0 + d.minute) * 60.0 + d.second) * 1000.0 + d.millisecond;
  return days + ms / MS_PER_DAY;
}

sDate_Words decode_date_time(double date_time) {
  sDate_Words w{};
  double day = std::floor(date_time);
  long ms = std::lround((date_time - day) * MS_PER_DAY);
  if (ms >= static_cast<long>(MS_PER_DAY)) {
    day += 1;
    ms = 0;
  }
  int y;
  unsigned m, d;
  civil_from_days(static_cast<long>(day) + ORIGIN, &y, &m, &d);
  w.year = static_cast<uint16_t>(y);
  w.month = static_cast<uint16_t>(m);
  w.day = static_cast<uint16_t>(d);
  w.hour = static_cast<uint16_t>(ms / 3600000);
  w.minute = static_cast<uint16_t>(ms / 60000 % 60);
  w.second = static_cast<uint16_t>(ms / 1000 % 60);
  w.millisecond = static_cast<uint16_t>(ms % 1000);
  return w;
}

void now_decoded(sDate_Words* out) {
  if (!out) return;
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local;
  localtime_r(&ts.tv_sec, &local);
  out->year = static_cast<uint16_t>(local.tm_year + 1900);
  out->month = static_cast<uint16_t>(local.tm_mon + 1);
  out->day = static_cast<uint16_t>(local.tm_mday);
  out->hour = static_cast<uint16_t>(local.tm_hour);
  out->minute = static_cast<uint16_t>(local.tm_min);
  out->second = static_cast<uint16_t>(local.tm_sec);
  out->millisecond = static_cast<uint16_t>(ts.tv_nsec / 1000000);
}

double now_date_time() {
  sDate_Words w;
  now_decoded(&w);
  return encode_date_time(w);
}

int now_ms() {
  sDate_Words w;
  now_decoded(&w);
  double days = days_from_civil(w.year, w.month, w.day) - ORIGIN;
  auto ms = static_cast<int64_t>(days * MS_PER_DAY) +
            ((w.hour * 60 + w.minute) * 60 + w.second) * 1000LL + w.millisecond;
  return static_cast<int>(static_cast<uint32_t>(ms));
}

char* date_time_text(double date_time) {
  sDate_Words w = decode_date_time(date_time);
  char* out = astr();
  snprintf(out, TEXT_SIZE, "%d/%d/%d.  %d:%02d", w.day, w.month, w.year, w.hour, w.minute);
  return out;
}

char* date_text(double date_time) {
  sDate_Words w = decode_date_time(date_time);
  char* out = astr();
  snprintf(out, TEXT_SIZE, "%d-%d-%d", w.day, w.month, w.year);
  return out;
}
