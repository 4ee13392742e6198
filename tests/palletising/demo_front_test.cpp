// The demo as run-demo starts it: a copy of the demo installation whose
// palletising set-up goes online to the simulated robot controller over UDP.
// The whole start-up runs; the robot watchdog connects the demo robot and the
// front page shows the demo's lines.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "app/palletising/front_registry.h"
#include "app/palletising/robot_monitor.h"
#include "app/shell/message_boxes.h"
#include "tests/plant_io/plant_demo.h"
#include "tests/robot_link/link_fixture.h"

namespace {

namespace fs = std::filesystem;

// Replaces the text in the file of the installation; false when it is not there.
bool edit(const fs::path& file, const std::string& from, const std::string& to) {
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = text.find(from);
  if (at == std::string::npos) return false;
  text.replace(at, from.size(), to);
  std::ofstream(file) << text;
  return true;
}

TEST(DemoFrontPage, TheDemoGoesOnlineToTheSimulatedControllerAndShowsItsLines) {
  link_test::Link link{link_test::Transport::udp};
  ASSERT_TRUE(link.start());
  plant_test::PlantDemo demo;
  // What run-demo does to its copy.
  ASSERT_TRUE(edit(demo.root / "APP_DATA" / "Setups" / "Default.txt", "Online: Simulate", "Online: On"));
  ASSERT_TRUE(edit(demo.app() / "Robots" / "Robot_1.txt", "Ethernet_IP: 127.0.0.1", "Ethernet_IP: " + link.address));
  demo.start(true);
  EXPECT_EQ(form_msg, nullptr) << "the demo loads without a warning";
  ASSERT_GE(front_screen_count, 1);
  for (int line = 0; line < 2; line++) {
    sLine_Column* column = line_column(line);
    ASSERT_NE(column, nullptr) << line;
    EXPECT_EQ(to_text(column->title->Caption), "Line " + std::to_string(line + 1));
  }
  for (int tick = 0; tick < 4 && traced_with(" COM OK").empty(); tick++) robot_monitor_step(&robot_monitor_dog);
  EXPECT_EQ(traced_with(" COM OK"), std::vector<std::string>{" COM OK =0"});
  EXPECT_TRUE(traced_with(" COM ERR").empty());
  front->Atabs->ActivePageIndex = front_screens[0].page;
  run_for(200);
  fs::create_directories(fs::path(TEST_BUILD_DIR) / "screens");
  EXPECT_TRUE(front->widget()->grab().toImage().save(
      QString::fromStdString((fs::path(TEST_BUILD_DIR) / "screens" / "demo_front_page.png").string())));
}

}  // namespace
