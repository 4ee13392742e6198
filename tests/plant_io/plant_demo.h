// A copy of the demo installation with items of a test's own, started the
// way the program starts (windows, then the whole start-up sequence), so the
// plant I/O runs on store items loaded from their files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/plant_io/box_tracking.h"
#include "app/plant_io/io_board.h"
#include "app/plant_io/io_polling.h"
#include "app/plant_io/modbus_links.h"
#include "app/plant_io/plc_exchange.h"
#include "app/plant_io/telegram_link.h"
#include "app/plant_io/telegram_store.h"
#include "app/pallet_design/production_records.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_work.h"
#include "app/shell/front.h"
#include "app/shell/message_boxes.h"
#include "app/program/program.h"
#include "app/program/start_up.h"
#include "app/shell/trace.h"
#include "app/store/store_groups.h"
#include "shared/periodic_tasks.h"
#include "shared/ring_buffer.h"
#include "shared/text_utils.h"
#include "tests/shell/traced_lines.h"
#include "tests/vcl/main_window.h"
#include "tests/vcl/offscreen_app.h"
#include "tests/run_folder.h"

namespace plant_test {

namespace fs = std::filesystem;

// An item file: the header, then "key: value" lines and tables.
struct Item {
  std::string text;
  explicit Item(const std::string& name) {
    text = "-{-----------------------------------------------------\nName:  " + name +
           "\nSetup_Version:  3.3484\nSetup_By:  Test\nObj_ID:  1\nNotes: test item\n";
  }
  Item& field(const std::string& key, const std::string& value) {
    text += key + " " + value + "\n";
    return *this;
  }
  // A table: its columns and rows of cells.
  Item& table(const std::string& key, const std::vector<std::string>& columns,
              const std::vector<std::vector<std::string>>& rows) {
    const std::string rule = "----------------------------------------------------\n";
    text += key + ": \n" + rule + key + ";";
    for (const std::string& c : columns) text += " " + c;
    text += " \n" + rule;
    for (const auto& row : rows) {
      for (size_t i = 0; i < row.size(); i++) text += (i ? " | " : "") + row[i];
      text += " | \n";
    }
    text += rule;
    return *this;
  }
  std::string done() const { return text + "-}-----------------------------------------------------\n"; }
};

// A "Serial" item of 9600 baud, 8 data bits, one stop bit, no parity on
// port "COM<port>".
inline std::string serial_item(const std::string& name, int port) {
  return Item(name)
      .field("Serial_Port:", std::to_string(port))
      .field("Serial_Baud:", "9600")
      .field("Serial_Data_Bits:", "8")
      .field("Serial_Stop_Bits:", "1")
      .field("Serial_Parity:", "None")
      .done();
}

inline const std::vector<std::string> BIT_LINK_COLUMNS = {
    "Label.", "Port.", "Port_Bit.", "Var.", "index.", "Var_Bit.", "Bit_Any.", "Invert."};
inline const std::vector<std::string> BLOCK_COLUMNS = {"Bit_Index.", "Bits.", "Vars."};
inline const std::vector<std::string> NAME_COLUMNS = {"Name.", "Wild.", "Units.", "Value.",
                                                      "Bits.", "Bit_Index.", "Options."};

// Forgets what the palletising run of a start before counted, which the
// program keeps for the life of the process: the work record (its lines'
// counts and pallets, its robots' network images and read counts; the
// module allocates it at its first start and zero-fills it only then), the
// production records waiting for the day file, the robots' counters last
// booked (read from the installation's file only when it has one), the
// lines' selection records. A later start would take those counts as its
// robot's news or book them into its own day file, and show the source
// title a diversion of the start before gave a line (the lines' adjusted
// copies of their patterns go with forget_start_before).
inline void forget_pall_run() {
  if (pall_work) std::memset(static_cast<void*>(pall_work), 0, sizeof(sPall_Work));
  std::fill(std::begin(source_segments), std::end(source_segments), sSource_Segment{});
  while (num_in_buffer(&pending_production) > 0) get_from_buffer(&pending_production);
  pending_flush_time = 0;
  std::fill(std::begin(robot_line_counters), std::end(robot_line_counters), sLine_Counters{});
}

class PlantDemo {
 public:
  PlantDemo() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = run_folder() / "plant_io_runs" /
           (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(fs::path(TEST_FIXTURES).parent_path().parent_path() / "demo", root,
             fs::copy_options::recursive);
  }
  fs::path app() const { return root / "APP_DATA" / "Applications" / "Demo_Pall"; }
  void write(const fs::path& relative, const std::string& text) const {
    fs::create_directories((app() / relative).parent_path());
    std::ofstream(app() / relative) << text;
  }
  // Replaces a text in the application item.
  void edit_application(const std::string& from, const std::string& to) const {
    fs::path p = root / "APP_DATA" / "Applications" / "Demo_Pall.txt";
    std::ifstream in(p);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(p) << text;
  }
  // shown: the main window is shown before the start-up, as the program does.
  void start(bool shown = false) const {
    enter_and_forget_start_before();
    if (::testing::Test::HasFatalFailure()) return;
    create_program_windows();
    start_up_done = 1;
    if (shown) {
      front->SetBounds(0, 0, 1280, 900);
      front->Visible = true;
      run_until([] { return front->widget()->isVisible(); });
    }
    str_set(startup_setup_name, "Default", sizeof startup_setup_name);
    run_start_up_steps();
  }
  // The copy's working folder entered, and what a start before left in the
  // process forgotten: a start of the program's own (its entry) follows.
  void enter_and_forget_start_before() const {
    ASSERT_EQ(chdir((root / "bin").c_str()), 0);
    ensure_application();
    forget_start_before();
    // The links and I/O ports of a start before are closed (their ports go
    // with them), and its box tracking and I/O image are forgotten: this
    // start reads its own files and boards (the line status word
    // "Rev_Pall_Info" reads its device's "U_State:" once a process and times
    // its round on the library's clock; the line hooks a test stands in
    // stay). The telegram store names its files once, under the working
    // folder of the first start: this start names them under its own.
    reset_modbus_links();
    reset_plc_exchange();
    close_telegram_link();
    telegram_store = telegram_store_state{};
    forget_box_tracking();
    reset_io_board();
    const sPall_Lines_Hooks lines_hooks = pall_lines_hooks;
    reset_io_polling();
    pall_lines_hooks = lines_hooks;
    forget_pall_run();
  }
  fs::path root;
};

// The periodic task of that name, or null.
inline const prs* task_named(const char* name) {
  for (int i = 0; i < SYS_prance.capacity; i++)
    if (!std::strcmp(SYS_prance.entries[i].name, name)) return &SYS_prance.entries[i];
  return nullptr;
}

using ::traced_with;

}  // namespace plant_test
