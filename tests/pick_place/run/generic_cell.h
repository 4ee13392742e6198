// The generic pick-and-place cell for the run-screen tests: a copy of the
// demo's "Generic_Cell" whose application type, containers, robot address
// and "Online:" a test may change, started offscreen as the program starts,
// and the hands that work its run screen (the job list's change handler
// and the glow buttons' click handler).
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/pick_place/generic_run.h"
#include "app/shell/front.h"
#include "app/shell/trace.h"
#include "app/store/store_groups.h"
#include "platform/vcl/screen_controls.h"
#include "shared/text_utils.h"
#include "tests/app_setup/app_setup_support.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"

namespace generic_test {

namespace fs = std::filesystem;

struct Generic_Cell {
  std::string type = "Generic_Robot_Interface";
  // The containers, each with its "Title:"; none given keeps the demo's.
  std::optional<std::vector<std::pair<std::string, std::string>>> jobs;
  std::string online = "Simulate";
  std::string robot_address = "127.0.0.1";
  std::string robot_type = "Motoman";
  // Robot 0's serial line "COM<n>" (the item "Robot_Line"); 0 for none.
  int serial_port = 0;
  // "Horn_Mode:" of the cell's alarms; empty keeps the demo's.
  std::string horn_mode;
};

inline void replace_line(const fs::path& file, const std::string& key, const std::string& line) {
  std::string text = app_setup_test::read_file(file);
  const size_t at = text.find("\n" + key);
  ASSERT_NE(at, std::string::npos) << key << " in " << file;
  const size_t end = text.find('\n', at + 1);
  text.replace(at + 1, end - at - 1, line);
  std::ofstream(file, std::ios::binary) << text;
}

// The run screen's fresh start in this process: a start-up makes a new main
// window, so the screens of the one before are forgotten.
inline void forget_screens() {
  std::fill(std::begin(screens), std::end(screens), nullptr);
  now_tabs = sNow_Tabs{};
  RunTab.panels[0] = sScreen_Panel{};
  RunTab.panels[0].definition = &generic_run_panel;
  RunTab.panels[0].flags = 0x40801;
  RunTab.tab_sheet = nullptr;
  generic_status = 0;
  std::memset(static_cast<void*>(&pp_job_item), 0, sizeof pp_job_item);
}

inline void clear_traces();

// Starts the program on the installation with that set-up, with the trace
// lines kept from the start-up on: the program keeps its trace lines while
// the trace window is shown.
inline void start_with_traces(const fs::path& root, const char* setup) {
  ensure_application();
  if (Win_Ongo == nullptr) Application->CreateForm(Win_Ongo);
  Win_Ongo->Visible = true;
  clear_traces();
  object_tab_test::start_cell_in(root, setup);
  Win_Ongo->Visible = true;
  ongo_trace_on = -1;
  run_until([] { return front->widget()->isVisible(); });
}

// Writes the cell and starts the program on it, with the traces kept.
inline fs::path start_generic_cell(const Generic_Cell& cell) {
  const fs::path root = object_tab_test::copy_demo(false);
  const fs::path data = root / "APP_DATA";
  replace_line(data / "Applications" / "Demo_Generic.txt", "Type_App:", "Type_App: " + cell.type);
  replace_line(data / "Setups" / "Generic_Cell.txt", "Online:", "Online: " + cell.online);
  const fs::path robot = data / "Applications" / "Demo_Generic" / "Robots" / "Robot_1.txt";
  replace_line(robot, "Ethernet_IP:", "Ethernet_IP: " + cell.robot_address);
  replace_line(robot, "rob_Type:", "rob_Type: " + cell.robot_type);
  if (cell.serial_port) {
    replace_line(robot, "Serial:", "Serial: Robot_Line");
    app_setup_test::write_item(root, "Applications/Demo_Generic/Serials", "Robot_Line", "3.3484",
                               {"Serial_Port: " + std::to_string(cell.serial_port), "Serial_Baud: 9600",
                                "Serial_Data_Bits: 8", "Serial_Stop_Bits: 1", "Serial_Parity: None"});
  }
  if (!cell.horn_mode.empty())
    replace_line(data / "Applications" / "Demo_Generic" / "ALARM" / "Cell_Alarms.txt", "Horn_Mode:",
                 "Horn_Mode: " + cell.horn_mode);
  if (cell.jobs) {
    const fs::path folder = data / "Applications" / "Demo_Generic" / "generics";
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& [name, title] : *cell.jobs)
      app_setup_test::write_item(root, "Applications/Demo_Generic/generics", name, "3.3484", {"Title: " + title});
  }
  forget_screens();
  start_with_traces(root, "Generic_Cell");
  return root;
}

inline sScreen_Panel& run_panel() { return RunTab.panels[0]; }
inline TLUCombo* job_list() { return run_panel().selector_combos[0]; }
inline TAdvGlowButton* button(int k) {
  TControl** row = run_panel().row_controls[GENERIC_BUTTON_ROW];
  return row ? dynamic_cast<TAdvGlowButton*>(row[k]) : nullptr;
}

inline std::vector<std::string> list_entries(TLUCombo* list) {
  std::vector<std::string> out;
  for (int i = 0; list && i < list->Items->Count(); i++) out.push_back(list->Items->Strings(i).utf8());
  return out;
}
inline std::vector<std::string> job_entries() { return list_entries(job_list()); }

// The names of the containers in their store's ring order, oldest first.
inline std::vector<std::string> ring_names() {
  std::vector<std::string> out;
  S0buffer* ring = &Any_Groups[GRP_GENERICS]->items;
  for (int i = 0; i < num_in_buffer(ring); i++) out.push_back(static_cast<const sUser*>(position_in_buffer(ring, i))->Name);
  return out;
}

// The operator picks an entry of a selection list, or types a name into it.
inline void choose_in(TLUCombo* list, const std::string& name) {
  auto* combo = static_cast<QComboBox*>(list->widget());
  const int index = combo->findText(QString::fromStdString(name));
  if (index >= 0)
    combo->setCurrentIndex(index);
  else
    combo->setEditText(QString::fromStdString(name));
  emit combo->activated(index);
}
inline void choose_job(const std::string& name) { choose_in(job_list(), name); }

// The operator clicks a button of the row.
inline void press(int k) { QTest::mouseClick(button(k)->widget(), Qt::LeftButton); }

inline bool rows_shown() { return run_panel().row_area && run_panel().row_area->Visible.get(); }

inline std::vector<std::string> trace_texts() {
  std::vector<std::string> out;
  for (int i = 0; i < num_in_buffer(&ongo_lines); i++)
    out.push_back(static_cast<const sOngo_Line*>(position_in_buffer(&ongo_lines, i))->text);
  return out;
}
// The screen's own trace lines: those of the button presses.
inline std::vector<std::string> pressed_traces() {
  std::vector<std::string> out;
  for (const std::string& t : trace_texts())
    if (t.size() > 8 && t.compare(t.size() - 8, 8, "Pressed ") == 0) out.push_back(t);
  return out;
}
inline void clear_traces() {
  ongo_clear_list();
  while (num_in_buffer(&ongo_lines) > 0) get_from_buffer(&ongo_lines);
}

// The look of a button: caption, the colour that set_button_colour gives,
// the cursor, shown or not, enabled or not.
struct Look {
  std::string caption;
  TColor colour;
  TCursor cursor;
  bool visible = true;
};
inline Look look(int k) {
  TAdvGlowButton* b = button(k);
  return {b->Caption.get().utf8(), b->Appearance.ColorTo, b->Cursor.get(), b->Visible.get()};
}

}  // namespace generic_test
