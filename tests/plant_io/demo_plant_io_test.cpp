// The demo installation's plant I/O: it starts without a warning although no
// PLC answers, its named I/O follows the simulated board, and the cost of
// one "poll_io" and one "pr_update_mod" run is measured, also of a run in
// which box tracking writes its files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/plant_io/box_tracking.h"
#include "app/plant_io/io_board.h"
#include "app/plant_io/io_display.h"
#include "app/plant_io/io_polling.h"
#include "app/plant_io/modbus_links.h"
#include "app/shell/lang_choice.h"
#include "platform/daqnavi/daqnavi.h"
#include "shared/lang_text.h"
#include "shared/periodic_tasks.h"
#include "shared/stopwatch.h"
#include "shared/variables.h"
#include "app/shell/front.h"
#include "tests/comms/modbus_peer.h"
#include "tests/plant_io/plant_demo.h"

using namespace plant_test;

namespace {

// The median of runs of fn, in milliseconds.
template <typename Fn>
double median_ms(Fn fn, int runs = 50) {
  std::vector<double> took;
  for (int i = 0; i < runs; i++) {
    double start = sys_time_ms();
    fn();
    took.push_back(sys_time_ms() - start);
  }
  std::sort(took.begin(), took.end());
  return took[took.size() / 2];
}

std::string file_text(const char* path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(DemoPlantIo, StartsWithoutAWarningAndItsNamedIoFollowsTheBoard) {
  daq_sim_reset();
  PlantDemo demo;
  demo.start(true);
  EXPECT_EQ(form_msg, nullptr);
  for (const char* fault : {"Not Found", "Select Fails", "Vars Full"})
    EXPECT_EQ(traced_with(fault), std::vector<std::string>{}) << fault;
  ASSERT_NE(task_named("poll_io"), nullptr);
  EXPECT_EQ(task_named("poll_io")->period, 100);
  ASSERT_NE(task_named("pr_update_mod"), nullptr);
  EXPECT_EQ(task_named("pr_update_mod")->period, 1000);
  EXPECT_FALSE(modbus_links[0].port.open);

  daq_sim_set_input(0, 0, 0x02);
  daq_sim_set_input(0, 1, 0x81);
  make_variable("Grippers", 0, 1);
  make_variable("Horn", 0, 1);
  poll_io_task();
  double v = 0;
  ASSERT_EQ(get_variable("Plant_Inputs", 0, &v), 0);
  EXPECT_EQ(v, 0x8102);
  ASSERT_EQ(get_variable("Conveyor_Sensors", 0, &v), 0);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(daq_sim_output(0, 0), 0x01);  // gripper 1 closed, gripper 2 open, lamp off
  EXPECT_EQ(daq_sim_output(0, 1), 0x01);         // the horn

  // The "show_io" tab in front shows the inputs and outputs of that poll.
  ASSERT_NE(show_io_tab(), nullptr);
  front->Atabs->ActivePageIndex = show_io_tab()->PageIndex();
  show_io_task();
  run_for(200);
  save_grab(front->widget(), "demo_show_io");
  TAdvStringGrid* inputs = show_io_grid(0);
  ASSERT_NE(inputs, nullptr);
  EXPECT_EQ(to_text(inputs->Cells[1][2]), std::string("Conveyor 2 box sensor"));
  EXPECT_EQ(inputs->Colors[2][2], static_cast<TColor>(IO_BIT_ON_COLOUR));
  EXPECT_EQ(inputs->Colors[2][1], static_cast<TColor>(IO_BIT_OFF_COLOUR));
  EXPECT_EQ(show_io_grid(1)->Colors[2][9], static_cast<TColor>(IO_BIT_ON_COLOUR));
}

TEST(DemoPlantIo, GridHeadersFollowTheLanguage) {
  daq_sim_reset();
  PlantDemo demo;
  demo.start(true);
  ASSERT_NE(show_io_grid(0), nullptr);
  ASSERT_NE(show_mod_grid(), nullptr);
  struct Case {
    const char* language;
    const char* io_name;
    const char* register_name;
  };
  const Case cases[] = {{"Hebrew", "שם", "אוגר"}, {"English", "Name", "Register"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    while (std::string(Plint_Lang.Name) != c.language) next_language();
    for (int g = 0; g < 2; g++) EXPECT_EQ(to_text(show_io_grid(g)->Cells[1][0]), std::string(c.io_name));
    EXPECT_EQ(to_text(show_mod_grid()->Cells[2][0]), std::string(c.register_name));
  }
}

TEST(DemoPlantIo, MeasuredCostOfOnePollOfEachKind) {
  daq_sim_reset();
  peer::Device device;
  ASSERT_TRUE(device.start_tcp());
  device.shared->holding[60] = 4321;  // in the read block of the PLC's events
  PlantDemo demo;
  // The demo's own PLC item, its address pointed at the device.
  demo.write("Ethernets/PLC_Link.txt", Item("PLC_Link")
                                           .field("Ethernet_IP:", "127.0.0.1")
                                           .field("Ethernet_Port:", std::to_string(device.port()))
                                           .done());
  demo.start();
  ASSERT_TRUE(modbus_links[0].port.open);
  // With the trace on (the demo's "Ongo:") and off.
  int n = 0;
  auto update = [&] {
    modbus_links[0].port.regs.words[10] = static_cast<uint16_t>(++n);  // the write block changes
    update_modbus_links();
  };
  ongo_trace_on = 1;
  double poll_io_traced = median_ms([] { poll_io_task(); });
  double update_mod_traced = median_ms(update);
  ongo_trace_on = 0;
  double poll_io = median_ms([] { poll_io_task(); });
  double update_mod = median_ms(update);
  std::printf("poll_io %.3f ms (traced %.3f), pr_update_mod %.3f ms (traced %.3f)\n", poll_io,
              poll_io_traced, update_mod, update_mod_traced);
  RecordProperty("poll_io_ms", std::to_string(poll_io));
  RecordProperty("pr_update_mod_ms", std::to_string(update_mod));
  EXPECT_LT(poll_io, 30);
  EXPECT_LT(poll_io_traced, 30);
  EXPECT_LT(update_mod, 30);
  EXPECT_LT(update_mod_traced, 30);
  EXPECT_EQ(device.shared->holding[10], n);
  EXPECT_EQ(modbus_links[0].port.regs.words[60], 4321);

  // A poll in which the PLC reports a box read at its first entry for the
  // first line: box tracking writes the files whose state changed and the
  // register list, each beside the old one and renamed over it.
  int box = 0;
  const double update_mod_box = median_ms([&] {
    device.shared->holding[164] = 1;
    device.shared->holding[50] = static_cast<uint16_t>(++box);
    update_modbus_links();
  });
  std::printf("pr_update_mod with a box read %.3f ms\n", update_mod_box);
  RecordProperty("pr_update_mod_box_ms", std::to_string(update_mod_box));
  EXPECT_LT(update_mod_box, 30);
  char path[TEXT_SIZE];
  box_tracking_file("Boxs_In_Transit.txt", path, sizeof path);
  const std::string transit = file_text(path);
  EXPECT_NE(transit.find("Box:" + std::to_string(box) + "::1:0\n"), std::string::npos) << transit;
  ASSERT_EQ(modbus_register_list_path(&modbus_links[0], path, sizeof path), 0);
  const std::string registers = file_text(path);
  const size_t scan = registers.find("Register:50:");
  ASSERT_NE(scan, std::string::npos);
  const std::string line = registers.substr(scan, registers.find('\n', scan) - scan);
  EXPECT_EQ(line.substr(line.rfind(':') + 1), std::to_string(box)) << line;
}

