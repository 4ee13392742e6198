// The plant telegram server: connection, send ring, confirmation, resend,
// chatter, idle disconnect and the disk store's drain.
#include "app/plant_io/telegram_link.h"

#include <cerrno>
#include <cstring>

#include "app/shell/trace_format.h"
#include "shared/periodic_tasks.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"

telegram_link_state telegram_link;

namespace {

telegram_link_state& L = telegram_link;

void chat(const char* text) {
  str_set(L.chat[L.chat_count % TELEGRAM_CHAT_LINES], text, 160);
  L.chat_count++;
  trace_text(text);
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

void add_to_send_ring(const queued_telegram& q) {
  if (L.ring_count >= TELEGRAM_RING_SIZE) return;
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

void set_link_connected() {
  L.link_connected = true;
  rewind_telegram_store();
}

void set_link_disconnected() {
  L.link_connected = false;
  // The queued telegrams are still in the store (unconfirmed records are
  // never taken); the drain starts again from the first one.
  ring_clear();
  L.partial_sent = 0;
  rewind_telegram_store();
}

void drop_client(const char* why) {
  chat(why);
  L.server.tcp_server_close_client(0);
  set_link_disconnected();
}

void delivered() {
  mark_stored_delivered(oldest());
  ring_pop();
}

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
    L.confirmed++;
    delivered();
    return;
  }
  chat("Unexpected Message");
}

void read_replies() {
  for (int i = 0; i < 4 * TELEGRAM_SIZE; i++) {
    unsigned char byte = 0;
    if (L.server.Read_Channel_Data(0, &byte, 1, 0, 1) != 1) break;
    telegram_rec t;
    if (!telegram_gather(L.rx, static_cast<char>(byte), t)) continue;
    trace_label("Server Received Telegram");
    if (telegram_sub_count(t) != 0) {
      chat("Telegram Received by Server:");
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
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;  // the rest next step
      drop_client("Send Failed");
      return false;
    }
    L.partial_sent += n;
  }
  return true;
}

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
    if (q.sends >= 3) {
      drop_client("Disconnecting - No Confirm");
      return;
    }
  }
  if (q.sends == 0) {
    telegram_next_counter(q.telegram, L.counter);
    save_telegram_counter(L.counter);
  }
  chat("Outgoing Telegram:");
  char header[TELEGRAM_HEADER_SIZE + 1];
  telegram_copy_header(q.telegram, header);
  trace_pair(" Telegram Space", header);
  L.last_send_ms = now;
  L.sent++;
  q.sends++;
  q.last_send_ms = now;
  L.partial_sent = 0;
  if (!send_bytes(q.telegram)) return;
  if (L.settings.expect_confirm) q.awaiting_confirm = true;
  if (L.partial_sent < TELEGRAM_SIZE) return;
  L.partial_sent = 0;
  if (!L.settings.expect_confirm) delivered();
}

int telegram_task() { return serve_telegram_link(); }

}  // namespace

int telegram_poll_period(double poll_seconds) {
  const int ms = static_cast<int>(poll_seconds * 1000);
  return ms < 100 ? 100 : ms;
}

const char* telegram_chat_line(int back) {
  if (back < 0 || back >= L.chat_count || back >= TELEGRAM_CHAT_LINES) return "";
  return L.chat[(L.chat_count - 1 - back) % TELEGRAM_CHAT_LINES];
}

bool telegram_chat_has(const char* text, int lines) {
  for (int i = 0; i < lines; i++)
    if (std::strstr(telegram_chat_line(i), text)) return true;
  return false;
}

int open_telegram_link(const telegram_settings& settings) {
  L.settings = settings;
  ring_clear();
  L.rx = telegram_gatherer{};
  L.confirmed = 0;
  L.sent = 0;
  L.refused_clients = 0;
  L.partial_sent = 0;
  open_telegram_store();
  L.counter = load_telegram_counter();
  telegram_clear(L.chatter_telegram);
  telegram_set_header(L.chatter_telegram, TELEGRAM_OWN_ID, TELEGRAM_PLANT_ID, TELEGRAM_TYPE);
  start_open_telegram();
  if (!settings.active) return 1;
  chat("Open Telegram Server");
  char line[160];
  format_text(line, sizeof line, "Opening Server %s Port %d", settings.server_address,
              settings.server_port);
  chat(line);
  L.server.fillin_as_tcp_server(settings.server_address, settings.server_port, 1);
  if (L.server.Com_Open() != 0 || !L.server.open) {
    chat("Server Open Fail");
    return -2;
  }
  chat("Server Open OK");
  set_link_disconnected();
  L.was_waiting = true;
  L.last_waiting_ms = 0;
  prs task{};
  str_set(task.name, "telegram", sizeof task.name);
  task.clock_type = CLOCK_TIME_MS;
  task.period = telegram_poll_period(settings.poll_seconds);
  task.fn = telegram_task;
  add_any_prance(&SYS_prance, task);
  return 0;
}

void close_telegram_link() {
  L.server.tcp_server_close_client(0);
  L.server.Com_Close();
  L.server.Release();
  L.server = sAny_Port{};
  L.link_connected = false;
}

bool queue_sub_message(const telegram_sub_values& v) {
  if (telegram_sub_count(L.open_telegram.telegram) >= TELEGRAM_SUBS) {
    store_outgoing_telegram(L.open_telegram);
    start_open_telegram();
  }
  return telegram_add_sub(L.open_telegram.telegram, v);
}

void flush_outgoing_telegram() {
  if (telegram_sub_count(L.open_telegram.telegram) < 1) return;
  store_outgoing_telegram(L.open_telegram);
  start_open_telegram();
}

int serve_telegram_link() {
  const double now = sys_time_ms();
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
