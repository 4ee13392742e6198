// The same road with each driver: connect robot 0, send a job, list it and
// fetch it back byte for byte, write and read every variable kind, write a
// user frame and read the current position.
#include <cmath>

#include "tests/robot/two_drivers.h"

using namespace robot_test;

namespace {

class BothDrivers : public DriverCell, public ::testing::WithParamInterface<Driver> {};

std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    const size_t next = text.find(sep, at);
    out.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) return out;
    at = next + 1;
  }
}

// The values of one "FRAME n ..." line of the controller's state.
std::vector<double> frame_values(const std::string& state, int n) {
  const std::string key = "FRAME " + std::to_string(n) + " ";
  const size_t at = state.find(key);
  if (at == std::string::npos) return {};
  const std::string line = state.substr(at + key.size(), state.find('\n', at) - at - key.size());
  std::vector<double> v;
  for (const std::string& w : split(line, ',')) v.push_back(std::atof(w.c_str()));
  return v;
}

TEST_P(BothDrivers, JobsVariablesFrameAndPositionTravelBothWays) {
  start(GetParam());
  ASSERT_EQ(robot_connect(t, 0), 0);
  EXPECT_EQ(robot_connected[0], 1);

  // A job goes to the robot and comes back unchanged.
  const std::string job = link_test::job_text("PAL1", 400);
  link_test::write_file(download_folder() + "/PAL1.JBI", job);
  ASSERT_EQ(robot_download_job(t, 0, "PAL1", 0, 0, 0), 0);
  EXPECT_EQ(robot_job("PAL1"), job);
  const std::vector<std::string> names = job_list();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].substr(0, 4), "PAL1");
  ASSERT_EQ(robot_upload_job(t, 0, "PAL1"), 0);
  EXPECT_EQ(link_test::read_file(link.root + "/MUP/PAL1.JBI"), job);

  // Every variable kind.
  int b = 0, i = 0, d = 0;
  double r = 0;
  ASSERT_EQ(robot_write_b(t, 0, 12, 77), 0);
  ASSERT_EQ(robot_write_i(t, 0, 13, -1234), 0);
  ASSERT_EQ(robot_write_d(t, 0, 14, 123456789), 0);
  ASSERT_EQ(robot_write_r(t, 0, 15, 2.5), 0);
  ASSERT_EQ(robot_read_b(t, 0, 12, &b), 0);
  ASSERT_EQ(robot_read_i(t, 0, 13, &i), 0);
  ASSERT_EQ(robot_read_d(t, 0, 14, &d), 0);
  ASSERT_EQ(robot_read_r(t, 0, 15, &r), 0);
  EXPECT_EQ(b, 77);
  EXPECT_EQ(i, -1234);
  EXPECT_EQ(d, 123456789);
  EXPECT_DOUBLE_EQ(r, 2.5);
  sMatrix p = matrix_make_transform_from_coords("P", 100, -200, 300, 0, 0, 90);
  ASSERT_EQ(robot_write_p(t, 0, 5, p), 0);
  sMatrix back{};
  ASSERT_EQ(robot_read_p(t, 0, 5, &back), 0);
  EXPECT_NEAR(back.elements[0][3], 100, 0.01);
  EXPECT_NEAR(back.elements[1][3], -200, 0.01);
  EXPECT_NEAR(back.elements[2][3], 300, 0.01);
  matrix_calculate_and_fill_Rotations(&back);
  EXPECT_NEAR(back.elements[2][MATRIX_WORLD_COLUMN], 90, 0.01);

  // A user frame: its second point lies on the frame's x axis; a distance
  // under the host-control link's minimum goes out at that link's distance
  // with either driver.
  const sMatrix origin = matrix_make_transform_from_coords("O", 100, 0, 500, 0, 0, 0);
  ASSERT_EQ(robot_write_user_frame(t, 0, 3, origin, 10.0f), 0);
  const std::vector<double> f =
      frame_values(robot_state(), driver == Driver::host_control ? 4 : 3);
  ASSERT_GE(f.size(), 21u);
  EXPECT_NEAR(f[0], 100, 0.01);
  EXPECT_NEAR(f[7], 100 + USER_FRAME_RAISED_MM, 0.01);
  EXPECT_NEAR(f[15], USER_FRAME_RAISED_MM, 0.01);

  sMatrix here{};
  ASSERT_EQ(robot_read_location(t, 0, &here), 0);
  EXPECT_NEAR(here.elements[0][3], 100, 0.01);
  EXPECT_NEAR(here.elements[1][3], 200, 0.01);
  EXPECT_NEAR(here.elements[2][3], 300, 0.01);
  EXPECT_EQ(here.config, 4);

  ASSERT_EQ(robot_close(t, 0), 0);
  EXPECT_EQ(robot_connected[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, BothDrivers,
                         ::testing::Values(Driver::host_control, Driver::motocom),
                         [](const auto& info) { return std::string(driver_name(info.param)); });

}  // namespace
