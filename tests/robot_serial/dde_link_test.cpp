// The DDE link with the client tool playing the vision program on the
// conversation's local socket: publishing requests with their counter,
// taking replies (a repeated reply to a new request too), and the checks of
// who may talk and poke.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/robot/dde_link.h"
#include "app/shell/front.h"
#include "app/shell/trace.h"
#include "shared/folders.h"
#include "shared/host_callbacks.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"
#include "tests/robot_serial/dde_tool.h"
#include "tests/vcl/main_window.h"

namespace {

std::vector<std::pair<int, std::string>> lines;
int trace_switch = 1;

using dde_tool::run;
using dde_tool::Tool;

class DdeLink : public ::testing::Test {
 protected:
  void SetUp() override {
    show_main_window();
    std::string folder = (std::filesystem::temp_directory_path() / "dde_linkXXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    root = folder;
    std::filesystem::create_directories(root + "/work");
    std::filesystem::create_directories(root + "/logs");
    str_set(WORKING_DIRECTORY, (root + "/work").c_str(), TEXT_SIZE);
    lines.clear();
    cKey_Base keys{};
    keys.trace_switch = &trace_switch;
    keys.trace_line = [](int kind, const char* text) { lines.push_back({kind, text}); };
    store_zero_functions(keys);
    ongo_trace_on = 1;
    conv()->Close();
    conv()->SocketPath = root + "/vision.sock";
    conv()->PokeClient = "dde_client";
  }
  void TearDown() override {
    conv()->Close();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  static TDdeServerConv* conv() { return front->DdeServerConv1; }
  static int count(int kind, const std::string& head) {
    int n = 0;
    for (const auto& [k, text] : lines) n += k == kind && text.rfind(head, 0) == 0;
    return n;
  }
  std::string root;
};

}  // namespace

TEST_F(DdeLink, RequestsArePublishedWithTheirCounterAndReadByTheVisionProgram) {
  clear_dde_item_text();
  add_dde_item_text("Model", "Box1");
  add_dde_item_text("Cam", "2");
  const long first = dde_output_counter;
  dde_output_text(dde_pending_text);
  const std::string expected = "[Model:Box1][Cam:2][" + std::to_string(first) + "]";
  EXPECT_EQ(front->DdeServerItem1->Text.utf8(), expected);
  EXPECT_EQ(front->icon_viz_connect->Hint.get().utf8(), "~ Viz Requested Picture  ~");
  EXPECT_EQ(count(ONGO_DDE, "DDE-OT " + expected), 1);
  Tool t = run({"request", "DdeServerItem1"});
  EXPECT_EQ(t.code, 0);
  EXPECT_EQ(t.out, expected);

  dde_output_text("[Model:Box2]");
  EXPECT_EQ(front->DdeServerItem1->Text.utf8(), "[Model:Box2][" + std::to_string(first + 1) + "]");
}

TEST_F(DdeLink, RepliesAreTakenOnceAndARepeatedReplyAnswersANewRequest) {
  dde_output_text("[Model:Box1]");
  EXPECT_EQ(run({"poke", "DdeServerItem2", "Found 3"}).code, 0);
  for (int i = 0; i < 5; i++) poll_dde_input();
  EXPECT_STREQ(dde_input_text, "Found 3");
  EXPECT_EQ(front->icon_viz_connect->Hint.get().utf8(), "~ Picture Done  ~");
  EXPECT_EQ(count(ONGO_DDE, "DDE-IN Found 3"), 1) << "the input kept its text over the polls";

  // Publishing empties the reply; the same answer to the new request counts.
  dde_output_text("[Model:Box1]");
  EXPECT_STREQ(dde_input_text, "");
  EXPECT_EQ(run({"poke", "DdeServerItem2", "Found 3"}).code, 0);
  poll_dde_input();
  EXPECT_STREQ(dde_input_text, "Found 3");

  // Poked again with no new request: not a second reply.
  dde_input_text[0] = 0;
  EXPECT_EQ(run({"poke", "DdeServerItem2", "Found 3"}).code, 0);
  poll_dde_input();
  EXPECT_STREQ(dde_input_text, "");
  EXPECT_EQ(count(ONGO_DDE, "DDE-IN Found 3"), 2);
}

TEST_F(DdeLink, TheVisionProgramAnswersEachRequest) {
  // The tool waits for the next request; it is published once the tool has
  // asked to be told of the output item's changes.
  std::string request;
  const std::string seen = dde_tool::answer_next("seen %r", [&] {
    dde_output_text("[Model:Box7]");
    request = front->DdeServerItem1->Text.utf8();
  });
  ASSERT_FALSE(request.empty());
  EXPECT_EQ(seen, request);
  poll_dde_input();
  EXPECT_EQ(std::string(dde_input_text), "seen " + request);
}

TEST_F(DdeLink, OnlyTheConfiguredVisionClientMayPoke) {
  conv()->PokeClient = "vision_program";
  front->DdeServerItem2->Text = "";
  dde_output_text("[Model:Box1]");
  EXPECT_EQ(run({"poke", "DdeServerItem2", "Forged"}).code, 1);
  poll_dde_input();
  EXPECT_STREQ(dde_input_text, "");
  EXPECT_EQ(front->DdeServerItem2->Text.utf8(), "");
  // Reading stays open to the user's programs.
  EXPECT_EQ(run({"request", "DdeServerItem1"}).code, 0);
  // Another service or topic, or an unknown item, is refused.
  EXPECT_EQ(run({"--topic", "Other", "request", "DdeServerItem1"}).code, 1);
  EXPECT_EQ(run({"request", "NoSuchItem"}).code, 1);
}

TEST_F(DdeLink, TheDdeWindowShowsBothDirectionsWhileItIsOpen) {
  if (!form_show_dde) form_show_dde = new Tform_show_dde(nullptr);
  form_show_dde->Show();
  form_show_dde->send_dde->Lines->Add("old");
  dde_output_text("[Model:Box3]");
  ASSERT_EQ(form_show_dde->send_dde->Lines->Count(), 1);
  EXPECT_EQ(form_show_dde->send_dde->Lines->Strings(0).utf8(), front->DdeServerItem1->Text.utf8());
  EXPECT_EQ(run({"poke", "DdeServerItem2", "Box3 at 12,40"}).code, 0);
  poll_dde_input();
  ASSERT_EQ(form_show_dde->rec_dde->Lines->Count(), 1);
  EXPECT_EQ(form_show_dde->rec_dde->Lines->Strings(0).utf8(), "Box3 at 12,40");
  // Hidden, the window is left as it is.
  form_show_dde->Hide();
  dde_output_text("[Model:Box4]");
  EXPECT_NE(form_show_dde->send_dde->Lines->Strings(0).utf8(), front->DdeServerItem1->Text.utf8());
}
