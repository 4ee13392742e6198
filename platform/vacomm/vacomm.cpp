/*
 * Drives a serial line through one non-blocking file descriptor, where -1 means closed. Open turns
 * the settings into termios flags and modem lines and publishes the descriptor once that work is
 * done; reads, writes and purges then use it until Close. Calls on a closed port return at once
 * with false, 0 or no effect. Lasting failures leave an errno value in error_, which HungUp
 * consults and the next Open resets.
 */
#include "platform/vacomm/vacomm.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/win/com_devices.h"

namespace {

int baud_value(TVaBaudrate rate, int user) {
  switch (rate) {
    case br2400: return 2400;
    case br4800: return 4800;
    case br9600: return 9600;
    case br19200: return 19200;
    case br38400: return 38400;
    case br57600: return 57600;
    case br115200: return 115200;
    case brUser: return user;
  }
  return 9600;
}

// The monotonic clock keeps a change of the system time from stretching or cutting short the
// deadline in WriteBuf.
double now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

}  // namespace

TVaSerial::~TVaSerial() { Close(); }

bool TVaSerial::Open() {
  Close();
  error_ = 0;
  const char* device = com_device_path(PortNum);
  if (!device) {
    error_ = ENODEV;
    return false;
  }
  std::snprintf(path_, sizeof path_, "%s", device);
  // O_NOCTTY keeps the port from becoming the process's controlling terminal, and O_CLOEXEC keeps
  // it from leaking into programs started later.
  int fd = ::open(path_, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) {
    error_ = errno;
    ::close(fd);
    return false;
  }
  cfmakeraw(&tio);
  // CLOCAL ignores the carrier line, so a device that does not raise it still works; CREAD enables
  // the receiver.
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  tio.c_cflag |= Databits == db7 ? CS7 : CS8;
  if (Stopbits == sb2) tio.c_cflag |= CSTOPB;
  if (Parity == paOdd) tio.c_cflag |= PARENB | PARODD;
  if (Parity == paEven) tio.c_cflag |= PARENB;
  if (OutxCtsFlow) tio.c_cflag |= CRTSCTS;
  if (XonXoff) tio.c_iflag |= IXON | IXOFF;
  // With both at zero a read returns at once even when nothing has arrived, which ReadChar relies
  // on.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    error_ = errno;
    ::close(fd);
    return false;
  }
  // Pseudo-terminals know no speed; a rate they refuse does not stop the port.
  vacomm_set_speed(fd, baud_value(Baudrate, UserBaudrate));
  int lines = TIOCM_DTR;
  ioctl(fd, DTREnabled ? TIOCMBIS : TIOCMBIC, &lines);
  lines = TIOCM_RTS;
  ioctl(fd, RTSEnabled ? TIOCMBIS : TIOCMBIC, &lines);
  fd_ = fd;
  return true;
}

void TVaSerial::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TVaSerial::PurgeRead() {
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

void TVaSerial::PurgeWrite() {
  if (fd_ >= 0) tcflush(fd_, TCOFLUSH);
}

void TVaSerial::PurgeReadWrite() {
  if (fd_ >= 0) tcflush(fd_, TCIOFLUSH);
}

int TVaSerial::ReadBufUsed() const {
  if (fd_ < 0) return 0;
  int n = 0;
  if (ioctl(fd_, FIONREAD, &n) != 0) return 0;
  return n;
}

bool TVaSerial::WriteBuf(const void* bytes, int count) {
  if (fd_ < 0 || count < 0) return false;
  const char* p = static_cast<const char*>(bytes);
  // One deadline covers the whole buffer, however many partial writes it takes. On a failure the
  // bytes already accepted are not taken back.
  double deadline = now_ms() + 1000.0;
  while (count > 0) {
    ssize_t n = ::write(fd_, p, count);
    if (n > 0) {
      p += n;
      count -= static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      error_ = errno;
      return false;
    }
    double left = deadline - now_ms();
    if (left <= 0) {
      error_ = ETIMEDOUT;
      return false;
    }
    pollfd pfd{fd_, POLLOUT, 0};
    // The extra millisecond keeps a remainder such as 0.4 from becoming a timeout of 0, which
    // would make the loop spin.
    poll(&pfd, 1, static_cast<int>(left) + 1);
  }
  return true;
}

bool TVaSerial::WriteChar(char c) { return WriteBuf(&c, 1); }

bool TVaSerial::WriteText(const char* text) {
  if (!text) return false;
  return WriteBuf(text, static_cast<int>(std::strlen(text)));
}

bool TVaSerial::ReadChar(char& c) {
  if (fd_ < 0) return false;
  ssize_t n = ::read(fd_, &c, 1);
  if (n == 1) return true;
  if (n < 0 && errno != EAGAIN && errno != EINTR) error_ = errno;
  return false;
}

bool TVaSerial::HungUp() const {
  if (fd_ < 0) return false;
  pollfd pfd{fd_, POLLIN, 0};
  if (poll(&pfd, 1, 0) < 0) return false;
  if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
  // A read that failed for another reason than nothing waiting.
  return error_ == EIO || error_ == ENXIO || error_ == ENODEV;
}

bool TVaSerial::WaitForData(double ms) const {
  if (fd_ < 0) return false;
  pollfd pfd{fd_, POLLIN, 0};
  // Rounds up, so 0.2 waits 1 ms and 2.5 waits 3; zero or a negative time only looks.
  int wait = ms <= 0 ? 0 : static_cast<int>(ms + 0.999);
  return poll(&pfd, 1, wait) > 0 && (pfd.revents & POLLIN);
}
