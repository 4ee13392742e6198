// The alarm lists and the horn. An alarm is a named variable whose value is
// not zero; the application's ALARM item lists which variables are alarms
// and, for each, a status list that turns the value into a short text and
// the name of an instruction file per language. Once a second the scan
// counts the active alarms, shows the first in the main window's alarm
// panel (blinking for ten seconds when alarms appear), logs the end of an
// alarm, drives the horn and keeps "Alarm_On" up to date. The alarm window
// shows an active alarm with its instructions and steps through the others.
#pragma once

#include "platform/vcl/vcl.h"
#include "shared/lang_text_record.h"
#include "shared/ring_buffer.h"
#include "shared/store_item.h"

constexpr int MAX_ALARM_ENTRIES = 100;
constexpr int ALARM_TEXT_SIZE = 80;
constexpr int ALARM_BLINK_MS = 10000;

// Fields of the ALARM item (group 8) and of a Status Lists item (group 9).
constexpr int ALARM_FIELD_HORN_MODE = 0;  // "Horn_Mode:"
constexpr int ALARM_FIELD_HORN_V = 1;     // "Horn_V:"
constexpr int ALARM_FIELD_ITEMS = 2;      // "Items:": Title., Variable., Index., List:
constexpr int ALARM_COL_TITLE = 0;
constexpr int ALARM_COL_VARIABLE = 1;
constexpr int ALARM_COL_INDEX = 2;
constexpr int ALARM_COL_LIST = 3;
constexpr int STATUS_FIELD_ITEMS = 0;  // "Items:": Num., Title., fname.
constexpr int STATUS_COL_NUM = 0;
constexpr int STATUS_COL_TITLE = 1;
constexpr int STATUS_COL_FILE = 2;

// One row of the ALARM item's "Items:" table as the scan keeps it.
struct sAlarm_Entry {
  int active;
  char variable[ALARM_TEXT_SIZE];
  int index;
  double last_value;  // the value at the previous scan
  char title[ALARM_TEXT_SIZE];
  char detail[ALARM_TEXT_SIZE];  // "Title." of the matching status-list row
  char file[ALARM_TEXT_SIZE];    // "fname." of that row: the instruction file
};
static_assert(sizeof(sAlarm_Entry) == 336, "alarm entries are 336 bytes");

// The application's ALARM item, copied by the application set-up.
extern sUser alarm_setup_item;
// One entry per row of "Items:", made at the first scan.
extern S0buffer alarm_entries;
extern int alarm_count;
// sys_time_ms when the alarm panel last went from hidden to shown; the
// label blinks for ALARM_BLINK_MS after it.
extern double alarm_appeared_ms;
extern int alarm_window_index;

// Block "ALARMS": "Num Alarms", "End Alarm", "Horn Off", and "Alarm Value",
// the detail of a value that its status list does not name.
extern sLangText Alarm_Texts[4];

// The alarm window.
class Tform_alarms : public TForm {
 public:
  explicit Tform_alarms(TComponent* AOwner);
  TLabel* flash_alarm;
  TMemo* Memo;
  TPanel* pan_buttons;
  TButton *but_ok, *but_next;
  void but_okClick(TObject* Sender);
  void but_nextClick(TObject* Sender);
};
extern Tform_alarms* form_alarms;

// Copies the ALARM item of that name into alarm_setup_item; an empty name or
// one that names no item leaves the record as it was. 0 when copied; the
// next scan then makes the entries of the new item's rows.
int take_alarm_setup(const char* name);

void wake_up_alarms();
int scan_alarm_list();
void reflect_horn();
void set_horn_mode(int on);
int blink_alarm_label();
void show_alarm_window();
void next_alarm();
void show_current_alarm();
// "<Alarm>: <title> <detail>" of the entry.
const char* alarm_display_text(const sAlarm_Entry* entry);
long ALARM_Gui_FN(const char* text, long code, sUser* item);
int alarm_by_name(const char* name, const char* text);
