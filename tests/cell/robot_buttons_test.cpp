// The robot page's "UpLoad:" and "DownLoad:" move the jobs of the robot
// whose page is shown, here the second of two simulated controllers reached
// over UDP; a robot that is not one of the application's Motoman robots is
// refused with a message and no job moves.
#include <sys/stat.h>

#include "app/cell/cell_groups.h"
#include "app/cell/robot_groups.h"
#include "tests/robot/two_drivers.h"

using namespace robot_test;

namespace {

class RobotPage : public DriverCell {
 protected:
  void SetUp() override {
    DriverCell::SetUp();
    register_cell_groups();
    const char* names[2] = {"Left", "Right"};
    for (int r = 0; r < 2; r++) {
      fillin_empty_obj(store_group(GRP_ROBOTS), GRP_ROBOTS, &robot_items[r], names[r]);
      set_field(robot_items[r], ROBOT_FIELD_ROB_TYPE, "Motoman");
    }
    start(Driver::host_control);
    mkdir((link.root + "/right").c_str(), 0755);
    ASSERT_TRUE(
        right.start({ROBOT_CONTROLLER, "--folder", link.root + "/right", "--udp-port", "0"}));
    const std::string ready = right.first_line();
    ASSERT_EQ(ready.rfind("PORT ", 0), 0u) << ready;
    set_field(robot_items[1], ROBOT_FIELD_ETHERNET_IP, ("127.0.0.1:" + ready.substr(5)).c_str());
    ASSERT_EQ(robot_connect(t, 0), 0);
    ASSERT_EQ(robot_connect(t, 1), 0);
    for (const char* n : {"J1", "J2"})
      link_test::write_file(download_folder() + "/" + n + ".JBI", link_test::job_text(n, 3));
  }
  void TearDown() override {
    right.stop();
    DriverCell::TearDown();
  }
  std::string right_job(const std::string& name) {
    return link_test::read_file(link.root + "/right/JOBS/" + name + ".JBI");
  }
  // The page shows a copy of the store's item, as the object tab does.
  long press(const char* button, const char* shown) {
    sUser page{};
    str_set(page.Name, shown, ITEM_TEXT_SIZE);
    return Robots_Gui_FN(button, GUI_BUTTON, &page);
  }
  bool traced_part(const std::string& part) {
    for (const std::string& l : traces)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  link_test::Child right;
};

TEST_F(RobotPage, TheJobsGoToAndComeFromTheRobotWhosePageIsShown) {
  EXPECT_EQ(press("DownLoad:", "right"), 0);
  EXPECT_EQ(right_job("J1"), link_test::job_text("J1", 3));
  EXPECT_EQ(right_job("J2"), link_test::job_text("J2", 3));
  EXPECT_EQ(robot_job("J1"), "");
  // The record copy of a sent job is kept when its folder exists; without
  // it the job stays where it was.
  EXPECT_TRUE(link_test::file_exists(download_folder() + "/J1.JBI"));

  EXPECT_EQ(press("UpLoad:", "Right"), 0);
  EXPECT_EQ(link_test::read_file(link.root + "/MUP/J1.JBI"), link_test::job_text("J1", 3));
  EXPECT_EQ(link_test::read_file(link.root + "/MUP/J2.JBI"), link_test::job_text("J2", 3));
  EXPECT_FALSE(traced_part("is not"));
}

TEST_F(RobotPage, ARobotThatIsNoMotomanOfTheApplicationIsRefusedWithAMessage) {
  set_field(robot_items[1], ROBOT_FIELD_ROB_TYPE, "Toshiba");
  press("DownLoad:", "Right");
  EXPECT_TRUE(traced_part("DownLoad Right is not a Motoman robot"));
  press("UpLoad:", "Right");
  EXPECT_TRUE(traced_part("UpLoad Right is not a Motoman robot"));
  EXPECT_EQ(right_job("J1"), "");

  traces.clear();
  press("DownLoad:", "Stranger");
  EXPECT_TRUE(traced_part("DownLoad Stranger is not a robot of this application"));
  EXPECT_EQ(Robots_Gui_FN("UpLoad:", GUI_BUTTON, nullptr), 0);
  EXPECT_TRUE(traced_part("UpLoad  is not a robot of this application"));
  EXPECT_EQ(robot_job("J1"), "");
  EXPECT_EQ(right_job("J1"), "");
  EXPECT_FALSE(link_test::file_exists(link.root + "/MUP/J1.JBI"));
}

}  // namespace
