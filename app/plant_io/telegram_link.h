// The plant telegram link: a TCP server with one client channel for the
// plant's line-control system. Box-tracking events arrive as sub-messages,
// are gathered into one telegram per poll cycle and go out in the order
// they arose, each awaiting its handshake reply when so configured. Every
// closed telegram passes through the disk store and stays there until it
// was delivered, so neither a dropped link nor a restart loses or repeats
// a sub-message.
#pragma once

#include "app/plant_io/telegram_store.h"
#include "comms/any_port.h"
#include "shared/chat_viewer.h"
#include "shared/store_item.h"

constexpr int TELEGRAM_RING_SIZE = 100;
// Chat flags of the telegram chats: a plain line, a title, an opening.
constexpr int TELEGRAM_CHAT_PLAIN = 4096;
constexpr int TELEGRAM_CHAT_TITLE = 2048;
constexpr int TELEGRAM_CHAT_OPENING = 512;
constexpr int TELEGRAM_CHAT_LINES = 64;

struct telegram_settings {
  // The Ethernet definitions of the server and of the test client, and
  // whether they were found.
  char server_name[ITEM_TEXT_SIZE] = {};
  bool server_found = true;
  char test_client_name[ITEM_TEXT_SIZE] = {};
  bool test_client_found = false;
  char server_address[PORT_ADDRESS_SIZE] = {};
  int server_port = 0;
  bool active = false;
  double poll_seconds = 1;
  bool expect_confirm = false;
  int chatter_seconds = 0;
  int confirm_seconds = 0;  // read; the resend wait is resend_ms
  int disconnect_idle = 0;
  // Only a client from this address is served; empty: any address.
  char plant_address[PORT_ADDRESS_SIZE] = {};
  // Wait before a telegram without its reply is sent again (10 s; the tests
  // shorten it).
  int resend_ms = 10000;
};

struct telegram_link_state {
  telegram_settings settings;
  sAny_Port server;
  // The loopback client that lets the server take a client without the
  // plant; nothing reads from it.
  sAny_Port test_client;
  queued_telegram ring[TELEGRAM_RING_SIZE];
  int ring_first = 0;
  int ring_count = 0;
  queued_telegram open_telegram;
  telegram_rec chatter_telegram;
  // Bytes received from the client and not yet taken as telegrams.
  telegram_gatherer rx;
  int counter = 0;
  double last_send_ms = 0;
  double last_waiting_ms = 0;
  bool link_connected = false;
  bool was_waiting = true;
  // Bytes of the oldest telegram already on the wire; the rest follows
  // before anything else is sent.
  int partial_sent = 0;
  int refused_clients = 0;
  int confirmed = 0;
  int sent = 0;
  char chat[TELEGRAM_CHAT_LINES][160] = {};
  int chat_count = 0;
};

extern telegram_link_state telegram_link;
// The chat view of the telegram tab; every chat line is also traced.
extern sChat telegram_chat;

// Reads the first row of the application's "Telegram:" table and looks its
// two Ethernet definitions up; false when the table has no row.
bool read_telegram_settings(sUser* application, telegram_settings& out);
// The link's whole start from the application set-up: logs, menus, box
// tracking, the telegram tab, the disk store and, when active, the server.
// Started once; a later call changes nothing. -3 when the application has
// no "Telegram:" row (nothing is started), else as below.
int open_telegram_link();
// Opens the store and, when active, the server; registers the task
// "telegram". 0 when the server runs, -1 when its Ethernet definition is
// missing, -2 when it did not open, 1 inactive.
int open_telegram_link(const telegram_settings& settings);
// The loopback test client (connects to this very server).
int open_test_client();
int close_test_client();
// The address and port of the Ethernet definition of that name; false when
// there is none.
bool find_ethernet_definition(const char* name, char* address, int* port);
// Registers a periodic task of the plant links (milliseconds of the system
// time).
void register_plant_task(const char* name, int period_ms, int (*fn)(), int flags = 0);
// The title, the 20-character header and each used slot of a telegram, as
// chat lines.
void chat_telegram_lines(sChat& chat, const char* title, const telegram_rec& t);
// Shows the link's tool button: connected or not.
void show_telegram_connected(bool connected);
// Closes the client and the server (program exit, tests).
void close_telegram_link();
// Adds a sub-message to the open telegram (closing it first when it holds
// ten).
bool queue_sub_message(const telegram_sub_values& v);
// Closes the open telegram when it holds a sub-message.
void flush_outgoing_telegram();
// One step of the server (the task "telegram").
// Also known as `reset_send_count`.
int serve_telegram_link();
// The task period: poll seconds as whole milliseconds, at least 100.
int telegram_poll_period(double poll_seconds);
// Chat line n counted back from the newest (0), "" when there is none.
const char* telegram_chat_line(int back);
// True when a chat line of the last `lines` holds the text.
bool telegram_chat_has(const char* text, int lines = TELEGRAM_CHAT_LINES);
