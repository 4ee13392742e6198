// The line watchdog "Monitor Pall" stepped tick by tick against the
// simulated controller over UDP: each request of the front page carried
// out on the next tick with its robot writes read back from the
// controller, the hold around them, the initialise chain with every stage
// that can stop it shown in the info window, the line-empty question, a
// bad state and the end.
#include <gtest/gtest.h>

#include <algorithm>

#include <QTimer>
#include <sstream>
#include <QtTest/QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/palletising/front_registry.h"
#include "app/palletising/line_init.h"
#include "app/palletising/line_monitor.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_start.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/product_selection.h"
#include "app/palletising/robot_monitor.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/shell/dialog_forms.h"
#include "app/shell/lang_warnings.h"
#include "app/store/operator_change.h"
#include "app/store/group_loader.h"
#include "app/store/store_groups.h"
#include "shared/folders.h"
#include "shared/setup_items.h"
#include "tests/line_init/line_cell.h"
#include "tests/vcl/main_window.h"
#include "tests/vcl/offscreen_app.h"

namespace {

namespace fs = std::filesystem;
using line_test::info_lines;
using line_test::Line_Cell;

// The robot operations on their way to the controller, in order ("H1",
// "D61=0", "UF", "JOB", "START"); an operation named in `refused` answers
// a controller error and does not reach the controller.
struct Robot_Calls {
  static inline std::vector<std::string> calls;
  static inline std::set<std::string> refused;
  static inline sPass_To_Dll real{};
  static int answer(const std::string& what, const std::string& key, const std::function<int()>& pass) {
    calls.push_back(what);
    return refused.count(key) ? ROBOT_CONTROLLER_ERROR + 1 : pass();
  }
  // "H" refuses every hold request, "H1" or "H0" only the hold or its release.
  static int hold(int r, unsigned char on) {
    const std::string what = "H" + std::to_string(on);
    return answer(what, refused.count(what) ? what : "H", [=] { return real.hold(r, on); });
  }
  static int write_d(int r, int n, int v) {
    const std::string k = "D" + std::to_string(n);
    return answer(k + "=" + std::to_string(v), k, [=] { return real.write_d_var(r, n, v); });
  }
  static int write_b(int r, int n, int v) {
    const std::string k = "B" + std::to_string(n);
    return answer(k + "=" + std::to_string(v), k, [=] { return real.write_b_var(r, n, v); });
  }
  static int write_frame(int r, int f, sMatrix m, int mm) {
    return answer("UF", "UF", [=] { return real.write_user_frame_2(r, f, m, mm); });
  }
  static int download(int r, const char* job) {
    return answer("JOB", "JOB", [=] { return real.download_job(r, job); });
  }
  static int start(int r, const char* job) {
    return answer("START", "START", [=] { return real.start_job(r, job); });
  }
  static void install() {
    calls.clear();
    refused.clear();
    real = robot_driver_table;
    robot_driver_table.hold = hold;
    robot_driver_table.write_d_var = write_d;
    robot_driver_table.write_b_var = write_b;
    robot_driver_table.write_user_frame_2 = write_frame;
    robot_driver_table.download_job = download;
    robot_driver_table.start_job = start;
  }
  static int count(const std::string& what) {
    int n = 0;
    for (const std::string& c : calls) n += c == what;
    return n;
  }
};

int info_count(const std::string& text) {
  int n = 0;
  for (const std::string& l : info_lines()) n += l.rfind(text, 0) == 0;
  return n;
}

// The info window's lines without their trailing blanks, one per line.
std::string info_text() {
  std::string all;
  for (std::string l : info_lines()) {
    l.erase(l.find_last_not_of(' ') + 1);
    all += l + "\n";
  }
  return all;
}

// The lines of the line's Selected.txt: the choice, then the mode.
std::vector<std::string> selected_lines(int line) {
  char path[TEXT_SIZE];
  make_selected_file_name(path, line);
  std::istringstream in(link_test::read_file(path));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l) && lines.size() < 2;) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

// Logs a user of that type on.
void log_on(const char* type) {
  sUser u{};
  fillin_empty_obj(Any_Groups[GRP_OPERATORS], GRP_OPERATORS, &u, "Tester");
  str_set(item_slot(&u, OPERATOR_FIELD_TYPE)->value, type, SLOT_VALUE_SIZE);
  set_operator(&u);
}

// The line's layered pattern: one layer of one box.
void add_layered_pattern(pall_test::Cell* cell, std::vector<std::string> extra = {}) {
  auto& p = cell->items["Pallettes"]["Layered"];
  p = {"Base: EURO", "Box_Side_X: 400", "Box_Side_Y: 300", "Box_Side_Z: 200"};
  pall_test::add_lines(&p, pall_test::table("Layers:", {"Step_Label", "Same_As", "Extra_x", "Extra_y", "Extra_Z"},
                                            {{"1", "1"}}));
  pall_test::add_lines(&p, pall_test::table("Layout[1]:",
                                            {"ID_Cycle", "cycle_type", "Y_Align", "boxs_x", "boxs_y", "rot", "sheka",
                                             "con_pnt", "plus_x_mm", "plus_y_mm", "plus_z_mm", "dplace", "y_placed",
                                             "index"},
                                            {{"", "(3) Pick_And_Place", "", "1", "1", "0 Deg", "PAL--0", "0", "0",
                                              "0", "0", "Pick_Path", "0", "1"}}));
  p.insert(p.end(), extra.begin(), extra.end());
}

// Runs the operator's part once the modal check dialog is up.
void answer_check(bool confirm) {
  QTimer::singleShot(20, [confirm] {
    ASSERT_TRUE(run_until([] { return dlog_op_qn && dlog_op_qn->Visible; }));
    if (confirm)
      QTest::mouseClick(dlog_op_qn->but_ok->widget(), Qt::LeftButton);
    else
      dlog_op_qn->widget()->close();
  });
}

class LineWatchdog : public Line_Cell {
 protected:
  void start_dogs(const pall_test::Cell& cell) {
    start(cell);
    dog_init(0);
    line_refusal_seconds = 0;
    for (int& r : line_dog_request) r = 0;
    clear_watchdog_requests();
    robot_data_counter = 0;
    ASSERT_EQ(start_line_monitors(), 0);
    Robot_Calls::install();
    // Past state 0, and a first refresh.
    tick();
    tick();
    info_clear();
  }
  void start_dogs() {
    pall_test::Cell cell = line_test::line_cell();
    add_layered_pattern(&cell);
    start_dogs(cell);
    ASSERT_EQ(select_line_product(1, "Layered"), 0);
  }
  void TearDown() override {
    dog_init(0);
    Line_Cell::TearDown();
  }
  static void tick() { update_dog_fn(); }
  static void info_clear() { pall_test::attach_info_list(); }
  // Sets robot variables straight on the controller.
  void preset_d(std::initializer_list<std::pair<int, int>> values) {
    for (const auto& [n, v] : values) ASSERT_EQ(controller.write_d_var(0, n, v), 0);
  }
  sPall_Line_Dog& dog1 = pall_line_dogs[1];
};

TEST_F(LineWatchdog, RegistrationGivesEachLineItsRecordAndStates) {
  start_dogs();
  for (int line = 0; line < 2; line++) {
    const sPall_Line_Dog& d = pall_line_dogs[line];
    EXPECT_EQ(d.line_index, line);
    EXPECT_EQ(d.robot_index, 0);
    EXPECT_STREQ(d.name, "Monitor Pall");
    EXPECT_EQ(d.state_count, LINE_DOG_STATES);
    EXPECT_EQ(fs::path(d.run_time_folder).filename(), "Line " + std::to_string(line) + " - Run Time Info");
    EXPECT_EQ(d.step, LINE_DOG_MONITOR);
  }
  EXPECT_STREQ(pall_line_dogs[1].pattern_name, "Layered") << "registration keeps the chosen pattern";
  EXPECT_STREQ(dog_state_name(&pall_line_dogs[1]), "MONITOR_PAL_LINE_Monitor_Robot");
}

TEST_F(LineWatchdog, ATableWithoutRoomIsReported) {
  start_dogs();
  dog_init(0);
  static sDog fillers[MAX_DOGS - 1];
  for (sDog& f : fillers) add_active_dog(0, "Filler", &f, [](sDog*) -> long { return -100; }, nullptr, 0);
  EXPECT_EQ(start_line_monitors(), 1) << "one slot for two lines";
  EXPECT_TRUE(pall_test::traced("Line Not Monitored =2"));
}

struct Request_Case {
  const char* name;
  int request;
  std::vector<std::string> writes;  // in order, hold excluded
  std::vector<std::pair<int, int>> on_robot;
};

class LineRequests : public LineWatchdog, public ::testing::WithParamInterface<Request_Case> {};

// Line 1 is robot A's second line: with "Robot_Vars_Per_Line:" 12 its block
// is 20 x 1 + 40 on (the 20 is the least block).
TEST_P(LineRequests, AreCarriedOutOnTheNextTickAndReadBack) {
  const Request_Case& c = GetParam();
  start_dogs();
  preset_d({{61, 7}, {66, 3}, {67, 5}});
  line_override_count[1] = 100;
  line_dog_request[1] = c.request;
  EXPECT_TRUE(Robot_Calls::calls.empty()) << "nothing before the tick";
  tick();
  EXPECT_EQ(Robot_Calls::calls, c.writes);
  for (const auto& [n, v] : c.on_robot) EXPECT_EQ(robot_value("D" + std::to_string(n)), std::to_string(v)) << n;
  if (c.request == LINE_DOG_OVERRIDE) {
    EXPECT_EQ(robot_value("B61"), "100");
  }
  EXPECT_EQ(info_count("OK"), static_cast<int>(c.writes.size()));
  EXPECT_EQ(dog1.step, LINE_DOG_MONITOR);
  EXPECT_EQ(line_dog_request[1], 0);
  EXPECT_TRUE(pall_line_dogs[0].step == LINE_DOG_MONITOR) << "line 0 was asked nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Each, LineRequests,
    ::testing::Values(Request_Case{"Empty", 9, {"D61=0"}, {{61, 0}, {66, 3}, {67, 5}}},
                      Request_Case{"JustWood", 10, {"D61=1", "D66=0", "D67=0"}, {{61, 1}, {66, 0}, {67, 0}}},
                      Request_Case{"WoodAndPaper", 11, {"D61=2", "D66=0", "D67=0"}, {{61, 2}, {66, 0}, {67, 0}}},
                      Request_Case{"Clear", 12, {"D66=0", "D67=0"}, {{61, 7}, {66, 0}, {67, 0}}},
                      Request_Case{"Override", 13, {"B61=100"}, {{61, 7}}},
                      Request_Case{"Eject", 15, {"D61=4"}, {{61, 4}, {66, 3}}}),
    [](const ::testing::TestParamInfo<Request_Case>& i) { return i.param.name; });

TEST_F(LineWatchdog, TheHoldWrapsTheWritesAndIsReleasedAfterARefusal) {
  pall_test::Cell cell = line_test::line_cell();
  cell.robot_a.push_back("Hold_Write: yes");
  add_layered_pattern(&cell);
  start_dogs(cell);
  line_dog_request[1] = LINE_DOG_SET_JUST_WOOD;
  tick();
  EXPECT_EQ(Robot_Calls::calls, (std::vector<std::string>{"H1", "D61=1", "H0", "H1", "D66=0", "D67=0", "H0"}));
  Robot_Calls::calls.clear();
  Robot_Calls::refused = {"D61"};
  preset_d({{61, 7}});
  info_clear();
  line_dog_request[1] = LINE_DOG_EJECT;
  tick();
  EXPECT_EQ(Robot_Calls::calls, (std::vector<std::string>{"H1", "D61=4", "H0"}));
  EXPECT_EQ(robot_value("D61"), "7");
  EXPECT_EQ(info_count("Failure"), 1);
  EXPECT_EQ(dog1.step, LINE_DOG_MONITOR);
}

TEST_F(LineWatchdog, ALaterRequestReplacesAPendingOne) {
  start_dogs();
  line_dog_request[1] = LINE_DOG_EJECT;
  line_dog_request[1] = LINE_DOG_SET_EMPTY;
  tick();
  EXPECT_EQ(Robot_Calls::calls, (std::vector<std::string>{"D61=0"}));
}

// The front page's presses made before a tick (while the window thread
// was held) are carried out one a tick in the order made; a press the same
// as one waiting is not made twice. Before, the eject replaced the
// switch-off, and the line went on running.
TEST_F(LineWatchdog, PressesBeforeATickAreCarriedOutInTurn) {
  start_dogs();
  line_dog_request[1] = LINE_DOG_ON_PRESSED;
  tick();
  ASSERT_EQ(robot_value("D60"), "1");
  Robot_Calls::calls.clear();
  post_line_request(1, LINE_STEP_OFF_PRESSED);
  post_line_request(1, LINE_STEP_EJECT);
  post_line_request(1, LINE_STEP_OFF_PRESSED);
  post_line_request(1, LINE_STEP_EJECT);
  tick();
  EXPECT_EQ(robot_value("D60"), "0") << "the switch-off first";
  EXPECT_EQ(pall_work->lines[1].line_active, 0);
  EXPECT_EQ(line_button_state[1], LINE_MODE_RUN);
  EXPECT_EQ(std::count(Robot_Calls::calls.begin(), Robot_Calls::calls.end(), "D61=4"), 0);
  tick();
  EXPECT_EQ(std::count(Robot_Calls::calls.begin(), Robot_Calls::calls.end(), "D61=4"), 1) << "then the eject";
  const std::vector<std::string> after = Robot_Calls::calls;
  tick();
  tick();
  EXPECT_EQ(Robot_Calls::calls, after) << "each once";
  EXPECT_EQ(line_dog_request[1], 0);
}

TEST_F(LineWatchdog, OnAndOffSwitchTheRobotTheButtonAndSelectedFile) {
  start_dogs();
  ASSERT_NE(pall_work, nullptr);
  const int counter = robot_data_counter;
  line_dog_request[1] = LINE_DOG_ON_PRESSED;
  tick();
  EXPECT_EQ(robot_value("D60"), "1");
  EXPECT_EQ(pall_work->lines[1].line_active, 1);
  EXPECT_EQ(line_button_state[1], LINE_MODE_STOP);
  EXPECT_EQ(robot_dog_request, ROBOT_STEP_SET_RUNMODE) << "the run mode goes through the robot watchdog";
  EXPECT_EQ(robot_request_word[0], 75);
  EXPECT_EQ(robot_data_counter, counter + 1) << "every line refreshes";
  EXPECT_EQ(selected_lines(1), (std::vector<std::string>{"Layered", "1"}));
  line_dog_request[1] = LINE_DOG_OFF_PRESSED;
  tick();
  EXPECT_EQ(robot_value("D60"), "0");
  EXPECT_EQ(pall_work->lines[1].line_active, 0);
  EXPECT_EQ(line_button_state[1], LINE_MODE_RUN);
  EXPECT_EQ(selected_lines(1), (std::vector<std::string>{"Layered", "2"}));
  // A refused switch changes neither the flag nor the button.
  Robot_Calls::refused = {"D60"};
  line_dog_request[1] = LINE_DOG_ON_PRESSED;
  tick();
  EXPECT_EQ(pall_work->lines[1].line_active, 0);
  EXPECT_EQ(line_button_state[1], LINE_MODE_RUN);
}

TEST_F(LineWatchdog, TheIdleStateRefreshesOnlyOnNewRobotData) {
  start_dogs();
  static int refreshed[MAX_PALL_LINES];
  for (int& r : refreshed) r = 0;
  line_panel_refresh_hook = [](int line, int) { refreshed[line]++; };
  tick();
  EXPECT_EQ(refreshed[1], 0) << "no new data";
  robot_data_counter++;
  tick();
  tick();
  EXPECT_EQ(refreshed[0], 1);
  EXPECT_EQ(refreshed[1], 1);
  line_panel_refresh_hook = nullptr;
}

TEST_F(LineWatchdog, ABadStateStaysUntilAValidRequestAnd17Ends) {
  start_dogs();
  line_dog_request[1] = 42;
  tick();
  tick();
  EXPECT_EQ(dog1.step, 42);
  EXPECT_TRUE(pall_test::traced("GOT TO BAD VAL =42"));
  line_dog_request[1] = LINE_DOG_SET_EMPTY;
  tick();
  EXPECT_EQ(Robot_Calls::calls, (std::vector<std::string>{"D61=0"}));
  line_dog_request[1] = LINE_DOG_ERROR;
  tick();
  EXPECT_EQ(dog1.step, LINE_DOG_END);
  EXPECT_EQ(dog1.active, 0);
  line_dog_request[1] = LINE_DOG_EJECT;
  tick();
  EXPECT_EQ(Robot_Calls::calls.size(), 1u) << "an ended watchdog carries out nothing";
  EXPECT_EQ(pall_line_dogs[0].active, 1);
}

// The initialise request, stopped at each stage or carried through.
struct Init_Case {
  const char* name;
  std::function<void(pall_test::Cell*)> cell;
  std::function<void()> before;  // after the start, before the request
  const char* shown;             // the stage the info window shows
  int inits;                     // initialisations begun
  bool initialised;
  const char* reason = nullptr;  // the refusal's reason, one of the window's lines
};

class InitRequest : public LineWatchdog, public ::testing::WithParamInterface<Init_Case> {};

TEST_P(InitRequest, StopsAtItsStageOrInitialisesOnce) {
  const Init_Case& c = GetParam();
  pall_test::Cell cell = line_test::line_cell();
  cell.robot_a.push_back("Hold_Jobs_Write: Yes");
  add_layered_pattern(&cell);
  if (c.cell) c.cell(&cell);
  start_dogs(cell);
  ASSERT_EQ(select_line_product(1, "Layered"), 0);
  // The robot in play, where a job can be started.
  ASSERT_EQ(controller.select_mode(0, 2), 0);
  if (c.before) c.before();
  Robot_Calls::calls.clear();
  info_clear();
  line_button_state[1] = LINE_MODE_INIT;
  line_dog_request[1] = LINE_DOG_INIT_PRESSED;
  tick();
  const std::string shown = info_text();
  EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
  EXPECT_EQ(dog1.step, LINE_DOG_MONITOR);
  EXPECT_EQ(info_count("init_line"), c.inits);
  if (c.reason) {
    EXPECT_NE(shown.find("\n" + std::string(c.reason) + "\n"), std::string::npos) << shown;
  }
  if (c.initialised) {
    EXPECT_EQ(line_button_state[1], LINE_MODE_RUN) << shown;
    EXPECT_NE(job_on_robot("KV1").find("//NAME KV1"), std::string::npos);
    EXPECT_EQ(Robot_Calls::count("START"), 1);
  } else {
    EXPECT_EQ(line_button_state[1], LINE_MODE_INIT) << "the line waits for another initialisation";
    EXPECT_EQ(Robot_Calls::count("START"), static_cast<int>(Robot_Calls::refused.count("START")));
  }
  // The line's file says the same, so a restart offers what the button does.
  EXPECT_EQ(selected_lines(1), (std::vector<std::string>{"Layered", c.initialised ? "2" : "3"}));
  EXPECT_EQ(pall_work->lines[1].line_active, 0) << "the line is left off";
}

void write_warning(const std::string& name, const std::string& text) {
  const fs::path folder = fs::path(LANG_DIRECTORY) / Plint_Lang.Name / "warnings" / "on init";
  fs::create_directories(folder);
  std::ofstream(folder / name) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Stages, InitRequest,
    ::testing::Values(
        Init_Case{"NoPattern", nullptr, [] { str_set(pall_line_dogs[1].pattern_name, "Nope", 900); },
                  "Invalid Pallet:Line 2 Pallette Nope Not Found", 0, false},
        Init_Case{"NoLayers", nullptr, [] { str_set(pall_line_dogs[1].pattern_name, "Plain", 900); },
                  "Invalid Pallet:Pattern Has No Layers: Plain Layers:", 0, false},
        Init_Case{"OnlyOnAnotherLine",
                  [](pall_test::Cell* c) {
                    pall_test::add_lines(&c->items["Pallettes"]["Layered"],
                                         pall_test::table("Only_On:", {"Pal_Line", "In_Line"},
                                                          {{"(1) Line 1", "(1) In 1"}}));
                  },
                  nullptr, "Invalid Combination:", 0, false},
        // The line's page asks its source conveyor, and the box names none.
        Init_Case{"SourceUnknown",
                  [](pall_test::Cell* c) {
                    show_main_window();
                    c->pall_app.push_back("Ask_Source_Conveyor: Yes");
                  },
                  [] {
                    ASSERT_NE(line_column(1), nullptr);
                    ASSERT_NE(line_column(1)->boxes[LINE_BOX_SOURCE], nullptr);
                    line_column(1)->boxes[LINE_BOX_SOURCE]->SetText(String("Nowhere"));
                  },
                  "Source Conveyor:Failure", 0, false},
        Init_Case{"WarningCancelled", nullptr,
                  [] {
                    write_warning("a.txt", "Pallet ready?\nThe pallet must be in place.\n");
                    answer_check(false);
                  },
                  "Not Confirmed:on init", 0, false},
        Init_Case{"SwitchOffRefused", nullptr, [] { Robot_Calls::refused = {"D60"}; }, "Switch Off:Failure", 0, false},
        Init_Case{"FrameRefused", nullptr, [] { Robot_Calls::refused = {"UF"}; }, "Line[2]:,Paper_Cycle:,ConvDst:,Frame:,Frame:\nFailure", 1, false,
                  "Robot Refused:Line[2]:,Paper_Cycle:,ConvDst:,Frame:,Frame:"},
        Init_Case{"GenerationFails",
                  [](pall_test::Cell* c) {
                    // A tool the store does not have.
                    c->items["Cycle"]["Box"] = {"ConvSrc: In_1", "ConvDst: Pallet_Conv", "Tool: Ghost"};
                  },
                  nullptr, "Generate_Job", 1, false, "Missing:Box Tool: Ghost"},
        Init_Case{"DownloadRefused", nullptr, [] { Robot_Calls::refused = {"JOB"}; }, "DownLoad_Job\nFailure", 1, false, "Robot Refused:KV1.JBI"},
        Init_Case{"StartRefused", nullptr, [] { Robot_Calls::refused = {"START"}; }, "Start Job\nFailure", 1, false, "Robot Refused:Start Job"},
        // The hold the job was written under is not released: the job is
        // not started and the line waits for another initialisation.
        Init_Case{"HoldReleaseRefused", nullptr, [] { Robot_Calls::refused = {"H0"}; }, "Failure", 1, false,
                  "Robot Refused:Hold Off"},
        Init_Case{"WarningConfirmed", nullptr,
                  [] {
                    write_warning("a.txt", "Pallet ready?\nThe pallet must be in place.\n");
                    answer_check(true);
                  },
                  "Succesful_Completion", 1, true},
        Init_Case{"Initialised", nullptr, nullptr, "Succesful_Completion", 1, true}),
    [](const ::testing::TestParamInfo<Init_Case>& i) { return i.param.name; });

// Line 0 the shadow slave of line 1: the pair is switched and initialised
// together, the master first.
class ShadowPair : public LineWatchdog {
 protected:
  void start_pair() {
    pall_test::Cell cell = line_test::line_cell();
    cell.robot_a.push_back("Hold_Jobs_Write: Yes");
    cell.pall_app.push_back("Diversion: Shadow");
    cell.items["Pall_Switchs"]["Shadow"] =
        pall_test::table("Shadows:", {"Slave_Li", "Master_Li", "Thing:"}, {{"(0) L0", "(1) L1", "2, Product"}});
    add_layered_pattern(&cell);
    start_dogs(cell);
    ASSERT_STREQ(pall_switch_item.Name, "Shadow");
    ASSERT_EQ(select_line_product_and_slave("Layered", 1), 0);
    ASSERT_EQ(controller.select_mode(0, 2), 0);
    Robot_Calls::calls.clear();
    info_clear();
  }
};

// The master's own part goes in (its job downloaded and started), then
// the slave's layer count is refused: the pair waits for another
// initialisation, on the button and in both lines' files.
TEST_F(ShadowPair, ASlaveThatFailsToInitialiseLeavesItsMasterWaiting) {
  start_pair();
  ASSERT_FALSE(HasFatalFailure());
  Robot_Calls::refused = {"D42"};
  line_button_state[1] = LINE_MODE_INIT;
  line_dog_request[1] = LINE_DOG_INIT_PRESSED;
  tick();
  EXPECT_EQ(Robot_Calls::count("START"), 1) << info_text();
  EXPECT_EQ(Robot_Calls::count("D42=1"), 1) << "the slave's layers were asked for";
  EXPECT_EQ(line_button_state[1], LINE_MODE_INIT);
  for (int line : {0, 1}) EXPECT_EQ(selected_lines(line), (std::vector<std::string>{"Layered", "3"})) << line;
}

struct Pair_Switch {
  const char* name;
  int request;
  int before;                    // both lines' D base+40 and flags before
  std::set<std::string> refused;
  const char* master;            // the master's D60 afterwards
  const char* slave;             // the slave's D40 afterwards
  int button;                    // the master's button afterwards
};

class PairSwitch : public ShadowPair, public ::testing::WithParamInterface<Pair_Switch> {};

// A pair switched on whose slave refuses does not run its master alone
// while the button offers to switch it on; one switched off whose slave
// refuses keeps the master off and offers the stop again.
TEST_P(PairSwitch, TheMasterRunsOnlyWithItsSlave) {
  const Pair_Switch& c = GetParam();
  start_pair();
  ASSERT_FALSE(HasFatalFailure());
  preset_d({{60, c.before}, {40, c.before}});
  for (int line : {0, 1}) pall_work->lines[line].line_active = c.before;
  line_button_state[1] = c.before ? LINE_MODE_STOP : LINE_MODE_RUN;
  Robot_Calls::refused = c.refused;
  line_dog_request[1] = c.request;
  tick();
  EXPECT_EQ(robot_value("D60"), c.master);
  EXPECT_EQ(robot_value("D40"), c.slave);
  EXPECT_EQ(pall_work->lines[1].line_active, std::stoi(c.master));
  EXPECT_EQ(line_button_state[1], c.button);
}

INSTANTIATE_TEST_SUITE_P(
    Each, PairSwitch,
    ::testing::Values(Pair_Switch{"On", LINE_DOG_ON_PRESSED, 0, {}, "1", "1", LINE_MODE_STOP},
                      Pair_Switch{"OnSlaveRefused", LINE_DOG_ON_PRESSED, 0, {"D40"}, "0", "0", LINE_MODE_RUN},
                      Pair_Switch{"Off", LINE_DOG_OFF_PRESSED, 1, {}, "0", "0", LINE_MODE_RUN},
                      Pair_Switch{"OffSlaveRefused", LINE_DOG_OFF_PRESSED, 1, {"D40"}, "0", "1", LINE_MODE_STOP}),
    [](const ::testing::TestParamInfo<Pair_Switch>& i) { return i.param.name; });

TEST_F(LineWatchdog, ALineEmptyQuestionRequestsOnlyWhenDone) {
  start_dogs();
  // Below the engineer's level: the refusal and no question.
  log_on("Operator");
  EXPECT_EQ(ask_line_empty_state(1, "Line_Has_Only_Wood_Base"), -1);
  log_on("Site Engineer");
  // The question's file in the language's warnings folder.
  const fs::path file = fs::path(LANG_DIRECTORY) / Plint_Lang.Name / "warnings" / "Line Just Wood.txt";
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "Line {f1} has only its wooden base?\n";
  struct Answer {
    const char* what;
    int button;  // -1: the window is closed
    int request;
  } answers[] = {{"cancel", 0, 0}, {"do", 1, LINE_DOG_SET_JUST_WOOD}, {"closed", -1, 0}};
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.what);
    line_dog_request[1] = 0;
    std::string memo;
    const int button = a.button;
    QTimer::singleShot(20, [&memo, button] {
      ASSERT_TRUE(run_until([] { return dlog_multi && dlog_multi->Visible; }));
      memo = dlog_multi->memo->Lines->Text().utf8();
      if (button < 0) dlog_multi->widget()->close();
      else QTest::mouseClick((button == 0 ? dlog_multi->Button1 : dlog_multi->Button2)->widget(), Qt::LeftButton);
    });
    EXPECT_EQ(ask_line_empty_state(1, "Line_Has_Only_Wood_Base"), 0);
    EXPECT_EQ(line_dog_request[1], a.request);
    EXPECT_NE(memo.find("Line 2 has only"), std::string::npos) << memo;
  }
  tick();
  EXPECT_EQ(Robot_Calls::calls, (std::vector<std::string>{}));
  EXPECT_EQ(ask_line_empty_state(1, "No Such Button"), -1);
}

}  // namespace
