/*
 * Speaks a line-based text protocol over a Unix stream socket: one request per line, answered by
 * OK, NO or DATA lines. Connect must succeed first, as the other calls work on its descriptor.
 * Every reply passes through line, which keeps received bytes in in_ until a newline completes
 * them. Advised DATA lines share that stream, so Request and Poke read past lines that do not
 * answer them, and WaitData picks up the ones still unread.
 */
#include "platform/dde/dde_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace {

double now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

}  // namespace

DdeClient::~DdeClient() {
  if (fd_ >= 0) ::close(fd_);
}

bool DdeClient::send(const std::string& text) {
  const std::string out = text + "\n";
  // A partly sent line counts as failure, as does an unopened socket; MSG_NOSIGNAL turns a closed
  // peer into an error instead of SIGPIPE.
  return fd_ >= 0 && ::send(fd_, out.data(), out.size(), MSG_NOSIGNAL) ==
                         static_cast<ssize_t>(out.size());
}

bool DdeClient::line(std::string* out, int ms) {
  const double until = now_ms() + ms;
  for (;;) {
    // The buffer is searched before the time is checked, so a line already received is returned
    // even when ms is zero or negative.
    const size_t end = in_.find('\n');
    if (end != std::string::npos) {
      *out = in_.substr(0, end);
      in_.erase(0, end + 1);
      return true;
    }
    const int left = static_cast<int>(until - now_ms());
    if (fd_ < 0 || left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check above, which ends the wait.
    if (poll(&p, 1, left) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    in_.append(buffer, static_cast<size_t>(n));
  }
}

bool DdeClient::Connect(const std::string& path, const std::string& service,
                        const std::string& topic, int ms) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Equal length is refused too, because the terminating zero needs a place.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  std::string reply;
  return send("CONNECT " + service + " " + topic) && line(&reply, ms) && reply == "OK";
}

bool DdeClient::Request(const std::string& item, std::string* text, int ms) {
  if (!send("REQUEST " + item)) return false;
  std::string reply;
  // Advised changes that arrive meanwhile are passed over.
  while (line(&reply, ms)) {
    // The trailing blank keeps an item from matching a longer name that starts with it.
    const std::string head = "DATA " + item + " ";
    if (reply == "NO") return false;
    if (reply.rfind(head, 0) == 0) {
      *text = reply.substr(head.size());
      return true;
    }
  }
  return false;
}

bool DdeClient::Poke(const std::string& item, const std::string& text, int ms) {
  std::string reply;
  if (!send("POKE " + item + " " + text)) return false;
  while (line(&reply, ms)) {
    if (reply == "OK") return true;
    if (reply == "NO") return false;
  }
  return false;
}

bool DdeClient::Advise(const std::string& item, int ms) {
  std::string reply;
  return send("ADVISE " + item) && line(&reply, ms) && reply == "OK";
}

bool DdeClient::WaitData(std::string* item, std::string* text, int ms) {
  // One deadline covers all lines, so skipped ones do not extend the wait.
  const double until = now_ms() + ms;
  std::string reply;
  while (line(&reply, static_cast<int>(until - now_ms()))) {
    if (reply.rfind("DATA ", 0) != 0) continue;
    // Searching from 5 skips "DATA ": "DATA speed 12 5" gives item "speed" and text "12 5";
    // without a second blank the text is empty.
    const size_t blank = reply.find(' ', 5);
    *item = reply.substr(5, blank == std::string::npos ? std::string::npos : blank - 5);
    *text = blank == std::string::npos ? "" : reply.substr(blank + 1);
    return true;
  }
  return false;
}
