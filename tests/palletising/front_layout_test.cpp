// The front page's two layouts and its line panels in a real main window on
// the offscreen platform: which panels and tabs an area page gets, how the
// line panels stack beside the general panels, the function buttons and
// number labels the graphics item asks for, the product lists, the "++"
// pages, the meters and the choices. Each layout leaves a picture under
// build/screens/.
#include <gtest/gtest.h>

#include <QComboBox>
#include <algorithm>
#include <QImage>
#include <filesystem>

#include "app/cell/app_setup.h"
#include "app/palletising/cell_map.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/robot_monitor.h"
#include "app/screens/screens.h"
#include "app/vision/camera_set.h"
#include "app/shell/front.h"
#include "shared/lang_text.h"
#include "tests/palletising/pall_cell.h"
#include "tests/vcl/main_window.h"

namespace {

namespace fs = std::filesystem;
using pall_test::Cell;
using pall_test::table;

// The meters, function buttons and robot buttons tables all take these six columns, so each of
// their rows needs six cells in this order, with "" where a cell has no use.
const std::vector<std::string> button_columns{"Caption.", "Function.", "Warn_Dir.", "Variable.",
                                              "Robot_Variable_Type.", "Robot_Variable_Num."};
// An area names its robots by letter in up to three cells; the tests leave the spare ones empty.
const std::vector<std::string> area_columns{"Area_Title.", "Robot1.", "Robot2.", "Robot3."};

// The current language reads right to left while one lives.
struct RightToLeft {
  // Writes into the global language parameters, so it has to exist before the cell is started for
  // the page to be built in that direction. The zeroed s1P leaves its other members empty.
  RightToLeft() {
    init_fixed_buffer(&Plint_Lang.params, "B HED", 0, ITEM_MAX_SLOTS, sizeof(s1P));
    s1P direction{};
    strcpy(direction.key, "Direction:");
    strcpy(direction.value, "RTL");
    add_to_buffer(&Plint_Lang.params, &direction);
  }
  // Dropping the count to 0 ends the direction for the next start; a later RightToLeft sets the
  // buffer up anew.
  ~RightToLeft() { Plint_Lang.params.count = 0; }
};

// A cell of n lines (robots A, A, B, ...) with two info rows, one meter of
// pallets, function buttons and patterns.
Cell panel_cell(int lines, bool graphical) {
  Cell cell;
  cell.line_robots.clear();
  // Only index 2 is on robot B: three lines give A, A, B, while one or two lines leave robot B in
  // the cell without any line.
  for (int n = 0; n < lines; n++) cell.line_robots.push_back(n == 2 ? "B" : "A");
  cell.robot_a = {"Robot_Title: Robot A"};
  cell.robot_b = {"Robot_Title: Robot B"};
  // Three buttons on one line of buttons make three places, just enough for the three function
  // buttons below.
  cell.graphics = {graphical ? "Front_Graphical_Layout: Yes" : "Front_Graphical_Layout: No", "Buttons_On_A_Line: 3",
                   "Pall_App_Lines_Of_Buttons: 1"};
  // The tables are appended to the graphics item's lines, so a test that assigns cell.graphics
  // afresh drops the infos, meters and buttons along with the layout key.
  pall_test::add_lines(&cell.graphics, table("Infos:", {"Caption.", "Variable.", "Units."},
                                            {{"Layers", "Product_Layers", "pcs"}, {"Height", "Line_Height", "mm"}}));
  pall_test::add_lines(&cell.graphics, table("Meters:", button_columns, {{"Pallets", "Palets", "", "", "", ""}}));
  pall_test::add_lines(&cell.graphics, table("Function_Buttons:", button_columns,
                                            {{"Init", "Button INIT+ON+OFF", "", "", "", ""},
                                             {"Layers", "Set_Num_Layers", "", "", "", ""},
                                             {"More", "++", "", "", "", ""}}));
  pall_test::add_lines(&cell.graphics, table("Robot_Buttons:", button_columns, {{"Home", "Home 1", "", "", "", ""}}));
  cell.items["Pallettes"]["PA"] = {"Base: Base"};
  // "On_Lines:" counts from 1, so "1,3" means line indexes 0 and 2. PA has no such key and goes to
  // every line. The two patterns also differ in base, which lets a test tell the two filters
  // apart.
  cell.items["Pallettes"]["PB"] = {"Base: Other", "On_Lines: 1,3"};
  cell.items["Pall_Bases"]["Base"] = {"Side_X: 1200", "Side_Y: 800"};
  return cell;
}

// The tests share one program's globals, so the robot areas, the external program flag and the
// page hooks are cleared both before and after each test. A test fills in a Cell, calls start, and
// then reads the page through front_screens and line_column; whatever else it changes it has to
// put back itself.
class FrontLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    show_main_window();
    for (int& a : robot_area) a = 0;
    external_program_active = 0;
    front_page_hooks = {};
  }
  void TearDown() override {
    front_page_hooks = {};
    external_program_active = 0;
    for (int& a : robot_area) a = 0;
  }
  // The optional function is handed on to start_cell for set-up that has to come before the page
  // is assembled. Robot areas and the language direction must also be set before this call. The
  // first area's page is then brought to the front and the event loop run, so that the controls
  // have their final places before a test measures them.
  void start(const Cell& cell, void (*before_assemble)() = nullptr) {
    pall_test::start_cell(cell, before_assemble);
    // The robot watchdog's own tests step it.
    robot_monitor_dog.active = 0;
    ASSERT_GE(front_screen_count, 1);
    front->Atabs->ActivePageIndex = front_screens[0].page;
    run_for(100);
  }
  // Lets pending drawing finish before the grab. The folder is made when it is missing, and an
  // existing picture of the same name is overwritten.
  static void save(const char* name) {
    run_for(100);
    fs::create_directories(fs::path(TEST_BUILD_DIR) / "screens");
    QImage image = front->widget()->grab().toImage();
    EXPECT_TRUE(image.save(QString::fromStdString((fs::path(TEST_BUILD_DIR) / "screens" / name).string())));
  }
  // Takes two steps: the front page's entry holds a page number, and that number indexes the
  // program's table of screens.
  static sScreen* page(int index = 0) { return screens[front_screens[index].page]; }
  // Maps into main window coordinates, so that controls with different parents can be compared.
  // QRect's right and bottom are the last pixel inside: a panel at top 0 with height 100 has
  // bottom 99.
  static QRect bounds(TControl* c) {
    const QWidget* w = c->widget();
    return QRect(w->mapTo(front->widget(), QPoint(0, 0)), w->size());
  }
  // Reads the Qt combo box itself, so the lists compared are the ones an operator would see.
  static QStringList items(TComboBox* box) {
    QStringList out;
    auto* q = static_cast<QComboBox*>(box->widget());
    for (int i = 0; i < q->count(); i++) out << q->itemText(i);
    return out;
  }
  static QString tab_caption(TPageControl* tabs, int i) { return QString::fromStdString(to_text(tabs->Pages(i)->Caption)); }
};

TEST_F(FrontLayout, ClassicPlacesTheLinePanelsThenTheGeneralPanels) {
  start(panel_cell(3, false));
  const sFront_Screen& f = front_screens[0];
  EXPECT_FALSE(f.graphical);
  ASSERT_EQ(f.line_count, 3);
  sScreen* s = page();
  // Three line panels, then the general buttons and the speed panel: 3 + 2 = 5.
  ASSERT_EQ(s->panel_count, 5);
  EXPECT_STREQ(s->panels[0].definition->title, "Durovazod Bottom Process");
  EXPECT_EQ(s->panels[0].definition->width_percent, 87);
  EXPECT_EQ(s->panels[0].definition->height_percent, 33);
  EXPECT_STREQ(s->panels[f.general_buttons_panel].definition->title, "General Butttons");
  EXPECT_STREQ(s->panels[f.speed_panel].definition->title, "Speed");
  // The panels follow each other in the page's order; the general panels
  // start a row of their own after the line panels (flag 0x2 of the screen
  // engine), the speed panel beside them.
  const QRect first = bounds(s->panels[0].panel);
  // Each panel is compared with the first for its size and with the one before it for overlap.
  for (int c = 1; c < 3; c++) {
    const QRect r = bounds(s->panels[c].panel);
    EXPECT_EQ(r.size(), first.size()) << c;
    EXPECT_FALSE(r.intersects(bounds(s->panels[c - 1].panel))) << c;
  }
  const QRect general = bounds(s->panels[f.general_buttons_panel].panel);
  const QRect speed = bounds(s->panels[f.speed_panel].panel);
  // The general panels must lie below all three line panels, not just the last, since line panels
  // may share a row.
  for (int c = 0; c < 3; c++) EXPECT_GE(general.top(), bounds(s->panels[c].panel).bottom()) << c;
  EXPECT_GE(speed.left(), general.right()) << "beside the general buttons";
  EXPECT_EQ(speed.top(), general.top());
  // Each line panel carries its line's title and no robot has a panel.
  for (int c = 0; c < 3; c++)
    EXPECT_EQ(to_text(line_column(c)->title->Caption), "Line " + std::to_string(c + 1)) << c;
  EXPECT_EQ(robot_columns[0].speed_meter, nullptr);
  save("front_classic.png");
}

TEST_F(FrontLayout, GraphicalTabsFollowTheAreasRobotsCamerasAndConveyors) {
  Cell cell = panel_cell(2, true);
  cell.application.push_back("Vision: V");
  pall_test::add_lines(&cell.application, table("Areas:", area_columns, {{"North", "A", "", ""}, {"South", "B", "", ""}}));
  pall_test::add_lines(&cell.application, table("Conveyors:", {"Conveyor."}, {{"Infeed"}}));
  cell.items["Vision"]["V"] = {"Total_Num_Of_Cameras: 2", "Camera[1]: C1", "Camera[2]: C2"};
  cell.items["Cameras"]["C1"] = {"Camera_Title: Exit left", "Num_Outputs: 2"};
  cell.items["Cameras"]["C2"] = {"Camera_Title: Exit right", "Num_Outputs: 0"};
  cell.items["conveyors"]["Infeed"] = {"Title: Infeed 1"};
  // Areas count from 0 here, so robot B (index 1) goes to South. Both lines run on robot A, which
  // leaves South without lines.
  robot_area[1] = 1;
  // The camera columns show the Cameras items the vision set-up binds.
  start(cell, register_camera_groups);
  ASSERT_EQ(front_screen_count, 2);
  const sFront_Screen& f = front_screens[0];
  ASSERT_TRUE(f.graphical);
  EXPECT_STREQ(screens[f.page]->name, "North");
  // -1 stands for no such panel: this cell names no external selection.
  EXPECT_EQ(f.area_external_panel, -1);
  ASSERT_NE(f.process_tabs, nullptr);
  ASSERT_NE(f.layout_tabs, nullptr);
  // Tabs come in the order lines, robots, cameras, conveyors. Two lines take 0 and 1, so the robot
  // is at 2 and the cameras start at 3. Robot B is missing because it belongs to the other area.
  const QStringList want{"Line 1", "Line 2", "Robot A", "Exit left", "Exit right", "Infeed 1"};
  ASSERT_EQ(f.process_tabs->PageCount(), want.size());
  for (int i = 0; i < want.size(); i++) EXPECT_EQ(tab_caption(f.process_tabs, i), want[i]) << i;
  EXPECT_EQ(f.first_robot_tab, 2);
  EXPECT_EQ(f.first_camera_tab, 3);
  ASSERT_EQ(f.layout_tabs->PageCount(), 2);
  EXPECT_EQ(tab_caption(f.layout_tabs, 0), "PL_Layout");
  EXPECT_EQ(tab_caption(f.layout_tabs, 1), "PL_Debug_Robot_etc_Info");
  EXPECT_EQ(cell_map_charts[0], f.cell_map);
  ASSERT_NE(f.cell_map, nullptr);
  // The first camera's two output lamps are shown, square; the second's none.
  sScreen* s = page();
  for (int k = 0; k < 2; k++)
    for (int i = 0; i < 5; i++) {
      auto* lamp = static_cast<TShape*>(s->panels[f.first_camera_panel + k].row_controls[3][i]);
      // Each camera panel has five lamps in row 3, and "Num_Outputs:" decides how many show: lamps
      // 0 and 1 for the first camera, none for the second.
      EXPECT_EQ(lamp->Visible.get(), k == 0 && i < 2) << k << " " << i;
      EXPECT_EQ(lamp->Width.get(), lamp->Height.get());
    }
  auto* picture = static_cast<TRChart*>(s->panels[f.first_camera_panel].row_controls[0][0]);
  EXPECT_EQ(picture->Scale1X.RangeHigh, 500);
  EXPECT_EQ(picture->LRim.get(), 30);
  // The second area: robot B's panel and no line.
  const sFront_Screen& south = front_screens[1];
  EXPECT_EQ(south.line_count, 0);
  ASSERT_EQ(south.robot_count, 1);
  EXPECT_EQ(south.robots[0], 1);
  EXPECT_EQ(tab_caption(south.process_tabs, 0), "Robot B");
  ASSERT_NE(south.layout_tabs, nullptr);
  ASSERT_EQ(south.layout_tabs->PageCount(), 2);
  EXPECT_EQ(tab_caption(south.layout_tabs, 0), "PL_Layout") << "every page's layout tabs are captioned";
  EXPECT_EQ(tab_caption(south.layout_tabs, 1), "PL_Debug_Robot_etc_Info");
  save("front_graphical.png");
  // The start bound this cell's cameras into a global table that TearDown does not touch, so the
  // entries are cleared here before another test starts a cell.
  std::fill(std::begin(camera_items), std::end(camera_items), nullptr);
}

TEST_F(FrontLayout, FourByTwoButtonsPageWithTheirColours) {
  Cell cell = panel_cell(1, false);
  // Replaces the whole graphics item, so the page has none of panel_cell's infos, meters or
  // three-button table. Four buttons on each of two lines give the eight places expected below.
  cell.graphics = {"Buttons_On_A_Line: 4", "Pall_App_Lines_Of_Buttons: 2"};
  pall_test::add_lines(&cell.graphics, table("Checks:", {"Caption.", "Robot_Variable_Type.", "Robot_Variable_Num.", "Variable."},
                                            {{"Glue", "B", "5", "Chk_Glue"}}));
  // Ten definitions: the eighth and the tenth page on.
  std::vector<std::vector<std::string>> rows;
  // Definition 0 is the status button, 7 and 9 turn the page and the rest are plain. The captions
  // B0 to B9 show which definition a button is carrying.
  for (int k = 0; k < 10; k++)
    rows.push_back({"B" + std::to_string(k), k == 0 ? "Button INIT+ON+OFF" : k == 7 || k == 9 ? "++" : "Reset", "", "", "", ""});
  pall_test::add_lines(&cell.graphics, table("Function_Buttons:", button_columns, rows));
  start(cell);
  sLine_Column* c = line_column(0);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->button_count, 8);
  ASSERT_EQ(c->check_count, 1);
  sRow_Def& functions = page()->panels[0].definition->rows[LINE_ROW_FUNCTIONS];
  EXPECT_EQ(functions.height_percent, 33);
  // Four buttons of 24 percent take 96 percent of the width, so four fit on a line and the fifth
  // starts the next.
  EXPECT_EQ(functions.width_percent, 24);
  for (int i = 1; i < 4; i++) {
    EXPECT_EQ(bounds(c->buttons[i]).top(), bounds(c->buttons[0]).top()) << i;
    EXPECT_GT(bounds(c->buttons[i]).left(), bounds(c->buttons[i - 1]).left()) << i;
  }
  EXPECT_GT(bounds(c->buttons[4]).top(), bounds(c->buttons[0]).top()) << "the second line of buttons";
  EXPECT_GT(bounds(c->checks[0]).top(), bounds(c->buttons[4]).top());
  save("front_buttons_4x2.png");
  // The first page: blue, the status button first.
  EXPECT_EQ(c->buttons[1]->Appearance.ColorTo, static_cast<TColor>(0xff0000));
  // The status button shows the line's mode in place of its own caption B0.
  EXPECT_STREQ(to_text(c->buttons[0]->Caption), line_mode_text(line_button_state[0]));
  // Button 7 is the first "++". The page then starts at definition 8, and only 8 and 9 are left of
  // the ten, so two buttons stay visible.
  QTest::mouseClick(c->buttons[7]->widget(), Qt::LeftButton);
  EXPECT_EQ(line_button_page[0], 8);
  for (int i = 0; i < 8; i++) EXPECT_EQ(c->buttons[i]->Visible.get(), i < 2) << i;
  EXPECT_STREQ(to_text(c->buttons[0]->Caption), "B8");
  EXPECT_STREQ(to_text(c->buttons[1]->Caption), "B9");
  EXPECT_EQ(c->buttons[0]->Appearance.ColorTo, static_cast<TColor>(0x8000)) << "a later page is green";
  // On this page button 1 carries definition 9, the second "++". With no definitions after it, the
  // page goes back to 0 and the captions and colours return.
  QTest::mouseClick(c->buttons[1]->widget(), Qt::LeftButton);
  EXPECT_EQ(line_button_page[0], 0);
  EXPECT_EQ(c->buttons[1]->Appearance.ColorTo, static_cast<TColor>(0xff0000));
  EXPECT_STREQ(to_text(c->buttons[0]->Caption), line_mode_text(line_button_state[0])) << "the status button again";
  EXPECT_STREQ(to_text(c->buttons[1]->Caption), "B1");
}

TEST_F(FrontLayout, NumberLabelsFollowTheLanguageDirection) {
  struct Case {
    bool rtl;
    const char* left;
    const char* right;
    // Tenths of the label's width kept free on the left. The number takes 3 tenths, so left to
    // right splits 5, 3, 2 and right to left 2, 3, 5: the caption gets the half and the units the
    // small share on either side.
    int space_tenths;
    const char* picture;
  } cases[] = {{false, "Layers", "pcs", 5, nullptr}, {true, "pcs", "Layers", 2, "front_right_to_left.png"}};
  for (const Case& k : cases) {
    std::unique_ptr<RightToLeft> direction;
    // Made before start, and released at the end of each pass, so that the direction does not
    // outlast its case.
    if (k.rtl) direction = std::make_unique<RightToLeft>();
    start(panel_cell(2, false));
    sLine_Column* c = line_column(0);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->info_count, 2);
    TNumLab* label = c->infos[0];
    EXPECT_STREQ(to_text(label->LeftText), k.left) << k.rtl;
    EXPECT_STREQ(to_text(label->RightText), k.right) << k.rtl;
    // Multiplies before dividing, in whole numbers: a width of 200 gives 100 left to right and 40
    // right to left.
    EXPECT_EQ(label->LeftSpace, label->Width * k.space_tenths / 10) << k.rtl;
    EXPECT_EQ(label->LabelWidth, label->Width * 3 / 10);
    EXPECT_EQ(label->LeftTextAlignment, k.rtl ? taRightJustify : taLeftJustify);
    if (k.picture) save(k.picture);
  }
}

TEST_F(FrontLayout, NoLinesGiveNoLinePanels) {
  start(panel_cell(0, false));
  const sFront_Screen& f = front_screens[0];
  EXPECT_EQ(f.line_count, 0);
  EXPECT_EQ(page()->panel_count, 2) << "only the general panels";
  EXPECT_STREQ(page()->panels[0].definition->title, "General Butttons");
  // Walks the whole table, not only the lines of this cell, so a column kept from an earlier
  // test's cell would show up here.
  for (int l = 0; l < MAX_PALL_LINES; l++) EXPECT_EQ(line_column(l), nullptr) << l;
}

// The row of dashes is the entry for no choice and heads every list. Without "Ask_Base:" only
// "On_Lines:" filters, so the middle line lacks PB. With it, an unchosen base leaves the dashes
// alone, and "Base" leaves PA on each line because PB belongs to "Other".
TEST_F(FrontLayout, ProductListsFollowTheLinesAndTheBase) {
  struct Case {
    const char* what;
    std::vector<std::string> app;
    const char* base;  // chosen on each line, null: none
    std::vector<QStringList> lists;
  } cases[] = {
      {"patterns by \"On_Lines:\"", {}, nullptr,
       {{"---------------", "PA", "PB"}, {"---------------", "PA"}, {"---------------", "PA", "PB"}}},
      {"no base chosen", {"Ask_Base: Yes"}, nullptr, {{"---------------"}, {"---------------"}, {"---------------"}}},
      {"a base chosen", {"Ask_Base: Yes"}, "Base", {{"---------------", "PA"}, {"---------------", "PA"}, {"---------------", "PA"}}},
  };
  for (const Case& k : cases) {
    Cell cell = panel_cell(3, false);
    cell.pall_app = k.app;
    start(cell);
    for (int l = 0; l < 3; l++) {
      sLine_Column* c = line_column(l);
      ASSERT_NE(c, nullptr);
      if (k.base) {
        ASSERT_NE(c->boxes[LINE_BOX_BASE], nullptr) << k.what;
        // Sets only the text of the box; the product lists are compared after the drop-down
        // handler below has run.
        c->boxes[LINE_BOX_BASE]->SetText(String(k.base));
      }
    }
    // Opening one list refills them all.
    TComboBox* box = line_column(1)->boxes[LINE_BOX_PRODUCT];
    // Calls the handler directly, so the list is refilled without a popup opening.
    box->OnDropDown(box);
    for (int l = 0; l < 3; l++) EXPECT_EQ(items(line_column(l)->boxes[LINE_BOX_PRODUCT]), k.lists[l]) << k.what << " line " << l;
  }
  // With products, one whose pattern is missing for the line is not offered.
  Cell cell = panel_cell(2, false);
  cell.application.push_back("Use_Products_Selection: Yes");
  cell.items["Products"]["Boxes"] = {"List: 0, Pallet", "Arrange: PA"};
  // No pattern called Missing exists in the cell, so this product has nothing to arrange and must
  // stay out of the list, while Boxes finds PA.
  cell.items["Products"]["Lost"] = {"List: 0, Pallet", "Arrange: Missing"};
  start(cell);
  TComboBox* box = line_column(0)->boxes[LINE_BOX_PRODUCT];
  box->OnDropDown(box);
  EXPECT_EQ(items(box), (QStringList{"---------------", "Boxes"}));
}

TEST_F(FrontLayout, AMeterBeyondItsScaleDoublesTheRowOnThePage) {
  start(panel_cell(3, false));
  ASSERT_NE(pall_work, nullptr);
  for (int l = 0; l < 3; l++) {
    ASSERT_EQ(line_column(l)->meter_count, 1);
    EXPECT_EQ(line_column(l)->meters[0]->MaxValue, 10);
  }
  // 25 is beyond both 10 and 20, so it takes two doublings to bring it on to the scale.
  pall_work->lines[0].pallets_done = 25;
  struct Step {
    double max, low, high;
  } steps[] = {{20, 2, 18}, {40, 4, 36}};
  for (const Step& s : steps) {
    refresh_line_display(0, 1);
    EXPECT_EQ(line_column(0)->meters[0]->Value, 25);
    for (int l = 0; l < 3; l++) {
      const TMeter* m = line_column(l)->meters[0];
      EXPECT_EQ(m->MaxValue, s.max) << l;
      EXPECT_DOUBLE_EQ(m->LowLimit, s.low) << l;
      EXPECT_DOUBLE_EQ(m->HighLimit, s.high) << l;
    }
  }
  EXPECT_EQ(line_productivity_value(0, "Units"), 0);
  pall_work->lines[0].units_done = 7;
  EXPECT_EQ(line_productivity_value(0, "Units"), 7);
  // A name that is not known gives 0, the same as a count that is still zero.
  EXPECT_EQ(line_productivity_value(0, "Unknown"), 0);
  // TearDown leaves pall_work alone, so the counts are put back here.
  pall_work->lines[0].pallets_done = pall_work->lines[0].units_done = 0;
}

TEST_F(FrontLayout, ChoicesGiveWayToLabelsWhileTheExternalProgramChooses) {
  Cell cell = panel_cell(2, true);
  // The second key asks for the camera choice, whose box and label are checked on both lines
  // below.
  cell.pall_app = {"External_Selection: ES", "Ask_Op_Camera: Yes"};
  cell.items["external_selections"]["ES"] = {};
  start(cell);
  const sFront_Screen& f = front_screens[0];
  ASSERT_GE(f.area_external_panel, 0);
  // The two line tabs take 0 and 1.
  EXPECT_EQ(f.area_external_tab, 2) << "after the line tabs";
  // The line switching fills the panel once the page is built: its on/off
  // button shows the external program off.
  const sScreen_Panel& external = page()->panels[f.area_external_panel];
  EXPECT_STREQ(external.definition->title, "External_Selection");
  ASSERT_NE(external.row_controls[0], nullptr);
  EXPECT_EQ(std::string(to_text(external.row_controls[0][0]->Caption)), "מופסק");
  struct Case {
    int active, shown;
    // The boxes show only when the external program is off and the refresh asks for them; either
    // one alone is enough to hide them. The labels are the exact opposite, so one of the two is
    // visible in each case.
    bool boxes;
  } cases[] = {{0, 1, true}, {1, 1, false}, {0, 0, false}};
  for (const Case& k : cases) {
    external_program_active = k.active;
    for (int l = 0; l < 2; l++) {
      sLine_Column* c = line_column(l);
      // The text goes into the box alone. The label has to pick it up during the refresh, also in
      // the case where the box stays visible.
      c->boxes[LINE_BOX_PRODUCT]->SetText(String("PA"));
      refresh_line_display(l, k.shown);
      for (int b : {LINE_BOX_PRODUCT, LINE_BOX_CAMERA}) {
        EXPECT_EQ(c->boxes[b]->Visible.get(), k.boxes) << k.active << " " << l << " " << b;
        EXPECT_EQ(c->box_labels[b]->Visible.get(), !k.boxes) << k.active << " " << l << " " << b;
      }
      EXPECT_STREQ(to_text(c->box_labels[LINE_BOX_PRODUCT]->Caption), "PA");
    }
  }
  // Brings the first line's tab to the front, so that the picture shows its panel with the labels
  // in place of the boxes.
  f.process_tabs->ActivePageIndex = f.first_line_tab;
  external_program_active = 1;
  refresh_line_display(0, 1);
  save("line_panels.png");
  // A shadow slave shows neither its choices nor its status button.
  front_page_hooks.is_shadow_slave = [](int line) { return line == 1; };
  hide_line_choices(0, 1);
  show_line_status_button(1, LINE_MODE_RUN, 0);
  EXPECT_FALSE(line_column(1)->boxes[LINE_BOX_PRODUCT]->Visible.get());
  EXPECT_FALSE(line_column(1)->box_labels[LINE_BOX_PRODUCT]->Visible.get());
  EXPECT_FALSE(line_column(1)->buttons[0]->Visible.get());
  EXPECT_TRUE(line_column(0)->buttons[0]->Visible.get());
  // Nothing is checked after these two calls: with arguments outside the range used above, they
  // just have to return.
  hide_line_choices(5, 1);
  hide_line_choices(0, -1);
}

}  // namespace
