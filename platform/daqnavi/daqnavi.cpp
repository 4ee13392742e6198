#include "platform/daqnavi/daqnavi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Board {
  int number;
  char description[DAQ_DESCRIPTION_SIZE];
  int ports;
  uint8_t inputs[DAQ_MAX_PORTS];
  uint8_t outputs[DAQ_MAX_PORTS];
  bool failing;
  int writes;
  std::vector<daq_sim_write> log;
};

// Counts a write and notes it with its time and the ports it left.
void note_write(Board* b) {
  b->writes++;
  uint32_t word = 0;
  for (int i = 0; i < 4 && i < b->ports; i++) word |= static_cast<uint32_t>(b->outputs[i]) << (8 * i);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
  // A running cell writes its outputs at every tick: the log keeps the
  // newest writes, not a shift's worth of them.
  if (b->log.size() >= 2 * DAQ_SIM_LOG_KEPT) b->log.erase(b->log.begin(), b->log.end() - DAQ_SIM_LOG_KEPT);
  b->log.push_back({ms, word});
}

std::mutex boards_lock;
std::vector<Board> boards;
bool boards_made = false;
bool default_board = false;  // the board list is the default one

Board make_board(int number, const char* description, int ports) {
  Board b{};
  b.number = number;
  std::snprintf(b.description, sizeof b.description, "%s", description ? description : "");
  b.ports = ports < 1 ? 1 : ports > DAQ_MAX_PORTS ? DAQ_MAX_PORTS : ports;
  return b;
}

void ensure_boards() {
  if (boards_made) return;
  boards_made = true;
  default_board = true;
  boards.push_back(make_board(0, "USB-4702,BID#0", 4));
}

Board* board_by_number(int number) {
  ensure_boards();
  for (Board& b : boards)
    if (b.number == number) return &b;
  return nullptr;
}

Board* board_by_description(const wchar_t* description) {
  ensure_boards();
  char text[DAQ_DESCRIPTION_SIZE] = {};
  std::wcstombs(text, description, sizeof text - 1);
  for (Board& b : boards)
    if (std::strcmp(b.description, text) == 0) return &b;
  return nullptr;
}

// The lines added to the file named by DUROVAZOD_BOARD_COMMANDS since the
// last read, each "input <board> <bit> <0 or 1>": a person (or a script)
// sets the simulated inputs of the running program, as a wired switch
// would. A line cut short is taken once it is whole; a line not understood
// is printed and skipped. Called with the boards locked.
//
// The file stays open between reads: the inputs are read at every tick,
// and reading the open file on from where the last read ended is one call,
// a fraction of looking its path up. Whether the path still names the same
// file (removed, or made again) is asked at most twice a second while
// nothing new came.
struct Commands_File {
  std::string path;
  int fd = -1;
  ino_t inode = 0;
  long taken = 0;  // bytes of whole lines already applied
  std::chrono::steady_clock::time_point checked{};  // the path last asked
  std::chrono::steady_clock::time_point applied{};  // the last line applied
};
// How long the inputs a line set hold before the next line is applied, as a
// real input stays at its level for a while: every part of the program that
// reads the board sees it, however many reads the others make meanwhile.
constexpr std::chrono::milliseconds COMMAND_HOLD{200};
Commands_File commands_file;

void forget_commands_file() {
  if (commands_file.fd >= 0) close(commands_file.fd);
  commands_file = Commands_File{};
}

void apply_command_line(const char* line) {
  int number = 0, bit = 0, value = 0;
  char end = 0;
  Board* b = nullptr;
  if (std::sscanf(line, "input %d %d %d %c", &number, &bit, &value, &end) == 3 && (value == 0 || value == 1))
    b = board_by_number(number);
  if (b == nullptr || bit < 0 || bit >= 8 * b->ports) {
    std::fprintf(stderr, "board commands: not understood: %s\n", line);
    return;
  }
  const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
  if (value) b->inputs[bit / 8] |= mask;
  else b->inputs[bit / 8] &= static_cast<uint8_t>(~mask);
}

void apply_board_commands() {
  const char* path = std::getenv("DUROVAZOD_BOARD_COMMANDS");
  if (path == nullptr || path[0] == 0) {
    if (commands_file.fd >= 0 || !commands_file.path.empty()) forget_commands_file();
    return;
  }
  Commands_File& f = commands_file;
  if (f.path != path) {
    forget_commands_file();
    f.path = path;
  }
  char buffer[4096];
  ssize_t got = 0;
  if (f.fd >= 0) {
    got = pread(f.fd, buffer, sizeof buffer, f.taken);
    if (got <= 0) {
      // Nothing new: now and then the path is asked whether it still names
      // the file read, and whether that was emptied and started again.
      const auto now = std::chrono::steady_clock::now();
      if (now - f.checked < std::chrono::milliseconds(500)) return;
      f.checked = now;
      struct stat named;
      if (stat(path, &named) == 0 && named.st_ino == f.inode) {
        if (named.st_size >= f.taken) return;
        f.taken = 0;
      } else {
        close(f.fd);  // removed or made again: the new file is read from its start
        f.fd = -1;
      }
    }
  }
  if (f.fd < 0) {
    f.fd = open(path, O_RDONLY | O_CLOEXEC);
    if (f.fd < 0) return;
    struct stat st;
    if (fstat(f.fd, &st) != 0) {
      forget_commands_file();
      return;
    }
    if (st.st_ino != f.inode) f.taken = 0;  // another file
    f.inode = st.st_ino;
    f.checked = std::chrono::steady_clock::now();
  }
  // One whole line at a time, as a board's inputs change one after the
  // other: a trigger put on and off again by two lines is seen on for the
  // hold time. A line cut short is read again with the rest of it.
  const auto now = std::chrono::steady_clock::now();
  if (now - f.applied < COMMAND_HOLD) return;
  if (got <= 0) got = pread(f.fd, buffer, sizeof buffer, f.taken);
  if (got <= 0) return;
  const std::string added(buffer, static_cast<size_t>(got));
  const size_t nl = added.find('\n');
  if (nl == std::string::npos) return;
  f.taken += static_cast<long>(nl + 1);
  f.applied = now;
  apply_command_line(added.substr(0, nl).c_str());
}

ErrorCode read_ports(int number, int port, int count, uint8_t* data) {
  std::lock_guard<std::mutex> hold(boards_lock);
  apply_board_commands();
  Board* b = board_by_number(number);
  if (!b) return ErrorDeviceNotExist;
  if (b->failing) return ErrorDeviceUnrecognized;
  if (!data || port < 0 || count < 0 || port + count > b->ports) return ErrorParamOutOfRange;
  std::memcpy(data, b->inputs + port, count);
  return Success;
}

ErrorCode write_ports(int number, int port, int count, const uint8_t* data) {
  std::lock_guard<std::mutex> hold(boards_lock);
  Board* b = board_by_number(number);
  if (!b) return ErrorDeviceNotExist;
  if (b->failing) return ErrorDeviceUnrecognized;
  if (!data || port < 0 || count < 0 || port + count > b->ports) return ErrorParamOutOfRange;
  std::memcpy(b->outputs + port, data, count);
  note_write(b);
  return Success;
}

BufferedAiCtrl* create_buffered_ai() { return new BufferedAiCtrl; }
InstantDoCtrl* create_instant_do() { return new InstantDoCtrl; }
InstantDiCtrl* create_instant_di() { return new InstantDiCtrl; }
InstantAiCtrl* create_instant_ai() { return new InstantAiCtrl; }

int library_marker = 0;

}  // namespace

ErrorCode DaqCtrlBase::setSelectedDevice(const DeviceInformation& info) {
  std::lock_guard<std::mutex> hold(boards_lock);
  Board* b = info.DeviceNumber >= 0 ? board_by_number(info.DeviceNumber)
                                    : board_by_description(info.Description);
  if (!b) return ErrorDeviceNotExist;
  board_ = b->number;
  return Success;
}

ErrorCode InstantDoCtrl::Write(int32_t port, int32_t count, const uint8_t* data) {
  if (board_ < 0) return ErrorFuncNotInited;
  return write_ports(board_, port, count, data);
}

ErrorCode InstantDiCtrl::Read(int32_t port, int32_t count, uint8_t* data) {
  if (board_ < 0) return ErrorFuncNotInited;
  return read_ports(board_, port, count, data);
}

BufferedAiCtrl::~BufferedAiCtrl() { Stop(); }

void BufferedAiCtrl::setScanChannel(int32_t first, int32_t count, int32_t samples,
                                    int32_t interval_count) {
  first_ = first;
  channels_ = count;
  samples_ = samples;
  interval_count_ = interval_count;
}

ErrorCode BufferedAiCtrl::Prepare() {
  if (board_ < 0) return ErrorFuncNotInited;
  prepared_ = true;
  return Success;
}

ErrorCode BufferedAiCtrl::Start() {
  if (board_ < 0 || !prepared_ || !streaming_) return ErrorFuncNotInited;
  if (running_) return Success;
  running_ = true;
  thread_ = std::thread([this] { run(); });
  return Success;
}

ErrorCode BufferedAiCtrl::Stop() {
  if (!running_) return board_ < 0 ? ErrorFuncNotInited : Success;
  running_ = false;
  if (thread_.joinable()) thread_.join();
  if (stopped_) {
    BfdAiEventArgs args{0, block_count_};
    stopped_->BfdAiEvent(this, &args);
  }
  return Success;
}

int32_t BufferedAiCtrl::GetData(int32_t count, double* data) {
  int32_t n = count < block_count_ ? count : block_count_;
  if (n < 0 || !data) return 0;
  std::memcpy(data, block_, n * sizeof(double));
  return n;
}

// A sine per channel, one block per 100 ms.
void BufferedAiCtrl::run() {
  long tick = 0;
  while (running_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!running_) break;
    long n = static_cast<long>(interval_count_) * channels_;
    if (n < 0) n = 0;
    if (n > 4096) n = 4096;
    int channels = channels_ > 0 ? channels_ : 1;
    for (long i = 0; i < n; i++) block_[i] = std::sin(0.01 * (tick * n + i) + i % channels);
    block_count_ = static_cast<int32_t>(n);
    tick++;
    if (ready_) {
      BfdAiEventArgs args{0, block_count_};
      ready_->BfdAiEvent(this, &args);
    }
  }
}

void* daq_load_library(const char* name) {
  if (!name || std::strcmp(name, "biodaq.dll") != 0) return nullptr;
  return &library_marker;
}

void* daq_library_symbol(void* library, const char* name) {
  if (library != &library_marker || !name) return nullptr;
  if (!std::strcmp(name, "AdxBufferedAiCtrlCreate")) return reinterpret_cast<void*>(create_buffered_ai);
  if (!std::strcmp(name, "AdxInstantDoCtrlCreate")) return reinterpret_cast<void*>(create_instant_do);
  if (!std::strcmp(name, "AdxInstantDiCtrlCreate")) return reinterpret_cast<void*>(create_instant_di);
  if (!std::strcmp(name, "AdxInstantAiCtrlCreate")) return reinterpret_cast<void*>(create_instant_ai);
  return nullptr;
}

ErrorCode BDaqDevice::Open(int32_t number, AccessMode, BDaqDevice*& device) {
  device = nullptr;
  {
    std::lock_guard<std::mutex> hold(boards_lock);
    Board* b = board_by_number(number);
    if (!b) return ErrorDeviceNotExist;
    if (b->failing) return ErrorDeviceUnrecognized;
  }
  device = new BDaqDevice;
  device->board = number;
  return Success;
}

ErrorCode BDaqDevice::GetModule(int32_t index, BDaqDio*& module) {
  module = nullptr;
  if (index != 0) return ErrorParamOutOfRange;
  dio.board = board;
  module = &dio;
  return Success;
}

ErrorCode BDaqDio::DiRead(int32_t port, int32_t count, uint8_t* data) {
  return read_ports(board, port, count, data);
}

ErrorCode BDaqDio::DoWrite(int32_t port, int32_t count, const uint8_t* data) {
  return write_ports(board, port, count, data);
}

long DRV_DeviceOpen(unsigned long device, long* handle) {
  std::lock_guard<std::mutex> hold(boards_lock);
  Board* b = board_by_number(static_cast<int>(device));
  if (!b || b->failing) return 1;
  if (handle) *handle = static_cast<long>(device) + 1;
  return 0;
}

long DRV_DioWritePortByte(long handle, PT_DioWritePortByte* params) {
  if (!params || handle <= 0) return 2;
  uint8_t value = 0;
  if (read_ports(static_cast<int>(handle - 1), 0, 0, &value) != Success) return 3;
  std::lock_guard<std::mutex> hold(boards_lock);
  Board* b = board_by_number(static_cast<int>(handle - 1));
  if (!b || params->port >= b->ports) return 4;
  uint8_t old = b->outputs[params->port];
  b->outputs[params->port] = static_cast<uint8_t>((old & ~params->mask) | (params->state & params->mask));
  note_write(b);
  return 0;
}

long DRV_DioReadPortByte(long handle, PT_DioReadPortByte* params) {
  if (!params || !params->value || handle <= 0) return 2;
  uint8_t value = 0;
  ErrorCode r = read_ports(static_cast<int>(handle - 1), params->port, 1, &value);
  if (r != Success) return 3;
  *params->value = value;
  return 0;
}

void DRV_GetErrorMessage(long code, char* message) {
  if (!message) return;
  const char* text = code == 0 ? "Success" : code == 1 ? "Device not found"
                   : code == 3 ? "Device not answering" : "Invalid port";
  std::snprintf(message, 80, "%s", text);
}

void daq_sim_add_board(int number, const char* description, int ports) {
  std::lock_guard<std::mutex> hold(boards_lock);
  if (!boards_made || default_board) boards.clear();
  boards_made = true;
  default_board = false;
  for (Board& b : boards)
    if (b.number == number) {
      b = make_board(number, description, ports);
      return;
    }
  boards.push_back(make_board(number, description, ports));
}

void daq_sim_reset() {
  std::lock_guard<std::mutex> hold(boards_lock);
  forget_commands_file();
  boards.clear();
  boards_made = false;
  default_board = false;
}

void daq_sim_set_input(int number, int port, int value) {
  std::lock_guard<std::mutex> hold(boards_lock);
  Board* b = board_by_number(number);
  if (b && port >= 0 && port < b->ports) b->inputs[port] = static_cast<uint8_t>(value);
}

int daq_sim_output(int number, int port) {
  std::lock_guard<std::mutex> hold(boards_lock);
  Board* b = board_by_number(number);
  if (!b || port < 0 || port >= b->ports) return -1;
  return b->outputs[port];
}

void daq_sim_set_failing(int number, bool failing) {
  std::lock_guard<std::mutex> hold(boards_lock);
  if (Board* b = board_by_number(number)) b->failing = failing;
}

int daq_sim_writes(int number) {
  std::lock_guard<std::mutex> hold(boards_lock);
  Board* b = board_by_number(number);
  return b ? b->writes : 0;
}

std::vector<daq_sim_write> daq_sim_write_log(int number) {
  std::lock_guard<std::mutex> hold(boards_lock);
  Board* b = board_by_number(number);
  return b ? b->log : std::vector<daq_sim_write>{};
}
