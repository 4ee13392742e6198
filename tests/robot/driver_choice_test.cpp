// The choice of the driver by robot 0's "Com_Type:", the host fields each
// set-up gives the table, and the robot entries of the development menus.
#include "app/robot/motocom_driver.h"
#include "app/robot/robot_link_setup.h"
#include "app/robot/robot_menus.h"
#include "app/robot/robot_start.h"
#include "app/robot/robot_test_window.h"
#include "platform/vacomm/vacomm.h"
#include "platform/win/com_devices.h"
#include "shared/chat_viewer.h"
#include "shared/variables.h"
#include "tests/comms/serial_pair.h"
#include "tests/robot/robot_fixture.h"

using namespace robot_test;

namespace {

// Each test starts from an empty driver table, so no entry chosen by an earlier test can satisfy
// or upset the checks here. The table is global and is filled by robots_com_type_start().
class DriverChoice : public Cell {
 protected:
  void SetUp() override {
    Cell::SetUp();
    robot_driver_table = sPass_To_Dll{};
  }
};

// The first two rows swap the texts of robots 0 and 1, so a choice made from robot 1 would fail
// both. The text counts by its leading number: " 1, via motoman plug" gives 1 despite the blank,
// while "via motoman plug" has no number and gives 0, the same as an empty field.
TEST_F(DriverChoice, Robot0sComTypeChoosesTheDriverForAllRobots) {
  struct Case {
    const char* com_type;
    const char* other_robot;
    int driver;  // 0 host-control link, 1 kit, -1 none
  } cases[] = {{"0, via harnu plug", "1, via motoman plug", 0},
               {"1, via motoman plug", "0, via harnu plug", 1},
               {"", "", 0},
               {"via motoman plug", "", 0},
               {" 1, via motoman plug", "", 1},
               {"2, edited by hand", "1, via motoman plug", -1}};
  for (const Case& c : cases) {
    // Cleared for each row, because the last row expects null entries and the row before it has
    // just filled the table.
    robot_driver_table = sPass_To_Dll{};
    set_field(robot_items[0], ROBOT_FIELD_COM_TYPE, c.com_type);
    set_field(robot_items[1], ROBOT_FIELD_COM_TYPE, c.other_robot);
    // Robot 0's delay field is the same in every row. The host-control link takes 25 from "25 ms",
    // while the kit ends with 0, so the two drivers read their delay from different places.
    set_field(robot_items[0], ROBOT_FIELD_DELAY_COMM, "25 ms");
    robots_com_type_start();
    const sPass_To_Dll& t = robot_driver_table;
    SCOPED_TRACE(c.com_type);
    if (c.driver < 0) {
      EXPECT_EQ(t.report_results, 0);
      EXPECT_EQ(t.connect_ethernet, nullptr);
      continue;
    }
    EXPECT_EQ(t.report_results, 1);
    EXPECT_EQ(t.result_fn, show_robot_test_result);
    EXPECT_EQ(t.feedback_fn, robot_feedback_to_test_form);
    // An assertion that ends the test, since a null entry would pass the "not the kit's function"
    // check below.
    ASSERT_NE(t.connect_ethernet, nullptr);
    if (c.driver == 1) {
      EXPECT_EQ(t.connect_ethernet, motocom_connect_ethernet);
      EXPECT_EQ(t.write_char_fn, nullptr);
      // The kit's send delay follows the test window's field, 0 without it.
      EXPECT_EQ(t.delay_send_ms, 0);
    } else {
      EXPECT_NE(t.connect_ethernet, motocom_connect_ethernet);
      EXPECT_EQ(t.write_char_fn, robot_comm_write_char);
      EXPECT_EQ(t.delay_send_ms, 25);
    }
  }
}

// The address is filled in, so a driver would have something to connect to. robot_connect()
// returns 0 here although no link exists; it is robot_connected that tells the two apart.
TEST_F(DriverChoice, WithoutADriverEveryLinkOperationGivesNothing) {
  set_field(robot_items[0], ROBOT_FIELD_COM_TYPE, "2, edited by hand");
  robots_com_type_start();
  robot_connected[0] = 0;
  set_field(robot_items[0], ROBOT_FIELD_ETHERNET_IP, "127.0.0.1");
  EXPECT_EQ(robot_connect(&robot_driver_table, 0), 0);
  EXPECT_EQ(robot_connected[0], 0);
}

TEST_F(DriverChoice, SerialSettingsReachTheDriver) {
  // Static, because the table's entries are plain function pointers: the lambdas put there can't
  // capture, but they can reach static locals.
  static int port, baud, bits, parity;
  static float stop;
  table.use_serial = [](int, int p, int b, int d, float s, int par) {
    port = p, baud = b, bits = d, stop = s, parity = par;
    return 0;
  };
  table.set_address = [](int, const char*) { return 0; };
  table.connect_ethernet = [](int, const char*) { return 0; };
  set_field(robot_items[0], ROBOT_FIELD_COM_TYPE, "1, via motoman plug");
  struct Case {
    const char* parity_text;
    int parity;
  } cases[] = {{"Odd", 1}, {"even", 2}, {"None", 0}, {"", 0}};
  // The parity differs from row to row and is checked inside the loop. The other settings are the
  // same in each row and are checked once after it.
  for (const Case& c : cases) {
    // An empty Ethernet address is what sends robot_connect() to the serial settings.
    set_field(robot_items[0], ROBOT_FIELD_ETHERNET_IP, "");
    set_field(robot_serial_items[0], SERIAL_FIELD_PORT, "3");
    set_field(robot_serial_items[0], SERIAL_FIELD_BAUD, "19200");
    set_field(robot_serial_items[0], SERIAL_FIELD_DATA_BITS, "7");
    set_field(robot_serial_items[0], SERIAL_FIELD_STOP_BITS, "1.5");
    set_field(robot_serial_items[0], SERIAL_FIELD_PARITY, c.parity_text);
    // Taken down before each connect, so that the 1 checked afterwards comes from this row's
    // connect and not from the row before.
    robot_connected[0] = 0;
    ASSERT_EQ(robot_connect(&table, 0), 0);
    EXPECT_EQ(robot_connected[0], 1);
    EXPECT_EQ(parity, c.parity) << c.parity_text;
  }
  EXPECT_EQ(port, 3);
  EXPECT_EQ(baud, 19200);
  EXPECT_EQ(bits, 7);
  EXPECT_FLOAT_EQ(stop, 1.5f);
  // An Ethernet address wins over the serial set-up.
  port = 0;
  set_field(robot_items[0], ROBOT_FIELD_ETHERNET_IP, "10.0.0.2");
  ASSERT_EQ(robot_connect(&table, 0), 0);
  EXPECT_EQ(port, 0);
}

TEST_F(DriverChoice, AMissingComPortOfTheHostControlLinkIsAnAlarm) {
  // The driver's slot reports success, so the ROBOT_BAD_SOCKET below comes from the check of the
  // port and not from the driver.
  table.use_serial = [](int, int, int, int, float, int) { return 0; };
  set_field(robot_items[0], ROBOT_FIELD_COM_TYPE, "0, via harnu plug");
  robot_connected[0] = 0;
  EXPECT_EQ(robot_open_serial(&table, 0, 250, 9600, 8, 1.0f, 0), ROBOT_BAD_SOCKET);
  EXPECT_EQ(robot_connected[0], 0);
  double alarm = 0;
  ASSERT_EQ(get_variable("Alarm_Robot_Com", 0, &alarm), 0);
  EXPECT_EQ(alarm, 1);
  // This failure is told through the alarm variable and the result; it adds nothing to the
  // reports.
  EXPECT_TRUE(reports.empty());
}

// "Com_Robot_Status" follows the serial wrapper's check: 0 for a port that
// exists (a real open over a pseudo-terminal) or for port 0, which is not
// looked for, 1 for a missing port; the stop bits follow the wrapper's rule.
// Port 0 is no port: nothing opens and the link refuses it.
TEST_F(DriverChoice, TheRobotPortsCheckAndStopBitsFollowTheSerialWrapper) {
  SerialPair pair;
  ASSERT_TRUE(pair.ready());
  constexpr int PORT = 41;
  // Port 41 now leads to one end of the pseudo-terminal, which lets the open succeed without
  // serial hardware. The mapping is global and is taken back at the end of the test.
  com_device_set(PORT, pair.a());
  table.use_serial = [](int, int, int, int, float, int) { return 0; };
  set_field(robot_items[0], ROBOT_FIELD_COM_TYPE, "0, via harnu plug");
  struct Case {
    int port;
    float stop_bits;
    int status;        // "Com_Robot_Status" after the open
    bool opened;       // the robot's port is open afterwards
    // Compared just for the rows that open. In the others the loop continues before the check, so
    // their value has no effect.
    TVaStopbits bits;  // as the port was set
  } cases[] = {{PORT, 1.0f, 0, true, sb1}, {PORT, 2.0f, 0, true, sb2}, {PORT, 1.5f, 0, true, sb1},
               {PORT, 0.0f, 0, true, sb2}, {250, 1.0f, 1, false, sb1}, {0, 2.0f, 0, false, sb2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "port " << c.port << " stop bits " << c.stop_bits);
    // Closed first, so that Active() below shows what this row's open did and not a port left open
    // by the row before.
    robot_serial_port(0)->Close();
    // -1 is neither of the expected values, so even a status of 0, as for port 0, has to be
    // written by the open itself.
    set_variable("Com_Robot_Status", 0, -1);
    const int result = robot_open_serial(&table, 0, c.port, 9600, 8, c.stop_bits, 0);
    double status = -1;
    ASSERT_EQ(get_variable("Com_Robot_Status", 0, &status), 0);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(robot_serial_port(0)->Active(), c.opened);
    // Port 0 is refused like the missing port 250 but with status 0, so the status alone does not
    // tell whether the link is usable.
    if (c.status == 1 || c.port == 0) {
      EXPECT_EQ(result, ROBOT_BAD_SOCKET);
      continue;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(robot_serial_port(0)->Stopbits, c.bits);
  }
  // The port is closed before its mapping is removed and before the pseudo-terminal goes away with
  // the pair.
  robot_serial_port(0)->Close();
  com_device_set(PORT, nullptr);
}

TEST_F(DriverChoice, CloseAllWithRobot0SimulatedClosesNothing) {
  static int closes;
  // A static keeps its value when the test is repeated in one process, so it is set again here.
  closes = 0;
  table.close_link = [](int) { return ++closes, 0; };
  // Robots 0 and 1 are connected and the rest are not, hence the two closes expected once robot 0
  // is no longer simulated.
  for (int r = 0; r < MAX_ROBOTS; r++) robot_connected[r] = r < 2;
  set_field(robot_items[0], ROBOT_FIELD_SIMULATE, "Yes");
  EXPECT_EQ(robot_close_all(&table), 0);
  EXPECT_EQ(closes, 0);
  set_field(robot_items[0], ROBOT_FIELD_SIMULATE, "");
  EXPECT_EQ(robot_close_all(&table), 0);
  EXPECT_EQ(closes, 2);
  EXPECT_EQ(robot_connected[1], 0);
}

// Reads the menu buffer in its own order, so the tests can check an entry by its index.
std::vector<std::pair<std::string, std::string>> menu_entries() {
  std::vector<std::pair<std::string, std::string>> out;
  for (int i = 0; i < num_in_buffer(&buf_Integration_Functions); i++) {
    auto* item = static_cast<sMenu_Function_Item*>(position_in_buffer(&buf_Integration_Functions, i));
    out.push_back({item->category, item->caption});
  }
  return out;
}

TEST_F(DriverChoice, DevelopmentMenusListEachRobotOnce) {
  num_robot_items = 3;
  for (int r = 0; r < 3; r++) str_set(robot_items[r].Name, ("R" + std::to_string(r + 1)).c_str(), 10);
  add_robot_development_menus();
  const auto e = menu_entries();
  // One test screen, three entries for each of three robots, one for all robots and three deletes
  // make 14. Robot index r has its first entry at 1 + 3 * r, so R2 starts at 4; the deletes start
  // at 11, so R3's is 13. The assertion keeps the indexing below within the vector.
  ASSERT_EQ(e.size(), 1u + 9u + 1u + 3u);
  EXPECT_EQ(e[0], std::make_pair(std::string("Motoman TesT"), std::string("Test Screen")));
  EXPECT_EQ(e[1].second, "Download To Motoman Robot [1] R1");
  EXPECT_EQ(e[2].second, "Download (w/o Locations) To Motoman Robot 1 R1");
  EXPECT_EQ(e[3].second, "Upload from Motoman Robot 1 R1");
  EXPECT_EQ(e[4].second, "Download To Motoman Robot [2] R2");
  EXPECT_EQ(e[10].second, "Download To All Robots");
  EXPECT_EQ(e[13].second, "DELETE ALL JOBS Robot [3] R3");
  for (size_t i = 1; i < e.size(); i++) EXPECT_EQ(e[i].first, "Motoman Utility A");
  // Entry 12 is the delete of the second robot. Its argument is the index from 0, so it holds 1
  // while the captions count from 1.
  auto* third = static_cast<sMenu_Function_Item*>(position_in_buffer(&buf_Integration_Functions, 12));
  EXPECT_EQ(third->argument, 1);

  // With Com_Type 2 the single-robot download does nothing.
  set_field(robot_items[0], ROBOT_FIELD_COM_TYPE, "2, x");
  // Emptied so that the comparison below covers the download alone: one trace line and nothing
  // after it.
  traces.clear();
  Menu_Item_Called = 0;
  EXPECT_EQ(menu_download_to_robot(), 0);
  EXPECT_EQ(traces, std::vector<std::string>{"Download Robot =0"});
}

}  // namespace
