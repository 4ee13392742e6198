// The far end of a socat pseudo-terminal pair, opened raw, as the device on
// the other side of a serial line.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "tests/comms/serial_pair.h"

class PtyPeer {
 public:
  explicit PtyPeer(const char* path) {
    fd_ = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) return;
    termios tio{};
    tcgetattr(fd_, &tio);
    cfmakeraw(&tio);
    tcsetattr(fd_, TCSANOW, &tio);
  }
  ~PtyPeer() {
    if (fd_ >= 0) ::close(fd_);
  }
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;
  bool ok() const { return fd_ >= 0; }
  void send(const std::string& bytes) const {
    if (::write(fd_, bytes.data(), bytes.size()) < 0) return;
  }
  // One line up to its carriage return (without it), or what came within ms.
  std::string line(int ms = 2000) const {
    std::string got;
    char c;
    while (true) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0) return got;
      if (::read(fd_, &c, 1) != 1) continue;
      if (c == '\r') return got;
      got += c;
    }
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};
