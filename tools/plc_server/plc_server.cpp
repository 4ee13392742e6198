// The plant PLC stand-in: a Modbus TCP server (libmodbus) whose holding
// registers are the plant PLC's register map. The cell polls it as it polls
// the customer's PLC; whoever runs it (a test, the demo) plays the conveyors,
// scanners and printers by setting registers through the standard input.
//
//   plc_server --port PORT [--registers N]
//     prints "PORT <port>" once it listens (PORT 0 picks a free one), then
//     "CONNECTED" / "CLOSED" as the cell's connections come and go.
//   Commands on the standard input, one a line, each answered by one line:
//     set R V [V ...]     registers R, R+1, ... take the values     -> OK
//     text R N TEXT       TEXT into the N registers from R, two characters
//                         a register, the first in the high byte,
//                         padded with zero bytes                    -> OK
//     get R [N]           -> VALUES v v ...
//     requests            -> REQUESTS <Modbus requests answered>
//     quit                ends the server
//   The server also ends when its standard input closes.
#include <modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int MAX_CLIENTS = 4;

modbus_mapping_t* registers = nullptr;
long answered = 0;

int bound_port(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

bool in_map(long r, long n) { return r >= 0 && n >= 0 && r + n <= registers->nb_registers; }

std::string command(const std::string& line, bool* quit) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  if (word == "set") {
    long r;
    if (!(in >> r)) return "ERROR set R V";
    std::vector<long> values;
    long v;
    while (in >> v) values.push_back(v);
    if (values.empty() || !in_map(r, static_cast<long>(values.size()))) return "ERROR range";
    for (size_t i = 0; i < values.size(); i++)
      registers->tab_registers[r + i] = static_cast<uint16_t>(values[i]);
    return "OK";
  }
  if (word == "text") {
    long r, n;
    if (!(in >> r >> n) || !in_map(r, n)) return "ERROR text R N TEXT";
    std::string text;
    std::getline(in, text);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    text.resize(2 * n, 0);
    for (long i = 0; i < n; i++)
      registers->tab_registers[r + i] =
          static_cast<uint16_t>((static_cast<unsigned char>(text[2 * i]) << 8) |
                                static_cast<unsigned char>(text[2 * i + 1]));
    return "OK";
  }
  if (word == "get") {
    long r, n = 1;
    if (!(in >> r)) return "ERROR get R [N]";
    in >> n;
    if (!in_map(r, n)) return "ERROR range";
    std::string out = "VALUES";
    for (long i = 0; i < n; i++) out += " " + std::to_string(registers->tab_registers[r + i]);
    return out;
  }
  if (word == "requests") return "REQUESTS " + std::to_string(answered);
  if (word == "quit") {
    *quit = true;
    return "OK";
  }
  return "ERROR unknown command";
}

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int port = 1502, count = 400;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--port")) port = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--registers")) count = std::atoi(argv[i + 1]);
    else {
      std::fprintf(stderr, "plc_server: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  registers = modbus_mapping_new(0, 0, count, 0);
  modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
  if (!registers || !ctx) return 1;
  const int listener = modbus_tcp_listen(ctx, MAX_CLIENTS);
  if (listener < 0) {
    std::fprintf(stderr, "plc_server: %s\n", modbus_strerror(errno));
    return 1;
  }
  say("PORT " + std::to_string(bound_port(listener)));

  std::vector<int> clients;
  std::string pending;
  uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
  bool quit = false;
  while (!quit) {
    std::vector<pollfd> fds{{0, POLLIN, 0}, {listener, POLLIN, 0}};
    for (int c : clients) fds.push_back({c, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) {
      char buf[4096];
      const ssize_t n = read(0, buf, sizeof buf);
      if (n <= 0) break;
      pending.append(buf, n);
      for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        say(command(line, &quit));
      }
    }
    if (fds[1].revents & POLLIN) {
      const int c = accept(listener, nullptr, nullptr);
      if (c >= 0 && static_cast<int>(clients.size()) < MAX_CLIENTS) {
        clients.push_back(c);
        say("CONNECTED");
      } else if (c >= 0) {
        close(c);
      }
    }
    for (size_t i = 2; i < fds.size(); i++) {
      if (!fds[i].revents) continue;
      modbus_set_socket(ctx, fds[i].fd);
      const int length = modbus_receive(ctx, query);
      if (length > 0) {
        modbus_reply(ctx, query, length, registers);
        answered++;
      } else if (length < 0) {
        close(fds[i].fd);
        for (size_t k = 0; k < clients.size(); k++)
          if (clients[k] == fds[i].fd) clients.erase(clients.begin() + k);
        say("CLOSED");
      }
    }
  }
  for (int c : clients) close(c);
  close(listener);
  modbus_free(ctx);
  modbus_mapping_free(registers);
  return 0;
}
