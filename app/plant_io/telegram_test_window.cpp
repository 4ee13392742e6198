// The telegram test window.
#include "app/plant_io/telegram_test_window.h"

#include <cstdlib>
#include <cstring>

#include "app/plant_io/telegram_link.h"
#include "app/shell/development_menus.h"
#include "app/shell/trace_format.h"
#include "app/shell/window_texts.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/periodic_tasks.h"
#include "shared/text_utils.h"

// Provides a window for trying out the telegram exchange by hand, with a server and a client port
// in one program. Its buttons call the free functions below, which work on the global
// test_telegram. The server side builds, sends and receives in the one buffer T.telegram; the
// client receives in T.received and answers from T.reply. A port has to be opened first, because
// that step allocates the three buffers. The task devel_telegram_step then follows the connection,
// collects arrivals and reveals the server panel and the reply button.
TWinForm_Test_Telegram* WinForm_Test_Telegram = nullptr;
test_telegram_state test_telegram;

namespace {

test_telegram_state& T = test_telegram;

// TColor holds blue, green and red from high byte to low, so 0x00FFFF is full green and full red,
// which is yellow.
constexpr TColor PANEL_YELLOW = 0x00FFFF;

void chat(const char* text, int flags = TELEGRAM_CHAT_PLAIN) {
  // The last 64 lines are kept in a ring: with chat_count at 70 the next line goes to index 6. The
  // count itself keeps rising, and test_telegram_chat_has relies on that.
  str_set(T.chat_lines[T.chat_count % 64], text, 160);
  T.chat_count++;
  T.chat.chat_msg(flags, text);
}

void show(TControl* c, bool on) {
  if (c) c->Visible = on;
}

// A missing edit box, or text that is no number, counts as 0.
int edit_int(TEdit* e) { return e ? std::atoi(e->Text.get().utf8().c_str()) : 0; }

}  // namespace

TWinForm_Test_Telegram::TWinForm_Test_Telegram(TComponent* AOwner) : TForm(AOwner) {
  // The global is how the free functions reach the controls, and open_test_telegram_window tests
  // it to build the window just once.
  WinForm_Test_Telegram = this;
  Name = "WinForm_Test_Telegram";
  Caption = "Test_Telegram";
  BorderIcons = biSystemMenu;
  SetBounds(0, 0, 740, 701);
  auto button = [](TWinControl* parent, TComponent* owner, const char* name, const char* caption,
                   int left, int top, int width, TNotifyEvent click) {
    TButton* b = make_control<TButton>(owner, parent, name);
    b->Caption = caption;
    b->SetBounds(left, top, width, 28);
    b->OnClick = std::move(click);
    return b;
  };
  Button1 = button(this, this, "Button1", "Open Server", 10, 10, 120, [](TObject*) { open_test_server(); });
  Button2 = button(this, this, "Button2", "Open Client", 140, 10, 120,
                   [](TObject*) { open_test_window_client(); });
  Button9 = button(this, this, "Button9", "Close Client", 270, 10, 120,
                   [](TObject*) { close_test_window_client(); });
  ChatList = make_control<THTMListBox>(this, this, "ChatList");
  ChatList->SetBounds(326, 50, 404, 640);
  ChatList->Font.Size = 16;
  ChatList->Font.Color = clBlue;
  ChatList->BiDiMode = bdRightToLeft;
  Pan_Server_Active = make_control<TPanel>(this, this, "Pan_Server_Active");
  Pan_Server_Active->SetBounds(10, 50, 306, 460);
  Pan_Server_Active->Color = PANEL_YELLOW;
  // Hidden until devel_telegram_step sees a client connected on channel 0.
  Pan_Server_Active->Visible = false;
  TPanel* p = Pan_Server_Active;
  // The label comes back through the pointer argument and the edit box as the result, so one call
  // fills both members. Each box starts with "0", which edit_int can read.
  auto labelled = [this, p](const char* label_name, const char* caption, const char* edit_name,
                            int top, TLabel** label) {
    *label = make_control<TLabel>(this, p, label_name);
    (*label)->Caption = caption;
    (*label)->SetBounds(10, top + 4, 90, 20);
    TEdit* e = make_control<TEdit>(this, p, edit_name);
    e->Text = String("0");
    e->SetBounds(110, top, 180, 26);
    return e;
  };
  ed_Line_In = labelled("Label1", "Line In:", "ed_Line_In", 10, &Label1);
  ed_Line_Out = labelled("Label2", "Line Out:", "ed_Line_Out", 42, &Label2);
  ed_Barcode = labelled("Label3", "BarCode:", "ed_Barcode", 74, &Label3);
  ed_Capacity = labelled("Label4", "Capacity:", "ed_Capacity", 106, &Label4);
  ed_so_far = labelled("Label5", "So Far:", "ed_so_far", 138, &Label5);
  ed_pallet_id = labelled("Label6", "Pallet        ID:", "ed_pallet_id", 170, &Label6);
  bt_server_2msgs = button(p, this, "bt_server_2msgs", "Send From Server", 10, 210, 280,
                           [](TObject*) { send_test_from_server(); });
  Button3 = button(p, this, "Button3", "Empty Teleegram", 10, 245, 280,
                   [](TObject*) { start_test_telegram(); });
  Button4 = button(p, this, "Button4", "Scan In", 10, 280, 135,
                   [](TObject*) { add_test_sub_message("SCAN_IN"); });
  Button5 = button(p, this, "Button5", "To Pallet", 155, 280, 135,
                   [](TObject*) { add_test_sub_message("TO_PALL"); });
  Button6 = button(p, this, "Button6", "Pallet Finished", 10, 315, 135,
                   [](TObject*) { add_test_sub_message("PALL_FIN"); });
  Button7 = button(p, this, "Button7", "At Printer", 155, 315, 135,
                   [](TObject*) { add_test_sub_message("AT_PRINT"); });
  for (TButton* b : {Button4, Button5, Button6, Button7}) b->Font.Style = fsBold;
  Button8 = button(p, this, "Button8", "SEND", 10, 360, 280, [](TObject*) { send_test_telegram(); });
  Button8->Height = 44;
  Button8->Font.Style = fsBold;
  Button8->Font.Size = 14;
  Pan_Client_Active = make_control<TPanel>(this, this, "Pan_Client_Active");
  Pan_Client_Active->SetBounds(10, 520, 306, 80);
  Pan_Client_Active->Color = PANEL_YELLOW;
  // Shown by open_test_window_client once its port is open. The reply button inside has its own
  // switch and appears only when a whole telegram has arrived.
  Pan_Client_Active->Visible = false;
  Bt_Client_Reply = button(Pan_Client_Active, this, "Bt_Client_Reply", "Client Reply", 10, 20, 280,
                           [](TObject*) { reply_test_client(); });
  Bt_Client_Reply->Visible = false;
  Visible = false;
}

void add_telegram_menu() {
  add_menu_items("Telegram", {"Open_Debug_Screen"}, open_test_telegram_window);
}

int open_test_telegram_window() {
  if (!WinForm_Test_Telegram) new TWinForm_Test_Telegram(nullptr);
  translate_window(WinForm_Test_Telegram);
  WinForm_Test_Telegram->Show();
  T.chat.viewer = WinForm_Test_Telegram->ChatList;
  T.log.create_full_file_name("telegrams");
  register_plant_task("devel_telegram", 5000, devel_telegram_step);
  return 0;
}

// The result speaks for the server definition alone and client_found for the client, so that a
// server can be opened without a client entry. The buffers are allocated on the first call and
// reused; the functions that send refuse to work while theirs are null.
bool find_test_telegram_ports(char* server_address, int* server_port, char* client_address,
                              int* client_port, bool* client_found) {
  if (!T.telegram) T.telegram = new telegram_rec{};
  if (!T.reply) T.reply = new telegram_rec{};
  if (!T.received) T.received = new telegram_rec{};
  *client_found = find_ethernet_definition("Test_Telegram_Client", client_address, client_port);
  return find_ethernet_definition("Test_Telegram_Server", server_address, server_port);
}

// Only the title goes into the searchable chat ring; the telegram's own lines go to the chat
// itself. The copy has one byte more than the record because it ends with a terminator.
void show_test_telegram(const char* title, const telegram_rec& t) {
  str_set(T.chat_lines[T.chat_count % 64], title, 160);
  T.chat_count++;
  chat_telegram_lines(T.chat, title, t);
  char whole[TELEGRAM_SIZE + 1];
  telegram_copy(t, whole);
  if (T.log.name[0]) T.log.append_to_log(whole);
}

int open_test_server() {
  chat("Open Telegram Server", TELEGRAM_CHAT_OPENING);
  char address[PORT_ADDRESS_SIZE], client_address[PORT_ADDRESS_SIZE];
  int port = 0, client_port = 0;
  bool client_found = false;
  if (!find_test_telegram_ports(address, &port, client_address, &client_port, &client_found)) {
    chat("Please Create Ethernet Definition Test_Telegram_Server");
    return -1;
  }
  char line[200];
  format_text(line, sizeof line, "Opening Server %s Port %d", address, port);
  chat(line);
  // The old port is closed and released first, since the assignment below puts a fresh sAny_Port
  // in its place.
  T.server.Com_Close();
  T.server.Release();
  T.server = sAny_Port{};
  T.server.fillin_as_tcp_server(address, port, 1);
  const int result = T.server.Com_Open();
  chat(result == 0 && T.server.open ? "Server Open OK" : "Server Open Fail");
  return result;
}

int open_test_window_client() {
  char address[PORT_ADDRESS_SIZE], client_address[PORT_ADDRESS_SIZE];
  int port = 0, client_port = 0;
  bool client_found = false;
  const bool server_found =
      find_test_telegram_ports(address, &port, client_address, &client_port, &client_found);
  if (!server_found) chat("Please Create Ethernet Definition Test_Telegram_Server");
  if (!client_found) chat("Please Create Ethernet Definition Test_Telegram_Client");
  if (!server_found || !client_found) return -1;
  // A server opened here with a port left to the system is reached on the
  // port it got.
  if (T.server.open && T.server.pbox_own.port) port = T.server.pbox_own.port;
  const int client_index = 0;
  T.client.Com_Close();
  T.client.Release();
  T.client = sAny_Port{};
  T.client.fillin_as_tcp_client(address, port, client_address,
                                client_port ? client_port + client_index : 0);
  char line[200];
  format_text(line, sizeof line, "Opening Client %s Port %d", client_address, client_port);
  chat(line);
  format_text(line, sizeof line, "     To Server %s Port %d", address, port);
  chat(line);
  const int result = T.client.Com_Open();
  if (result == 0 && T.client.open && WinForm_Test_Telegram)
    show(WinForm_Test_Telegram->Pan_Client_Active, true);
  return result;
}

int devel_telegram_step() {
  TWinForm_Test_Telegram* f = WinForm_Test_Telegram;
  if (T.server.open) {
    if (T.server.channels[0].state != 2) chat("Waiting Connection");
    T.server.Monitor_Connection();
    // The state is read again because Monitor_Connection may just have changed it; a new
    // connection is then announced in the same pass.
    if (T.server.channels[0].state == 2) {
      // Without the flag the greeting would be repeated on each pass of the task.
      if (!T.server_announced) {
        T.server_announced = true;
        chat("Server Connected");
        char line[200];
        format_text(line, sizeof line, "Client %s has connected to server",
                    T.server.channels[0].ip_adrs);
        chat(line);
        if (f) show(f->Pan_Server_Active, true);
      }
      // A telegram is shown only when all 1,020 bytes were read. It lands in the buffer the
      // buttons build in and replaces what was there.
      if (T.telegram &&
          T.server.Read_Channel_Data(0, T.telegram->bytes, TELEGRAM_SIZE, 200, 0) == TELEGRAM_SIZE) {
        trace_label("Server Received Telegram");
        show_test_telegram("Telegram Received by Server:", *T.telegram);
      }
    }
  }
  if (T.client.open && T.received) {
    const int got = T.client.Read_Data(T.received->bytes, TELEGRAM_SIZE, 200, 0);
    tracef("%s =%d", "ngot", got);
    if (got == TELEGRAM_SIZE) {
      trace_label("Complete Telegram Received");
      show_test_telegram("Telegram Received by Client:", *T.received);
      // Arrival alone sends nothing: the reply waits for reply_test_client, which clears this flag
      // again.
      T.reply_pending = true;
      if (f) show(f->Bt_Client_Reply, true);
    }
  }
  return 0;
}

int send_test_from_server() {
  if (!T.telegram) {
    chat("Memory Alloc Failure");
    return -1;
  }
  telegram_clear(*T.telegram);
  telegram_set_header(*T.telegram, TELEGRAM_OWN_ID, TELEGRAM_PLANT_ID, TELEGRAM_TYPE);
  telegram_sub_values scan;
  scan.message_type = "SCAN_IN";
  scan.line_in = 12;
  scan.line_out = 15;
  scan.barcode = "1234567";
  telegram_add_sub(*T.telegram, scan);
  telegram_sub_values to_pall = scan;
  to_pall.message_type = "TO_PALL";
  to_pall.pall_capacity = 80;
  to_pall.boxs_sofar = 12;
  to_pall.pall_id = "04005698765432107777777";
  telegram_add_sub(*T.telegram, to_pall);
  show_test_telegram("Telegram:", *T.telegram);
  return T.server.tcp_server_send_data(0, T.telegram->bytes, TELEGRAM_SIZE);
}

// Leaves just blanks and a header: the count is 00 and the counter stays 0000, as the test senders
// do not call telegram_next_counter.
void start_test_telegram() {
  if (!T.telegram) {
    chat("Memory Alloc Failure");
    return;
  }
  telegram_clear(*T.telegram);
  telegram_set_header(*T.telegram, TELEGRAM_OWN_ID, TELEGRAM_PLANT_ID, TELEGRAM_TYPE);
}

void add_test_sub_message(const char* message_type) {
  TWinForm_Test_Telegram* f = WinForm_Test_Telegram;
  if (!T.telegram || !f) return;
  // telegram_sub_values holds bare pointers, so both strings have to live in locals until
  // telegram_add_sub has copied them into the slot.
  const std::string barcode = f->ed_Barcode->Text.get().utf8();
  const std::string pallet_id = f->ed_pallet_id->Text.get().utf8();
  telegram_sub_values v;
  v.message_type = message_type;
  v.line_in = edit_int(f->ed_Line_In);
  v.line_out = edit_int(f->ed_Line_Out);
  v.pall_capacity = edit_int(f->ed_Capacity);
  v.boxs_sofar = edit_int(f->ed_so_far);
  v.barcode = barcode.c_str();
  v.pall_id = pallet_id.c_str();
  v.with_pair = true;
  // A barcode over 35 bytes adds no sub-message, while a capacity of 120 goes in as 99. Both show
  // up in the trace, not in the chat.
  telegram_add_sub(*T.telegram, v);
}

int send_test_telegram() {
  if (!T.telegram) return -1;
  // Shown before sending, since start_test_telegram wipes the buffer afterwards, whatever the
  // result of the send.
  show_test_telegram("Telegram:", *T.telegram);
  const int sent = T.server.tcp_server_send_data(0, T.telegram->bytes, TELEGRAM_SIZE);
  start_test_telegram();
  return sent;
}

int reply_test_client() {
  if (!T.reply || !T.received) {
    chat("Memory Client Alloc Failure");
    return -1;
  }
  *T.reply = *T.received;
  // Turning round a copy leaves T.received as it arrived. A telegram from HWOP to QDAR with kind D
  // goes back from QDAR to HWOP with kind H and the same counter.
  telegram_make_reply(*T.reply);
  show_test_telegram("Client Telegram Reply:", *T.reply);
  const int sent = T.client.Send_data(T.reply->bytes, TELEGRAM_SIZE);
  T.reply_pending = false;
  if (WinForm_Test_Telegram) show(WinForm_Test_Telegram->Bt_Client_Reply, false);
  return sent;
}

// Closes the port but keeps the object; close_test_telegram_ports also releases and renews it.
void close_test_window_client() { T.client.Com_Close(); }

bool test_telegram_chat_has(const char* text) {
  // Searches from the newest line back. With chat_count at 70 the indexes run from 5 down to 0 and
  // then from 63 down to 6; below 64 the second bound keeps the loop to lines written so far.
  for (int i = 0; i < 64 && i < T.chat_count; i++)
    if (std::strstr(T.chat_lines[(T.chat_count - 1 - i) % 64], text)) return true;
  return false;
}

// The connected client on channel 0 is closed before the server itself. Fresh port objects leave
// both sides unopened for the next run, while the buffers and chat lines stay.
void close_test_telegram_ports() {
  T.client.Com_Close();
  T.client.Release();
  T.client = sAny_Port{};
  T.server.tcp_server_close_client(0);
  T.server.Com_Close();
  T.server.Release();
  T.server = sAny_Port{};
}
