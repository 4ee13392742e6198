// A robot controller's program on the serial message link, on a serial
// device or pseudo-terminal: it checks each command line's sum, confirms it
// ("<seq> REC", or "REC <seq> ERR" for a line whose sum is wrong), answers
// it, and reports ready ("R") after every line.
//
//   serial_robot --device PATH [--make Toshiba|Adept|Staubli_V2] [--log FILE]
//                [--mirror] [--drop KIND[:N]] [--garble KIND[:N]] [--refuse N]
//                [--err COMMAND] [--eject-reply LINE] [--eject-delay MS]
//                [--eject-never] [--refuse-command COMMAND:N] [--moves FILE]
//                [--eject-ignores-stop]
//
// Answers: 1061 stop (nothing more); 1062 "<seq> OK MODE <n>", n toggling
// between 0 (teach) and 1 (run); 1063 "VAR <seq> OK <set> <sum>", the
// running sum of the set's block (its length is the first value of the
// chunk at position 1); 1066 "<seq> HERE x y z a b c" (Toshiba: RZ as a,
// Adept: Euler Z, Y, Z; Staubli_V2: 0 0 0); 1068 "SEQ <seq> OK <set>";
// 1000 + move kind (1069, 1077, 1078, 1100) takes the position and answers
// "<seq> OK MOVED <kind>"; 1060 "Mode <seq> SET <mode> <value>" per pair;
// writes 1040 to 1045, 1021 to 1024, 1101 "VAR <seq> OK"; the reset 1020
// "RESET <seq> OK"; reads 1030 to 1034 "VAL <seq> OK <kind> <last> <value>"
// with what the matching write stored (1034: x y z rz); the tray eject 1058
// "CMOVED 1058 OK", word 2 the status, or the line --eject-reply gives
// ("CMOVED 1058 NOK E17 Tray_Jam"), --eject-delay MS after the ready report,
// or with --eject-never no reply at all.
//
// Faults: --drop and --garble act on the next N lines of a kind (rec,
// ready, reply, all; N omitted: every one); --refuse N answers the first N
// command lines with "REC <seq> ERR" whatever their sum; --err COMMAND
// answers the first write of that command "VAR <seq> ERR" (the robot's
// program refuses it). --log writes every
// received line to the file. --mirror echoes each line as "MIRROR <line>".
// --refuse-command COMMAND:N refuses the first N lines of that command.
//
// A late eject is a tray change under way: a stop (1061) that comes before
// its reply ends it unfinished and no reply follows, unless
// --eject-ignores-stop. --moves writes "EJECT <seq>" for each tray change
// the robot finished.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t stop = 0;

struct Fault {
  bool on = false;
  int left = -1;  // -1: every line
};

enum Kind { REC, READY, REPLY, KINDS };

struct Robot {
  int fd = -1;
  std::string make = "Adept";
  FILE* log = nullptr;
  bool mirror = false;
  Fault drop[KINDS], garble[KINDS];
  int refuse = 0;
  long err_command = 0;
  int mode = 0;
  double pose[6] = {0, 0, 0, 0, 0, 0};  // x y z and the angles, as the make reports them
  std::map<int, long> set_sums;
  std::map<int, int> set_lengths;
  std::map<std::pair<int, int>, std::vector<long>> vars;  // (type, last) -> values
  std::string eject_reply = "CMOVED 1058 OK";
  bool eject_never = false;
  double eject_delay_ms = 0;
  double eject_due = 0;  // when a late eject reply goes out; 0: none waits
  long eject_sequence = 0;
  bool eject_ignores_stop = false;
  long refuse_command = 0;
  int refuse_command_left = 0;
  FILE* moves = nullptr;
};


double now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

bool hits(Fault& f) {
  if (!f.on || f.left == 0) return false;
  if (f.left > 0) f.left--;
  return true;
}

void send(Robot& r, Kind kind, std::string line) {
  if (hits(r.drop[kind])) return;
  if (hits(r.garble[kind]))
    for (size_t i = 0; i < line.size(); i += 2) line[i] = '?';
  line += "\r\n";
  if (write(r.fd, line.data(), line.size()) < 0) stop = 1;
}

void note_move(Robot& r, const char* what, long seq) {
  if (!r.moves) return;
  std::fprintf(r.moves, "%s %ld\n", what, seq);
  std::fflush(r.moves);
}

void eject_done(Robot& r) {
  send(r, REPLY, r.eject_reply);
  note_move(r, "EJECT", r.eject_sequence);
}

std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

void answer(Robot& r, const std::vector<long>& f) {
  const long command = f[0], seq = f[1];
  const std::string s = std::to_string(seq);
  const long last = f.back();
  std::vector<long> values(f.begin() + 3, f.end() - 1);
  auto value = [&](size_t i) { return i < values.size() ? values[i] : 0L; };
  if (command == 1061) {
    // A stop ends a tray change under way: no reply, no eject.
    if (r.eject_due > 0 && !r.eject_ignores_stop) {
      r.eject_due = 0;
      note_move(r, "EJECT STOPPED", r.eject_sequence);
    }
    return;
  }
  if (command == 1058) {
    r.eject_sequence = seq;
    if (r.eject_never) return;
    if (r.eject_delay_ms > 0) r.eject_due = now_ms() + r.eject_delay_ms;
    else eject_done(r);
    return;
  }
  if (command == 1062) {
    r.mode = r.mode ? 0 : 1;
    send(r, REPLY, s + " OK MODE " + std::to_string(r.mode));
  } else if (command == 1063) {
    const int set = static_cast<int>(last / 1000), position = static_cast<int>(last % 1000);
    if (position == 1) {
      r.set_sums[set] = 0;
      r.set_lengths[set] = static_cast<int>(value(0));
    }
    for (size_t i = 0; i < values.size(); i++)
      if (position + static_cast<int>(i) <= r.set_lengths[set]) r.set_sums[set] += values[i];
    send(r, REPLY, "VAR " + s + " OK " + std::to_string(set) + " " + std::to_string(r.set_sums[set]));
  } else if (command == 1066) {
    std::string line = s + " HERE";
    for (double v : r.pose) line += " " + number(v);
    send(r, REPLY, line);
  } else if (command == 1068) {
    send(r, REPLY, "SEQ " + s + " OK " + std::to_string(last));
  } else if (command == 1069 || command == 1077 || command == 1078 || command == 1100) {
    // The position line: X, Y, Z, then RZ (Toshiba) or three Euler angles,
    // then the safe height; hundredths of millimetres and degrees.
    std::vector<long> p(f.begin() + 3, f.end());
    for (int i = 0; i < 6; i++) r.pose[i] = 0;
    for (size_t i = 0; i + 1 < p.size() && i < 6; i++) r.pose[i] = p[i] / 100.0;
    if (r.make == "Staubli_V2") r.pose[3] = r.pose[4] = r.pose[5] = 0;
    send(r, REPLY, s + " OK MOVED " + std::to_string(command - 1000));
  } else if (command == 1060) {
    for (long i = 0; i + 1 < last && i + 1 < static_cast<long>(values.size()); i += 2)
      send(r, REPLY, "Mode " + s + " SET " + std::to_string(value(i)) + " " +
                         std::to_string(value(i + 1)));
  } else if (command == 1020) {
    send(r, REPLY, "RESET " + s + " OK");
  } else if ((command >= 1040 && command <= 1045) || (command >= 1021 && command <= 1024) ||
             command == 1101) {
    if (command == r.err_command) {
      r.err_command = 0;
      send(r, REPLY, "VAR " + s + " ERR");
      return;
    }
    r.vars[{static_cast<int>(command - 1040), static_cast<int>(last)}] = values;
    send(r, REPLY, "VAR " + s + " OK");
  } else if (command >= 1030 && command <= 1034) {
    const int type = static_cast<int>(command - 1030);
    const auto it = r.vars.find({type, static_cast<int>(last)});
    std::vector<long> stored = it == r.vars.end() ? std::vector<long>{} : it->second;
    auto at = [&](size_t i) { return i < stored.size() ? stored[i] : 0L; };
    std::string line = "VAL " + s + " OK " + std::to_string(type) + " " + std::to_string(last);
    if (type == 3) line += " " + number(at(0) / 100.0);
    else if (type == 4)
      for (size_t i = 0; i < 4; i++) line += " " + number(at(i) / 100.0);
    else line += " " + std::to_string(at(0));
    send(r, REPLY, line);
  }
}

void handle(Robot& r, const std::string& line) {
  if (r.log) {
    std::fprintf(r.log, "%s\n", line.c_str());
    std::fflush(r.log);
  }
  if (r.mirror) send(r, REPLY, "MIRROR " + line);
  std::vector<long> f;
  size_t at = 0;
  bool ok = !line.empty();
  while (ok && at <= line.size()) {
    const size_t comma = line.find(',', at);
    const std::string field = line.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    char* end = nullptr;
    f.push_back(std::strtol(field.c_str(), &end, 10));
    ok = !field.empty() && end && *end == 0;
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  if (ok && f.size() == 1) {  // the wake-up line
    send(r, READY, "R");
    return;
  }
  if (!ok || f.size() < 4) {
    send(r, REC, "REC 0 ERR");
    send(r, READY, "R");
    return;
  }
  long sum = f[0] + f[1] - 1000;
  for (size_t i = 3; i < f.size(); i++) sum += f[i];
  const bool refuse_this = f[0] == r.refuse_command && r.refuse_command_left > 0;
  if (sum != f[2] || r.refuse > 0 || refuse_this) {
    if (r.refuse > 0) r.refuse--;
    if (refuse_this) r.refuse_command_left--;
    send(r, REC, "REC " + std::to_string(f[1]) + " ERR");
    send(r, READY, "R");
    return;
  }
  send(r, REC, std::to_string(f[1]) + " REC");
  answer(r, f);
  send(r, READY, "R");
}

bool fault(const char* text, Fault* table) {
  std::string t = text;
  const size_t colon = t.find(':');
  const std::string kind = t.substr(0, colon);
  const int n = colon == std::string::npos ? -1 : std::atoi(t.c_str() + colon + 1);
  const char* names[KINDS] = {"rec", "ready", "reply"};
  bool known = false;
  for (int k = 0; k < KINDS; k++) {
    if (kind != names[k] && kind != "all") continue;
    table[k].on = true;
    table[k].left = n;
    known = true;
  }
  return known;
}

int usage() {
  std::fprintf(stderr,
               "usage: serial_robot --device PATH [--make Toshiba|Adept|Staubli_V2] [--log FILE] "
               "[--mirror] [--drop KIND[:N]] [--garble KIND[:N]] [--refuse N] [--err COMMAND] "
               "[--eject-reply LINE] [--eject-delay MS] [--eject-never] [--refuse-command COMMAND:N] "
               "[--moves FILE] [--eject-ignores-stop]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Robot r;
  std::string device;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    const bool has = i + 1 < argc;
    if (a == "--device" && has) device = argv[++i];
    else if (a == "--make" && has) r.make = argv[++i];
    else if (a == "--log" && has) r.log = std::fopen(argv[++i], "w");
    else if (a == "--mirror") r.mirror = true;
    else if (a == "--drop" && has) { if (!fault(argv[++i], r.drop)) return usage(); }
    else if (a == "--garble" && has) { if (!fault(argv[++i], r.garble)) return usage(); }
    else if (a == "--refuse" && has) r.refuse = std::atoi(argv[++i]);
    else if (a == "--err" && has) r.err_command = std::atol(argv[++i]);
    else if (a == "--eject-reply" && has) r.eject_reply = argv[++i];
    else if (a == "--eject-delay" && has) r.eject_delay_ms = std::atof(argv[++i]);
    else if (a == "--eject-never") r.eject_never = true;
    else if (a == "--eject-ignores-stop") r.eject_ignores_stop = true;
    else if (a == "--moves" && has) r.moves = std::fopen(argv[++i], "w");
    else if (a == "--refuse-command" && has) {
      const std::string t = argv[++i];
      const size_t colon = t.find(':');
      if (colon == std::string::npos) return usage();
      r.refuse_command = std::atol(t.c_str());
      r.refuse_command_left = std::atoi(t.c_str() + colon + 1);
    }
    else return usage();
  }
  if (device.empty()) return usage();
  r.fd = open(device.c_str(), O_RDWR | O_NOCTTY);
  if (r.fd < 0) {
    std::perror(device.c_str());
    return 1;
  }
  termios tio{};
  if (tcgetattr(r.fd, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(r.fd, TCSANOW, &tio);
  }
  std::signal(SIGTERM, [](int) { stop = 1; });
  std::signal(SIGINT, [](int) { stop = 1; });
  std::string line;
  while (!stop) {
    // A late eject reply goes out when it is due.
    int wait = 200;
    if (r.eject_due > 0) {
      const double left = r.eject_due - now_ms();
      if (left <= 0) {
        r.eject_due = 0;
        eject_done(r);
        continue;
      }
      if (left < wait) wait = static_cast<int>(left) + 1;
    }
    pollfd p{r.fd, POLLIN, 0};
    const int n = poll(&p, 1, wait);
    if (n < 0) continue;
    if (n == 0) continue;
    if (p.revents & (POLLHUP | POLLERR)) break;
    char buffer[256];
    const ssize_t got = read(r.fd, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; i++) {
      if (buffer[i] == '\r') {
        handle(r, line);
        line.clear();
      } else if (buffer[i] != '\n' && line.size() < 2000) {
        line += buffer[i];
      }
    }
  }
  if (r.log) std::fclose(r.log);
  if (r.moves) std::fclose(r.moves);
  return 0;
}
