/*
 * Carries messages over one port object whose type makes it a serial line, a UDP peer, a TCP
 * client or a TCP server with several channels. A fill-in call sets type and addresses, Com_Open
 * makes the link, and sends and reads then branch on the type; a server also needs repeated
 * Monitor_Connection calls to take in clients. TCP reads return a whole message of the asked size
 * or nothing, and keep a partial one for the next call. A lost TCP peer ends in peer_gone, which
 * sets the status and closes the socket. The small buffer classes at the top hold outgoing and
 * incoming frames and grow on demand.
 */
#include "comms/any_port.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include "comms/checksums.h"
#include "comms/kelvo_trace.h"
#include "comms/library_groups.h"
#include "comms/sockets.h"
#include "platform/vacomm/vacomm.h"
#include "platform/win/com_devices.h"
#include "shared/stopwatch.h"

using kelvo::tracef;

int networking_active = 0;

// ---------------------------------------------------------------- cRoom

int cRoom::allocz_chars(int n) {
  if (n < 0) n = 0;
  // The block only ever grows: a smaller request reuses it and changes just size. The test on data
  // makes even a request for 0 bytes allocate, so data is not null after success.
  if (n > allocated || !data) {
    // Two spare bytes so that the word view of an odd size stays inside.
    void* grown = std::realloc(data, static_cast<size_t>(n) + 2);
    // A failed realloc leaves the old block in place, so data, size and len still describe valid
    // memory here.
    if (!grown) return -1;
    data = static_cast<unsigned char*>(grown);
    allocated = n;
  }
  // Set again on every call, because realloc may have moved the block. An odd size rounds the word
  // count down: 7 bytes give 3 words.
  words = reinterpret_cast<uint16_t*>(data);
  size = n;
  nwords = n / 2;
  len = 0;
  std::memset(data, 0, static_cast<size_t>(n) + 2);
  return 0;
}

int cRoom::allocz_words(int n) { return allocz_chars(2 * n); }

// Stores the text with its terminator, and len counts that terminator: "AB" gives size 3 and len
// 3. A null text becomes an empty string. The text must not lie in this same buffer, which is
// cleared before the copy.
int cRoom::alloc_and_fill(const char* text) {
  int n = text ? static_cast<int>(std::strlen(text)) : 0;
  if (allocz_chars(n + 1) != 0) return -1;
  if (n) std::memcpy(data, text, n);
  data[n] = 0;
  len = n + 1;
  return 0;
}

// Appends at len and refuses once len reaches size - 2: with size 10 the eighth byte is the last
// one taken. A refused call changes nothing.
int cRoom::put_byte(int value) {
  if (!data || len + 1 >= size - 1) return -1;
  data[len++] = static_cast<unsigned char>(value);
  return 0;
}

// Appends the high byte first, so 0x1234 goes out as 0x12, 0x34. Both bytes are written or
// neither.
int cRoom::put_word(int value) {
  if (!data || len + 2 >= size - 2) return -1;
  data[len++] = static_cast<unsigned char>(value >> 8);
  data[len++] = static_cast<unsigned char>(value);
  return 0;
}

// The index is a byte offset, not a word number, and the limit is len, the bytes really filled,
// not the size. With len 4 the last valid offset is 2. Valid words are 0 to 65535, so -1 can only
// mean out of range.
int cRoom::get_word(int i) const {
  if (!data || i < 0 || i + 1 >= len) return -1;
  return (data[i] << 8) | data[i + 1];
}

// Gives 0 for a word outside the filled part, so a caller that must tell a missing word from a
// zero one needs get_word.
int cRoom::word_at(int i) const {
  int w = get_word(i);
  return w < 0 ? 0 : w;
}

int cRoom::get_byte(int i) const {
  if (!data || i < 0 || i >= len) return -1;
  return data[i];
}

// Computes the checksum over the len bytes present, so it must be the last thing appended. The low
// byte goes first, the reverse of put_word. It asks for three free places although it writes two.
int cRoom::add_crc() {
  if (!data || size - len < 3) return -1;
  unsigned crc = crc_chk(data, len);
  data[len++] = static_cast<unsigned char>(crc & 0xFF);
  data[len++] = static_cast<unsigned char>(crc >> 8);
  return 0;
}

void cRoom::release() {
  std::free(data);
  *this = cRoom{};
}

// ---------------------------------------------------------------- cSpace_Data

int cSpace_Data::allocate_if_necc(int n) {
  // A large enough area is left as it is. When it must grow, realloc keeps the bytes that a stream
  // read has already gathered, so a message in progress survives.
  if (n <= size && data) return 0;
  void* grown = std::realloc(data, static_cast<size_t>(n) + 1);
  if (!grown) {
    dll_crash("Any Port Incoming String Memory Allocation Fail", "");
    return -1;
  }
  data = static_cast<char*>(grown);
  size = n;
  return 0;
}

void cSpace_Data::release() {
  std::free(data);
  *this = cSpace_Data{};
}

// ---------------------------------------------------------------- helpers

namespace {

// All three results are 0 or less, so they cannot be mistaken for a completed read, which returns
// a size of at least 1.
constexpr int GATHER_WAITING = 0;  // the time ran out or nothing waits; the count is kept
constexpr int GATHER_CLOSED = -1;  // the peer closed the connection
constexpr int GATHER_FAILED = -2;  // the socket failed (error number in *error)

// The one rule for "the peer is gone", for reads, sends and the TCP client
// alike: a stream read of 0 bytes (an orderly close), or a socket error other
// than those that only say "not now" (nothing waiting, interrupted, short of
// buffers). Every other error of a connected stream socket ends it for good.
bool connection_lost(int error) {
  return error != EAGAIN && error != EWOULDBLOCK && error != EINTR && error != ENOBUFS &&
         error != ENOMEM;
}

// Waits at most ms for a received byte on a serial line. False when the line
// can deliver nothing more: the wait says "ready" with no byte to read, or
// comes back early without data, as a terminal whose other end vanished does
// at once and for ever.
bool serial_wait(TVaSerial* comm, double ms) {
  double start = sys_time_ms();
  if (comm->WaitForData(ms)) return comm->ReadBufUsed() > 0;
  // A wait that used up its time means a quiet but working line; 1 ms of slack allows for a wait
  // that ends slightly early. Asked for 100 ms, a return after 99.2 ms is a normal timeout, one
  // after 3 ms a dead line.
  return sys_time_ms() - start >= ms - 1;
}

// Gathers a fixed-size message of a stream socket in its receive area across
// calls: count is what earlier calls gathered (a count outside 0 to size - 1
// starts again). The call that completes it copies it to the buffer, resets
// the count and returns the size.
int gather_stream(int sock, char* area, int& count, void* buffer, int size, double timeout_ms,
                  int no_wait, int* error) {
  // The caller must ask for the same size until the message is complete: with 5 bytes gathered, a
  // request for 12 goes on with the missing 7, but a request for 4 drops the 5 and starts again.
  if (count < 0 || count >= size) count = 0;
  double deadline = sys_time_ms() + timeout_ms;
  for (;;) {
    // Asks for no more than the missing bytes, so the start of the next message stays in the
    // socket.
    ssize_t n = recv(sock, area + count, size - count, 0);
    if (n > 0) {
      count += static_cast<int>(n);
      // Goes straight back for more without looking at the clock; the deadline counts only once
      // nothing is waiting.
      if (count < size) continue;
      std::memcpy(buffer, area, size);
      count = 0;
      return size;
    }
    if (n == 0) {
      count = 0;
      return GATHER_CLOSED;
    }
    if (errno == EINTR) continue;
    if (connection_lost(errno)) {
      *error = errno;
      count = 0;
      return GATHER_FAILED;
    }
    double left = deadline - sys_time_ms();
    if (no_wait || left <= 0) return GATHER_WAITING;
    // The result of the wait is not needed: the next recv either finds data, or finds nothing and
    // the time check above ends the loop.
    kelvo::wait_readable(sock, left);
  }
}

}  // namespace

int startup_networking() {
  // BSD sockets need no start-up; the flag keeps its meaning for callers.
  networking_active = 1;
  return 0;
}

// Returns 1 for a missing port and 0 for a present one. Port 0 is not looked up and counts as
// present. QueryDosDevice gives 0 for a name the system does not know.
int com_port_missing(int port) {
  if (port == 0) return 0;
  char device[200];
  char name[32];
  std::snprintf(name, sizeof name, "COM%d", port);
  int found = QueryDosDevice(name, device, sizeof device);
  dll_trace_int(found ? "PORT OK" : "PORT BAD", port);
  return found ? 0 : 1;
}

// ---------------------------------------------------------------- fill in

void sAny_Port::clear_keeping_buffers() {
  // Must come before the reset below, because Com_Close picks what to close by the current type.
  if (open) Com_Close();
  // Com_Close leaves a server's connected clients open, so their sockets are closed here; the
  // reset would otherwise lose the handles.
  for (int c = 0; c < PORT_CHANNELS; c++)
    if (channels[c].sock >= 0) kelvo::close_socket(channels[c].sock);
  kelvo::close_socket(pbox_far.sock);
  kelvo::close_socket(pbox_own.sock);
  if (server_addrs) freeaddrinfo(server_addrs);
  // The buffers are carried around the reset so that their memory is reused instead of lost. Every
  // other field goes back to its default, so settings such as timeout, disabled or the traffic
  // callback must be made after a fill-in call, not before.
  cSpace_Data keep_rx = rx;
  cSpace_Data keep_channels[PORT_CHANNELS];
  for (int c = 0; c < PORT_CHANNELS; c++) keep_channels[c] = channel_rx[c];
  cRoom keep_send = send_frame;
  cRoom keep_reply = reply_frame;
  *this = sAny_Port{};
  rx = keep_rx;
  for (int c = 0; c < PORT_CHANNELS; c++) channel_rx[c] = keep_channels[c];
  send_frame = keep_send;
  reply_frame = keep_reply;
  // Marks the kept frames as empty; their memory and size stay.
  send_frame.len = 0;
  reply_frame.len = 0;
}

void sAny_Port::Release() {
  // Closes the links first, then gives up the buffers that the step above deliberately keeps.
  clear_keeping_buffers();
  rx.release();
  for (auto& area : channel_rx) area.release();
  send_frame.release();
  reply_frame.release();
}

int sAny_Port::fillin_as_tcp_client(const char* far_address, int far_port) {
  clear_keeping_buffers();
  type = PORT_TCP_CLIENT;
  str_set(pbox_far.ip_adrs, far_address, PORT_ADDRESS_SIZE);
  pbox_far.port = far_port;
  bind_own = 0;
  return 0;
}

int sAny_Port::fillin_as_tcp_client(const char* far_address, int far_port,
                                    const char* own_address, int own_port) {
  // Has to run first: it clears the whole port and sets bind_own to 0, which would undo the own
  // address set below.
  fillin_as_tcp_client(far_address, far_port);
  str_set(pbox_own.ip_adrs, own_address, PORT_ADDRESS_SIZE);
  pbox_own.port = own_port;
  bind_own = 1;
  return 0;
}

int sAny_Port::fillin_as_tcp_server(const char* own_address, int own_port, int clients) {
  clear_keeping_buffers();
  type = PORT_TCP_SERVER;
  str_set(pbox_own.ip_adrs, own_address, PORT_ADDRESS_SIZE);
  pbox_own.port = own_port;
  // Ten or more clients mean every channel there is. With 0 or less, Monitor_Connection takes
  // nobody and refuses each client that connects.
  max_clients = clients > 9 ? PORT_CHANNELS : clients;
  return 0;
}

// ---------------------------------------------------------------- open, close

int sAny_Port::Com_Open() {
  status = 0;
  // A disabled port reports success without opening anything; Send_data likewise reports all bytes
  // as sent, and reads return 0.
  if (disabled) return 0;
  switch (type) {
    case PORT_SERIAL:
      return Serial_Open();

    case PORT_UDP: {
      tracef("Open pbox_own.ip_adrs = %s ", pbox_own.ip_adrs);
      if (int r = startup_networking()) return r;
      kelvo::close_socket(pbox_own.sock);  // a socket left from a failed link
      open = 0;
      int s = kelvo::new_socket(AF_INET, SOCK_DGRAM, 0);
      if (s < 0) {
        tracef("socket failed with error: %ld\n", static_cast<long>(errno));
        return 1;
      }
      if (!kelvo::ipv4_address(pbox_own.ip_adrs, pbox_own.port, &pbox_own.addr) ||
          bind(s, reinterpret_cast<sockaddr*>(&pbox_own.addr), sizeof pbox_own.addr) != 0) {
        tracef("Bind  - error %d\n", errno);
        kelvo::close_socket(s);
        return 1;
      }
      // udp_read keeps receiving until nothing is left, so a blocking socket would hang there.
      if (kelvo::set_non_blocking(s) != 0) {
        tracef("ioctlsocket failed with error: %ld\n", static_cast<long>(errno));
        kelvo::close_socket(s);
        return 1;
      }
      // Resolved once at opening: sends go to this address, and udp_read drops datagrams that come
      // from any other address or port.
      kelvo::ipv4_address(pbox_far.ip_adrs, pbox_far.port, &pbox_far.addr);
      pbox_own.sock = s;
      open = 1;
      return 0;
    }

    case PORT_TCP_CLIENT: {
      tracef("Open pbox_far.ip_adrs = %s ", pbox_far.ip_adrs);
      if (int r = startup_networking()) return r;
      drop_client_link();  // the socket of an earlier, failed connection
      int s = kelvo::new_socket(AF_INET, SOCK_STREAM, 0);
      if (s < 0) {
        tracef("connect - error %d\n", errno);
        return 1;
      }
      // Only with a fixed own address is the socket bound; otherwise the system chooses the local
      // port. Trouble with the own address returns -1, trouble with the socket or the far side 1.
      if (bind_own) {
        sockaddr_in own{};
        if (!kelvo::ipv4_address(pbox_own.ip_adrs, pbox_own.port, &own)) {
          tracef("Alarm: getaddrinfo: %s\n", "address not resolved");
          kelvo::close_socket(s);
          return -1;
        }
        int on = 1;
        // Lets the same own port be bound again soon after a close, while the old connection still
        // lingers in the system; without it a quick reconnect could fail.
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(s, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0) {
          kelvo::trace("Bind Failed");
          kelvo::close_socket(s);
          return -1;
        }
        pbox_own.addr = own;
      }
      if (!kelvo::ipv4_address(pbox_far.ip_adrs, pbox_far.port, &pbox_far.addr)) {
        tracef("connect - error %d\n", EADDRNOTAVAIL);
        kelvo::close_socket(s);
        return 1;
      }
      // The connect waits at most the port's timeout (1000 ms when none is
      // set), never until the system gives up.
      double wait = timeout > 0 ? timeout : 1000.0;
      int err = kelvo::connect_within(s, reinterpret_cast<sockaddr*>(&pbox_far.addr),
                                      sizeof pbox_far.addr, wait);
      if (err != 0) {
        tracef("connect - error %d\n", err);
        kelvo::close_socket(s);
        return 1;
      }
      // Short messages go out at once instead of waiting to be joined with later ones.
      kelvo::set_no_delay(s);
      pbox_far.sock = s;
      // Half a message from the previous link must not be joined to the first bytes of this one.
      rx_count = 0;
      last_activity = sys_time_ms();
      open = 1;
      return 0;
    }

    case PORT_TCP_SERVER: {
      kelvo::trace("Open Server");
      if (int r = startup_networking()) return r;
      if (open) Com_Close();
      if (server_addrs) freeaddrinfo(server_addrs);
      server_addrs = nullptr;
      addrinfo hints{};
      hints.ai_family = AF_UNSPEC;
      hints.ai_socktype = SOCK_STREAM;
      hints.ai_flags = AI_PASSIVE;
      char service[16];
      std::snprintf(service, sizeof service, "%d", pbox_own.port);
      // Without an own address the host is null, which together with AI_PASSIVE means listening on
      // all local interfaces.
      const char* host = pbox_own.ip_adrs[0] ? pbox_own.ip_adrs : nullptr;
      int rc = getaddrinfo(host, service, &hints, &server_addrs);
      if (rc != 0) {
        tracef("Alarm: getaddrinfo: %s\n", gai_strerror(rc));
        server_addrs = nullptr;
        return -1;
      }
      for (addrinfo* a = server_addrs; a; a = a->ai_next) {
        char text[PORT_ADDRESS_SIZE];
        kelvo::address_text(a->ai_addr, text, sizeof text, nullptr);
        dll_trace_text("IP ", text);
      }
      // The loop above only traces the addresses; the server listens on the first one.
      int s = kelvo::new_socket(server_addrs->ai_family, server_addrs->ai_socktype,
                                server_addrs->ai_protocol);
      // Monitor_Connection accepts until nobody waits, so a blocking listener would stall its
      // caller.
      if (s < 0 || kelvo::set_non_blocking(s) != 0) {
        tracef("ioctlsocket failed with error: %ld\n", static_cast<long>(errno));
        kelvo::close_socket(s);
        return -3;
      }
      int on = 1;
      setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
      if (bind(s, server_addrs->ai_addr, server_addrs->ai_addrlen) != 0) {
        kelvo::trace("Bind Failed");
        kelvo::close_socket(s);
        return -1;
      }
      kelvo::trace("Bind Server OK");
      if (listen(s, 10) != 0) {
        kelvo::trace("Server Listen Failed");
        kelvo::close_socket(s);
        return -2;
      }
      kelvo::trace("Server Listen OK");
      // A port of 0 lets the system choose; the chosen one is kept.
      sockaddr_storage bound{};
      socklen_t bound_len = sizeof bound;
      if (getsockname(s, reinterpret_cast<sockaddr*>(&bound), &bound_len) == 0)
        kelvo::address_text(reinterpret_cast<sockaddr*>(&bound), nullptr, 0, &pbox_own.port);
      pbox_own.sock = s;
      server_started = 1;
      // State 1 is listening; the first accepted client makes it 2. Monitor_Connection does
      // nothing while it is 0 or less.
      server_state = 1;
      open = 1;
      return 0;
    }
  }
  return 1;
}

int sAny_Port::Com_Close() {
  status = 0;
  if (disabled || !open) return 0;
  switch (type) {
    case PORT_SERIAL:
      Serial_Close();
      break;
    case PORT_UDP:
      kelvo::close_socket(pbox_own.sock);
      break;
    case PORT_TCP_CLIENT:
      kelvo::close_socket(pbox_far.sock);
      rx_count = 0;
      break;
    case PORT_TCP_SERVER:
      // Connected channels stay; tcp_server_close_client closes them.
      kelvo::close_socket(pbox_own.sock);
      break;
  }
  open = 0;
  return 0;
}

// The peer is gone (connection_lost): the port's status says so and the
// connection's socket is closed at once, so that nothing leaks and the next
// Com_Open (or the next client) starts clean.
void sAny_Port::peer_gone(int channel) {
  // Com_Open, Com_Close, Send_data and Read_Channel_Data clear the status when they start, so a
  // caller must look at it before the next such call.
  status = PORT_STATUS_CLOSED;
  if (type == PORT_TCP_SERVER)
    tcp_server_close_client(channel);
  else
    drop_client_link();
}

void sAny_Port::drop_client_link() {
  kelvo::close_socket(pbox_far.sock);
  rx_count = 0;
  open = 0;
}

// ---------------------------------------------------------------- TCP server

int sAny_Port::Monitor_Connection() {
  // Fills each free channel with one waiting client, lowest channel first, and never waits, so it
  // can be called at every tick.
  if (disabled || type != PORT_TCP_SERVER || server_state <= 0 || pbox_own.sock < 0) return 0;
  int limit = max_clients < PORT_CHANNELS ? max_clients : PORT_CHANNELS;
  for (int c = 0; c < limit; c++) {
    if (channels[c].state != 0) continue;
    if (trace) kelvo::trace("tcp_server_Are_We_Connected");
    sockaddr_storage from{};
    socklen_t from_len = sizeof from;
    int s = kelvo::accept_socket(pbox_own.sock, reinterpret_cast<sockaddr*>(&from), &from_len);
    if (s < 0) break;  // nobody waiting
    kelvo::trace("accepted connection");
    last_activity = sys_time_ms();
    server_state = 2;
    sPort_Channel& ch = channels[c];
    kelvo::address_text(reinterpret_cast<sockaddr*>(&from), ch.ip_adrs, sizeof ch.ip_adrs,
                        &ch.port);
    ch.sock = s;
    client_addrs[c] = from;
    ch.state = 2;
    // Bytes left from the channel's previous client must not start the new client's first message.
    channel_rx_count[c] = 0;
    dll_trace_int("Channel", c);
    dll_trace_text("Incoming IP", ch.ip_adrs);
    dll_trace_int("Incoming Port", ch.port);
    kelvo::set_no_delay(s);
  }
  // Every channel taken: a client still waiting is refused at once, so that
  // it sees a closed connection instead of hanging in the listen queue.
  bool all_taken = limit > 0;
  // Looked at again after the accept loop, because that loop may just have filled the last free
  // channel.
  for (int c = 0; c < limit; c++)
    if (channels[c].state == 0) all_taken = false;
  if (all_taken || limit <= 0) {
    for (;;) {
      int s = kelvo::accept_socket(pbox_own.sock, nullptr, nullptr);
      if (s < 0) break;
      kelvo::close_socket(s);
      refused_clients++;
      dll_trace_int("Refused Client, all channels taken", refused_clients);
    }
  }
  return 0;
}

int sAny_Port::tcp_server_close_client(int channel) {
  if (channel < 0 || channel >= PORT_CHANNELS) return 0;
  kelvo::close_socket(channels[channel].sock);
  // State 0 frees the channel for the next Monitor_Connection; the listening socket is not
  // touched.
  channels[channel].state = 0;
  channel_rx_count[channel] = 0;
  dll_trace_int("Closing Client !!!!", channel);
  return 0;
}

int sAny_Port::tcp_server_send_data(int channel, const void* bytes, int count) {
  if (channel < 0 || channel >= PORT_CHANNELS || count < 0) return -1;
  ssize_t n = kelvo::send_bytes(channels[channel].sock, bytes, count);
  // The state test keeps a send to a free channel from being reported as a lost peer.
  if (n < 0 && channels[channel].state != 0 && connection_lost(errno)) peer_gone(channel);
  return static_cast<int>(n);
}

int sAny_Port::tcp_server_port_read_data(int channel, void* buffer, int size, double timeout_ms,
                                         int no_wait) {
  if (channel < 0 || channel >= PORT_CHANNELS || size <= 0 || !buffer) return 0;
  sPort_Channel& ch = channels[channel];
  if (ch.state == 0 || ch.sock < 0) return 0;
  channel_rx[channel].allocate_if_necc(size);
  int error = 0;
  int r = gather_stream(ch.sock, channel_rx[channel].data, channel_rx_count[channel], buffer, size,
                        timeout_ms, no_wait, &error);
  if (r == size) return size;
  if (r == GATHER_FAILED) tracef("%s:%d:%d", "Last Error on Channel", channel, error);
  if (r == GATHER_CLOSED || r == GATHER_FAILED) peer_gone(channel);
  // Late data and a lost client both return 0; only the status, set by peer_gone, tells them
  // apart.
  return 0;
}

int sAny_Port::tcp_server_port_GetChar(int channel, int* out) {
  unsigned char c = 0;
  // Waits up to 500 ms for the byte, so a loop over this call can be slow when the client is
  // silent.
  if (tcp_server_port_read_data(channel, &c, 1, 500, 0) != 1) return 0;
  if (out) *out = c;
  return 1;
}

int sAny_Port::tcp_server_port_Flush_Buffer() { return 0; }

// ---------------------------------------------------------------- send

int sAny_Port::Send_data(const void* bytes, int count) {
  status = 0;
  if (disabled) return count;
  if (!bytes || count < 0) return 0;
  switch (type) {
    case PORT_SERIAL: {
      if (!comm) return 0;
      const char* p = static_cast<const char*>(bytes);
      for (int i = 0; i < count; i++)
        if (!comm->WriteChar(p[i])) return i;  // the bytes that went out
      return count;
    }
    case PORT_UDP: {
      ssize_t n = sendto(pbox_own.sock, bytes, count, MSG_NOSIGNAL,
                         reinterpret_cast<sockaddr*>(&pbox_far.addr), sizeof pbox_far.addr);
      if (n < 0) {
        tracef("socket failed with error: %ld\n", static_cast<long>(errno));
        return 0;
      }
      return static_cast<int>(n);
    }
    case PORT_TCP_CLIENT: {
      ssize_t n = kelvo::send_bytes(pbox_far.sock, bytes, count);
      if (n < 0 && connection_lost(errno)) peer_gone(0);
      return static_cast<int>(n);
    }
    case PORT_TCP_SERVER:
      // A server sends to channel 0 here; other channels need tcp_server_send_data directly.
      return tcp_server_send_data(0, bytes, count);
  }
  return 0;
}

int sAny_Port::Send_a_String(const char* text) {
  return Send_data(text, text ? static_cast<int>(std::strlen(text)) : 0);
}

// ---------------------------------------------------------------- read

int sAny_Port::Read_Data(void* buffer, int size, double timeout_ms, int no_wait) {
  return Read_Channel_Data(0, buffer, size, timeout_ms, no_wait);
}

int sAny_Port::Read_Channel_Data(int channel, void* buffer, int size, double timeout_ms,
                                 int no_wait) {
  status = 0;
  if (disabled || !buffer || size <= 0) return 0;
  int got = 0;
  switch (type) {
    case PORT_SERIAL:
      rx.allocate_if_necc(size);
      got = serial_read(buffer, size, timeout_ms, no_wait);
      break;
    case PORT_UDP:
      rx.allocate_if_necc(size);
      got = udp_read(buffer, size);
      break;
    case PORT_TCP_CLIENT:
      rx.allocate_if_necc(size);
      got = tcp_client_read(buffer, size, timeout_ms, no_wait);
      break;
    case PORT_TCP_SERVER:
      got = tcp_server_port_read_data(channel, buffer, size, timeout_ms, no_wait);
      break;
  }
  if (got > 0) {
    // Reached for a TCP port only when a whole message is complete, so a trickle of partial data
    // does not count as activity.
    last_activity = sys_time_ms();
    if (trace) dll_trace_int("ms_got_data", static_cast<int>(last_activity));
  }
  return got;
}

// Unlike the TCP reads, this hands over whatever arrived and returns its count; nothing is kept
// for the next call, so the caller must deal with a short message.
int sAny_Port::serial_read(void* buffer, int size, double timeout_ms, int no_wait) {
  if (!comm || !comm->Active()) return 0;
  if (trace) dll_trace_int("Pls Wait", static_cast<int>(timeout_ms));
  char* out = static_cast<char*>(buffer);
  double start = sys_time_ms();
  double last_got = 0;
  int count = 0;
  while (count < size) {
    char c;
    if (comm->ReadChar(c)) {
      out[count++] = c;
      last_got = sys_time_ms() - start;
      continue;
    }
    // The timeout covers the whole message, not the gap between bytes: with 200 ms asked and 150
    // gone, it waits at most 50 more.
    double left = timeout_ms - (sys_time_ms() - start);
    if (no_wait || left <= 0) break;
    if (!serial_wait(comm, left)) {
      if (trace) dll_trace_int("Line Hung Up", serial_port);
      break;
    }
  }
  if (trace) {
    dll_trace_int("last_got", static_cast<int>(last_got));
    tracef("%s:%d:%d", "expected, got len", size, count);
  }
  return count;
}

int sAny_Port::udp_read(void* buffer, int size) {
  if (pbox_own.sock < 0) return 0;
  for (;;) {
    sockaddr_in from{};
    socklen_t from_len = sizeof from;
    // MSG_TRUNC gives the datagram's real length, so one that does not fit is
    // refused whole instead of being cut.
    ssize_t n = recvfrom(pbox_own.sock, rx.data, size, MSG_TRUNC,
                         reinterpret_cast<sockaddr*>(&from), &from_len);
    // Nothing waiting ends the read at once; UDP reads do not use the timeout.
    if (n < 0) return 0;
    if (from.sin_family != AF_INET || from.sin_addr.s_addr != pbox_far.addr.sin_addr.s_addr ||
        from.sin_port != pbox_far.addr.sin_port)
      continue;  // not from our peer: discarded
    if (n > size) {
      rejected_frames++;
      dll_trace_int("Datagram too long", static_cast<int>(n));
      continue;
    }
    // The caller's buffer is written only now, so a foreign or oversized datagram leaves it
    // unchanged.
    std::memcpy(buffer, rx.data, n);
    return static_cast<int>(n);
  }
}

int sAny_Port::tcp_client_read(void* buffer, int size, double timeout_ms, int no_wait) {
  if (pbox_far.sock < 0) {  // the link was lost earlier
    status = PORT_STATUS_CLOSED;
    open = 0;
    return -1;
  }
  int error = 0;
  int r = gather_stream(pbox_far.sock, rx.data, rx_count, buffer, size, timeout_ms, no_wait, &error);
  if (r == size) return size;
  // An orderly close returns 0, as late data does, while a socket error returns -1. The status
  // marks both as closed.
  if (r == GATHER_CLOSED) {
    peer_gone(0);
    return 0;
  }
  if (r == GATHER_FAILED) {
    kelvo::trace("Socket Data  Error");
    dll_trace_int("Com Err", error);
    peer_gone(0);
    return -1;
  }
  return 0;  // nothing (more) waiting: the link is fine, the data is late
}

int sAny_Port::seconds_since_activity() {
  // Whole seconds, cut off: 2999 ms give 2. Connecting, accepting a client and complete reads
  // restart the count; sending does not.
  return static_cast<int>((sys_time_ms() - last_activity) / 1000.0);
}

// ---------------------------------------------------------------- single bytes, flush

int sAny_Port::Get_One_Byte(unsigned char* out) {
  switch (type) {
    case PORT_SERIAL: {
      char c;
      if (!comm || !comm->ReadChar(c)) return 0;
      *out = static_cast<unsigned char>(c);
      return 1;
    }
    case PORT_TCP_CLIENT: {
      if (pbox_far.sock < 0) {  // the link was lost earlier
        status = PORT_STATUS_CLOSED;
        return -1;
      }
      ssize_t n = recv(pbox_far.sock, out, 1, 0);
      if (n == 1) return 1;
      if (n == 0) {
        kelvo::trace("Socket Closed");
        peer_gone(0);
        return 0;
      }
      // No byte waiting is no failure: the link stays open and the caller can try again.
      if (!connection_lost(errno)) return 0;
      kelvo::trace("Socket String Error");
      dll_trace_int("Com Err", errno);
      peer_gone(0);
      return -1;
    }
    case PORT_TCP_SERVER: {
      int c = 0;
      if (!tcp_server_port_GetChar(0, &c)) return 0;
      *out = static_cast<unsigned char>(c);
      return 1;
    }
    default:
      return 0;
  }
}

// Throws away what has arrived so far. Only serial and TCP client ports do this; the other types
// return 0 with their data untouched.
int sAny_Port::Flush_Incoming() {
  switch (type) {
    case PORT_SERIAL:
      return Serial_Purge_RW();
    case PORT_TCP_CLIENT: {
      if (pbox_far.sock < 0) return 0;
      char sink[512];
      for (;;) {
        ssize_t n = recv(pbox_far.sock, sink, sizeof sink, 0);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || connection_lost(errno)) peer_gone(0);
        break;
      }
      // The gathered part of a message goes too, since its remaining bytes may just have been
      // discarded.
      rx_count = 0;
      return 0;
    }
    default:
      return 0;
  }
}

// A TCP socket also becomes readable when the peer closes, so 1 does not promise data; the next
// read finds out. For a server only channel 0 is watched.
int sAny_Port::Wait_Incoming(double ms) {
  switch (type) {
    case PORT_SERIAL:
      return comm && comm->WaitForData(ms) ? 1 : 0;
    case PORT_UDP:
      return pbox_own.sock >= 0 && kelvo::wait_readable(pbox_own.sock, ms) ? 1 : 0;
    case PORT_TCP_CLIENT:
      return pbox_far.sock >= 0 && kelvo::wait_readable(pbox_far.sock, ms) ? 1 : 0;
    case PORT_TCP_SERVER:
      return channels[0].sock >= 0 && kelvo::wait_readable(channels[0].sock, ms) ? 1 : 0;
  }
  return 0;
}

void sAny_Port::traffic_frame(const char* label, const char* text) {
  // The first letter of the label decides the direction: 'S' counts as sent, anything else, a null
  // label included, as received. The callback gets 0 for sent, 1 for received and that direction's
  // running number.
  bool sent = label && label[0] == 'S';
  int n = sent ? ++frames_sent : ++frames_received;
  if (traffic)
    traffic(name, user_data, sent ? 0 : 1, text, n);
  else
    dll_trace_text(label, text);
}

// ---------------------------------------------------------------- serial

int sAny_Port::Serial_Open() {
  if (is_no_serial_available(serial_port, &Latest_Port)) {
    dll_trace_int("Port Unavailable", serial_port);
    return -1;
  }
  if (!comm) return -1;
  comm->PurgeReadWrite();
  comm->PortNum = serial_port;
  switch (baud) {
    case 9600: comm->Baudrate = br9600; break;
    case 19200: comm->Baudrate = br19200; break;
    case 38400: comm->Baudrate = br38400; break;
    case 57600: comm->Baudrate = br57600; break;
    // A rate outside the four above, such as 115200, is passed on as a number.
    default:
      comm->Baudrate = brUser;
      comm->UserBaudrate = baud;
  }
  // Values other than the expected ones fall to the last choice: data bits other than 7 mean 8,
  // stop bits other than 1 mean 2, and a parity other than 0 or 1 means even.
  comm->Databits = data_bits == 7 ? db7 : db8;
  comm->Stopbits = stop_bits == 1 ? sb1 : sb2;
  comm->Parity = parity == 0 ? paNone : parity == 1 ? paOdd : paEven;
  // A device that cannot be opened (absent, taken) is reported, not taken
  // for an open port.
  if (!comm->Open()) {
    dll_trace_int("Port Open Failed", serial_port);
    return -2;
  }
  open = 1;
  return 0;
}

int sAny_Port::Serial_Close() {
  if (comm) comm->Close();
  open = 0;
  return 0;
}

int sAny_Port::Serial_Purge_RW() {
  if (comm) comm->PurgeReadWrite();
  return 0;
}

// Returns 0 when the text and its carriage return were both written, 1 on any failure.
int sAny_Port::Serial_Send_String_CR(const char* text) {
  if (!comm || !text) return 1;
  return comm->WriteText(text) && comm->WriteChar('\r') ? 0 : 1;
}

// Collects a line up to and including its carriage return. Returns 0 for a full line, -1 when the
// buffer is full or the arguments do not fit, and -2 when time runs out or the line is dead. Text
// received before a -2 is left in the buffer, terminated.
int sAny_Port::Serial_GetString_Waiting(char* buffer, int size, double timeout_ms) {
  if (!buffer || size < 3) return -1;
  double start = sys_time_ms();
  int count = 0;
  for (;;) {
    char c;
    if (comm && comm->ReadChar(c)) {
      buffer[count++] = c;
      if (c == '\r') {
        buffer[count] = 0;
        return 0;
      }
      // With size 10 it gives up after the eighth character that is not a carriage return; the
      // terminator then goes to index 8, still inside the buffer.
      if (count >= size - 2) {
        buffer[count] = 0;
        return -1;
      }
      continue;
    }
    double left = timeout_ms - (sys_time_ms() - start);
    if (left <= 0 || !comm || !serial_wait(comm, left)) {
      buffer[count] = 0;
      return -2;
    }
  }
}
