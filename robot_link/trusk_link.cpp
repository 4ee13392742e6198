#include "robot_link/trusk_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "shared/text_utils.h"

using namespace trusk;

trusk_link_state trusk_link = {};

namespace {

constexpr int DEFAULT_BASE_PORT = 10000;
constexpr int DUMP_BYTES = 2000;

char trace_text[2 * TEXT_BYTES + 100];
char dump_text[DUMP_BYTES + 1];
bool log_file_started = false;

int header_bytes() { return trusk_link.ethernet ? 4 : 0; }

double now_ms() { return trusk_link.host.time_fn ? trusk_link.host.time_fn() : 0.0; }

// The controller's port for a channel: the robot address text may carry the
// controller's base port after a colon ("127.0.0.1:23000"); 10000 otherwise.
bool robot_endpoint(int robot, int channel, sockaddr_in* out) {
  if (robot < 0 || robot >= MAX_ROBOTS) return false;
  char host[100];
  str_set(host, trusk_link.robot_address[robot], sizeof host);
  int base = DEFAULT_BASE_PORT;
  if (char* colon = std::strchr(host, ':')) {
    *colon = 0;
    base = std::atoi(colon + 1);
  }
  std::memset(out, 0, sizeof *out);
  out->sin_family = AF_INET;
  out->sin_port = htons(static_cast<uint16_t>(base + channel));
  return inet_pton(AF_INET, host, &out->sin_addr) == 1;
}

// The local base port: 10000, or the value of TRUSK_LOCAL_BASE_PORT (0 lets
// the system choose a free port per channel, so several links can share one
// machine).
int local_base_port(int requested) {
  const char* env = std::getenv("TRUSK_LOCAL_BASE_PORT");
  return env && *env ? std::atoi(env) : requested;
}

void short_pause() {
  timespec pause{0, 200000};  // 0.2 ms: keeps a polling loop from hogging a core
  nanosleep(&pause, nullptr);
}

// One datagram from the channel's socket, counted only when it comes from
// the current robot's address. 0 when nothing (acceptable) is waiting.
int read_datagram(int channel, unsigned char* buf, int size, int wait_ms) {
  if (!trusk_link.sockets_open) {
    if (wait_ms > 0) short_pause();
    return 0;
  }
  const int fd = trusk_link.sockets[channel];
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, wait_ms) <= 0) return 0;
  sockaddr_in from{};
  socklen_t from_len = sizeof from;
  const ssize_t n = recvfrom(fd, buf, size, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
  if (n <= 0) return 0;
  sockaddr_in expected{};
  if (!robot_endpoint(trusk_link.current_robot, channel, &expected) ||
      from.sin_family != AF_INET || from.sin_addr.s_addr != expected.sin_addr.s_addr)
    return 0;  // not from the robot we await: as if nothing had arrived
  return static_cast<int>(n);
}

// Serial framing over the host's read-char callback: a frame ends when no
// byte is waiting and either a summed block is complete or the line has been
// quiet for max(40 ms, 1.5 ms per byte read).
int serial_read(int robot, unsigned char* buf, int size) {
  if (!trusk_link.host.read_char_fn) return 0;
  int n = 0;
  bool end_seen = false;
  double started = 0;
  for (;;) {
    char c;
    if (n < size && trusk_link.host.read_char_fn(robot, &c) == 1) {
      if (n == 0) started = now_ms();
      buf[n++] = static_cast<unsigned char>(c);
      if (n >= 9 && (buf[n - 1] == ETX || buf[n - 1] == ETB)) end_seen = true;
      continue;
    }
    if (n == 0) return 0;
    if (n >= size) return n;
    if (end_seen && trusk_check_frame(buf, n, 6, true) == 0) return n;
    const double quiet = n * 3 / 2 > 40 ? n * 3 / 2 : 40;
    if (now_ms() - started >= quiet) return n;
    short_pause();
  }
}

// Throws away what is waiting on the channel. After an exchange that went
// wrong the controller may still be answering it, so then the line must also
// stay quiet for a while (bounded) before a new bid.
void drain_channel(int channel) {
  constexpr double QUIET_MS = 100, MOST_MS = 1000;
  if (trusk_link.line_dirty) trusk_flush_log();  // the wait for quiet may be long
  const double start = now_ms();
  double last_heard = start;
  for (;;) {
    bool got = false;
    if (trusk_link.ethernet) {
      unsigned char junk[FRAME_BYTES];
      got = trusk_link.sockets_open &&
            recv(trusk_link.sockets[channel], junk, sizeof junk, MSG_DONTWAIT) > 0;
    } else if (trusk_link.host.read_char_fn) {
      char c;
      got = trusk_link.host.read_char_fn(trusk_link.current_robot, &c) == 1;
    }
    const double t = now_ms();
    if (got) last_heard = t;
    if (!got && (!trusk_link.line_dirty || t - last_heard >= QUIET_MS || t - start >= MOST_MS))
      break;
    if (!got) short_pause();
  }
  trusk_link.line_dirty = false;
}

// The link log of a cell that runs for weeks: a file that reached this size
// is kept as "Log.csv.1" (the one before goes) and a new one is started.
constexpr long LOG_FILE_MAX_BYTES = 4L * 1024 * 1024;
constexpr const char* LOG_PATH = "../logs/Log.csv";

// The log stays open between lines. The lines of one operation of the
// driver table are gathered and written together when it returns (one write
// for the forty or so lines of a read; a write per line was a sixth of a
// robot read's CPU), and before any wait for a frame that is not there at
// once, so the file is whole while the program waits on a silent robot. The
// log belongs to the working folder: when its path there names another file
// (the working folder changed, or the open log was removed, with its folder),
// the log is opened anew. That is asked once an exchange (at its first line),
// not at every frame: the status calls per line were a third of the log's
// cost.
struct Link_Log {
  FILE* file = nullptr;
  dev_t device = 0;
  ino_t node = 0;
  long bytes = 0;        // the file's size with the waiting lines: asked at the check, counted on since
  bool checked = false;  // the folder and the file asked about in this exchange
  bool full = false;
  std::string waiting;   // lines not yet written
  void write_waiting() {
    if (waiting.empty()) return;
    if (file) {
      const int fd = fileno(file);
      const char* at = waiting.data();
      size_t left = waiting.size();
      while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // a full disk: the lines are lost, as a line was
        at += n;
        left -= static_cast<size_t>(n);
      }
    }
    waiting.clear();
  }
  void close() {
    write_waiting();
    if (file) std::fclose(file);
    file = nullptr;
  }
  // Whether the log's path still names the open file (it was not removed,
  // and the working folder's log is this one); also takes the file's size,
  // with what others appended to it. One status call of the path.
  bool still_ours() {
    struct stat named {};
    if (stat(LOG_PATH, &named) != 0 || named.st_dev != device || named.st_ino != node) return false;
    bytes = static_cast<long>(named.st_size);
    return true;
  }
};
Link_Log link_log;

void append_log_file(const char* line) {
  if (!link_log.checked || !link_log.file) {
    link_log.write_waiting();
    if (link_log.file && !link_log.still_ours()) link_log.close();
    link_log.full = link_log.file && link_log.bytes >= LOG_FILE_MAX_BYTES;
    link_log.checked = true;
  }
  if (link_log.full) {
    link_log.close();
    std::rename(LOG_PATH, "../logs/Log.csv.1");
    link_log.full = false;
  }
  if (!link_log.file) {
    // The program's first line starts the log afresh; every line is added
    // at the file's end, as others may append to it too.
    if (!log_file_started)
      if (FILE* start = std::fopen(LOG_PATH, "wt")) std::fclose(start);
    link_log.file = std::fopen(LOG_PATH, "at");
    log_file_started = true;
    if (!link_log.file) return;
    struct stat open {};
    const bool known = fstat(fileno(link_log.file), &open) == 0;
    link_log.device = known ? open.st_dev : 0;
    link_log.node = known ? open.st_ino : 0;
    link_log.bytes = known ? static_cast<long>(open.st_size) : 0;
  }
  const size_t n = std::strlen(line);
  link_log.waiting.append(line, n);
  link_log.waiting.push_back('\n');
  link_log.bytes += static_cast<long>(n + 1);
  link_log.full = link_log.bytes >= LOG_FILE_MAX_BYTES;
}

// Bounds of a received payload: its start and its length.
const unsigned char* payload_of(const trusk_channel_record* rec, int* length) {
  const int h = header_bytes();
  *length = rec->count > h ? rec->count - h : 0;
  return rec->raw + h;
}

// True when the frame just received is what an earlier, failed exchange still
// sent (a block, or the EOT that hands the line back) while this bid awaits
// its acknowledgement: it is dropped, and the wait goes on.
bool late_frame() {
  if (!trusk_link.late_answer) return false;
  int n;
  const unsigned char* p = payload_of(&trusk_link.rec[6], &n);
  return n >= 1 && (p[0] == SOH || p[0] == STX || p[0] == EOT);
}

// True when the frame just received is an acknowledgement with the other
// digit than the one awaited: the one before, repeated, or late from an
// exchange that timed out. It is dropped, and the wait goes on.
bool stale_ack() {
  int n;
  const unsigned char* p = payload_of(&trusk_link.rec[6], &n);
  return n >= 2 && p[0] == DLE && p[1] != trusk_link.expected_digit && (p[1] == '0' || p[1] == '1');
}

// Index of the first byte b among the payload bytes before the last two, or -1.
int find_before_sum(const unsigned char* p, int n, unsigned char b) {
  for (int i = 0; i < n - 2; i++)
    if (p[i] == b) return i;
  return -1;
}

}  // namespace

bool trusk_tracing() {
  return trusk_link.host.trace_switch && *trusk_link.host.trace_switch != 0 &&
         trusk_link.host.log_fn;
}

int trusk_format(char* out, int size, const char* format, ...) {
  if (!out || size <= 0) return 0;
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(out, static_cast<size_t>(size), format, args);
  va_end(args);
  if (n < 0) {
    out[0] = 0;
    return 0;
  }
  return n < size ? n : size - 1;
}

void trusk_tracef(int kind, const char* format, ...) {
  if (!trusk_tracing()) return;
  va_list args;
  va_start(args, format);
  vsnprintf(trace_text, sizeof trace_text, format, args);
  va_end(args);
  trusk_link.host.log_fn(kind, trace_text);
}

void trusk_trace(const char* text) { trusk_tracef(4, "%s ", text); }

void trusk_trace_failure(const char* text, int n) { trusk_tracef(4, "%s =%d", text, n); }

void trusk_feedback(const char* text) {
  if (trusk_link.host.feedback_fn) trusk_link.host.feedback_fn(0, text);
}

int trusk_start_networking() {
  // Sockets need no start-up on Linux; the flag keeps the once-per-life rule.
  trusk_link.networking_started = true;
  return 0;
}

int trusk_find_local_address(const char* robot_address, char* local_address) {
  trusk_start_networking();
  int want[4] = {-1, -1, -1, -1};
  {
    char copy[100];
    str_set(copy, robot_address, sizeof copy);
    char* save = nullptr;
    char* word = strtok_r(copy, ".", &save);
    for (int i = 0; i < 4 && word; i++, word = strtok_r(nullptr, ".", &save)) want[i] = std::atoi(word);
  }
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    char msg[200];
    snprintf(msg, sizeof msg, "Error %s", std::strerror(errno));
    trusk_trace(msg);
    return 0;  // nothing found: the caller must not take it for an address
  }
  int found = 0;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr) continue;
    char text[INET6_ADDRSTRLEN] = "";
    if (a->ifa_addr->sa_family == AF_INET) {
      const auto* in = reinterpret_cast<sockaddr_in*>(a->ifa_addr);
      inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
      char line[100];
      snprintf(line, sizeof line, "IPv4 %s", text);
      trusk_trace(line);
      const uint32_t ip = ntohl(in->sin_addr.s_addr);
      if (static_cast<int>(ip >> 24) == want[0] && static_cast<int>((ip >> 16) & 255) == want[1] &&
          static_cast<int>((ip >> 8) & 255) == want[2]) {
        str_set(local_address, text, 65);
        snprintf(line, sizeof line, "compatible ip %s", text);
        trusk_trace(line);
        found = 1;  // the scan goes on: the last match wins
      }
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<sockaddr_in6*>(a->ifa_addr);
      inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
      char line[100];
      snprintf(line, sizeof line, "IPv6 %s", text);
      trusk_trace(line);
    }
  }
  freeifaddrs(list);
  return found;
}

int trusk_open_sockets(const char* local_address, int base_port) {
  if (trusk_start_networking() != 0) return 1;
  char line[200];
  snprintf(line, sizeof line, "Open Using %s", local_address);
  trusk_trace(line);
  base_port = local_base_port(base_port);
  const int channels[2] = {0, 6};
  int opened[2] = {-1, -1};
  for (int i = 0; i < 2; i++) {
    const int c = channels[i];
    char port[16];
    snprintf(port, sizeof port, "%d", base_port == 0 ? 0 : base_port + c);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(local_address, port, &hints, &res) != 0 || !res) {
      trusk_feedback("Socket not found");
      if (opened[0] >= 0) close(opened[0]);
      return 1;
    }
    const int fd = socket(res->ai_family, res->ai_socktype, res->ai_protocol);
    if (fd < 0) {
      trusk_feedback("Socket not found");
      freeaddrinfo(res);
      if (opened[0] >= 0) close(opened[0]);
      return 1;
    }
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
      snprintf(line, sizeof line, "ioctlsocket failed with error: %ld\n", static_cast<long>(errno));
      trusk_feedback(line);
      close(fd);
      freeaddrinfo(res);
      if (opened[0] >= 0) close(opened[0]);
      return 1;
    }
    if (bind(fd, res->ai_addr, res->ai_addrlen) != 0) {
      trusk_feedback("Bind Failed");
      close(fd);
      freeaddrinfo(res);
      if (opened[0] >= 0) close(opened[0]);
      return 1;
    }
    freeaddrinfo(res);
    trusk_feedback("Bind OK");
    opened[i] = fd;
  }
  trusk_link.sockets[0] = opened[0];
  trusk_link.sockets[6] = opened[1];
  str_set(trusk_link.local_address, local_address, sizeof trusk_link.local_address);
  trusk_link.sockets_open = true;
  return 0;
}

int trusk_send_frame(int robot, int channel, const unsigned char* payload, int length,
                     bool with_checksum) {
  if (length > MAX_PAYLOAD || length < 0) return -1;
  unsigned char frame[4 + MAX_PAYLOAD + 2];
  int n = 0;
  if (trusk_link.ethernet) {
    const int counted = length + (with_checksum ? 2 : 0);
    frame[n++] = static_cast<unsigned char>(channel);
    frame[n++] = 0;
    frame[n++] = static_cast<unsigned char>(counted & 255);
    frame[n++] = static_cast<unsigned char>(counted >> 8);
  }
  std::memcpy(frame + n, payload, length);
  n += length;
  if (with_checksum) {
    unsigned sum = 0;
    for (int i = 1; i < length; i++) sum += payload[i];
    frame[n++] = static_cast<unsigned char>(sum & 255);
    frame[n++] = static_cast<unsigned char>((sum >> 8) & 255);
  }
  return trusk_transmit(robot, channel, frame, n);
}

int trusk_transmit(int robot, int channel, const unsigned char* frame, int length) {
  trusk_log_line(robot, channel, "Sending", trusk_dump_frame(frame, length));
  if (trusk_link.host.delay_send_ms > 0 && trusk_link.host.time_fn) {
    const double until = now_ms() + trusk_link.host.delay_send_ms;
    while (now_ms() < until) {
    }
  }
  trusk_link.current_robot = robot;
  char line[100];
  if (trusk_link.ethernet) {
    sockaddr_in to{};
    ssize_t sent = -1;
    if (trusk_link.sockets_open && robot_endpoint(robot, channel, &to))
      sent = sendto(trusk_link.sockets[channel], frame, length, 0,
                    reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (sent >= 0)
      snprintf(line, sizeof line, "Sent %d Bytes", static_cast<int>(sent));
    else
      snprintf(line, sizeof line, "socket failed with error: %ld\n", static_cast<long>(errno));
    trusk_feedback(line);
  } else if (trusk_link.host.write_char_fn) {
    for (int i = 0; i < length; i++) trusk_link.host.write_char_fn(robot, frame[i]);
  }
  return 0;
}

int trusk_receive_frame(int robot, int channel, bool check_checksum) {
  (void)robot;  // every receive reads from the current robot
  unsigned char buf[FRAME_BYTES];
  const double start = now_ms();
  const int from = trusk_link.current_robot;
  double* silent = from >= 0 && from < MAX_ROBOTS ? &trusk_link.silent_since[from] : nullptr;
  const double limit =
      silent && *silent > 0 && start - *silent > FRAME_TIMEOUT_MS ? SILENT_TIMEOUT_MS : FRAME_TIMEOUT_MS;
  int n = 0;
  for (bool first = true;; first = false) {
    // A frame that is not there within the first poll may be long in
    // coming: what was logged so far goes to the file first.
    if (!first) trusk_flush_log();
    if (trusk_link.ethernet)
      n = read_datagram(channel, buf, sizeof buf, 20);
    else
      n = serial_read(trusk_link.current_robot, buf, sizeof buf);
    if (n > 0) break;
    if (now_ms() - start >= limit) {
      trusk_link.line_dirty = true;
      trusk_link.tx.error_bits |= ROBOT_TIMEOUT;
      if (silent && *silent <= 0) *silent = now_ms();
      return trusk_link.tx.error_bits;
    }
    if (!trusk_link.ethernet) short_pause();
  }
  if (silent) *silent = 0;
  trusk_channel_record& rec = trusk_link.rec[channel];
  rec.count = n < TEXT_BYTES ? n : TEXT_BYTES;
  std::memcpy(rec.raw, buf, rec.count);
  rec.text[0] = 0;
  rec.last_block = 0;
  trusk_log_line(trusk_link.current_robot, channel, "Rec Rob", trusk_dump_frame(rec.raw, rec.count));
  const int check = trusk_check_frame(rec.raw, rec.count, channel, check_checksum);
  if (check) trusk_link.line_dirty = true;
  trusk_link.tx.error_bits |= check;
  return trusk_link.tx.error_bits;
}

int trusk_check_frame(const unsigned char* frame, int length, int channel, bool check_checksum) {
  const int h = header_bytes();
  if (length < h + 1) return ROBOT_BAD_LENGTH;
  if (trusk_link.ethernet) {
    if (frame[0] != channel || frame[2] != ((length - 4) & 255)) return ROBOT_BAD_DATA;
  }
  if (check_checksum) {
    if (length < h + 3) return ROBOT_BAD_BCC;
    unsigned sum = 0;
    for (int i = h + 1; i <= length - 3; i++) sum += frame[i];
    if (frame[length - 2] != (sum & 255) || frame[length - 1] != ((sum >> 8) & 255))
      return ROBOT_BAD_BCC;
  }
  return 0;
}

int trusk_expect_frame(int channel, const unsigned char* expected, int count) {
  const int err = trusk_receive_frame(trusk_link.current_robot, channel, false);
  if (err) return err;
  trusk_link.tx.error_bits &= ~ROBOT_UNEXPECTED;
  int n;
  const unsigned char* p = payload_of(&trusk_link.rec[channel], &n);
  if (n >= count && std::memcmp(p, expected, count) == 0) return 0;
  trusk_link.line_dirty = true;
  trusk_link.tx.error_bits |= ROBOT_UNEXPECTED;
  return trusk_link.tx.error_bits;
}

int trusk_classify_reply() {
  trusk_link.tx.kind = REPLY_NONE;
  const int err = trusk_receive_frame(trusk_link.current_robot, 6, false);
  if (err) {
    trusk_trace_failure("Receive Data failed", err);
    return err;
  }
  const trusk_channel_record& rec = trusk_link.rec[6];
  int n;
  const unsigned char* p = payload_of(&rec, &n);
  if (n >= 1 && p[0] == NAK) {
    trusk_link.tx.kind = REPLY_NAK;
    trusk_trace("Receive NAK");
  } else if (n >= 1 && p[0] == EOT) {
    trusk_link.tx.kind = REPLY_EOT;
  } else if (n >= 1 && p[0] == ENQ) {
    trusk_link.tx.kind = REPLY_ENQ;
    trusk_link.own_digit = '0';
  } else if (n >= 2 && p[0] == DLE && p[1] == trusk_link.expected_digit) {
    trusk_link.tx.kind = REPLY_ACK;
    trusk_link.expected_digit = trusk_link.expected_digit == '0' ? '1' : '0';
  } else if (n >= 1 && p[0] == DLE) {
    trusk_link.tx.kind = REPLY_OTHER_DLE;
  } else if (find_before_sum(p, n, SOH) < 0 && find_before_sum(p, n, STX) < 0 &&
             find_before_sum(p, n, ETX) < 0) {
    trusk_link.tx.kind = REPLY_NO_CONTROL;
  } else if (trusk_check_frame(rec.raw, rec.count, 6, true) != 0) {
    trusk_link.tx.kind = REPLY_BAD_CHECKSUM;
  } else {
    trusk_link.tx.kind = REPLY_DATA;
  }
  return 0;
}

void trusk_clear_transaction() {
  trusk_link.tx = trusk_transaction{0, 0, REPLY_NONE, 0, false};
  link_log.checked = false;
}

int trusk_open_handshake(int robot) {
  trusk_clear_transaction();
  static const unsigned char soh[] = {0x01, 0x00};
  static const unsigned char soh_reply[] = {0x01, 0x80, 0x00, 0x00};
  static const unsigned char etx[] = {0x03, 0x00, 0x06, 0x00};
  static const unsigned char etx_reply[] = {0x03, 0x80, 0x06, 0x00, 0x00, 0x00};
  int err = trusk_send_frame(robot, 0, soh, sizeof soh, false);
  if (err) return trusk_trace_failure("Send Soh failed", err), err;
  err = trusk_expect_frame(0, soh_reply, sizeof soh_reply);
  if (err) return trusk_trace_failure("Receive Soh failed", err), err;
  err = trusk_send_frame(robot, 0, etx, sizeof etx, false);
  if (err) return trusk_trace_failure("Send ETX failed", err), err;
  err = trusk_expect_frame(0, etx_reply, sizeof etx_reply);
  if (err) return trusk_trace_failure("Receive ETX failed", err), err;
  trusk_trace("Connected OK");
  return 0;
}

int trusk_closing_handshake(int robot) {
  trusk_clear_transaction();
  static const unsigned char enq[] = {0x05, 0x00, 0x06, 0x00};
  static const unsigned char enq_reply[] = {0x05, 0x80, 0x06, 0x00, 0x00, 0x00};
  static const unsigned char stx[] = {0x02, 0x00};
  static const unsigned char stx_reply[] = {0x02, 0x80, 0x00, 0x00};
  int err = trusk_send_frame(robot, 0, enq, sizeof enq, false);
  if (err) return trusk_trace_failure("Send ENQ_5 failed", err), err;
  err = trusk_expect_frame(0, enq_reply, sizeof enq_reply);
  if (err) trusk_trace_failure("Receive ENQ failed", err);
  err = trusk_send_frame(robot, 0, stx, sizeof stx, false);
  if (err) return trusk_trace_failure("Send STX failed", err), err;
  err = trusk_expect_frame(0, stx_reply, sizeof stx_reply);
  if (err) return trusk_trace_failure("Receive STX_2 failed", err), err;
  trusk_trace("Connected OK");
  return 0;
}

// ---- line primitives (channel 6, the current robot) ----

namespace {
int send_control(int robot, unsigned char a) { return trusk_send_frame(robot, 6, &a, 1, false); }
int send_ack_digit(int robot, char digit) {
  const unsigned char ack[2] = {DLE, static_cast<unsigned char>(digit)};
  return trusk_send_frame(robot, 6, ack, 2, false);
}
int expect_control(unsigned char a) { return trusk_expect_frame(6, &a, 1); }
}  // namespace

int trusk_send_enq(int robot) {
  trusk_link.expected_digit = '0';
  return send_control(robot, ENQ);
}

int trusk_request_line(int robot) {
  trusk_link.tx.error_bits = 0;
  // Frames left over from an earlier, failed exchange (a late or repeated
  // reply) would otherwise be taken as answers to this bid.
  trusk_link.current_robot = robot;
  trusk_link.late_answer = trusk_link.line_dirty;
  drain_channel(6);
  const int err = trusk_send_enq(robot);
  if (err) trusk_trace_failure("Send ENQ_5 failed", err);
  return err;
}

int trusk_expect_ack(int robot) {
  (void)robot;
  const unsigned char ack[2] = {DLE, static_cast<unsigned char>(trusk_link.expected_digit)};
  int err = trusk_expect_frame(6, ack, 2);
  for (int dropped = 0; err == ROBOT_UNEXPECTED && dropped < MAX_RECOVERIES && (late_frame() || stale_ack());
       dropped++) {
    trusk_trace("Late answer dropped");
    trusk_link.tx.error_bits &= ~ROBOT_UNEXPECTED;
    err = trusk_expect_frame(6, ack, 2);
  }
  if (err == 0) {
    trusk_link.late_answer = false;
    trusk_link.expected_digit = trusk_link.expected_digit == '0' ? '1' : '0';
    return 0;
  }
  int n;
  const unsigned char* p = payload_of(&trusk_link.rec[6], &n);
  if (!(err & ROBOT_TIMEOUT) && n >= 1 && p[0] == NAK) {
    trusk_link.tx.error_bits |= ROBOT_NAK;
    return ROBOT_NAK;
  }
  return err;
}

int trusk_bid(int robot) {
  int err = 0;
  for (int round = 0; round < 3; round++) {
    err = trusk_request_line(robot);
    if (err) return err;
    err = trusk_expect_ack(robot);
    if (err == 0) return 0;
  }
  trusk_trace_failure("Receive Ack failed", err);
  return err;
}

int trusk_send_ack(int robot) {
  const int err = send_ack_digit(robot, trusk_link.own_digit);
  trusk_link.own_digit = trusk_link.own_digit == '0' ? '1' : '0';
  return err;
}

int trusk_expect_enq(int robot) {
  (void)robot;
  const int err = expect_control(ENQ);
  if (err == 0) trusk_link.own_digit = '0';
  return err;
}

int trusk_answer_enq(int robot) {
  int err = trusk_expect_enq(robot);
  if (err) return trusk_trace_failure("No inquiry - failed", err), err;
  err = trusk_send_ack(robot);
  if (err) trusk_trace_failure("send ack  - failed", err);
  return err;
}

int trusk_send_eot(int robot) {
  const int err = send_control(robot, EOT);
  if (err) trusk_trace_failure("Send EOT_4 failed", err);
  return err;
}

int trusk_ack_then_eot(int robot) {
  int err = trusk_expect_ack(robot);
  if (err) return trusk_trace_failure("Receive Ack failed", err), err;
  return trusk_send_eot(robot);
}

int trusk_turn_around(int robot) {
  const int err = trusk_ack_then_eot(robot);
  if (err) return err;
  return trusk_answer_enq(robot);
}

int trusk_expect_eot(int robot) {
  (void)robot;
  const int err = expect_control(EOT);
  if (err) trusk_trace_failure("Receive EOT failed", err);
  return err;
}

int trusk_ack1_then_eot(int robot) {
  int err = send_ack_digit(robot, '1');
  if (err) return trusk_trace_failure("Send ACK_x10 failed", err), err;
  return trusk_expect_eot(robot);
}

int trusk_send_nak(int robot) { return send_control(robot, NAK); }

int trusk_send_block(int robot, const char* text, int length) {
  return trusk_send_frame(robot, 6, reinterpret_cast<const unsigned char*>(text), length, true);
}

// ---- transactions ----

namespace {

// What to do with a reply that did not fit the state. Returns 0 to go on in
// the state it sets, or the result that ends the transaction.
int trusk_recover(int robot) {
  trusk_transaction& tx = trusk_link.tx;
  trusk_link.line_dirty = true;
  if (++tx.recoveries > MAX_RECOVERIES) return 1;
  switch (tx.kind) {
    case REPLY_DATA:
    case REPLY_BAD_CHECKSUM:
      tx.state = 6;
      return trusk_send_nak(robot);
    case REPLY_ENQ:
      tx.state = 6;
      return 0;
    case REPLY_NAK:
      tx.state = 2;
      return 0;
    case REPLY_EOT:
      // The controller handed the line back. That completes the transaction
      // only when its reply block has already arrived; an EOT before it
      // (a stale frame, a lost reply) must not pass for success.
      if (!tx.data_seen) {
        trusk_trace("EOT before the reply");
        return ROBOT_UNEXPECTED;
      }
      tx.state = 8;
      return 0;
    default:
      return ROBOT_UNEXPECTED;
  }
}

// The state machine shared by commands and variable reads; the good reply
// block is copied into *reply.
// Its waits are `trusk_await_ack` (states 1 and 3), `trusk_await_enq` (state 5) and `trusk_await_eot` (state 7).
int run_transaction(int robot, const char* block, int block_length, const char* send_failure,
                    trusk_channel_record* reply) {
  trusk_transaction& tx = trusk_link.tx;
  while (tx.state >= 0 && tx.state <= 7) {
    int err = 0;
    switch (tx.state) {
      case 0:
        err = trusk_request_line(robot);
        tx.state = 1;
        break;
      case 1:
      case 3:
        err = trusk_classify_reply();
        if (err) break;
        if (tx.kind == REPLY_ACK) {
          if (tx.state == 1) trusk_link.late_answer = false;
          tx.state++;
        } else if ((tx.state == 1 && late_frame()) || tx.kind == REPLY_OTHER_DLE) {
          trusk_trace("Late answer dropped");
          if (++tx.recoveries > MAX_RECOVERIES) err = ROBOT_UNEXPECTED;
        } else {
          trusk_trace("NOT Acq OK");
          err = trusk_recover(robot);
        }
        break;
      case 2:
        err = trusk_send_block(robot, block, block_length);
        if (err) trusk_trace_failure(send_failure, err);
        tx.state = 3;
        break;
      case 4:
        err = trusk_send_eot(robot);
        tx.state = 5;
        break;
      case 5:
        err = trusk_classify_reply();
        if (err) break;
        if (tx.kind == REPLY_ENQ) {
          tx.state = 6;
          err = trusk_send_ack(robot);
        } else {
          err = trusk_recover(robot);
        }
        break;
      case 6:
        err = trusk_classify_reply();
        if (err) break;
        if (tx.kind == REPLY_DATA) {
          *reply = trusk_link.rec[6];
          tx.data_seen = true;
          tx.state = 7;
          err = trusk_send_ack(robot);
          if (err) trusk_trace_failure("send ack  - failed", err);
        } else {
          err = trusk_recover(robot);
        }
        break;
      case 7:
        err = trusk_classify_reply();
        if (err) break;
        if (tx.kind == REPLY_EOT)
          tx.state = 8;
        else
          err = trusk_recover(robot);
        break;
    }
    if (err) return err;
  }
  return tx.data_seen ? 0 : ROBOT_UNEXPECTED;
}

// The outcome of a reply whose header is not the expected one: the
// controller's number. A reply that carries neither the expected header nor a
// number is no answer at all.
int refusal_number(trusk_channel_record* reply) {
  const int n = trusk_leading_number(trusk_data_text(reply));
  trusk_trace_failure("rob_error", n);
  return n != 0 ? n : ROBOT_UNEXPECTED;
}

}  // namespace

int trusk_command(int robot, const char* header, const char* command, const char* expected_header,
                  bool always_take_number) {
  if (!trusk_link.host.time_fn) return ROBOT_BAD_SOCKET;  // no clock: every wait would hang
  trusk_clear_transaction();
  std::memset(&trusk_link.last_reply, 0, sizeof trusk_link.last_reply);
  char block[MAX_PAYLOAD + 10];
  const int n = snprintf(block, sizeof block, "%c%s%c%s%c%c", SOH, header, STX, command, CR, ETX);
  if (n > MAX_PAYLOAD) return -1;
  const int err = run_transaction(robot, block, n, "Send instruction failed", &trusk_link.last_reply);
  if (err) return err;
  if (always_take_number) {
    const int number = trusk_leading_number(trusk_data_text(&trusk_link.last_reply));
    trusk_trace_failure("rob_error", number);
    return number;
  }
  char expected[100];
  str_set(expected, expected_header, sizeof expected);
  if (strings_compare(trusk_header_text(&trusk_link.last_reply), expected)) return 0;
  return refusal_number(&trusk_link.last_reply);
}

int trusk_read_vars(int robot, int type, int first, int count, trusk_channel_record* out) {
  if (!trusk_link.host.time_fn) return ROBOT_BAD_SOCKET;
  std::memset(out, 0, sizeof *out);
  trusk_clear_transaction();
  char block[200];
  const int n = count < 2 ? snprintf(block, sizeof block, "%c01,000%cSAVEV %d,%d%c%c", SOH, STX,
                                     type, first, CR, ETX)
                          : snprintf(block, sizeof block, "%c01,000%cSAVEVP %d,%d,%d%c%c", SOH,
                                     STX, type, first, count, CR, ETX);
  const int err = run_transaction(robot, block, n, "Send SAVEV failed", out);
  if (err) return err;
  if (strings_compare(trusk_header_text(out), "90,001")) return 0;
  return refusal_number(out);
}

// ---- texts of a block ----

const char* trusk_header_text(trusk_channel_record* rec) {
  int n;
  const unsigned char* p = payload_of(rec, &n);
  int out = 0;
  const int soh = find_before_sum(p, n, SOH);
  if (soh >= 0)
    for (int i = soh + 1; i < n && p[i] != STX && out < TEXT_BYTES - 1; i++)
      rec->text[out++] = static_cast<char>(p[i]);
  rec->text[out] = 0;
  return rec->text;
}

const char* trusk_data_text(trusk_channel_record* rec) {
  int n;
  const unsigned char* p = payload_of(rec, &n);
  int out = 0;
  rec->last_block = 0;
  const int stx = find_before_sum(p, n, STX);
  if (stx >= 0) {
    for (int i = stx + 1; i < n && out < TEXT_BYTES - 1; i++) {
      if (p[i] == ETX) {
        rec->last_block = 1;
        break;
      }
      if (p[i] == ETB) break;
      rec->text[out++] = static_cast<char>(p[i]);
    }
  }
  rec->text[out] = 0;
  return rec->text;
}

int trusk_leading_number(const char* text) { return text ? std::atoi(text) : 0; }

void trusk_first_field(trusk_field_walk* walk, const char* text, bool last_block) {
  *walk = trusk_field_walk{text, 0, last_block};
}

bool trusk_next_field(trusk_field_walk* walk, char* field, bool* complete) {
  const char* t = walk->text;
  if (!t || t[walk->pos] == 0) return false;
  int out = 0;
  int i = walk->pos;
  while (t[i] && t[i] != ',' && t[i] != '\r') {
    if (out < 199) field[out++] = t[i];
    i++;
  }
  field[out] = 0;
  if (t[i]) {
    *complete = true;
    walk->pos = i + 1;
  } else {
    *complete = walk->last_block;
    walk->pos = i;
  }
  return true;
}

// ---- link log ----

int trusk_log_line(int robot, int channel, const char* label, const char* text) {
  static char line[TEXT_BYTES];
  if (channel == -1)
    snprintf(line, sizeof line, "[Rob %d-%s],%s", robot, label, text);
  else
    snprintf(line, sizeof line, "[Rob %d-%s-%d],%s", robot, label, channel, text);
  trusk_feedback(line);
  append_log_file(line);
  return 1;
}

void trusk_flush_log() { link_log.write_waiting(); }

void trusk_report_error(const char* text, int n) {
  char line[TEXT_BYTES];
  snprintf(line, sizeof line, "Err %s [%d]", text, n);
  trusk_trace(line);
  append_log_file(line);
}

const char* trusk_dump_frame(const unsigned char* frame, int length) {
  static const char* names[] = {nullptr, "SOH_1", "STX_2", "ETX_3", "EOT_4", "ENQ_5"};
  const int h = header_bytes();
  int out = 0;
  bool in_run = false;
  auto put = [&](const char* s) {
    const int n = static_cast<int>(std::strlen(s));
    if (out + n > DUMP_BYTES - 1) return false;  // keep room for the closing "]"
    std::memcpy(dump_text + out, s, n);
    out += n;
    return true;
  };
  for (int i = 0; i < length; i++) {
    const unsigned char b = frame[i];
    const bool special = i < h + 1 || i >= length - 2 || b < 0x20 || b > 0x7E;
    char item[16];
    if (!special) {
      if (in_run && !put("]")) break;
      in_run = false;
      item[0] = static_cast<char>(b);
      item[1] = 0;
      if (!put(item)) break;
      continue;
    }
    if (!put(in_run ? "," : "[")) break;
    in_run = true;
    if ((i < h || (i == length - 2 && length > 10)) && i + 1 < length) {
      snprintf(item, sizeof item, "%X", frame[i] | (frame[i + 1] << 8));
      i++;
    } else if (b >= 1 && b <= 5 && i >= h) {
      snprintf(item, sizeof item, "%s", names[b]);
    } else if (b == CR && i >= h) {
      snprintf(item, sizeof item, "CR");
    } else if (b == DLE && i >= h) {
      snprintf(item, sizeof item, "ACK_x10");
    } else if (b == NAK && i >= h) {
      snprintf(item, sizeof item, "NAK_x15");
    } else if (b == ETB && i >= h) {
      snprintf(item, sizeof item, "ET_x17");
    } else {
      snprintf(item, sizeof item, "%X", b);
    }
    if (!put(item)) break;
  }
  dump_text[out++] = ']';
  dump_text[out] = 0;
  return dump_text;
}
