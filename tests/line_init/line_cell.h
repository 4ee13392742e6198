// A two-line, one-robot palletising cell whose robot A is the simulated
// controller over UDP on 127.0.0.1: each line has a box cycle from a source
// conveyor to a pallet conveyor with frames, a pick location with a tool
// and a zero location, and a paper cycle; a pattern without layers on a
// pallet base. The info lines of each step are read from the info log's list.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/palletising/pall_cell.h"
#include "tests/palletising/pall_info_lines.h"
#include "tests/robot_link/link_fixture.h"

namespace line_test {

// The lines shown since the cell started (or the last initialisation).
inline std::vector<std::string> info_lines() { return pall_test::info_texts(); }
inline bool info_has(const std::string& text) {
  for (const std::string& l : info_lines())
    if (l == text || l.rfind(text, 0) == 0) return true;
  return false;
}

// The columns of a paths item's "Path:" table.
extern const std::vector<std::string> path_columns;

// The cell's items; a test changes them before start().
pall_test::Cell line_cell();

class Line_Cell : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes and loads the cell, opens robot A's link, chooses "Plain" for
  // every line.
  void start(const pall_test::Cell& cell);
  void start() { start(line_cell()); }
  // The controller's variables and user frames as "B60", "P62", "UF5"
  // (user frames by the program's numbers), and one entry's value text.
  std::set<std::string> robot_holds();
  std::string robot_value(const std::string& entry);
  std::string job_on_robot(const std::string& name) { return link.robot_job(name); }
  link_test::Link link{link_test::Transport::udp};
  sPass_To_Dll controller{};
  pall_test::path root;
};

}  // namespace line_test
