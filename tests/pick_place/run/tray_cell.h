// The tray pick-and-place cell for the front-page tests: a copy of the
// demo's "Tray_Cell" whose application type, batches, robot (make, address
// or serial line), "Online:" and translation of the Start text a test may
// change, started offscreen as the program starts, and the hands that work
// its front page.
#pragma once

#include "app/pick_place/pp_run_screen.h"
#include "app/pick_place/tray_run.h"
#include "app/plant_io/serial_port.h"
#include "app/pick_place/tray_start.h"
#include "tests/pick_place/run/generic_cell.h"

namespace tray_test {

using namespace generic_test;

struct Batch {
  std::string name, part;
  std::string max_trays, max_parts, num_trays, num_parts;
};

// A part with its "Tool:" and "Tray:".
struct Part {
  std::string name, tool, tray;
};

struct Tray_Cell {
  std::string type = "Pick And Place On a Tray";
  // The batches; none given keeps the demo's.
  std::optional<std::vector<Batch>> batches;
  std::string online = "Simulate";
  std::string robot_type = "Motoman";
  std::string robot_address = "127.0.0.1";
  // When not 0 the robot talks on this serial port (no Ethernet address).
  int serial_port = 0;
  // Parts written beside the demo's.
  std::vector<Part> parts;
  // The Hebrew text of "Button INIT+ON+OFF", with Hebrew the language.
  std::string start_translation;
  // Robot fields set to these values (key, value).
  std::vector<std::pair<std::string, std::string>> robot_fields;
};

inline fs::path tray_app(const fs::path& root) { return root / "APP_DATA" / "Applications" / "Demo_Tray"; }

inline void write_batch(const fs::path& root, const Batch& b) {
  app_setup_test::write_item(root, "Applications/Demo_Tray/Batchs", b.name, "3.3484",
                             {"Part: " + b.part, "Max_Trays: " + b.max_trays, "Max_Parts: " + b.max_parts,
                              "Num_Trays: " + b.num_trays, "Num_Parts: " + b.num_parts, "Num_tttts: 0"});
}

inline void write_cell(const fs::path& root, const Tray_Cell& cell) {
  const fs::path data = root / "APP_DATA";
  const fs::path robot = tray_app(root) / "Robots" / "Robot_1.txt";
  replace_line(data / "Applications" / "Demo_Tray.txt", "Type_App:", "Type_App: " + cell.type);
  replace_line(data / "Setups" / "Tray_Cell.txt", "Online:", "Online: " + cell.online);
  replace_line(robot, "rob_Type:", "rob_Type: " + cell.robot_type);
  replace_line(robot, "Ethernet_IP:", "Ethernet_IP: " + (cell.serial_port ? std::string() : cell.robot_address));
  for (const auto& [key, value] : cell.robot_fields) replace_line(robot, key, key + " " + value);
  if (cell.serial_port) {
    replace_line(robot, "Serial:", "Serial: Robot_Line");
    app_setup_test::write_item(root, "Applications/Demo_Tray/Serials", "Robot_Line", "3.3484",
                               {"Serial_Port: " + std::to_string(cell.serial_port), "Serial_Baud: 9600",
                                "Serial_Data_Bits: 8", "Serial_Stop_Bits: 1", "Serial_Parity: None"});
  }
  if (cell.batches) {
    fs::remove_all(tray_app(root) / "Batchs");
    fs::create_directories(tray_app(root) / "Batchs");
    for (const Batch& b : *cell.batches) write_batch(root, b);
  }
  for (const Part& p : cell.parts)
    app_setup_test::write_item(root, "Applications/Demo_Tray/parts", p.name, "3.3484",
                               {"Tool: " + p.tool, "Tray: " + p.tray});
  if (!cell.start_translation.empty()) {
    // The set-up's first available language is the one taken.
    const fs::path setup = data / "Setups" / "Tray_Cell.txt";
    std::string text = app_setup_test::read_file(setup);
    const size_t at = text.find("English | \nHebrew | ");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 20, "Hebrew | \nEnglish | ");
    std::ofstream(setup, std::ios::binary) << text;
    // The test's translation in place of the demo's.
    const fs::path hebrew = root / "Langs" / "Hebrew" / "texts.txt";
    std::string texts = app_setup_test::read_file(hebrew);
    const size_t own = texts.find("Group:  X_PICK_PLACE\nTag:  Button INIT+ON+OFF\n");
    if (own != std::string::npos) {
      const size_t from = texts.rfind("-{X", own);
      const size_t to = texts.find("-}", own);
      texts.erase(from, texts.find('\n', to) + 1 - from);
    }
    std::ofstream(hebrew, std::ios::binary) << texts;
    std::ofstream(hebrew, std::ios::app)
        << "-{X---------------------------------------------------T\nGroup:  X_PICK_PLACE\n"
        << "Tag:  Button INIT+ON+OFF\nText:  " << cell.start_translation << "\nHint:  \nDesc:  \n\n"
        << "-}-----------------------------------------------------\n";
  }
}

// The front page's fresh start in this process: a start-up makes a new main
// window, so the screens of the one before are forgotten.
inline void forget_tray_screen() {
  forget_screens();
  tray_screen.panels[0] = sScreen_Panel{};
  tray_screen.panels[0].definition = &tray_front_panel;
  tray_screen.panels[0].flags = 0x40801;
  tray_screen.tab_sheet = nullptr;
  tray_start_mode[0] = 0;
  // The robot's serial port is the new run's: an earlier start or press may
  // have opened it.
  serial_port_close(&robot_serial_ports[0]);
  robot_serial_ports[0] = serial_port_rec{};
  for (sUser* item : {&pp_part_item, &pp_tray_item}) std::memset(static_cast<void*>(item), 0, sizeof *item);
}

// Writes the cell and starts the program on it, with the traces kept.
inline fs::path start_tray_cell(const Tray_Cell& cell) {
  const fs::path root = object_tab_test::copy_demo(false);
  write_cell(root, cell);
  forget_tray_screen();
  start_with_traces(root, "Tray_Cell");
  return root;
}

inline sScreen_Panel& tray_panel() { return tray_screen.panels[0]; }
inline TLUCombo* batch_list() { return tray_panel().selector_combos[0]; }
template <typename T>
T* tray_control(int row, int k) {
  return panel_control<T>(&tray_panel(), row, k);
}
inline TAdvGlowButton* tray_button(int k) { return tray_control<TAdvGlowButton>(TRAY_BUTTON_ROW, k); }
inline TMeter* meter(int k) { return tray_control<TMeter>(TRAY_METER_ROW, k); }
inline TAdvPicture* picture(int k) { return tray_control<TAdvPicture>(TRAY_PICTURE_ROW, k); }
inline std::string label(int k) { return tray_control<TLabel>(TRAY_LABEL_ROW, k)->Caption.get().utf8(); }

inline std::vector<std::string> batch_entries() { return list_entries(batch_list()); }
inline void choose_batch(const std::string& name) { choose_in(batch_list(), name); }

inline void press_tray(int k) { QTest::mouseClick(tray_button(k)->widget(), Qt::LeftButton); }
inline bool tray_rows_shown() { return tray_panel().row_area && tray_panel().row_area->Visible.get(); }

inline Look tray_look(int k) {
  TAdvGlowButton* b = tray_button(k);
  return {b->Caption.get().utf8(), b->Appearance.ColorTo, b->Cursor.get(), b->Visible.get()};
}

}  // namespace tray_test
