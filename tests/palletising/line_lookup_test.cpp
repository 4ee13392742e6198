// Line lookup: line numbers to items, lines to input segments and back by
// their titles, the options that decide the mapping, the job slot of the
// line a segment feeds, the conveyor of a line's box cycle, and the check
// of the source conveyor an operator chose on the front page.
#include <gtest/gtest.h>

#include <QComboBox>
#include <string>
#include <vector>

#include "app/cell/cell_layout.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/line_lookup.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/robot_monitor.h"
#include "app/shell/basics.h"
#include "app/pallet_design/products.h"
#include "app/screens/screens.h"
#include "app/shell/front.h"
#include "app/store/operator_change.h"
#include "app/store/group_loader.h"
#include "shared/text_utils.h"
#include "tests/palletising/pall_cell.h"
#include "tests/vcl/main_window.h"

namespace {

using pall_test::Cell;

// Overwrites the whole source_segments array, clearing it first so that a title left by an earlier
// test cannot match. States missing at the end count as 0. The caller must not pass more titles
// than the array has entries.
void set_segments(const std::vector<std::string>& titles, const std::vector<int>& states = {}) {
  for (auto& s : source_segments) {
    s.title[0] = 0;
    s.line_mode = 0;
  }
  for (size_t i = 0; i < titles.size(); i++) {
    str_set(source_segments[i].title, titles[i].c_str(), sizeof source_segments[i].title);
    source_segments[i].line_mode = i < states.size() ? states[i] : 0;
  }
}

// Changes the loaded application item in memory, so a test can alter a setting without loading the
// cell again.
void set_app_value(int field, const char* value) {
  s1P* slot = item_slot(&pall_app_item, field);
  ASSERT_NE(slot, nullptr);
  str_set(slot->value, value, SLOT_VALUE_SIZE);
}

TEST(LineLookup, LineNumbersResolveTheRepeatsOfLine) {
  Cell cell;
  cell.line_robots = {"A", "A", "B"};
  pall_test::start_cell(cell);
  ASSERT_NE(get_pall_line(2), nullptr);
  EXPECT_STREQ(get_pall_line(2)->Name, "L2");
  EXPECT_EQ(get_pall_line(3), nullptr);
  EXPECT_EQ(get_pall_line(-1), nullptr);
  EXPECT_EQ(get_pall_line(30), nullptr);
  set_segments({"In 1", "In 2", "In 3"});
  EXPECT_EQ(find_line_segment(1), 1);
  // Once the application's lines field is overwritten, number 0 no longer finds a line. The two
  // directions then answer differently: -1 from line to segment, -2 from segment to line.
  set_app_value(PALL_APP_FIELD_LINES, "");
  EXPECT_EQ(get_pall_line(0), nullptr);
  EXPECT_EQ(find_line_segment(0), -1);
  EXPECT_EQ(find_segment_line(0), -2);
}

// Number 5 comes back as 5 although just two segments have titles, which shows that titles play no
// part when the option is No or absent.
TEST(LineLookup, WithoutSourceChoiceLinesAndSegmentsKeepTheirNumbers) {
  for (const char* ask : {"Ask_Source_Conveyor: No", ""}) {
    Cell cell;
    cell.line_robots = std::vector<std::string>(6, "A");
    if (ask[0]) cell.pall_app = {ask};
    pall_test::start_cell(cell);
    set_segments({"x", "y"});
    EXPECT_EQ(pall_line_to_source(5), 5) << ask;
    EXPECT_EQ(source_to_pall_line(5), 5) << ask;
  }
}

TEST(LineLookup, WithSourceChoiceTitlesDecideBothWays) {
  Cell cell;
  cell.line_robots = {"A", "A"};
  cell.segment_titles = {"A", "B"};
  cell.pall_app = {"Ask_Source_Conveyor: TRUE"};
  pall_test::start_cell(cell);
  set_segments({"B", "A"});
  EXPECT_EQ(pall_line_to_source(0), 1);
  EXPECT_EQ(pall_line_to_source(1), 0);
  EXPECT_EQ(source_to_pall_line(1), 0);
  EXPECT_EQ(source_to_pall_line(0), 1);
  // The job slot follows the line the segment feeds: line 1 is A's second.
  EXPECT_EQ(source_line_slot(0), 1);
  EXPECT_EQ(source_line_slot(1), 0);
  // Title C belongs to no line, and neither A nor B is left among the segments. Both directions
  // answer -2, and the job slot, which depends on a line being found, answers -1.
  set_segments({"C"});
  EXPECT_EQ(pall_line_to_source(0), -2);
  EXPECT_EQ(source_to_pall_line(0), -2);
  EXPECT_EQ(source_line_slot(0), -1);
}

TEST(LineLookup, TitlesAreEqualApartFromTrailingBlanksOnly) {
  struct Case {
    const char *a, *b;
    bool equal;
  } cases[] = {{"A", "A  ", true}, {"A\t", "A", true}, {"a", "A", false}, {"", "", true},
               {"", " ", false}, {"AB", "A", false}, {"A B", "A", false}};
  for (const Case& c : cases) EXPECT_EQ(segment_titles_equal(c.a, c.b), c.equal) << '[' << c.a << "] [" << c.b << ']';
}

TEST(LineLookup, PuzzleModeTakesTheLineWhoseOwnSegmentItIs) {
  Cell cell;
  cell.line_robots = {"A", "A", "A"};
  cell.segment_titles = {"S", "T", "S"};
  cell.pall_app = {"Puz_Mode: yes"};
  pall_test::start_cell(cell);
  set_segments({"T", "S"});
  // Segment 1 is S: line 0 is the first whose title finds it.
  EXPECT_EQ(source_to_pall_line(1), 0);
  EXPECT_EQ(source_to_pall_line(0), 1);
  EXPECT_EQ(source_to_pall_line(2), -2);
}

// The box cycle's field that names its source conveyor.
sTitles cycle_fields[] = {{"ConvSrc:", "ConvSrc:", nullptr, nullptr, TYPE_LINK, 0, nullptr, GRP_CONVEYORS}};

// Follows the chain from line L0 to its box cycle, from there through the ConvSrc link to the
// conveyor item Feeder.
TEST(LineLookup, TheSourceConveyorIsTheBoxCyclesConvSrc) {
  Cell cell;
  cell.line_robots = {"A"};
  cell.items["Cycle"]["Cycle"] = {"ConvSrc: Feeder"};
  cell.items["conveyors"]["Feeder"] = {};
  // Writing and loading are separate steps here because L0's file is replaced in between; after
  // the load the new Box_Cycle key would not be read.
  const pall_test::path root = cell.write();
  // The line names its box cycle.
  pall_test::write_item(root, "Applications/Cell/One_Pall_Lines", "L0", "3.3484",
                        {"Robot: A", "Line_Title: Line 1", "input_segment_title: In 1", "Box_Cycle: Cycle"});
  // The callback gives the box cycle group its single field, the link into the conveyors group.
  pall_test::load_cell_stores(root, [] {
    store_group(GRP_LOC_CYCLE)->fields = cycle_fields;
    store_group(GRP_LOC_CYCLE)->field_count = 1;
  });
  num_robot_items = 0;
  std::memcpy(static_cast<void*>(&robot_items[num_robot_items++]), get_item_by_name(GRP_ROBOTS, "A"), sizeof(sUser));
  init_durovazod_module();
  sUser* conveyor = get_line_source_conveyor(0);
  ASSERT_NE(conveyor, nullptr);
  EXPECT_STREQ(conveyor->Name, "Feeder");
  EXPECT_EQ(get_line_source_conveyor(-2), nullptr);
  EXPECT_EQ(get_line_source_conveyor(1), nullptr);
}

// The source box on the front page, as the operator leaves it.
class SourceCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    show_main_window();
    Cell cell;
    cell.line_robots = {"A", "A", "A"};
    cell.segment_titles = {"North", "South", "West"};
    cell.pall_app = {"Ask_Source_Conveyor: Yes"};
    pall_test::start_cell(cell);
    robot_monitor_dog.active = 0;
  }
  // The combo box is made editable because a Qt combo box that is not can show just the entries of
  // its list, and the cases also need a name such as East that is not among them. A failed
  // assertion leaves this helper, not the calling test.
  static void pick(int line, const char* text) {
    sLine_Column* c = line_column(line);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->boxes[LINE_BOX_SOURCE], nullptr);
    static_cast<QComboBox*>(c->boxes[LINE_BOX_SOURCE]->widget())->setEditable(true);
    c->boxes[LINE_BOX_SOURCE]->SetText(String(text));
  }
};

// The state that counts is the one of the picked title's segment. South is index 1, where state 1
// refuses the choice and state 2 lets it pass; East matches no title at all.
TEST_F(SourceCheck, UnknownAndTakenSourcesAreRefusedWithTheirMessage) {
  struct Case {
    const char* picked;
    std::vector<int> states;  // per segment index
    int result;
    const char* message;
  } cases[] = {
      {"East", {0, 0, 0}, -1, "Unknown Source Conveyor"},
      {"South", {0, 1, 0}, -1, "Source conveyor already in use"},
      {"South", {0, 2, 0}, 0, ""},
      // The entry at the line's own index never blocks.
      {"North", {1, 0, 0}, 0, ""},
      {"West", {0, 0, 0}, 0, ""},
  };
  for (const Case& c : cases) {
    set_segments({"North", "South", "West"}, c.states);
    pick(0, c.picked);
    // Cleared before each check, so a refusal text left by the previous case cannot be taken for
    // this one's.
    front->msg1->Caption = String("");
    EXPECT_EQ(check_line_source(0), c.result) << c.picked;
    EXPECT_EQ(front->msg1->Caption.get().utf8(), c.message) << c.picked;
  }
  // A line without a column on the page is not asked.
  EXPECT_EQ(check_line_source(5), 0);
}

}  // namespace

namespace {

// The two kinds of controls open at different levels: the products tab from Site Technician
// upwards, TB_Pulse and But_VidTime for System Developer alone.
TEST(UserLevel, DeveloperControlsAndTheProductsTabFollowTheLoggedOnLevel) {
  show_main_window();
  Cell cell;
  cell.application.push_back("Use_Products_Selection: Yes");
  pall_test::start_cell(cell);
  robot_monitor_dog.active = 0;
  ASSERT_GT(products_tab_index, 0);
  TTabSheet* products = front->Atabs->Pages(products_tab_index);
  struct Case {
    const char* type;
    bool developer, products;
  } cases[] = {{"Operator", false, false},
               {"Site Technician", false, true},
               {"System Integrator", false, true},
               {"System Developer", true, true}};
  for (const Case& c : cases) {
    // The operator is built in memory. fillin_empty_obj has to come first, because item_slot then
    // looks up the type slot in the item it has filled in.
    sUser u{};
    fillin_empty_obj(Any_Groups[GRP_OPERATORS], GRP_OPERATORS, &u, "Tester");
    str_set(item_slot(&u, OPERATOR_FIELD_TYPE)->value, c.type, SLOT_VALUE_SIZE);
    set_operator(&u);
    EXPECT_EQ(front->TB_Pulse->Visible.get(), c.developer) << c.type;
    EXPECT_EQ(front->But_VidTime->Visible.get(), c.developer) << c.type;
    EXPECT_EQ(products->TabVisible.get(), c.products) << c.type;
    if (now_tabs.count > 0) {
      EXPECT_TRUE(front->Atabs->Pages(now_tabs.entries[0])->TabVisible.get()) << c.type;
    }
  }
  // The last case had left the tab visible, so finding it hidden now is the effect of logging off.
  set_operator(nullptr);
  EXPECT_FALSE(products->TabVisible.get()) << "nobody logged on";
}

}  // namespace

namespace {

// A click on the cell map of the area in front: the nearest element within
// its pick radius brings its tab to the front of the area's process tabs.
TEST(CellMapClick, TheNearestElementWithinItsRadiusChoosesTheTab) {
  show_main_window();
  Cell cell;
  // The conveyor table has a single row. The first conveyor drawn below matches row 0 and leads to
  // tab 4 + 0; the second has no row and so chooses no tab.
  pall_test::add_lines(&cell.application, pall_test::table("Conveyors:", {"Conveyor."}, {{"Feeder"}}));
  pall_test::start_cell(cell);
  robot_monitor_dog.active = 0;
  ASSERT_EQ(front_screen_count, 1);
  // The area's process tabs: robots from 1, cameras from 3, lines from 4.
  TPageControl* tabs = make_page_control(front);
  // Seven sheets, numbered 0 to 6. No element leads to sheet 6, which makes it the resting place
  // that shows a click had no effect.
  for (int i = 0; i < 7; i++) make_tab_sheet(front)->PageControl = tabs;
  sFront_Screen& f = front_screens[0];
  f.process_tabs = tabs;
  f.first_robot_tab = 1;
  f.first_camera_tab = 3;
  f.first_line_tab = 4;
  // The area in front is the first opened screen's.
  const sNow_Tabs saved = now_tabs;
  now_tabs.entries[0] = f.page;
  if (now_tabs.count == 0) now_tabs.count = 1;
  front->Atabs->ActivePageIndex = f.page;
  // One element is added before the list is touched, then its counters go back to zero. This drops
  // what was drawn when the page was built, so the clicks meet just the elements below.
  add_layout_element(nullptr, {100, 100, 50, LAYOUT_ROBOT, 0}, 0);
  layout_element_lists[0].count = 0;  // drawn afresh
  layout_element_lists[0].write_index = 0;
  // An element starts with its y, then its x, then its pick radius. The second robot, {140, 100,
  // 50}, thus lies at x 100, y 140. A click at x 100, y 120 is 20 away from both robots and the
  // first drawn wins; at y 135 the distances are 35 and 5, so the second wins. The last robot lies
  // at x 1000, out of reach of these clicks.
  const layout_element drawn[] = {
      {100, 100, 50, LAYOUT_ROBOT, 0},     {140, 100, 50, LAYOUT_ROBOT, 0},
      {300, 300, 10, LAYOUT_CAMERA, 0},    {500, 500, 10, LAYOUT_CONVEYOR, 0},
      {600, 600, 10, LAYOUT_CONVEYOR, 0},  {700, 700, 10, LAYOUT_PALL_LINE, 0},
      {800, 800, 10, LAYOUT_SENSE, 0},     {140, 1000, 50, LAYOUT_ROBOT, 0},
  };
  for (const layout_element& e : drawn) add_layout_element(nullptr, e, 0);
  struct Case {
    const char* what;
    double x, y;
    int code;
    int tab;  // 6: left as it was
  } cases[] = {
      {"equal distances: the older robot", 100, 120, 1, 1},
      {"nearer the second robot", 100, 135, 1, 2},
      {"a camera", 305, 300, 1, 3},
      {"a conveyor of the table", 500, 505, 1, 4},
      {"a conveyor beyond the table's rows", 600, 600, 1, 6},
      {"a pallet line", 700, 700, 1, 4},
      {"a sensor", 800, 800, 1, 6},
      {"outside every radius", 0, 0, 1, 6},
      {"no click", 100, 100, 0, 6},
  };
  for (const Case& c : cases) {
    // Put back to 6 before each click, otherwise the tab chosen by the previous case could pass
    // for this one's result.
    tabs->ActivePageIndex = 6;
    sGraph_Event event{};
    event.event = c.code;
    event.mouse_x = c.x;
    event.mouse_y = c.y;
    EXPECT_EQ(cell_map_click(&event), 0) << c.what;
    EXPECT_EQ(tabs->ActivePageIndex.get(), c.tab) << c.what;
  }
  // A page in front that is no area's changes nothing.
  front->Atabs->ActivePageIndex = f.page + 1 < front->Atabs->PageCount() ? f.page + 1 : 0;
  // The click at 100, 100 hits the first robot exactly and would choose tab 1 if the area's page
  // were in front. The condition below skips the check when the page control could not leave that
  // page.
  tabs->ActivePageIndex = 6;
  sGraph_Event event{};
  event.event = 1;
  event.mouse_x = event.mouse_y = 100;
  if (front->Atabs->ActivePageIndex.get() != f.page) {
    cell_map_click(&event);
    EXPECT_EQ(tabs->ActivePageIndex.get(), 6);
  }
  // Both are globals that outlive the test, so the saved tabs return and the screen lets go of the
  // page control made here.
  now_tabs = saved;
  f.process_tabs = nullptr;
}

}  // namespace

namespace {

std::vector<std::string> box_items(TComboBox* box) {
  std::vector<std::string> out;
  for (int i = 0; i < box->Items->Count(); i++) out.push_back(box->Items->Strings(i).utf8());
  return out;
}

TEST(SourceChoice, TheBoxOffersTheSegmentsOfTheRobotsLinesThatAllowTheLine) {
  show_main_window();
  Cell cell;
  cell.line_robots = {"A", "A", "A", "B"};
  cell.segment_titles = {"North", "South", "West", "East"};
  cell.pall_app = {"Ask_Source_Conveyor: Yes"};
  const pall_test::path root = cell.write();
  // West may feed only the second line.
  std::vector<std::string> west{"Robot: A", "Line_Title: Line 3", "input_segment_title: West"};
  pall_test::add_lines(&west, pall_test::table("Valid_In_Lines:", {"Valid_In."}, {{"L1"}}));
  pall_test::write_item(root, "Applications/Cell/One_Pall_Lines", "L2", "3.3484", west);
  pall_test::load_cell_stores(root);
  num_robot_items = 0;
  for (const char* name : {"A", "B"})
    std::memcpy(static_cast<void*>(&robot_items[num_robot_items++]), get_item_by_name(GRP_ROBOTS, name),
                sizeof(sUser));
  init_durovazod_module();
  robot_monitor_dog.active = 0;
  ASSERT_NE(line_column(0), nullptr);
  ASSERT_NE(line_column(0)->boxes[LINE_BOX_SOURCE], nullptr);
  EXPECT_EQ(box_items(line_column(0)->boxes[LINE_BOX_SOURCE]), (std::vector<std::string>{"North", "South"}));
  EXPECT_EQ(box_items(line_column(1)->boxes[LINE_BOX_SOURCE]),
            (std::vector<std::string>{"North", "South", "West"}));
  EXPECT_EQ(box_items(line_column(3)->boxes[LINE_BOX_SOURCE]), (std::vector<std::string>{"East"}));
}

}  // namespace
