// The trigger and exit poll tick by tick on the simulated I/O board, with
// the library's stopwatch paused and stepped a tenth of a second per tick:
// the debounce of signed trigger inputs, the booking of a camera's pending
// lot on the verify-exit edge (with its 200 ms pulse), the removal of lots
// at every change of a fed camera's exit input, failed reads, and the IO
// grid of the ongoing-details window (left as a picture under
// build/screens/).
#include <gtest/gtest.h>

#include <QImage>

#include "app/shell/trace.h"
#include "app/vision/exit/trigger_poll.h"
#include "shared/stopwatch.h"
#include "shared/watchdog.h"
#include "tests/vision/lot_cell.h"

namespace {

using namespace lot_test;

constexpr int TRIGGER_BIT = 3, VERIFY_BIT = 4, PULSE_BIT = 9, FED_TRIGGER_BIT = 5, EXIT_BIT = 6;

class TriggerPoll : public Lot_Cell {
 protected:
  void SetUp() override {
    Lot_Cell::SetUp();
    if (HasFatalFailure()) return;
    io_previous_inputs = 0;
    sys_time_ms();
    stopwatch(2);
    pall_test::clear_traces();
  }
  void TearDown() override {
    stopwatch(1);
    Lot_Cell::TearDown();
  }
  // One tick: the board's inputs are the word, the poll runs at the
  // watchdog pass's time, then a tenth of a second passes.
  // The sequence's tick ends the output pulses whose time is up first.
  static void tick(int word) {
    daq_sim_set_input(0, 0, word & 0xFF);
    daq_sim_set_input(0, 1, (word >> 8) & 0xFF);
    dog_time = sys_time_ms();
    end_due_output_pulses();
    poll_triggers_and_exits();
    stopwatch(3);
  }
  static int bit(int b) { return 1 << b; }
  static S0buffer* buffer(const char* name) { return find_exit_buffer(name); }
  static void add_lot(S0buffer* b, const char* name) {
    sLot lot{};
    lot.valid = 1;
    str_set(lot.name, name, sizeof lot.name);
    ASSERT_EQ(add_to_buffer(b, &lot), 0);
  }
  static void make_pending(const char* name) {
    sLot& lot = pending_lots[0];
    lot = sLot{};
    lot.valid = 1;
    lot.exit = 0;  // conveyor CA
    lot.input_line = 0;
    str_set(lot.name, name, sizeof lot.name);
  }
};

TEST_F(TriggerPoll, TheDebounceAcceptsATriggerOnlyAfterItsTime) {
  struct Case {
    const char* what;
    const char* trigger;
    int debounce;
    std::vector<int> inputs;    // word per tick
    std::vector<int> accepted;  // trigger_accepted[0] after each tick
  } cases[] = {
      {"3,250: on for 300 ms", "3,250", 250, {0, 8, 8, 8, 8, 8}, {0, 0, 0, 0, 1, 1}},
      {"-3: active while input 3 is off", "-3", 0, {8, 8, 0, 0, 0}, {0, 0, 0, 1, 1}},
      {"5, debounce 0: the next poll, never the edge's", "5", 0, {0, 32, 32}, {0, 0, 1}},
      {"a trigger dropping before its debounce", "3,250", 250, {8, 8, 0, 8, 8, 0, 8}, {0, 0, 0, 0, 0, 0, 0}},
      {"input 20 is no input", "20", 0, {0, 0xFFFF, 0xFFFF, 0}, {0, 0, 0, 0}},
      {"input -16 is no input", "-16", 0, {0xFFFF, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_field(camera_items[0], "Trigger:", c.trigger);
    trigger_debounce_ms[0] = c.debounce;  // what the planning step reads from "Trigger:"
    trigger_accepted[0] = trigger_raw[0] = 0;
    trigger_level[0] = 7;
    tick(0);
    tick(0xFFFF);
    tick(0);  // a known start: no edge left over from the case before
    trigger_level[0] = 7;
    for (size_t t = 0; t < c.inputs.size(); t++) {
      write_output_bit(1, 1);
      camera_hold[0] = 1;
      tick(c.inputs[t]);
      EXPECT_EQ(trigger_accepted[0], c.accepted[t]) << "tick " << t;
      // A low level switches the camera's outputs off at every poll and
      // lets go of a held camera; an active one leaves both.
      const bool low = trigger_level[0] == 0;
      EXPECT_EQ((current_output_word & bit(1)) == 0, low) << "tick " << t;
      EXPECT_EQ(camera_hold[0], low ? 0 : 1) << "tick " << t;
      if (low) {
        EXPECT_EQ(trigger_raw[0], 0) << "tick " << t;
      }
    }
    if (std::string(c.what).find("no input") != std::string::npos) {
      EXPECT_EQ(trigger_level[0], 7) << "the level was never read";
    }
  }
}

TEST_F(TriggerPoll, TheFirstPollSeesEveryInputOnAsChanged) {
  tick(bit(2) | bit(11) | bit(15));
  for (int b = 0; b < IO_POLL_BITS; b++) {
    const bool on = b == 2 || b == 11 || b == 15;
    EXPECT_EQ(io_input_changed[b], on ? 1 : 0) << b;
    EXPECT_EQ(io_input_on[b] != 0, on) << b;
    EXPECT_EQ(io_input_off[b] != 0, !on) << b;
  }
  EXPECT_EQ(io_previous_inputs, bit(2) | bit(11) | bit(15));
  tick(bit(2) | bit(11) | bit(15));
  for (int b = 0; b < IO_POLL_BITS; b++) EXPECT_EQ(io_input_changed[b], 0) << b;
}

TEST_F(TriggerPoll, AFailedReadOrNoBoardSkipsThePoll) {
  tick(bit(TRIGGER_BIT));
  ASSERT_EQ(trigger_level[0], bit(TRIGGER_BIT));
  daq_sim_set_failing(0, true);
  tick(0);
  daq_sim_set_failing(0, false);
  EXPECT_TRUE(pall_test::traced("===FAIL IO READ  =1"));
  EXPECT_EQ(trigger_level[0], bit(TRIGGER_BIT)) << "the tables keep the last good read";
  EXPECT_EQ(io_previous_inputs, bit(TRIGGER_BIT));
  // The change is seen against the last good word.
  tick(0);
  EXPECT_EQ(io_input_changed[TRIGGER_BIT], 1);
  EXPECT_EQ(trigger_level[0], 0);
  const char saved = io_device_item.Name[0];
  io_device_item.Name[0] = 0;
  tick(bit(TRIGGER_BIT));
  io_device_item.Name[0] = saved;
  EXPECT_EQ(trigger_level[0], 0) << "without a board nothing is read";
  EXPECT_EQ(io_previous_inputs, 0);
}

TEST_F(TriggerPoll, OnlyTheVerifyEdgeToActiveBooksThePendingLot) {
  mezure_dog.active = 1;  // the sequence runs: it times the pulse
  S0buffer* ca = buffer("CA");
  ASSERT_NE(ca, nullptr);
  make_pending("");
  strcpy(lot_event_id, "4-2");
  std::uintmax_t mark = log_size();
  tick(0);
  tick(0);
  EXPECT_EQ(num_in_buffer(ca), 0) << "no edge";
  EXPECT_EQ(verify_level[0], 0);
  tick(bit(VERIFY_BIT));
  EXPECT_EQ(verify_level[0], bit(VERIFY_BIT));
  ASSERT_EQ(num_in_buffer(ca), 1);
  EXPECT_EQ(pending_lots[0].valid, 0) << "the pending entry is cleared";
  std::vector<Event> events = events_since(mark);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, 25);
  EXPECT_EQ(events[0].subject, "4-2") << "a lot without a name goes by the sequence's lot";
  EXPECT_EQ(events[0].text, "Exit Buffer Name CA");
  // The 200 ms pulse of "Out_Verify_Exit:" 9, on the program's clock: on
  // at the booking, off at the first tick from 200 ms on.
  const std::vector<daq_sim_write> writes = daq_sim_write_log(0);
  ASSERT_GE(writes.size(), 1u);
  EXPECT_NE(writes.back().word & bit(PULSE_BIT), 0u);
  std::vector<int> pulse;
  for (int t = 0; t < 3; t++) {
    tick(bit(VERIFY_BIT));
    pulse.push_back((daq_sim_output(0, 1) >> (PULSE_BIT - 8)) & 1);
  }
  EXPECT_EQ(pulse, (std::vector<int>{1, 0, 0}));
  // Dropping and staying on book nothing; a named lot goes by its name.
  make_pending("9-1");
  mark = log_size();
  tick(0);
  EXPECT_EQ(verify_level[0], 0);
  EXPECT_EQ(num_in_buffer(ca), 1);
  EXPECT_EQ(pending_lots[0].valid, 1);
  tick(bit(VERIFY_BIT));
  EXPECT_EQ(num_in_buffer(ca), 2);
  events = events_since(mark);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].subject, "9-1");
  EXPECT_STREQ(exit_buffer_lot(ca, 1)->name, "9-1");
  for (int t = 0; t < 2; t++) tick(bit(VERIFY_BIT));
  EXPECT_EQ(output_pulses_running(), 0) << "the last pulse is over";
}

TEST_F(TriggerPoll, AFullExitBufferKeepsThePendingLot) {
  S0buffer* ca = buffer("CA");
  ASSERT_NE(ca, nullptr);
  for (int k = 0; k < MEZ_EXIT_BUFFER_LOTS; k++) add_lot(ca, "old");
  make_pending("7-7");
  tick(0);
  const size_t writes = daq_sim_write_log(0).size();
  const std::uintmax_t mark = log_size();
  tick(bit(VERIFY_BIT));
  EXPECT_EQ(num_in_buffer(ca), MEZ_EXIT_BUFFER_LOTS);
  EXPECT_EQ(pending_lots[0].valid, 1);
  EXPECT_STREQ(pending_lots[0].name, "7-7");
  EXPECT_TRUE(events_since(mark).empty());
  const std::vector<daq_sim_write> log = daq_sim_write_log(0);
  for (size_t w = writes; w < log.size(); w++) EXPECT_EQ(log[w].word & bit(PULSE_BIT), 0u) << "no pulse";
  EXPECT_TRUE(pall_test::traced("Exit Buffer Full CA"));
}

TEST_F(TriggerPoll, EveryChangeOfTheExitInputRemovesTheOldestLot) {
  S0buffer* ca = buffer("CA");
  ASSERT_NE(ca, nullptr);
  for (const char* name : {"1-1", "1-2", "", "1-4"}) add_lot(ca, name);
  tick(0);
  std::uintmax_t mark = log_size();
  tick(bit(EXIT_BIT));
  tick(0);
  EXPECT_EQ(num_in_buffer(ca), 2) << "seen on, then off: two lots";
  std::vector<Event> events = events_since(mark);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, 26);
  EXPECT_EQ(events[0].subject, "1-1");
  EXPECT_EQ(events[0].text, "Lot Removed");
  EXPECT_EQ(events[1].subject, "1-2");
  // On and off between two polls: no change seen.
  daq_sim_set_input(0, 0, bit(EXIT_BIT));
  daq_sim_set_input(0, 0, 0);
  tick(0);
  EXPECT_EQ(num_in_buffer(ca), 2);
  mark = log_size();
  tick(bit(EXIT_BIT));
  events = events_since(mark);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].subject, "") << "a lot of another camera than 0 has no name";
  EXPECT_STREQ(exit_buffer_lot(ca, 0)->name, "1-4");
}

TEST_F(TriggerPoll, TheIoGridShowsInputsOutputsAndTheCamerasLabels) {
  Win_Ongo->Visible = true;
  Win_Ongo->SetBounds(0, 0, 900, 600);
  Win_Ongo->Pages->ActivePageIndex = Win_Ongo->IO_Tab->PageIndex();
  run_for(50);
  TStringGrid* g = Win_Ongo->IO_Table;
  write_output_bit(12, 1);  // an output no camera owns: the poll leaves it on
  tick(0);
  tick(bit(TRIGGER_BIT) | bit(8));
  auto cell = [g](int col, int b) { return std::string(to_text(g->Cells[col][b + 1])); };
  EXPECT_EQ(g->ColCount.get(), 6);
  EXPECT_EQ(g->RowCount.get(), 17);
  const int W = g->Width.get();
  const int shares[] = {5, 20, 15, 15, 30, 10};
  for (int c = 0; c < 6; c++) EXPECT_EQ(g->ColWidths[c], W * shares[c] / 100) << c;
  for (int b = 0; b < 16; b++) EXPECT_EQ(cell(0, b), "#" + std::to_string(b));
  EXPECT_EQ(cell(2, 8), "ON");
  EXPECT_EQ(cell(3, 8), "NEW");
  EXPECT_EQ(cell(2, 7), "OFF");
  EXPECT_EQ(cell(3, 7), "");
  EXPECT_EQ(cell(2, TRIGGER_BIT), "Trigger") << "the trigger's row shows its level";
  EXPECT_EQ(cell(2, FED_TRIGGER_BIT), "Trigger") << "-5 is active while input 5 is off";
  EXPECT_EQ(cell(1, TRIGGER_BIT), "Trigger [0]");
  EXPECT_EQ(cell(1, FED_TRIGGER_BIT), "Trigger [1]");
  EXPECT_EQ(cell(1, VERIFY_BIT), "Verify Exit [0]");
  EXPECT_EQ(cell(4, PULSE_BIT), "Verify Exit-0[0]");
  EXPECT_EQ(cell(4, EXIT_BIT), "Exit-0[1]");
  EXPECT_EQ(cell(4, 1), "Cam [0] To->[1]");
  EXPECT_EQ(cell(4, 2), "Cam [0] To->[2,3,R]");
  EXPECT_EQ(cell(4, 7), "Cam [1] To->[1,2,3]");
  EXPECT_EQ(cell(5, 12), "OUT-ON");
  EXPECT_EQ(cell(5, 3), "---");
  tick(0);
  EXPECT_EQ(cell(2, TRIGGER_BIT), "");
  EXPECT_EQ(cell(2, 8), "OFF");
  EXPECT_EQ(cell(3, 8), "NEW");
  tick(bit(TRIGGER_BIT));
  const QImage shot = Win_Ongo->widget()->grab().toImage();
  fs::create_directories(fs::path(TEST_BUILD_DIR) / "screens");
  EXPECT_TRUE(shot.save(QString::fromStdString((fs::path(TEST_BUILD_DIR) / "screens" / "io_grid.png").string())));
  // A hidden window's grid is left alone.
  Win_Ongo->Visible = false;
  g->Cells[2][8 + 1] = String("kept");
  tick(bit(8));
  EXPECT_EQ(cell(2, 8), "kept");
  Win_Ongo->Visible = true;
}

}  // namespace
