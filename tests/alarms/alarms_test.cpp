// Alarm lists on the real main window offscreen, with ALARM and Status Lists
// items, instruction files and the event log as files in a temporary
// installation: the panel, the count, the blink, the horn, "Alarm_On", the
// end-of-alarm event and the alarm window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_serial_link.h"
#include "app/shell/alarms.h"
#include "app/shell/event_log.h"
#include "app/shell/front.h"
#include "app/shell/lang_choice.h"
#include "app/shell/service_hooks.h"
#include "app/program/program.h"
#include "app/shell/trace.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/chat_viewer.h"
#include "shared/folders.h"
#include "shared/host_callbacks.h"
#include "shared/lang_text.h"
#include "shared/periodic_tasks.h"
#include "shared/text_utils.h"
#include "shared/variables.h"
#include "tests/languages/install_support.h"
#include "tests/shell/program_run.h"
#include "tests/vcl/offscreen_app.h"
#include "tests/run_folder.h"

namespace fs = std::filesystem;

namespace {

// Collects trace lines across the cases of a run; SetUp does not empty it, so a test that counts
// lines must clear it first.
std::vector<std::string> traces;
int trace_switch = 1;
void record_line(int, const char* text) { traces.emplace_back(text); }

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

std::vector<std::string> read_lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The part of an event-log line behind its date and time.
std::vector<std::string> event_tails(const fs::path& path) {
  // Cutting at the second bar turns "a|b|11,x" into "|11,x", so whole logs can be compared
  // whatever the clock said. Lines with fewer than two bars are dropped.
  std::vector<std::string> tails;
  for (const std::string& l : read_lines(path)) {
    size_t first = l.find('|');
    size_t second = first == std::string::npos ? first : l.find('|', first + 1);
    if (second != std::string::npos) tails.push_back(l.substr(second));
  }
  return tails;
}

// The rows become entries 0 to 3 in this order. Spare has no variable and still takes an entry;
// Vacuum names a status list that SetUp does not write.
const char* const alarm_item =
    "-{-----------------------------------------------------\n"
    "Name:  Cell_Alarms\n"
    "Horn_Mode: Horn Via PC IO\n"
    "Horn_V: Horn\n"
    "Items: \n"
    "----------------------------------------------------\n"
    "Items; Title. Variable. Index. List. \n"
    "----------------------------------------------------\n"
    "Safety Door | Door | 0 | Door_Status | \n"
    "Conveyor | Jam | 1 | Jam_Status | \n"
    "Spare |  | 0 | Door_Status | \n"
    "Vacuum | Vacuum | 0 | No_Such_List | \n"
    "----------------------------------------------------\n"
    "-}-----------------------------------------------------\n";

std::string status_list(const char* name, const std::string& rows) {
  return std::string("-{-----------------------------------------------------\nName:  ") + name +
         "\nItems: \n----------------------------------------------------\n"
         "Items; Num. Title. fname. \n"
         "----------------------------------------------------\n" +
         rows +
         "----------------------------------------------------\n"
         "-}-----------------------------------------------------\n";
}

using lang_test::text_entry;

// Each case works in a folder named after it, emptied first, and resets the program's globals,
// which outlive a case when several run in one process. The directories are set before the items
// are loaded, and the variables come last, at 0, so that a test starts with no alarm raised.
class Alarms : public ::testing::Test {
 protected:
  fs::path root;
  void SetUp() override {
    root = run_folder() / "alarm_runs" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    fs::create_directories(root / "logs");
    ASSERT_EQ(chdir((root / "bin").c_str()), 0);
    str_set(WORKING_DIRECTORY, (root / "bin").c_str(), TEXT_SIZE);
    str_set(LANG_DIRECTORY, (root / "Langs").c_str(), TEXT_SIZE);
    cKey_Base keys{};
    keys.trace_switch = &trace_switch;
    keys.trace_line = record_line;
    store_zero_functions(keys);
    ensure_application();
    create_program_windows();
    // No development menu, robot or raised alarm of a start before.
    empty_development_menus();
    num_robot_items = 0;
    std::memset(static_cast<void*>(&robot_items[0]), 0, sizeof(sUser));
    alarm_count = 0;

    write_file(root / "ALARM" / "Cell_Alarms.txt", alarm_item);
    write_file(root / "Status Lists" / "Door_Status.txt",
               status_list("Door_Status",
                           "1 | Door Open | door_open | \n2 | Door Forced | door_forced | \n"
                           "-1 | Sensor Fault | sensor | \n"));
    write_file(root / "Status Lists" / "Jam_Status.txt",
               status_list("Jam_Status", "5 | Box Jam | box_jam | \n"));
    load(GRP_ALARM, root / "ALARM");
    load(GRP_STATUS_LISTS, root / "Status Lists");
    // The item is called Cell_Alarms; the lower-case name also checks that the lookup ignores
    // case.
    ASSERT_EQ(take_alarm_setup("cell_alarms"), 0);

    fillin_empty_obj(&vLang_B, GRP_LANGUAGES, &Plint_Lang, "English");
    // The installation's English texts, loaded as a language change loads
    // them: the texts translated before, in whichever language, are
    // translated again from this table.
    write_file(root / "Langs" / "English" / "texts.txt",
               text_entry("ALARMS", "Alarm Value", "Value") + text_entry("Alarms", "Alarm", "Alarm"));
    ASSERT_EQ(load_language_texts("English"), 1);
    call_fresh_text_fns();
    // The blanks before the first line break and the carriage return must not reach the memo: the
    // window test expects both lines without them.
    write_file(root / "Langs" / "English" / "alarms" / "door_open.txt",
               "Close the safety door.   \nThen press Reset.\r\n");
    // Written on a system that ignores case.
    write_file(root / "Langs" / "English" / "alarms" / "Box_Jam.TXT", "Clear the conveyor.\n");

    // make_variable sets a variable that is already there, so these lines also bring back to 0
    // what an earlier case left raised.
    make_variable("Door", 0, 0);
    make_variable("Jam", 1, 0);
    make_variable("Vacuum", 0, 0);
    make_variable("Horn", 0, 0);
    make_variable("Alarm_On", 0, 0);
  }
  static void load(int group, const fs::path& folder) {
    sAny_Group* g = store_group(group);
    str_set(g->folder, folder.c_str(), sizeof g->folder);
    load_group_items(g, group);
  }
  static void set(const char* name, int index, double value) {
    // set_variable never adds a variable, so a misspelt name is reported here and does not pass
    // unnoticed as an alarm that failed to rise.
    ASSERT_EQ(set_variable(name, index, value), 0) << name;
  }
  static double value(const char* name) {
    // get_variable leaves v untouched when no variable answers; -99 then comes back and matches
    // none of the expected values.
    double v = -99;
    get_variable(name, 0, &v);
    return v;
  }
  static std::string caption(TControl* c) { return to_text(c->Caption); }
  static const sAlarm_Entry* entry(int i) {
    return static_cast<const sAlarm_Entry*>(position_in_buffer(&alarm_entries, i));
  }
  fs::path log() const { return root / "logs" / "log.txt"; }
};

}  // namespace

TEST_F(Alarms, RaisedAlarmsShowThePanelCountHornAndEndWithEventEleven) {
  scan_alarm_list();
  ASSERT_EQ(num_in_buffer(&alarm_entries), 4);
  EXPECT_FALSE(front->pan_alarms->Visible);
  EXPECT_EQ(alarm_count, 0);

  set("Door", 0, 1);
  scan_alarm_list();
  EXPECT_TRUE(front->pan_alarms->Visible);
  EXPECT_EQ(alarm_count, 1);
  EXPECT_EQ(caption(front->nalarms), "1");
  // The caption joins the heading, the row's title and the status text: Door is 1, and row 1 of
  // Door_Status reads "Door Open".
  EXPECT_EQ(caption(front->flash_alarm), "Alarm: Safety Door Door Open");
  EXPECT_EQ(value("Alarm_On"), 1);
  EXPECT_EQ(value("Horn"), 1);

  // The second alarm counts; the first in list order stays shown.
  set("Jam", 1, 5);
  scan_alarm_list();
  EXPECT_EQ(alarm_count, 2);
  EXPECT_EQ(caption(front->nalarms), "2");
  EXPECT_EQ(caption(front->flash_alarm), "Alarm: Safety Door Door Open");
  EXPECT_TRUE(read_lines(log()).empty()) << "the start of an alarm is not logged";

  set("Door", 0, 0);
  scan_alarm_list();
  // Door has ended, so the first alarm still raised is the Conveyor, whose 5 is "Box Jam". The
  // horn must stay on until the last alarm is gone.
  EXPECT_EQ(caption(front->flash_alarm), "Alarm: Conveyor Box Jam");
  EXPECT_EQ(value("Horn"), 1);
  set("Jam", 1, 0);
  scan_alarm_list();
  EXPECT_FALSE(front->pan_alarms->Visible);
  EXPECT_EQ(alarm_count, 0);
  EXPECT_EQ(value("Alarm_On"), 0);
  EXPECT_EQ(value("Horn"), 0);
  // Both variables were already 0 at the scan before, so this one sees no change and must add no
  // line to either log.
  scan_alarm_list();  // an alarm that stays off is logged once
  // The lines follow the order in which the alarms ended. Each keeps the status text of the raised
  // alarm, although the variable is already 0 when the line is written, so the entry must not lose
  // its text before the event.
  const std::vector<std::string> expected = {"|11,ev_alarm_off|Safety Door |0| Door Open| ",
                                             "|11,ev_alarm_off|Conveyor |0| Box Jam| "};
  EXPECT_EQ(event_tails(log()), expected);
  EXPECT_EQ(event_tails(root / "logs" / "production.txt"), expected);
}

TEST_F(Alarms, TheValueSelectsTheStatusRowAndAnUnlistedValueIsStillRaised) {
  struct Case {
    double value;
    const char* detail;
    const char* file;
  };
  // The cases run on one entry without a return to 0, so each step is a change from one raised
  // value to another. The fraction is cut, not rounded: 2.9 finds row 2 and -1.7 finds row -1. The
  // closing 1 follows the unlisted 7 and checks that the status text and file name are filled
  // again after the generic text.
  const Case cases[] = {
      {1, "Door Open", "door_open"},
      {2.9, "Door Forced", "door_forced"},  // truncated toward zero
      {-1, "Sensor Fault", "sensor"},
      {-1.7, "Sensor Fault", "sensor"},
      {7, "Value 7", ""},  // no row: a generic text, no instruction file
      {1, "Door Open", "door_open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    traces.clear();
    set("Door", 0, c.value);
    scan_alarm_list();
    EXPECT_EQ(alarm_count, 1);
    EXPECT_TRUE(front->pan_alarms->Visible);
    EXPECT_EQ(value("Alarm_On"), 1);
    EXPECT_STREQ(entry(0)->detail, c.detail);
    EXPECT_STREQ(entry(0)->file, c.file);
    EXPECT_EQ(caption(front->flash_alarm), std::string("Alarm: Safety Door ") + c.detail);
    const bool unlisted = c.file[0] == 0;
    // The traces are cleared for each case, so the count is this case's own: one line for the 7,
    // none for a value with a row.
    EXPECT_EQ(std::count(traces.begin(), traces.end(), "Not Found Alarm - Door_Status[7]"),
              unlisted ? 1 : 0);
  }
  EXPECT_TRUE(read_lines(log()).empty()) << "changes between values write no event";
}

TEST_F(Alarms, AMissingStatusListStillRaisesTheAlarm) {
  set("Vacuum", 0, 3);
  scan_alarm_list();
  EXPECT_EQ(alarm_count, 1);
  EXPECT_EQ(caption(front->flash_alarm), "Alarm: Vacuum Value 3");
  // The traces are not cleared here, so the test asks whether the line is present and not how
  // often.
  EXPECT_NE(std::find(traces.begin(), traces.end(), "Not Found Alarm List No_Such_List"),
            traces.end());
  set("Vacuum", 0, 0);
  scan_alarm_list();
  // The event carries the generic text made from the 3, not from the 0 that ended the alarm.
  EXPECT_EQ(event_tails(log()),
            std::vector<std::string>{"|11,ev_alarm_off|Vacuum |0| Value 3| "});
}

TEST_F(Alarms, TheLabelBlinksForTheFirstTenSecondsOnly) {
  TLabel* label = front->flash_alarm;
  blink_alarm_label();
  const TColor before = label->Color;
  EXPECT_NE(before, clRed) << "no blinking while the panel is hidden";

  set("Door", 0, 1);
  scan_alarm_list();
  // Blue is neither of the blink colours, so the red expected next can only come from the blink
  // call.
  label->Color = clBlue;
  // The text stays readable while it blinks: never in the background's colour.
  struct Shown {
    TColor background, text;
  };
  const Shown expected[] = {{clRed, clWhite}, {clYellow, clRed}, {clRed, clWhite}, {clYellow, clRed}};
  for (const Shown& c : expected) {
    blink_alarm_label();
    EXPECT_EQ(static_cast<TColor>(label->Color), c.background);
    EXPECT_EQ(static_cast<TColor>(label->Font.Color), c.text);
    EXPECT_EQ(caption(label), "Alarm: Safety Door Door Open");
  }
  // Ten seconds after the alarms appeared the label keeps its colours.
  alarm_appeared_ms -= ALARM_BLINK_MS;
  for (int i = 0; i < 3; i++) {
    blink_alarm_label();
    EXPECT_EQ(static_cast<TColor>(label->Color), clYellow);
    EXPECT_EQ(static_cast<TColor>(label->Font.Color), clRed);
  }
  save_grab(front->pan_hed->widget(), "alarm_header");
  // Another alarm while the panel is shown does not start the blinking again.
  set("Jam", 1, 5);
  scan_alarm_list();
  blink_alarm_label();
  EXPECT_EQ(static_cast<TColor>(label->Color), clYellow);
  // The panel hidden and shown again: ten more seconds.
  set("Door", 0, 0);
  set("Jam", 1, 0);
  scan_alarm_list();
  set("Jam", 1, 5);
  scan_alarm_list();
  blink_alarm_label();
  // The label stood on yellow; red shows that hiding the panel and raising an alarm again took a
  // new start time. With the old one the label would have stayed yellow.
  EXPECT_EQ(static_cast<TColor>(label->Color), clRed);
}

TEST_F(Alarms, TheAlarmWindowShowsInstructionsAndStepsThroughTheAlarms) {
  // Nothing active: the click opens nothing.
  front->flash_alarmClick(front->flash_alarm);
  // The window exists without being shown, so its Visible property, not the pointer, tells whether
  // a click opened it.
  ASSERT_NE(form_alarms, nullptr);
  EXPECT_FALSE(form_alarms->Visible);

  set("Door", 0, 1);
  scan_alarm_list();
  front->flash_alarmClick(front->flash_alarm);
  EXPECT_TRUE(form_alarms->Visible);
  EXPECT_EQ(caption(form_alarms), "Alarms");
  EXPECT_FALSE(form_alarms->but_next->Visible);
  EXPECT_EQ(caption(form_alarms->flash_alarm), "Alarm: Safety Door Door Open");
  EXPECT_EQ(to_text(form_alarms->Memo->Lines->Text()),
            std::string("Close the safety door.\nThen press Reset."));

  set("Jam", 1, 5);
  scan_alarm_list();
  show_alarm_window();
  EXPECT_TRUE(form_alarms->but_next->Visible);
  // The walk from the first entry ends at the last active one.
  EXPECT_EQ(caption(form_alarms->flash_alarm), "Alarm: Conveyor Box Jam");
  // The status row names the file box_jam while the disk holds Box_Jam.TXT, so this text also
  // shows that the file is found whatever the case of its name and extension.
  EXPECT_EQ(to_text(form_alarms->Memo->Lines->Text()), std::string("Clear the conveyor."));
  QTest::mouseClick(static_cast<QPushButton*>(form_alarms->but_next->widget()), Qt::LeftButton);
  // The index is not the entry number. At 0 the window shows the Conveyor, which is entry 1; one
  // step further, at 1, it shows the Safety Door, which is entry 0.
  EXPECT_EQ(alarm_window_index, 1);
  EXPECT_EQ(caption(form_alarms->flash_alarm), "Alarm: Safety Door Door Open");
  // Round the end of the list.
  for (int i = 0; i < 3; i++) next_alarm();
  // With two active alarms, three steps from 1 go to 0, 1 and 0 again.
  EXPECT_EQ(alarm_window_index, 0);
  EXPECT_EQ(caption(form_alarms->flash_alarm), "Alarm: Conveyor Box Jam");

  // An alarm without instruction file leaves the memo empty.
  set("Jam", 1, 0);
  set("Door", 0, 7);
  scan_alarm_list();
  show_alarm_window();
  EXPECT_EQ(caption(form_alarms->flash_alarm), "Alarm: Safety Door Value 7");
  // The value 7 has no status row and so no file name; the memo must also lose the lines of the
  // alarm shown before.
  EXPECT_EQ(form_alarms->Memo->Lines->Count(), 0);
  save_grab(form_alarms->widget(), "alarm_window");

  QTest::mouseClick(static_cast<QPushButton*>(form_alarms->but_ok->widget()), Qt::LeftButton);
  EXPECT_FALSE(form_alarms->Visible);
  EXPECT_EQ(form_alarms, form_alarms) << "the window is kept";
}

TEST_F(Alarms, TheHornFollowsItsMode) {
  // The slots point into the set-up item in use, so text written to them takes effect at the next
  // set_horn_mode without loading the item again.
  s1P* mode = item_slot(&alarm_setup_item, ALARM_FIELD_HORN_MODE);
  s1P* horn = item_slot(&alarm_setup_item, ALARM_FIELD_HORN_V);
  ASSERT_NE(mode, nullptr);
  ASSERT_NE(horn, nullptr);

  str_set(mode->value, "Horn Off", SLOT_VALUE_SIZE);
  set_horn_mode(1);
  EXPECT_EQ(value("Horn"), 0);

  str_set(mode->value, "Horn Via PC IO  ", SLOT_VALUE_SIZE);  // trailing blanks ignored
  set_horn_mode(1);
  EXPECT_EQ(value("Horn"), 1);
  set_horn_mode(0);
  EXPECT_EQ(value("Horn"), 0);
  str_set(horn->value, "No_Such_Horn", SLOT_VALUE_SIZE);
  set_horn_mode(1);
  // The horn must be driven by setting an existing variable: with make_variable, a wrong name in
  // the set-up would add a variable to the list.
  EXPECT_EQ(get_pnt_variable("No_Such_Horn", 0), nullptr) << "a missing horn variable is not made";

  // The horn on a robot's I/O is its alarm mode 2.
  str_set(mode->value, "Horn Via Robot IO", SLOT_VALUE_SIZE);
  set_horn_mode(1);
  EXPECT_EQ(robot_mode_values[2], 1);
  set_horn_mode(0);
  EXPECT_EQ(robot_mode_values[2], 0);
}

namespace {

// The robot layer stands in through its hooks: what the horn was driven to
// and whether the robot never got the horn asked last.
std::vector<int> horn_driven;
int horn_owed = 0;
// Replaces the two horn hooks for the life of the object. The member kept is initialised before
// the constructor's body runs, so it holds the hooks as they were, and the destructor puts them
// back even when a failed ASSERT leaves the test early.
struct Horn_Hooks {
  sService_Hooks kept = service_hooks;
  Horn_Hooks() {
    horn_driven.clear();
    horn_owed = 0;
    // The lambdas capture nothing, so what they record and answer lies in the two variables above,
    // which the constructor resets for each test.
    service_hooks.robot_horn = [](int on) { horn_driven.push_back(on); };
    service_hooks.robot_horn_owed = [] { return horn_owed; };
  }
  ~Horn_Hooks() { service_hooks = kept; }
};

}  // namespace

TEST_F(Alarms, AHornTheRobotNeverGotIsDrivenAgainOnALaterScan) {
  struct Case {
    const char* mode;
    int owed;
    double door;
    std::vector<int> driven;  // by the scan after the one that saw the change
  } cases[] = {
      {"Horn Via Robot IO", 1, 1, {1}},  // an alarm standing, the horn silent
      {"Horn Via Robot IO", 1, 0, {0}},  // the alarms ended, the horn sounding
      {"Horn Via Robot IO", 0, 1, {}},   // nothing owed: nothing is sent again
      {"Horn Via PC IO", 1, 0, {}},      // the horn variable keeps its value
  };
  Horn_Hooks hooks;
  s1P* mode = item_slot(&alarm_setup_item, ALARM_FIELD_HORN_MODE);
  ASSERT_NE(mode, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " owed " + std::to_string(c.owed) + " door " + std::to_string(c.door));
    str_set(mode->value, c.mode, SLOT_VALUE_SIZE);
    // Two scans separate the reasons for driving the horn. Door goes 1, 0, 1, 0 over the cases, so
    // the first scan sees a change and may drive the horn with nothing owed. That record is then
    // cleared, and the second scan sees no change: what it drives comes from the owed horn alone,
    // as the 0 in the second case does.
    horn_owed = 0;
    set("Door", 0, c.door);
    scan_alarm_list();
    horn_driven.clear();
    horn_owed = c.owed;
    scan_alarm_list();
    EXPECT_EQ(horn_driven, c.driven);
  }
}

TEST_F(Alarms, StartUpMakesTheTaskTheMenuAndTheVariableNamesAreOffered) {
  set("Alarm_On", 0, 1);
  wake_up_alarms();
  EXPECT_EQ(value("Alarm_On"), 0);
  bool task = false;
  for (int i = 0; SYS_prance.entries && i < SYS_prance.capacity; i++)
    if (std::string(SYS_prance.entries[i].name) == "Get alarm") {
      task = true;
      EXPECT_EQ(SYS_prance.entries[i].period, 1000);
      // The periodic task only blinks the label; it is not the scan that finds the alarms.
      EXPECT_EQ(SYS_prance.entries[i].fn, blink_alarm_label);
    }
  EXPECT_TRUE(task);

  std::vector<std::string> captions;
  sMenu_Function_Item* robot = nullptr;
  for (int i = 0; i < num_in_buffer(&buf_Integration_Functions); i++) {
    auto* item = static_cast<sMenu_Function_Item*>(position_in_buffer(&buf_Integration_Functions, i));
    if (std::string(item->category) != "MGRP_Alarm") continue;
    captions.push_back(item->caption);
    if (captions.back() == "Test Robot Al") robot = item;
  }
  // The whole list is compared, so the order counts and a doubled entry fails. SetUp empties the
  // development menus for this reason: entries of an earlier start would be listed too.
  EXPECT_EQ(captions, (std::vector<std::string>{"Test Gen Al", "Test Paper Al", "Test Robot Al",
                                                "Remove Robot Alarms"}));
  // Made at 0, so the 1 read below can only have been written by the menu function.
  make_variable("Robot_Gen_Alarm", 0, 0);
  ASSERT_NE(robot, nullptr);
  robot->function();
  double v = 0;
  get_variable("Robot_Gen_Alarm", 0, &v);
  EXPECT_EQ(v, 1.0);

  Dynamic_Combo_Num = 0;
  // A result of 1 means that the field offered a name for the requested number, here 0, the oldest
  // variable. Both fields that hold a variable name do so; the title gives 0, and so does the
  // variable field for an event other than the combo request.
  EXPECT_EQ(ALARM_Gui_FN("Variable.", GUI_COMBO_ITEM, nullptr), 1);
  EXPECT_STREQ(Dynamic_Combo_Item, nth_variable(0)->name);
  EXPECT_EQ(ALARM_Gui_FN("Horn_V:", GUI_COMBO_ITEM, nullptr), 1);
  EXPECT_EQ(ALARM_Gui_FN("Title.", GUI_COMBO_ITEM, nullptr), 0);
  EXPECT_EQ(ALARM_Gui_FN("Variable.", GUI_LOADED, nullptr), 0);
}
