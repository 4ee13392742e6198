// A robot controller's program on the serial message link, on a serial
// device or pseudo-terminal: it checks each command line's sum, confirms it
// ("<seq> REC", or "REC <seq> ERR" for a line whose sum is wrong), answers
// it, and reports ready ("R") after every line.
//
//   serial_robot --device PATH [--make Toshiba|Adept|Staubli_V2] [--log FILE]
//                [--mirror] [--drop KIND[:N]] [--garble KIND[:N]] [--refuse N]
//                [--err COMMAND] [--eject-reply LINE] [--eject-delay MS]
//                [--eject-never] [--refuse-command COMMAND:N] [--moves FILE]
//                [--eject-ignores-stop] [--move-delay MS] [--lose-rec COMMAND]
//                [--here-words WORDS]
//
// Answers: 1061 stop (nothing more); 1062 "<seq> OK MODE <n>", n toggling
// between 0 (teach) and 1 (run); 1063 "VAR <seq> OK <set> <sum>", the
// running sum of the set's block (its length is the first value of the
// chunk at position 1); 1066 "<seq> HERE x y z a b c" (Toshiba: RZ as a,
// Adept: Euler Z, Y, Z; Staubli_V2: 0 0 0), or "<seq> " and the words
// --here-words gives (a position cut short or garbled); 1068 "SEQ <seq> OK <set>";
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
// --lose-rec COMMAND sends no confirmation for the first line of that
// command, which the robot still carries out.
//
// A late eject is a tray change under way, and with --move-delay MS a move
// takes MS before its reply: a stop (1061) that comes before its reply ends
// it unfinished and no reply follows (an eject goes on with
// --eject-ignores-stop). Work that comes while other work is under way
// waits its turn. --moves writes "EJECT <seq>" for each tray change and
// "MOVE <seq>" for each move the robot finished, "EJECT STOPPED <seq>" and
// "MOVE STOPPED <seq>" for each a stop ended.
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
  std::string here_words;
  bool eject_never = false;
  double eject_delay_ms = 0;
  double move_delay_ms = 0;
  // The work under way and waiting, in order: each ends with its reply when
  // it is due.
  struct Work {
    const char* what;  // "EJECT" or "MOVE"
    long sequence;
    std::string reply;
    double takes_ms;
    double due;  // 0: not begun
  };
  std::vector<Work> work;
  bool eject_ignores_stop = false;
  long lose_rec_command = 0;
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

void work_done(Robot& r) {
  const Robot::Work w = r.work.front();
  r.work.erase(r.work.begin());
  send(r, REPLY, w.reply);
  note_move(r, w.what, w.sequence);
}

// Work that takes time: begun at once when nothing else is under way.
void begin_work(Robot& r, const char* what, long seq, std::string reply, double takes_ms) {
  r.work.push_back({what, seq, std::move(reply), takes_ms, 0});
}

// A stop ends the work under way and waiting, unfinished.
void stop_work(Robot& r) {
  std::vector<Robot::Work> kept;
  for (const Robot::Work& w : r.work) {
    if (std::strcmp(w.what, "EJECT") == 0 && r.eject_ignores_stop) {
      kept.push_back(w);
      continue;
    }
    note_move(r, (std::string(w.what) + " STOPPED").c_str(), w.sequence);
  }
  r.work = kept;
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
    // A stop ends the work under way: no reply, no eject, no move.
    stop_work(r);
    return;
  }
  if (command == 1058) {
    if (r.eject_never) return;
    if (r.eject_delay_ms > 0 || !r.work.empty()) {
      begin_work(r, "EJECT", seq, r.eject_reply, r.eject_delay_ms);
    } else {
      send(r, REPLY, r.eject_reply);
      note_move(r, "EJECT", seq);
    }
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
    if (!r.here_words.empty()) line = s + " " + r.here_words;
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
    const std::string reply = s + " OK MOVED " + std::to_string(command - 1000);
    if (r.move_delay_ms > 0 || !r.work.empty()) {
      begin_work(r, "MOVE", seq, reply, r.move_delay_ms);
    } else {
      send(r, REPLY, reply);
      note_move(r, "MOVE", seq);
    }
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
  if (f[0] == r.lose_rec_command) r.lose_rec_command = 0;
  else send(r, REC, std::to_string(f[1]) + " REC");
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
               "[--moves FILE] [--eject-ignores-stop] [--move-delay MS] [--lose-rec COMMAND] "
               "[--here-words WORDS]\n");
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
    else if (a == "--here-words" && has) r.here_words = argv[++i];
    else if (a == "--eject-delay" && has) r.eject_delay_ms = std::atof(argv[++i]);
    else if (a == "--eject-never") r.eject_never = true;
    else if (a == "--eject-ignores-stop") r.eject_ignores_stop = true;
    else if (a == "--move-delay" && has) r.move_delay_ms = std::atof(argv[++i]);
    else if (a == "--lose-rec" && has) r.lose_rec_command = std::atol(argv[++i]);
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
    // The work under way ends with its reply when it is due; the next
    // begins then.
    int wait = 200;
    if (!r.work.empty()) {
      Robot::Work& w = r.work.front();
      if (w.due == 0) w.due = now_ms() + w.takes_ms;
      const double left = w.due - now_ms();
      if (left <= 0) {
        work_done(r);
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
