// Box tracking on a register image of the plant PLC: a box followed from
// its scan to a pallet, the events that must not become sub-messages, the
// count across a new pallet, and the rings kept across a restart in the
// Misc_Vars files. What goes to the plant is read back from the disk store,
// where every closed telegram goes first.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/plant_io/box_tracking.h"
#include "app/plant_io/io_polling.h"
#include "app/plant_io/modbus_links.h"
#include "app/plant_io/plc_exchange.h"
#include "app/plant_io/telegram_link.h"
#include "app/plant_io/telegram_logs.h"
#include "app/robot/robot_cell_items.h"
#include "shared/folders.h"
#include "shared/text_utils.h"
#include "tests/plant_io/plc_device.h"

namespace fs = std::filesystem;

namespace {

// The robot of the palletising lines: network outputs as the robot network
// task last read them.
uint8_t robot_bytes[64];
int robot_reads = 0;
int pallet_sent = -1;
std::string identity_shown;

int two_lines() { return 2; }

struct Sub {
  std::string type, barcode, pall_id;
  int line_in, line_out, capacity, sofar;
};

std::string field(const char* slot, int offset, int width) {
  std::string s(slot + offset, width);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

class BoxTracking : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("box_tracking_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "work");
    str_set(WORKING_DIRECTORY, (root / "work").c_str(), TEXT_SIZE);
    telegram_store = telegram_store_state{};
    open_telegram_store();
    reset_box_tracking();
    ASSERT_NE(fresh_plc_device(300).port.regs.words, nullptr);
    set_application_robots(nullptr, &robots);
    pall_lines_hooks.line_count = two_lines;
    std::memset(robot_bytes, 0, sizeof robot_bytes);
    robot_reads = 0;
    pallet_sent = -1;
    identity_shown.clear();
    open_telegram_logs(2);
    open_box_tracking();
    open_boxs_in_transit();
    hooks();
  }
  void TearDown() override {
    reset_box_tracking();
    pall_lines_hooks = sPall_Lines_Hooks{};
    set_application_robots(robot_items, &num_robot_items);  // the program's own again
    reset_modbus_links();
    fs::remove_all(root);
    telegram_store = telegram_store_state{};  // its names point into root
  }
  static void hooks() {
    pall_work_hooks.work_exists = [] { return true; };
    pall_work_hooks.line_robot = [](int) { return 0; };
    pall_work_hooks.line_slot = [](int line) { return line; };
    pall_work_hooks.robot_outputs = [](int) -> const uint8_t* { return robot_bytes; };
    pall_work_hooks.robot_read_counter = [](int) { return robot_reads; };
    pall_work_hooks.line_capacity = [](int) { return 40; };
    pall_work_hooks.send_robot_word = [](int, int byte, int value) {
      if (byte == 12) pallet_sent = value;
    };
    pall_work_hooks.set_line_pallet_identity = [](int line, const char* text) {
      if (line == 0) identity_shown = text;
    };
  }

  uint16_t* regs() { return modbus_links[0].port.regs.words; }
  void barcode(int entry, const std::string& text) {
    for (int r = 0; r < PLC_BARCODE_REGISTERS; r++) regs()[51 + 26 * entry + r] = 0;
    for (size_t i = 0; i < text.size(); i++) {
      const uint16_t byte = static_cast<unsigned char>(text[i]);
      regs()[51 + 26 * entry + i / 2] |= i % 2 == 0 ? static_cast<uint16_t>(byte << 8) : byte;
    }
  }
  void scan(int entry, int id, int destination, const std::string& code) {
    regs()[PLC_SCAN_ID + 26 * entry] = static_cast<uint16_t>(id);
    regs()[PLC_DESTINATION + entry] = static_cast<uint16_t>(destination);
    barcode(entry, code);
  }
  // One poll of the PLC: block 0 was read, then the image is remembered.
  void poll() {
    plc_registers_read(0, "0", 0, 300);
    remember_modbus_registers(&modbus_links[0]);
  }
  // The robot reports line 0's pallet number and box count.
  void robot(int pallet, int boxes, int line = 0) {
    robot_bytes[10 + 10 * line] = pallet & 0xFF;
    robot_bytes[11 + 10 * line] = pallet >> 8;
    robot_bytes[12 + 10 * line] = boxes & 0xFF;
    robot_bytes[13 + 10 * line] = boxes >> 8;
    robot_reads++;
  }
  // Every sub-message stored for the plant, oldest first.
  std::vector<Sub> sent() {
    std::vector<Sub> out;
    std::ifstream in(telegram_store.file_name, std::ios::binary);
    char record[STORED_SUB_MSG_SIZE];
    while (in.read(record, sizeof record)) {
      const char* s = record + STORED_SUB;
      out.push_back({field(s, SUB_MESSAGE_TYPE, 8), field(s, SUB_BARCODE, 35),
                     field(s, SUB_PALL_ID, 30), digits_to_int(s + SUB_LINE_IN, 2),
                     digits_to_int(s + SUB_LINE_OUT, 2), digits_to_int(s + SUB_PALL_CAPACITY, 2),
                     digits_to_int(s + SUB_BOXS_SOFAR, 2)});
    }
    return out;
  }
  std::string log_text(const char* name) {
    std::ifstream in(root / "logs" / (std::string(name) + ".CSV"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path root;
  int robots = 5;
};

TEST_F(BoxTracking, ABoxGoesFromItsScanToAPallet) {
  // The robot begins pallet 17 with a box nobody scanned.
  robot(17, 1);
  poll();
  EXPECT_EQ(pallet_sent, 17);
  EXPECT_EQ(identity_shown, "0100017");
  scan(0, 501, 3, "ABC1234");
  poll();
  EXPECT_EQ(regs()[PLC_SEEN_ID], 501);
  EXPECT_EQ(num_in_buffer(&box_tracking.boxs_in_transit), 1);
  // At the tip of plant line 1 (line 0 in a cell of five robots).
  regs()[PLC_LAST_TO_FEED] = 501;
  regs()[PLC_FEED_COUNT] = 1;
  poll();
  EXPECT_EQ(regs()[PLC_FEED_ECHO], 501);
  EXPECT_EQ(regs()[PLC_FEED_ECHO + 1], 1);
  EXPECT_EQ(num_in_buffer(&box_tracking.boxs_in_transit), 0);
  EXPECT_EQ(num_in_buffer(&box_tracking.waiting[0]), 1);
  robot(17, 2);
  poll();
  // Pallet 18 begins with one more box nobody scanned.
  robot(18, 3);
  poll();
  const std::vector<Sub> subs = sent();
  ASSERT_EQ(subs.size(), 3u);
  EXPECT_EQ(subs[0].type, "SCAN_IN");
  EXPECT_EQ(subs[0].barcode, "ABC1234");
  EXPECT_EQ(subs[0].line_in, 1);
  EXPECT_EQ(subs[1].type, "TO_PALL");
  EXPECT_EQ(subs[1].barcode, "ABC1234");
  EXPECT_EQ(subs[1].line_out, 1);
  EXPECT_EQ(subs[1].sofar, 2);
  EXPECT_EQ(subs[1].capacity, 40);
  EXPECT_EQ(subs[1].pall_id, "0100017");
  EXPECT_EQ(subs[2].type, "PALL_FIN");
  EXPECT_EQ(subs[2].pall_id, "0100017");  // the finished pallet's identity
  EXPECT_EQ(subs[2].sofar, 3);
  EXPECT_EQ(identity_shown, "0100018");
  EXPECT_EQ(pallet_sent, 18);
  const std::string plc = log_text("vanto_plc");
  EXPECT_NE(plc.find("Re Opened Coms,"), std::string::npos);
  EXPECT_NE(plc.find("SCAN_IN,1,501,ABC1234,,"), std::string::npos);
  EXPECT_NE(plc.find("LINE_TIP,1,501,ABC1234,,"), std::string::npos);
  EXPECT_NE(plc.find("TO_PALL,1,501,ABC1234,,"), std::string::npos);
  EXPECT_NE(plc.find("TO_PALL-Unknown,1,0,,,"), std::string::npos);
  EXPECT_NE(log_text("Scan 1").find("501,ABC1234,3,,"), std::string::npos);
}

TEST_F(BoxTracking, EventsWithoutABoxInTransitSendNothing) {
  // No destination: logged, echoed and remembered, not in transit.
  scan(1, 7, 0, "NODEST");
  poll();
  EXPECT_EQ(regs()[PLC_SEEN_ID + 1], 7);
  EXPECT_EQ(num_in_buffer(&box_tracking.boxs_in_transit), 0);
  EXPECT_EQ(num_in_buffer(&box_tracking.ref_barcodes[1]), 1);
  // The same barcode again is remarked in the scanner log.
  scan(1, 8, 0, "NODEST");
  poll();
  EXPECT_NE(log_text("Scan 2").find("8,NODEST,0,Repeat Barcode,"), std::string::npos);
  // A box at a line tip or at quality control that was never in transit.
  regs()[PLC_LAST_TO_FEED + 1] = 99;
  regs()[PLC_TO_QC] = 98;
  poll();
  EXPECT_EQ(regs()[PLC_FEED_ECHO + 2], 99);
  EXPECT_EQ(regs()[PLC_FEED_ECHO + 3], 0);
  const std::string plc = log_text("vanto_plc");
  EXPECT_NE(plc.find("LINE_TIP,2,99,?????????????,,"), std::string::npos);
  EXPECT_NE(plc.find("TO_QC,1,98,?????????????,,"), std::string::npos);
  // The line-tip register back to 0 clears both echoes.
  regs()[PLC_LAST_TO_FEED + 1] = 0;
  poll();
  EXPECT_EQ(regs()[PLC_FEED_ECHO + 2], 0);
  EXPECT_EQ(regs()[PLC_FEED_ECHO + 3], 0);
  EXPECT_TRUE(sent().empty());
  // A box scanned twice is in transit once; it leaves at quality control.
  scan(2, 40, 5, "QC1");
  poll();
  scan(2, 41, 5, "QC2");
  poll();
  scan(2, 40, 5, "QC1B");
  poll();
  EXPECT_EQ(num_in_buffer(&box_tracking.boxs_in_transit), 2);
  regs()[PLC_TO_QC] = 40;
  poll();
  const std::vector<Sub> subs = sent();
  ASSERT_EQ(subs.size(), 4u);
  EXPECT_EQ(subs[3].type, "TO_QC");
  EXPECT_EQ(subs[3].barcode, "QC1B");
  EXPECT_EQ(subs[3].line_in, 3);
  EXPECT_EQ(num_in_buffer(&box_tracking.boxs_in_transit), 1);
}

TEST_F(BoxTracking, ACountThatFallsBeginsANewPallet) {
  robot(3, 38);
  poll();
  for (int i = 0; i < 4; i++) {
    const std::string code = "N" + std::to_string(i);
    scan(0, 600 + i, 1, code);
    poll();
    regs()[PLC_LAST_TO_FEED] = static_cast<uint16_t>(600 + i);
    regs()[PLC_FEED_COUNT] = static_cast<uint16_t>(i + 1);
    poll();
  }
  const size_t before = sent().size();
  // The robot has begun pallet 4 with two boxes.
  robot(4, 2);
  poll();
  std::vector<Sub> subs = sent();
  subs.erase(subs.begin(), subs.begin() + static_cast<long>(before));
  ASSERT_EQ(subs.size(), 5u);
  const int numbers[4] = {39, 40, 1, 2};
  const char* ids[4] = {"0100003", "0100003", "0100004", "0100004"};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(subs[i].type, "TO_PALL");
    EXPECT_EQ(subs[i].sofar, numbers[i]);
    EXPECT_EQ(subs[i].barcode, "N" + std::to_string(i));
    EXPECT_EQ(subs[i].pall_id, ids[i]);
  }
  // The finished pallet in its own name, with the boxes it got, although
  // the next pallet's first boxes came in the same count.
  EXPECT_EQ(subs[4].type, "PALL_FIN");
  EXPECT_EQ(subs[4].pall_id, "0100003");
  EXPECT_EQ(subs[4].sofar, 40);
  EXPECT_EQ(subs[4].capacity, 40);
}

// The robot's pallet number and its box count as it reports them read by
// read, the line initialised afresh before a read or not; what the plant
// is told and what goes back to the robot.
struct PalletChange {
  const char* name;
  std::vector<std::pair<int, int>> reads;  // pallet number, boxes, after the first
  bool restarted;                          // the line initialised before the reads
  std::vector<std::string> subs;           // type:sofar:pallet identity
  int sent_back;                           // the pallet number written to the robot
};

class BoxTrackingPallets : public BoxTracking, public ::testing::WithParamInterface<PalletChange> {};

TEST_P(BoxTrackingPallets, EachBoxOnItsPalletAndOnlyFinishedPalletsReported) {
  const PalletChange& c = GetParam();
  robot(3, 39);
  poll();
  // Three scanned boxes wait at the line's tip.
  for (int i = 0; i < 3; i++) {
    scan(0, 700 + i, 1, "W" + std::to_string(i));
    poll();
    regs()[PLC_LAST_TO_FEED] = static_cast<uint16_t>(700 + i);
    regs()[PLC_FEED_COUNT] = static_cast<uint16_t>(i + 1);
    poll();
  }
  const size_t before = sent().size();
  pallet_sent = -1;
  if (c.restarted) box_tracking_line_restarted(0);
  for (const auto& [pallet, boxes] : c.reads) {
    robot(pallet, boxes);
    poll();
  }
  std::vector<std::string> got;
  const std::vector<Sub> subs = sent();
  for (size_t i = before; i < subs.size(); i++)
    got.push_back(subs[i].type + ":" + std::to_string(subs[i].sofar) + ":" + subs[i].pall_id +
                  (subs[i].type == "TO_PALL" ? ":" + subs[i].barcode : ""));
  EXPECT_EQ(got, c.subs);
  EXPECT_EQ(pallet_sent, c.sent_back);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, BoxTrackingPallets,
    ::testing::Values(
        // The pallet number changes in one read, the count only in the next.
        PalletChange{"NumberBeforeCount", {{3, 40}, {4, 40}, {4, 1}}, false,
                     {"TO_PALL:40:0100003:W0", "PALL_FIN:40:0100003", "TO_PALL:1:0100004:W1"}, 4},
        // Both in one read.
        PalletChange{"NumberWithCount", {{3, 40}, {4, 1}}, false,
                     {"TO_PALL:40:0100003:W0", "TO_PALL:1:0100004:W1", "PALL_FIN:40:0100003"}, 4},
        // Initialised afresh with a pallet begun: it is no finished pallet,
        // and the next box is the first of the new one.
        PalletChange{"InitialisedMidPallet", {{4, 1}}, true, {"TO_PALL:1:0100004:W0"}, 4},
        PalletChange{"InitialisedMidPalletNumberFirst", {{4, 39}, {4, 1}}, true, {"TO_PALL:1:0100004:W0"}, 4},
        // Initialised afresh with the count taken back on the same pallet
        // number: no box placed, none on a pallet of the count before.
        PalletChange{"InitialisedCountCleared", {{3, 0}, {3, 2}}, true,
                     {"TO_PALL:1:0100003:W0", "TO_PALL:2:0100003:W1"}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// A full pallet when the line is initialised afresh: finished, with its
// boxes.
TEST_F(BoxTracking, AFullPalletAtTheInitialisationIsFinished) {
  robot(3, 40);
  poll();
  box_tracking_line_restarted(0);
  robot(4, 1);
  poll();
  const std::vector<Sub> subs = sent();
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(subs[0].type, "PALL_FIN");
  EXPECT_EQ(subs[0].sofar, 40);
  EXPECT_EQ(subs[0].pall_id, "0100003");
  EXPECT_EQ(pallet_sent, 4);
  EXPECT_EQ(identity_shown, "0100004");
}

TEST_F(BoxTracking, TheFirstPalletsFirstBoxesCarryItsIdentity) {
  scan(0, 71, 1, "F71");
  poll();
  regs()[PLC_LAST_TO_FEED] = 71;
  regs()[PLC_FEED_COUNT] = 1;
  poll();
  // The robot's first report since the start: pallet 1 with its first box.
  robot(1, 1);
  poll();
  const std::vector<Sub> subs = sent();
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(subs[1].type, "TO_PALL");
  EXPECT_EQ(subs[1].barcode, "F71");
  EXPECT_EQ(subs[1].sofar, 1);
  EXPECT_EQ(subs[1].pall_id, "0100001");
}

TEST_F(BoxTracking, BoxesAndLineValuesComeBackAfterARestart) {
  scan(0, 11, 2, "");  // a box without a barcode keeps its other fields
  poll();
  scan(0, 12, 2, "T12");
  poll();
  regs()[PLC_LAST_TO_FEED] = 12;
  regs()[PLC_FEED_COUNT] = 4;
  poll();
  robot(21, 0);
  poll();
  close_box_tracking();
  const std::string transit = [&] {
    std::ifstream in(root / "work" / "Misc_Vars" / "Boxs_In_Transit.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  EXPECT_EQ(transit, "Box:11::1:0\n");
  reset_box_tracking();
  hooks();
  pallet_sent = -1;
  open_box_tracking();
  open_boxs_in_transit();
  ASSERT_EQ(num_in_buffer(&box_tracking.boxs_in_transit), 1);
  const auto* b = static_cast<const box_rec*>(position_in_buffer(&box_tracking.boxs_in_transit, 0));
  EXPECT_EQ(b->id, 11);
  EXPECT_EQ(b->entry, 1);
  EXPECT_STREQ(b->barcode, "");
  ASSERT_EQ(num_in_buffer(&box_tracking.waiting[0]), 1);
  EXPECT_STREQ(static_cast<const box_rec*>(position_in_buffer(&box_tracking.waiting[0], 0))->barcode,
               "T12");
  EXPECT_EQ(box_tracking.line_pallet_number[0], 21);
  EXPECT_EQ(box_tracking.line_box_count[0], 0);
  EXPECT_EQ(box_tracking.feed_box_count[0], 4);
  EXPECT_EQ(box_tracking.last_to_feed_id[0], 12);
  EXPECT_STREQ(box_tracking.pallet_id_text[0], "0100021");
  // The restored pallet number goes to the robot at the first count that
  // sees a change.
  robot(21, 1);
  poll();
  EXPECT_EQ(pallet_sent, 21);
  const std::vector<Sub> subs = sent();
  ASSERT_FALSE(subs.empty());
  EXPECT_EQ(subs.back().type, "TO_PALL");
  EXPECT_EQ(subs.back().barcode, "T12");
  EXPECT_EQ(subs.back().pall_id, "0100021");
}

// The program dies (a crash, a power cut) after box tracking's state changed
// since the last clean exit: nothing of the exit runs, and the next start
// reads the files as they were at that moment. The state comes back as it
// was in memory at the crash, and the robot's next box is booked once, on
// the pallet it builds, with no second "PALL_FIN" for a pallet finished
// before the crash.
struct CrashCase {
  const char* name;
  // Each a poll: "scan E ID" (box ID read at entry E for line 1), "tip ID N"
  // (at the tip of plant line 1, N boxes on its feed), "qc ID" (out at
  // quality control), "robot P N" (the robot reports pallet P with N boxes).
  std::vector<std::string> steps;
};
void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

class BoxTrackingCrash : public BoxTracking, public ::testing::WithParamInterface<CrashCase> {
 protected:
  void step(const std::string& text) {
    std::istringstream in(text);
    std::string what;
    int a = 0, b = 0;
    in >> what >> a >> b;
    if (what == "scan") {
      scan(a, b, 1, "B" + std::to_string(b));
    } else if (what == "tip") {
      regs()[PLC_LAST_TO_FEED] = static_cast<uint16_t>(a);
      regs()[PLC_FEED_COUNT] = static_cast<uint16_t>(b);
    } else if (what == "qc") {
      regs()[PLC_TO_QC] = static_cast<uint16_t>(a);
    } else {
      ASSERT_EQ(what, "robot");
      robot(a, b);
    }
    poll();
  }
  // What the files keep: the boxes in transit, those waiting on each ring,
  // the lines' pallets and counts and the feed values.
  static std::string kept_state() {
    std::ostringstream out;
    auto boxes = [&](S0buffer& ring, bool in_transit) {
      for (int i = 0; i < num_in_buffer(&ring); i++) {
        const auto* b = static_cast<const box_rec*>(position_in_buffer(&ring, i));
        out << b->id << ':' << b->barcode;
        if (in_transit) out << ':' << b->entry << ':' << b->line;
        out << ' ';
      }
      out << "| ";
    };
    boxes(box_tracking.boxs_in_transit, true);
    for (S0buffer& ring : box_tracking.waiting) boxes(ring, false);
    for (int l = 0; l < 2; l++)
      out << box_tracking.line_pallet_number[l] << '/' << box_tracking.line_box_count[l] << ' '
          << box_tracking.feed_box_count[l] << '/' << box_tracking.last_to_feed_id[l] << ' ';
    return out.str();
  }
  void crash_and_start_again() {
    reset_box_tracking();
    hooks();
    open_box_tracking();
    open_boxs_in_transit();
  }
};

TEST_P(BoxTrackingCrash, TheStateComesBackAsItWasAtTheCrash) {
  // The last clean exit: pallet 17 with 5 boxes, box 701 waiting at the
  // line's tip, box 702 in transit.
  for (const char* s : {"robot 17 5", "scan 0 701", "tip 701 1", "scan 0 702"}) step(s);
  close_box_tracking();
  for (const std::string& s : GetParam().steps) step(s);
  const std::string at_the_crash = kept_state();
  const int pallet = box_tracking.line_pallet_number[0], boxes = box_tracking.line_box_count[0];
  ASSERT_GT(num_in_buffer(&box_tracking.waiting[0]), 0);
  const std::string next_box = static_cast<const box_rec*>(position_in_buffer(&box_tracking.waiting[0], 0))->barcode;
  const size_t before = sent().size();

  crash_and_start_again();
  EXPECT_EQ(kept_state(), at_the_crash);
  robot(pallet, boxes + 1);
  poll();
  std::vector<std::string> got;
  const std::vector<Sub> subs = sent();
  for (size_t i = before; i < subs.size(); i++)
    got.push_back(subs[i].type + ":" + std::to_string(subs[i].sofar) + ":" + subs[i].pall_id + ":" + subs[i].barcode);
  char id[16];
  std::snprintf(id, sizeof id, "01%05d", pallet);
  EXPECT_EQ(got, std::vector<std::string>{"TO_PALL:" + std::to_string(boxes + 1) + ":" + id + ":" + next_box});
}

INSTANTIATE_TEST_SUITE_P(
    Crashes, BoxTrackingCrash,
    ::testing::Values(
        CrashCase{"BoxesScanned", {"scan 0 801", "scan 1 802"}},
        CrashCase{"BoxesAtTheLineTip", {"scan 0 801", "tip 801 2", "tip 702 3"}},
        CrashCase{"BoxToQualityControl", {"scan 2 803", "qc 803", "qc 702"}},
        CrashCase{"BoxesPlacedOnTheSamePallet", {"scan 0 703", "tip 703 2", "scan 0 704", "tip 704 3", "robot 17 7"}},
        // The robot finished pallet 17 and is at pallet 30 with 3 boxes.
        CrashCase{"APalletFinishedAndTheNextBegun",
                  {"scan 0 703", "tip 703 2", "robot 17 40", "robot 30 3", "scan 0 704", "tip 704 1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// With four robots the first line is plant line 4: its waiting boxes and
// feed values live under plant index 3 and come back there.
TEST_F(BoxTracking, AFourRobotCellsLineTipAndFeedComeBackAfterARestart) {
  robots = 4;
  const int ring = 3;
  scan(0, 31, 2, "P31");
  poll();
  regs()[PLC_LAST_TO_FEED + ring] = 31;
  regs()[PLC_FEED_COUNT + ring] = 6;
  poll();
  ASSERT_EQ(num_in_buffer(&box_tracking.waiting[ring]), 1);
  close_box_tracking();
  reset_box_tracking();
  hooks();
  open_box_tracking();
  open_boxs_in_transit();
  ASSERT_EQ(num_in_buffer(&box_tracking.waiting[ring]), 1);
  EXPECT_STREQ(static_cast<const box_rec*>(position_in_buffer(&box_tracking.waiting[ring], 0))->barcode,
               "P31");
  EXPECT_EQ(box_tracking.feed_box_count[ring], 6);
  EXPECT_EQ(box_tracking.last_to_feed_id[ring], 31);
}

TEST_F(BoxTracking, TooFewRegistersGiveNoEvents) {
  modbus_link& link = modbus_links[0];
  link.port.regs.allocz_words(150);
  size_modbus_register_names(&link, 150, MODBUS_NAME_WIDTH);
  regs()[PLC_SCAN_ID] = 5;
  read_plc_box_events(0, 0, 150);
  EXPECT_EQ(num_in_buffer(&box_tracking.boxs_in_transit), 0);
}

}  // namespace
