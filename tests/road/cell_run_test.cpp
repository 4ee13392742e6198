// What the cell shows and records while a line runs: each peer goes away
// and comes back (the header's icon, the alarm and the event log follow
// each link, and the window goes on answering while the robot controller is
// away), a log-on rebuilds the pages, the line is initialised again for
// another product (each box counted once, the last records written at
// exit).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <regex>

#include "app/pallet_design/edit_pallet_window.h"
#include "app/pallet_design/history_tab.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/robot_monitor.h"
#include "app/plant_io/box_tracking.h"
#include "app/plant_io/modbus_links.h"
#include "app/shell/event_log.h"
#include "app/store/operator_change.h"
#include "app/store/item_lookup.h"
#include "app/store/store_browser.h"
#include "app/store/store_groups.h"
#include "shared/ring_buffer.h"
#include "shared/stopwatch.h"
#include "shared/variables.h"
#include "tests/palletising/line_product_choice.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/road/road_cell.h"

namespace {

using namespace road;

std::string hint(TImage* icon) { return icon ? icon->Hint.get().utf8() : ""; }

double variable(const char* name, int index) {
  double v = -1;
  get_variable(name, index, &v);
  return v;
}

// The event-log lines of a link with a text, as the Logs tab reads them.
int log_records(const std::string& subject, const std::string& text) {
  int n = 0;
  std::istringstream in(file_text(log_file_path(0)));
  for (std::string l; std::getline(in, l);)
    if (l.find("|" + subject + " |") != std::string::npos && l.find("| " + text) != std::string::npos) n++;
  return n;
}

class CellRun : public ::testing::Test {
 protected:
  void SetUp() override {
    cell.play = play();
    cell.start_peers();
    for (const char* product : {"Cartons_Brown", "Cartons_White"})
      set_line(cell.demo.app() / "Products" / (std::string(product) + ".txt"), "Layers:", "Layers: 1");
    prepare_copy();
    if (started_in_set_up()) start_and_connect();
  }
  virtual bool started_in_set_up() const { return true; }
  // The program's start-up on the copy, then its three links up.
  void start_and_connect() {
    cell.start_program();
    pall_test::attach_info_list();
    ASSERT_TRUE(cell.tick_until([] { return robot_connected[0] == 1; }));
    ASSERT_FALSE(cell.plc.wait_line("CONNECTED", 5000).empty());
    // The plant peer connected to this program's server.
    ASSERT_TRUE(cell.tick_until([&] {
      return cell.plant.count_of("CONNECTED") > 0 && telegram_link.link_connected &&
             hint(front->icon_telegram_connect) == "~ Plant Link Connected ~";
    }));
  }
  // A case's own changes to the copy before the program starts.
  virtual void prepare_copy() {}
  // The controller counts the pallets of the job it was given.
  virtual std::vector<std::string> play() const { return {"--play", "0:0:0:0:500"}; }
  // The plant link opens once a run; the next test's program opens its own.
  void TearDown() override { close_telegram_link(); }
  // The first line initialised and switched on, as the operator does it.
  void run_line(const char* product = "Cartons_Brown") {
    pall_test::choose_line_product(0, product);
    ASSERT_EQ(line_button_state[0], LINE_MODE_INIT);
    press_status_button();
    ASSERT_TRUE(cell.tick_until([] { return line_button_state[0] == LINE_MODE_RUN; }))
        << last_info();
    press_status_button();
    ASSERT_TRUE(cell.tick_until([] { return pall_work->lines[0].line_active == 1; }, 200));
  }
  static std::string last_info() {
    const std::vector<std::string> info = pall_test::info_texts();
    std::string out;
    for (size_t i = info.size() > 12 ? info.size() - 12 : 0; i < info.size(); i++) out += info[i] + "|";
    return out;
  }
  // The operator on the front page presses the first line's status button.
  void press_status_button() {
    front->Atabs->ActivePageIndex = 0;
    QCoreApplication::processEvents();
    QWidget* button = line_column(0)->buttons[0]->widget();
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Ticks paced as the window's timer comes, until the condition holds or
  // the time is up; the longest tick in ms.
  double ticks_until(const std::function<bool()>& done, int limit_ms, bool* held = nullptr) {
    double longest = 0;
    QElapsedTimer t;
    t.start();
    bool ok = false;
    while (!(ok = done()) && t.elapsed() < limit_ms) {
      const auto begin = std::chrono::steady_clock::now();
      cell.tick();
      const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
      longest = std::max(longest, took);
      // The window's timer comes every interval: the loop's clock and the
      // real one go at one pace.
      if (took < LOOP_INTERVAL_MS) poll(nullptr, 0, static_cast<int>(LOOP_INTERVAL_MS - took));
    }
    if (held) *held = ok;
    return longest;
  }

  // The robot's icon says disconnected, its alarm stands and is shown, and
  // the event log has one record of the loss.
  static bool robot_loss_shown() {
    return variable("Robot_Com_Alarm", 0) == 1 && front->pan_alarms->Visible &&
           hint(front->icon_robot_connect) == "Robot Disconnected !" &&
           log_records("Robot 1", "Robot Disconnected !") == 1;
  }
  // Kills the controller right after the watchdog read the line counters,
  // the worst moment (the next read is a whole period away), and ticks at
  // the loop's pace until the loss shows: the milliseconds that took (-1
  // not within 14 s) and the longest tick.
  qint64 kill_controller_after_a_read(double* longest = nullptr) {
    const int32_t reads = robot_data_counter;
    if (!cell.tick_paced_until([&] { return robot_data_counter != reads; }, 10000)) return -1;
    cell.controller.kill_now();
    QElapsedTimer since;
    since.start();
    bool lost = false;
    const double tick = ticks_until(robot_loss_shown, 14000, &lost);
    if (longest) *longest = tick;
    return lost ? since.elapsed() : -1;
  }
  // Ticks of the main loop until the condition holds, on the loop's own
  // clock: its nominal milliseconds, or -1 when it did not within the limit.
  int loop_ms_until(const std::function<bool()>& done, int limit_ms = 12000) {
    for (int ms = 0; ms <= limit_ms; ms += LOOP_INTERVAL_MS) {
      if (done()) return ms;
      cell.tick();
    }
    return -1;
  }

  RoadCell cell;
};

// The robot controller killed while the line runs: within 10 s the robot's
// icon says disconnected, its alarm stands and the event log has one
// record; while it stays away no tick holds the window for a second; back,
// everything clears by itself.
TEST_F(CellRun, RobotControllerKilledAndRestarted) {
  run_line();
  TImage* icon = front->icon_robot_connect;
  // An exchange's last state shows at the next tick after it.
  ASSERT_GE(loop_ms_until([&] { return hint(icon).find("Connected ~") != std::string::npos; }, 200), 0)
      << hint(icon);
  EXPECT_EQ(variable("Robot_Com_Alarm", 0), 0);

  double first = 0;
  const qint64 shown = kill_controller_after_a_read(&first);
  ASSERT_GE(shown, 0) << "icon, alarm and event record";
  EXPECT_LT(shown, 10000) << "the loss is shown within 10 s";
  EXPECT_LE(first, 5500) << "one exchange's time-out at most";
  EXPECT_EQ(variable("Communication_Robot", 0), 0);
  EXPECT_NE(front->flash_alarm->Caption.get().utf8().find("Robot 1 Communication"), std::string::npos)
      << front->flash_alarm->Caption.get().utf8();

  // Away for two retry intervals and more: the window answers at once.
  QElapsedTimer away;
  away.start();
  const double longest = ticks_until([&] { return away.elapsed() > 2.5 * ROBOT_LINK_RETRY_MS; }, 60000);
  EXPECT_LT(longest, 1000) << "a click is answered within a second";
  EXPECT_EQ(variable("Robot_Com_Alarm", 0), 1);
  EXPECT_EQ(hint(icon), "Robot Disconnected !") << "a retry does not show the link talking";
  EXPECT_EQ(log_records("Robot 1", "Robot Disconnected !"), 1) << "one record for the loss";

  ASSERT_TRUE(cell.start_controller());
  bool back = false;
  ticks_until([] { return variable("Robot_Com_Alarm", 0) == 0; }, 3 * ROBOT_LINK_RETRY_MS, &back);
  ASSERT_TRUE(back) << "the alarm cleared";
  EXPECT_GE(loop_ms_until([&] { return hint(icon).find("Connected ~") != std::string::npos; }, 200), 0)
      << hint(icon);
  EXPECT_NE(hint(icon).find("Robot"), std::string::npos);
  EXPECT_EQ(log_records("Robot 1", "~ Robot Connected ~"), 1);
}

// The same with no line running: the watchdog's read of the counters is the
// only regular exchange, so the loss waits for the next one and its
// time-out.
TEST_F(CellRun, RobotControllerKilledWhileTheCellIsIdle) {
  const qint64 shown = kill_controller_after_a_read();
  ASSERT_GE(shown, 0) << "icon, alarm and event record";
  EXPECT_LT(shown, 10000) << "the loss is shown within 10 s";
}

// A log-on while the line runs builds the pages again: the line's status
// button keeps its state's caption and colour and does what it offered,
// and every tab keeps its text.
TEST_F(CellRun, LogOnWhileTheLineRunsKeepsTheButtonsAndTabs) {
  run_line();
  ASSERT_EQ(line_button_state[0], LINE_MODE_STOP);
  TAdvGlowButton* button = line_column(0)->buttons[0];
  const std::string caption = button->Caption.get().utf8();
  const TColor colour = button->Color;
  EXPECT_EQ(caption, line_mode_text(LINE_MODE_STOP));
  std::vector<std::string> tabs;
  for (int i = 0; i < front->Atabs->PageCount(); i++) tabs.push_back(front->Atabs->Pages(i)->Caption.get().utf8());

  // The technician's code was right: his log-on takes effect.
  set_operator(get_item_by_name(GRP_OPERATORS, "Technician"));
  for (int i = 0; i < 20; i++) cell.tick();
  ASSERT_STREQ(operator_item.Name, "Technician");
  EXPECT_EQ(button->Caption.get().utf8(), caption);
  EXPECT_EQ(button->Color, colour);
  for (int i = 0; i < front->Atabs->PageCount() && i < static_cast<int>(tabs.size()); i++)
    EXPECT_EQ(front->Atabs->Pages(i)->Caption.get().utf8(), tabs[i]) << i;

  // Pressed, it stops the line, as "STOP" says.
  press_status_button();
  EXPECT_TRUE(cell.tick_until([] { return line_button_state[0] == LINE_MODE_RUN; }, 200))
      << line_button_state[0] << " " << pall_work->lines[0].line_active;
  EXPECT_EQ(button->Caption.get().utf8(), line_mode_text(LINE_MODE_RUN));
}

// The plant's system drops its connection and comes back: the header's
// plant icon follows, with one event-log record each way.
TEST_F(CellRun, PlantLinkDroppedAndBack) {
  TImage* icon = front->icon_telegram_connect;
  EXPECT_EQ(cell.plant.ask("drop", "DROPPED"), "DROPPED");
  ASSERT_TRUE(cell.tick_until([] { return !telegram_link.link_connected; }, 400));
  EXPECT_EQ(hint(icon), "Plant Link Disconnected !");
  EXPECT_EQ(log_records("Plant Link", "Plant Link Disconnected !"), 1);
  cell.plant.tell("connect");
  ASSERT_FALSE(cell.plant.wait_line("CONNECTED").empty());
  ASSERT_TRUE(cell.tick_until([] { return telegram_link.link_connected; }, 400));
  EXPECT_EQ(hint(icon), "~ Plant Link Connected ~");
  EXPECT_EQ(log_records("Plant Link", "~ Plant Link Connected ~"), 1);

  // The plant's system killed: its connection goes with it.
  cell.plant.kill_now();
  QElapsedTimer since;
  since.start();
  const int lost = loop_ms_until([&] {
    return hint(icon) == "Plant Link Disconnected !" && log_records("Plant Link", "Plant Link Disconnected !") == 2;
  });
  ASSERT_GE(lost, 0) << hint(icon);
  EXPECT_LT(lost, 10000);
  EXPECT_LT(since.elapsed(), 10000);
  ASSERT_TRUE(cell.start_plant());
  ASSERT_FALSE(cell.plant.wait_line("CONNECTED").empty());
  ASSERT_TRUE(cell.tick_until([] { return telegram_link.link_connected; }, 400));
  EXPECT_EQ(hint(icon), "~ Plant Link Connected ~");
  EXPECT_EQ(log_records("Plant Link", "~ Plant Link Connected ~"), 2);
}

// The PLC killed and started again: its icon and the event log follow the
// link, and the cleared registers of the restarted PLC are no box.
TEST_F(CellRun, PlcKilledAndRestarted) {
  TImage* icon = front->icon_plc_connect;
  EXPECT_EQ(hint(icon), "~ PLC Connected ~");
  cell.scan_box(0, 601, "BOX_601", 1);
  ASSERT_TRUE(cell.tick_until([&] { return cell.plc_register(20) == 601; }, 400));
  // The Modbus tab shows the PLC's registers while it is there.
  TAdvStringGrid* registers = show_mod_grid();
  ASSERT_NE(registers, nullptr);
  for (int i = 0; i < front->Atabs->PageCount(); i++)
    if (front->Atabs->Pages(i)->widget()->isAncestorOf(registers->widget())) front->Atabs->ActivePageIndex = i;
  auto shown = [&](int column, int r) { return registers->Cells[column][r + 1].operator String().utf8(); };
  ASSERT_GE(loop_ms_until([&] { return shown(4, 20) == "601"; }, 3000), 0)
      << shown(4, 20) << " rows " << registers->RowCount << " page " << front->Atabs->ActivePageIndex;
  const std::string name = shown(2, 20);
  sys_time_ms();
  stopwatch(2);  // the library's clock moves only as told from here
  cell.plc.kill_now();
  QElapsedTimer since;
  since.start();
  const int lost = loop_ms_until([&] {
    return hint(icon) == "PLC Disconnected !" &&
           log_records("Plant_PLC", "PLC Disconnected !") + log_records("PLC_Link", "PLC Disconnected !") == 1;
  });
  ASSERT_GE(lost, 0) << hint(icon);
  EXPECT_LT(lost, 10000);
  EXPECT_LT(since.elapsed(), 10000);
  EXPECT_EQ(icon->Tag, 9);
  // Its last values are not shown as if it were still there.
  ASSERT_GE(loop_ms_until([&] { return shown(4, 20).empty(); }, 3000), 0) << shown(4, 20);
  for (int r = 0; r < registers->RowCount - 1; r++) {
    EXPECT_EQ(shown(3, r), "") << r;
    EXPECT_EQ(shown(4, r), "") << r;
  }
  EXPECT_EQ(shown(2, 20), name) << "the register's name stays";
  ASSERT_TRUE(cell.start_plc());
  for (int i = 0; i < 310; i++) stopwatch(3);
  ASSERT_TRUE(cell.tick_until([&] { return icon->Tag == 8; }, 400));
  stopwatch(1);
  EXPECT_EQ(hint(icon), "~ PLC Connected ~");
  EXPECT_EQ(log_records("Plant_PLC", "~ PLC Connected ~") + log_records("PLC_Link", "~ PLC Connected ~"), 1);
  EXPECT_GE(loop_ms_until([&] { return !shown(4, 20).empty(); }, 3000), 0) << "values again once it is back";
  for (int i = 0; i < 100; i++) cell.tick();
  S0buffer& seen = box_tracking.ref_barcodes[0];
  ASSERT_GE(num_in_buffer(&seen), 1);
  for (int i = 0; i < num_in_buffer(&seen); i++)
    EXPECT_NE(static_cast<const box_rec*>(position_in_buffer(&seen, i))->id, 0) << "a phantom box";
  for (const Telegram& t : recorded_telegrams(cell.record))
    for (const Sub& s : t.subs) EXPECT_FALSE(s.type == "SCAN_IN" && s.barcode.empty()) << "a phantom box";
}

// Two products with an initialisation between them, the robot placing 20
// boxes of each: the day file holds exactly what the controller counted,
// each box once; the records still pending when the main window is closed
// are written by the exit.
class CellProduction : public CellRun {
 protected:
  std::vector<std::string> play() const override { return {"--play", "0:0:0:0:60:" + std::to_string(BOXES)}; }
  // The controller's own count of the line: boxes and pallets.
  std::pair<int, int> robot_count() {
    auto value = [&](int n) {
      const std::vector<std::string> l = cell.robot_state_lines("VAR 2 " + std::to_string(n) + " ");
      return l.empty() ? 0 : std::stoi(l[0].substr(l[0].rfind(' ') + 1));
    };
    return {value(49), value(48)};
  }
  bool placed_all() {
    return cell.tick_paced_until([&] { return robot_count().first == BOXES; }, 30000);
  }
  // Boxes and pallets of every record of the day files, and the records.
  std::pair<int, int> day_files_count(int* records = nullptr) {
    int units = 0, pallets = 0, n = 0;
    for (const auto& e : fs::directory_iterator(cell.demo.root / "production")) {
      const std::string day = file_text(e.path());
      const std::regex record(R"(\[ *[\d.]+, *[\d.]+,(-?\d+),(-?\d+)\]\[)");
      for (auto m = std::sregex_iterator(day.begin(), day.end(), record); m != std::sregex_iterator(); ++m) {
        units += std::stoi((*m)[1]);
        pallets += std::stoi((*m)[2]);
        n++;
      }
    }
    if (records) *records = n;
    return {units, pallets};
  }
  // The History tab's table of today, as the operator asks for it: boxes
  // and pallets summed over its product rows.
  static std::pair<int, int> history_count() {
    history_tab_event("Day", 0x80, nullptr);
    TcxTreeList* tree = history_tree();
    int units = 0, pallets = 0;
    for (int node = 0; tree && node < tree->NodeCount(); node++) {
      if (tree->NodeParent(node) < 0) continue;
      units += std::stoi(tree->NodeText(node, 1).utf8());
      pallets += std::stoi(tree->NodeText(node, 2).utf8());
    }
    return {units, pallets};
  }
  static constexpr int BOXES = 20;
};

TEST_F(CellProduction, TwoProductsWithAnInitialisationBetweenCountEachBoxOnce) {
  // The demo's history of earlier days goes; only this run's records stay.
  const fs::path production = cell.demo.root / "production";
  fs::remove_all(production);
  run_line("Cartons_Brown");
  // The store browser's "In Use?": the product the line runs is in use.
  EXPECT_STREQ(item_name_used("Cartons_Brown"), "y");
  EXPECT_STREQ(item_name_used("Cartons_White"), "n") << "no item names it, no line runs it";
  ASSERT_TRUE(placed_all()) << cell.robot_state();
  const std::pair<int, int> first = robot_count();
  // The operator stops the line and initialises it for the other product.
  press_status_button();
  ASSERT_TRUE(cell.tick_until([] { return line_button_state[0] == LINE_MODE_RUN; }, 200));
  run_line("Cartons_White");
  // The controller places a box every 60 ms of its own clock from the
  // start, so a loaded machine may see a few already; counters that went
  // on from the first product's would show its count or more.
  EXPECT_LT(robot_count().first, first.first) << "the robot's counters start afresh with the program's";
  ASSERT_TRUE(placed_all()) << cell.robot_state();
  const std::pair<int, int> second = robot_count();
  cell.tick(60000);  // "Poll_Robot"
  // The close box: the exit writes what waits.
  front->Close();
  Application->DestroyForms();
  int records = 0;
  const std::pair<int, int> booked = day_files_count(&records);
  EXPECT_GE(records, 1);
  EXPECT_EQ(booked.first, first.first + second.first) << "each box once";
  EXPECT_EQ(booked.second, first.second + second.second);
}

// The program closed and started again on the same installation while the
// robot goes on placing, then the controller restarted (keeping its memory,
// as a controller does): the day files and the History table give the
// controller's own count, each box once.
class CellProductionRestart : public CellProduction {
 protected:
  bool started_in_set_up() const override { return false; }
  std::vector<std::string> play() const override { return {"--play", "0:0:0:0:60:" + std::to_string(TOTAL)}; }
  bool placed(int n) {
    return cell.tick_paced_until([&] { return robot_count().first >= n; }, 30000);
  }
  static constexpr int TOTAL = 45;
};

TEST_F(CellProductionRestart, ProgramAndControllerRestartedWhileTheLineRunsCountEachBoxOnce) {
  fs::remove_all(cell.demo.root / "production");
  ASSERT_TRUE(run_as_a_process([this] {
    start_and_connect();
    run_line();
    EXPECT_TRUE(placed(TOTAL / 3)) << cell.robot_state();
    cell.tick(60000);  // "Poll_Robot"
    front->Close();
    Application->DestroyForms();
    return ::testing::Test::HasFailure() ? 1 : 0;
  })) << "the first run";
  const int while_away = robot_count().first;

  start_and_connect();
  ASSERT_TRUE(placed(2 * TOTAL / 3)) << cell.robot_state();
  cell.tick(60000);
  cell.controller.kill_now();
  const int before_restart = robot_count().first;
  ASSERT_TRUE(cell.start_controller());
  ASSERT_TRUE(placed(TOTAL)) << cell.robot_state();
  ASSERT_GT(robot_count().first, before_restart) << "the controller placed on after its restart";
  ASSERT_GT(before_restart, while_away);
  cell.tick(60000);
  const std::pair<int, int> robot = robot_count();
  ASSERT_EQ(robot.first, TOTAL);
  ASSERT_GE(robot.second, 1) << "a pallet finished";
  cell.tick(300000);  // "Record" writes what waits into the day file
  EXPECT_EQ(history_count(), robot) << "boxes and pallets of the History table";
  front->Close();
  Application->DestroyForms();
  EXPECT_EQ(day_files_count(), robot) << "boxes and pallets of the day files";
}

// A pattern made from scratch in the program's own Edit Pallet window: its
// generated rows name the generator's path, which the installation holds,
// so the line initialises with it; without that path the initialisation
// fails and says which item is missing where the operator looks.
class CellPattern : public CellRun {
 protected:
  // The engineer opens the pattern's first layout in the Edit Pallet
  // window, has the generator make the layer and keeps it with OK.
  void generate_layout(const char* pattern) {
    object_tab_test::open_layout_editor(pattern);
    ASSERT_FALSE(HasFatalFailure());
    for (TControl* c : {static_cast<TControl*>(form_dpal->Butt_Suggest), static_cast<TControl*>(form_dpal->but_p_make),
                        static_cast<TControl*>(form_dpal->BitBtn1)}) {
      QTest::mouseClick(c->widget(), Qt::LeftButton);
      run_for(20);
    }
    ASSERT_FALSE(form_dpal->Visible);
    const std::string saved = file_text(cell.demo.app() / "Pallettes" / (std::string(pattern) + ".txt"));
    ASSERT_NE(saved.find("| BOXS VERTICAL |"), std::string::npos) << saved;
    ASSERT_EQ(saved.find("Place_Approach"), std::string::npos) << "every row is the generator's";
  }
  static bool info_has(const std::string& line) {
    const std::vector<std::string> info = pall_test::info_texts();
    return std::find(info.begin(), info.end(), line) != info.end();
  }
};

TEST_F(CellPattern, AGeneratedLayoutInitialisesTheLine) {
  generate_layout("Cartons_Plain");
  run_line("Cartons_White");  // its pattern is Cartons_Plain
  EXPECT_TRUE(info_has("PUT PATH:BOXS VERTICAL")) << last_info();
  EXPECT_FALSE(info_has("BAD PATH:BOXS VERTICAL"));
  EXPECT_NE(cell.robot_job("KV0").find("*PATH00"), std::string::npos);
}

class CellPatternWithoutItsPath : public CellPattern {
 protected:
  void prepare_copy() override { fs::remove(cell.demo.app() / "paths" / "BOXS VERTICAL.txt"); }
};

TEST_F(CellPatternWithoutItsPath, TheFailedInitialisationNamesTheMissingPath) {
  generate_layout("Cartons_Plain");
  pall_test::choose_line_product(0, "Cartons_White");
  ASSERT_EQ(line_button_state[0], LINE_MODE_INIT);
  press_status_button();
  ASSERT_TRUE(cell.tick_until([] { return info_has("BAD PATH:BOXS VERTICAL"); }, 2000))
      << front->msg1->Caption.get().utf8();
  for (int i = 0; i < 20; i++) cell.tick();
  EXPECT_EQ(line_button_state[0], LINE_MODE_INIT) << "the line is not running";
  // The red message line says what failed and why; the progress window
  // stays shown with the line naming the path.
  ASSERT_NE(dlog_info, nullptr);
  EXPECT_TRUE(dlog_info->Visible);
  EXPECT_TRUE(front->msg1->Visible);
  EXPECT_EQ(front->msg1->Caption.get().utf8(), "Failure - BAD PATH:BOXS VERTICAL");
}

}  // namespace
