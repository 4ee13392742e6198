// Digital and analog I/O boards as the cell PC's I/O kit presents them: the
// instant digital input and output controls and the analog input controls
// (made by the library's creators, found by name after the library is
// loaded), the device and module classes of the board table, and the four
// calls of the legacy driver. Behind them are simulated boards held in
// memory: a test or the demo adds boards, sets their inputs and reads their
// outputs. A board is known by its device number and its description
// ("USB-4702,BID#0"); without any board added, board 0 "USB-4702,BID#0" with
// 4 ports exists.
#pragma once

#include <vector>

#include <cstddef>
#include <cstdint>
#include <thread>

using ErrorCode = uint32_t;
constexpr ErrorCode Success = 0;
// Failures are 0xE0000000 and above, as the kit reports them.
constexpr ErrorCode ErrorDeviceNotExist = 0xE0000002;
constexpr ErrorCode ErrorParamOutOfRange = 0xE0000004;
constexpr ErrorCode ErrorFuncNotInited = 0xE0000010;
constexpr ErrorCode ErrorDeviceUnrecognized = 0xE0000020;

enum AccessMode { ModeRead = 0, ModeWrite = 1, ModeWriteWithReset = 2 };

constexpr int DAQ_DESCRIPTION_SIZE = 64;
constexpr int DAQ_MAX_PORTS = 64;

struct DeviceInformation {
  int32_t DeviceNumber = -1;  // -1: select by description
  AccessMode DeviceMode = ModeWrite;
  int32_t ModuleIndex = 0;
  wchar_t Description[DAQ_DESCRIPTION_SIZE] = {};
};

// The controls share the selection of one device.
class DaqCtrlBase {
 public:
  virtual ~DaqCtrlBase() = default;
  ErrorCode setSelectedDevice(const DeviceInformation& info);
  bool Initialized() const { return board_ >= 0; }
  int selected_board() const { return board_; }
  void Dispose() { delete this; }

 protected:
  int board_ = -1;
};

class InstantDoCtrl : public DaqCtrlBase {
 public:
  ErrorCode Write(int32_t port, int32_t count, const uint8_t* data);
};

class InstantDiCtrl : public DaqCtrlBase {
 public:
  ErrorCode Read(int32_t port, int32_t count, uint8_t* data);
};

class InstantAiCtrl : public DaqCtrlBase {};

// Events of the buffered analog input control.
struct BfdAiEventArgs {
  int32_t Offset;
  int32_t Count;
};
class BufferedAiCtrl;
class BfdAiEventListener {
 public:
  virtual ~BfdAiEventListener() = default;
  virtual void BfdAiEvent(void* sender, BfdAiEventArgs* args) = 0;
};

// Streams simulated samples: while running, a thread of the kit delivers one
// block of interval count x channel count samples every 100 ms to the
// data-ready listeners (on that thread, not the caller's).
class BufferedAiCtrl : public DaqCtrlBase {
 public:
  ~BufferedAiCtrl() override;
  void addDataReadyHandler(BfdAiEventListener* listener) { ready_ = listener; }
  void addStoppedHandler(BfdAiEventListener* listener) { stopped_ = listener; }
  void setStreaming(bool on) { streaming_ = on; }
  void setScanChannel(int32_t first, int32_t count, int32_t samples, int32_t interval_count);
  void setConvertClockRate(double rate) { clock_rate_ = rate; }
  ErrorCode Prepare();
  ErrorCode Start();
  ErrorCode Stop();
  // Copies up to count samples of the last block; the count copied.
  int32_t GetData(int32_t count, double* data);
  bool running() const { return running_; }

 private:
  void run();
  BfdAiEventListener* ready_ = nullptr;
  BfdAiEventListener* stopped_ = nullptr;
  bool streaming_ = false;
  int32_t first_ = 0, channels_ = 0, samples_ = 0, interval_count_ = 0;
  double clock_rate_ = 0;
  bool prepared_ = false;
  volatile bool running_ = false;
  std::thread thread_;
  double block_[4096] = {};
  int32_t block_count_ = 0;
};

// The library and its creators. daq_load_library knows "biodaq.dll" only;
// daq_library_symbol finds "AdxBufferedAiCtrlCreate",
// "AdxInstantDoCtrlCreate", "AdxInstantDiCtrlCreate", "AdxInstantAiCtrlCreate".
void* daq_load_library(const char* name);
void* daq_library_symbol(void* library, const char* name);
using BufferedAiCtrlCreator = BufferedAiCtrl* (*)();
using InstantDoCtrlCreator = InstantDoCtrl* (*)();
using InstantDiCtrlCreator = InstantDiCtrl* (*)();
using InstantAiCtrlCreator = InstantAiCtrl* (*)();

// The board table's device and digital I/O module.
class BDaqDio {
 public:
  ErrorCode DiRead(int32_t port, int32_t count, uint8_t* data);
  ErrorCode DoWrite(int32_t port, int32_t count, const uint8_t* data);
  int board = -1;
};
class BDaqDevice {
 public:
  static ErrorCode Open(int32_t number, AccessMode mode, BDaqDevice*& device);
  ErrorCode GetModule(int32_t index, BDaqDio*& dio);
  int board = -1;
  BDaqDio dio;
};

// The legacy driver: device n is simulated board n.
struct PT_DioWritePortByte {
  uint16_t port;
  uint16_t mask;
  uint16_t state;
};
struct PT_DioReadPortByte {
  uint16_t port;
  uint16_t* value;
};
long DRV_DeviceOpen(unsigned long device, long* handle);
long DRV_DioWritePortByte(long handle, PT_DioWritePortByte* params);
long DRV_DioReadPortByte(long handle, PT_DioReadPortByte* params);
void DRV_GetErrorMessage(long code, char* message);

// The simulation. Boards added replace the default board.
void daq_sim_add_board(int number, const char* description, int ports);
void daq_sim_reset();  // back to the default board, all bytes 0, nothing failing
void daq_sim_set_input(int number, int port, int value);
int daq_sim_output(int number, int port);  // -1 when there is no such port
// A failing board refuses every read and write (as an unplugged one).
void daq_sim_set_failing(int number, bool failing);
// Writes seen by a board since it was added.
int daq_sim_writes(int number);
// Each of those writes with its time: milliseconds of the steady clock and
// the board's first four output ports after it (port 0 the low byte). Once
// twice DAQ_SIM_LOG_KEPT writes are logged, the older ones are dropped down
// to the newest DAQ_SIM_LOG_KEPT.
constexpr size_t DAQ_SIM_LOG_KEPT = 65536;
struct daq_sim_write {
  double ms;
  uint32_t word;
};
std::vector<daq_sim_write> daq_sim_write_log(int number);
