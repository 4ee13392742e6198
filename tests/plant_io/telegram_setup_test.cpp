// The plant telegram link started from the demo application's "Telegram:"
// table: its settings and Ethernet definitions, the telegram tab and its
// chat, the test client connecting to the server, the CSV logs of a sent
// telegram, the development menus, and a missing definition reported.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/plant_io/telegram_link.h"
#include "app/plant_io/telegram_tab.h"
#include "shared/chat_viewer.h"
#include "shared/periodic_tasks.h"
#include "shared/ring_buffer.h"
#include "tests/plant_io/plant_demo.h"

using namespace plant_test;

namespace {

// An entry counts only if it also has a function to call, so a caption without an action is not
// found.
bool menu_has(const char* category, const char* caption) {
  for (int i = 0; i < num_in_buffer(&buf_Integration_Functions); i++) {
    const auto* item =
        static_cast<const sMenu_Function_Item*>(position_in_buffer(&buf_Integration_Functions, i));
    if (item->category && !std::strcmp(item->category, category) &&
        !std::strcmp(item->caption, caption) && item->function)
      return true;
  }
  return false;
}

std::string file_text(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The demo's plant server on a port of the system's choosing.
void free_server_port(const PlantDemo& demo) {
  demo.write("Ethernets/Plant_Server.txt", Item("Plant_Server")
                                               .field("Ethernet_IP:", "127.0.0.1")
                                               .field("Ethernet_Port:", "0")
                                               .field("ether_Mode:", "Client")
                                               .field("ether_protocol:", "TCP/IP")
                                               .done());
}

class TelegramSetup : public ::testing::Test {
 protected:
  // The link is a global that outlives a test. Closing it here also covers a test that an ASSERT
  // ended early.
  void TearDown() override { close_telegram_link(); }
};

TEST_F(TelegramSetup, TheDemoLinkOpensItsTabAndLogsWhatItSends) {
  PlantDemo demo;
  free_server_port(demo);
  // Fills the empty Test_Client cell at the end of the row. Naming the server's own definition
  // there makes the program connect to itself, so no second program is needed.
  demo.edit_application("| 0 |  | ", "| 0 | Plant_Server | ");
  demo.start(true);
  EXPECT_EQ(form_msg, nullptr);
  const telegram_settings& s = telegram_link.settings;
  EXPECT_TRUE(s.active);
  EXPECT_TRUE(s.expect_confirm);
  EXPECT_EQ(s.chatter_seconds, 30);
  EXPECT_EQ(s.confirm_seconds, 10);
  EXPECT_STREQ(s.server_address, "127.0.0.1");
  ASSERT_NE(task_named("telegram"), nullptr);
  // The row's Poll_Seconds of 0.2 becomes a period of 200 ms.
  EXPECT_EQ(task_named("telegram")->period, 200) << "the demo serves the plant every 200 ms";
  EXPECT_NE(task_named("Netowrk Robots"), nullptr);
  EXPECT_NE(task_named("pr_Show_Telegrams"), nullptr);
  EXPECT_TRUE(telegram_chat_has("Server Open OK"));
  EXPECT_TRUE(telegram_chat_has("Opening Test Client "));
  for (const char* caption : {"Open Client", "Close Client"})
    EXPECT_TRUE(menu_has("Vanto Telegram", caption)) << caption;
  EXPECT_TRUE(menu_has("Disk Telegram", "Add Subn"));
  // The tab, in the demo's English, and its chat list.
  THTMListBox* list = telegram_chat_list();
  ASSERT_NE(list, nullptr);
  // Stays -1 when no page has the caption, which the assertion below catches before the index is
  // used.
  int tab = -1;
  for (int i = 0; i < front->Atabs->PageCount(); i++)
    if (front->Atabs->Pages(i)->Caption.get().utf8() == "Communication") tab = i;
  ASSERT_GE(tab, 0);
  // The test client connects to the server; a stored sub-message goes out.
  for (int i = 0; i < 100 && !telegram_link.link_connected; i++) {
    serve_telegram_link();
    usleep(10000);
  }
  // The connection is made over several turns of the link, so the loop above serves it up to 100
  // times with 10 ms between. Sending is tried only after that.
  ASSERT_TRUE(telegram_link.link_connected);
  EXPECT_TRUE(telegram_chat_has("has connected to server"));
  telegram_sub_values v;
  v.message_type = "TO_PALL";
  v.line_in = 1;
  v.line_out = 2;
  v.barcode = "LOGGED1";
  v.pall_id = "0100007";
  v.with_pair = true;
  // Queuing only collects the sub-message. The flush closes the telegram for sending, and the
  // turns of serve_telegram_link put it on the wire and raise the sent count.
  ASSERT_TRUE(queue_sub_message(v));
  flush_outgoing_telegram();
  for (int i = 0; i < 20 && telegram_link.sent == 0; i++) serve_telegram_link();
  ASSERT_EQ(telegram_link.sent, 1);
  EXPECT_GT(list->Items->Count(), 5);
  // The tab must be the active page before the window is grabbed, or the picture would show
  // another one.
  front->Atabs->ActivePageIndex = tab;
  run_for(100);
  save_grab(front->widget(), "telegram_tab");
  const std::string telegrams = file_text(demo.root / "logs" / "Telegrams.CSV");
  // Counter 0001 and count 01 mark the first telegram, with one sub-message. This log keeps the
  // header in one column and the sub-message as it was sent, with its fields run together.
  EXPECT_NE(telegrams.find(",HWOPQDAR0001D WT01  ,"), std::string::npos) << telegrams;
  EXPECT_NE(telegrams.find(",TO_PALL 0102LOGGED1"), std::string::npos) << telegrams;
  const std::string subs = file_text(demo.root / "logs" / "vanto sub messages.CSV");
  EXPECT_NE(subs.find(",TO_PALL ,01,02,LOGGED1"), std::string::npos) << subs;
}

TEST_F(TelegramSetup, AMissingServerDefinitionIsReportedAndNothingOpens) {
  PlantDemo demo;
  // Only the name in the row changes. The row is still read, so the failure comes from looking up
  // the definition and not from a missing row.
  demo.edit_application("| Plant_Server |", "| No_Such_Server |");
  demo.start();
  EXPECT_EQ(form_msg, nullptr);
  EXPECT_FALSE(telegram_link.settings.server_found);
  EXPECT_TRUE(telegram_chat_has("Please Create Ethernet Definition No_Such_Server"));
  EXPECT_EQ(traced_with("Telegram Server Ethernet - Not Found !!!!!!!!").size(), 2u);
  EXPECT_EQ(task_named("telegram"), nullptr);
  // The failed lookup leaves neither a task nor an open server behind.
  EXPECT_FALSE(telegram_link.server.open);
}

TEST_F(TelegramSetup, WithoutARowNothingStarts) {
  PlantDemo demo;
  const std::string rule = "----------------------------------------------------\n";
  // The text must match the demo's file character for character, since the whole table, its title
  // and rules included, is replaced by nothing.
  demo.edit_application(
      rule +
          "Telegram; Title. Telegram. Active. Poll_Seconds. Expect_Confirm. Chatter_Seconds. "
          "Confirm_Seconds. Disconnect_Idle. Test_Client. \n" +
          rule + "Plant line control | Plant_Server | Yes | 0.2 | Yes | 30 | 10 | 0 |  | \n" + rule,
      "");
  demo.start();
  EXPECT_EQ(task_named("telegram"), nullptr);
  EXPECT_EQ(task_named("Netowrk Robots"), nullptr);
  // Without the table the chat list is not made either, unlike the case above, where the missing
  // definition is reported in the chat.
  EXPECT_EQ(telegram_chat_list(), nullptr);
}

}  // namespace
