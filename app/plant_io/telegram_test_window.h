// The telegram test window: an engineer tries the plant telegram format
// without the plant and without the running link. The window opens its own
// server on the Ethernet definition "Test_Telegram_Server" and its own
// client from "Test_Telegram_Client" to it, composes telegrams from the edit
// fields, sends them from the server, answers them from the client with the
// handshake reply, and shows every telegram in its chat list and in the text
// log "telegrams".
#pragma once

#include "app/plant_io/telegram_rec.h"
#include "comms/any_port.h"
#include "platform/vcl/vcl.h"
#include "shared/chat_viewer.h"
#include "shared/logs.h"

class TWinForm_Test_Telegram : public TForm {
 public:
  explicit TWinForm_Test_Telegram(TComponent* AOwner);
  TButton *Button1, *Button2, *Button9;
  THTMListBox* ChatList;
  TPanel* Pan_Server_Active;
  TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
  TEdit *ed_Line_In, *ed_Line_Out, *ed_Barcode, *ed_Capacity, *ed_so_far, *ed_pallet_id;
  TButton *bt_server_2msgs, *Button3, *Button4, *Button5, *Button6, *Button7, *Button8;
  TPanel* Pan_Client_Active;
  TButton* Bt_Client_Reply;
};
extern TWinForm_Test_Telegram* WinForm_Test_Telegram;

struct test_telegram_state {
  sAny_Port server;
  sAny_Port client;
  telegram_rec* telegram = nullptr;  // being composed, or last received by the server
  telegram_rec* received = nullptr;  // last received by the client
  telegram_rec* reply = nullptr;
  bool server_announced = false;  // once per program run
  bool reply_pending = false;
  sChat chat{};
  sLog log{};
  char chat_lines[64][160] = {};
  int chat_count = 0;
};
extern test_telegram_state test_telegram;

void add_telegram_menu();
int open_test_telegram_window();
// Looks both definitions up; false when the server's is missing. Allocates
// the telegrams on first use.
bool find_test_telegram_ports(char* server_address, int* server_port, char* client_address,
                              int* client_port, bool* client_found);
void show_test_telegram(const char* title, const telegram_rec& t);
int open_test_server();
int open_test_window_client();
int devel_telegram_step();
int send_test_from_server();
void start_test_telegram();
void add_test_sub_message(const char* message_type);
int send_test_telegram();
int reply_test_client();
void close_test_window_client();
// True when one of the last chat lines holds the text.
bool test_telegram_chat_has(const char* text);
// Closes the ports (program exit, tests).
void close_test_telegram_ports();
