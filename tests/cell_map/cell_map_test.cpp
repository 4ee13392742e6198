// The cell map over a small palletising cell: two lines of one robot with
// their pallets, labels and elements, the paper and wood stations, the
// incoming lines' overview, and the redraw when a watched variable changes;
// a picture of the map under build/.
#include "app/palletising/cell_map.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <string>
#include <vector>

#include "app/cell/app_setup.h"
#include "app/pallet_design/pallet_drawing.h"
#include "app/pallet_design/pallet_plan.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/pall_hooks.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/store/watched_variables.h"
#include "shared/text_utils.h"
#include "shared/variables.h"
#include "tests/cell_map/cell_installation.h"
#include "tests/store/store_test_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace cell_map_test;

const char* const rule = "----------------------------------------------------";

Layout_Row robot_row(int unit) {
  return {"", "", "", "Robot_1", "(0) Robot", std::to_string(unit), "0", "0", "0", "0", "0", ""};
}

sPall_Plan plans[2];
int modes[2];
const char* source_titles[2] = {"Source A", "Source B"};

class CellMap : public Cell_Installation {
 protected:
  void SetUp() override {
    Cell_Installation::SetUp();
    saved_hooks = cell_map_hooks;
    cell_map_hooks = {};
    cell_map_hooks.line_mode = [](int line) { return line >= 0 && line < 2 ? modes[line] : 0; };
    cell_map_hooks.source_title = [](int line) { return line >= 0 && line < 2 ? source_titles[line] : ""; };
    cell_map_hooks.bottom_layer = [](int line) {
      return line >= 0 && line < 2 ? &plans[line].layers[0] : nullptr;
    };
    // The cameras and box cycles as the palletising runtime answers them.
    hook_cell_map_to_lines();
    modes[0] = 1;
    modes[1] = 0;
    write("Robots", "R1", {"Rob_Max_Reach: 2000"});
    write("frames", "F1", {"Frame: 0, 0, 0, 0, 0, 0"});
    const struct {
      const char* name;
      const char* location;
    } locations[] = {{"L_P1", "1000, -1500, 0, 0, 0, 0"}, {"L_P2", "1000, 700, 0, 0, 0, 0"},
                     {"L_Paper", "-800, 1200, 0, 0, 0, 0"}, {"L_WA", "-800, -1200, 0, 0, 0, 0"},
                     {"L_WB", "-800, -400, 0, 0, 0, 0"},    {"L_WS", "-800, 400, 0, 0, 0, 0"}};
    for (const auto& l : locations) write("locations", l.name, {std::string("Location: ") + l.location});
    const struct {
      const char* name;
      const char* title;
      const char* frame;
      const char* loc;
    } conveyors[] = {{"Pal_1", "Pallet 1", "F1", "L_P1"}, {"Pal_2", "Pallet 2", "F1", "L_P2"},
                     {"Paper_C", "Paper", "", "L_Paper"}, {"Wood_A", "Wood A", "", "L_WA"},
                     {"Wood_B", "Wood B", "", "L_WB"},     {"Wood_S", "Wood Single", "", "L_WS"}};
    for (const auto& c : conveyors)
      write("conveyors", c.name,
            {std::string("Title: ") + c.title, std::string("Frame: ") + c.frame,
             std::string("Loc: ") + c.loc});
    const struct {
      const char* name;
      const char* src;
      const char* dst;
    } cycles[] = {{"Box_1", "", "Pal_1"},       {"Box_2", "", "Pal_2"},
                  {"Paper_1", "Paper_C", ""},   {"Wood_1", "Wood_A", ""},
                  {"Wood_2", "Wood_B", ""},     {"Wood_Single", "Wood_S", ""}};
    for (const auto& c : cycles)
      write("Cycle", c.name, {std::string("ConvSrc: ") + c.src, std::string("ConvDst: ") + c.dst});
    write("One_Pall_Lines", "Line_1",
          {"Line_Title: First line", "input_segment_title: Infeed 1", "Robot: R1",
           "Wood_Cycle: Wood_Single", "Paper_Cycle: Paper_1", "Box_Cycle: Box_1",
           "Num_Extra_Wood: 2", "Extra_Wood_Cycle[1]: Wood_1", "Extra_Wood_Cycle[2]: Wood_2"});
    write("One_Pall_Lines", "Line_2",
          {"Line_Title: Second line", "input_segment_title: Infeed 2", "Robot: R1",
           "Wood_Cycle: Wood_Single", "Paper_Cycle: ", "Box_Cycle: Box_2", "Num_Extra_Wood: 0"});
    write("One_Pall_Apps", "App",
          {"Graphics: G", "Lines: 2", "Ask_Source_Conveyor: Yes", "Line[1]: Line_1", "Line[2]: Line_2"});
    write("One_Pall_Graphics", "G", {});
    write("Pall_Bases", "B", {"Side_X: 1200", "Side_Y: 800", "Pall_Orient: 0 Degrees"});
    write("Pallettes", "P",
          {"Base: B", "Box_Side_X: 300", "Box_Side_Y: 200", "Box_Side_Z: 250", "Pall_Layers: 1",
           "Layers: ", rule, "Layers; Step_Label. Same_As. Extra_x. Extra_y. Extra_Z. ", rule,
           "1 | 1 | 0 | 0 | 0 | ", rule, "Layout[1]: ", rule,
           "Layout[1]; ID_Cycle. cycle_type. Y_Align. boxs_x. boxs_y. rot. sheka. con_pnt. "
           "plus_x_mm. plus_y_mm. plus_z_mm. dplace. y_placed. index. ",
           rule,
           "1 | (2) Place | Straight | 2 | 2 | 0 Deg | PAL--0 | 0 | 0 | 0 | 0 |  | 0 |  | ",
           "2 | (2) Place | Straight | 2 | 2 | 0 Deg | 1--B | 0 | 0 | 0 | 0 |  | 0 |  | ", rule});
    write("Products", "Soap", {"Title: Soap twenty chars!", "Pallette: P"});
  }
  void TearDown() override {
    cell_map_hooks = saved_hooks;
    std::memset(static_cast<void*>(cell_map_charts), 0, sizeof cell_map_charts);
    for (auto& dog : pall_line_dogs) dog = {};
    Cell_Installation::TearDown();
  }
  void start(const std::vector<Layout_Row>& rows, const std::string& products = "No",
             int areas = 1) {
    work_area("WA", -3000, 6500, -3000, 3000, rows);
    std::vector<std::string> area_rows = {"Cell | WA | R1 |  |  | "};
    if (areas > 1) area_rows.push_back("Again | WA |  |  |  | ");
    application(area_rows, products);
    load();
    for (int i = 0; i < 2; i++) {
      str_set(pall_line_dogs[i].pattern_name, "P", sizeof pall_line_dogs[i].pattern_name);
      str_set(pall_line_dogs[i].product_name, "Soap", sizeof pall_line_dogs[i].product_name);
      sUser* pattern = get_line_pallette(i);
      ASSERT_NE(pattern, nullptr);
      compute_pall_plan(pattern, &plans[i], 0);
    }
    cell_map_charts[0] = chart;
  }
  std::vector<const TRChart::TTextLabel*> labels() const {
    std::vector<const TRChart::TTextLabel*> out;
    for (int j = 1; j <= TRChart::TEXT_LABELS; j++)
      if (chart->TextLabel(j).Visible) out.push_back(&chart->TextLabel(j));
    return out;
  }
  std::vector<std::wstring> texts() const {
    std::vector<std::wstring> out;
    for (const auto& t : drawn(3)) out.push_back(t.text);
    return out;
  }
  static bool has(const std::vector<std::wstring>& list, const std::wstring& text) {
    for (const auto& t : list)
      if (t == text) return true;
    return false;
  }
  sCell_Map_Hooks saved_hooks;
};

TEST_F(CellMap, TwoLinesOfOneRobotGiveTwoPalletsTwoLabelsAndTwoPallLineElements) {
  start({robot_row(0)});
  // The Edit Pallet window's kept drawing is its own: the map's pallets
  // leave it alone.
  str_set(dpal_draw_item.Name, "Edited", ITEM_TEXT_SIZE);
  show_line_cell_map(0, 1);
  EXPECT_STREQ(dpal_draw_item.Name, "Edited");
  EXPECT_EQ(cell_map_redraw_armed, 1);
  std::vector<layout_element> pallets;
  for (int i = 0; i < num_layout_elements(0); i++)
    if (nth_layout_element(0, i)->kind == LAYOUT_PALL_LINE) pallets.push_back(*nth_layout_element(0, i));
  ASSERT_EQ(pallets.size(), 2u);
  EXPECT_EQ(pallets[0].number, 0);
  EXPECT_EQ(pallets[1].number, 1);
  // Pallet centre: the robot at the origin, the frame at the origin, the
  // location of the pallet plus half the base.
  EXPECT_NEAR(pallets[0].x, 1600, 1e-6);
  EXPECT_NEAR(pallets[0].y, -1100, 1e-6);
  EXPECT_NEAR(pallets[1].y, 1100, 1e-6);
  EXPECT_DOUBLE_EQ(pallets[0].pick_radius, 400);
  const auto shown = labels();
  ASSERT_EQ(shown.size(), 2u);
  // The active line's label is yellow and says so on its second line; the
  // source line shows because the application asks for the source.
  EXPECT_EQ(shown[0]->BkColor, 65535);
  EXPECT_EQ(shown[0]->Caption.utf8(), "First line\nמופעל\nSource A\nP");
  EXPECT_EQ(shown[1]->BkColor, 32767);
  EXPECT_EQ(shown[1]->Caption.utf8(), "Second line\n\nSource B\nP");
  EXPECT_FALSE(shown[0]->Transparent);
  EXPECT_EQ(shown[0]->FontSize, 10);
  EXPECT_DOUBLE_EQ(shown[0]->PosX, 1600);
  // Labels apart from each other are painted where they were put; the
  // demo's started map has two on one place (the front page's case).
  for (int n = 1; n <= 2; n++) {
    int x, y, w, h, px, py;
    ASSERT_TRUE(chart->TextLabelBox(n, &x, &y, &w, &h));
    chart->to_pixels(chart->TextLabel(n).PosX, chart->TextLabel(n).PosY, &px, &py);
    EXPECT_EQ(x, px) << n;
    EXPECT_EQ(y, py) << n;
  }
  // The pallets' bottom layers are drawn.
  EXPECT_GT(drawn(1).size(), 0u);
  EXPECT_FALSE(QImage(QString::fromStdString(save_grab(host->widget(), "cell_map_two_pallets"))).isNull());
  // A redraw hides the labels before it uses them again, and reads the
  // lines afresh: the second line is on now.
  const int kept = modes[1];
  modes[1] = 1;
  show_line_cell_map(0, 0);
  modes[1] = kept;
  ASSERT_EQ(labels().size(), 2u);
  EXPECT_EQ(labels()[1]->Caption.utf8(), "Second line\nמופעל\nSource B\nP");
  EXPECT_EQ(labels()[1]->BkColor, 65535);
}

TEST_F(CellMap, WithProductsTheLabelShowsTheProductAndFourteenCharactersOfItsTitle) {
  start({robot_row(0)}, "Yes");
  show_line_cell_map(0, 1);
  const auto shown = labels();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1]->Caption.utf8(), "Second line\n\nSource B\nSoap\nSoap twenty ch\nP");
}

TEST_F(CellMap, ExtraWoodStationsReplaceTheSingleOneAndStationsAreAThirteenthOfTheScale) {
  start({robot_row(0)});
  show_line_cell_map(0, 1);
  const auto t = texts();
  // Line 1: paper, the two extra wood stations and not its single one;
  // line 2: its single wood station.
  EXPECT_TRUE(has(t, L"Paper"));
  EXPECT_TRUE(has(t, L"Wood A"));
  EXPECT_TRUE(has(t, L"Wood B"));
  int singles = 0;
  for (const auto& s : t) singles += s == L"Wood Single";
  EXPECT_EQ(singles, 1);
  // Four stations: each a circle of axis values 6500 / 13 and a line to the robot.
  int circles = 0;
  for (const auto& e : drawn(2))
    if (e.x2 - e.x1 == 1000) {
      circles++;
      EXPECT_EQ(e.fill, 16711680);
    }
  EXPECT_EQ(circles, 4);
  int spokes = 0;
  for (const auto& l : drawn(0)) spokes += l.x2 == 0 && l.y2 == 0;
  EXPECT_EQ(spokes, 4);
}

TEST_F(CellMap, ARobotRowWithoutARobotDrawsOnlyTheRobot) {
  for (int unit : {-1, 1}) {
    start({robot_row(unit)});
    show_line_cell_map(0, 1);
    EXPECT_EQ(num_layout_elements(0), 1) << unit;
    EXPECT_EQ(labels().size(), 0u) << unit;
  }
}

TEST_F(CellMap, TheLinesOverviewShowsEachFedLineWithItsCameraAndTitle) {
  Layout_Row lines = {"", "", "", "", "(4) Lines", "0", "-2000", "-2000", "0", "0", "1000", ""};
  start({lines});
  show_line_cell_map(0, 1);
  const auto t = texts();
  EXPECT_TRUE(has(t, L"Infeed 1"));
  EXPECT_TRUE(has(t, L"Infeed 2"));
  EXPECT_TRUE(has(t, L"Second line"));
  EXPECT_TRUE(has(t, String("מצלמה 1").wide()));
  // The overview comes in both passes: two arrows per line, twice.
  EXPECT_EQ(drawn(4).size(), 8u);
  const auto frame = drawn(1);
  ASSERT_FALSE(frame.empty());
  EXPECT_DOUBLE_EQ(frame[0].x1, -3000);
  EXPECT_DOUBLE_EQ(frame[0].y1, -5000);
}

TEST_F(CellMap, AChangedWatchedVariableRedrawsEveryAreaOnceArmed) {
  Layout_Row shown = robot_row(0);
  shown.variable = "Map_Gate";
  shown.value = "Map_Open";
  make_variable("Map_Gate", 0, 1);
  make_variable("Map_Open", 0, 1);
  // Area 1 shows the same work area on a chart of its own.
  start({shown}, "No", 2);
  TRChart second(host);
  cell_map_charts[1] = &second;
  cell_map_redraw_armed = 0;
  reset_watched_variables();
  show_line_cell_map(0, 0);
  show_line_cell_map(1, 0);
  EXPECT_EQ(num_watched_variables(), 2);
  set_variable("Map_Open", 0, 2);
  EXPECT_EQ(check_cell_map_variables(), 0) << "not armed";
  // Shown, the robot row gives the robot and its two pallets.
  EXPECT_EQ(num_layout_elements(1), 3);
  // A full drawing of area 0 arms the redraw; area 1 still shows the robot.
  show_line_cell_map(0, 1);
  EXPECT_EQ(num_layout_elements(0), 0);
  EXPECT_EQ(num_layout_elements(1), 3);
  EXPECT_EQ(check_cell_map_variables(), 0) << "the list holds the values drawn";
  set_variable("Map_Open", 0, 1);
  EXPECT_EQ(check_cell_map_variables(), 1);
  EXPECT_EQ(num_layout_elements(0), 3);
  EXPECT_EQ(num_layout_elements(1), 3);
  EXPECT_EQ(check_cell_map_variables(), 0);
  set_variable("Map_Open", 0, 3);
  EXPECT_EQ(check_cell_map_variables(), 1);
  EXPECT_EQ(num_layout_elements(0), 0);
  EXPECT_EQ(num_layout_elements(1), 0);
}

}  // namespace
