// The robot watchdog's check of the cell map's watched variables: a watched
// variable whose live value differs, or that no live variable answers any
// more, makes the armed map redraw; names compare without regard to case.
#include <gtest/gtest.h>

#include "app/palletising/cell_map.h"
#include "app/store/watched_variables.h"
#include "shared/ring_buffer.h"
#include "shared/variables.h"

namespace {

TEST(WatchedCheck, AChangedOrMissingVariableRedrawsTheArmedMap) {
  quick_allocate_buffer(&buf_Vars);
  for (int i = 0; i < 50; i++) make_variable(("Filler_" + std::to_string(i)).c_str(), 0, i);
  make_variable("Map_Var", 1, 5);
  make_variable("Map_Var", 2, 7);
  const int armed = cell_map_redraw_armed;
  cell_map_redraw_armed = 1;
  auto watch = [](const char* name, int index) {
    reset_watched_variables();
    add_watched_variable(get_pnt_variable("Filler_3", 0));
    add_watched_variable(get_pnt_variable(name, index));
  };
  watch("Map_Var", 1);
  EXPECT_EQ(check_cell_map_variables(), 0) << "nothing changed";
  set_variable("MAP_VAR", 1, 6);
  EXPECT_EQ(check_cell_map_variables(), 1);
  watch("Map_Var", 2);
  set_variable("Map_Var", 1, 9);
  EXPECT_EQ(check_cell_map_variables(), 0) << "another index is another variable";
  // A watched copy that no live variable answers.
  sVar gone = *get_pnt_variable("Map_Var", 2);
  gone.index = 3;
  reset_watched_variables();
  add_watched_variable(&gone);
  EXPECT_EQ(check_cell_map_variables(), 1);
  cell_map_redraw_armed = 0;
  watch("Map_Var", 1);
  set_variable("Map_Var", 1, 1);
  EXPECT_EQ(check_cell_map_variables(), 0) << "not armed: no redraw";
  cell_map_redraw_armed = armed;
}

}  // namespace
