// A pattern the robot cannot stack as drawn, initialised from the front page
// of a started program: groups over each other, a group beyond the pallet,
// a place naming an align item the installation does not have, a pallet
// base that is not there. The initialisation refuses before anything goes
// to the robot, and the red message line and the info window say which
// place and why. One pattern a process: the program starts once in a
// process.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/pallet_design/edit_pallet_window.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/line_variables.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/palletising/line_product_choice.h"
#include "tests/road/road_cell.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace road;

struct Fault {
  const char* what;
  const char* line_key;  // the pattern file's line to change, by its start
  const char* line;      // and what it becomes
  const char* reason;    // after "Failure - Cartons_Paper:"
};

int initialise_refused(const Fault& f) {
  RoadCell cell;
  cell.start_peers();
  const fs::path app = cell.demo.app();
  set_line(app / "Pallettes" / "Cartons_Paper.txt", f.line_key, f.line);
  for (const char* list : {"By_Line.txt", "001-001.txt"})
    set_line(app / "Cond_Palls" / list, "Palletising_Line | == | 1 |", "Palletising_Line | == | 1 | Cartons_Paper | ");
  cell.start_program();
  pall_test::attach_info_list();
  if (!cell.tick_until([] { return robot_connected[0] == 1; })) return 1;
  pall_test::choose_line_product(0, "Cartons_Brown");
  EXPECT_EQ(line_button_state[0], LINE_MODE_INIT);
  QTest::mouseClick(line_column(0)->buttons[0]->widget(), Qt::LeftButton);
  auto failed = [] {
    const std::vector<std::string> info = pall_test::info_texts();
    return std::any_of(info.begin(), info.end(), [](const std::string& l) { return l.rfind("Failure", 0) == 0; });
  };
  EXPECT_TRUE(cell.tick_until(failed)) << ::testing::PrintToString(pall_test::info_texts());
  const std::string reason = std::string("Cartons_Paper:") + f.reason;
  const std::vector<std::string> info = pall_test::info_texts();
  EXPECT_NE(std::find(info.begin(), info.end(), reason), info.end()) << ::testing::PrintToString(info);
  EXPECT_EQ(front->msg1->Caption.get().utf8(), "Failure - " + reason);
  for (int i = 0; i < 20; i++) cell.tick();
  EXPECT_EQ(line_button_state[0], LINE_MODE_INIT) << "the line is not running";
  // Nothing of the initialisation went to the robot: no job, no frame, no
  // layer count, no integer variable (its first write is the line's layers
  // since the initialisation).
  EXPECT_EQ(cell.robot_job("KV0"), "");
  std::istringstream state(cell.robot_state());
  for (std::string l; std::getline(state, l);) {
    EXPECT_NE(l.rfind("FRAME ", 0), 0u) << l;
    EXPECT_NE(l.rfind("VAR 2 42 ", 0), 0u) << l;
    EXPECT_NE(l.rfind("VAR 1 ", 0), 0u) << l;
  }
  return ::testing::Test::HasFailure() ? 1 : 0;
}

TEST(RefusedPattern, TheInitialisationRefusesAPatternItCannotStackAndSaysWhichPlaceAndWhy) {
  const Fault faults[] = {
      {"groups over each other", "2 | (3) Pick_And_Place | Straight | 3 | 5 | 0 Deg | 1--B |",
       "2 | (3) Pick_And_Place | Straight | 3 | 5 | 0 Deg | PAL--0 | 0 | 0 | 0 | 0 | Place_Approach | 0 |  | ",
       "Layout 1 Place 2: Overlaps Place 1 By 400.0 mm"},
      {"beyond the pallet by more than the spill", "4 | (3) Pick_And_Place | Straight | 3 | 5 | 180 Deg |",
       "4 | (3) Pick_And_Place | Straight | 3 | 5 | 180 Deg | PAL--+XY | 0 | 48 | 0 | 0 | Place_Approach | 0 |  | ",
       "Layout 1 Place 4: Beyond The Pallet's X Side Edge By 48.0 mm"},
      {"an align item that is not there", "1 | (3) Pick_And_Place | Straight | 3 | 5 | 0 Deg | PAL--0 |",
       "1 | (3) Pick_And_Place | Rotated | 3 | 5 | 0 Deg | PAL--0 | 0 | 0 | 0 | 0 | Place_Approach | 0 |  | ",
       "Layout 1 Place 1: Y Align Rotated Not Found"},
      {"no pallet base", "Base:", "Base: Pallet_Gone", "Base: Pallet_Gone Not Found"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    EXPECT_TRUE(run_as_a_process([&] { return initialise_refused(f); })) << f.what;
  }
}

// A new pattern as it stands once its "Pall_Layers:" is set and saved: a
// pallet base and box sides, no layer and no place rows. The engineer
// opens its layout in Edit Pallet, has the generator make the layer and
// keeps it with OK; the saved pattern is whole, the line chooses it and
// initialises with it.
int initialise_new_pattern() {
  RoadCell cell;
  cell.start_peers();
  const fs::path patterns = cell.demo.app() / "Pallettes";
  std::string text = file_text(patterns / "Cartons_Plain.txt");
  text.replace(text.find("Name:  Cartons_Plain"), 20, "Name:  Fresh");
  text.replace(text.find("Obj_ID:  2"), 10, "Obj_ID:  77");
  empty_table(text, "Layers:");
  empty_table(text, "Layout[1]:");
  std::ofstream(patterns / "Fresh.txt", std::ios::binary) << text;
  for (const char* list : {"By_Line.txt", "001-001.txt"})
    set_line(cell.demo.app() / "Cond_Palls" / list, "Palletising_Line | == | 1 |",
             "Palletising_Line | == | 1 | Fresh | ");
  cell.start_program();
  pall_test::attach_info_list();
  if (!cell.tick_until([] { return robot_connected[0] == 1; })) return 1;

  object_tab_test::open_layout_editor("Fresh");
  if (::testing::Test::HasFatalFailure()) return 1;
  for (TControl* c : {static_cast<TControl*>(form_dpal->Butt_Suggest), static_cast<TControl*>(form_dpal->but_p_make),
                      static_cast<TControl*>(form_dpal->BitBtn1)}) {
    QTest::mouseClick(c->widget(), Qt::LeftButton);
    run_for(20);
  }
  EXPECT_FALSE(form_dpal->Visible) << "kept with OK";
  const std::string saved = file_text(patterns / "Fresh.txt");
  EXPECT_NE(saved.find("\n1 | 1 | 0 | 0 | 0 | "), std::string::npos) << saved;

  // Back on the front page, the operator chooses the product and presses
  // INIT.
  front->Atabs->ActivePageIndex = 0;
  QCoreApplication::processEvents();
  pall_test::choose_line_product(0, "Cartons_Brown");
  EXPECT_EQ(line_button_state[0], LINE_MODE_INIT);
  QTest::mouseClick(line_column(0)->buttons[0]->widget(), Qt::LeftButton);
  auto info_has = [](const std::string& start) {
    for (const std::string& l : pall_test::info_texts())
      if (l.rfind(start, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(cell.tick_until([&] { return info_has("Succesful_Completion") || info_has("Failure"); }))
      << ::testing::PrintToString(pall_test::info_texts()) << front->msg1->Caption.get().utf8();
  EXPECT_FALSE(info_has("Failure")) << ::testing::PrintToString(pall_test::info_texts());
  const std::string job = cell.robot_job("KV0");
  EXPECT_NE(job.find("*LAYER00"), std::string::npos);
  EXPECT_NE(job.find("*L00P00"), std::string::npos);
  EXPECT_EQ(line_column(0)->infos[0]->Value, 1) << "the line panel's Layers";
  return ::testing::Test::HasFailure() ? 1 : 0;
}

TEST(NewPattern, APatternMadeInTheEditorIsWholeAndInitialisesTheLine) {
  EXPECT_TRUE(run_as_a_process([] { return initialise_new_pattern(); }));
}

}  // namespace
