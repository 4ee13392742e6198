// A generated job of two layers of three boxes on its way to the robot: its
// frames and positions written, the job file sent to the simulated
// controller over UDP and uploaded back unchanged.
#include "app/palletising/motoman_job.h"
#include "app/robot/robot_link_setup.h"
#include "app/store/store_groups.h"
#include "shared/variables.h"
#include "tests/inform_check/inform_check.h"
#include "tests/robot/two_drivers.h"
#include "tests/robot_job/job_test_support.h"

using namespace job_test;

namespace {

class StackRobot : public robot_test::DriverCell {
 protected:
  void SetUp() override {
    DriverCell::SetUp();
    cell.prepare();
    cell.write_defaults();
    cell.write(GRP_PALLETTE, stack_pattern(three_boxes(), 2));
    cell.load();
    make_variable("Product_Side_Z", 0, 200);
    set_online("On");
    start(robot_test::Driver::host_control);
    ASSERT_EQ(robot_connect(t, 0), 0);
  }
  Job_Cell cell;
};

TEST_F(StackRobot, TheJobReachesTheControllerAndUploadsBackByteForByte) {
  ASSERT_EQ(cell.generate("KV0.JBI", 1, "Stack"), 0) << inform::describe(cell.info.lines);
  const std::string job = cell.job_text();
  ASSERT_NE(job.find("*L01P02"), std::string::npos);
  ASSERT_EQ(robot_download_job_file(t, 0, cell.folder().c_str(), "KV0.JBI", 0, 0), 0);
  EXPECT_EQ(robot_job("KV0"), job);
  ASSERT_EQ(robot_upload_all_jobs(t, 0), 0);
  EXPECT_EQ(link_test::read_file(link.root + "/MUP/KV0.JBI"), job);
}

}  // namespace
