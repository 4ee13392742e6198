// A pattern the robot cannot stack as drawn, initialised from the front page
// of a started program: groups over each other, a group beyond the pallet,
// a place naming an align item the installation does not have, a pallet
// base that is not there. The initialisation refuses before anything goes
// to the robot, and the red message line and the info window say which
// place and why. One pattern a process: the program starts once in a
// process.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <utility>

#include "app/pallet_design/edit_pallet_window.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/pall_info_log.h"
#include "app/palletising/line_services.h"
#include "app/palletising/line_variables.h"
#include "app/shell/dialogs.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "shared/variables.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/palletising/line_product_choice.h"
#include "tests/road/road_cell.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace road;

struct Fault {
  const char* what;
  const char* line_key;  // the pattern file's line to change, by its start
  const char* line;      // and what it becomes; null: the table of that key loses its rows
  const char* reason;    // after "Failure - Cartons_Paper:"
  const char* file = "Pallettes/Cartons_Paper.txt";  // the file changed, in the application's folder
  const char* named = "Cartons_Paper:";              // what the reason starts with
  const char* message = nullptr;                     // the message line, when not "Failure - <reason>"
  void (*after_start)() = nullptr;                   // what the running cell does before the initialisation
};

// Where the rows of an item file's table end (after its third rule).
size_t table_end(const std::string& text, const std::string& key) {
  size_t end = text.find('\n', text.find("\n" + key) + 1) + 1;
  for (int rule = 0; rule < 3; rule++) end = text.find('\n', text.find("-----", end)) + 1;
  return end;
}

int initialise_refused(const Fault& f) {
  RoadCell cell;
  cell.start_peers();
  const fs::path app = cell.demo.app();
  if (f.line != nullptr) {
    set_line(app / f.file, f.line_key, f.line);
  } else {
    std::string text = file_text(app / f.file);
    empty_table(text, f.line_key);
    std::ofstream(app / f.file, std::ios::binary) << text;
  }
  for (const char* list : {"By_Line.txt", "001-001.txt"})
    set_line(app / "Cond_Palls" / list, "Palletising_Line | == | 1 |", "Palletising_Line | == | 1 | Cartons_Paper | ");
  cell.start_program();
  pall_test::attach_info_list();
  if (!cell.tick_until([] { return robot_connected[0] == 1; })) return 1;
  if (f.after_start) f.after_start();
  pall_test::choose_line_product(0, "Cartons_Brown");
  EXPECT_EQ(line_button_state[0], LINE_MODE_INIT);
  QTest::mouseClick(line_column(0)->buttons[0]->widget(), Qt::LeftButton);
  const std::string reason = std::string(f.named) + f.reason;
  // A refusal before the initialisation shows its reason alone; one within
  // it shows its reason and "Failure".
  auto refused = [&] {
    const std::vector<std::string> info = pall_test::info_texts();
    return std::any_of(info.begin(), info.end(),
                       [&](const std::string& l) { return l.rfind("Failure", 0) == 0 || l == reason; });
  };
  EXPECT_TRUE(cell.tick_until(refused)) << ::testing::PrintToString(pall_test::info_texts());
  const std::vector<std::string> info = pall_test::info_texts();
  EXPECT_NE(std::find(info.begin(), info.end(), reason), info.end()) << ::testing::PrintToString(info);
  EXPECT_EQ(front->msg1->Caption.get().utf8(), f.message ? std::string(f.message) : "Failure - " + reason);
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

// The rest of a line's set-up broken where an engineer may break it: each
// refusal names the item and the field it misses, and nothing reaches the
// robot, also when the missing item is only looked up by the job.
TEST(RefusedSetUp, TheInitialisationRefusesABrokenSetUpAndSaysWhatIsMissing) {
  const Fault faults[] = {
      {"the box cycle's tool is not there", "Tool:", "Tool: Gripper_Gone", "Box_Cycle_1 Tool: Gripper_Gone",
       "Cycle/Box_Cycle_1.txt", "Missing:"},
      {"the pallet conveyor's zero location is not there", "Zero_Location:", "Zero_Location: Zero_Gone",
       "No Location:Pallet_Conv Zero_Location:,Location:", "conveyors/Pallet_Conv.txt", ""},
      {"the pallet conveyor's put location is not there", "Loc:", "Loc: Put_Gone",
       "No Location:Demo_Pall_App Line[1]:,Paper_Cycle:,ConvDst:,Loc:,Location:", "conveyors/Pallet_Conv.txt", ""},
      {"the paper stack's location is not there", "Loc:", "Loc: Paper_Gone",
       "No Location:Demo_Pall_App Line[1]:,Paper_Cycle:,ConvSrc:,Loc:,Location:", "conveyors/Paper_Stack.txt", ""},
      {"the pattern has no layers", "Layers:", nullptr, "Pattern Has No Layers: Cartons_Paper Layers:",
       "Pallettes/Cartons_Paper.txt", "Invalid Pallet:",
       "Invalid Pallet - Pattern Has No Layers: Cartons_Paper Layers:"},
      {"the pick location's tool is not there", "Tool:", "Tool: Gripper_Gone", "In_1_Pick Tool: Gripper_Gone",
       "locations/In_1_Pick.txt", "Missing:"},
      {"the pattern's pick path is not there", "Pick_Path:", "Pick_Path: Path_Gone", "Cartons_Paper Pick_Path: Path_Gone",
       "Pallettes/Cartons_Paper.txt", "Missing:"},
      // The variable a pick path's step names holds a value the last find
      // did not measure (the mark a find leaves on it).
      {"the pick path's height was not measured", "1 |  | 0 | 0 | 100 |",
       "1 |  | 0 | 0 | Path_Lift_Z | 0 | 0 | 0 | 50 | 1 | (1) Joint |  | ", "Pick_Down", "paths/Pick_Down.txt",
       "PATH ?:", nullptr, [] {
         make_variable("Path_Lift_Z", 0, 100);
         get_pnt_variable("Path_Lift_Z", 0)->failed = 1;
       }},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    EXPECT_TRUE(run_as_a_process([&] { return initialise_refused(f); })) << f.what;
  }
}

// A new pattern as New and its typed fields leave it: a pallet base and
// box sides, no layer and no place rows, and either "Pall_Layers:" set
// and saved (the tab shows an empty layout page) or still empty (the tab
// shows no layout page at all). The engineer presses "Edit", has the
// generator make the layer and keeps it with OK; the saved pattern is
// whole, the line chooses it and initialises with it.
struct New_Pattern {
  const char* what;
  bool layouts_counted;
  bool made_on_the_tab = false;  // New pressed, its name typed, its fields typed and saved
};

// The name New asks for, typed into its question when it opens.
void answer_name_with(const char* name) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, name] {
    if (dlog_number == nullptr || !dlog_number->Visible || dlog_number->ModalResult != mrNone) return;
    dlog_number->Edit->Text = String(name);
    QTest::mouseClick(dlog_number->but_ok->widget(), Qt::LeftButton);
    poll->stop();
    poll->deleteLater();
  });
  poll->start(20);
}

// New on the pattern group's tab, then the pallet base and the box sides
// typed into the details and saved, as an engineer starts a pattern.
void make_pattern_on_the_tab(const char* name) {
  object_tab_test::open_group_in_tab(GRP_PALLETTE);
  answer_name_with(name);
  QTest::mouseClick(object_tab_button("mt_Obj_New")->widget(), Qt::LeftButton);
  // The new item shows in the tree once its question is answered.
  const std::string wanted = name;
  run_until([&wanted] {
    TcxTreeList* tree = object_tree();
    for (int node = 0; tree && node < tree->NodeCount(); ++node)
      if (tree->NodeData(node) && tree->NodeText(node, 0).utf8() == wanted) return true;
    return false;
  });
  object_tab_test::select_tree_item(name);
  run_for(50);
  TAdvStringGrid* details = object_details_grid();
  object_tab_test::choose_in_cell(details, object_tab_test::details_row(details, "Base:"), 2, "Pallet_1200x800");
  for (const auto& [key, value] : {std::pair{"Box_Side_X:", "300"}, {"Box_Side_Y:", "200"}, {"Box_Side_Z:", "250"}})
    object_tab_test::type_into_cell(details, object_tab_test::details_row(details, key), 2, value);
  object_tab_test::save_in_tab();
}

// The pattern file as New and the typed fields leave it, written before
// the start: the demo's plain pattern without its layers and places.
void write_new_pattern(const fs::path& patterns, bool layouts_counted) {
  std::string text = file_text(patterns / "Cartons_Plain.txt");
  text.replace(text.find("Name:  Cartons_Plain"), 20, "Name:  Fresh");
  text.replace(text.find("Obj_ID:  2"), 10, "Obj_ID:  77");
  empty_table(text, "Layers:");
  if (layouts_counted) {
    empty_table(text, "Layout[1]:");
  } else {
    const size_t key = text.find("\nLayout[1]:") + 1;
    text.erase(key, table_end(text, "Layout[1]:") - key);
  }
  std::ofstream(patterns / "Fresh.txt", std::ios::binary) << text;
  if (!layouts_counted) set_line(patterns / "Fresh.txt", "Pall_Layers:", "Pall_Layers: ");
}

int initialise_new_pattern(const New_Pattern& n) {
  RoadCell cell;
  cell.start_peers();
  const fs::path patterns = cell.demo.app() / "Pallettes";
  if (!n.made_on_the_tab) write_new_pattern(patterns, n.layouts_counted);
  for (const char* list : {"By_Line.txt", "001-001.txt"})
    set_line(cell.demo.app() / "Cond_Palls" / list, "Palletising_Line | == | 1 |",
             "Palletising_Line | == | 1 | Fresh | ");
  cell.start_program();
  pall_test::attach_info_list();
  if (!cell.tick_until([] { return robot_connected[0] == 1; })) return 1;
  if (n.made_on_the_tab) {
    make_pattern_on_the_tab("Fresh");
    if (::testing::Test::HasFatalFailure()) return 1;
    EXPECT_TRUE(fs::exists(patterns / "Fresh.txt"));
  }

  if (n.layouts_counted) {
    object_tab_test::open_layout_editor("Fresh");
    if (::testing::Test::HasFatalFailure()) return 1;
  } else {
    object_tab_test::open_group_in_tab(GRP_PALLETTE);
    object_tab_test::select_tree_item("Fresh");
    run_for(50);
    EXPECT_EQ(find_object_grid(PAT_FIELD_LAYOUT, 0) != nullptr && find_object_grid(PAT_FIELD_LAYOUT, 0)->page->TabVisible.get(),
              false)
        << "no layout page yet";
    QTest::mouseClick(object_tab_button("mt_Obj_But1")->widget(), Qt::LeftButton);
    run_for(50);
    if (form_dpal == nullptr || !form_dpal->Visible) {
      ADD_FAILURE() << "Edit opens the editor on the pattern's first layout";
      return 1;
    }
  }
  for (TControl* c : {static_cast<TControl*>(form_dpal->Butt_Suggest), static_cast<TControl*>(form_dpal->but_p_make),
                      static_cast<TControl*>(form_dpal->BitBtn1)}) {
    QTest::mouseClick(c->widget(), Qt::LeftButton);
    run_for(20);
  }
  const int boxes = form_dpal->Boxs_in_Layer->Value;
  EXPECT_EQ(boxes, 16) << "the generator's layer of 300 x 200 boxes on 1200 x 800";
  EXPECT_FALSE(form_dpal->Visible) << "kept with OK";
  const std::string saved = file_text(patterns / "Fresh.txt");
  EXPECT_NE(saved.find("\nPall_Layers: 1\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\n1 | 1 | 0 | 0 | 0 | "), std::string::npos) << saved;
  const size_t places = saved.find("Layout[1]; ID_Cycle");
  EXPECT_NE(places, std::string::npos) << saved;
  EXPECT_NE(saved.find("\n1 | ", places), std::string::npos) << "the generated place rows";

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
  EXPECT_TRUE(cell.tick_until([&] { return info_has("Completed successfully") || info_has("Failure"); }))
      << ::testing::PrintToString(pall_test::info_texts()) << front->msg1->Caption.get().utf8();
  EXPECT_FALSE(info_has("Failure")) << ::testing::PrintToString(pall_test::info_texts());
  // The pass without the robot before the initialisation shows nothing of
  // its own when it finds everything: the window has one job generation.
  const std::vector<std::string> info = pall_test::info_texts();
  const std::string generate = pall_msg_text(PALL_MSG_GENERATE_JOB);
  EXPECT_EQ(std::count_if(info.begin(), info.end(), [&](const std::string& l) { return l.rfind(generate, 0) == 0; }),
            1)
      << ::testing::PrintToString(info);
  const std::string job = cell.robot_job("KV0");
  EXPECT_NE(job.find("*LAYER00"), std::string::npos);
  EXPECT_NE(job.find("*L00P00"), std::string::npos);
  EXPECT_EQ(job.find("*LAYER01"), std::string::npos) << "one layer";
  EXPECT_EQ(line_column(0)->infos[0]->Value, 1) << "the line panel's Layers";
  return ::testing::Test::HasFailure() ? 1 : 0;
}

TEST(NewPattern, APatternMadeInTheEditorIsWholeAndInitialisesTheLine) {
  const New_Pattern patterns[] = {{"layouts counted and saved", true},
                                  {"no layout counted yet", false},
                                  {"made with New on the tab", false, true}};
  for (const New_Pattern& n : patterns) {
    SCOPED_TRACE(n.what);
    EXPECT_TRUE(run_as_a_process([&] { return initialise_new_pattern(n); })) << n.what;
  }
}

}  // namespace
