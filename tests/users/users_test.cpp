// Users of the cell on a temporary installation: levels, codes hashed at
// load and before a save, the log-on through the real code entry dialog, the
// lock-out after wrong codes, the idle log-off through the scheduler and the
// Users tab on the main window offscreen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <QTableWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "app/screens/screens.h"
#include "app/shell/dialogs.h"
#include "app/shell/front.h"
#include "app/shell/message_line.h"
#include "app/store/operator_change.h"
#include "app/shell/trace.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/store/users.h"
#include "shared/item_file.h"
#include "shared/periodic_tasks.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"
#include "shared/user_activity.h"
#include "tests/users/users_fixture.h"
#include "tests/vcl/offscreen_app.h"

using namespace users_test;

namespace {

sUser* user(const char* name) { return get_item_by_name(GRP_OPERATORS, name); }

std::string flashed() { return to_text(front->msg1->Caption); }

int tasks_named(const char* name) {
  int n = 0;
  for (int i = 0; i < SYS_prance.capacity; i++)
    if (std::string(SYS_prance.entries[i].name) == name) n++;
  return n;
}

}  // namespace

TEST(UserLevels, TypesGiveLevelsAndAnythingElseMinusOne) {
  const struct {
    const char* type;
    int level;
  } cases[] = {{"Operator", 0},         {"Site Technician", 1}, {"Site Engineer", 2},
               {"System Integrator", 3}, {"System Developer", 4}, {"Site Engineer \t ", 2},
               {"site engineer", -1},    {"Manager", -1},         {"", -1},
               {nullptr, -1}};
  for (const auto& c : cases) EXPECT_EQ(get_user_level(c.type), c.level) << (c.type ? c.type : "null");
}

TEST_F(UsersTest, ClearCodesAreHashedAtLoadAndOldTypesRenamed) {
  char hashed[SLOT_VALUE_SIZE];
  ASSERT_EQ(hash_user_code(hashed, "9876"), 0);
  write_user("Anna", "Ab-4711 \t", "Operator");
  write_user("Marker", "$argon2id$not-a-hash", "Site Technician");
  write_user("Hashed", hashed, "Site Engineer");
  write_user("Boss", "", "Manager", "1.1738");
  write_user("Later", "", "Manager", "1.1739");
  write_user("Chief", "", "Top", "1.1700");
  const std::string hashed_file = read_file(user_file("Hashed"));
  const std::string boss_file = read_file(user_file("Boss"));
  load_users();
  ASSERT_EQ(num_items_in_group(GRP_OPERATORS), 6);

  // The clear codes are hashes now, in the store and in the files.
  for (const char* name : {"Anna", "Marker"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(is_hashed_code(item_field_value(user(name), OPERATOR_FIELD_CODE)));
    const std::string file = read_file(user_file(name));
    EXPECT_TRUE(is_hashed_code(stored_code(file).c_str())) << file;
  }
  EXPECT_EQ(read_file(user_file("Anna")).find("4711"), std::string::npos);
  EXPECT_EQ(read_file(user_file("Marker")).find("not-a-hash"), std::string::npos);
  // A hashed code and a mere type migration leave the file as it was.
  EXPECT_EQ(read_file(user_file("Hashed")), hashed_file);
  EXPECT_EQ(read_file(user_file("Boss")), boss_file);

  const struct {
    const char* name;
    const char* entry;
    bool right;
  } entries[] = {{"Anna", "Ab-4711", true},        {"Anna", "Ab-4711 \t ", true},
                 {"Anna", "ab-4711", false},       {"Anna", "Ab-471", false},
                 {"Anna", "", false},              {"Marker", "$argon2id$not-a-hash", true},
                 {"Hashed", "9876", true},         {"Hashed", "98765", false},
                 {"Boss", "anything", true}};
  for (const auto& e : entries)
    EXPECT_EQ(user_code_matches(user(e.name), e.entry), e.right) << e.name << " " << e.entry;

  EXPECT_EQ(user_level_of(user("Boss")), 2);    // "Manager" of 1.1738
  EXPECT_EQ(user_level_of(user("Later")), -1);  // "Manager" of 1.1739 is unknown
  EXPECT_EQ(user_level_of(user("Chief")), 4);   // "Top"
}

TEST_F(UsersTest, CodeTypedIntoTheObjectTabIsHashedBeforeTheSave) {
  write_user("Anna", "", "Operator");
  load_users();
  sUser* anna = user("Anna");
  str_set(item_slot(anna, OPERATOR_FIELD_CODE)->value, "New-Code-55", SLOT_VALUE_SIZE);
  Operators_Gui_FN("Operators", GUI_CALC, anna);
  ASSERT_EQ(Save_Any_Item(Any_Groups[GRP_OPERATORS], anna), 0);
  const std::string file = read_file(user_file("Anna"));
  EXPECT_TRUE(is_hashed_code(stored_code(file).c_str())) << file;
  EXPECT_EQ(file.find("New-Code-55"), std::string::npos);
  // Sent again for the same item, the hash stays as it is.
  const std::string hash = stored_code(file);
  Operators_Gui_FN("Operators", GUI_CALC, anna);
  EXPECT_EQ(std::string(item_field_value(anna, OPERATOR_FIELD_CODE)), hash);
  load_users();
  EXPECT_TRUE(user_code_matches(user("Anna"), "New-Code-55"));
}

TEST_F(UsersTest, LogOnAsksTheCodeUntilItIsRightOrCancelled) {
  write_user("Anna", "1234", "Site Engineer");
  write_user("Free", "", "Operator");
  load_users();

  // No code: logged on at once, no dialog.
  {
    CodeDialogs d({});
    log_on_user("FREE");
    EXPECT_EQ(d.shown(), 0);
    EXPECT_STREQ(operator_item.Name, "Free");
  }
  // A wrong code is asked again with the hint of a wrong code.
  {
    CodeDialogs d({"4321", "1234"});
    log_on_user("anna");
    EXPECT_EQ(d.shown(), 2);
    // Each hint names the user whose code is asked.
    EXPECT_EQ(d.hints(), (std::vector<std::string>{"Enter User Code - Anna", "Enter VALID User Code - Anna"}));
    // The wrong code is not offered again: the field opens empty each time.
    EXPECT_EQ(d.shown_texts(), (std::vector<std::string>{"", ""}));
    EXPECT_STREQ(operator_item.Name, "Anna");
    EXPECT_EQ(current_user_level(), 2);
  }
  // Choosing the user who is on asks again; cancelling leaves nobody on.
  {
    CodeDialogs d({CANCEL});
    log_on_user("Anna");
    EXPECT_EQ(d.shown(), 1);
    EXPECT_STREQ(operator_item.Name, "");
  }
  // A name that names no user logs off whoever is on, without a dialog.
  log_on_user("Free");
  {
    CodeDialogs d({});
    log_on_user("Nobody");
    EXPECT_EQ(d.shown(), 0);
    EXPECT_STREQ(operator_item.Name, "");
  }
  EXPECT_EQ(log_records(), (std::vector<std::string>{
                               "|8,ev_user_on| |0| Free| ", "|8,ev_user_on| |0| Anna| ",
                               "|9,ev_user_off| |0| Anna| ", "|8,ev_user_on| |0| Free| ",
                               "|9,ev_user_off| |0| Free| "}));
}

TEST_F(UsersTest, AGroupReloadedWhileTheCodeIsAskedCountsWithItsNewCode) {
  write_user("Anna", "1234", "Operator");
  load_users();
  CodeDialogs d({"1234", "5678"}, [this] {
    // The object tab saves Anna with a new code and reloads the group.
    write_user("Anna", "5678", "Site Engineer");
    load_users();
  });
  log_on_user("Anna");
  EXPECT_EQ(d.shown(), 2);
  EXPECT_STREQ(operator_item.Name, "Anna");
  EXPECT_EQ(current_user_level(), 2);
}

TEST_F(UsersTest, WrongCodesLockTheUserOutForAGrowingTime) {
  write_user("Anna", "1234", "Site Engineer");
  load_users();
  system_time = 1000000;
  {
    CodeDialogs d({"1", "2", "3", "1234"});
    log_on_user("Anna");
    // The third wrong code ends the entry; the fourth answer is never asked.
    EXPECT_EQ(d.shown(), CODE_FAILURES_BEFORE_LOCK);
    EXPECT_STREQ(operator_item.Name, "");
    EXPECT_EQ(flashed(), USER_LOCKED_TEXT);
    EXPECT_EQ(user_lock_remaining("ANNA"), CODE_LOCK_FIRST_MS);
  }
  // While locked the code is not even asked, right or wrong.
  // The lock-out waits out no time on the window thread: it is a refusal.
  system_time += CODE_LOCK_FIRST_MS - 1;
  {
    CodeDialogs d({"1234"});
    QElapsedTimer took;
    took.start();
    log_on_user("Anna");
    EXPECT_LT(took.elapsed(), 1000);
    EXPECT_EQ(d.shown(), 0);
    EXPECT_STREQ(operator_item.Name, "");
  }
  // After the lock-out one more wrong code locks him out twice as long.
  system_time += 1;
  {
    CodeDialogs d({"5"});
    log_on_user("Anna");
    EXPECT_EQ(d.shown(), 1);
    EXPECT_EQ(user_lock_remaining("Anna"), 2 * CODE_LOCK_FIRST_MS);
  }
  system_time += 2 * CODE_LOCK_FIRST_MS;
  {
    CodeDialogs d({"1234"});
    log_on_user("Anna");
    EXPECT_STREQ(operator_item.Name, "Anna");
  }
  // The right code ended the count: three more wrong codes are allowed.
  {
    CodeDialogs d({"1", "2", CANCEL});
    log_on_user("Anna");
    EXPECT_EQ(d.shown(), 3);
    EXPECT_EQ(user_lock_remaining("Anna"), 0);
  }
}

TEST_F(UsersTest, TheLockOutGrowsToItsLongestAndNoFurther) {
  system_time = 5;
  int expected = CODE_LOCK_FIRST_MS;
  for (int i = 0; i < CODE_FAILURES_BEFORE_LOCK - 1; i++) note_code_failure("Anna");
  EXPECT_EQ(user_lock_remaining("Anna"), 0);
  for (int i = 0; i < 12; i++) {
    note_code_failure("Anna");
    EXPECT_EQ(user_lock_remaining("Anna"), expected);
    expected = std::min(2 * expected, CODE_LOCK_LONGEST_MS);
  }
  EXPECT_EQ(user_lock_remaining("Ben"), 0);  // each user counts his own
  note_code_success("anna");
  EXPECT_EQ(user_lock_remaining("Anna"), 0);
}

TEST_F(UsersTest, IdleLogOffAfterFortyFiveMinutesOfTheSchedulerClock) {
  write_user("Anna", "", "Operator");
  load_users();
  load_users();  // a reload registers the monitor no second time
  EXPECT_EQ(tasks_named("Monitor User"), 1);

  // Nobody on: nothing happens, whatever the idle time.
  umove_time = system_time;
  for (int i = 0; i < 50; i++) prance_periodic(60000);
  EXPECT_STREQ(operator_item.Name, "");

  // Find the tick on which the monitor runs by one that logs a user off.
  log_on_user("Anna");
  umove_time = system_time - IDLE_LOG_OFF_MS - 1;
  for (int i = 0; i < 2 && operator_item.Name[0]; i++) prance_periodic(60000);
  ASSERT_STREQ(operator_item.Name, "");

  // From that check on: exactly 45 minutes idle is not enough, the next check logs off.
  log_on_user("Anna");
  umove_time = system_time;
  for (int i = 0; i < 45; i++) prance_periodic(60000);
  EXPECT_EQ(system_time - umove_time, IDLE_LOG_OFF_MS);
  EXPECT_STREQ(operator_item.Name, "Anna");
  // A key press in between starts the idle time again.
  umove_time = system_time - 30000;
  for (int i = 0; i < 44; i++) prance_periodic(60000);
  EXPECT_EQ(system_time - umove_time, IDLE_LOG_OFF_MS - 30000);
  EXPECT_STREQ(operator_item.Name, "Anna");
  prance_periodic(60000);
  EXPECT_STREQ(operator_item.Name, "");
  const std::vector<std::string> lines = trace_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Auto Log OFF"), lines.end());
}

TEST_F(UsersTest, UsersTabListsTheUsersOfStartUpAndLogsThemOnAndOff) {
  write_user("Anna", "", "Site Engineer");
  write_user("Ben", "", "Operator");
  load_users();
  // The tab is built while the main window shows, its pages filling it.
  front->Atabs->Align = alClient;
  front->Visible = true;
  ASSERT_TRUE(run_until([] { return front->widget()->isVisible(); }));
  show_users_tab();
  sScreen* tab = nullptr;
  for (sScreen* s : screens)
    if (s && s->name && std::string(s->name) == "UserTab") tab = s;
  ASSERT_NE(tab, nullptr);
  TControl** row = tab->panels[0].row_controls[0];
  ASSERT_NE(row, nullptr);
  auto* grid = dynamic_cast<TAdvStringGrid*>(row[0]);
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(grid->Visible);
  ASSERT_EQ(grid->RowCount, 2);
  EXPECT_EQ(grid->ColCount, 1);
  EXPECT_EQ(String(grid->Cells[0][0]).utf8(), "Anna");
  EXPECT_EQ(String(grid->Cells[0][1]).utf8(), "Ben");
  EXPECT_EQ(grid->DefaultColWidth, grid->Width - 20);
  EXPECT_EQ(users_grid_event("Tab", GUI_COLOUR_QUERY, nullptr), 0xFF0000);

  // A click on a row logs its user on; the button logs him off.
  front->Atabs->ActivePageIndex = tab->tab_sheet->PageIndex();
  auto* table = static_cast<QTableWidget*>(grid->widget());
  auto click_row = [&](int r) {
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(r, 0)).center());
  };
  click_row(1);
  EXPECT_STREQ(operator_item.Name, "Ben");
  TControl** buttons = tab->panels[0].row_controls[1];
  ASSERT_NE(buttons, nullptr);
  QTest::mouseClick(static_cast<QAbstractButton*>(buttons[0]->widget()), Qt::LeftButton);
  EXPECT_STREQ(operator_item.Name, "");
  route_grid_click(grid->Tag, 5, 0);  // outside the users: nothing
  EXPECT_STREQ(operator_item.Name, "");

  // After a reload with a user added before them, the grid still shows the
  // users of start-up, and a row picks the user now at that position.
  write_user("Aaron", "", "Operator");
  load_users();
  EXPECT_EQ(grid->RowCount, 2);
  EXPECT_EQ(String(grid->Cells[0][0]).utf8(), "Anna");
  click_row(0);
  EXPECT_STREQ(operator_item.Name, "Aaron");
  save_grab(front->widget(), "users_tab");
}

// No code in clear text anywhere after a conversion at load, a log-on with
// the dialog and a save of a freshly typed code, with the trace on.
TEST_F(UsersTest, NoCodeInAnyFileTraceLineOrLog) {
  const std::vector<std::string> codes = {"Clear-Old-81", "Fresh-New-92"};
  write_user("Anna", codes[0], "System Developer");
  write_user("Ben", "", "Operator");
  load_users();
  {
    CodeDialogs d({"wrong-1", codes[0]});
    log_on_user("Anna");
    ASSERT_STREQ(operator_item.Name, "Anna");
  }
  sUser* ben = user("Ben");
  str_set(item_slot(ben, OPERATOR_FIELD_CODE)->value, codes[1].c_str(), SLOT_VALUE_SIZE);
  Operators_Gui_FN("Operators", GUI_CALC, ben);
  ASSERT_EQ(Save_Any_Item(Any_Groups[GRP_OPERATORS], ben), 0);
  load_users();
  {
    CodeDialogs d({codes[1]});
    log_on_user("Ben");
    ASSERT_STREQ(operator_item.Name, "Ben");
  }
  set_operator(nullptr);

  int files = 0;
  QDirIterator it(QString::fromStdString(root), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const std::string path = it.next().toStdString();
    const std::string text = read_file(path);
    files++;
    for (const std::string& code : codes) EXPECT_EQ(text.find(code), std::string::npos) << path;
    EXPECT_EQ(text.find("wrong-1"), std::string::npos) << path;
  }
  EXPECT_GE(files, 3);  // two item files and the event log at least
  const std::vector<std::string> lines = trace_lines();
  EXPECT_GT(lines.size(), 0u);
  for (const std::string& line : lines) {
    for (const std::string& code : codes) EXPECT_EQ(line.find(code), std::string::npos) << line;
    EXPECT_EQ(line.find("wrong-1"), std::string::npos) << line;
  }
  // Nothing shown either: the message line and the dialog's entry.
  for (const std::string& code : codes) {
    EXPECT_EQ(flashed().find(code), std::string::npos);
    EXPECT_EQ(std::string(to_text(dlog_number->Edit->Text)).find(code), std::string::npos);
  }
}

// The demo installation's users: one of each level, every code hashed, and
// the codes the README gives are theirs.
TEST_F(UsersTest, DemoUsersHaveEveryLevelAndHashedCodes) {
  const std::string demo = std::string(TEST_FIXTURES) + "/../../demo/APP_DATA/Users";
  const struct {
    const char* name;
    const char* code;
    int level;
  } demo_users[] = {{"Operator", "1111", 0},   {"Technician", "2222", 1}, {"Engineer", "3333", 2},
                    {"Integrator", "4444", 3}, {"Developer", "5555", 4}};
  for (const auto& u : demo_users)
    ASSERT_TRUE(QFile::copy(QString::fromStdString(demo + "/" + u.name + ".txt"),
                            QString::fromStdString(user_file(u.name))));
  load_users();
  ASSERT_EQ(num_items_in_group(GRP_OPERATORS), 5);
  for (const auto& u : demo_users) {
    SCOPED_TRACE(u.name);
    EXPECT_EQ(user_level_of(user(u.name)), u.level);
    EXPECT_TRUE(is_hashed_code(stored_code(read_file(demo + "/" + u.name + ".txt")).c_str()));
    EXPECT_TRUE(user_code_matches(user(u.name), u.code));
  }
}
