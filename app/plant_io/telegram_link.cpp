// The plant telegram server: connection, send ring, confirmation, resend,
// chatter, idle disconnect and the disk store's drain.
#include "app/plant_io/telegram_link.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/plant_io/box_tracking.h"
#include "app/plant_io/io_polling.h"
#include "app/plant_io/telegram_logs.h"
#include "app/plant_io/telegram_tab.h"
#include "app/shell/basics.h"
#include "app/shell/development_menus.h"
#include "app/shell/link_icons.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/names.h"
#include "shared/periodic_tasks.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"

// Serves one plant client over TCP and carries telegrams from the disk store to it. Sub-messages
// collect in the open telegram, which queue_sub_message and flush_outgoing_telegram hand to the
// store; the periodic serve_telegram_link accepts the client, reads replies and then sends at most
// one queued telegram. A telegram is marked delivered after its last byte, or after the matching
// reply when confirmations are expected. A lost connection empties the ring and rewinds the store,
// so unmarked telegrams go out again. The functions share telegram_link, which open_telegram_link
// must fill before the task runs.
telegram_link_state telegram_link;
sChat telegram_chat{};

namespace {

telegram_link_state& L = telegram_link;

// Columns of the application's "Telegram:" table and fields of an Ethernet
// item.
constexpr int TELEGRAM_COL_SERVER = 1;
constexpr int TELEGRAM_COL_ACTIVE = 2;
constexpr int TELEGRAM_COL_POLL = 3;
constexpr int TELEGRAM_COL_CONFIRM = 4;
constexpr int TELEGRAM_COL_CHATTER = 5;
constexpr int TELEGRAM_COL_CONFIRM_SECONDS = 6;
constexpr int TELEGRAM_COL_IDLE = 7;
constexpr int TELEGRAM_COL_TEST_CLIENT = 8;
constexpr int ETHERNET_FIELD_IP = 0;
constexpr int ETHERNET_FIELD_PORT = 1;

constexpr int CHAT_PLAIN = TELEGRAM_CHAT_PLAIN;
constexpr int CHAT_OPENING = TELEGRAM_CHAT_OPENING;

// chat_count keeps growing and its remainder picks the slot, so the ring holds the latest 64
// lines: at a count of 64 the next line overwrites slot 0.
void chat(const char* text, int flags = CHAT_PLAIN) {
  str_set(L.chat[L.chat_count % TELEGRAM_CHAT_LINES], text, 160);
  L.chat_count++;
  telegram_chat.chat_msg(flags, text);
  trace_text(text);
}

void chat_telegram(const char* title, const telegram_rec& t) {
  str_set(L.chat[L.chat_count % TELEGRAM_CHAT_LINES], title, 160);
  L.chat_count++;
  trace_text(title);
  chat_telegram_lines(telegram_chat, title, t);
}

bool channel_connected() { return L.server.channels[0].state == 2; }

queued_telegram& oldest() { return L.ring[L.ring_first]; }

void ring_pop() {
  L.ring_first = (L.ring_first + 1) % TELEGRAM_RING_SIZE;
  L.ring_count--;
}

void ring_clear() {
  L.ring_first = 0;
  L.ring_count = 0;
}

// The link's `telegram_send_ring` of queued telegrams.
void add_to_send_ring(const queued_telegram& q) {
  if (L.ring_count >= TELEGRAM_RING_SIZE) return;
  // The free slot follows the last used one and wraps: with ring_first 98 and ring_count 3 it is
  // 101 % 100 = 1.
  queued_telegram& slot = L.ring[(L.ring_first + L.ring_count) % TELEGRAM_RING_SIZE];
  slot = q;
  slot.sends = 0;
  slot.awaiting_confirm = false;
  L.ring_count++;
  trace_label("Added Telegram to Buffer");
}

void start_open_telegram() {
  L.open_telegram = queued_telegram{};
  telegram_clear(L.open_telegram.telegram);
  telegram_set_header(L.open_telegram.telegram, TELEGRAM_OWN_ID, TELEGRAM_PLANT_ID,
                      TELEGRAM_TYPE);
}

// Every closed telegram goes to the disk store first; the ring is filled from
// there, so the order is the order of arising and nothing queued is lost.
void store_outgoing_telegram(const queued_telegram& q) { store_telegram_on_disk(q.telegram); }

// A link that was up and went down gives one record, and one more when it
// is back.
bool plant_link_lost_logged = false;

// The rewind makes the drain begin at the first undelivered telegram. A first connection writes no
// log record, because only a logged loss sets the flag.
void set_link_connected() {
  L.link_connected = true;
  if (plant_link_lost_logged) log_link_change("Plant Link", "~ Plant Link Connected ~");
  plant_link_lost_logged = false;
  rewind_telegram_store();
}

void set_link_disconnected() {
  if (L.link_connected && !plant_link_lost_logged) {
    log_link_change("Plant Link", "Plant Link Disconnected !");
    plant_link_lost_logged = true;
  }
  show_telegram_connected(false);
  L.link_connected = false;
  // The queued telegrams are still in the store (unconfirmed records are
  // never taken); the drain starts again from the first one.
  ring_clear();
  L.partial_sent = 0;
  rewind_telegram_store();
}

// Also empties the ring through set_link_disconnected, so a caller must leave the step at once and
// not use oldest() again.
void drop_client(const char* why) {
  chat(why);
  L.server.tcp_server_close_client(0);
  show_telegram_connected(false);
  set_link_disconnected();
}

void delivered() {
  mark_stored_delivered(oldest());
  ring_pop();
}

// Accepts a reply only when its kind is H, the oldest telegram awaits one and both counters agree.
// Other replies leave the queue unchanged, so the telegram keeps waiting for its reply or resend.
void check_confirm(const telegram_rec& t) {
  if (telegram_counter(t) == 0) return;
  const char kind = t.bytes[TLG_KIND];
  if (kind == 'H' && !L.settings.expect_confirm) {
    chat("Unexpected Handshake");
    return;
  }
  if (kind == 'H' && L.ring_count == 0) {
    chat("No Messages Unexpected Handshake");
    return;
  }
  // The sender and receiver ids were checked when the block was taken.
  if (kind == 'H' && oldest().awaiting_confirm &&
      telegram_counter(t) == telegram_counter(oldest().telegram)) {
    chat("Confirm Received");
    log_confirm_received();
    L.confirmed++;
    delivered();
    return;
  }
  chat("Unexpected Message");
}

// What the plant sent is taken in one step, up to this many telegrams'
// bytes: a flood of telegrams does not keep the confirmation behind it
// waiting step after step until its resends run out.
constexpr int REPLY_TELEGRAMS_A_STEP = 64;

void read_replies() {
  // Stops as soon as a read does not yield one byte. A telegram cut off there stays in L.rx and is
  // completed by the bytes of a later step.
  for (int i = 0; i < REPLY_TELEGRAMS_A_STEP * TELEGRAM_SIZE; i++) {
    unsigned char byte = 0;
    if (L.server.Read_Channel_Data(0, &byte, 1, 0, 1) != 1) break;
    telegram_rec t;
    if (!telegram_gather(L.rx, static_cast<char>(byte), t)) continue;
    trace_label("Server Received Telegram");
    if (telegram_sub_count(t) != 0) {
      chat_telegram("Telegram Received by Server:", t);
      check_confirm(t);
    }
  }
}

// Sends what is left of a telegram; false when the client is gone.
bool send_bytes(const telegram_rec& t) {
  while (L.partial_sent < TELEGRAM_SIZE) {
    const int n = L.server.tcp_server_send_data(0, t.bytes + L.partial_sent,
                                                TELEGRAM_SIZE - L.partial_sent);
    if (n <= 0) {
      // A socket that would block counts as success: partial_sent keeps the position, and the
      // caller must compare it with TELEGRAM_SIZE to learn whether the telegram is complete.
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;  // the rest next step
      drop_client("Send Failed");
      return false;
    }
    L.partial_sent += n;
  }
  return true;
}

// Finishes a partial telegram, sends chatter, or sends or resends the oldest telegram. The ring is
// refilled only when empty, so one telegram is under way at a time and the store's order is kept.
void send_queued_telegram() {
  if (!L.link_connected) return;
  const double now = sys_time_ms();
  if (L.partial_sent > 0) {
    // A telegram half on the wire is completed before anything else.
    if (!send_bytes(oldest().telegram) || L.partial_sent < TELEGRAM_SIZE) return;
    L.partial_sent = 0;
    if (!L.settings.expect_confirm) delivered();
    return;
  }
  if (L.ring_count == 0 && telegram_store.store_pending) {
    queued_telegram q;
    if (load_telegrams_from_disk(q)) add_to_send_ring(q);
  }
  const double quiet_ms = now - L.last_send_ms;
  // Whole seconds since the last send, without sign so that a clock set back also counts. With
  // chatter_seconds 5, 5999 ms gives 5 and sends nothing; 6000 ms gives 6 and sends chatter.
  const int quiet = static_cast<int>(quiet_ms < 0 ? -quiet_ms : quiet_ms) / 1000;
  if (L.ring_count == 0) {
    if (L.settings.chatter_seconds != 0 && L.settings.chatter_seconds < quiet) {
      L.server.tcp_server_send_data(0, L.chatter_telegram.bytes, TELEGRAM_SIZE);
      L.last_send_ms = now;
    }
    return;
  }
  queued_telegram& q = oldest();
  if (q.awaiting_confirm) {
    if (now - q.last_send_ms < L.settings.resend_ms) return;
    // With resend_ms 10000 the telegram goes out at about 0, 10 and 20 seconds; at 30 the client
    // is dropped, and the store still holds the telegram for the next connection.
    if (q.sends >= 3) {
      drop_client("Disconnecting - No Confirm");
      return;
    }
  }
  // Resends keep the counter of the first attempt, so a late reply to an earlier attempt still
  // matches. A new counter is saved before the bytes leave, so a restart goes on from it.
  if (q.sends == 0) {
    telegram_next_counter(q.telegram, L.counter);
    save_telegram_counter(L.counter);
  }
  chat_telegram("Outgoing Telegram:", q.telegram);
  char header[TELEGRAM_HEADER_SIZE + 1];
  telegram_copy_header(q.telegram, header);
  trace_pair(" Telegram Space", header);
  L.last_send_ms = now;
  L.sent++;
  q.sends++;
  q.last_send_ms = now;
  L.partial_sent = 0;
  if (!send_bytes(q.telegram)) return;
  log_sent_telegram(q.telegram);
  // Set even when part of the telegram is still to be written, because the branch that sends the
  // rest does not set it.
  if (L.settings.expect_confirm) q.awaiting_confirm = true;
  if (L.partial_sent < TELEGRAM_SIZE) return;
  L.partial_sent = 0;
  if (!L.settings.expect_confirm) delivered();
}

int telegram_task() { return serve_telegram_link(); }

int network_robots_task() { return 0; }

// Set after the settings were read, so a start that returned -3 can be tried again;
// close_telegram_link clears it.
bool started = false;

}  // namespace

void register_plant_task(const char* name, int period_ms, int (*fn)(), int flags) {
  prs task{};
  str_set(task.name, name, sizeof task.name);
  task.flags = flags;
  task.clock_type = CLOCK_TIME_MS;
  task.period = period_ms;
  task.fn = fn;
  add_any_prance(&SYS_prance, task);
}

// The address buffer must hold PORT_ADDRESS_SIZE characters. When no item has the name, both
// outputs keep their former values.
bool find_ethernet_definition(const char* name, char* address, int* port) {
  sUser* item = get_item_by_name(GRP_ETHERNET, name);
  if (!item) return false;
  str_set(address, item_field_value(item, ETHERNET_FIELD_IP), PORT_ADDRESS_SIZE);
  *port = atoi(item_field_value(item, ETHERNET_FIELD_PORT));
  return true;
}

void chat_telegram_lines(sChat& chat, const char* title, const telegram_rec& t) {
  chat.chat_msg(TELEGRAM_CHAT_TITLE, title);
  char header[TELEGRAM_HEADER_SIZE + 1];
  telegram_copy_header(t, header);
  chat.chat_msg(TELEGRAM_CHAT_PLAIN, header);
  for (int i = 0; i < telegram_sub_count(t) && i < TELEGRAM_SUBS; i++) {
    char slot[TELEGRAM_SUB_SIZE + 1];
    telegram_copy_sub(telegram_slot(t, i), slot);
    chat.chat_msg(TELEGRAM_CHAT_PLAIN, slot);
  }
}

int telegram_poll_period(double poll_seconds) {
  // The fraction of a millisecond is cut before the limit applies: 0.25 gives 250, while 0.05, 0
  // and negative values give 100.
  const int ms = static_cast<int>(poll_seconds * 1000);
  return ms < 100 ? 100 : ms;
}

const char* telegram_chat_line(int back) {
  // Both upper limits are needed: fewer than 64 lines may exist yet, and older ones are
  // overwritten. With a count of 70, back 0 reads slot 69 % 64 = 5.
  if (back < 0 || back >= L.chat_count || back >= TELEGRAM_CHAT_LINES) return "";
  return L.chat[(L.chat_count - 1 - back) % TELEGRAM_CHAT_LINES];
}

bool telegram_chat_has(const char* text, int lines) {
  for (int i = 0; i < lines; i++)
    if (std::strstr(telegram_chat_line(i), text)) return true;
  return false;
}

// As server it is `open_telegram_server`, as client the connecting half.
int open_telegram_link(const telegram_settings& settings) {
  L.settings = settings;
  ring_clear();
  L.rx = telegram_gatherer{};
  L.confirmed = 0;
  L.sent = 0;
  L.refused_clients = 0;
  L.partial_sent = 0;
  // The store and the counter are set up even for an inactive link, because queue_sub_message and
  // flush_outgoing_telegram store telegrams without asking whether it is active.
  open_telegram_store();
  L.counter = load_telegram_counter();
  telegram_clear(L.chatter_telegram);
  telegram_set_header(L.chatter_telegram, TELEGRAM_OWN_ID, TELEGRAM_PLANT_ID, TELEGRAM_TYPE);
  start_open_telegram();
  if (!settings.active) return 1;
  show_telegram_connected(false);
  chat("Open Telegram Server", CHAT_OPENING);
  if (!settings.server_found) {
    trace_label("Telegram Server Ethernet - Not Found !!!!!!!!");
    trace_label("Telegram Server Ethernet - Not Found !!!!!!!!");
    char line[160 + ITEM_TEXT_SIZE];
    format_text(line, sizeof line, "%s %s", "Please Create Ethernet Definition",
                settings.server_name);
    chat(line);
    return -1;
  }
  char line[160];
  format_text(line, sizeof line, "Opening Server %s Port %d", settings.server_address,
              settings.server_port);
  chat(line);
  L.server.fillin_as_tcp_server(settings.server_address, settings.server_port, 1);
  if (L.server.Com_Open() != 0 || !L.server.open) {
    chat("Server Open Fail");
    show_telegram_connected(false);
    return -2;
  }
  chat("Server Open OK");
  if (settings.test_client_name[0] && settings.test_client_found) open_test_client();
  set_link_disconnected();
  L.was_waiting = true;
  L.last_waiting_ms = 0;
  register_plant_task("telegram", telegram_poll_period(settings.poll_seconds), telegram_task, PRANCE_PLANT_DATA);
  return 0;
}

bool read_telegram_settings(sUser* application, telegram_settings& out) {
  // Resets everything first: plant_address and resend_ms are not read from the table and keep
  // their defaults, so these settings admit a client from any address.
  out = telegram_settings{};
  S0buffer* rows = application ? item_table_rows(application, "Telegram:") : nullptr;
  if (!rows || num_in_buffer(rows) < 1) return false;
  const sBLine* row = static_cast<const sBLine*>(position_in_buffer(rows, 0));
  if (!row) return false;
  auto cell = [row](int column) { return bline_cell(row, column); };
  str_set(out.server_name, cell(TELEGRAM_COL_SERVER), sizeof out.server_name);
  out.active = is_yes_text(cell(TELEGRAM_COL_ACTIVE));
  out.poll_seconds = atof(cell(TELEGRAM_COL_POLL));
  out.expect_confirm = is_yes_text(cell(TELEGRAM_COL_CONFIRM));
  out.chatter_seconds = atoi(cell(TELEGRAM_COL_CHATTER));
  out.confirm_seconds = atoi(cell(TELEGRAM_COL_CONFIRM_SECONDS));
  out.disconnect_idle = atoi(cell(TELEGRAM_COL_IDLE));
  str_set(out.test_client_name, cell(TELEGRAM_COL_TEST_CLIENT), sizeof out.test_client_name);
  out.server_found = find_ethernet_definition(out.server_name, out.server_address, &out.server_port);
  if (out.test_client_name[0]) {
    char address[PORT_ADDRESS_SIZE];
    int port = 0;
    out.test_client_found = find_ethernet_definition(out.test_client_name, address, &port);
  }
  return true;
}

int open_telegram_link() {
  if (started) return 0;
  telegram_settings settings;
  if (!read_telegram_settings(&Plint_Setup_Application, settings)) return -3;
  started = true;
  const int lines = hook_value(pall_lines_hooks.line_count, "line_count", 0);
  open_telegram_logs(lines);
  add_menu_items("Vanto Telegram", {"Close Client"}, close_test_client);
  add_menu_items("Vanto Telegram", {"Open Client"}, open_test_client);
  open_box_tracking();
  open_boxs_in_transit();
  register_plant_task("Netowrk Robots", 2000, network_robots_task);
  open_telegram_tab();
  return open_telegram_link(settings);
}

int open_test_client() {
  if (!L.settings.test_client_name[0] || !L.settings.test_client_found) return -1;
  L.test_client.Com_Close();
  L.test_client.Release();
  L.test_client = sAny_Port{};
  // The server's own address and port: the client connects to this very
  // server (its port as opened, also when the definition left it free).
  const int port = L.server.pbox_own.port ? L.server.pbox_own.port : L.settings.server_port;
  L.test_client.fillin_as_tcp_client(L.settings.server_address, port);
  chat("Opening Test Client ");
  return L.test_client.Com_Open();
}

int close_test_client() {
  L.test_client.Com_Close();
  return 0;
}

void show_telegram_connected(bool connected) { show_telegram_icon(connected ? 1 : 0); }

void close_telegram_link() {
  started = false;
  // The chat's list belongs to the tab; a closed link writes to no window.
  telegram_chat.viewer = nullptr;
  close_test_client();
  L.test_client.Release();
  L.test_client = sAny_Port{};
  L.server.tcp_server_close_client(0);
  L.server.Com_Close();
  L.server.Release();
  L.server = sAny_Port{};
  // Cleared directly instead of through set_link_disconnected, so a planned close writes no record
  // of a lost link.
  L.link_connected = false;
}

bool queue_sub_message(const telegram_sub_values& v) {
  // A full telegram is stored only when one more sub-message arrives: the tenth stays in the open
  // telegram until the eleventh or a flush.
  if (telegram_sub_count(L.open_telegram.telegram) >= TELEGRAM_SUBS) {
    store_outgoing_telegram(L.open_telegram);
    start_open_telegram();
  }
  return telegram_add_sub(L.open_telegram.telegram, v);
}

void flush_outgoing_telegram() {
  // An empty telegram stays open, so a flush in a cycle without events stores nothing.
  if (telegram_sub_count(L.open_telegram.telegram) < 1) return;
  store_outgoing_telegram(L.open_telegram);
  start_open_telegram();
}

int serve_telegram_link() {
  const double now = sys_time_ms();
  // Taken before Monitor_Connection so the step can tell a new client (waiting, now connected)
  // from one that left (not waiting, now gone).
  const bool waiting = !channel_connected();
  if (waiting && (L.last_waiting_ms == 0 || now - L.last_waiting_ms > 30000)) {
    chat("Waiting Connection");
    L.last_waiting_ms = now;
  }
  L.server.Monitor_Connection();
  if (waiting && channel_connected()) {
    const char* from = L.server.channels[0].ip_adrs;
    if (L.settings.plant_address[0] && std::strcmp(from, L.settings.plant_address) != 0) {
      // Only the configured plant may take the link.
      trace_pair("Client Refused", from);
      L.refused_clients++;
      L.server.tcp_server_close_client(0);
      return 0;
    }
    char line[160];
    format_text(line, sizeof line, "On Channel %d , Client %s has connected to server", 0, from);
    chat(line);
    show_telegram_connected(true);
    // Bytes left from the former client would otherwise be joined to the new client's first
    // telegram.
    L.rx.count = 0;
    L.partial_sent = 0;
    L.last_waiting_ms = 0;
    set_link_connected();
  }
  if (!channel_connected()) {
    // The client left by itself: what it had not confirmed is sent again
    // from the store after the next connection.
    if (!waiting) set_link_disconnected();
    return 0;
  }
  // Replies are read before sending, so a confirmation that has already arrived frees the oldest
  // telegram and prevents its resend in this step.
  read_replies();
  if (!channel_connected()) {
    set_link_disconnected();
    return 0;
  }
  if (L.settings.disconnect_idle != 0 &&
      L.server.seconds_since_activity() > L.settings.disconnect_idle) {
    drop_client("Disconnecting Inactive Client");
    return 0;
  }
  send_queued_telegram();
  return 0;
}
