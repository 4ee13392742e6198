// The telegram test window on real widgets: its own server and client on
// the demo's test definitions, a telegram composed with the buttons, sent
// from the server, answered by the client with the handshake reply and
// shown by the server; a missing client definition opens nothing.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/plant_io/telegram_link.h"
#include "app/plant_io/telegram_test_window.h"
#include "tests/plant_io/plant_demo.h"

using namespace plant_test;

namespace {

void ethernet(const PlantDemo& demo, const char* name) {
  demo.write(std::string("Ethernets/") + name + ".txt", Item(name)
                                                         .field("Ethernet_IP:", "127.0.0.1")
                                                         .field("Ethernet_Port:", "0")
                                                         .field("ether_Mode:", "Client")
                                                         .field("ether_protocol:", "TCP/IP")
                                                         .done());
}

void click(TButton* b) { QTest::mouseClick(b->widget(), Qt::LeftButton); }

// Steps the window's task until the condition holds (at most 3 s).
template <typename Fn>
bool step_until(Fn done) {
  for (int i = 0; i < 30 && !done(); i++) {
    devel_telegram_step();
    QApplication::processEvents();
  }
  return done();
}

class TelegramTestWindow : public ::testing::Test {
 protected:
  void TearDown() override {
    close_test_telegram_ports();
    close_telegram_link();
  }
};

TEST_F(TelegramTestWindow, ATelegramGoesFromTheServerToTheClientAndItsReplyBack) {
  PlantDemo demo;
  ethernet(demo, "Test_Telegram_Server");
  ethernet(demo, "Test_Telegram_Client");
  demo.start(true);
  open_test_telegram_window();
  TWinForm_Test_Telegram* f = WinForm_Test_Telegram;
  ASSERT_NE(f, nullptr);
  // The title is the demo's English text of the window's name.
  EXPECT_EQ(f->Caption.get().utf8(), "Test Telegram");
  // The fields' names are the demo's texts whole, the colon at their end
  // included ("Line In:" was read from the texts file as "Line").
  const std::pair<TLabel*, const char*> labels[] = {{f->Label1, "Line In:"},  {f->Label2, "Line Out:"},
                                                    {f->Label3, "BarCode:"},  {f->Label4, "Capacity:"},
                                                    {f->Label5, "So Far:"},   {f->Label6, "Pallet ID:"}};
  for (const auto& [label, text] : labels) EXPECT_EQ(label->Caption.get().utf8(), text);
  EXPECT_FALSE(f->Pan_Server_Active->Visible.get());
  click(f->Button1);
  EXPECT_TRUE(test_telegram_chat_has("Server Open OK"));
  click(f->Button2);
  EXPECT_TRUE(f->Pan_Client_Active->Visible.get());
  ASSERT_TRUE(step_until([f] { return f->Pan_Server_Active->Visible.get(); }));
  EXPECT_TRUE(test_telegram_chat_has("Server Connected"));
  // Compose one sub-message and send it.
  click(f->Button3);
  f->ed_Line_In->Text = String("3");
  f->ed_Line_Out->Text = String("4");
  f->ed_Barcode->Text = String("ABC987");
  f->ed_Capacity->Text = String("40");
  f->ed_so_far->Text = String("7");
  f->ed_pallet_id->Text = String("0300042");
  click(f->Button4);
  click(f->Button8);
  ASSERT_TRUE(step_until([f] { return f->Bt_Client_Reply->Visible.get(); }));
  const telegram_rec got = *test_telegram.received;
  EXPECT_EQ(std::string(got.bytes, 16), "HWOPQDAR0000D WT");
  EXPECT_EQ(telegram_sub_count(got), 1);
  const char* slot = telegram_slot(got, 0);
  EXPECT_EQ(std::string(slot, 25), "SCAN_IN 0304ABC987       ");
  EXPECT_EQ(digits_to_int(slot + SUB_PALL_CAPACITY, 2), 40);
  EXPECT_EQ(digits_to_int(slot + SUB_BOXS_SOFAR, 2), 7);
  save_grab(f->widget(), "telegram_test_window");
  // The client answers; the server shows the reply with the ids exchanged.
  click(f->Bt_Client_Reply);
  EXPECT_FALSE(f->Bt_Client_Reply->Visible.get());
  ASSERT_TRUE(step_until([] { return test_telegram_chat_has("Telegram Received by Server:"); }));
  EXPECT_EQ(std::string(test_telegram.telegram->bytes, 16), "QDARHWOP0000H WT");
  // Every shown telegram is one line of the text log.
  std::ifstream in(demo.root / "logs" / "telegrams.TXT");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(std::string(got.bytes, TELEGRAM_SIZE)), std::string::npos);
}

TEST_F(TelegramTestWindow, WithoutTheClientDefinitionNothingOpens) {
  PlantDemo demo;
  ethernet(demo, "Test_Telegram_Server");
  demo.start(true);
  open_test_telegram_window();
  const bool shown = WinForm_Test_Telegram->Pan_Client_Active->Visible.get();
  click(WinForm_Test_Telegram->Button2);
  EXPECT_TRUE(test_telegram_chat_has("Please Create Ethernet Definition Test_Telegram_Client"));
  EXPECT_FALSE(test_telegram.client.open);
  EXPECT_EQ(WinForm_Test_Telegram->Pan_Client_Active->Visible.get(), shown);
}

}  // namespace
