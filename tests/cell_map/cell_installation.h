// What the cell map tests share: a small installation whose application
// has areas, robots, work areas with display rows, palletising lines, box
// cycles, conveyors, frames, locations, bases and patterns as item files;
// loaded as the start-up loads them, and copied into the cell's working
// data (application, robots, work areas, palletising application).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/screen_controls.h"
#include "shared/store_item.h"
#include "tests/app_setup/app_setup_support.h"

namespace cell_map_test {

namespace fs = std::filesystem;

// One row of a work area's "Items:" table.
struct Layout_Row {
  std::string variable, value, colour, caption, id, unit, x, y, rz, dx, dy, list;
};

class Cell_Installation : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The item file of a group folder of the application "Cell".
  void write(const std::string& folder, const std::string& name,
             const std::vector<std::string>& lines);
  void work_area(const std::string& name, int x_min, int x_max, int y_min, int y_max,
                 const std::vector<Layout_Row>& rows, const std::vector<std::string>& extra = {});
  // The application item with its "Areas:" rows ("title | work area | robot | | |").
  void application(const std::vector<std::string>& areas, const std::string& products = "No");
  // Loads the stores and fills the working data: the application, its
  // robots in area order, the work areas, the palletising application.
  void load();
  // A user of that type becomes the current user ("" logs everybody off).
  void log_on(const std::string& type);
  sUser* item(int group, const char* name);
  // What the chart recorded of one kind (0 line, 1 rectangle, 2 ellipse, 3 text, 4 arrow).
  std::vector<TRChart::TDrawn> drawn(int kind) const;

  fs::path root;
  TForm* host = nullptr;
  TRChart* chart = nullptr;
};

}  // namespace cell_map_test
