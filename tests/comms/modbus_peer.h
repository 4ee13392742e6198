// Modbus devices made with libmodbus, run in a child process so that a test
// can kill them in the middle of an exchange. Their registers and coils live
// in shared memory: the test sets and reads what the device holds directly.
// A behaviour word lets a test make the device stall, die on the next
// request, or answer with bytes of the test's choosing.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace peer {

constexpr int TABLE = 2000;

enum Behaviour { ANSWER = 0, STALL = 1, DIE = 2, CANNED = 3 };

struct Shared {
  volatile int behaviour;
  volatile int delay_ms;  // before each answer
  volatile int requests;  // requests received
  volatile int canned_length;
  unsigned char canned[16384];
  uint8_t coils[TABLE];
  uint8_t discrete[TABLE];
  uint16_t holding[TABLE];
  uint16_t input[TABLE];
};

// Answers one request that libmodbus has read, as the behaviour says.
inline void answer(modbus_t* ctx, int fd, Shared* s, modbus_mapping_t* map, const uint8_t* query,
                   int length) {
  s->requests = s->requests + 1;
  if (s->behaviour == DIE) raise(SIGKILL);
  if (s->behaviour == STALL) return;
  if (s->delay_ms > 0) usleep(s->delay_ms * 1000);
  if (s->behaviour == CANNED) {
    int left = s->canned_length;
    const unsigned char* p = s->canned;
    while (left > 0) {
      ssize_t n = write(fd, p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<int>(n);
    }
    return;
  }
  modbus_reply(ctx, query, length, map);
}

inline modbus_mapping_t mapping_of(Shared* s) {
  modbus_mapping_t m{};
  m.nb_bits = m.nb_input_bits = m.nb_input_registers = m.nb_registers = TABLE;
  m.tab_bits = s->coils;
  m.tab_input_bits = s->discrete;
  m.tab_input_registers = s->input;
  m.tab_registers = s->holding;
  return m;
}

class Device {
 public:
  Device() {
    void* p = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                   -1, 0);
    shared = static_cast<Shared*>(p);
    std::memset(shared, 0, sizeof(Shared));
  }
  ~Device() {
    stop();
    munmap(shared, sizeof(Shared));
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // A Modbus TCP server on 127.0.0.1; port 0 lets the system choose. True
  // when it listens; port() tells where.
  bool start_tcp(int wanted_port = 0) {
    return spawn([&](int ready) { serve_tcp(wanted_port, ready); }, &port_) && port_ > 0;
  }

  // A Modbus RTU server (unit 1) on a serial device.
  bool start_rtu(const char* device, int unit = 1) {
    int ok = 0;
    return spawn([&](int ready) { serve_rtu(device, unit, ready); }, &ok) && ok == 1;
  }

  // Kills the device at once (as a crash or a power cut would).
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  // True when the device process has ended (it died on a request).
  bool ended() {
    if (pid_ <= 0) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return true;
    }
    return false;
  }

  void set_canned(const std::vector<unsigned char>& bytes) {
    int n = static_cast<int>(bytes.size());
    if (n > static_cast<int>(sizeof shared->canned)) n = sizeof shared->canned;
    if (n > 0) std::memcpy(shared->canned, bytes.data(), n);
    shared->canned_length = n;
    shared->behaviour = CANNED;
  }

  int port() const { return port_; }
  Shared* shared = nullptr;

 private:
  // Runs the server in a child that dies with the test; the child writes one
  // int into the pipe once it serves (or has failed).
  template <typename Serve>
  bool spawn(Serve serve, int* answer) {
    int ready[2];
    if (pipe(ready) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      close(ready[0]);
      serve(ready[1]);
      _exit(0);
    }
    close(ready[1]);
    int got = read_int(ready[0], answer);
    close(ready[0]);
    return got;
  }

  static int read_int(int fd, int* out) {
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, 10000) <= 0) return 0;
    return read(fd, out, sizeof *out) == static_cast<ssize_t>(sizeof *out);
  }

  void serve_tcp(int wanted_port, int ready) {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", wanted_port);
    int listener = ctx ? modbus_tcp_listen(ctx, 16) : -1;
    int port = -1;
    if (listener >= 0) {
      sockaddr_in a{};
      socklen_t len = sizeof a;
      getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
      port = ntohs(a.sin_port);
    }
    if (write(ready, &port, sizeof port) < 0 || listener < 0) _exit(1);
    close(ready);
    modbus_mapping_t map = mapping_of(shared);
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    for (;;) {
      if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) _exit(1);
      for (size_t i = 1; i < fds.size(); i++) {
        if (!fds[i].revents) continue;
        modbus_set_socket(ctx, fds[i].fd);
        int rc = modbus_receive(ctx, query);
        if (rc > 0) answer(ctx, fds[i].fd, shared, &map, query, rc);
        if (rc < 0) {
          close(fds[i].fd);
          fds[i].fd = -1;
        }
      }
      std::erase_if(fds, [](const pollfd& p) { return p.fd < 0; });
      if (fds[0].revents & POLLIN) {
        int client = accept(listener, nullptr, nullptr);
        if (client >= 0) fds.push_back({client, POLLIN, 0});
      }
      for (auto& p : fds) p.revents = 0;
    }
  }

  void serve_rtu(const char* device, int unit, int ready) {
    modbus_t* ctx = modbus_new_rtu(device, 9600, 'N', 8, 1);
    int ok = ctx && modbus_set_slave(ctx, unit) == 0 && modbus_connect(ctx) == 0 ? 1 : 0;
    if (write(ready, &ok, sizeof ok) < 0 || !ok) _exit(1);
    close(ready);
    modbus_mapping_t map = mapping_of(shared);
    uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    for (;;) {
      int rc = modbus_receive(ctx, query);
      if (rc > 0) answer(ctx, modbus_get_socket(ctx), shared, &map, query, rc);
    }
  }

  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace peer
