/*
 * Wraps the POSIX socket calls for code that holds plain descriptors. Sockets come from new_socket
 * or accept_socket, which move a descriptor of 0 to 2 higher up, and end in close_socket, which
 * relies on that range. connect_within leaves its socket non-blocking, so later calls on it return
 * at once and wait_readable does the waiting. No state is kept between calls.
 */
#include "comms/sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include "shared/stopwatch.h"

namespace kelvo {

int new_socket(int family, int kind, int protocol) {
  int s = socket(family, kind | SOCK_CLOEXEC, protocol);
  if (s >= 0 && s < 3) {
    // F_DUPFD_CLOEXEC picks the lowest free descriptor from 3 up. If that fails, moved is -1, and
    // the caller gets -1 once the low one is closed.
    int moved = fcntl(s, F_DUPFD_CLOEXEC, 3);
    ::close(s);
    s = moved;
  }
  return s;
}

void close_socket(int& sock) {
  if (sock >= 3) ::close(sock);
  sock = -1;
}

int set_non_blocking(int sock) {
  int flags = fcntl(sock, F_GETFL, 0);
  if (flags < 0) return -1;
  return fcntl(sock, F_SETFL, flags | O_NONBLOCK) < 0 ? -1 : 0;
}

void set_no_delay(int sock) {
  int on = 1;
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool ipv4_address(const char* text, int port, sockaddr_in* out) {
  std::memset(out, 0, sizeof *out);
  out->sin_family = AF_INET;
  out->sin_port = htons(static_cast<uint16_t>(port));
  if (!text || !text[0]) {
    out->sin_addr.s_addr = htonl(INADDR_ANY);
    return true;
  }
  // inet_pton takes numeric addresses only, so a host name gives false; nothing is looked up.
  return inet_pton(AF_INET, text, &out->sin_addr) == 1;
}

int connect_within(int sock, const sockaddr* address, socklen_t length, double ms) {
  if (set_non_blocking(sock) != 0) return errno;
  if (connect(sock, address, length) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  // The deadline is fixed once, so interrupted or early-ending polls cannot stretch the total
  // wait.
  double deadline = sys_time_ms() + ms;
  for (;;) {
    double left = deadline - sys_time_ms();
    if (left <= 0) return ETIMEDOUT;
    pollfd pfd{sock, POLLOUT, 0};
    // Adding 1 rounds a fraction up: 0.4 ms left polls for 1 ms instead of spinning with 0.
    int r = poll(&pfd, 1, static_cast<int>(left) + 1);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    int err = 0;
    socklen_t len = sizeof err;
    // Writable only means the attempt has ended; SO_ERROR tells whether it succeeded (0) or why
    // not.
    if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
    return err;
  }
}

int accept_socket(int listener, sockaddr* from, socklen_t* from_length) {
  int s = accept4(listener, from, from_length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (s >= 0 && s < 3) {
    int moved = fcntl(s, F_DUPFD_CLOEXEC, 3);
    ::close(s);
    s = moved;
  }
  return s;
}

void address_text(const sockaddr* address, char* text, int size, int* port) {
  char buffer[INET6_ADDRSTRLEN] = {};
  int number = 0;
  if (address->sa_family == AF_INET) {
    auto in = reinterpret_cast<const sockaddr_in*>(address);
    inet_ntop(AF_INET, &in->sin_addr, buffer, sizeof buffer);
    number = ntohs(in->sin_port);
  } else if (address->sa_family == AF_INET6) {
    auto in6 = reinterpret_cast<const sockaddr_in6*>(address);
    inet_ntop(AF_INET6, &in6->sin6_addr, buffer, sizeof buffer);
    number = ntohs(in6->sin6_port);
  }
  if (port) *port = number;
  if (!text || size <= 0) return;
  std::snprintf(text, size, "%s", buffer);
  for (char* p = text; *p; p++)
    if (static_cast<unsigned char>(*p) > 127) *p = '?';
}

ssize_t send_bytes(int sock, const void* bytes, int count) {
  if (sock < 0) {
    errno = EBADF;
    return -1;
  }
  return send(sock, bytes, count, MSG_NOSIGNAL);
}

bool wait_readable(int sock, double ms) {
  pollfd pfd{sock, POLLIN, 0};
  // Rounds up, so 0.2 ms waits 1 ms; zero or less only looks.
  int wait = ms <= 0 ? 0 : static_cast<int>(ms + 0.999);
  return poll(&pfd, 1, wait) > 0;
}

}  // namespace kelvo
