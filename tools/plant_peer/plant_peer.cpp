// The plant's line-control system as the cell sees it: a TCP client of the
// cell's telegram server. It takes whole telegrams of 1,020 bytes, confirms
// each data telegram with its handshake reply (sender and receiver exchanged,
// kind 'H', the rest as received) and records it; telegrams with the counter
// "0000" (the keep-alive) or without sub-messages are not looked at.
//
//   plant_peer --port PORT [--host 127.0.0.1] [--record FILE] [--no-confirm]
//              [--flood N]
//     connects (again every 50 ms while the server is not there) and prints
//     "CONNECTED" on each connection, "CLOSED" when the cell closes it and
//     "TELEGRAM <counter>" for each recorded telegram. FILE receives each
//     recorded telegram as one line of its 1,020 characters. With --flood
//     N each confirmation comes behind N replies of another counter and the
//     confirmation of the telegram before, sent again late.
//   Commands on the standard input, one a line:
//     drop       closes the connection and stays away   -> DROPPED
//     connect    connects again                         -> (CONNECTED)
//     quit       ends the peer
//   The peer also ends when its standard input closes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int TELEGRAM = 1020;

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

int try_connect(const char* host, int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, host, &a.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool send_all(int fd, const char* p, int n) {
  while (n > 0) {
    const ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<int>(w);
  }
  return true;
}

int digits(const std::string& t, int at, int width) {
  int v = 0;
  for (int i = 0; i < width; i++) {
    const char c = t[at + i];
    v = v * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
  }
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  const char* host = "127.0.0.1";
  const char* record = nullptr;
  int port = 0;
  bool confirm = true;
  int flood = 0;
  for (int i = 1; i < argc; i++) {
    if (!std::strcmp(argv[i], "--no-confirm")) confirm = false;
    else if (i + 1 < argc && !std::strcmp(argv[i], "--port")) port = std::atoi(argv[++i]);
    else if (i + 1 < argc && !std::strcmp(argv[i], "--host")) host = argv[++i];
    else if (i + 1 < argc && !std::strcmp(argv[i], "--record")) record = argv[++i];
    else if (i + 1 < argc && !std::strcmp(argv[i], "--flood")) flood = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr, "plant_peer: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (port <= 0) {
    std::fprintf(stderr, "plant_peer: --port is needed\n");
    return 2;
  }
  FILE* out = record ? std::fopen(record, "a") : nullptr;
  if (record && !out) {
    std::fprintf(stderr, "plant_peer: cannot write %s\n", record);
    return 1;
  }

  int fd = -1;
  bool wanted = true;
  std::string received, pending, last_reply;
  for (;;) {
    if (fd < 0 && wanted) {
      fd = try_connect(host, port);
      if (fd >= 0) {
        received.clear();
        say("CONNECTED");
      }
    }
    pollfd fds[2] = {{0, POLLIN, 0}, {fd, POLLIN, 0}};
    const int n = poll(fds, fd >= 0 ? 2 : 1, fd < 0 && wanted ? 50 : -1);
    if (n < 0 && errno != EINTR) break;
    if (fds[0].revents) {
      char buf[512];
      const ssize_t r = read(0, buf, sizeof buf);
      if (r <= 0) break;
      pending.append(buf, r);
      bool quit = false;
      for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (line == "drop") {
          if (fd >= 0) close(fd);
          fd = -1;
          wanted = false;
          say("DROPPED");
        } else if (line == "connect") {
          wanted = true;
        } else if (line == "quit") {
          quit = true;
        } else {
          say("ERROR unknown command");
        }
      }
      if (quit) break;
    }
    if (fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[4096];
      const ssize_t r = recv(fd, buf, sizeof buf, 0);
      if (r <= 0) {
        close(fd);
        fd = -1;
        say("CLOSED");
        continue;
      }
      received.append(buf, r);
      while (received.size() >= TELEGRAM) {
        std::string t = received.substr(0, TELEGRAM);
        received.erase(0, TELEGRAM);
        const int counter = digits(t, 8, 4);
        if (t[12] != 'D' || counter == 0 || digits(t, 16, 2) == 0) continue;
        if (out) {
          std::fputs((t + "\n").c_str(), out);
          std::fflush(out);
        }
        say("TELEGRAM " + std::to_string(counter));
        if (!confirm) continue;
        std::string reply = t;
        reply.replace(0, 4, t, 4, 4);
        reply.replace(4, 4, t, 0, 4);
        reply[12] = 'H';
        std::string burst;
        if (flood > 0) {
          std::string other = reply;
          other.replace(8, 4, counter == 77 ? "0078" : "0077");
          for (int k = 0; k < flood; k++) burst += other;
          burst += last_reply;
        }
        last_reply = reply;
        burst += reply;
        if (!send_all(fd, burst.data(), static_cast<int>(burst.size()))) {
          close(fd);
          fd = -1;
          say("CLOSED");
          break;
        }
      }
    }
  }
  if (fd >= 0) close(fd);
  if (out) std::fclose(out);
  return 0;
}
