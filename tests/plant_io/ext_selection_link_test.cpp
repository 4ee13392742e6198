// The external product-selection link on the demo installation with the
// selection system played over a socat pseudo-terminal pair: telegrams sent
// back to back are taken one by one, codes become validated requests, a bad
// checksum raises the alarm, and the watchdog hands a valid request over to
// the line's robot and leaves an invalid one alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/plant_io/ext_selection_link.h"
#include "app/plant_io/io_polling.h"
#include "app/plant_io/pall_work_hooks.h"
#include "app/plant_io/telegram_link.h"
#include "platform/win/com_devices.h"
#include "shared/periodic_tasks.h"
#include "shared/variables.h"
#include "tests/plant_io/plant_demo.h"
#include "tests/plant_io/pty_peer.h"

using namespace plant_test;

namespace {

constexpr int SELECTION_PORT = 43;

struct Call {
  std::string what;
  int line, number, value;
};
std::vector<Call> calls;

std::string with_checksum(const std::string& payload) {
  unsigned sum = 0;
  for (unsigned char c : payload) sum += c;
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02X", sum & 0xFF);
  return payload + hex + "\r";
}

double alarm_value() {
  double v = -1;
  get_variable("Alarm_External_Selection", 0, &v);
  return v;
}

void set_hooks() {
  calls.clear();
  pall_lines_hooks.line_count = [] { return 2; };
  pall_lines_hooks.line_active = [](int) { return 1; };
  sPall_Work_Hooks& h = pall_work_hooks;
  h.external_selection_name = [] { return "Ext_Sel"; };
  h.line_robot = [](int) { return 0; };
  h.line_slot = [](int line) { return line; };
  h.external_selection_on = [] { return true; };
  h.product_pattern = [](const char* product, int) -> const char* {
    return std::strcmp(product, "AB") == 0 ? "P1" : "No_Pattern";
  };
  h.robot_write_network_input = [](int, int n, int, unsigned short* v) {
    calls.push_back({"input", 0, n, v[0]});
    return 0;
  };
  h.robot_read_network_output = [](int, int, int count, unsigned short* v) {
    for (int i = 0; i < count; i++) v[i] = 0;  // no boxes coming, no pallet to swap
    return 0;
  };
  h.robot_write_b = [](int, int n, int v) {
    calls.push_back({"B", 0, n, v});
    return 0;
  };
  h.robot_write_d = [](int, int n, int v) {
    calls.push_back({"D", 0, n, v});
    return 0;
  };
  h.select_line_product = [](int line, const char*) {
    calls.push_back({"select", line, 0, 0});
    return 0;
  };
  h.init_pall_line = [](int line) {
    calls.push_back({"init", line, 0, 0});
    return 0;
  };
}

class ExternalSelectionLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pair.ready());
    com_device_set(SELECTION_PORT, pair.a());
    demo.write("external_selections/Ext_Sel.txt", Item("Ext_Sel")
                                                      .field("Title:", "Selection")
                                                      .field("Alarm_secs:", "0")
                                                      .field("Check_Len:", "2")
                                                      .field("code_len:", "2")
                                                      .field("Check_mode:", "Hex Sum")
                                                      .field("Serial:", "Ext_Test")
                                                      .done());
    demo.write("Serials/Ext_Test.txt", serial_item("Ext_Test", SELECTION_PORT));
    demo.write("Products/AB.txt", Item("AB").done());
    demo.write("Products/CD.txt", Item("CD").done());
    demo.write("Pallettes/P1.txt", Item("P1").done());
    // The demo application selects by products.
    set_hooks();
    demo.start();
  }
  void TearDown() override {
    close_external_selection_port();
    close_telegram_link();
    pall_work_hooks = sPall_Work_Hooks{};
    pall_lines_hooks = sPall_Lines_Hooks{};
    com_device_set(SELECTION_PORT, nullptr);
  }
  SerialPair pair;
  PtyPeer peer{pair.b()};
  PlantDemo demo;
};

TEST_F(ExternalSelectionLink, BackToBackTelegramsBecomeRequestsOneByOne) {
  ASSERT_TRUE(ext_selection_link.port.open);
  const std::string telegram = with_checksum("4241,4443");
  // Two telegrams in one write: each is its own telegram, so the second
  // makes no new request.
  peer.send(telegram + telegram);
  usleep(200000);
  prance_ext_fn();
  EXPECT_EQ(alarm_value(), EXT_ALARM_DATA);
  const ext_selection_request& a = ext_selection_link.requests[0];
  const ext_selection_request& c = ext_selection_link.requests[1];
  EXPECT_STREQ(a.code, "AB");
  EXPECT_TRUE(a.is_new);
  EXPECT_TRUE(a.valid);
  EXPECT_STREQ(c.code, "CD");
  EXPECT_EQ(c.result, 3);  // its pattern does not exist
  EXPECT_FALSE(c.valid);
  EXPECT_EQ(traced_with("nEW rEQ").size(), 2u);
  // A bad checksum (after the first ticks) is an alarm; nothing changes.
  for (int i = 0; i < 5; i++) prance_ext_fn();
  peer.send("4645,4443" "00\r");
  usleep(200000);
  prance_ext_fn();
  EXPECT_EQ(alarm_value(), EXT_ALARM_CHECKSUM);
  EXPECT_STREQ(ext_selection_link.requests[0].code, "AB");
}

// The sender may end each telegram with nothing (a pause), a CR or a CR LF;
// sent several times in a row in each form, every telegram is taken.
TEST_F(ExternalSelectionLink, TelegramsAreTakenWithoutEndingOrEndedByCrOrCrLf) {
  ASSERT_TRUE(ext_selection_link.port.open);
  const std::string payloads[2] = {"4241,4443", "4443,4241"};
  for (const char* ending : {"", "\r", "\r\n"}) {
    SCOPED_TRACE(testing::Message() << "ending of " << std::strlen(ending) << " characters");
    for (int k = 0; k < 4; k++) {
      std::string telegram = with_checksum(payloads[k % 2]);
      telegram.pop_back();
      const size_t ok_before = traced_with("Checksum OK").size();
      const size_t bad_before = traced_with("Checksum INVALID").size();
      peer.send(telegram + ending);
      usleep(50000);
      prance_ext_fn();
      EXPECT_EQ(traced_with("Checksum OK").size(), ok_before + 1) << "telegram " << k;
      EXPECT_EQ(traced_with("Checksum INVALID").size(), bad_before) << "telegram " << k;
      EXPECT_STREQ(ext_selection_link.codes[0], k % 2 == 0 ? "AB" : "CD");
    }
  }
}

TEST_F(ExternalSelectionLink, TheWatchdogHandsAValidRequestToTheRobot) {
  peer.send(with_checksum("4241,4443"));
  usleep(200000);
  prance_ext_fn();
  sDog& dog = ext_selection_link.dog;
  dog_time = 20000;
  ext_send_step(&dog);  // requests signalled, line 0 taken, outputs read
  EXPECT_EQ(dog.step, 3);
  ext_send_step(&dog);  // no pallet to swap: straight to the download
  EXPECT_EQ(dog.step, 5);
  ext_send_step(&dog);
  EXPECT_EQ(dog.step, 0);
  const ext_selection_request& a = ext_selection_link.requests[0];
  EXPECT_TRUE(a.downloaded);
  EXPECT_TRUE(a.download_ok);
  // Line 1's request is invalid: marked done without touching the line.
  dog_time += 11000;
  ext_send_step(&dog);
  ext_send_step(&dog);
  EXPECT_EQ(dog.step, 0);
  EXPECT_TRUE(ext_selection_link.requests[1].downloaded);
  EXPECT_FALSE(ext_selection_link.requests[1].download_ok);
  std::vector<std::string> seen;
  for (const Call& k : calls) seen.push_back(k.what + std::to_string(k.number) + "=" + std::to_string(k.value));
  const std::vector<std::string> expected = {"input41=1", "input61=1", "select0=0", "init0=0",
                                             "input41=0", "input61=1"};
  EXPECT_EQ(seen, expected);
}

// A valid request for line 1 as the watchdog hands it over, with the robot
// refusing the switch-off or the initialisation failing: a line that did
// not switch off takes no other product, and a line whose initialisation
// failed is not switched on again.
struct HandOverCase {
  const char* name;
  int switch_off_result, init_result;
  bool download_ok;
  std::vector<std::string> calls;  // the line's switches, selection and initialisation
};

int switch_off_result = 0, init_result = 0;

class ExternalSelectionHandOver : public ExternalSelectionLink,
                                  public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(ExternalSelectionHandOver, SwitchesTheLineOnOnlyAfterAGoodInitialisation) {
  const HandOverCase& c = GetParam();
  switch_off_result = c.switch_off_result;
  init_result = c.init_result;
  pall_work_hooks.set_line_active = [](int line, int on) {
    calls.push_back({on ? "on" : "off", line, 0, 0});
    return on ? 0 : switch_off_result;
  };
  pall_work_hooks.init_pall_line = [](int line) {
    calls.push_back({"init", line, 0, 0});
    return init_result;
  };
  peer.send(with_checksum("4241"));
  for (int i = 0; i < 500 && !ext_selection_link.requests[0].is_new; i++) {
    usleep(10000);
    prance_ext_fn();
  }
  ASSERT_TRUE(ext_selection_link.requests[0].is_new) << "the telegram was taken";
  sDog& dog = ext_selection_link.dog;
  dog_time = 20000;
  for (int i = 0; i < 4 && !ext_selection_link.requests[0].downloaded; i++) ext_send_step(&dog);
  ASSERT_TRUE(ext_selection_link.requests[0].downloaded);
  ext_send_step(&dog);
  EXPECT_EQ(dog.step, 0);
  EXPECT_EQ(ext_selection_link.requests[0].download_ok, c.download_ok);
  EXPECT_EQ(ext_selection_link.requests[0].download_failed, !c.download_ok);
  std::vector<std::string> seen;
  for (const Call& k : calls)
    if (k.what != "input") seen.push_back(k.what + std::to_string(k.line));
  EXPECT_EQ(seen, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExternalSelectionHandOver,
    ::testing::Values(HandOverCase{"Initialised", 0, 0, true, {"off0", "select0", "init0", "on0"}},
                      HandOverCase{"InitialisationFailed", 0, -1, false, {"off0", "select0", "init0"}},
                      HandOverCase{"SwitchOffRefused", 4, 0, false, {"off0"}}),
    [](const ::testing::TestParamInfo<HandOverCase>& i) { return std::string(i.param.name); });

TEST(CondPalls, OffersThePalletisingLineForItsVariableColumn) {
  struct Case {
    const char* column;
    long code;
    int number;
    long result;
  } cases[] = {{"Var.", GUI_COMBO_ITEM, 0, 1},
               {"Var.", GUI_COMBO_ITEM, 1, 0},
               {"Value.", GUI_COMBO_ITEM, 0, 0},
               {"Var.", GUI_BUTTON, 0, 0}};
  for (const Case& c : cases) {
    Dynamic_Combo_Item[0] = 0;
    Dynamic_Combo_Num = c.number;
    EXPECT_EQ(Cond_Palls_Gui_FN(c.column, c.code, nullptr), c.result) << c.column << c.number;
    EXPECT_STREQ(Dynamic_Combo_Item, c.result ? "Palletising_Line" : "");
  }
}

}  // namespace
