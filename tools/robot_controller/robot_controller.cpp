// Simulated robot controller: answers the host-control protocol from the
// controller's side, over UDP on 127.0.0.1 or over a serial line (a
// pseudo-terminal). It keeps jobs, B/I/D/R/P variables, user frames, I/O,
// servo, hold and mode in memory, and in a folder when one is given. Faults
// can be injected into the frames it sends, so the host's recovery can be
// exercised.
//
//   robot_controller --udp-port BASE   listen on BASE (channel 0) and BASE+6
//                                      (channel 6); 0 picks a free pair and
//                                      prints "PORT <base>"
//   robot_controller --serial DEVICE   talk on a serial device; prints "READY"
//   Over UDP it prints "CONNECTED" when a host opened the link and "CLOSED"
//   when it closed it.
//   --folder DIR        keep the memory in DIR (JOBS/<name>.JBI, state.txt)
//   --block N           text bytes per block of directories and uploads (255)
//   --upload-header H   header of an upload's first block ("90,001"; some
//                       controllers open with "02,001")
//   --fault ACTION:KIND[:NTH[:COUNT]]  ACTION drop|delay|corrupt|repeat|die,
//                       KIND any|ack|enq|eot|nak|data|link|job; the NTH frame
//                       of that kind (1 = first) and COUNT frames from it
//                       (0 = all that follow); may be repeated. "job" is an
//                       acknowledgement of a block of a job being downloaded;
//                       "die" ends the controller at once, as if it was killed
//   --delay-ms MS       how long a delayed frame is held back (6000); the
//                       controller reads nothing from the host meanwhile,
//                       but a playing job goes on counting
//   --commands          takes commands on standard input: "late [TEXT]"
//                       sends the reply of the next message whose header or
//                       command begins with TEXT (any message without it)
//                       --delay-ms late; it prints "LATE ARMED", and "LATE
//                       SENT" once that reply has gone
//   --verbose           every frame to stderr
//   --play BASE:SLOT:PLACES:LAYERS:MS[:BOXES]
//                       plays a running palletising job's counting: while a
//                       job runs (started, not held, play mode) and its line
//                       is switched on (D BASE+40 not 0) one box is
//                       placed every MS ms on the pallet of the job (its
//                       layers' places, as many layers as D BASE+42 says,
//                       else the job's own), counted as the job counts it
//                       for the line whose variables start at BASE and whose
//                       network output slot is SLOT (0-based); a job without
//                       layers builds pallets of LAYERS layers of PLACES
//                       boxes (0: no such fallback); BOXES ends the run
//                       after that many boxes (0 or none: no end)
//   --number-first      the playing job writes a finished pallet's next
//                       number half a box interval after its last box and
//                       starts the count again only with the next box (a
//                       pallet change read apart from its count change)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/motocom/controller_memory.h"
#include "robot_link/host_control_bytes.h"

namespace {

using trusk::DLE, trusk::ENQ, trusk::EOT, trusk::ETB, trusk::ETX, trusk::NAK, trusk::SOH,
    trusk::STX;

// Controller error numbers of this simulation.
constexpr int ERR_UNKNOWN_COMMAND = 1010;
constexpr int ERR_BAD_ARGUMENT = 1020;
constexpr int ERR_NO_SUCH_JOB = 2050;
constexpr int ERR_BAD_JOB_NAME = 2060;
constexpr int ERR_VAR_RANGE = 3100;
constexpr int VARS = 1000;

using Bytes = std::vector<unsigned char>;

struct Fault {
  std::string action, kind;
  int nth = 1, count = 1;
};

struct Options {
  int udp_port = -1;
  std::string serial;
  std::string folder;
  int block = 255;
  std::string upload_header = "90,001";
  int delay_ms = 6000;
  bool verbose = false;
  bool commands = false;
  bool number_first = false;
  std::vector<Fault> faults;
  struct Play {
    int base = 0, slot = 0, places = 0, layers = 0, ms = 0, boxes = 0;
  } play;
} opt;

// The place bit of a cycle's type (I023): 1 picks, 2 places, 3 both.
constexpr int CYCLE_PLACES = 2;

// The boxes of each layer of a palletising job, as its labels and cycles
// give them: "*LAYERnn" starts layer nn, whose places are the section
// "*PLACESnn" that follows (or the earlier one it jumps to, "JUMP
// *PLACESmm", for a layer like an earlier one); each cycle "*LmmPkk" of a
// section places I032 x I038 boxes. Empty for a job without layers.
std::vector<int> job_layer_places(const std::string& text) {
  std::vector<int> layer_section;
  std::map<int, int> section_boxes;
  int layer = -1, section = -1, cycle_section = -1, x = 1, y = 1;
  bool places = true;
  auto end_cycle = [&] {
    if (cycle_section >= 0 && places) section_boxes[cycle_section] += x * y;
    cycle_section = -1;
  };
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    int n = -1, k = -1;
    if (std::sscanf(line.c_str(), "*LAYER%d", &n) == 1 && n >= 0 && n < 1000) {
      end_cycle();
      layer = n;
      if (static_cast<int>(layer_section.size()) <= n) layer_section.resize(n + 1, -1);
      layer_section[n] = n;
    } else if (std::sscanf(line.c_str(), "JUMP *PLACES%d", &n) == 1 && layer >= 0 && cycle_section < 0) {
      layer_section[layer] = n;
    } else if (std::sscanf(line.c_str(), "*PLACES%d", &n) == 1) {
      end_cycle();
      section = n;
    } else if (std::sscanf(line.c_str(), "*L%2dP%d", &n, &k) == 2) {
      end_cycle();
      cycle_section = section >= 0 ? section : n;
      x = y = 1;
      places = true;
    } else if (cycle_section >= 0 && std::sscanf(line.c_str(), "SET I023 %d", &n) == 1) {
      // The cycle's type: a pick alone puts no box down; the place cycles
      // that follow it put its boxes down, so a split pick counts once.
      places = (n & CYCLE_PLACES) != 0;
    } else if (cycle_section >= 0 && std::sscanf(line.c_str(), "SET I032 %d", &n) == 1) {
      x = n;
    } else if (cycle_section >= 0 && std::sscanf(line.c_str(), "SET I038 %d", &n) == 1) {
      y = n;
    }
  }
  end_cycle();
  std::vector<int> boxes;
  for (int s : layer_section) {
    if (s < 0) continue;
    auto it = section_boxes.find(s);
    boxes.push_back(it == section_boxes.end() ? 0 : it->second);
  }
  for (int b : boxes)
    if (b <= 0) return {};
  return boxes;
}

// The last job downloaded that has layers: a job started by the master job
// at the cursor is that one.
std::string last_pallet_job;

// ---- memory ----

controller_memory mem;

bool plain_name(const std::string& n) { return controller_plain_name(n); }

void save_memory() {
  if (!opt.folder.empty()) controller_memory_save(mem, opt.folder);
}

void load_memory() {
  if (!opt.folder.empty()) controller_memory_load(&mem, opt.folder);
}

// ---- transport ----

int udp_fd[2] = {-1, -1};  // channel 0, channel 6
sockaddr_in udp_peer[2];
bool udp_peer_known[2] = {false, false};
int serial_fd = -1;
std::map<std::string, int> fault_seen;

// A frame held back (a delay): it goes when its time has come, and until
// then nothing more is read from the host.
struct Held {
  int channel = 0;
  std::vector<unsigned char> frame;
  int copies = 0;
  double due_ms = 0;
  bool late_reply = false;  // the reply "late" asked for
};
Held held;
bool holding() { return held.copies > 0; }

// "late [TEXT]": the reply to the next message that begins with TEXT.
bool late_armed = false;
std::string late_text;
bool late_reply_next = false;  // the message being answered is that one

double now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

std::string render(const Bytes& b) {
  std::string s;
  for (unsigned char c : b) {
    char item[8];
    if (c >= 0x20 && c < 0x7F) { s += static_cast<char>(c); continue; }
    snprintf(item, sizeof item, "<%02X>", c);
    s += item;
  }
  return s;
}

std::string kind_of(int channel, const Bytes& p) {
  if (channel == 0) return "link";
  if (p.empty()) return "any";
  switch (p[0]) {
    case DLE: return "ack";
    case ENQ: return "enq";
    case EOT: return "eot";
    case NAK: return "nak";
    default: return "data";
  }
}

void write_all(int fd, const unsigned char* b, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, b, n);
    if (w < 0) {
      if (errno == EAGAIN || errno == EINTR) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); continue; }
      return;
    }
    b += w;
    n -= static_cast<size_t>(w);
  }
}

void put_frame(int channel, const Bytes& frame) {
  if (opt.verbose) fprintf(stderr, "sim > ch%d %s\n", channel, render(frame).c_str());
  if (serial_fd >= 0) {
    write_all(serial_fd, frame.data(), frame.size());
  } else {
    const int i = channel == 0 ? 0 : 1;
    if (udp_peer_known[i])
      sendto(udp_fd[i], frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&udp_peer[i]),
             sizeof udp_peer[i]);
  }
}

bool receiving_job_download();

// Sends a payload, with its checksum when asked, through the fault filter.
void send_payload(int channel, const Bytes& payload, bool with_sum) {
  Bytes frame;
  const bool udp = serial_fd < 0;
  if (udp) {
    const size_t len = payload.size() + (with_sum ? 2 : 0);
    frame = {static_cast<unsigned char>(channel), 0x00, static_cast<unsigned char>(len & 255),
             static_cast<unsigned char>(len >> 8)};
  }
  frame.insert(frame.end(), payload.begin(), payload.end());
  if (with_sum) {
    unsigned sum = 0;
    for (size_t i = 1; i < payload.size(); i++) sum += payload[i];
    frame.push_back(static_cast<unsigned char>(sum & 255));
    frame.push_back(static_cast<unsigned char>((sum >> 8) & 255));
  }
  const std::string kind = kind_of(channel, payload);
  const int seen_kind = ++fault_seen[kind];
  const int seen_any = ++fault_seen["*any"];
  const int seen_job = kind == "ack" && receiving_job_download() ? ++fault_seen["*job"] : 0;
  int copies = 1;
  bool delayed = false;
  for (const Fault& f : opt.faults) {
    const int seen = f.kind == "any" ? seen_any
                     : f.kind == "job" ? seen_job
                                       : (f.kind == kind ? seen_kind : 0);
    if (seen == 0 || seen < f.nth || (f.count > 0 && seen >= f.nth + f.count)) continue;
    if (opt.verbose) fprintf(stderr, "sim fault %s on %s #%d\n", f.action.c_str(), kind.c_str(), seen);
    if (f.action == "die") _exit(1);
    if (f.action == "drop") copies = 0;
    else if (f.action == "repeat") copies = 2;
    else if (f.action == "delay") delayed = true;
    else if (f.action == "corrupt") {
      if (with_sum) frame[frame.size() - 2] ^= 0x5A;       // wrong checksum
      else if (udp) frame[2] ^= 0x40;                      // wrong length byte
      else frame.back() = '?';
    }
  }
  const bool late = late_reply_next && channel == 6 && !payload.empty() && payload[0] == SOH;
  if (late) late_reply_next = false;
  if ((delayed || late) && copies > 0) {
    held = Held{channel, frame, copies, now_ms() + opt.delay_ms, late};
    return;
  }
  for (int i = 0; i < copies; i++) put_frame(channel, frame);
}

// Sends the frame held back once its time has come.
void send_held() {
  if (!holding() || now_ms() < held.due_ms) return;
  for (int i = 0; i < held.copies; i++) put_frame(held.channel, held.frame);
  held.copies = 0;
  if (held.late_reply) {
    printf("LATE SENT\n");
    fflush(stdout);
  }
}

// One line of the commands on standard input.
void on_command(const std::string& line) {
  if (line.rfind("late", 0) == 0) {
    late_armed = true;
    late_text = line.size() > 5 ? line.substr(5) : "";
    printf("LATE ARMED\n");
    fflush(stdout);
  }
}

// ---- the controller's side of the line discipline ----

enum class State { idle, receiving, await_enq_ack, await_block_ack };

struct Block {
  std::string header;  // text after SOH up to STX (heading blocks)
  std::string text;    // text after STX up to the terminator
  bool last = false;   // ended with ETX
};

State state = State::idle;
char ack_digit = '0';
std::vector<Block> incoming;
std::vector<Bytes> outgoing;
size_t out_index = 0;

bool receiving_job_download() { return !incoming.empty() && incoming.front().header == "02,001"; }

void send_ack() {
  send_payload(6, {DLE, static_cast<unsigned char>(ack_digit)}, false);
  ack_digit = ack_digit == '0' ? '1' : '0';
}

Bytes heading(const std::string& header, const std::string& text, bool last) {
  Bytes b{SOH};
  b.insert(b.end(), header.begin(), header.end());
  b.push_back(STX);
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(last ? ETX : ETB);
  return b;
}

Bytes text_block(const std::string& text, bool last) {
  Bytes b{STX};
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(last ? ETX : ETB);
  return b;
}

void reply_number(int n) {
  char t[16];
  snprintf(t, sizeof t, "%04d\r", n);
  outgoing.push_back(heading("90,000", t, true));
}

void reply_data(const std::string& text) { outgoing.push_back(heading("90,001", text + "\r", true)); }

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) { out.push_back(cur); cur.clear(); } else cur += c;
  }
  out.push_back(cur);
  return out;
}

bool to_int(const std::string& s, long* out) {
  char* end = nullptr;
  *out = std::strtol(s.c_str(), &end, 10);
  while (end && *end == ' ') end++;
  return end && end != s.c_str() && *end == 0;
}

// Normalises one value text of a variable type; false when it is not one.
bool value_text(int type, const std::string& raw, std::string* out) {
  long v;
  char buf[64];
  switch (type) {
    case 0: if (!to_int(raw, &v) || v < 0 || v > 255) return false; break;
    case 1: if (!to_int(raw, &v) || v < -32768 || v > 32767) return false; break;
    case 2: if (!to_int(raw, &v)) return false; break;
    case 3: {
      char* end = nullptr;
      const double d = std::strtod(raw.c_str(), &end);
      if (end == raw.c_str()) return false;
      snprintf(buf, sizeof buf, "%.3f", d);
      *out = buf;
      return true;
    }
    default: *out = raw; return true;
  }
  snprintf(buf, sizeof buf, "%ld", v);
  *out = buf;
  return true;
}

std::string var_text(int type, int n) {
  auto it = mem.vars[type].find(n);
  if (it != mem.vars[type].end()) return it->second;
  if (type == 3) return "0.000";
  if (type >= 4) return "1,0,0.000,0.000,0.000,0.000,0.000,0.000,0,0";
  return "0";
}

void job_directory() {
  std::string names;
  for (auto& [name, text] : mem.jobs) names += (names.empty() ? "" : ",") + name;
  names += "\r";
  const size_t b = static_cast<size_t>(opt.block);
  for (size_t at = 0; at < names.size() || at == 0; at += b) {
    const std::string part = names.substr(at, b);
    const bool last = at + b >= names.size();
    outgoing.push_back(at == 0 ? heading("90,001", part, last) : text_block(part, last));
  }
}

void upload(const std::string& name) {
  auto it = mem.jobs.find(name);
  if (it == mem.jobs.end()) return reply_number(ERR_NO_SUCH_JOB);
  outgoing.push_back(heading(opt.upload_header, name + "\r", false));
  const std::string& t = it->second;
  const size_t b = static_cast<size_t>(opt.block);
  size_t at = 0;
  for (;;) {
    const std::string part = t.substr(at < t.size() ? at : t.size(), b);
    const bool last = part.size() < b;
    outgoing.push_back(text_block(part, last));
    if (last) break;
    at += b;
  }
}

void command(const std::string& cmd) {
  const size_t sp = cmd.find(' ');
  const std::string verb = cmd.substr(0, sp);
  const std::string args = sp == std::string::npos ? "" : cmd.substr(sp + 1);
  std::vector<std::string> a = split(args, ',');
  long n0 = 0, n1 = 0, n2 = 0;
  if (verb == "HOLD" || verb == "SVON" || verb == "MODE") {
    if (!to_int(args, &n0)) return reply_number(ERR_BAD_ARGUMENT);
    if (verb == "HOLD") mem.hold = n0 != 0;
    if (verb == "SVON") mem.servo = n0 != 0;
    if (verb == "MODE") {
      if (n0 != 1 && n0 != 2) return reply_number(ERR_BAD_ARGUMENT);
      mem.mode = static_cast<int>(n0);
    }
    return reply_number(0);
  }
  if (verb == "START") {
    // Without a name the controller starts the job at its cursor: the one
    // started last, or its own master job, which lies outside this memory.
    if (args.empty()) {
      mem.line = 1;
      mem.step = 1;
      return reply_number(0);
    }
    if (!mem.jobs.count(args)) return reply_number(ERR_NO_SUCH_JOB);
    mem.current_job = args;
    mem.line = 1;
    mem.step = 1;
    return reply_number(0);
  }
  if (verb == "DELETE") {
    if (!mem.jobs.erase(args)) return reply_number(ERR_NO_SUCH_JOB);
    return reply_number(0);
  }
  if (verb == "RJDIR") return job_directory();
  if (verb == "RPOS") return reply_data(mem.position);
  if (verb == "RPOSJ") return reply_data(mem.joints);
  if (verb == "RSTATS") {
    char t[32];
    snprintf(t, sizeof t, "%d,%d", mem.mode == 1 ? 32 : 8, (mem.hold ? 2 : 0) | (mem.servo ? 64 : 0));
    return reply_data(t);
  }
  if (verb == "RJSEQ") {
    char t[200];
    snprintf(t, sizeof t, "%s,%d,%d", mem.current_job.c_str(), mem.line, mem.step);
    return reply_data(t);
  }
  if (verb == "WUFRAME") {
    if (a.size() != 29 || !to_int(a[0], &n0) || n0 < 1 || n0 > 63) return reply_number(ERR_BAD_ARGUMENT);
    std::string rest = args.substr(args.find(',') + 1), packed;
    for (char c : rest) if (c != ' ') packed += c;
    mem.frames[static_cast<int>(n0)] = packed;
    return reply_number(0);
  }
  if (verb == "LOADV" || verb == "LOADVP" || verb == "SAVEV" || verb == "SAVEVP") {
    const bool many = verb.back() == 'P';
    if (a.size() < 2 || !to_int(a[0], &n0) || !to_int(a[1], &n1) || n0 < 0 || n0 > 6)
      return reply_number(ERR_BAD_ARGUMENT);
    const int type = static_cast<int>(n0);
    n2 = 1;
    if (many && (a.size() < 3 || !to_int(a[2], &n2) || n2 < 1)) return reply_number(ERR_BAD_ARGUMENT);
    if (n1 < 0 || n1 + n2 > VARS) return reply_number(ERR_VAR_RANGE);
    const size_t first_value = many ? 3 : 2;
    if (verb[0] == 'S') {
      if (a.size() != first_value) return reply_number(ERR_BAD_ARGUMENT);
      std::string t;
      for (long i = 0; i < n2; i++) t += (i ? "," : "") + var_text(type, static_cast<int>(n1 + i));
      return reply_data(t);
    }
    if (type >= 4) {
      // Pulse form: 0 and six pulses, 0, 0; Cartesian form: 1, the second
      // field, x, y, z, rx, ry, rz, 0, 0.
      const size_t fields = a.size() > 2 && a[2] == "0" ? 11 : 12;
      if (many || a.size() != fields) return reply_number(ERR_BAD_ARGUMENT);
      std::string packed;
      for (size_t i = 2; i < a.size(); i++) {
        std::string v;
        for (char c : a[i]) if (c != ' ') v += c;
        packed += (i > 2 ? "," : "") + v;
      }
      mem.vars[type][static_cast<int>(n1)] = packed;
      return reply_number(0);
    }
    if (a.size() != first_value + static_cast<size_t>(n2)) return reply_number(ERR_BAD_ARGUMENT);
    std::vector<std::string> values;
    for (long i = 0; i < n2; i++) {
      std::string v;
      if (!value_text(type, a[first_value + i], &v)) return reply_number(ERR_BAD_ARGUMENT);
      values.push_back(v);
    }
    for (long i = 0; i < n2; i++) mem.vars[type][static_cast<int>(n1 + i)] = values[i];
    return reply_number(0);
  }
  reply_number(ERR_UNKNOWN_COMMAND);
}

void io_read(const std::string& args) {
  std::vector<std::string> a = split(args, ',');
  long s, m;
  // At most 60 signal bytes, so that the reply fits one block: the 400
  // network signals of a robot (and their start offset) are read at once.
  if (a.size() != 2 || !to_int(a[0], &s) || !to_int(a[1], &m) || s < 0 || m < 1 || m > 480)
    return reply_number(ERR_BAD_ARGUMENT);
  const int low = static_cast<int>(s % 10);
  const int bytes = (low + static_cast<int>(m) + 7) / 8;
  std::string t;
  for (int b = 0; b < bytes; b++) {
    auto it = mem.io.find(static_cast<int>(s / 10) + b);
    t += (b ? "," : "") + std::to_string(it == mem.io.end() ? 0 : it->second);
  }
  reply_data(t);
}

void io_write(const std::string& args) {
  std::vector<std::string> a = split(args, ',');
  long s, n;
  if (a.size() < 3 || !to_int(a[0], &s) || !to_int(a[1], &n) || s < 0 || n < 1)
    return reply_number(ERR_BAD_ARGUMENT);
  const int low = static_cast<int>(s % 10);
  if (a.size() != 2 + static_cast<size_t>((low + n - 1) / 8 + 1)) return reply_number(ERR_BAD_ARGUMENT);
  for (int i = 0; i < n; i++) {
    const int bit = low + i;
    long byte;
    if (!to_int(a[2 + bit / 8], &byte)) return reply_number(ERR_BAD_ARGUMENT);
    int& g = mem.io[static_cast<int>(s / 10) + bit / 8];
    if ((byte >> (bit % 8)) & 1) g |= 1 << (bit % 8); else g &= ~(1 << (bit % 8));
  }
  reply_number(0);
}

// Whether a message only reads the memory: the variable, position,
// status, job and signal reads and the directory.
bool reads_only(const std::string& header, const std::string& cmd) {
  if (header == "04,051" || header == "02,051") return true;
  if (header != "01,000") return false;
  const std::string verb = cmd.substr(0, cmd.find(' '));
  return verb == "SAVEV" || verb == "SAVEVP" || verb == "RPOS" || verb == "RPOSJ" || verb == "RSTATS" ||
         verb == "RJSEQ" || verb == "RJDIR";
}

// A complete message has arrived and the host has handed the line over.
void process_message() {
  outgoing.clear();
  const Block& h = incoming.front();
  std::string cmd = h.text;
  if (!cmd.empty() && cmd.back() == '\r') cmd.pop_back();
  // Only a message that changed the memory writes its folder again: a
  // variable read leaves it as it was (rewriting the state and reading back
  // every job at each read held the host's exchange for a millisecond), and
  // a read is not even compared (a copy of the memory, jobs and all, at
  // every read of the robot watchdog's sixteen).
  const bool reading = reads_only(h.header, cmd);
  controller_memory before;
  if (!reading) before = mem;
  if (opt.verbose) fprintf(stderr, "sim command [%s] %s\n", h.header.c_str(), cmd.c_str());
  if (late_armed && (h.header.rfind(late_text, 0) == 0 || cmd.rfind(late_text, 0) == 0)) {
    late_armed = false;
    late_reply_next = true;
  }
  if (h.header == "01,000") command(cmd);
  else if (h.header == "04,051") io_read(cmd);
  else if (h.header == "04,001") io_write(cmd);
  else if (h.header == "02,051") upload(cmd);
  else if (h.header == "02,001") {
    if (!plain_name(cmd)) reply_number(ERR_BAD_JOB_NAME);
    else {
      std::string text;
      for (size_t i = 1; i < incoming.size(); i++) text += incoming[i].text;
      mem.jobs[cmd] = text;
      if (!job_layer_places(text).empty()) last_pallet_job = cmd;
      reply_number(0);
    }
  } else reply_number(ERR_UNKNOWN_COMMAND);
  if (!reading && !(mem == before)) save_memory();
}

bool parse_block(const Bytes& p, Block* b) {
  if (p.size() < 4) return false;
  unsigned sum = 0;
  for (size_t i = 1; i + 2 < p.size(); i++) sum += p[i];
  if (p[p.size() - 2] != (sum & 255) || p[p.size() - 1] != ((sum >> 8) & 255)) return false;
  const unsigned char term = p[p.size() - 3];
  if (term != ETX && term != ETB) return false;
  b->last = term == ETX;
  size_t i = 1;
  if (p[0] == SOH) {
    while (i < p.size() - 3 && p[i] != STX) b->header += static_cast<char>(p[i++]);
    if (p[i] != STX) return false;
    i++;
  }
  for (; i < p.size() - 3; i++) b->text += static_cast<char>(p[i]);
  return true;
}

void on_frame6(const Bytes& p) {
  if (p.empty()) return;
  switch (p[0]) {
    case ENQ:
      state = State::receiving;
      incoming.clear();
      ack_digit = '0';
      send_ack();
      return;
    case SOH:
    case STX: {
      if (state != State::receiving) return;
      Block b;
      if (!parse_block(p, &b) || (incoming.empty() && p[0] != SOH)) {
        send_payload(6, {NAK}, false);
        return;
      }
      incoming.push_back(b);
      send_ack();
      return;
    }
    case EOT:
      if (state == State::receiving && !incoming.empty() && incoming.back().last) {
        process_message();
        state = State::await_enq_ack;
        send_payload(6, {ENQ}, false);
      } else {
        state = State::idle;
      }
      return;
    case DLE:
      if (state == State::await_enq_ack) {
        state = State::await_block_ack;
        out_index = 0;
        send_payload(6, outgoing[0], true);
      } else if (state == State::await_block_ack) {
        if (++out_index < outgoing.size()) {
          send_payload(6, outgoing[out_index], true);
        } else {
          state = State::idle;
          send_payload(6, {EOT}, false);
        }
      }
      return;
    case NAK:
      if (state == State::await_block_ack) send_payload(6, outgoing[out_index], true);
      else if (state == State::await_enq_ack) send_payload(6, {ENQ}, false);
      return;
    default:
      return;
  }
}

void on_frame0(const Bytes& p) {
  const Bytes soh{0x01, 0x00}, etx{0x03, 0x00, 0x06, 0x00}, enq{0x05, 0x00, 0x06, 0x00},
      stx{0x02, 0x00};
  // The host opens the link with SOH and ETX and closes it with ENQ and STX;
  // the end of each handshake is told on stdout.
  auto say = [](const char* event) {
    printf("%s\n", event);
    fflush(stdout);
  };
  if (p == soh) send_payload(0, {0x01, 0x80, 0x00, 0x00}, false);
  else if (p == etx) send_payload(0, {0x03, 0x80, 0x06, 0x00, 0x00, 0x00}, false), say("CONNECTED");
  else if (p == enq) send_payload(0, {0x05, 0x80, 0x06, 0x00, 0x00, 0x00}, false);
  else if (p == stx) send_payload(0, {0x02, 0x80, 0x00, 0x00}, false), say("CLOSED");
}

void on_datagram(int i, const unsigned char* b, int n) {
  if (n < 4) return;
  const int channel = i == 0 ? 0 : 6;
  if (b[0] != channel) return;
  Bytes p(b + 4, b + n);
  if (opt.verbose) fprintf(stderr, "sim < ch%d %s\n", channel, render(Bytes(b, b + n)).c_str());
  if (channel == 0) on_frame0(p); else on_frame6(p);
}

// Serial framing: control frames of one or two bytes, blocks up to their
// terminator and two checksum bytes.
Bytes serial_buffer;
double serial_last = 0;

void serial_frames() {
  for (;;) {
    if (serial_buffer.empty() || holding()) return;
    const unsigned char c = serial_buffer[0];
    size_t len = 0;
    if (c == ENQ || c == EOT || c == NAK) len = 1;
    else if (c == DLE) len = serial_buffer.size() >= 2 ? 2 : 0;
    else if (c == SOH || c == STX) {
      for (size_t i = 1; i < serial_buffer.size(); i++)
        if (serial_buffer[i] == ETX || serial_buffer[i] == ETB) {
          if (i + 2 < serial_buffer.size()) len = i + 3;
          break;
        }
    } else {
      serial_buffer.erase(serial_buffer.begin());
      continue;
    }
    if (len == 0) return;
    Bytes p(serial_buffer.begin(), serial_buffer.begin() + len);
    serial_buffer.erase(serial_buffer.begin(), serial_buffer.begin() + len);
    if (opt.verbose) fprintf(stderr, "sim < serial %s\n", render(p).c_str());
    on_frame6(p);
  }
}

int bind_udp(int port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool open_udp() {
  if (opt.udp_port > 0) {
    udp_fd[0] = bind_udp(opt.udp_port);
    udp_fd[1] = bind_udp(opt.udp_port + 6);
    return udp_fd[0] >= 0 && udp_fd[1] >= 0;
  }
  std::mt19937 rng(static_cast<unsigned>(getpid() ^ static_cast<unsigned>(now_ms())));
  for (int tries = 0; tries < 200; tries++) {
    const int base = 20000 + static_cast<int>(rng() % 40000);
    udp_fd[0] = bind_udp(base);
    if (udp_fd[0] < 0) continue;
    udp_fd[1] = bind_udp(base + 6);
    if (udp_fd[1] >= 0) {
      opt.udp_port = base;
      return true;
    }
    close(udp_fd[0]);
  }
  return false;
}

bool open_serial() {
  serial_fd = open(opt.serial.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (serial_fd < 0) return false;
  termios t{};
  if (tcgetattr(serial_fd, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(serial_fd, TCSANOW, &t);
  }
  return true;
}

bool parse_fault(const std::string& spec) {
  std::vector<std::string> p = split(spec, ':');
  if (p.size() < 2) return false;
  Fault f;
  f.action = p[0];
  f.kind = p[1];
  if (p.size() > 2) f.nth = std::atoi(p[2].c_str());
  if (p.size() > 3) f.count = std::atoi(p[3].c_str());
  if (f.action != "drop" && f.action != "delay" && f.action != "corrupt" && f.action != "repeat" &&
      f.action != "die")
    return false;
  opt.faults.push_back(f);
  return true;
}

// ---- counting of a running job ----

// The line's counters as the job keeps them: D base+46 layers finished on the
// pallet, D base+47 boxes on the layer begun, D base+48 pallets finished, D base+49 boxes
// placed; network output bytes 10..13 of the line's slot (10 bytes a slot)
// carry the pallet number and the box count on it, low byte first.
constexpr int NET_OUTPUT_GROUP = 3501;
constexpr int VAR_D = 2;
double next_place_ms = 0;
// With --number-first: when the finished pallet's next number is due (0
// none), and whether it was written.
double pallet_advance_ms = 0;
bool pallet_advanced = false;

int d_var(int n) {
  auto it = mem.vars[VAR_D].find(n);
  return it == mem.vars[VAR_D].end() ? 0 : std::atoi(it->second.c_str());
}
void set_d_var(int n, int v) { mem.vars[VAR_D][n] = std::to_string(v); }
int net_word(int byte) {
  return mem.io[NET_OUTPUT_GROUP + byte] | (mem.io[NET_OUTPUT_GROUP + byte + 1] << 8);
}
void set_net_word(int byte, int v) {
  mem.io[NET_OUTPUT_GROUP + byte] = v & 255;
  mem.io[NET_OUTPUT_GROUP + byte + 1] = (v >> 8) & 255;
}

// The line's on/off (D base+40), as the program switches it: the job
// waits at its pick while the line is off.
constexpr int LINE_ON_VAR = 40;

bool job_running() {
  return mem.line > 0 && !mem.hold && mem.mode == 2 && d_var(opt.play.base + LINE_ON_VAR) != 0 &&
         (opt.play.boxes == 0 || d_var(opt.play.base + 49) < opt.play.boxes);
}

// The pallet the running job builds: the places of each of its layers, as
// many layers as the line's product has (D base+42, written at the line's
// initialisation; the job's own layers when it is 0). Without a job of
// layers the --play figures stand.
std::vector<int> pallet_layers() {
  const auto& p = opt.play;
  std::vector<int> job;
  for (const std::string& name : {mem.current_job, last_pallet_job}) {
    auto it = mem.jobs.find(name);
    if (it != mem.jobs.end() && !(job = job_layer_places(it->second)).empty()) break;
  }
  std::vector<int> layers;
  if (job.empty()) {
    if (p.places > 0) layers.assign(p.layers > 0 ? p.layers : 1, p.places);
    return layers;
  }
  const int count = d_var(p.base + 42) > 0 ? d_var(p.base + 42) : static_cast<int>(job.size());
  for (int k = 0; k < count; k++) layers.push_back(job[k % job.size()]);
  return layers;
}

void place_box() {
  const auto& p = opt.play;
  const std::vector<int> layers = pallet_layers();
  int capacity = 0;
  for (int n : layers) capacity += n;
  if (capacity <= 0) return;
  const int at = 10 + 10 * p.slot;
  int pallet = net_word(at), boxes = net_word(at + 2);
  if (pallet == 0) pallet = 1;
  // The host zeroed the line's counters (a new product's initialisation):
  // the job starts on a pallet of its own, the one begun is left as it is.
  if (boxes >= capacity || (d_var(p.base + 49) == 0 && boxes > 0)) {
    if (!pallet_advanced) pallet++;
    boxes = 0;
  }
  pallet_advanced = false;
  boxes++;
  set_net_word(at, pallet);
  set_net_word(at + 2, boxes);
  if (opt.number_first && boxes == capacity) pallet_advance_ms = now_ms() + p.ms / 2;
  // D base+49 and base+48 count on from what they hold (the host zeroes
  // them when it starts the line afresh); base+46 and base+47 say where
  // on the pallet the box went.
  set_d_var(p.base + 49, d_var(p.base + 49) + 1);
  int layer = 0, on_layer = boxes;
  while (layer < static_cast<int>(layers.size()) && on_layer >= layers[layer]) on_layer -= layers[layer++];
  set_d_var(p.base + 47, on_layer);
  set_d_var(p.base + 46, layer);
  if (boxes == capacity) set_d_var(p.base + 48, d_var(p.base + 48) + 1);
  // A box changes counters and signals, never a job: the jobs are not
  // written (or read back to compare) at every box.
  if (!opt.folder.empty()) controller_memory_save_state(mem, opt.folder);
}

// The finished pallet's next number, once it is due.
void advance_pallet() {
  if (pallet_advance_ms <= 0 || now_ms() < pallet_advance_ms) return;
  const int at = 10 + 10 * opt.play.slot;
  set_net_word(at, net_word(at) + 1);
  pallet_advance_ms = 0;
  pallet_advanced = true;
  if (!opt.folder.empty()) controller_memory_save_state(mem, opt.folder);
}

// The poll's wait until the next box is due (at most a second).
int play_step() {
  if (opt.play.ms <= 0) return 1000;
  advance_pallet();
  if (pallet_advance_ms > 0) return std::max(0, static_cast<int>(pallet_advance_ms - now_ms())) + 1;
  if (!job_running()) {
    next_place_ms = 0;
    return 1000;
  }
  const double now = now_ms();
  if (next_place_ms == 0) next_place_ms = now + opt.play.ms;
  if (now >= next_place_ms) {
    place_box();
    next_place_ms += opt.play.ms;
    if (next_place_ms < now) next_place_ms = now + opt.play.ms;
  }
  return static_cast<int>(next_place_ms - now) + 1;
}

// A controller started again keeps the job its master job runs: the newest
// stored job with layers, as the last one downloaded.
void remember_pallet_job() {
  time_t newest = 0;
  for (const auto& [name, text] : mem.jobs) {
    struct stat st {};
    if (job_layer_places(text).empty() || stat((opt.folder + "/JOBS/" + name + ".JBI").c_str(), &st) != 0) continue;
    if (last_pallet_job.empty() || st.st_mtime >= newest) {
      newest = st.st_mtime;
      last_pallet_job = name;
    }
  }
}

bool parse_play(const std::string& s) {
  auto& p = opt.play;
  const int n = std::sscanf(s.c_str(), "%d:%d:%d:%d:%d:%d", &p.base, &p.slot, &p.places, &p.layers,
                            &p.ms, &p.boxes);
  if (n != 5 && n != 6) return false;
  return p.boxes >= 0 && p.base >= 0 && p.slot >= 0 && p.slot < 4 && p.places >= 0 && p.layers >= 0 && p.ms > 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Whoever reads stdout may stop reading; the controller goes on.
  signal(SIGPIPE, SIG_IGN);
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--udp-port") opt.udp_port = std::atoi(next().c_str());
    else if (a == "--serial") opt.serial = next();
    else if (a == "--folder") opt.folder = next();
    else if (a == "--block") opt.block = std::atoi(next().c_str());
    else if (a == "--upload-header") opt.upload_header = next();
    else if (a == "--delay-ms") opt.delay_ms = std::atoi(next().c_str());
    else if (a == "--verbose") opt.verbose = true;
    else if (a == "--commands") opt.commands = true;
    else if (a == "--number-first") opt.number_first = true;
    else if (a == "--play") {
      if (!parse_play(next())) { fprintf(stderr, "robot_controller: bad play %s\n", argv[i]); return 2; }
    }
    else if (a == "--fault") {
      if (!parse_fault(next())) { fprintf(stderr, "robot_controller: bad fault %s\n", argv[i]); return 2; }
    } else {
      fprintf(stderr, "robot_controller: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (opt.block < 1 || opt.block > 900) opt.block = 255;
  load_memory();
  remember_pallet_job();
  if (!opt.serial.empty()) {
    if (!open_serial()) { perror("robot_controller: serial"); return 1; }
    printf("READY\n");
  } else {
    if (opt.udp_port < 0) opt.udp_port = 0;
    if (!open_udp()) { fprintf(stderr, "robot_controller: cannot bind UDP ports\n"); return 1; }
    printf("PORT %d\n", opt.udp_port);
  }
  fflush(stdout);
  bool commands = opt.commands;
  std::string command_line;
  for (;;) {
    // A frame held back: the host's frames wait (the system queues them)
    // while the job goes on counting.
    send_held();
    if (!holding() && serial_fd >= 0) serial_frames();
    pollfd p[3];
    int n = 0;
    if (!holding()) {
      if (serial_fd >= 0) p[n++] = {serial_fd, POLLIN, 0};
      else { p[n++] = {udp_fd[0], POLLIN, 0}; p[n++] = {udp_fd[1], POLLIN, 0}; }
    }
    const int input = commands ? n : -1;
    if (commands) p[n++] = {0, POLLIN, 0};
    int wait = play_step();
    if (holding()) wait = std::min(wait, std::max(0, static_cast<int>(held.due_ms - now_ms()) + 1));
    if (poll(p, n, wait) < 0) continue;
    if (input >= 0 && (p[input].revents & (POLLIN | POLLHUP))) {
      char c[256];
      const ssize_t got = read(0, c, sizeof c);
      if (got <= 0) commands = false;
      for (ssize_t i = 0; i < got; i++) {
        if (c[i] != '\n') { command_line += c[i]; continue; }
        on_command(command_line);
        command_line.clear();
      }
    }
    if (holding()) continue;
    if (serial_fd >= 0) {
      if (p[0].revents & POLLIN) {
        unsigned char b[1024];
        const ssize_t got = read(serial_fd, b, sizeof b);
        if (got > 0) {
          // A partial frame older than a second is line noise.
          if (!serial_buffer.empty() && now_ms() - serial_last > 1000) serial_buffer.clear();
          serial_buffer.insert(serial_buffer.end(), b, b + got);
          serial_last = now_ms();
          serial_frames();
        }
      } else if (p[0].revents & (POLLHUP | POLLERR)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      continue;
    }
    for (int i = 0; i < 2; i++) {
      if (!(p[i].revents & POLLIN) || holding()) continue;
      unsigned char b[2048];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t got = recvfrom(udp_fd[i], b, sizeof b, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (got <= 0) continue;
      udp_peer[i] = from;
      udp_peer_known[i] = true;
      on_datagram(i, b, static_cast<int>(got));
    }
  }
}
