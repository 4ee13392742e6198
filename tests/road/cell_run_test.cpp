// What the cell shows and records while a line runs: each peer goes away
// and comes back (the header's icon, the alarm and the event log follow
// each link, and the window goes on answering while the robot controller is
// away), a log-on rebuilds the pages, the line is initialised again for
// another product (each box counted once, the last records written at
// exit).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <set>
#include <regex>
#include <thread>

#include "app/pallet_design/edit_pallet_window.h"
#include "app/pallet_design/history_tab.h"
#include "app/palletising/line_monitor.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/product_selection.h"
#include "app/pallet_design/pallet_plan.h"
#include "app/pallet_design/production_records.h"
#include "app/palletising/robot_monitor.h"
#include "app/plant_io/box_tracking.h"
#include "app/plant_io/modbus_links.h"
#include "app/shell/event_log.h"
#include "app/shell/message_line.h"
#include "app/shell/trace.h"
#include "app/store/backups.h"
#include "app/store/operator_change.h"
#include "app/store/item_lookup.h"
#include "app/store/store_browser.h"
#include "app/store/store_groups.h"
#include "shared/folders.h"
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

// The sub-messages of a type the plant received, and whether each telegram
// came once (a resend comes again with its counter).
std::vector<Sub> received_subs(const fs::path& record, const std::string& type) {
  std::vector<Sub> out;
  for (const Telegram& t : recorded_telegrams(record))
    for (const Sub& sub : t.subs)
      if (sub.type == type) out.push_back(sub);
  return out;
}
bool each_telegram_once(const fs::path& record, std::string* twice) {
  std::set<std::string> counters;
  for (const Telegram& t : recorded_telegrams(record))
    if (!counters.insert(t.header.substr(8, 4)).second) return *twice = t.header, false;
  return true;
}
int scanned(const fs::path& record, const std::string& barcode) {
  int n = 0;
  for (const Sub& sub : received_subs(record, "SCAN_IN")) n += sub.barcode == barcode ? 1 : 0;
  return n;
}

class CellRun : public ::testing::Test {
 protected:
  void SetUp() override {
    cell.play = play();
    cell.plant_options = plant_options();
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
  virtual std::vector<std::string> plant_options() const { return {}; }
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
  // Whole in the header, beside the count.
  auto* alarm = static_cast<QLabel*>(front->flash_alarm->widget());
  EXPECT_LE(QFontMetrics(alarm->font()).horizontalAdvance(alarm->text()), alarm->contentsRect().width())
      << alarm->text().toStdString();
  EXPECT_FALSE(alarm->geometry().intersects(front->nalarms->widget()->geometry()));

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

// The PLC killed and started again; a box read at the PLC before the link
// is open again: the PLC holds it in its registers, and the link, used
// again within two seconds of the loop's clock, takes it to the plant.
TEST_F(CellRun, ABoxReadWhileThePlcLinkIsDownReachesThePlant) {
  TImage* icon = front->icon_plc_connect;
  cell.plc.kill_now();
  ASSERT_GE(loop_ms_until([&] { return icon->Tag == 9; }), 0) << hint(icon);
  ASSERT_TRUE(cell.start_plc());
  cell.scan_box(0, 611, "BOX_611", 1);
  auto reported = [&] {
    for (const Telegram& t : recorded_telegrams(cell.record))
      for (const Sub& sub : t.subs)
        if (sub.type == "SCAN_IN" && sub.barcode == "BOX_611") return true;
    return false;
  };
  // The ticks come at the loop's pace, so its clock and the real one go
  // together; the ticks it took, on the loop's clock.
  int checks = 0;
  bool held = false;
  ticks_until([&] { return ++checks > 0 && icon->Tag == 8; }, 10000, &held);
  ASSERT_TRUE(held) << "the link open again";
  EXPECT_LE((checks - 1) * LOOP_INTERVAL_MS, 2000 + 2 * LOOP_INTERVAL_MS) << "within 2 s of the PLC answering";
  ticks_until(reported, 5000, &held);
  EXPECT_TRUE(held) << "the box the PLC held reached the plant";
  EXPECT_EQ(cell.plc_register(20), 611) << "and its echo the PLC";
}

// The demo as shipped tells the plant of each box within 2 s of its
// placing: boxes wait at the line's tip, the robot places one every 500 ms,
// and each "TO_PALL" reaches the plant within two seconds of the loop's
// clock after the controller counted the box.
TEST_F(CellRun, TheDemoTellsThePlantOfEachBoxWithinTwoSeconds) {
  constexpr int BOXES = 6, PLANT_LINE = 13;
  constexpr int LAST_TO_FEED = 143 + PLANT_LINE - 1, FEED_COUNT = 128 + PLANT_LINE - 1;
  constexpr int FEED_ECHO = 270 + 2 * (PLANT_LINE - 1);
  for (int i = 1; i <= BOXES; i++) {
    const int id = 800 + i;
    cell.scan_box(0, id, "BOX_" + std::to_string(id), 1);
    ASSERT_TRUE(cell.tick_until([&] { return cell.plc_register(20) == id; }, 400)) << id;
    ASSERT_EQ(cell.plc.ask("set " + std::to_string(LAST_TO_FEED) + " " + std::to_string(id), "OK"), "OK");
    ASSERT_TRUE(cell.tick_until([&] { return cell.plc_register(FEED_ECHO) == id; }, 400)) << id;
  }
  ASSERT_EQ(cell.plc.ask("set " + std::to_string(FEED_COUNT) + " " + std::to_string(BOXES), "OK"), "OK");
  ASSERT_TRUE(cell.tick_until([] { return box_tracking.feed_box_count[PLANT_LINE - 1] == BOXES; }, 400))
      << "the PLC's count of the boxes on the feed read";
  run_line();
  auto placed = [&] {
    const std::vector<std::string> l = cell.robot_state_lines("VAR 2 49 ");
    return l.empty() ? 0 : std::stoi(l[0].substr(l[0].rfind(' ') + 1));
  };
  auto told = [&] {
    int n = 0;
    for (const Telegram& t : recorded_telegrams(cell.record))
      for (const Sub& sub : t.subs) n += sub.type == "TO_PALL" ? 1 : 0;
    return n;
  };
  // The loop's clock when the controller had counted box n, and when the
  // plant had been told of it.
  std::vector<int> counted(BOXES + 1, -1), reported(BOXES + 1, -1);
  int loop_ms = 0;
  ticks_until([&] {
    const int p = placed(), t = told();
    for (int n = 1; n <= BOXES; n++) {
      if (counted[n] < 0 && p >= n) counted[n] = loop_ms;
      if (reported[n] < 0 && t >= n) reported[n] = loop_ms;
    }
    loop_ms += LOOP_INTERVAL_MS;
    return reported[BOXES] >= 0;
  }, 30000);
  for (int n = 1; n <= BOXES; n++) {
    ASSERT_GE(reported[n], 0) << "box " << n << " told to the plant";
    EXPECT_LE(reported[n] - counted[n], 2000) << "box " << n;
  }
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

// Today's day file ends within a line, as a stop of the program while it
// was being written leaves it: the run's records are read back whole, the
// History table gives the controller's count.
TEST_F(CellProduction, ADayFileEndingWithinALineLosesNoneOfTheRun) {
  const fs::path production = cell.demo.root / "production";
  fs::remove_all(production);
  fs::create_directories(production);
  const int today = static_cast<int>(std::floor(date_time_now()));
  std::ofstream(production / (std::to_string(today) + ".DAY"), std::ios::binary)
      << "[" << today << ".000100,1][Broken_Carton";
  run_line("Cartons_Brown");
  ASSERT_TRUE(placed_all()) << cell.robot_state();
  const std::pair<int, int> robot = robot_count();
  cell.tick(60000);  // "Poll_Robot"
  cell.tick(300000);  // "Record"
  EXPECT_EQ(history_count(), robot) << file_text(production / (std::to_string(today) + ".DAY"));
}

// A product change in the middle of a pallet, as the operator does it: the
// line stopped, another product chosen, the line initialised and switched
// on. The controller counts only while the line is on; every box and pallet
// is booked to the product it was placed for, and the plant hears only of
// pallets the robot finished, each with its own box count.
class CellProductChange : public CellProduction {
 protected:
  // The controller ends a product's run after LIMIT boxes (its count starts
  // afresh with each initialisation).
  std::vector<std::string> play() const override { return {"--play", "0:0:0:0:60:" + std::to_string(LIMIT)}; }
  // Boxes and pallets of the day files' records, by product.
  std::map<std::string, std::pair<int, int>> booked_by_product() {
    std::map<std::string, std::pair<int, int>> out;
    const std::regex record(R"(\[([^,\[\]]*),[^\[\]]*\]\[ *[\d.]+, *[\d.]+,(-?\d+),(-?\d+)\])");
    for (const auto& e : fs::directory_iterator(cell.demo.root / "production")) {
      const std::string day = file_text(e.path());
      for (auto m = std::sregex_iterator(day.begin(), day.end(), record); m != std::sregex_iterator(); ++m) {
        out[(*m)[1]].first += std::stoi((*m)[2]);
        out[(*m)[1]].second += std::stoi((*m)[3]);
      }
    }
    return out;
  }
  // A byte of the controller's I/O as its state file holds it.
  int robot_io(int group) {
    const std::vector<std::string> l = cell.robot_state_lines("IO " + std::to_string(group) + " ");
    return l.empty() ? 0 : std::stoi(l[0].substr(l[0].rfind(' ') + 1));
  }
  // The line's pallet number in the robot's network outputs (bytes 10 and
  // 11 of slot 0), and the one the program wrote back into its inputs
  // (bytes 12 and 13).
  int robot_pallet() { return robot_io(3511) | robot_io(3512) << 8; }
  int pallet_written_back() { return robot_io(2513) | robot_io(2514) << 8; }
  void initialise(const char* product) {
    pall_test::choose_line_product(0, product);
    press_status_button();
    ASSERT_TRUE(cell.tick_until([] { return line_button_state[0] == LINE_MODE_RUN; })) << last_info();
  }
  void switch_line(int on) {
    press_status_button();
    ASSERT_TRUE(cell.tick_until([on] { return pall_work->lines[0].line_active == on; }, 200));
  }
  // The controller places nothing while the line is off: its count stays
  // for ten of its box intervals.
  void counts_nothing(const char* when) {
    const std::pair<int, int> before = robot_count();
    EXPECT_FALSE(cell.tick_paced_until([&] { return robot_count() != before; }, 600)) << when;
  }
  // The second product's run to its end, polled with the line on, then
  // switched off and recorded: the day files hold the first product's
  // count and the second's, each under its own name. The second's count.
  std::pair<int, int> last_boxes_booked(const std::pair<int, int>& first) {
    EXPECT_TRUE(cell.tick_paced_until([&] { return robot_count().first == LIMIT; }, 60000)) << cell.robot_state();
    cell.tick(60000);  // "Poll_Robot", the line still on
    switch_line(0);
    const std::pair<int, int> second = robot_count();
    cell.tick(300000);  // "Record"
    const std::map<std::string, std::pair<int, int>> booked = booked_by_product();
    EXPECT_EQ(booked.size(), 2u) << ::testing::PrintToString(booked);
    EXPECT_EQ(booked.count("Cartons_Brown") ? booked.at("Cartons_Brown") : std::make_pair(-1, -1), first);
    EXPECT_EQ(booked.count("Cartons_White") ? booked.at("Cartons_White") : std::make_pair(-1, -1), second);
    return second;
  }
  std::vector<Sub> received(const std::string& type) { return received_subs(cell.record, type); }
  // This run's day files only, and the line initialised for the product:
  // the boxes of its pallet.
  int initialised_afresh(const char* product) {
    fs::remove_all(cell.demo.root / "production");
    initialise(product);
    return line_pall_plan(0)->total_boxes;
  }
  static constexpr int LIMIT = 60;
};

TEST_F(CellProductChange, BooksEachBoxToItsProductAndReportsOnlyFinishedPallets) {
  const int capacity = initialised_afresh("Cartons_Brown");
  ASSERT_GT(capacity, 2);
  ASSERT_LT(2 * capacity, LIMIT);
  counts_nothing("initialised, not switched on");
  EXPECT_EQ(robot_count().first, 0);
  switch_line(1);
  // A pallet and a half of the first product, then STOP.
  ASSERT_TRUE(cell.tick_paced_until([&] { return robot_count().first >= capacity + capacity / 2; }, 60000))
      << cell.robot_state();
  switch_line(0);
  const std::pair<int, int> first = robot_count();
  ASSERT_GE(first.second, 1) << "a pallet finished";
  ASSERT_LT(first.first, LIMIT);
  counts_nothing("switched off");
  // The plant heard of the finished pallets whose next one was begun, once
  // the robot's network outputs were read.
  const int heard = (first.first - 1) / capacity;
  ASSERT_TRUE(cell.tick_paced_until([&] { return static_cast<int>(received("PALL_FIN").size()) == heard; }, 10000))
      << received("PALL_FIN").size() << " of " << heard;
  const int left_pallet = robot_pallet();

  // The other product, initialised: the robot's counters start afresh.
  initialise("Cartons_White");
  const int second_capacity = line_pall_plan(0)->total_boxes;
  ASSERT_GT(second_capacity, 0);
  EXPECT_EQ(robot_count(), std::make_pair(0, 0));
  counts_nothing("the new product initialised, not switched on");
  switch_line(1);
  // The new product's first box is on a pallet of its own, whose number
  // the program writes back to the robot.
  ASSERT_TRUE(cell.tick_paced_until([&] { return robot_count().first >= 1; }, 10000)) << cell.robot_state();
  EXPECT_EQ(robot_pallet(), left_pallet + 1);
  EXPECT_TRUE(cell.tick_paced_until([&] { return pallet_written_back() == left_pallet + 1; }, 10000))
      << pallet_written_back();
  const std::pair<int, int> second = last_boxes_booked(first);

  // Only the pallets the robot finished, each full with its product's
  // boxes, each once: the pallet left half built at the product change is
  // none of them (a full one is).
  const int told = first.second + (second.first - 1) / second_capacity;
  ASSERT_TRUE(cell.tick_paced_until([&] { return static_cast<int>(received("PALL_FIN").size()) >= told; }, 10000));
  const std::vector<Sub> finished = received("PALL_FIN");
  EXPECT_EQ(static_cast<int>(finished.size()), told);
  std::set<std::string> ids;
  char left_id[16];
  std::snprintf(left_id, sizeof left_id, "13%05d", left_pallet);
  for (const Sub& f : finished) {
    const int own = f.pall_id <= std::string(left_id) ? capacity : second_capacity;
    EXPECT_EQ(std::stoi(f.so_far), own) << f.pall_id;
    EXPECT_EQ(std::stoi(f.capacity), own) << f.pall_id;
    EXPECT_TRUE(ids.insert(f.pall_id).second) << "reported twice: " << f.pall_id;
  }
  EXPECT_EQ(ids.count(left_id), first.first % capacity == 0 ? 1u : 0u) << left_id;
}

// The line stopped, another product chosen and the program closed before
// the initialisation: the boxes the robot placed for the first product and
// that no poll took yet are booked to it by the next start's
// initialisation, and the new product's boxes to the new one.
class CellProductChangeRestart : public CellProductChange {
 protected:
  bool started_in_set_up() const override { return false; }
};

TEST_F(CellProductChangeRestart, TheFirstProductKeepsItsBoxesAcrossARestart) {
  fs::remove_all(cell.demo.root / "production");
  constexpr int SOME = 10;
  ASSERT_TRUE(run_as_a_process([this] {
    start_and_connect();
    initialise("Cartons_Brown");
    switch_line(1);
    EXPECT_TRUE(cell.tick_paced_until([&] { return robot_count().first >= SOME; }, 30000)) << cell.robot_state();
    switch_line(0);
    pall_test::choose_line_product(0, "Cartons_White");
    front->Close();
    Application->DestroyForms();
    return ::testing::Test::HasFailure() ? 1 : 0;
  })) << "the first run";
  const std::pair<int, int> first = robot_count();
  ASSERT_GE(first.first, SOME);

  start_and_connect();
  initialise("Cartons_White");
  EXPECT_EQ(robot_count(), std::make_pair(0, 0));
  switch_line(1);
  last_boxes_booked(first);
}

// The controller answers a network read after the link's time-out while the
// line runs and the robot goes on placing: the read fails and the robot is
// shown lost; the operator's STOP at once is the next exchange, which meets
// the late answer and still switches the line off at the robot. Switched
// on again, the line runs to its end: every box and pallet is booked once,
// the plant hears of each finished pallet once and the pallet number goes
// back to the robot. The pallet is long enough that the reads missed
// while the link was held leave it unfinished.
class CellLateAnswer : public CellProductChange {
 protected:
  std::vector<std::string> play() const override {
    return {"--play", "0:0:0:0:400:" + std::to_string(LIMIT), "--commands", "--delay-ms", "6500"};
  }
  void prepare_copy() override {
    set_line(cell.demo.app() / "Products" / "Cartons_Brown.txt", "Layers:", "Layers: 2");
  }
  // The trace window's rows with the text, as the operator reads them.
  static int trace_rows_with(const char* text) {
    if (!Win_Ongo) return -1;
    ongo_update_list();
    int n = 0;
    TStringGrid* grid = Win_Ongo->List;
    for (int r = 0; r < grid->RowCount; r++) n += std::string(to_text(grid->Cells[1][r])).find(text) != std::string::npos;
    return n;
  }
  int robot_d(int n) {
    const std::vector<std::string> l = cell.robot_state_lines("VAR 2 " + std::to_string(n) + " ");
    return l.empty() ? 0 : std::stoi(l[0].substr(l[0].rfind(' ') + 1));
  }
};

TEST_F(CellLateAnswer, TheNextExchangeSucceedsAndEachBoxIsCountedOnce) {
  const int capacity = initialised_afresh("Cartons_Brown");
  ASSERT_GT(capacity, 20);
  switch_line(1);
  ASSERT_TRUE(cell.tick_paced_until([&] { return robot_count().first >= 1; }, 20000)) << cell.robot_state();
  TImage* icon = front->icon_robot_connect;
  ASSERT_EQ(cell.controller.ask("late 04,051", "LATE ARMED"), "LATE ARMED");
  bool lost = false;
  ticks_until([&] { return hint(icon) == "Robot Disconnected !"; }, 15000, &lost);
  ASSERT_TRUE(lost) << "the read timed out";
  EXPECT_TRUE(cell.controller.seen().end() ==
              std::find(cell.controller.seen().begin(), cell.controller.seen().end(), "LATE SENT"))
      << "the answer came before the time-out";
  press_status_button();
  bool stopped = false;
  ticks_until([] { return pall_work->lines[0].line_active == 0; }, 15000, &stopped);
  EXPECT_TRUE(stopped) << "the STOP reached the robot";
  EXPECT_EQ(cell.controller.count_of("LATE SENT"), 1) << "the late answer came meanwhile";
  EXPECT_EQ(line_button_state[0], LINE_MODE_RUN) << "the button offers RUN again";
  EXPECT_EQ(robot_d(40), 0) << "the line is off at the robot";
  counts_nothing("stopped after the late answer");
  EXPECT_GE(trace_rows_with("Late answer dropped"), 1) << "the trace window shows the dropped answer";
  ASSERT_GE(loop_ms_until([&] { return hint(icon).find("Connected ~") != std::string::npos; }, 200), 0)
      << hint(icon);
  EXPECT_EQ(variable("Robot_Com_Alarm", 0), 0);
  EXPECT_EQ(log_records("Robot 1", "Robot Disconnected !"), 1);
  EXPECT_GE(loop_ms_until([] { return log_records("Robot 1", "~ Robot Connected ~") == 1; }, 3000), 0);
  EXPECT_EQ(log_records("Robot 1", "~ Robot Communication Occuring ~"), 0) << "logged back before it was";
  EXPECT_LT(robot_count().first, capacity) << "the first pallet not finished while the link was held";

  // On again to the run's end: each box and pallet once.
  switch_line(1);
  ASSERT_TRUE(cell.tick_paced_until([&] { return robot_count().first == LIMIT; }, 60000)) << cell.robot_state();
  EXPECT_TRUE(cell.tick_paced_until([&] { return pallet_written_back() == robot_pallet(); }, 10000))
      << pallet_written_back() << " written back, the robot builds " << robot_pallet();
  cell.tick(60000);  // "Poll_Robot", the line still on
  switch_line(0);
  const std::pair<int, int> robot = robot_count();
  cell.tick(300000);  // "Record"
  const std::map<std::string, std::pair<int, int>> booked = booked_by_product();
  EXPECT_EQ(booked, (std::map<std::string, std::pair<int, int>>{{"Cartons_Brown", robot}}));
  const int heard = (LIMIT - 1) / capacity;
  ASSERT_TRUE(cell.tick_paced_until([&] { return static_cast<int>(received("PALL_FIN").size()) >= heard; }, 10000));
  std::set<std::string> ids;
  for (const Sub& f : received("PALL_FIN")) {
    EXPECT_EQ(std::stoi(f.so_far), capacity) << f.pall_id;
    EXPECT_TRUE(ids.insert(f.pall_id).second) << "reported twice: " << f.pall_id;
  }
  EXPECT_EQ(static_cast<int>(ids.size()), heard);
  std::string twice;
  EXPECT_TRUE(each_telegram_once(cell.record, &twice)) << twice;
}

// The robot's job writes a finished pallet's next number a second after its
// last box and starts its count again only with the next box, so a network
// read sees the pallet change with the count as it was: the plant hears of the
// finished pallet then, with its own boxes, the new number goes back to the
// robot and the line's record holds the new pallet before its first box.
class CellPalletNumberFirst : public CellProductChange {
 protected:
  std::vector<std::string> play() const override {
    return {"--play", "0:0:0:0:2000:" + std::to_string(TOTAL), "--number-first"};
  }
  int robot_boxes_on_pallet() { return robot_io(3513) | robot_io(3514) << 8; }
  static constexpr int TOTAL = 18;
};

TEST_F(CellPalletNumberFirst, ThePalletChangeIsSeenBeforeTheCountChanges) {
  const int capacity = initialised_afresh("Cartons_Brown");
  ASSERT_GT(capacity, 2);
  ASSERT_LT(capacity, TOTAL);
  switch_line(1);
  ASSERT_TRUE(cell.tick_paced_until([&] { return robot_pallet() == 2; }, 2000 * capacity + 20000)) << cell.robot_state();
  ASSERT_EQ(robot_boxes_on_pallet(), capacity) << "the number changed alone";
  // Before the count changes, a second later.
  EXPECT_TRUE(cell.tick_paced_until([&] { return received("PALL_FIN").size() == 1 && pallet_written_back() == 2; }, 900))
      << received("PALL_FIN").size() << " PALL_FIN, " << pallet_written_back() << " written back";
  EXPECT_EQ(robot_boxes_on_pallet(), capacity) << "seen before the next box";
  EXPECT_EQ(pall_work->lines[0].pallet_count, 2);
  EXPECT_STREQ(pall_work->lines[0].pallet_id, "1300002");
  ASSERT_EQ(received("PALL_FIN").size(), 1u);
  EXPECT_EQ(std::stoi(received("PALL_FIN")[0].so_far), capacity);
  EXPECT_EQ(received("PALL_FIN")[0].pall_id, "1300001");

  // The next boxes are the new pallet's: no other pallet is finished.
  ASSERT_TRUE(cell.tick_paced_until([&] { return robot_count().first == TOTAL; }, 2000 * TOTAL)) << cell.robot_state();
  ASSERT_TRUE(cell.tick_paced_until([&] { return pall_work->lines[0].boxes_on_line == TOTAL - capacity; }, 3000));
  EXPECT_STREQ(pall_work->lines[0].pallet_id, "1300002");
  EXPECT_EQ(received("PALL_FIN").size(), 1u);
  cell.tick(60000);  // "Poll_Robot", the line still on
  switch_line(0);
  const std::pair<int, int> robot = robot_count();
  cell.tick(300000);  // "Record"
  EXPECT_EQ(booked_by_product(), (std::map<std::string, std::pair<int, int>>{{"Cartons_Brown", robot}}));
}

// The reads of the robot's counters (D 48 and 49 of the first line) answered
// with an error while the link stays up, as a corrupted acknowledgement is.
sPass_To_Dll counter_reads_through;
int refused_counter_read(int r, int n, int* v) {
  return n == 48 || n == 49 ? 16 : counter_reads_through.read_d_var(r, n, v);
}

// The poll before an initialisation zeroes the robot's counters fails: the
// initialisation fails and the robot keeps its count; the next one books
// every box placed before it to the product it was placed for.
TEST_F(CellProductChange, ACounterReadFailingAtTheInitialisationLosesNoBox) {
  initialised_afresh("Cartons_Brown");
  switch_line(1);
  ASSERT_TRUE(cell.tick_paced_until([&] { return robot_count().first >= 3; }, 20000)) << cell.robot_state();
  switch_line(0);
  const std::pair<int, int> placed = robot_count();
  counter_reads_through = robot_driver_table;
  robot_driver_table.read_d_var = refused_counter_read;
  pall_test::choose_line_product(0, "Cartons_Brown");
  press_status_button();
  const bool failed = cell.tick_until([] {
    const std::vector<std::string> info = pall_test::info_texts();
    auto starts = [](const char* text) { return [text](const std::string& l) { return l.rfind(text, 0) == 0; }; };
    const auto at = std::find_if(info.begin(), info.end(), starts("Box Variables"));
    return at != info.end() && std::find_if(at, info.end(), starts("Failure")) != info.end();
  }, 2000);
  robot_driver_table.read_d_var = counter_reads_through.read_d_var;
  EXPECT_TRUE(failed) << last_info();
  for (int i = 0; i < 20; i++) cell.tick();
  ASSERT_EQ(line_button_state[0], LINE_MODE_INIT) << "the line is not running " << last_info();
  EXPECT_EQ(robot_count(), placed) << "the robot keeps its count";
  initialise("Cartons_Brown");
  cell.tick(300000);  // "Record"
  EXPECT_EQ(booked_by_product(), (std::map<std::string, std::pair<int, int>>{{"Cartons_Brown", placed}}));
}

// The program closed and started again on the same installation while the
// robot goes on placing, then the controller restarted (keeping its memory,
// as a controller does): the day files and the History table give the
// controller's own count, each box once.
// Each life of the controller ends its job's run at the count the case
// waits for, and the next life places on from there, so that no step the
// case takes in between can be outrun however long it takes (a box every
// 60 ms: on a loaded machine the job had placed all its boxes before the
// controller was killed). The second life places its boxes while the
// program is away.
class CellProductionRestart : public CellProduction {
 protected:
  bool started_in_set_up() const override { return false; }
  std::vector<std::string> play() const override { return played_up_to(FIRST_RUN); }
  static std::vector<std::string> played_up_to(int boxes) {
    return {"--play", "0:0:0:0:60:" + std::to_string(boxes)};
  }
  bool placed(int n) {
    return cell.tick_paced_until([&] { return robot_count().first >= n; }, 30000);
  }
  // The controller started again with its memory, its job placing up to n.
  bool controller_again(int n) {
    cell.controller.kill_now();
    cell.play = played_up_to(n);
    return cell.start_controller();
  }
  static constexpr int TOTAL = 45, FIRST_RUN = TOTAL / 3, BEFORE_RESTART = 2 * TOTAL / 3;
};

TEST_F(CellProductionRestart, ProgramAndControllerRestartedWhileTheLineRunsCountEachBoxOnce) {
  fs::remove_all(cell.demo.root / "production");
  ASSERT_TRUE(run_as_a_process([this] {
    start_and_connect();
    run_line();
    EXPECT_TRUE(placed(FIRST_RUN)) << cell.robot_state();
    cell.tick(60000);  // "Poll_Robot"
    front->Close();
    Application->DestroyForms();
    return ::testing::Test::HasFailure() ? 1 : 0;
  })) << "the first run";
  const int while_away = robot_count().first;
  ASSERT_TRUE(controller_again(BEFORE_RESTART));

  start_and_connect();
  ASSERT_TRUE(placed(BEFORE_RESTART)) << cell.robot_state();
  cell.tick(60000);
  const int before_restart = robot_count().first;
  ASSERT_TRUE(controller_again(TOTAL));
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

// A backup and a restore of the store while the line runs, each a long
// copy on the window's thread (the restore's delete and the removal of the
// backup too) that holds the main loop's tick. Boxes read at the PLC and
// fed to the line meanwhile are echoed by the PLC's poll and reach the
// plant before the work ends; once the line runs, the robot's placing of
// them is told to the plant meanwhile too. Afterwards the plant has each
// box once and the day files hold what the robot placed.
class CellBackupWhileRunning : public CellProduction {
 protected:
  std::vector<std::string> play() const override { return {"--play", "0:0:0:0:500:" + std::to_string(PLAYED)}; }
  void prepare_copy() override {
    // Many small files in the store, which it does not load: each copy
    // takes a while.
    const fs::path archive = cell.demo.root / "APP_DATA" / "Archive";
    fs::create_directories(archive);
    for (int i = 0; i < 10000; i++) std::ofstream(archive / ("f" + std::to_string(i))) << i;
  }
  // Backups, restores of them and their removal, one after the other with
  // no tick between them, while the peers' side runs on a thread of its
  // own, until it is done; what failed, or "".
  std::string hold_with_backups(const std::function<void()>& peers_side, int* cycles) {
    const fs::path root = cell.demo.root / "backups";
    fs::create_directories(root);
    std::atomic<bool> done{false};
    std::thread peers([&] {
      peers_side();
      done = true;
    });
    std::string failed;
    *cycles = 0;
    while ((!done || *cycles == 0) && failed.empty()) {
      const std::string folder = backup_store(root.string(), "While Running", APP_DIRECTORY);
      if (folder.empty()) failed = "backup";
      else if (restore_folder(folder + "/APP_DATA", APP_DIRECTORY, true) != 0) failed = "restore";
      else if (delete_backup_named(root.string(), fs::path(folder).filename().string()) != 0) failed = "removal";
      ++*cycles;
    }
    peers.join();
    return failed;
  }
  // Waits on the peers' side until the condition holds; the milliseconds
  // it took, -1 when it did not within 15 s.
  static qint64 wait_for(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > 15000) return -1;
      poll(nullptr, 0, 20);
    }
    return t.elapsed();
  }
  std::vector<std::string> placed_barcodes() {
    std::vector<std::string> out;
    for (const Sub& sub : received_subs(cell.record, "TO_PALL")) out.push_back(sub.barcode);
    return out;
  }
  static constexpr int PLAYED = 4, PLANT_LINE = 13;
  static constexpr int LAST_TO_FEED = 143 + PLANT_LINE - 1, FEED_COUNT = 128 + PLANT_LINE - 1;
  static constexpr int FEED_ECHO = 270 + 2 * (PLANT_LINE - 1);
};

TEST_F(CellBackupWhileRunning, NoPlantBoxIsLostWhileABackupAndARestoreRun) {
  fs::remove_all(cell.demo.root / "production");
  // The boxes read at the PLC and fed to the line, each once its last was
  // echoed and told.
  std::vector<qint64> echoed(PLAYED, -1), scanned_in(PLAYED, -1), fed(PLAYED, -1);
  int cycles = 0;
  ASSERT_EQ(hold_with_backups([&] {
    for (int i = 0; i < PLAYED; i++) {
      const int id = 900 + i;
      const std::string barcode = "BOX_" + std::to_string(id);
      cell.scan_box(0, id, barcode, 1);
      echoed[i] = wait_for([&] { return cell.plc_register(20) == id; });
      scanned_in[i] = wait_for([&] { return scanned(cell.record, barcode) > 0; });
      cell.plc.ask("set " + std::to_string(LAST_TO_FEED) + " " + std::to_string(id), "OK");
      fed[i] = wait_for([&] { return cell.plc_register(FEED_ECHO) == id; });
    }
    cell.plc.ask("set " + std::to_string(FEED_COUNT) + " " + std::to_string(PLAYED), "OK");
  }, &cycles), "");
  for (int i = 0; i < PLAYED; i++) {
    EXPECT_GE(echoed[i], 0) << "box " << i << ": the PLC polled while the work held the tick";
    EXPECT_GE(scanned_in[i], 0) << "box " << i << ": told to the plant while the work held the tick";
    EXPECT_GE(fed[i], 0) << "box " << i << ": its feed echoed while the work held the tick";
  }
  EXPECT_TRUE(fs::exists(fs::path(APP_DIRECTORY) / "Archive" / "f9999")) << "the store restored whole";
  ASSERT_TRUE(cell.tick_until([] { return box_tracking.feed_box_count[PLANT_LINE - 1] == PLAYED; }, 400))
      << "the PLC's count of the boxes on the feed read";

  // The line running: the robot places the boxes while the work holds the
  // tick again; each is told to the plant with its barcode, and the pallet
  // number the robot builds goes back to its network inputs.
  run_line();
  const int before = robot_count().first;
  ASSERT_LT(before, PLAYED) << "the robot had placed every box before the work began";
  std::vector<std::string> told;
  ASSERT_EQ(hold_with_backups([&] {
    wait_for([&] { return robot_count().first == PLAYED && (told = placed_barcodes()).size() == static_cast<size_t>(PLAYED); });
  }, &cycles), "");
  EXPECT_EQ(robot_count().first, PLAYED) << cell.robot_state();
  std::vector<std::string> expected;
  for (int i = 0; i < PLAYED; i++) expected.push_back("BOX_" + std::to_string(900 + i));
  EXPECT_EQ(told, expected) << "told to the plant while the work held the tick";

  // Afterwards: each box once at the plant, what the robot placed in the
  // day files.
  for (int i = 0; i < 20; i++) cell.tick();
  EXPECT_EQ(placed_barcodes(), expected);
  for (int i = 0; i < PLAYED; i++) EXPECT_EQ(scanned(cell.record, expected[i]), 1) << i;
  std::string twice;
  EXPECT_TRUE(each_telegram_once(cell.record, &twice)) << twice;
  cell.tick(60000);  // "Poll_Robot", the line still on
  const std::pair<int, int> robot = robot_count();
  press_status_button();
  cell.tick(300000);  // "Record"
  EXPECT_EQ(day_files_count(), robot);
}

// A plant whose every confirmation comes behind 400 replies of another
// counter and the late confirmation of the telegram before: each telegram
// is still confirmed before its resend is due, so the plant records each
// once and keeps its connection, and every box reaches it.
class CellPlantFlood : public CellRun {
 protected:
  std::vector<std::string> plant_options() const override { return {"--flood", "400"}; }
};

TEST_F(CellPlantFlood, EachTelegramIsConfirmedOnceThoughItsReplyComesBehindAFlood) {
  constexpr int BOXES = 4;
  for (int i = 0; i < BOXES; i++) {
    const int id = 950 + i;
    cell.scan_box(0, id, "BOX_" + std::to_string(id), 1);
    ASSERT_TRUE(cell.tick_until([&] { return cell.plc_register(20) == id; }, 400)) << id;
  }
  auto all_confirmed = [&] {
    for (int i = 0; i < BOXES; i++)
      if (scanned(cell.record, "BOX_" + std::to_string(950 + i)) == 0) return false;
    return telegram_link.confirmed == static_cast<int>(recorded_telegrams(cell.record).size());
  };
  bool held = false;
  ticks_until(all_confirmed, 30000, &held);
  ASSERT_TRUE(held) << telegram_link.confirmed << " of " << recorded_telegrams(cell.record).size();
  std::string twice;
  EXPECT_TRUE(each_telegram_once(cell.record, &twice)) << "resent: " << twice;
  for (int i = 0; i < BOXES; i++) EXPECT_EQ(scanned(cell.record, "BOX_" + std::to_string(950 + i)), 1) << i;
  EXPECT_EQ(cell.plant.count_of("CLOSED"), 0) << "the plant kept its connection";
  EXPECT_TRUE(telegram_link.link_connected);
}

// A refused initialisation's timed message holds the tick that showed it
// for its seconds, asleep: boxes read at the PLC meanwhile are echoed by
// the PLC's poll and reach the plant while it is shown, each once, and the
// window's thread spends a small part of the time on it.
class CellRefusalWhileBoxesFlow : public CellRun {
 protected:
  // Cartons_White's pattern without layers: its initialisation is refused.
  void prepare_copy() override {
    const fs::path pattern = cell.demo.app() / "Pallettes" / "Cartons_Plain.txt";
    std::string text = file_text(pattern);
    empty_table(text, "Layers:");
    std::ofstream(pattern, std::ios::binary) << text;
  }
  void TearDown() override {
    line_refusal_seconds = 10.0;
    CellRun::TearDown();
  }
  static double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  }
};

TEST_F(CellRefusalWhileBoxesFlow, ABoxReadWhileTheMessageIsShownReachesThePlant) {
  constexpr int PLAYED = 2;
  line_refusal_seconds = 8.0;
  pall_test::choose_line_product(0, "Cartons_White");
  press_status_button();
  using steady = std::chrono::steady_clock;
  // The PLC's side: a box at a time, each until the PLC's echo and the
  // plant's telegram came (the moment each came).
  std::vector<steady::time_point> echoed(PLAYED), reached(PLAYED);
  std::thread plc_side([&] {
    for (int i = 0; i < PLAYED; i++) {
      const int id = 980 + i;
      const std::string barcode = "BOX_" + std::to_string(id);
      cell.scan_box(0, id, barcode, 1);
      QElapsedTimer t;
      t.start();
      // A box that did not come within the limit keeps no moment.
      while (t.elapsed() < 8000 && cell.plc_register(20) != id) poll(nullptr, 0, 20);
      if (cell.plc_register(20) == id) echoed[i] = steady::now();
      while (t.elapsed() < 8000 && scanned(cell.record, barcode) == 0) poll(nullptr, 0, 20);
      if (scanned(cell.record, barcode) > 0) reached[i] = steady::now();
    }
  });
  // The ticks until the refusal was told; the one that showed the message,
  // its time and the window thread's processor time in it.
  steady::time_point begun{}, ended{};
  double cpu_ms = 0;
  auto refused = [] {
    const std::vector<std::string> info = pall_test::info_texts();
    return std::any_of(info.begin(), info.end(),
                       [](const std::string& l) { return l.rfind("Invalid Pallet:Pattern Has No Layers", 0) == 0; });
  };
  for (int i = 0; i < 400 && (ended - begun < std::chrono::seconds(7) || !refused()); i++) {
    const steady::time_point at = steady::now();
    const double cpu = thread_cpu_ms();
    cell.tick();
    if (steady::now() - at > ended - begun) begun = at, ended = steady::now(), cpu_ms = thread_cpu_ms() - cpu;
  }
  plc_side.join();
  ASSERT_TRUE(refused()) << last_info();
  const double shown_ms = std::chrono::duration<double, std::milli>(ended - begun).count();
  ASSERT_GE(shown_ms, 7000) << "the message held its tick";
  EXPECT_LT(cpu_ms, 0.25 * shown_ms) << "processor time while the message was shown";
  for (int i = 0; i < PLAYED; i++) {
    EXPECT_TRUE(echoed[i] > begun && echoed[i] < ended) << "box " << i << ": echoed while the message was shown";
    EXPECT_TRUE(reached[i] > begun && reached[i] < ended) << "box " << i << ": told to the plant meanwhile";
  }
  for (int i = 0; i < 20; i++) cell.tick();
  for (int i = 0; i < PLAYED; i++) EXPECT_EQ(scanned(cell.record, "BOX_" + std::to_string(980 + i)), 1) << i;
  EXPECT_EQ(line_button_state[0], LINE_MODE_INIT) << "the line was not initialised";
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

// The line's panel on the Cell page while the robot places boxes on pallets
// of two layers: its meters show the boxes on the pallet, the layers done on
// it and the pallet's number, as the robot counts them; and the message of the
// line's start leaves the message line after its 10 seconds though the
// robot's counters are read meanwhile.
// The demo's robot is held while its job is written. Its release after the
// download goes unanswered (the answer comes after the link's time-out):
// the initialisation fails and says why on the message line, no job is
// started at the robot, and the line waits for another initialisation.
class CellHoldRelease : public CellRun {
 protected:
  std::vector<std::string> play() const override {
    return {"--play", "0:0:0:0:500", "--commands", "--delay-ms", "6500"};
  }
};

TEST_F(CellHoldRelease, AReleaseTheRobotDidNotAnswerFailsTheInitialisation) {
  ASSERT_NE(file_text(cell.demo.app() / "Robots" / "Robot_1.txt").find("Hold_Jobs_Write: Yes"), std::string::npos);
  pall_test::choose_line_product(0, "Cartons_Brown");
  ASSERT_EQ(line_button_state[0], LINE_MODE_INIT);
  ASSERT_EQ(cell.controller.ask("late HOLD 0", "LATE ARMED"), "LATE ARMED");
  press_status_button();
  const auto ended = [] {
    return line_button_state[0] == LINE_MODE_RUN || front->msg1->Caption.get().utf8().rfind("Failure", 0) == 0;
  };
  ASSERT_TRUE(cell.tick_until(ended, 200)) << last_info();
  for (int i = 0; i < 20; i++) cell.tick();
  EXPECT_EQ(line_button_state[0], LINE_MODE_INIT) << "the line is not ready to run";
  EXPECT_TRUE(front->msg1->Visible);
  EXPECT_EQ(front->msg1->Caption.get().utf8(), "Failure - Robot Refused:Hold Off");
  EXPECT_NE(cell.robot_job("KV0").find("//NAME KV0"), std::string::npos) << "the job went down";
  // A start puts the controller's cursor on the job's first line.
  const std::vector<std::string> cursor = cell.robot_state_lines("LINE ");
  EXPECT_EQ(std::count(cursor.begin(), cursor.end(), "LINE 1"), 0) << "no job was started";
}

class CellPanelCounts : public CellRun {
 protected:
  void prepare_copy() override {
    set_line(cell.demo.app() / "Products" / "Cartons_Brown.txt", "Layers:", "Layers: 2");
  }
  std::vector<std::string> play() const override { return {"--play", "0:0:0:0:500:" + std::to_string(BOXES)}; }
  // The controller's own D variable.
  int robot_d(int n) {
    const std::vector<std::string> l = cell.robot_state_lines("VAR 2 " + std::to_string(n) + " ");
    return l.empty() ? -1 : std::stoi(l[0].substr(l[0].rfind(' ') + 1));
  }
  // What the first line's meter of the function shows; -1 without one.
  static double meter_value(const char* function) {
    sLine_Column* c = line_column(0);
    for (int r = 0; c && r < c->meter_count; r++) {
      const char* f = bline_cell(graphics_row(GRAPHICS_FIELD_METERS, r), BUTTON_COL_FUNCTION);
      if (f && std::string(f) == function && c->meters[r] && c->meters[r]->widget()->isVisible())
        return c->meters[r]->Value;
    }
    return -1;
  }
  static constexpr int BOXES = 40;
};

TEST_F(CellPanelCounts, TheLinePanelShowsTheRobotsCountsAndTheStartsMessageGoes) {
  run_line();
  front->Atabs->ActivePageIndex = front_screens[0].page;
  const sPall_Plan* plan = line_pall_plan(0);
  ASSERT_NE(plan, nullptr);
  const int capacity = plan->total_boxes;
  ASSERT_GT(capacity, 0);
  ASSERT_LT(capacity, BOXES) << "the robot finishes a pallet";
  // Two readings apart: boxes on the pallet at the first, and at the second,
  // once the robot placed all its boxes, what it counted: the pallet's number,
  // the layers done on the pallet it builds and its boxes.
  double most_layers = 0;
  auto layers_seen = [&] { most_layers = std::max(most_layers, meter_value("Layers_Done")); };
  ASSERT_TRUE(cell.tick_paced_until([&] { return layers_seen(), meter_value("Boxs_On_Line") > 0; }, 20000));
  const double first_boxes = meter_value("Boxs_On_Line"), first_pallet = meter_value("Pallet");
  // Meanwhile a message shown goes after its 10 seconds, at the loop's
  // pace, though the robot's line counters are read every two seconds
  // meanwhile, as the robot watchdog reads them.
  flash_message("Opening Communication with Robot");
  ASSERT_TRUE(front->pan_4t->Visible);
  QElapsedTimer shown;
  shown.start();
  int reads = 0;
  bool went = false;
  ticks_until([&] {
    layers_seen();
    if (shown.elapsed() > 2000 * (reads + 1)) read_robot_line_counters(0), reads++;
    return !front->pan_4t->Visible;
  }, 20000, &went);
  // Each read used to start the 10 seconds again: the message stayed.
  EXPECT_TRUE(went) << to_text(front->msg1->Caption);
  EXPECT_GE(reads, 4) << shown.elapsed();
  ASSERT_TRUE(cell.tick_paced_until([&] {
    layers_seen();
    return robot_d(49) == BOXES && meter_value("Pallet") == robot_d(48) + 1 &&
           meter_value("Layers_Done") == robot_d(46) && meter_value("Boxs_On_Line") == robot_d(49) - capacity * robot_d(48);
  }, 40000)) << meter_value("Pallet") << " " << robot_d(48) << " / " << meter_value("Layers_Done") << " " << robot_d(46)
             << " / " << meter_value("Boxs_On_Line") << " " << robot_d(49);
  EXPECT_EQ(robot_d(48), BOXES / capacity);
  EXPECT_GE(most_layers, 1) << "a layer was finished and shown";
  EXPECT_TRUE(meter_value("Boxs_On_Line") != first_boxes || meter_value("Pallet") != first_pallet);
}

// The Modbus tab shows each register's two bytes as characters, low byte
// first, and a byte that is no printable character as an escape.
TEST_F(CellRun, TheModbusTabShowsControlBytesAsEscapes) {
  TAdvStringGrid* registers = show_mod_grid();
  ASSERT_NE(registers, nullptr);
  for (int i = 0; i < front->Atabs->PageCount(); i++)
    if (front->Atabs->Pages(i)->widget()->isAncestorOf(registers->widget())) front->Atabs->ActivePageIndex = i;
  auto shown = [&](int column, int r) { return registers->Cells[column][r + 1].operator String().utf8(); };
  // The grid is filled and marks the registers the program writes (its live
  // signal among them) before a free one is chosen.
  auto marks_writes = [&] {
    for (int r = 0; r + 1 < registers->RowCount; r++)
      if (shown(1, r).find('W') != std::string::npos) return true;
    return false;
  };
  ASSERT_GE(loop_ms_until([&] { return registers->RowCount > 10 && !shown(4, 0).empty() && marks_writes(); }, 3000), 0);
  // Registers the program only reads, each 0 so far.
  int first = -1;
  for (int r = 1; r + 5 < registers->RowCount - 1 && first < 0; r++) {
    bool free = true;
    for (int k = 0; k < 5; k++) free = free && shown(1, r + k).find('W') == std::string::npos && shown(4, r + k) == "0";
    if (free) first = r;
  }
  ASSERT_GE(first, 0);
  const struct {
    int value;
    const char* chars;
  } words[] = {{0x4101, "\\x01A"}, {0x0000, "\\0\\0"}, {0x4241, "AB"}, {0x7F20, " \\x7F"}, {0x00E9, "\\xE9\\0"}};
  for (size_t k = 0; k < std::size(words); k++)
    ASSERT_EQ(cell.plc.ask("set " + std::to_string(first + k) + " " + std::to_string(words[k].value), "OK"), "OK");
  ASSERT_GE(loop_ms_until([&] { return shown(4, first) == std::to_string(words[0].value); }, 3000), 0)
      << shown(4, first);
  for (size_t k = 0; k < std::size(words); k++) {
    EXPECT_EQ(shown(3, first + static_cast<int>(k)), words[k].chars) << first + k;
    EXPECT_EQ(shown(4, first + static_cast<int>(k)), std::to_string(words[k].value)) << first + k;
  }
}
