#include "app/shell/alarms.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/shell/basics.h"
#include "app/shell/event_log.h"
#include "app/shell/front.h"
#include "app/shell/service_hooks.h"
#include "app/shell/trace_format.h"
#include "app/shell/window_texts.h"
#include "shared/chat_viewer.h"
#include "shared/file_tests.h"
#include "shared/folders.h"
#include "shared/host_callbacks.h"
#include "shared/lang_text.h"
#include "shared/library_trace.h"
#include "shared/periodic_tasks.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

sUser alarm_setup_item;
S0buffer alarm_entries = heap_buffer("alarm_entries", sizeof(sAlarm_Entry), MAX_ALARM_ENTRIES);
int alarm_count = 0;
double alarm_appeared_ms = 0;
int alarm_window_index = 0;

sLangText Alarm_Texts[4] = {
    {"Num Alarms", "Num Alarms", "Number of active alarms"},
    {"End Alarm", "End Alarm"},
    {"Horn Off", "Horn Off"},
    {"Alarm Value", "Value"},
};

Tform_alarms* form_alarms = nullptr;

namespace {

// The header's alarm text at most this size, smaller where it must be to fit.
constexpr int HEADER_ALARM_FONT_SIZE = 12;

bool entries_made = false;

sAlarm_Entry* entry_at(int i) {
  return static_cast<sAlarm_Entry*>(position_in_buffer(&alarm_entries, i));
}

// The rows of a table field of an item, or null.
S0buffer* table_rows(sUser* item, int field) {
  s1P* slot = item_slot(item, field);
  return slot ? &slot->blines : nullptr;
}

int row_count(S0buffer* rows) { return rows ? num_in_buffer(rows) : 0; }

const char* row_cell(S0buffer* rows, int r, int cell) {
  const sBLine* row = rows ? static_cast<const sBLine*>(position_in_buffer(rows, r)) : nullptr;
  const char* text = row ? bline_cell(row, cell) : nullptr;
  return text ? text : "";
}

// A cell's text without leading and trailing blanks.
std::string trimmed_cell(S0buffer* rows, int r, int cell) {
  std::string s = row_cell(rows, r, cell);
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// "Horn_Mode:" of the alarm set-up without its trailing blanks.
std::string horn_mode() {
  char mode[TEXT_SIZE];
  str_set(mode, item_field_value(&alarm_setup_item, ALARM_FIELD_HORN_MODE), TEXT_SIZE);
  rtrail(mode);
  return mode;
}

// Only a horn on the robot's I/O can be owed: a horn variable keeps its value.
bool horn_owed_by_robot() {
  return horn_mode() == "Horn Via Robot IO" && service_hooks.robot_horn_owed &&
         service_hooks.robot_horn_owed() != 0;
}

void make_entries() {
  quick_allocate_buffer(&alarm_entries);
  S0buffer* rows = table_rows(&alarm_setup_item, ALARM_FIELD_ITEMS);
  const int n = row_count(rows) < MAX_ALARM_ENTRIES ? row_count(rows) : MAX_ALARM_ENTRIES;
  for (int r = 0; r < n; r++) {
    sAlarm_Entry entry{};
    str_set(entry.variable, trimmed_cell(rows, r, ALARM_COL_VARIABLE).c_str(), ALARM_TEXT_SIZE);
    entry.index = atoi(row_cell(rows, r, ALARM_COL_INDEX));
    str_set(entry.title, trimmed_cell(rows, r, ALARM_COL_TITLE).c_str(), ALARM_TEXT_SIZE);
    add_to_buffer(&alarm_entries, &entry);
  }
}

// Finds the status-list row of the value and raises the entry with it. A
// value that its list does not name, or a list that is missing, still
// raises the alarm, with the generic detail "<Alarm Value> <value>" and no
// instruction file, so that the operator sees it.
void raise_entry(sAlarm_Entry* entry, const char* list_name, int line) {
  sUser* list = service_hooks.status_list ? service_hooks.status_list(list_name) : nullptr;
  bool matched = false;
  if (list == nullptr) {
    dll_trace_text("Not Found Alarm List", list_name);
  } else {
    S0buffer* rows = table_rows(list, STATUS_FIELD_ITEMS);
    for (int r = 0; r < row_count(rows); r++) {
      if (atoi(row_cell(rows, r, STATUS_COL_NUM)) != line) continue;
      str_set(entry->file, trimmed_cell(rows, r, STATUS_COL_FILE).c_str(), ALARM_TEXT_SIZE);
      str_set(entry->detail, trimmed_cell(rows, r, STATUS_COL_TITLE).c_str(), ALARM_TEXT_SIZE);
      entry->active = 1;
      matched = true;
    }
    if (!matched && dll_trace_on()) {
      format_text(guse, TEXT_SIZE, "%s - %s[%d]", "Not Found Alarm", list_name, line);
      ongo_dll_add(guse);
    }
  }
  if (matched) return;
  format_text(entry->detail, ALARM_TEXT_SIZE, "%s %d", Alarm_Texts[3].text, line);
  entry->file[0] = 0;
  entry->active = 1;
}

TBiDiMode language_direction() {
  return is_rtl_language(&Plint_Lang) ? bdRightToLeft : bdLeftToRight;
}

// The instruction file of an entry in the current language.
std::string instruction_file(const sAlarm_Entry* entry) {
  char path[TEXT_SIZE];
  format_text(path, TEXT_SIZE, "%s/%s/alarms/%s.txt", LANG_DIRECTORY, Plint_Lang.Name, entry->file);
  char found[TEXT_SIZE];
  existing_path(path, found, TEXT_SIZE);
  return found;
}

Tform_alarms* alarm_window() {
  if (form_alarms == nullptr && Application) Application->CreateForm(form_alarms);
  return form_alarms;
}

int test_general_alarm() {
  dll_trace_text("TeXTS", LANG_DIRECTORY);
  dll_trace_text("Test Alarm", "");
  return alarm_by_name("demo", "");
}

int test_paper_alarm() {
  dll_trace_text("Test Alarm", "");
  return alarm_by_name("No Paper Left", "");
}

int test_robot_alarm() {
  dll_trace_text("Test Alarm", "");
  set_variable("Robot_Gen_Alarm", 0, 1.0);
  return 0;
}

int remove_robot_alarms() {
  dll_trace_text("remove als", "");
  set_variable("Robot_Gen_Alarm", 0, 0.0);
  return 0;
}

void add_alarm_menu() {
  set_development_menu_cat("MGRP_Alarm");
  const struct {
    const char* caption;
    int (*function)();
  } entries[] = {{"Test Gen Al", test_general_alarm},
                 {"Test Paper Al", test_paper_alarm},
                 {"Test Robot Al", test_robot_alarm},
                 {"Remove Robot Alarms", remove_robot_alarms}};
  for (const auto& e : entries) {
    sMenu_Function_Item item{};
    str_set(item.caption, e.caption, sizeof item.caption);
    item.function = e.function;
    add_development_menu_item(&item);
  }
}

}  // namespace

Tform_alarms::Tform_alarms(TComponent* AOwner) : TForm(AOwner) {
  form_alarms = this;
  Name = "form_alarms";
  Caption = "Alarms";
  FormStyle = fsStayOnTop;
  Position = poMainFormCenter;
  Width = 884;
  Height = 594;
  flash_alarm = make_control<TLabel>(this, this, "flash_alarm");
  flash_alarm->Align = alTop;
  flash_alarm->AutoSize = false;
  flash_alarm->Height = 60;
  flash_alarm->WordWrap = true;
  flash_alarm->Font.Style = fsBold;
  flash_alarm->Font.Size = 14;
  flash_alarm->Color = clRed;
  pan_buttons = make_control<TPanel>(this, this, "pan_buttons");
  pan_buttons->Align = alBottom;
  pan_buttons->Height = 45;
  but_ok = make_control<TButton>(this, pan_buttons, "but_ok");
  but_ok->Caption = "OK";
  but_ok->SetBounds(10, 8, 100, 30);
  but_next = make_control<TButton>(this, pan_buttons, "but_next");
  but_next->Caption = ">>";
  but_next->SetBounds(120, 8, 100, 30);
  Memo = make_control<TMemo>(this, this, "Memo");
  Memo->Align = alClient;
  Memo->ScrollBars = ssVertical;
  Memo->ReadOnly = true;
  but_ok->OnClick = [this](TObject* s) { but_okClick(s); };
  but_next->OnClick = [this](TObject* s) { but_nextClick(s); };
  realign();
  translate_window(this);
}

// The window stays made; OK only hides it.
void Tform_alarms::but_okClick(TObject*) { Hide(); }

void Tform_alarms::but_nextClick(TObject*) { next_alarm(); }

void Tfront::flash_alarmClick(TObject*) { show_alarm_window(); }

int take_alarm_setup(const char* name) {
  if (name == nullptr || name[0] == 0) return -1;
  sUser* item = service_hooks.alarm_item ? service_hooks.alarm_item(name) : nullptr;
  if (item == nullptr) return -1;
  copy_pages(&alarm_setup_item, item, sizeof(sUser));
  repoint_item(&alarm_setup_item);
  // The entries are the new item's rows, none raised yet: the next scan
  // makes them anew, so no entry of the item before is shown or counted.
  entries_made = false;
  return 0;
}

void wake_up_alarms() {
  // Translated again on every language change: the texts point into the
  // language table that the change reloads.
  add_fresh_text_fn("alarm texts", [] {
    toto_list("ALARMS", Alarm_Texts, 4);
    if (front) front->nalarms->Hint = String(Alarm_Texts[0].hint ? Alarm_Texts[0].hint : "");
  });
  make_variable("Alarm_On", 0, 0);
  prs task{};
  str_set(task.name, "Get alarm", sizeof task.name);
  task.flags = PRANCE_REPLACE;
  task.clock_type = CLOCK_TIME_MS;
  task.period = 1000;
  task.fn = blink_alarm_label;
  add_any_prance(&SYS_prance, task);
  add_alarm_menu();
}

const char* alarm_display_text(const sAlarm_Entry* entry) {
  static char text[3 * TEXT_SIZE];
  const sLangText heading = toto("Alarms", "Alarm");
  format_text(text, sizeof text, "%s: %s %s", heading.text ? heading.text : "Alarm", entry->title,
              entry->detail);
  return text;
}

int scan_alarm_list() {
  const int previous = alarm_count;
  alarm_count = 0;
  if (!entries_made) {
    entries_made = true;
    make_entries();
  }
  S0buffer* rows = table_rows(&alarm_setup_item, ALARM_FIELD_ITEMS);
  const int n = num_in_buffer(&alarm_entries);
  for (int r = 0; r < n; r++) {
    sAlarm_Entry* entry = entry_at(r);
    // The item may have been edited since the entries were made: the row's
    // variable, index and list are read again.
    const std::string variable = trimmed_cell(rows, r, ALARM_COL_VARIABLE);
    const int index = atoi(row_cell(rows, r, ALARM_COL_INDEX));
    sVar* var = variable.empty() ? nullptr : get_pnt_variable(variable.c_str(), index);
    if (var != nullptr) {
      const double v = var->value;
      if (v != 0) {
        raise_entry(entry, trimmed_cell(rows, r, ALARM_COL_LIST).c_str(), static_cast<int>(v));
      } else {
        if (entry->last_value != 0)
          log_event_subject_texts(EV_ALARM_OFF, entry->title, entry->detail, "");
        entry->active = 0;
      }
      entry->last_value = v;
    }
    alarm_count += entry->active;
  }
  if (front) {
    if (alarm_count > 0 && !front->pan_alarms->Visible) alarm_appeared_ms = sys_time_ms();
    front->pan_alarms->Visible = alarm_count > 0;
    if (alarm_count > 0) {
      front->nalarms->Caption = String(std::to_string(alarm_count));
      for (int r = 0; r < n; r++) {
        const sAlarm_Entry* entry = entry_at(r);
        if (!entry->active) continue;
        front->flash_alarm->BiDiMode = language_direction();
        front->flash_alarm->Caption = String(alarm_display_text(entry));
        // Whole on its line beside the count: smaller where it must be.
        front->flash_alarm->WordWrap = false;
        front->flash_alarm->Font.Size = front->flash_alarm->FittingFontSize(HEADER_ALARM_FONT_SIZE);
        break;
      }
    }
  }
  // A horn that never reached the robot is driven again on a later scan
  // once the robot's link is open: a failed send is not repeated by itself,
  // and the count may not change again for hours.
  if (alarm_count != previous || horn_owed_by_robot()) reflect_horn();
  set_variable("Alarm_On", 0, alarm_count > 0 ? 1 : 0);
  return 0;
}

void reflect_horn() {
  dll_trace_text("HORN REFLE", "");
  set_horn_mode(alarm_count != 0 ? 1 : 0);
}

void set_horn_mode(int on) {
  dll_trace_int("SET HORN", on);
  const std::string mode = horn_mode();
  if (mode == "Horn Via PC IO") {
    char horn[TEXT_SIZE];
    str_set(horn, item_field_value(&alarm_setup_item, ALARM_FIELD_HORN_V), TEXT_SIZE);
    rtrail(horn);
    if (horn[0] != 0 && get_pnt_variable(horn, 0) != nullptr) set_variable(horn, 0, on);
  } else if (mode == "Horn Via Robot IO") {
    hook_call(service_hooks.robot_horn, "robot_horn", on);
  }
}

int blink_alarm_label() {
  if (!front || !front->pan_alarms->Visible) return 0;
  if (sys_time_ms() - alarm_appeared_ms >= ALARM_BLINK_MS) return 0;
  TLabel* label = front->flash_alarm;
  label->Color = label->Color == clRed ? clYellow : clRed;
  // The text stays readable on both backgrounds: white on red, red on yellow.
  label->Font.Color = label->Color == clRed ? clWhite : clRed;
  return 0;
}

void show_alarm_window() {
  if (alarm_count == 0) return;
  Tform_alarms* window = alarm_window();
  if (window == nullptr) return;
  window->Show();
  alarm_window_index = 0;
  show_current_alarm();
}

void next_alarm() {
  alarm_window_index++;
  if (alarm_window_index >= num_in_buffer(&alarm_entries)) alarm_window_index = 0;
  show_current_alarm();
}

// Walks the entries from alarm_window_index round to the one before it; the
// window ends showing the last active entry met.
void show_current_alarm() {
  Tform_alarms* window = alarm_window();
  if (window == nullptr) return;
  const char* direction = get_item_field_value(&Plint_Lang, "Direction:", 0);
  window->Memo->BiDiMode =
      direction && strings_compare(direction, "LTR") ? bdLeftToRight : bdRightToLeft;
  window->but_next->Visible = alarm_count > 1;
  const int n = num_in_buffer(&alarm_entries);
  if (alarm_window_index < 0 || alarm_window_index >= n) alarm_window_index = 0;
  for (int k = 0; k < n; k++) {
    const sAlarm_Entry* entry = entry_at((alarm_window_index + k) % n);
    if (!entry->active) continue;
    window->flash_alarm->BiDiMode = language_direction();
    window->Memo->BiDiMode = language_direction();
    window->flash_alarm->Caption = String(alarm_display_text(entry));
    window->Memo->Lines->Clear();
    if (FILE* f = entry->file[0] ? fopen(instruction_file(entry).c_str(), "r") : nullptr) {
      char line[TEXT_SIZE];
      while (fgets(line, sizeof line, f)) {
        rtrail(line);
        window->Memo->Lines->Add(String(line));
      }
      fclose(f);
    }
  }
}

long ALARM_Gui_FN(const char* text, long code, sUser*) {
  if (code != GUI_COMBO_ITEM || text == nullptr) return 0;
  if (std::strcmp(text, "Horn_V:") == 0 || std::strcmp(text, "Variable.") == 0)
    return Var_Combo_Prepare(nullptr, 0);
  return 0;
}

int alarm_by_name(const char*, const char*) {
  trace_not_available("alarm_by_name");
  return 0;
}
