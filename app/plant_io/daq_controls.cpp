/*
 * Drives a data acquisition board through control objects obtained at run time from biodaq.dll,
 * and offers a small window for testing streamed analog input. Building the window loads the
 * library and creates the controls kept in daq_state, and select_daq_device then points them at a
 * board before digital ports are read or written. During a stream the kit's thread copies the
 * newest block into daq_state and a timer of the window displays it; daq_lock guards the counters
 * and samples that pass between the two.
 */
#include "app/plant_io/daq_controls.h"

#include <cstdio>
#include <cwchar>

#include "app/shell/trace.h"
#include "shared/library_trace.h"

sDaq_State daq_state;
std::mutex daq_lock;
TFormAn* FormAn = nullptr;

namespace {

// Registered by address in FormCreate, so it has static lifetime: the buffered control keeps
// calling it after that method has returned.
DataReadyHandler data_ready_handler;

String narrow(const wchar_t* text) { return String(text); }

// Does nothing while there is no window, so select_daq_device can report failures without checking
// for one.
void show_error(const char* text) {
  if (!FormAn) return;
  FormAn->Error_Fn->Caption = text;
  FormAn->Lab_Err->Visible = true;
}

// The form is both owner, which frees the label along with it, and parent, without which the label
// would not be drawn.
TLabel* label(TFormAn* form, const char* caption, int left, int top) {
  TLabel* l = new TLabel(form);
  l->Parent = form;
  l->Caption = caption;
  l->Left = left;
  l->Top = top;
  return l;
}

}  // namespace

TFormAn::TFormAn(TComponent* AOwner) : TForm(AOwner) {
  Caption = "FormAn";
  Width = 420;
  Height = 420;
  Label1 = label(this, "Device Name", 10, 10);
  Dname = label(this, "", 120, 10);
  Lab_Err = label(this, "Error", 10, 35);
  Lab_Err->Visible = false;
  Error_Fn = label(this, "", 120, 35);
  Label2 = label(this, "Read Data", 10, 60);
  tp_datas = label(this, "0", 120, 60);
  Label3 = label(this, "Seconds", 10, 85);
  tp_secs = label(this, "0", 120, 85);
  ListBox1 = new TListBox(this);
  ListBox1->Parent = this;
  ListBox1->SetBounds(10, 110, 390, 220);
  bt_start = new TButton(this);
  bt_start->Parent = this;
  bt_start->Caption = "Start ";
  bt_start->SetBounds(10, 340, 90, 30);
  bt_start->OnClick = [this](TObject* s) { bt_startClick(s); };
  bt_stop = new TButton(this);
  bt_stop->Parent = this;
  bt_stop->Caption = "Stop";
  bt_stop->SetBounds(110, 340, 90, 30);
  bt_stop->Visible = false;
  bt_stop->OnClick = [this](TObject* s) { bt_stopClick(s); };
  Timer1 = new TTimer(this);
  Timer1->Interval = 1000;
  Timer1->Enabled = false;
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
  // Called directly because the widgets are built in code; without this call no control would
  // exist and select_daq_device would fail.
  FormCreate(this);
}

void TFormAn::FormCreate(TObject*) {
  // The flag records the attempt, not its outcome: the library is loaded once, and a load that
  // failed is not tried again.
  if (!daq_state.loaded) {
    daq_state.library = daq_load_library("biodaq.dll");
    daq_state.loaded = true;
  }
  void* lib = daq_state.library;
  // A creator that the library does not export leaves its control null, which is why the functions
  // below test each pointer before use.
  if (auto make = reinterpret_cast<BufferedAiCtrlCreator>(daq_library_symbol(lib, "AdxBufferedAiCtrlCreate")))
    daq_state.buffered_ai = make();
  if (auto make = reinterpret_cast<InstantDoCtrlCreator>(daq_library_symbol(lib, "AdxInstantDoCtrlCreate")))
    daq_state.instant_do = make();
  if (auto make = reinterpret_cast<InstantDiCtrlCreator>(daq_library_symbol(lib, "AdxInstantDiCtrlCreate")))
    daq_state.instant_di = make();
  if (auto make = reinterpret_cast<InstantAiCtrlCreator>(daq_library_symbol(lib, "AdxInstantAiCtrlCreate")))
    daq_state.instant_ai = make();
  if (daq_state.buffered_ai) {
    daq_state.buffered_ai->addDataReadyHandler(&data_ready_handler);
    daq_state.buffered_ai->addStoppedHandler(new StoppedHandler);
  }
}

void TFormAn::bt_startClick(TObject*) {
  // The fixed description is a fallback, used only while no earlier selection has succeeded.
  if (!daq_state.device_selected) select_daq_device(L"USB-4702,BID#0");
  bool started = run_analog_acquisition(true);
  {
    // The stream may already be running here, so the handler can be changing the same counters on
    // its own thread.
    std::lock_guard<std::mutex> hold(daq_lock);
    daq_state.data_events_since_start = 0;
    daq_state.seconds = 0;
    daq_state.running = true;
    // The event count starts again at 0, so the first block of this run is
    // shown even when the last run ended on the same count.
    daq_state.data_events_shown = -1;
  }
  if (!started) {
    show_error("Start Fails");
    return;
  }
  bt_stop->Visible = true;
  bt_start->Visible = false;
  Timer1->Enabled = true;
}

void TFormAn::bt_stopClick(TObject*) {
  // Must come before daq_lock is taken below: the call locks the same non-recursive mutex and
  // would deadlock otherwise.
  run_analog_acquisition(false);
  bt_stop->Visible = false;
  bt_start->Visible = true;
  Timer1->Enabled = false;
  std::lock_guard<std::mutex> hold(daq_lock);
  daq_state.running = false;
}

void TFormAn::Timer1Timer(TObject*) {
  char text[64];
  std::unique_lock<std::mutex> hold(daq_lock);
  if (!daq_state.running) return;
  daq_state.seconds++;
  std::snprintf(text, sizeof text, "%d", daq_state.seconds);
  tp_secs->Caption = text;
  // Redraws only when a block has arrived since the last tick. With 3 shown and 5 counted, the
  // list is rebuilt once from the newest block and the one between is never listed. The -1 set at
  // a start differs from any count, so the first tick redraws.
  if (daq_state.data_events == daq_state.data_events_shown) return;
  daq_state.data_events_shown = daq_state.data_events;
  std::snprintf(text, sizeof text, "%d", daq_state.data_events_since_start);
  tp_datas->Caption = text;
  ListBox1->Items->Clear();
  ListBox1->Items->Add("Data");
  for (int i = 0; i < daq_state.block_samples && i < DAQ_SAMPLES_MAX; i++) {
    std::snprintf(text, sizeof text, "%d: %f", i, daq_state.samples[i]);
    ListBox1->Items->Add(text);
  }
}

// Holds daq_lock through GetData, so the timer cannot list a half-written block. An event without
// arguments still counts, as a block of 0 samples.
void DataReadyHandler::BfdAiEvent(void*, BfdAiEventArgs* args) {
  std::lock_guard<std::mutex> hold(daq_lock);
  daq_state.data_events_since_start++;
  int count = args ? args->Count : 0;
  // Keeps the copy inside the samples array: a count of 5000 becomes 4096, and a negative one
  // becomes 0.
  if (count > DAQ_SAMPLES_MAX) count = DAQ_SAMPLES_MAX;
  if (count < 0) count = 0;
  daq_state.block_samples = count;
  daq_state.data_events++;
  if (daq_state.buffered_ai) daq_state.buffered_ai->GetData(count, daq_state.samples);
}

void StoppedHandler::BfdAiEvent(void*, BfdAiEventArgs* args) {
  std::printf("Streaming AI stopped: offset = %d, count = %d\n", args ? args->Offset : 0,
              args ? args->Count : 0);
}

// The form gets no owner, so no other component frees it, and later calls return the same one.
TFormAn* make_daq_holder() {
  if (!FormAn) {
    FormAn = new TFormAn(nullptr);
    FormAn->Visible = false;
  }
  return FormAn;
}

bool run_analog_acquisition(bool start) {
  {
    // The lock is released before the kit is called: if Stop or Start waited for a handler that
    // itself needs daq_lock, neither side could go on.
    std::lock_guard<std::mutex> hold(daq_lock);
    daq_state.data_events = 0;
  }
  BufferedAiCtrl* ai = daq_state.buffered_ai;
  if (!ai) return false;
  if (!start) {
    ErrorCode r = ai->Stop();
    ai->setStreaming(false);
    return r == Success;
  }
  ai->setStreaming(true);
  // The scan settings are read from daq_state at this moment, so changing them during a run has no
  // effect until the next start.
  ai->setScanChannel(daq_state.first_channel, daq_state.channel_count, daq_state.interval_count,
                     daq_state.interval_count);
  ai->setConvertClockRate(daq_state.clock_rate);
  {
    std::lock_guard<std::mutex> hold(daq_lock);
    // Eight bytes for each double: 1000 samples on 2 channels give 16000.
    daq_state.samples_bytes = daq_state.interval_count * 8 * daq_state.channel_count;
  }
  ai->setStreaming(true);
  ai->Prepare();
  return ai->Start() == Success;
}

bool select_daq_device(const wchar_t* description) {
  // wcsncpy writes no terminator when the text fills all 200 characters, hence the explicit zero
  // after it. A null description is treated as empty.
  std::wcsncpy(daq_state.description, description ? description : L"", 200);
  daq_state.description[200] = 0;
  if (FormAn) FormAn->Dname->Caption = narrow(daq_state.description);
  DeviceInformation info;
  info.DeviceNumber = -1;
  info.DeviceMode = ModeWriteWithReset;
  info.ModuleIndex = 0;
  std::wcsncpy(info.Description, daq_state.description, DAQ_DESCRIPTION_SIZE - 1);
  info.Description[DAQ_DESCRIPTION_SIZE - 1] = 0;
  // Both digital controls are required: a missing one counts as a failed selection, and the first
  // failure ends the method before the remaining controls are touched.
  if (!daq_state.instant_do || daq_state.instant_do->setSelectedDevice(info) != Success) {
    show_error("Digital O Fails");
    dll_trace_text("Select Fails", "instantDoCtrl");
    return false;
  }
  if (!daq_state.instant_di || daq_state.instant_di->setSelectedDevice(info) != Success) {
    show_error("Digital I Fails");
    dll_trace_text("Select Fails", "instantDiCtrl");
    return false;
  }
  // The analog controls are optional, so their absence does not prevent the board from being
  // selected.
  if (daq_state.buffered_ai) daq_state.buffered_ai->setSelectedDevice(info);
  if (daq_state.instant_ai) daq_state.instant_ai->setSelectedDevice(info);
  daq_state.device_selected = true;
  return true;
}

// Reads whole ports from port 0 on, one byte each, so the buffer must hold at least that many
// bytes. False also covers a control that was never created.
bool daq_read_inputs(unsigned char* bytes, int ports) {
  return daq_state.instant_di && daq_state.instant_di->Read(0, ports, bytes) == Success;
}

bool daq_write_outputs(const unsigned char* bytes, int ports) {
  return daq_state.instant_do && daq_state.instant_do->Write(0, ports, bytes) == Success;
}
