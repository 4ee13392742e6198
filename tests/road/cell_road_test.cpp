// The road of a palletising cell from start-up to counted pallets: the
// operator chooses a product in the first line's column of the front page
// and presses its initialise button; the line watchdog writes the frames,
// generates and downloads the job and starts it on the controller; the
// plant PLC's box events reach the plant's line-control system as
// telegrams, each once.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QTableWidget>
#include <QTimer>
#include <poll.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cmath>
#include <cstring>
#include <regex>
#include <set>

#include "app/palletising/cell_map.h"
#include "app/palletising/line_monitor.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/product_selection.h"
#include "app/palletising/robot_monitor.h"
#include "app/palletising/show_map_tab.h"
#include "app/robot/robot_guarded.h"
#include "app/pallet_design/pallet_plan.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/shell/dialogs.h"
#include "app/store/operator_change.h"
#include "app/plant_io/box_tracking.h"
#include "app/plant_io/ext_selection_link.h"
#include "app/plant_io/telegram_store.h"
#include "app/shell/basics.h"
#include "app/shell/trace.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "platform/vcl/screen_controls.h"
#include "shared/ring_buffer.h"
#include "shared/variables.h"
#include "shared/stopwatch.h"
#include "tests/palletising/line_product_choice.h"
#include "app/palletising/front_registry.h"
#include "app/screens/screens.h"
#include "app/shell/event_log.h"
#include "platform/win/com_devices.h"
#include "tests/plant_io/pty_peer.h"
#include "tests/shared/process_memory.h"
#include "tests/shared/sanitizer_build.h"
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
constexpr int PRODUCT_TEXT = 180 + 6 * (PLANT_LINE - 1);
constexpr int BOXES = CAPACITY + 2;
// The controller's test speed: a box every 100 ms.
constexpr int BOX_MS = 100;

class CellRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    cell.play = controller_play();
    cell.start_peers();
    set_line(cell.demo.app() / "Products" / "Cartons_Brown.txt", "Layers:",
             "Layers: " + std::to_string(LAYERS));
    // The robot's network outputs read every 2 s of the loop's clock (67
    // ticks), so that a read sees a few boxes, never a whole pallet's worth
    // (a count that went round to the same number shows no change).
    set_line(cell.demo.root / "APP_DATA" / "Applications" / "Demo_Pall.txt", "Scan_Net_Secs:",
             "Scan_Net_Secs: 2");
    // "Rev_Pall_Info" goes round the lines every 50 ms: (line + 1) + active x
    // 2^4 + the pattern's "PNum:" x 2^6.
    set_line(cell.demo.app() / "Devices" / "Sim_IO.txt", "U_State:", "U_State: <0,0.05,0><0,0,0><4,2,0>");
    if (started_in_set_up()) start();
  }
  // The plant link opens once a run; the next case's program opens its own.
  void TearDown() override { close_telegram_link(); }
  virtual bool started_in_set_up() const { return true; }
  virtual std::vector<std::string> controller_play() const { return play_args(); }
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
  // The peers connected by the start-up and the main loop. The plant's
  // system connects at its own pace (a process started with the cell, which
  // tries every 50 ms), so the main loop is ticked for the link only once it
  // says it is connected.
  void connected() {
    ASSERT_TRUE(cell.tick_until([] { return robot_connected[0] == 1; })) << cell.robot_state();
    ASSERT_FALSE(cell.plc.wait_line("CONNECTED", 5000).empty());
    ASSERT_FALSE(cell.plant.wait_line("CONNECTED").empty());
    ASSERT_TRUE(cell.tick_until([] { return telegram_link.link_connected; }));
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
      return info_has("Completed successfully") || info_has("Failure") || line_button_state[0] != LINE_MODE_INIT;
    });
  }
  // The peers connected, then the first line initialised from the front
  // page and switched on.
  void line_running() {
    connected();
    ASSERT_TRUE(initialise());
    press_status_button();
    ASSERT_TRUE(cell.tick_until([] { return pall_work->lines[0].line_active == 1; }, 200));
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
  // The one day file "Record" wrote: one flush with one record, the
  // product, no category, the times, 18 boxes and 1 pallet, the keys line 0,
  // source 0, 1; and the robot's counters as the poll took them.
  void expect_the_pallet_recorded_once() {
    std::vector<fs::path> days;
    for (const auto& e : fs::directory_iterator(cell.demo.root / "production")) days.push_back(e.path());
    ASSERT_EQ(days.size(), 1u);
    EXPECT_TRUE(std::regex_match(days[0].filename().string(), std::regex(R"(\d{5}\.DAY)"))) << days[0];
    const std::string day = file_text(days[0]);
    EXPECT_TRUE(std::regex_match(day, std::regex(R"(\[\d+\.\d{6},1\]\[Cartons_Brown,\])"
                                                 R"(\[ *\d+\.\d{5}, *\d+\.\d{5},18,1\]\[0,0,1,0,0,0,0,0,0,0\]\n)")))
        << day;
    EXPECT_EQ(file_text(cell.demo.root / "bin" / "Misc_Vars" / "Robot_Counters.txt"),
              "Robot_Line_Counters:0:1:18\nRobot_Line_Counters:1:0:0\n");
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

  EXPECT_EQ(cell.plc_register(5), 1) << "the pallet type: the pallet base's \"Pallet_Type_ID:\" in register 5 + line";

  // The info window: each stage in order, and its result.
  // The lines are the demo's English texts of the stages, not their tags.
  const std::vector<std::string> stages = {"Initialise line", "Set teach mode", "Robot In Run Mode", "HOLD Robot",
                                           "Set flags", "Download frames", "Generate job", "Download job",
                                           "Completed successfully", "Start Job"};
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
  // The running line's segment is in use: the PLC is given the line's
  // product and elevator, the product's first 7 characters and the
  // segment's first 5 (blanks: the demo does not ask for the source) in the
  // six registers of plant line 13.
  const std::string product_text = std::string(PRODUCT).substr(0, 7) + "     ";
  ASSERT_TRUE(cell.tick_until([&] { return cell.plc_register(PRODUCT_TEXT) != 0x2020; }, 400));
  for (int r = 0; r < 6; r++)
    EXPECT_EQ(cell.plc_register(PRODUCT_TEXT + r),
              static_cast<unsigned char>(product_text[2 * r]) + 256 * static_cast<unsigned char>(product_text[2 * r + 1]))
        << "register " << PRODUCT_TEXT + r;
  EXPECT_EQ(std::string(pall_line_dogs[0].product_display), product_text) << "the line's display text";
  // The line's status word carries its number, its active bit and its
  // pattern's number.
  sUser* pattern = get_item_by_name(GRP_PALLETTE, pall_line_dogs[0].pattern_name);
  ASSERT_NE(pattern, nullptr);
  const int pattern_number = atol_text(get_item_field_value(pattern, "PNum:", 0));
  ASSERT_GT(pattern_number, 0);
  EXPECT_TRUE(cell.tick_paced_until([&] {
    double v = 0;
    return get_variable("Rev_Pall_Info", 0, &v) == 0 && static_cast<int>(v) == 1 + 16 + 64 * pattern_number;
  }, 5000)) << "Rev_Pall_Info";
  // The cell map's label of the running line: its title, "active", its
  // product and pattern.
  bool labelled = false;
  for (TRChart* chart : cell_map_charts)
    for (int j = 1; chart && j <= TRChart::TEXT_LABELS; j++)
      if (chart->TextLabel(j).Visible &&
          chart->TextLabel(j).Caption.utf8().rfind(std::string("Line 1\nמופעל\n") + PRODUCT + "\n", 0) == 0)
        labelled = true;
  EXPECT_TRUE(labelled) << "the cell map labels the running line";
  // Its overview of the incoming lines ("Lines") titles each: the segment,
  // the camera that watches it and the line.
  std::set<std::string> titles;
  for (TRChart* chart : cell_map_charts)
    for (int i = 0; chart && i < chart->ItemCount(); i++)
      if (chart->ItemAt(i).kind == 3) titles.insert(String(chart->ItemAt(i).text.c_str()).utf8());
  // The demo runs in English, so the camera takes its English word.
  for (const char* title : {"Conveyor 1", "Camera 1", "Line 1"}) EXPECT_EQ(titles.count(title), 1u) << title;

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
    const int reads = robot_data_counter, lines_read = robot_lines_read;
    const auto begin = std::chrono::steady_clock::now();
    cell.tick();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    if (robot_data_counter == reads && robot_lines_read == lines_read) costs.push_back(ms);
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
  // The line's record holds what the robot counted: the second pallet with
  // its two boxes and its identity; the Show_Map tab shows them.
  EXPECT_EQ(pall_work->lines[0].pallet_count, 2);
  EXPECT_EQ(pall_work->lines[0].boxes_on_line, BOXES - CAPACITY);
  EXPECT_STREQ(pall_work->lines[0].pallet_id, "1300002");
  ASSERT_NE(show_map_screen.tab_sheet, nullptr);
  front->Atabs->ActivePageIndex = show_map_screen.tab_sheet->PageIndex();
  for (int i = 0; i < 3; i++) cell.tick(1000);
  ASSERT_GE(show_map_runs, 2) << "filled and refreshed";
  const auto* boxes = dynamic_cast<TNumLab*>(show_map_control(MAP_ROW_COUNTERS, 0));
  const auto* pallet = dynamic_cast<TNumLab*>(show_map_control(MAP_ROW_COUNTERS, 1));
  ASSERT_NE(boxes, nullptr);
  ASSERT_NE(pallet, nullptr);
  EXPECT_EQ(boxes->Value, BOXES - CAPACITY) << "Boxs_On_Line";
  EXPECT_EQ(pallet->Value, 2) << "Pallet";
  ASSERT_NE(show_map_control(MAP_ROW_INFOS, 1), nullptr);
  EXPECT_EQ(show_map_control(MAP_ROW_INFOS, 1)->Caption.get().utf8(), "1300002") << "Pallet_ID";
  front->Atabs->ActivePageIndex = 0;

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
  expect_the_pallet_recorded_once();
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
                                     [](const std::string& l) { return l.rfind("Download job", 0) == 0; });
  ASSERT_NE(download, info.end()) << ::testing::PrintToString(info);
  EXPECT_TRUE(std::any_of(download, info.end(), [](const std::string& l) { return l.rfind("Failure", 0) == 0; }))
      << ::testing::PrintToString(info);
  for (const std::string& l : info) {
    EXPECT_NE(l.rfind("Completed successfully", 0), 0u) << l;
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
  ASSERT_TRUE(info_has("Completed successfully")) << ::testing::PrintToString(pall_test::info_texts());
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
  // The PLC answers at once: the link is used again at the next poll,
  // within 2 s of the loop's clock.
  EXPECT_TRUE(cell.tick_until([] { return front->icon_plc_connect->Tag == 8; }, 2000 / LOOP_INTERVAL_MS + 2))
      << "reopened within 2 s";
  stopwatch(1);
  ASSERT_FALSE(cell.plc.wait_line("CONNECTED", 2000).empty());
  box_to_line_tip(2);
  ASSERT_TRUE(cell.tick_until([&] { return received("SCAN_IN").size() == 2; }));
  EXPECT_EQ(barcodes("SCAN_IN"), expected_barcodes(1, 2));
}

// The PLC comes up after the cell: once it is there it holds what the cell
// writes, the product and elevator texts of the demo's lines (blanks while
// no line runs) and "OK to Run" among them, though the cell wrote them into
// its image while the PLC was away.
class CellRoadPlcLater : public CellRoad {
 protected:
  bool started_in_set_up() const override { return false; }
};

TEST_F(CellRoadPlcLater, ThePlcStartedAfterTheCellGetsTheRegistersTheCellWrites) {
  cell.plc.kill_now();
  start();
  ASSERT_TRUE(cell.tick_until([] { return modbus_cycle >= 2; }));
  ASSERT_NE(front->icon_plc_connect, nullptr);
  EXPECT_EQ(front->icon_plc_connect->Tag, 9) << "polled while the PLC is away";
  ASSERT_TRUE(cell.start_plc());
  const int poll_ticks = modbus_poll_period() / LOOP_INTERVAL_MS + 2;
  ASSERT_TRUE(cell.tick_until([] { return front->icon_plc_connect->Tag == 8; }, 2 * poll_ticks)) << "reopened";
  const int lines = pall_lines_hooks.line_count ? pall_lines_hooks.line_count() : 0;
  ASSERT_GE(lines, 1);
  std::string held;
  const bool blanks = cell.tick_until([&] {
    held.clear();
    bool all = true;
    for (int r = PRODUCT_TEXT; r < PRODUCT_TEXT + 6 * lines; r++) {
      const int v = cell.plc_register(r);
      held += " " + std::to_string(v);
      all = all && v == 0x2020;
    }
    return all;
  }, 2 * poll_ticks);
  EXPECT_TRUE(blanks) << "registers " << PRODUCT_TEXT << " on:" << held;
  EXPECT_EQ(cell.plc_register(0), 1) << "OK to Run";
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

// The plant's product-selection system on a serial line (a socat pair) chooses
// the running line's next product: its telegram is taken, its "New Request"
// is in the event log and its code in the front page's grid; with the
// operator's external-selection switch on, the handing-over watchdog tells
// the line's robot, selects the product and downloads the line's job.
namespace {
// At each paint of the trace list: the texts its grid holds in the rows the
// shown lines fill (read from the table itself, as the paint draws them),
// and the texts of the ring's newest lines the boxes show.
struct Trace_Paints : QObject {
  QTableWidget* table = static_cast<QTableWidget*>(Win_Ongo->List->widget());
  std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> paints;
  Trace_Paints() { table->viewport()->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::Paint) return false;
    std::vector<std::string> ring;
    for (int i = num_in_buffer(&ongo_lines) - 1; i >= 0 && static_cast<int>(ring.size()) <= ONGO_MAX_SHOWN_ROW; --i) {
      const auto* line = static_cast<const sOngo_Line*>(position_in_buffer(&ongo_lines, i));
      if ((line->kind & ONGO_COM) && !Win_Ongo->Com->Checked) continue;
      if ((line->kind & ONGO_DEBUG) && !Win_Ongo->Debug->Checked) continue;
      ring.push_back(line->text);
    }
    std::vector<std::string> rows;
    for (size_t r = 0; r < ring.size(); ++r) {
      const QTableWidgetItem* it = table->item(static_cast<int>(r), 1);
      rows.push_back(it ? it->text().toStdString() : std::string());
    }
    paints.emplace_back(rows, ring);
    return false;
  }
};
}  // namespace

// The trace window shown at start: the lines of the robot watchdog's read
// of the counters are in its rows when it is painted after the read, and
// the paint draws the newest lines of the ring, newest first.
TEST_F(CellRoad, TheTraceWindowShowsTheCounterReadWhenItIsPainted) {
  ASSERT_NO_FATAL_FAILURE(line_running());
  ASSERT_NE(Win_Ongo, nullptr);
  ASSERT_TRUE(Win_Ongo->Visible);
  const double before = last_data_ms;
  ASSERT_TRUE(cell.tick_paced_until([&] { return last_data_ms != before; }, 15000)) << "no read of the counters";
  Trace_Paints watch;
  ASSERT_TRUE(cell.tick_paced_until([&] { return !watch.paints.empty(); }, ONGO_PAINT_MS + 3000))
      << "the trace list is not painted";
  const auto& [rows, ring] = watch.paints.front();
  EXPECT_EQ(rows, ring);
  for (const char* label : {"R LINE =0", "Palls Done =", "Places Done =", "Layers Done =", "State  ="})
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const std::string& t) { return t.rfind(label, 0) == 0; }))
        << label;
}

class CellRoadExternal : public CellRoad {
 protected:
  static constexpr int SELECTION_PORT = 44;
  bool started_in_set_up() const override { return false; }
  void SetUp() override {
    CellRoad::SetUp();
    ASSERT_TRUE(pair.ready());
    com_device_set(SELECTION_PORT, pair.a());
    set_line(cell.demo.app() / "One_Pall_Apps" / "Demo_Pall_App.txt", "External_Selection:",
             "External_Selection: Plant_Selection");
    cell.demo.write("external_selections/Plant_Selection.txt",
                    plant_test::Item("Plant_Selection")
                        .field("Title:", "Plant selection")
                        .field("Alarm_secs:", "0")
                        .field("Check_Len:", "2")
                        .field("code_len:", "20")
                        .field("Check_mode:", "Hex Sum")
                        .field("Serial:", "Selection_Line")
                        .done());
    cell.demo.write("Serials/Selection_Line.txt", plant_test::serial_item("Selection_Line", SELECTION_PORT));
    prepare();
    start();
  }
  // Changes of a case's own to the copy, before the program starts on it.
  virtual void prepare() {}
  void TearDown() override {
    close_external_selection_port();
    external_program_active = 0;
    com_device_set(SELECTION_PORT, nullptr);
  }
  // A product code as the selection system sends it: hex pairs, swapped two
  // by two; then the byte sum's last two hex digits and a carriage return.
  static std::string telegram(const std::string& code) {
    std::string field;
    const size_t pairs = (code.size() + 1) / 2 * 2;
    for (size_t m = 0; m < pairs; m++) {
      const size_t j = m % 2 == 0 ? m + 1 : m - 1;
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", j < code.size() ? static_cast<unsigned char>(code[j]) : 0);
      field += hex;
    }
    unsigned sum = 0;
    for (unsigned char c : field) sum += c;
    char check[4];
    std::snprintf(check, sizeof check, "%02X", sum & 0xFF);
    return field + check + "\r";
  }
  // The operator switches the external selection on.
  static void switch_external_selection_on() {
    TControl* on_off = external_panel_control(0);
    ASSERT_NE(on_off, nullptr);
    QTest::mouseClick(on_off->widget(), Qt::LeftButton);
    ASSERT_EQ(external_program_active, 1);
  }
  static TControl* external_panel_control(int row) {
    for (int i = 0; i < front_screen_count; i++) {
      const sFront_Screen& f = front_screens[i];
      if (f.area != 0 || f.area_external_panel < 0 || screens[f.page] == nullptr) continue;
      TControl** controls = screens[f.page]->panels[f.area_external_panel].row_controls[row];
      return controls ? controls[0] : nullptr;
    }
    return nullptr;
  }
  SerialPair pair;
  PtyPeer sender{pair.b()};
};

TEST_F(CellRoadExternal, ATelegramChoosesTheProductAndDownloadsTheLine) {
  connected();
  ASSERT_TRUE(ext_selection_link.port.open) << "the selection line is open";
  ASSERT_TRUE(initialise());
  press_status_button();
  ASSERT_TRUE(cell.tick_until([] { return pall_work->lines[0].line_active == 1; }, 200));
  ASSERT_STREQ(pall_line_dogs[0].product_name, PRODUCT);

  ASSERT_NO_FATAL_FAILURE(switch_external_selection_on());

  const char* const next = "Cartons_White";
  sender.send(telegram(next));
  ASSERT_TRUE(cell.tick_paced_until([] { return ext_selection_link.requests[0].is_new; }, 10000))
      << "the telegram was taken";
  EXPECT_TRUE(ext_selection_link.requests[0].valid);
  const std::string events = file_text(log_file_path(0));
  EXPECT_NE(events.find("New Request"), std::string::npos) << events;
  EXPECT_NE(events.find(next), std::string::npos);
  auto* grid = dynamic_cast<TStringGrid*>(external_panel_control(1));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->Cell(1, 1).utf8(), next) << "the grid shows the line's code";

  // The watchdog hands it over: the product is selected and the line's job
  // downloaded and started again, and the line runs on.
  ASSERT_TRUE(cell.tick_paced_until([] { return ext_selection_link.requests[0].downloaded; }, 40000))
      << "handed over";
  EXPECT_TRUE(ext_selection_link.requests[0].download_ok);
  EXPECT_STREQ(pall_line_dogs[0].product_name, next);
  EXPECT_TRUE(info_has("Download job"));
  EXPECT_TRUE(info_has("Completed successfully"));
  char folder[TEXT_SIZE];
  make_run_time_info_dir(folder, 0);
  EXPECT_EQ(cell.robot_job("KV0"), file_text(fs::path(folder) / "KV0.JBI")) << "the job generated again, on the robot";
  ASSERT_TRUE(cell.tick_until([] { return pall_work->lines[0].line_active == 1; }, 400)) << "the line runs on";
}

// The telegram's product has a pattern whose pick path the installation
// lacks: the line is switched off for the change, the product is chosen and
// its initialisation fails before anything goes to the robot. The line stays
// off, at the robot too, and waits for another initialisation: the robot
// would go on with the old product's job on the new product's boxes.
class CellRoadExternalRefused : public CellRoadExternal {
 protected:
  void prepare() override {
    const fs::path patterns = cell.demo.app() / "Pallettes";
    fs::copy_file(patterns / "Cartons_Plain.txt", patterns / "Cartons_Broken.txt");
    set_line(patterns / "Cartons_Broken.txt", "Name:", "Name:  Cartons_Broken");
    set_line(patterns / "Cartons_Broken.txt", "Pick_Path:", "Pick_Path: Path_Gone");
    set_line(cell.demo.app() / "Products" / "Cartons_White.txt", "Arrange:", "Arrange: Cartons_Broken");
  }
};

TEST_F(CellRoadExternalRefused, ALineWhoseInitialisationFailedIsNotSwitchedOnAgain) {
  ASSERT_NO_FATAL_FAILURE(line_running());
  ASSERT_NO_FATAL_FAILURE(switch_external_selection_on());

  sender.send(telegram("Cartons_White"));
  ASSERT_TRUE(cell.tick_paced_until([] { return ext_selection_link.requests[0].downloaded; }, 40000))
      << "handed over";
  EXPECT_FALSE(ext_selection_link.requests[0].download_ok);
  ASSERT_TRUE(cell.tick_until([] { return ext_selection_link.dog.step == 0; }, 50));
  for (int i = 0; i < 20; i++) cell.tick();
  EXPECT_EQ(pall_work->lines[0].line_active, 0);
  EXPECT_EQ(cell.robot_state_lines("VAR 2 40 "), std::vector<std::string>{"VAR 2 40 0"}) << "the line is off at the robot";
  EXPECT_EQ(line_button_state[0], LINE_MODE_INIT) << "the line waits for another initialisation";
}

// "Layers" asks how many layers the line's pallet takes, up to its
// pattern's; the main loop runs on while the question is open, and the
// external selection changes the line's product to one whose pattern has
// fewer layers. The answer, given for the product before, is not written:
// the robot's layer count stays the one the new product's initialisation
// gave it.
class CellRoadExternalLayers : public CellRoadExternal {
 protected:
  void prepare() override {
    const fs::path patterns = cell.demo.app() / "Pallettes";
    std::string text = file_text(patterns / "Cartons_Plain.txt");
    for (const char* row : {"3 | 1 | 0 | 0 | 0 | \n", "4 | 1 | 0 | 0 | 0 | \n"}) {
      const size_t at = text.find(row);
      ASSERT_NE(at, std::string::npos) << row;
      text.erase(at, std::strlen(row));
    }
    std::ofstream(patterns / "Cartons_Short.txt", std::ios::binary) << text;
    set_line(patterns / "Cartons_Short.txt", "Name:", "Name:  Cartons_Short");
    set_line(cell.demo.app() / "Products" / "Cartons_White.txt", "Arrange:", "Arrange: Cartons_Short");
  }
};

TEST_F(CellRoadExternalLayers, ALayersAnswerForTheProductBeforeAChangeIsNotWritten) {
  ASSERT_NO_FATAL_FAILURE(line_running());
  ASSERT_NO_FATAL_FAILURE(switch_external_selection_on());
  const int asked = table_row_count(item_slot(&pall_line_patterns[0], PAT_FIELD_LAYERS));
  sLine_Column* column = line_column(0);
  QTest::mouseClick(column->buttons[2]->widget(), Qt::LeftButton);
  ASSERT_EQ(to_text(column->buttons[0]->Caption), std::string("Layers")) << "the second page";
  int layers_after_change = -1;
  std::vector<std::string> counted_after_change;
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [&, poll] {
    if (dlog_number == nullptr || !dlog_number->Visible || dlog_number->ModalResult != mrNone) return;
    poll->stop();
    poll->deleteLater();
    sender.send(telegram("Cartons_White"));
    EXPECT_TRUE(cell.tick_paced_until([] { return ext_selection_link.requests[0].downloaded; }, 40000));
    EXPECT_TRUE(ext_selection_link.requests[0].download_ok);
    EXPECT_TRUE(cell.tick_until([] { return ext_selection_link.dog.step == 0; }, 50));
    layers_after_change = table_row_count(item_slot(&pall_line_patterns[0], PAT_FIELD_LAYERS));
    counted_after_change = cell.robot_state_lines("VAR 2 42 ");
    dlog_number->Edit->Text = String(std::to_string(asked).c_str());
    QTest::mouseClick(dlog_number->but_ok->widget(), Qt::LeftButton);
  });
  poll->start(20);
  QTest::mouseClick(column->buttons[0]->widget(), Qt::LeftButton);
  ASSERT_STREQ(pall_line_dogs[0].product_name, "Cartons_White");
  ASSERT_STREQ(pall_line_patterns[0].Name, "Cartons_Short");
  ASSERT_LT(layers_after_change, asked) << "the new pattern has fewer layers";
  EXPECT_EQ(counted_after_change, std::vector<std::string>{"VAR 2 42 " + std::to_string(layers_after_change)});
  cell.tick();
  EXPECT_EQ(cell.robot_state_lines("VAR 2 42 "), counted_after_change) << "the answer is not written";
  EXPECT_TRUE(info_has("How Many Levels")) << ::testing::PrintToString(pall_test::info_texts());
}

// The demo's second line set as the shadow slave of the first: the
// telegram's product for the first line is the second's too (its product,
// its pattern by the product's rule, its Selected.txt, its "Product" field
// on the Show_Map tab), so the initialisation that follows gives both
// lines' jobs the same pattern, as after the operator's choice on the
// front page that starts the case.
class CellRoadExternalShadow : public CellRoadExternal {
 protected:
  void prepare() override {
    set_line(cell.demo.app() / "One_Pall_Apps" / "Demo_Pall_App.txt", "Diversion:", "Diversion: Shadow");
    cell.demo.write("Pall_Switchs/Shadow.txt",
                    plant_test::Item("Shadow")
                        .table("Shadows", {"Slave_Li.", "Master_Li.", "Thing."}, {{"(1) Line_2", "(0) Line_1", "2, Product"}})
                        .done());
  }
  static std::string selected_choice(int line) {
    char path[TEXT_SIZE];
    make_selected_file_name(path, line);
    const std::string text = file_text(path);
    return text.substr(0, text.find('\r'));
  }
};

TEST_F(CellRoadExternalShadow, ATelegramsProductForTheMasterIsItsShadowSlavesToo) {
  ASSERT_NO_FATAL_FAILURE(line_running());
  ASSERT_TRUE(ext_selection_link.port.open) << "the selection line is open";
  ASSERT_STREQ(pall_switch_item.Name, "Shadow");
  // By the product's rule the second line runs the paper pattern.
  EXPECT_STREQ(pall_line_dogs[1].product_name, PRODUCT);
  EXPECT_STREQ(pall_line_dogs[1].pattern_name, "Cartons_Paper");
  ASSERT_NO_FATAL_FAILURE(switch_external_selection_on());

  const char* const next = "Cartons_White";
  sender.send(telegram(next));
  ASSERT_TRUE(cell.tick_paced_until([] { return ext_selection_link.requests[0].downloaded; }, 40000))
      << "handed over";
  EXPECT_TRUE(ext_selection_link.requests[0].download_ok);
  for (int line = 0; line < 2; line++) {
    SCOPED_TRACE(line + 1);
    EXPECT_STREQ(pall_line_dogs[line].product_name, next);
    EXPECT_STREQ(pall_line_dogs[line].pattern_name, "Cartons_Plain");
    EXPECT_STREQ(pall_line_patterns[line].Name, "Cartons_Plain") << "the working copy the job is made of";
    EXPECT_EQ(selected_choice(line), next);
  }
  ASSERT_NE(show_map_screen.tab_sheet, nullptr);
  front->Atabs->ActivePageIndex = show_map_screen.tab_sheet->PageIndex();
  // The tab's first run fills it, each later run shows the lines' fields.
  const int shown = std::max(show_map_runs + 1, 2);
  ASSERT_TRUE(cell.tick_until([shown] { return show_map_runs >= shown; }, 5, 1000)) << "the tab's task ran";
  // The demo's "Line_Information:" has two rows a line, "Product" first.
  ASSERT_NE(show_map_control(MAP_ROW_INFOS, 2), nullptr);
  EXPECT_EQ(show_map_control(MAP_ROW_INFOS, 2)->Caption.get().utf8(), next) << "the second line's product";
  front->Atabs->ActivePageIndex = 0;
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
  ASSERT_EQ(num_in_buffer(&box_tracking.boxs_in_transit), 1);
  EXPECT_STREQ(static_cast<const box_rec*>(position_in_buffer(&box_tracking.boxs_in_transit, 0))->barcode,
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

// The program killed (SIGKILL, as a crash or a power cut) in the middle of
// the run, after a clean exit before it, and started again on the same
// installation: the start finds box tracking as it was at the moment of the
// kill, not as the clean exit left it, so the plant hears of no box twice
// and of the pallet finished before the kill once.
class CellRoadCrash : public CellRoadRestart {
 protected:
  // The second run: the robot finishes pallet 1 (its boxes 3 to 16) and
  // places two boxes of pallet 2, box 5 is read; once the plant confirmed
  // everything the process kills itself. 1 when a check failed before.
  int killed_run() {
    start();
    connected();
    cell.scan_box(0, 505, barcode(5), 1);
    EXPECT_TRUE(cell.tick_until([&] { return cell.plc_register(20) == 505; }, 400));
    EXPECT_TRUE(cell.tick_paced_until([&] {
      return received("PALL_FIN").size() == 1 && box_tracking.line_pallet_number[0] == 2 &&
             box_tracking.line_box_count[0] == 2;
    }));
    EXPECT_TRUE(cell.tick_until([] { return telegram_link.ring_count == 0 && !telegram_store_exists(); }));
    if (::testing::Test::HasFailure()) return 1;
    std::fflush(stdout);
    raise(SIGKILL);
    return 1;
  }
};

TEST_F(CellRoadCrash, KilledMidRunAndStartedAgainTellsThePlantOfEachBoxOnce) {
  cell.controller.kill_now();
  cell.play = counting(2);
  ASSERT_TRUE(cell.start_controller());
  ASSERT_TRUE(run_as_a_process([this] { return first_run(); })) << "the first run, ended by its exit";
  cell.controller.kill_now();
  cell.play = counting(CAPACITY + 2);
  ASSERT_TRUE(cell.start_controller());
  ASSERT_EQ(run_in_a_process([this] { return killed_run(); }), -1) << "the second run killed (1: a check failed)";
  EXPECT_FALSE(cell.plant.wait_line("CLOSED").empty());

  start();
  connected();
  // Two reads of the robot counted and the PLC's registers read since the
  // start, and whatever they made the plant confirmed.
  ASSERT_TRUE(cell.tick_paced_until([] { return box_tracking.counted_mark[0] >= 2 && modbus_cycle >= 2; }));
  ASSERT_TRUE(cell.tick_until([] { return telegram_link.ring_count == 0 && !telegram_store_exists(); }));
  EXPECT_EQ(box_tracking.line_pallet_number[0], 2);
  EXPECT_EQ(box_tracking.line_box_count[0], 2);
  EXPECT_EQ(received("PALL_FIN").size(), 1u) << "pallet 1 finished once";
  EXPECT_EQ(barcodes("SCAN_IN"), expected_barcodes(1, 5));
  const std::vector<std::string> placed = barcodes("TO_PALL");
  EXPECT_EQ(std::set<std::string>(placed.begin(), placed.end()).size(), placed.size()) << "a box placed twice";
  // Boxes 1 and 2 placed in the first run, box 3 (waiting at the tip) in
  // the second; the rest of pallet 1 and pallet 2 got no box that waited.
  EXPECT_EQ(placed, expected_barcodes(1, 3));
  each_telegram_once();
}

// The program killed (SIGKILL, as a crash or a power cut) after the robot
// poll took the line's counters and before "Record" wrote what it counted:
// the next start writes the pallet and its boxes to the day file once, and
// its own poll of the robot counts none of them again.
class CellRoadPollCrash : public CellRoad {
 protected:
  bool started_in_set_up() const override { return false; }
  fs::path production() const { return cell.demo.root / "production"; }
  int polled_run() {
    start();
    line_running();
    EXPECT_TRUE(cell.tick_paced_until([&] {
      return cell.robot_state_lines("VAR 2 49 ") == std::vector<std::string>{"VAR 2 49 " + std::to_string(BOXES)};
    }, 60000));
    cell.tick(60000);
    EXPECT_EQ(line_productivity_value(0, "Units"), BOXES) << "the poll ran";
    EXPECT_EQ(file_text(cell.demo.root / "bin" / "Misc_Vars" / "Robot_Counters.txt"),
              "Robot_Line_Counters:0:1:18\nRobot_Line_Counters:1:0:0\n");
    EXPECT_FALSE(fs::exists(production())) << "the records wait for the Record task";
    if (::testing::Test::HasFailure()) return 1;
    std::fflush(stdout);
    raise(SIGKILL);
    return 1;
  }
};

TEST_F(CellRoadPollCrash, ThePolledBoxesAreWrittenOnceAfterTheRestart) {
  fs::remove_all(production());
  ASSERT_EQ(run_in_a_process([this] { return polled_run(); }), -1) << "the run killed (1: a check failed)";
  start();
  connected();
  cell.tick(60000);
  cell.tick(300000);
  expect_the_pallet_recorded_once();
}

}  // namespace


// A number from the environment, or the default.
double setting(const char* name, double otherwise) {
  const char* v = std::getenv(name);
  return v ? std::atof(v) : otherwise;
}

// The CPU time of the calling thread, in ms.
double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

// A line that runs for a shift and more, on the program's own clock: the
// main loop's ticks move the stepped clock by their interval (the robot
// watchdog's 10 ms waits move it too, without waiting), and a box is
// counted on the controller every 2 s of that clock, as the running job
// counts it, through the robot link between ticks. Eight hours take
// seconds. The memory it holds stays where it was after the first hour, and
// the robot watchdog's read ticks cost at the end what they cost at the
// start (the info window gets a line at every read).
class CellSoak : public CellRoad {
 protected:
  static constexpr int TICK_MS = 5000;
  bool started_in_set_up() const override { return false; }
  void SetUp() override {
    CellRoad::SetUp();
    set_line(cell.demo.root / "APP_DATA" / "Applications" / "Demo_Pall.txt", "Monitor_Times:",
             "Monitor_Times: 30");
    start();
  }
  std::vector<std::string> controller_play() const override { return {}; }
  void TearDown() override { sys_clock_stepped(false); }
  static double held_mb() { return static_cast<double>(held_bytes()) / (1024.0 * 1024.0); }
  // Boxes placed, as the controller's play counts them for line 1.
  void count_boxes(int n) {
    const int pallets_before = boxes / CAPACITY;
    boxes += n;
    const int on_pallet = (boxes - 1) % CAPACITY + 1;
    sPass_To_Dll* table = &robot_driver_table;
    ASSERT_EQ(robot_write_d(table, 0, 49, boxes), 0);
    ASSERT_EQ(robot_write_d(table, 0, 47, on_pallet % PLACES), 0);
    ASSERT_EQ(robot_write_d(table, 0, 46, on_pallet / PLACES), 0);
    if (boxes / CAPACITY != pallets_before) {
      ASSERT_EQ(robot_write_d(table, 0, 48, boxes / CAPACITY), 0);
    }
  }
  // A process of its own that sends back every frame it gets on 127.0.0.1.
  struct Echo {
    int fd = -1;
    pid_t pid = -1;
    bool start(const cpu_set_t& cpu) {
      sockaddr_in at{};
      at.sin_family = AF_INET;
      at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      const int theirs = socket(AF_INET, SOCK_DGRAM, 0);
      socklen_t size = sizeof at;
      if (theirs < 0 || bind(theirs, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
          getsockname(theirs, reinterpret_cast<sockaddr*>(&at), &size) != 0)
        return false;
      fd = socket(AF_INET, SOCK_DGRAM, 0);
      if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return false;
      pid = fork();
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        char frame[256];
        for (;;) {
          sockaddr_in from{};
          socklen_t from_size = sizeof from;
          const ssize_t n = recvfrom(theirs, frame, sizeof frame, 0, reinterpret_cast<sockaddr*>(&from), &from_size);
          if (n > 0) sendto(theirs, frame, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), from_size);
        }
      }
      close(theirs);
      return pid > 0 && sched_setaffinity(pid, sizeof cpu, &cpu) == 0;
    }
    // Frames there and back, each awaited as the link awaits an answer.
    bool round_trips(int n) const {
      char frame[48] = {};
      for (int i = 0; i < n; i++) {
        pollfd answer{fd, POLLIN, 0};
        if (send(fd, frame, sizeof frame, 0) != sizeof frame || poll(&answer, 1, 1000) != 1 ||
            recv(fd, frame, sizeof frame, 0) != sizeof frame)
          return false;
      }
      return true;
    }
    ~Echo() {
      if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
      if (fd >= 0) close(fd);
    }
  };
  // A fixed piece of work of a read's kind, timed beside each read, in ms of
  // the thread's CPU: as many frames there and back to a process of its own
  // as a read exchanges with the controller (most of a read's CPU is the
  // kernel's delivery of its frames), strings made and sorted and a walk
  // through memory larger than a core's cache. Other processes on the
  // machine (a second test program, its memory traffic, whether a frame's
  // peer had to be woken on another core) slow it as they slow the read, so
  // a read's CPU over this one's is the read's own cost, whatever else ran
  // in that hour.
  static double reference_work_ms(const Echo& echo) {
    static std::vector<unsigned char> far(4u << 20);
    static volatile size_t sink = 0;
    const double cpu = thread_cpu_ms();
    if (!echo.round_trips(80)) return 0;
    std::vector<std::string> texts;
    texts.reserve(1500);
    char text[64];
    for (int i = 0; i < 1500; i++) {
      std::snprintf(text, sizeof text, "%04d line %07d", i * 7919 % 1501, i);
      texts.emplace_back(text);
    }
    std::sort(texts.begin(), texts.end());
    size_t sum = texts.front().size();
    for (size_t i = 0; i < far.size(); i += 64) sum += ++far[i];
    sink = sink + sum;
    return thread_cpu_ms() - cpu;
  }
  // The tenth percentile: a busy machine only adds to a tick's CPU, so the
  // cheapest reads show the tick's own work.
  static double low(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 10];
  }
  // The shift and its checks; the read tick's cost is told by
  // read_tick_flat.
  void run_soak();
  // The soak's run in a process of its own: 0 when every check held, 2 when
  // all but the read tick's cost did, 1 otherwise.
  int soak_run() {
    return run_in_a_process([this] {
      run_soak();
      return ::testing::Test::HasFailure() ? 1 : read_tick_flat ? 0 : 2;
    });
  }
  // The cell and its peers made anew, as the next case finds them.
  void start_again() {
    TearDown();
    cell.~RoadCell();
    new (&cell) RoadCell();
    boxes = 0;
    SetUp();
  }
  int boxes = 0;
  bool read_tick_flat = false;
};

void CellSoak::run_soak() {
  const double hours = setting("DUROVAZOD_SOAK_HOURS", 8);
  ASSERT_NO_FATAL_FAILURE(line_running());

  // The trace window closed by its button, as the memory grew with it
  // closed too; the loop's clock moves 5 s a tick, the watchdog reads the
  // counters every 30 s ("Monitor_Times:" of this copy).
  front->ToolButton3Click(front->ToolButton3);
  ASSERT_EQ(ongo_trace_on, 0);
  // The window thread and the controller share one core for the run: a
  // read's frames then hand over on that core, and its CPU does not depend
  // on whether the kernel had to wake another core for each frame (most of
  // a read's CPU is the kernel's delivery of the frames).
  cpu_set_t one{};
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  ASSERT_EQ(sched_setaffinity(cell.controller.pid(), sizeof one, &one), 0);
  Echo echo;
  ASSERT_TRUE(echo.start(one));
  sys_clock_stepped(true);
  constexpr double HOUR_MS = 3600000.0, BOX_EVERY_MS = 2000, COUNT_EVERY_MS = 30000;
  const double start = sys_time_ms();
  double next_box = start + BOX_EVERY_MS;
  double rss_after_first_hour = -1, rss_most_since = 0;
  // The CPU of each tick in which the watchdog read the counters, per hour,
  // and the same over the fixed work timed after it.
  std::vector<std::vector<double>> read_ticks(static_cast<size_t>(std::ceil(hours)) + 1);
  std::vector<std::vector<double>> read_ratios(read_ticks.size());
  const size_t info_lines_seen_first = pall_test::info_texts().size();
  QElapsedTimer real;
  real.start();
  for (;;) {
    const double now = sys_time_ms() - start;
    if (now >= hours * HOUR_MS) break;
    // The boxes placed since the last count, written as the controller
    // counts them (its memory holds the last count of each), every 30 s
    // of the clock: the watchdog reads them no more often.
    if (sys_time_ms() >= next_box + COUNT_EVERY_MS) {
      int placed = 0;
      for (; sys_time_ms() >= next_box; next_box += BOX_EVERY_MS) placed++;
      count_boxes(placed);
    }
    const double read_before = last_data_ms;
    sys_clock_step(TICK_MS);
    const double cpu = thread_cpu_ms();
    cell.tick(TICK_MS);
    const double spent = thread_cpu_ms() - cpu;
    if (last_data_ms != read_before) {
      const size_t hour = static_cast<size_t>(now / HOUR_MS);
      read_ticks[hour].push_back(spent);
      const double reference = reference_work_ms(echo);
      ASSERT_GT(reference, 0) << "the fixed work's frames came back";
      read_ratios[hour].push_back(spent / reference);
    }
    if (now >= HOUR_MS) {
      const double rss = held_mb();
      if (rss_after_first_hour < 0) rss_after_first_hour = rss;
      rss_most_since = std::max(rss_most_since, rss);
    }
  }
  // The info list has its 2,000 lines after some 50 minutes; from then on
  // every line added drops the oldest, a step in the read tick's cost of a
  // few per cent. A sanitizer build makes that step some 30 %: there the
  // cost is compared from the second hour, once the list is full, as the
  // memory is. Here the first hour holds the list at every length, so a
  // cost that grows with the list's lines shows too.
  const size_t last_hour = std::max<size_t>(static_cast<size_t>(std::ceil(hours)), 1) - 1;
  const size_t base_hour = built_with_asan ? std::min<size_t>(1, last_hour) : 0;
  const double first = low(read_ratios[base_hour]), last = low(read_ratios[last_hour]);
  std::printf("%.1f h of the loop's clock in %.1f s: %d boxes, %zu reads in the first hour (tenth percentile %.3f ms CPU, "
              "%.3f times the fixed work), %zu in the last (%.3f ms, %.3f times); held %.1f MB after the first hour, "
              "at most %.1f MB since, %zu info lines shown\n",
              hours, real.elapsed() / 1000.0, boxes, read_ticks.front().size(), low(read_ticks.front()),
              low(read_ratios.front()), read_ticks[last_hour].size(), low(read_ticks[last_hour]), last,
              rss_after_first_hour, rss_most_since, pall_test::info_texts().size());
  if (base_hour > 0)
    std::printf("compared from hour %zu: %.3f ms, %.3f times\n", base_hour + 1, low(read_ticks[base_hour]), first);
  EXPECT_GE(read_ticks.front().size(), 100u) << "a read every 30 s";
  EXPECT_EQ(line_productivity_value(0, "Units") >= 0, true);
  EXPECT_LE(rss_most_since - rss_after_first_hour, 5.0);
  read_tick_flat = last <= first * 1.2;
  if (!read_tick_flat) std::printf("the read tick's cost moved by more than a fifth (%.3f of %.3f)\n", last, first);
  EXPECT_GE(pall_test::info_texts().size(), info_lines_seen_first);
  EXPECT_LE(static_cast<int>(pall_test::info_texts().size()), THTMListBox::MAX_LINES);
  // The controller holds what was counted; the next read brings it.
  const double read_before = last_data_ms;
  for (int i = 0; i < 10 && last_data_ms == read_before; i++) {
    sys_clock_step(TICK_MS);
    cell.tick(TICK_MS);
  }
  EXPECT_EQ(cell.robot_state_lines("VAR 2 49 "), std::vector<std::string>{"VAR 2 49 " + std::to_string(boxes)});
  EXPECT_EQ(pall_work->lines[0].pallets_done, boxes / CAPACITY);
}

// The soak runs in a process of its own: the hours it steps the library's
// clock by stay with that process, and the next start in this one finds
// the clock as a program's start does.
//
// A machine whose other work changes between the two hours compared can
// move the read tick's cost in one run (see the fixed work above); a
// cost that grows with the hours grows in every run, so a shift whose only
// fault was that cost is run once more, on a cell started anew, before the
// check fails.
TEST_F(CellSoak, EightHoursOfARunningLineKeepMemoryAndTheReadTickFlat) {
  int status = soak_run();
  if (status == 2) {
    std::printf("the shift once more, on a cell started anew\n");
    ASSERT_NO_FATAL_FAILURE(start_again());
    status = soak_run();
  }
  EXPECT_NE(status, 2) << "the read tick costs the same after hours, in two runs";
  EXPECT_EQ(status, 0) << "the soak's run";
}

// The tick cost of the running demo cell, run by hand (it takes the minutes
// it measures):
//   DUROVAZOD_TICK_MINUTES=20 road_tests --gtest_also_run_disabled_tests --gtest_filter='CellTicks.*'
// The demo as run-demo starts it: its three peers, online, the trace
// window shown, the controller counting a box every 2 s of the first
// line's job (16 places, 4 layers), the robot watchdog reading the counters
// every 5 s. The line is initialised and switched on, then every tick of
// the 30 ms loop is timed, the robot watchdog's read ticks with them, and
// each minute's median, 99th percentile and maximum are printed; the read
// ticks (a line each) are also given less the 10 ms waits they must make.
class CellTicks : public CellRoad {
 protected:
  std::vector<std::string> controller_play() const override { return {"--play", "0:0:16:4:2000"}; }
  bool started_in_set_up() const override { return false; }
  void SetUp() override {
    cell.play = controller_play();
    cell.start_peers();
    start();
  }
  static double at(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
  }
};

TEST_F(CellTicks, DISABLED_EveryTickOfTheRunningDemoCellPerMinute) {
  const double minutes = setting("DUROVAZOD_TICK_MINUTES", 20);
  ASSERT_NO_FATAL_FAILURE(line_running());
  // The waits a read tick must make: five of 10 ms, for the one line it
  // reads.
  const double waits_ms = 50.0;
  // Every tick is this loop's own, and timed: the main window's timer,
  // left running, would tick inside the event passes between them.
  front->Timer1->Enabled = false;
  std::printf("minute  ticks  median_ms  p99_ms  max_ms  reads  read_median_ms  read_max_ms  beyond_waits_ms  read_cpu_ms\n");
  std::vector<double> beyond_all;
  QElapsedTimer run;
  run.start();
  auto next = std::chrono::steady_clock::now();
  for (int minute = 1; run.elapsed() < minutes * 60000.0; minute++) {
    std::vector<double> ticks, reads, read_cpu;
    const qint64 end = static_cast<qint64>(std::min(minute * 60000.0, minutes * 60000.0));
    while (run.elapsed() < end) {
      const int32_t before = robot_lines_read;
      const double cpu = thread_cpu_ms();
      const auto begin = std::chrono::steady_clock::now();
      cell.tick();
      const auto done = std::chrono::steady_clock::now();
      const double ms = std::chrono::duration<double, std::milli>(done - begin).count();
      ticks.push_back(ms);
      if (robot_lines_read != before) {
        reads.push_back(ms);
        read_cpu.push_back(thread_cpu_ms() - cpu);
        beyond_all.push_back(ms - waits_ms);
      }
      // The loop's 30 ms from the start of the last tick, as the timer gives it.
      next += std::chrono::milliseconds(LOOP_INTERVAL_MS);
      if (next < done) next = done;
      while (std::chrono::steady_clock::now() < next) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const auto left = next - std::chrono::steady_clock::now();
        if (left > std::chrono::milliseconds(1)) poll(nullptr, 0, 1);
      }
    }
    std::printf("%6d %6zu %10.3f %7.3f %7.1f %6zu %15.1f %12.1f %16.1f %12.1f\n", minute, ticks.size(), at(ticks, 0.5),
                at(ticks, 0.99), at(ticks, 1.0), reads.size(), at(reads, 0.5), at(reads, 1.0),
                at(reads, 0.5) - waits_ms, at(read_cpu, 0.5));
    std::fflush(stdout);
  }
  ASSERT_FALSE(beyond_all.empty());
  RecordProperty("read_tick_beyond_waits_median_ms", std::to_string(at(beyond_all, 0.5)));
  EXPECT_LT(at(beyond_all, 0.5), 10.0) << "a read tick's own cost, beyond its waits";
  EXPECT_GT(pall_work->lines[0].places_done + pall_work->lines[0].layers_done, 0) << "the controller counted";
}
