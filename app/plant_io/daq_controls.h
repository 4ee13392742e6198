// The holder of the I/O kit's four controls: the instant digital output and
// input controls through which a board chosen by its description is driven,
// and the buffered and instant analog input controls. Its window TFormAn is a
// test of streamed analog input: Start begins a buffered acquisition, the
// window counts seconds and data events and lists the samples of the last
// block. It is made, hidden, the first time such a board is opened.
#pragma once

#include <mutex>

#include "platform/daqnavi/daqnavi.h"
#include "platform/vcl/vcl.h"

constexpr int DAQ_SAMPLES_MAX = 4096;

class TFormAn : public TForm {
 public:
  explicit TFormAn(TComponent* AOwner);
  TLabel *Label1, *Dname, *Lab_Err, *Error_Fn, *Label2, *tp_datas, *Label3, *tp_secs;
  TListBox* ListBox1;
  TButton *bt_start, *bt_stop;
  TTimer* Timer1;

  void FormCreate(TObject* Sender);
  void bt_startClick(TObject* Sender);
  void bt_stopClick(TObject* Sender);
  void Timer1Timer(TObject* Sender);
};

// Takes each new block of the buffered analog input (on the kit's thread).
class DataReadyHandler : public BfdAiEventListener {
 public:
  void BfdAiEvent(void* sender, BfdAiEventArgs* args) override;
};
// Prints the end of a stream to the standard output.
class StoppedHandler : public BfdAiEventListener {
 public:
  void BfdAiEvent(void* sender, BfdAiEventArgs* args) override;
};

// The controls and the acquisition state, shared by the window, the
// handlers and the board code. The handlers run on the kit's thread: the
// counters and the samples are read and written under daq_lock only.
struct sDaq_State {
  BufferedAiCtrl* buffered_ai = nullptr;
  InstantDoCtrl* instant_do = nullptr;
  InstantDiCtrl* instant_di = nullptr;
  InstantAiCtrl* instant_ai = nullptr;
  void* library = nullptr;
  bool loaded = false;
  bool device_selected = false;
  bool running = false;
  int seconds = 0;
  int data_events_since_start = 0;
  int data_events = 0;
  int data_events_shown = -1;
  int block_samples = 0;
  double samples[DAQ_SAMPLES_MAX] = {};
  int samples_bytes = 0;
  int first_channel = 0;
  int channel_count = 0;
  int interval_count = 0;
  double clock_rate = 0;
  wchar_t description[201] = {};
};

extern sDaq_State daq_state;
extern std::mutex daq_lock;
extern TFormAn* FormAn;

// Makes the window (hidden) when it does not exist yet.
TFormAn* make_daq_holder();
bool run_analog_acquisition(bool start);
bool select_daq_device(const wchar_t* description);
bool daq_read_inputs(unsigned char* bytes, int ports);
bool daq_write_outputs(const unsigned char* bytes, int ports);
