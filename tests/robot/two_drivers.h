// A cell whose robot 0 is driven by one of the two drivers through the
// program's own driver table: the host-control link against the simulated
// controller over UDP (Com_Type 0), or the kit driver against the kit
// stand-in's simulated controller (Com_Type 1). Both keep their memory in a
// folder the test can read.
#pragma once

#include <sys/stat.h>

#include <string>

#include "app/robot/motocom_driver.h"
#include "app/robot/robot_jobs.h"
#include "app/robot/robot_link_setup.h"
#include "platform/motocom/motocom.h"
#include "tests/robot/robot_fixture.h"
#include "tests/robot_link/link_fixture.h"
#include "tests/vcl/offscreen_app.h"

namespace robot_test {

enum class Driver { host_control, motocom };

inline const char* driver_name(Driver d) { return d == Driver::host_control ? "HostControl" : "MotoCom"; }

constexpr const char* KIT_ROBOT_ADDRESS = "192.168.255.1";

class DriverCell : public Cell {
 protected:
  // Starts the driver's controller and installs the driver as the program
  // does, by robot 0's "Com_Type:".
  void start(Driver d) {
    ensure_application();
    driver = d;
    motocom_reset();
    robot_driver_table = sPass_To_Dll{};
    for (int r = 0; r < MAX_ROBOTS; r++) robot_connected[r] = 0;
    if (d == Driver::host_control) {
      ASSERT_TRUE(link.start());
      set_field(robot_items[0], ROBOT_FIELD_COM_TYPE, "0, via harnu plug");
      set_field(robot_items[0], ROBOT_FIELD_ETHERNET_IP, link.address.c_str());
    } else {
      ASSERT_TRUE(link.prepare());
      mkdir((link.root + "/MDOWN").c_str(), 0755);
      mkdir((link.root + "/moto").c_str(), 0755);
      mkdir((link.root + "/robots").c_str(), 0755);
      mkdir(controller_folder().c_str(), 0755);
      motocom_set_controllers_root((link.root + "/robots").c_str());
      set_field(robot_items[0], ROBOT_FIELD_COM_TYPE, "1, via motoman plug");
      set_field(robot_items[0], ROBOT_FIELD_ETHERNET_IP, KIT_ROBOT_ADDRESS);
    }
    robots_com_type_start();
    t = &robot_driver_table;
    // The program's own result display; the reports are seen through it
    // too in these tests.
    t->result_fn = table.result_fn;
  }
  std::string controller_folder() {
    return driver == Driver::host_control ? link.root + "/robot"
                                          : link.root + "/robots/" + KIT_ROBOT_ADDRESS;
  }
  std::string download_folder() {
    return link.root + (driver == Driver::host_control ? "/mdown" : "/MDOWN");
  }
  std::string robot_job(const std::string& name) {
    return link_test::read_file(controller_folder() + "/JOBS/" + name + ".JBI");
  }
  std::string robot_state() { return link_test::read_file(controller_folder() + "/state.txt"); }
  // The robot's job names, as the driver lists them.
  std::vector<std::string> job_list() {
    std::vector<std::string> names;
    if (robot_read_job_directory(t, 0) != 0) return names;
    if (driver == Driver::motocom) {
      for (int i = 0; i < num_in_buffer(&motocom_job_list); i++)
        names.push_back(static_cast<const char*>(position_in_buffer(&motocom_job_list, i)));
      return names;
    }
    char name[JOB_NAME_SIZE];
    for (int i = 0; (i == 0 ? robot_job_list_first(t, 0, name, sizeof name)
                            : robot_job_list_next(t, 0, name, sizeof name)) == 0;
         i++)
      names.push_back(name);
    return names;
  }
  // The kit has eight handles for the whole process: the one this test
  // opened goes back through the driver's own close (which works online
  // only), before the next test's start forgets it.
  void TearDown() override {
    if (motocom_handle >= 0) {
      set_online("On");
      EXPECT_EQ(motocom_close(0), 0);
    }
    motocom_set_controllers_root(nullptr);
  }

  Driver driver = Driver::host_control;
  link_test::Link link{link_test::Transport::udp};
  sPass_To_Dll* t = nullptr;
};

}  // namespace robot_test
