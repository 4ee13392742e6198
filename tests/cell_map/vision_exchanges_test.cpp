// The conversations with the vision program over the DDE conversation, the
// program played by the DDE client tool as its own process: the model query
// to its end, a wrong reply that waits and the time-out that ends in the
// error state, the vision command after its robot sequence; and the parts
// group: older files migrated, model files copied from the defaults before
// the vision program is asked to edit them.
#include "app/vision/vision_exchanges.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/robot/dde_link.h"
#include "app/robot/robot_sequences.h"
#include "app/shell/basics.h"
#include "app/shell/front.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/part_models.h"
#include "app/vision/vision_start.h"
#include "shared/stopwatch.h"
#include "shared/watchdog.h"
#include "tests/cell_map/cell_installation.h"
#include "tests/robot_serial/dde_tool.h"
#include "tests/store/store_test_support.h"
#include "tests/vcl/main_window.h"

namespace {

using namespace cell_map_test;
using dde_tool::answer_next;

class VisionExchanges : public Cell_Installation {
 protected:
  void SetUp() override {
    Cell_Installation::SetUp();
    show_main_window();
    // The event log, which records every request, is written into the
    // installation's logs folder: without it each request would wait on the
    // 10-second message that the log cannot be opened, and the vision
    // program would give up waiting.
    store_test::enter_working_folder(root / "bin");
    store_test::record_host();
    conv()->Close();
    // A socket path must stay within the 108 characters of its address.
    char folder[] = "/tmp/vexoXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    socket_folder = folder;
    conv()->SocketPath = socket_folder + "/vision.sock";
    conv()->PokeClient = "dde_client";
    dog_time = 1000;
    std::memset(static_cast<void*>(&send_io_machine), 0, sizeof send_io_machine);
  }
  void TearDown() override {
    conv()->Close();
    std::error_code ignored;
    fs::remove_all(socket_folder, ignored);
    Cell_Installation::TearDown();
  }
  std::string socket_folder;
  static TDdeServerConv* conv() { return front->DdeServerConv1; }
  static std::string output() { return front->DdeServerItem1->Text.utf8(); }
};

TEST_F(VisionExchanges, TheModelQueryReadsTwoModelsSwitchesExecutionOnAndEnds) {
  sUser part{};
  str_set(part.Name, "P7", ITEM_TEXT_SIZE);
  const long first = dde_output_counter;
  ASSERT_EQ(start_vision_models_query(&part), 1);
  // Each step that asks is taken once the program listens; the program's
  // answer is read before the next step.
  const auto step = [] { vision_models_step(&vision_models_dog.dog); };
  EXPECT_EQ(answer_next("[Refs:2][Box_A:1:2:3:4:5:6:7:120:-40][Box_B:1:2:3:4:5:6:7:300:80]", step),
            "[?Refs?:P7][" + std::to_string(first) + "]");
  EXPECT_EQ(answer_next("[Run:ON]", step), "[exe:On][" + std::to_string(first + 1) + "]");
  EXPECT_EQ(vision_models_dog.dog.step, MODELS_WAIT_EXE);
  vision_models_step(&vision_models_dog.dog);
  EXPECT_EQ(vision_models_dog.dog.step, MODELS_END);
  EXPECT_EQ(vision_models_dog.dog.active, 0);
  EXPECT_EQ(vision_models_dog.dog.error, 0);
  EXPECT_TRUE(store_test::traced("Vision Models =2"));
  EXPECT_TRUE(store_test::traced("Nth  =0"));
  EXPECT_TRUE(store_test::traced("Nth  =1"));
  EXPECT_TRUE(store_test::traced("RESET VEXO 5 END "));
  // A second query takes the same watchdog slot again.
  int taken = 0;
  ASSERT_EQ(start_vision_models_query(&part), 1);
  ASSERT_EQ(start_vision_models_query(&part), 1);
  for (sDog* d : active_dogs) taken += d == &vision_models_dog.dog;
  EXPECT_EQ(taken, 1);
}

TEST_F(VisionExchanges, AWrongReplyWaitsAndTheTimeOutEndsInTheErrorState) {
  sUser part{};
  str_set(part.Name, "P8", ITEM_TEXT_SIZE);
  ASSERT_EQ(start_vision_models_query(&part), 1);
  EXPECT_EQ(answer_next("[Run:ON]", [] { vision_models_step(&vision_models_dog.dog); }).rfind("[?Refs?:P8]", 0), 0u);
  for (int i = 0; i < 5; i++) vision_models_step(&vision_models_dog.dog);
  EXPECT_EQ(vision_models_dog.dog.step, MODELS_WAIT_REFS);
  EXPECT_STREQ(dde_input_text, "[Run:ON]") << "not consumed";
  dog_time += 8000;
  vision_models_step(&vision_models_dog.dog);
  EXPECT_EQ(vision_models_dog.dog.step, MODELS_WAIT_REFS) << "8000 ms is not yet past";
  dog_time += 1;
  vision_models_step(&vision_models_dog.dog);
  EXPECT_EQ(vision_models_dog.dog.step, MODELS_ERROR);
  EXPECT_EQ(vision_models_dog.dog.error, -1);
  EXPECT_EQ(vision_models_dog.dog.active, 0);
  EXPECT_EQ(front->icon_viz_connect->Hint.get().utf8(), "Viz Disconnected !");
  EXPECT_TRUE(store_test::traced("Flashing No Communication With VEXO Vision Program"));
  // A state outside the conversation's answers -1.
  vision_models_dog.dog.step = MODELS_STATES;
  EXPECT_EQ(vision_models_step(&vision_models_dog.dog), -1);
}

TEST_F(VisionExchanges, TheVisionCommandWaitsForTheSequenceAndSendsOnlyWithinTheTimeOut) {
  sCamera_Calibration calibration{};
  calibration.found = 1;
  calibration.number = 5;
  // A sequence that runs longer than 8 s: the command is never sent.
  send_io_machine.dog.active = 1;
  const std::string before = output();
  ASSERT_EQ(run_vision_reset("Edit", "P7", &calibration), 1);
  vision_reset_step(&vision_reset_dog.dog);
  EXPECT_EQ(vision_reset_dog.dog.step, RESET_WAIT_IO);
  dog_time += 8001;
  vision_reset_step(&vision_reset_dog.dog);
  EXPECT_EQ(vision_reset_dog.dog.step, RESET_ERROR);
  EXPECT_EQ(vision_reset_dog.dog.error, -1);
  EXPECT_EQ(output(), before);
  // A sequence that ended with an error: no command either.
  send_io_machine.dog.active = 0;
  send_io_machine.dog.error = 1;
  ASSERT_EQ(run_vision_reset("Edit", "P7", &calibration), 1);
  vision_reset_step(&vision_reset_dog.dog);
  EXPECT_EQ(vision_reset_dog.dog.step, RESET_ERROR);
  EXPECT_EQ(output(), before);
  // No sequence running: the command goes out at the first tick and its
  // response ends the conversation.
  send_io_machine.dog.error = 0;
  const long counter = dde_output_counter;
  ASSERT_EQ(run_vision_reset("Edit", "P7", &calibration), 1);
  EXPECT_EQ(answer_next("[Response:Done]", [] { vision_reset_step(&vision_reset_dog.dog); }),
            "[Edit:P7:1:5][" + std::to_string(counter) + "]");
  vision_reset_step(&vision_reset_dog.dog);
  EXPECT_EQ(vision_reset_dog.dog.step, RESET_END);
  EXPECT_EQ(vision_reset_dog.dog.error, 0);
}

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(VisionExchanges, PartsMigrateTheGripperAndGetTheirModelFilesBeforeTheEdit) {
  register_vision_groups();
  register_parts_group();
  const std::string hdb("\x00\x01binary\xff\r\n", 11), vxo = "vxo template\n";
  store_test::write_file(root / "data" / "default.hdb", hdb);
  store_test::write_file(root / "data" / "default.vxo", vxo);
  store_test::write_file(root / "data" / "P7.vxo", "kept");
  write("Cameras", "C1", {"Camera_Title: Top", "Ncal: 5"});
  write("parts", "P7", {"Camera: C1"});
  write("parts", "Old", {"Gripper: G1"});
  app_setup_test::write_item(root, "Applications/Cell/parts", "Older", "1.1", {"Gripper: G1"});
  app_setup_test::write_item(root, "Applications/Cell/parts", "Plain", "1.1", {"Tool: T"});
  application({});
  load();
  sUser* older = item(GRP_PARTS, "Older");
  ASSERT_NE(older, nullptr);
  EXPECT_STREQ(get_item_field_value(older, "Tool:", 0), "G1");
  EXPECT_TRUE(store_test::traced("BIXO G1"));
  EXPECT_TRUE(store_test::traced("RESAVED Plain"));
  EXPECT_FALSE(store_test::traced("RESAVED Old")) << "a current file is left alone";
  EXPECT_FALSE(store_test::traced("RESAVED P7"));

  const long counter = dde_output_counter;
  parts_Gui_FN("Model:", GUI_BUTTON, item(GRP_PARTS, "P7"));
  // The files are there before the vision program is asked anything.
  EXPECT_EQ(bytes_of(root / "data" / "P7.hdb"), hdb);
  EXPECT_EQ(bytes_of(root / "data" / "P7.vxo"), "kept");
  EXPECT_EQ(vision_reset_dog.dog.active, 1);
  vision_reset_step(&vision_reset_dog.dog);
  EXPECT_EQ(vision_reset_dog.dog.step, RESET_WAIT_EXE);
  EXPECT_EQ(output(), "[Edit:P7:1:5][" + std::to_string(counter) + "]");
  // The model-file event makes the missing ones only.
  parts_Gui_FN("Old", GUI_MODEL_FILES, item(GRP_PARTS, "Old"));
  EXPECT_EQ(bytes_of(root / "data" / "Old.vxo"), vxo);
  // "Refs:" starts the model query.
  parts_Gui_FN("Refs:", GUI_BUTTON, item(GRP_PARTS, "P7"));
  EXPECT_EQ(vision_models_dog.dog.active, 1);
  EXPECT_EQ(vision_models_dog.part, item(GRP_PARTS, "P7"));
}

}  // namespace
