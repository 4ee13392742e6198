// The road of a palletising cell from start-up to counted pallets: the
// operator chooses a product in the first line's column of the front page
// and presses its initialise button; the line watchdog writes the frames,
// generates and downloads the job and starts it on the controller; the
// plant PLC's box events reach the plant's line-control system as
// telegrams, each once.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <poll.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <regex>
#include <set>

#include "app/palletising/line_monitor.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/product_selection.h"
#include "app/palletising/robot_monitor.h"
#include "app/pallet_design/pallet_plan.h"
#include "app/shell/operator_change.h"
#include "app/plant_io/box_tracking.h"
#include "app/plant_io/telegram_store.h"
#include "shared/ring_buffer.h"
#include "shared/stopwatch.h"
#include "tests/palletising/line_product_choice.h"
#include "tests/road/road_cell.h"

namespace {

using namespace road;

// The demo's product on the first line, one layer of 16 boxes a pallet (a
// setting of this copy): two pallets' worth of counting stays short.
constexpr const char* PRODUCT = "Cartons_Brown";
constexpr int PLACES = 16, LAYERS = 1, CAPACITY = PLACES * LAYERS;
// The first line's robot variables start at 0, its network slot is 0; with
// one robot it is plant line 13 (line + 16 - 3 x robots).
constexpr int PLANT_LINE = 13;
constexpr int LAST_TO_FEED = 143 + PLANT_LINE - 1, FEED_COUNT = 128 + PLANT_LINE - 1;
constexpr int FEED_ECHO = 270 + 2 * (PLANT_LINE - 1);
constexpr int BOXES = CAPACITY + 2;
// The controller's test speed: a box every 100 ms.
constexpr int BOX_MS = 100;

class CellRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    cell.play = play_args();
    cell.start_peers();
    set_line(cell.demo.app() / "Products" / "Cartons_Brown.txt", "Layers:",
             "Layers: " + std::to_string(LAYERS));
    // The robot's network outputs read every 2 s of the loop's clock (67
    // ticks), so that a read sees a few boxes, never a whole pallet's worth
    // (a count that went round to the same number shows no change).
    set_line(cell.demo.root / "APP_DATA" / "Applications" / "Demo_Pall.txt", "Scan_Net_Secs:",
             "Scan_Net_Secs: 2");
    if (started_in_set_up()) start();
  }
  // The plant link opens once a run; the next case's program opens its own.
  void TearDown() override { close_telegram_link(); }
  virtual bool started_in_set_up() const { return true; }
  void start() {
    cell.start_program();
    pall_test::attach_info_list();
  }
  static std::vector<std::string> play_args() {
    return {"--play", "0:0:" + std::to_string(PLACES) + ":" + std::to_string(LAYERS) + ":" + std::to_string(BOX_MS) + ":" +
                          std::to_string(BOXES)};
  }

  void choose(const char* product) { pall_test::choose_line_product(0, product); }
  void press_status_button() {
    ASSERT_NE(line_column(0)->buttons[0], nullptr);
    QTest::mouseClick(line_column(0)->buttons[0]->widget(), Qt::LeftButton);
  }
  static bool info_has(const std::string& start) {
    for (const std::string& l : pall_test::info_texts())
      if (l.rfind(start, 0) == 0) return true;
    return false;
  }
  // The peers connected by the start-up and the main loop.
  void connected() {
    ASSERT_TRUE(cell.tick_until([] { return robot_connected[0] == 1; })) << cell.robot_state();
    ASSERT_FALSE(cell.plc.wait_line("CONNECTED", 5000).empty());
    ASSERT_TRUE(cell.tick_until([] { return telegram_link.link_connected; }));
    ASSERT_FALSE(cell.plant.wait_line("CONNECTED").empty());
  }
  // Box i read at entry 1 for the line, then reported at the line's tip,
  // each seen by a poll of the PLC (its echoes written back).
  void box_to_line_tip(int i) {
    const int id = 500 + i;
    cell.scan_box(0, id, barcode(i), 1);
    ASSERT_TRUE(cell.tick_until([&] { return cell.plc_register(20) == id; }, 400)) << id;
    ASSERT_EQ(cell.plc.ask("set " + std::to_string(LAST_TO_FEED) + " " + std::to_string(id), "OK"), "OK");
    ASSERT_TRUE(cell.tick_until([&] { return cell.plc_register(FEED_ECHO) == id; }, 400)) << id;
    EXPECT_EQ(cell.plc_register(FEED_ECHO + 1), 1) << "found in transit";
  }
  static std::string barcode(int i) { return "7290000" + std::to_string(100000 + i); }
  // The sub-messages the plant received of a type, in order.
  std::vector<Sub> received(const std::string& type) {
    std::vector<Sub> out;
    for (const Telegram& t : recorded_telegrams(cell.record))
      for (const Sub& s : t.subs)
        if (s.type == type) out.push_back(s);
    return out;
  }
  // Initialises the first line from the front page; true on success.
  bool initialise() {
    choose(PRODUCT);
    if (line_button_state[0] != LINE_MODE_INIT) return false;
    press_status_button();
    return cell.tick_until([] {
      return info_has("Succesful_Completion") || info_has("Failure") || line_button_state[0] != LINE_MODE_INIT;
    });
  }
  // The barcodes of the sub-messages of a type, in order.
  std::vector<std::string> barcodes(const std::string& type) {
    std::vector<std::string> out;
    for (const Sub& s : received(type)) out.push_back(s.barcode);
    return out;
  }
  static std::vector<std::string> expected_barcodes(int first, int last) {
    std::vector<std::string> out;
    for (int i = first; i <= last; i++) out.push_back(barcode(i));
    return out;
  }
  // Runs the program as a process of its own, one that ends as the program
  // does; true when that run ended without a failure.
  static bool run_as_a_process(const std::function<int()>& run) {
    std::fflush(stdout);
    const pid_t program = fork();
    if (program == 0) _exit(run());
    int status = -1;
    return waitpid(program, &status, 0) == program && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  // Every telegram counter the plant recorded, each once.
  void each_telegram_once() {
    std::set<std::string> counters;
    for (const Telegram& t : recorded_telegrams(cell.record))
      EXPECT_TRUE(counters.insert(t.header.substr(8, 4)).second) << "sent twice: " << t.header;
  }

  RoadCell cell;
};

TEST_F(CellRoad, FromProductChoiceToCountedPallets) {
  connected();
  EXPECT_STREQ(operator_item.Name, "Operator") << "the set-up's user logged on at start";

  // The boxes come in before the line runs: each scanned, echoed and
  // reported at the line's tip; the PLC says how many wait on the feed.
  for (int i = 1; i <= BOXES; i++) box_to_line_tip(i);
  ASSERT_EQ(cell.plc.ask("set " + std::to_string(FEED_COUNT) + " " + std::to_string(BOXES), "OK"), "OK");
  ASSERT_TRUE(cell.tick_until([&] { return static_cast<int>(received("SCAN_IN").size()) == BOXES; }));

  ASSERT_TRUE(initialise());
  const sPall_Plan* plan = line_pall_plan(0);
  ASSERT_NE(plan, nullptr);
  ASSERT_EQ(plan->total_boxes, CAPACITY) << "the controller plays the line's own pallet";

  // The info window: each stage in order, and its result.
  const std::vector<std::string> stages = {"init_line", "Set_Teach", "Robot In Run Mode", "HOLD Robot",
                                           "Set_Flags", "Download_Frames", "Generate_Job", "DownLoad_Job",
                                           "Succesful_Completion", "Start Job"};
  const std::vector<std::string> info = pall_test::info_texts();
  size_t at = 0;
  for (const std::string& stage : stages) {
    while (at < info.size() && info[at].rfind(stage, 0) != 0) at++;
    ASSERT_LT(at, info.size()) << stage << " in order in\n" << ::testing::PrintToString(info);
  }
  for (const std::string& l : info) EXPECT_EQ(l.rfind("Failure", 0), std::string::npos) << l;
  EXPECT_EQ(line_button_state[0], LINE_MODE_RUN);

  // What the controller holds: the line's frames (each from its origin and
  // the points 200 mm along its x and y axes), its locations and variables,
  // as the demo's cell items give them for line 1 (variable block 0).
  struct Frame {
    int number;
    double x, y, z, rz;  // origin and turn about z, in degrees
  };
  const Frame frames[] = {{2, 200, 1400, 600, 90},  // the box conveyor In_1's frame
                          {4, 1200, -600, 200, 0},  // the paper conveyor's frame
                          {5, 1200, -600, 200, 0}};
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.number);
    const double c = std::cos(f.rz * M_PI / 180), s = std::sin(f.rz * M_PI / 180);
    const double points[3][2] = {{f.x, f.y}, {f.x + 200 * c, f.y + 200 * s}, {f.x - 200 * s, f.y + 200 * c}};
    std::string line = "FRAME " + std::to_string(f.number) + " ";
    char text[120];
    for (const auto& p : points) {
      std::snprintf(text, sizeof text, "%.2f,%.2f,%.2f,0.00,0.00,%.2f,0,", p[0], p[1], f.z, f.rz);
      line += text;
    }
    line += "0,0,0,0,0,0,0";
    EXPECT_EQ(cell.robot_state_lines("FRAME " + std::to_string(f.number) + " "), std::vector<std::string>{line});
  }
  const char* const variables[] = {
      "VAR 1 46 0",  // I base+46: layers since the initialisation
      "VAR 2 40 0",  // D base+40: the line is not active yet
      "VAR 2 42 1",  // D base+42: the product's layers (this copy's one layer)
      "VAR 4 15 1,1,-800.000,1200.000,700.000,180.000,0.000,0.000,0,0",  // the paper cycle's source
      "VAR 4 42 1,2,0.000,0.000,250.000,180.000,0.000,0.000,0,0",        // box pick, box frame
      "VAR 4 44 1,4,100.000,100.000,0.000,180.000,0.000,0.000,0,0",      // paper pick
      "VAR 4 45 1,5,100.000,100.000,0.000,180.000,0.000,0.000,0,0",
      "VAR 4 52 1,2,0.000,0.000,0.000,0.000,0.000,0.000,0,0",            // frame zeros
      "VAR 4 53 1,5,0.000,0.000,0.000,0.000,0.000,0.000,0,0"};
  for (const char* v : variables) {
    const std::string key = std::string(v).substr(0, std::string(v).find(' ', 6) + 1);
    EXPECT_EQ(cell.robot_state_lines(key), std::vector<std::string>{v});
  }
  char folder[TEXT_SIZE];
  make_run_time_info_dir(folder, 0);
  const std::string job = file_text(fs::path(folder) / "KV0.JBI");
  ASSERT_NE(job.find("//NAME KV0"), std::string::npos);
  EXPECT_EQ(cell.robot_job("KV0"), job) << "the job the controller holds, byte for byte";
  EXPECT_EQ(cell.robot_state_lines("LINE "), std::vector<std::string>{"LINE 1"}) << "the job started";
  EXPECT_EQ(cell.robot_state_lines("HOLD "), std::vector<std::string>{"HOLD 0"});
  // The status button now switches the line on.
  press_status_button();
  ASSERT_TRUE(cell.tick_until([] { return pall_work->lines[0].line_active == 1; }, 200));

  // The controller counts the boxes it places; the robot network read
  // brings them to box tracking, which reports each box and the pallet.
  // The cost of a tick while the line runs, less the ticks in which the
  // robot watchdog read the line counters (its prescribed 10 ms waits).
  // The ticks come at most one a millisecond, so that the network read sees
  // a few boxes at a time, as it does in a cell.
  std::vector<double> costs;
  QElapsedTimer counting;
  counting.start();
  while (counting.elapsed() < 60000 && static_cast<int>(received("TO_PALL").size()) < BOXES) {
    const int reads = robot_data_counter;
    const auto begin = std::chrono::steady_clock::now();
    cell.tick();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    if (robot_data_counter == reads) costs.push_back(ms);
    if (ms < 1) poll(nullptr, 0, 1);
  }
  ASSERT_EQ(static_cast<int>(received("TO_PALL").size()), BOXES);
  ASSERT_GT(costs.size(), 100u);
  std::sort(costs.begin(), costs.end());
  const double median = costs[costs.size() / 2], p99 = costs[costs.size() * 99 / 100];
  std::printf("tick cost with the line running: median %.3f ms, 99th percentile %.3f ms (%zu ticks)\n",
              median, p99, costs.size());
  RecordProperty("tick_median_ms", std::to_string(median));
  RecordProperty("tick_p99_ms", std::to_string(p99));
  EXPECT_LT(median, LOOP_INTERVAL_MS) << "a tick fits its interval";
  ASSERT_TRUE(cell.tick_until([&] { return received("PALL_FIN").size() == 1; }, 1000));

  // Each box reported once as scanned and once as placed, in order, with
  // its place on its pallet; the first pallet reported finished, full.
  const std::vector<Sub> scans = received("SCAN_IN"), placed = received("TO_PALL");
  for (int i = 1; i <= BOXES; i++) {
    SCOPED_TRACE(i);
    const Sub& s = scans[i - 1];
    EXPECT_EQ(s.barcode, barcode(i));
    EXPECT_EQ(s.line_in + s.line_out + s.capacity + s.so_far + s.pall_id, "0100    ");
    const Sub& t = placed[i - 1];
    const int pallet = (i - 1) / CAPACITY + 1, on_pallet = (i - 1) % CAPACITY + 1;
    EXPECT_EQ(t.barcode, barcode(i));
    EXPECT_EQ(t.line_in + t.line_out, "0101");
    EXPECT_EQ(std::stoi(t.capacity), CAPACITY);
    EXPECT_EQ(std::stoi(t.so_far), on_pallet);
    EXPECT_EQ(t.pall_id, "13" + std::string(4, '0') + std::to_string(pallet));
  }
  const Sub fin = received("PALL_FIN")[0];
  EXPECT_EQ(fin.line_in + fin.line_out + fin.barcode, "0001");
  EXPECT_EQ(std::stoi(fin.capacity), CAPACITY);
  EXPECT_EQ(std::stoi(fin.so_far), CAPACITY);
  EXPECT_EQ(fin.pall_id, "1300001");
  // Telegram counters run on from 1, each telegram recorded once.
  const std::vector<Telegram> telegrams = recorded_telegrams(cell.record);
  for (size_t i = 0; i < telegrams.size(); i++) {
    char header[40];
    std::snprintf(header, sizeof header, "HWOPQDAR%04dD WT%02d  ", static_cast<int>(i + 1),
                  static_cast<int>(telegrams[i].subs.size()));
    EXPECT_EQ(telegrams[i].header, header);
  }
  EXPECT_EQ(cell.plant.count_of("CLOSED"), 0);

  // The robot's counters, polled by "Poll_Robot", become the productivity
  // the line shows and a production record; "Record" writes the day file.
  ASSERT_TRUE(cell.tick_until([&] {
    return cell.robot_state_lines("VAR 2 49 ") == std::vector<std::string>{"VAR 2 49 " + std::to_string(BOXES)};
  }));
  EXPECT_EQ(cell.robot_state_lines("VAR 2 48 "), std::vector<std::string>{"VAR 2 48 1"});
  const fs::path production = cell.demo.root / "production";
  fs::remove_all(production);
  cell.tick(60000);
  EXPECT_EQ(line_productivity_value(0, "Palets"), 1);
  EXPECT_EQ(line_productivity_value(0, "Units"), BOXES);
  EXPECT_FALSE(fs::exists(production)) << "records wait for the Record task";
  cell.tick(300000);
  std::vector<fs::path> days;
  for (const auto& e : fs::directory_iterator(production)) days.push_back(e.path());
  ASSERT_EQ(days.size(), 1u);
  EXPECT_TRUE(std::regex_match(days[0].filename().string(), std::regex(R"(\d{5}\.DAY)"))) << days[0];
  // One flush with one record: the product, no category, the times, 18
  // boxes and 1 pallet, the keys line 0, source 0, 1.
  const std::string day = file_text(days[0]);
  EXPECT_TRUE(std::regex_match(day, std::regex(R"(\[\d+\.\d{6},1\]\[Cartons_Brown,\])"
                                               R"(\[ *\d+\.\d{5}, *\d+\.\d{5},18,1\]\[0,0,1,0,0,0,0,0,0,0\]\n)")))
      << day;
  EXPECT_EQ(file_text(cell.demo.root / "bin" / "Misc_Vars" / "Robot_Counters.txt"),
            "Robot_Line_Counters:0:1:18\nRobot_Line_Counters:1:0:0\n");
}

// The controller dies while the job is being downloaded: the info window
// shows the download failed, the line stays off and nothing reads as a
// success; with the controller back, a second initialise succeeds.
TEST_F(CellRoad, ControllerKilledDuringTheDownload) {
  connected();
  cell.controller.kill_now();
  cell.play = {"--fault", "die:job:2"};
  ASSERT_TRUE(cell.start_controller());
  ASSERT_TRUE(initialise());
  std::vector<std::string> info = pall_test::info_texts();
  const auto download = std::find_if(info.begin(), info.end(),
                                     [](const std::string& l) { return l.rfind("DownLoad_Job", 0) == 0; });
  ASSERT_NE(download, info.end()) << ::testing::PrintToString(info);
  EXPECT_TRUE(std::any_of(download, info.end(), [](const std::string& l) { return l.rfind("Failure", 0) == 0; }))
      << ::testing::PrintToString(info);
  for (const std::string& l : info) {
    EXPECT_NE(l.rfind("Succesful_Completion", 0), 0u) << l;
    EXPECT_NE(l.rfind("Start Job", 0), 0u) << l;
  }
  EXPECT_NE(line_button_state[0], LINE_MODE_RUN);
  EXPECT_EQ(pall_work->lines[0].line_active, 0);
  EXPECT_EQ(cell.robot_job("KV0"), "") << "no job reached the controller";

  // The controller back on its port with its memory: the next press works.
  cell.controller.kill_now();
  cell.play = {};
  ASSERT_TRUE(cell.start_controller());
  pall_test::attach_info_list();
  ASSERT_TRUE(initialise());
  ASSERT_TRUE(info_has("Succesful_Completion")) << ::testing::PrintToString(pall_test::info_texts());
  char folder[TEXT_SIZE];
  make_run_time_info_dir(folder, 0);
  EXPECT_EQ(cell.robot_job("KV0"), file_text(fs::path(folder) / "KV0.JBI"));
  EXPECT_EQ(line_button_state[0], LINE_MODE_RUN);
}

// The plant's system goes away in the middle of the run and comes back:
// what arose meanwhile is kept and sent after it reconnects, each box once.
TEST_F(CellRoad, PlantPeerDisconnectingKeepsTheTelegrams) {
  connected();
  for (int i = 1; i <= 3; i++) box_to_line_tip(i);
  ASSERT_TRUE(cell.tick_until([&] { return received("SCAN_IN").size() == 3; }));
  EXPECT_EQ(cell.plant.ask("drop", "DROPPED"), "DROPPED");
  for (int i = 4; i <= 8; i++) box_to_line_tip(i);
  for (int i = 0; i < 100; i++) cell.tick();
  EXPECT_EQ(barcodes("SCAN_IN"), expected_barcodes(1, 3)) << "nothing sent while the plant is away";
  cell.plant.tell("connect");
  ASSERT_FALSE(cell.plant.wait_line("CONNECTED").empty());
  ASSERT_TRUE(cell.tick_until([&] { return received("SCAN_IN").size() >= 8; }));
  for (int i = 0; i < 200; i++) cell.tick();
  EXPECT_EQ(barcodes("SCAN_IN"), expected_barcodes(1, 8));
  each_telegram_once();
}

// The PLC dies and comes back: its link icon falls to disconnected and
// rises again, and the polling resumes by itself (the events after the
// restart reach the plant).
TEST_F(CellRoad, PlcKilledAndRestartedResumesPolling) {
  connected();
  box_to_line_tip(1);
  ASSERT_NE(front->icon_plc_connect, nullptr);
  EXPECT_EQ(front->icon_plc_connect->Tag, 8) << "connected";
  // The library's clock stands still from here, and moves only as told.
  sys_time_ms();
  stopwatch(2);
  cell.plc.kill_now();
  ASSERT_TRUE(cell.tick_until([] { return front->icon_plc_connect->Tag == 9; }, 400));
  ASSERT_TRUE(cell.start_plc());
  for (int i = 0; i < 100; i++) cell.tick();
  EXPECT_EQ(front->icon_plc_connect->Tag, 9) << "no reopen before its time";
  for (int i = 0; i < 310; i++) stopwatch(3);
  ASSERT_TRUE(cell.tick_until([] { return front->icon_plc_connect->Tag == 8; }, 400));
  stopwatch(1);
  ASSERT_FALSE(cell.plc.wait_line("CONNECTED", 2000).empty());
  box_to_line_tip(2);
  ASSERT_TRUE(cell.tick_until([&] { return received("SCAN_IN").size() == 2; }));
  EXPECT_EQ(barcodes("SCAN_IN"), expected_barcodes(1, 2));
}

// Closing the main window runs the exit functions: the robot links are
// closed, box tracking writes its files, and the PLC is told the cell
// stops ("OK to Run" 0).
TEST_F(CellRoad, ClosingTheMainWindowRunsTheExitFunctions) {
  connected();
  box_to_line_tip(1);
  cell.scan_box(0, 777, "IN_TRANSIT_777", 1);
  ASSERT_TRUE(cell.tick_until([&] { return cell.plc_register(20) == 777; }, 400));
  EXPECT_EQ(cell.plc_register(0), 1) << "OK to Run";
  front->Close();
  Application->DestroyForms();
  EXPECT_EQ(robot_connected[0], 0);
  const fs::path misc = cell.demo.root / "bin" / "Misc_Vars";
  EXPECT_NE(file_text(misc / "Boxs_On_Line_Tip.txt").find("Box:12:501:" + barcode(1)), std::string::npos)
      << file_text(misc / "Boxs_On_Line_Tip.txt");
  EXPECT_EQ(file_text(misc / "Boxs_In_Transit.txt"), "Box:777:IN_TRANSIT_777:1:0\n");
  EXPECT_EQ(file_text(misc / "Durovazod_Line_Info.txt").rfind("Robot_Line_Info:0:", 0), 0u);
  EXPECT_EQ(cell.plc_register(0), 0) << "the PLC told the cell stops";
}

// The program's end as its peers see it: closing the main window runs the
// exit functions, which close the robot's link (the controller answers the
// closing handshake; a link over UDP closes no other way), and the
// program's end closes its links to the PLC and the plant. The program is a
// process of its own, as a program that ends; what the controller prints is
// read by the test alone.
class CellRoadExit : public CellRoad {
 protected:
  bool started_in_set_up() const override { return false; }
  int run_and_close() {
    start();
    connected();
    front->Close();
    Application->DestroyForms();
    EXPECT_EQ(robot_connected[0], 0);
    return ::testing::Test::HasFailure() ? 1 : 0;
  }
};

TEST_F(CellRoadExit, ThePeersSeeTheirLinksClose) {
  ASSERT_TRUE(run_as_a_process([this] { return run_and_close(); })) << "the program's run";
  EXPECT_FALSE(cell.controller.wait_line("CONNECTED").empty());
  EXPECT_FALSE(cell.controller.wait_line("CLOSED").empty()) << "the robot's link closed";
  EXPECT_EQ(cell.controller.count_of("CLOSED"), 1);
  EXPECT_FALSE(cell.plc.wait_line("CLOSED").empty()) << "the PLC's link closed";
  EXPECT_FALSE(cell.plant.wait_line("CLOSED").empty()) << "the plant's link closed";
  EXPECT_EQ(cell.plc_register(0), 0) << "the PLC was told the cell stopped";
}

// The program shut down in the middle of the run and started again on the
// same installation: the boxes at the line's tip and in transit and the
// line's pallet and box count come back, and every box reaches the plant
// once, before and after the restart. The first run is a process of its
// own, as a program that ends.
class CellRoadRestart : public CellRoad {
 protected:
  bool started_in_set_up() const override { return false; }
  static std::vector<std::string> counting(int boxes) {
    return {"--play", "0:0:" + std::to_string(PLACES) + ":" + std::to_string(LAYERS) + ":" + std::to_string(BOX_MS) + ":" +
                          std::to_string(boxes)};
  }
  int first_run() {
    start();
    connected();
    for (int i = 1; i <= 3; i++) box_to_line_tip(i);
    EXPECT_EQ(cell.plc.ask("set " + std::to_string(FEED_COUNT) + " 3", "OK"), "OK");
    cell.scan_box(0, 504, barcode(4), 1);
    EXPECT_TRUE(cell.tick_until([&] { return cell.plc_register(20) == 504; }, 400));
    EXPECT_TRUE(initialise());
    press_status_button();
    EXPECT_TRUE(cell.tick_paced_until([&] { return received("TO_PALL").size() == 2; }));
    EXPECT_TRUE(cell.tick_until([&] { return received("SCAN_IN").size() == 4; }));
    // Shut down once the plant confirmed what it received.
    EXPECT_TRUE(cell.tick_until([] { return telegram_link.ring_count == 0 && !telegram_store_exists(); }));
    front->Close();
    Application->DestroyForms();
    return ::testing::Test::HasFailure() ? 1 : 0;
  }
};

TEST_F(CellRoadRestart, ShutDownMidRunAndStartedAgain) {
  cell.controller.kill_now();
  cell.play = counting(2);
  ASSERT_TRUE(cell.start_controller());
  ASSERT_TRUE(run_as_a_process([this] { return first_run(); })) << "the first run";
  EXPECT_EQ(cell.plc_register(0), 0) << "the PLC was told the cell stopped";
  // The program ended: the plant and the PLC see their links close.
  EXPECT_FALSE(cell.plant.wait_line("CLOSED").empty());
  EXPECT_FALSE(cell.plc.wait_line("CLOSED").empty());

  // The robot places two more boxes once the program is back.
  cell.controller.kill_now();
  cell.play = counting(4);
  ASSERT_TRUE(cell.start_controller());
  start();
  connected();
  ASSERT_EQ(num_in_buffer(&box_tracking.waiting[PLANT_LINE - 1]), 1);
  EXPECT_STREQ(static_cast<const box_rec*>(position_in_buffer(&box_tracking.waiting[PLANT_LINE - 1], 0))->barcode,
               barcode(3).c_str());
  ASSERT_EQ(num_in_buffer(&box_tracking.in_transit), 1);
  EXPECT_STREQ(static_cast<const box_rec*>(position_in_buffer(&box_tracking.in_transit, 0))->barcode,
               barcode(4).c_str());
  EXPECT_EQ(box_tracking.line_pallet_number[0], 1);
  EXPECT_EQ(box_tracking.line_box_count[0], 2);
  // The box in transit reaches the tip, the robot places it and the one
  // before it.
  ASSERT_EQ(cell.plc.ask("set " + std::to_string(LAST_TO_FEED) + " 504", "OK"), "OK");
  ASSERT_TRUE(cell.tick_until([&] { return cell.plc_register(FEED_ECHO) == 504; }, 400));
  EXPECT_EQ(cell.plc_register(FEED_ECHO + 1), 1) << "found in transit after the restart";
  ASSERT_TRUE(cell.tick_paced_until([&] { return received("TO_PALL").size() >= 4; }));
  for (int i = 0; i < 100; i++) cell.tick();
  EXPECT_EQ(barcodes("SCAN_IN"), expected_barcodes(1, 4));
  EXPECT_EQ(barcodes("TO_PALL"), expected_barcodes(1, 4));
  const std::vector<Sub> placed = received("TO_PALL");
  for (int i = 0; i < 4; i++) EXPECT_EQ(std::stoi(placed[i].so_far), i + 1);
}

}  // namespace

