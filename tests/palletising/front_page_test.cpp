// The front page's line and robot columns in a real main window on the
// offscreen platform, against the simulated controller over UDP: the
// operator chooses a product, ticks check boxes and presses the function,
// robot and general buttons as a person would, and the robot's memory and
// the watchdog requests show what came of it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/palletising/front_registry.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/pall_buttons.h"
#include "app/palletising/product_selection.h"
#include "app/palletising/robot_monitor.h"
#include "app/palletising/robot_net_monitor.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/screens/screens.h"
#include "app/shell/dialogs.h"
#include "app/shell/front.h"
#include "app/store/operator_change.h"
#include "shared/variables.h"
#include "tests/palletising/line_product_choice.h"
#include "tests/palletising/pall_cell.h"
#include "tests/robot_link/link_fixture.h"
#include "tests/vcl/main_window.h"

namespace {

namespace fs = std::filesystem;
using pall_test::Cell;
using pall_test::table;

// The calls that reached the driver table, in order: "hold 0 1",
// "write_d 0 62 4", ...
std::vector<std::string> calls;
sPass_To_Dll trusk_table;

int record_hold(int r, unsigned char on) {
  calls.push_back("hold " + std::to_string(r) + " " + std::to_string(on));
  return trusk_table.hold(r, on);
}
template <char kind>
int record_write(int r, int n, int v) {
  calls.push_back(std::string("write_") + kind + " " + std::to_string(r) + " " + std::to_string(n) + " " +
                  std::to_string(v));
  return kind == 'b' ? trusk_table.write_b_var(r, n, v)
         : kind == 'i' ? trusk_table.write_i_var(r, n, v)
                       : trusk_table.write_d_var(r, n, v);
}

const std::vector<std::string> button_columns{"Caption.", "Function.", "Warn_Dir.", "Variable.",
                                              "Robot_Variable_Type.", "Robot_Variable_Num."};

Cell front_cell(bool graphical) {
  Cell cell;
  cell.line_robots = {"A", "A"};
  cell.application = {"Type_App: Durovazod", "Use_Products_Selection: Yes", "Scan_Net_Secs: 2"};
  cell.robot_a = {"rob_Type: Motoman", "Hold_Write: Yes"};
  cell.graphics = {"Buttons_On_A_Line: 5", "Pall_App_Lines_Of_Buttons: 1"};
  if (graphical) cell.graphics.push_back("Front_Graphical_Layout: Yes");
  pall_test::add_lines(&cell.graphics, table("Infos:", {"Caption.", "Variable.", "Units."},
                                            {{"Layers", "Product_Layers", ""}, {"Flags", "Line_Flags", ""}}));
  pall_test::add_lines(&cell.graphics, table("Checks:", {"Caption.", "Robot_Variable_Type.", "Robot_Variable_Num.", "Variable."},
                                            {{"Glue", "B", "5", "Chk_Glue"}, {"Turn", "I", "6", "Chk_Turn"},
                                             {"Count", "D", "7", "Chk_Count"}, {"Note", "", "", ""}}));
  // Twelve records: two pages of five and one of two.
  pall_test::add_lines(&cell.graphics,
                       table("Function_Buttons:", button_columns,
                             {{"Init", "Button INIT+ON+OFF", "", "", "", ""},
                              {"Layers", "Set_Num_Layers", "", "", "", ""},
                              {"Width", "Set_Width", "", "", "", ""},
                              {"Feed", "Feed_Boxs", "", "", "", ""},
                              {"More", "++", "", "", "", ""},
                              {"Var", "Set_Robot_Var", "", "Op_Var", "I", "9"},
                              {"Hold", "Robot_Hold_Off", "", "", "", ""},
                              {"Reset", "Reset", "", "", "", ""},
                              {"Eject", "Button Pallete is Finnished", "empty_folder", "", "", ""},
                              {"More", "++", "", "", "", ""},
                              {"Over", "Button Override Arriving Signal", "", "", "", ""},
                              {"More", "++", "", "", "", ""}}));
  pall_test::add_lines(&cell.graphics, table("Robot_Buttons:", button_columns,
                                            {{"Home", "Home 1", "", "", "", ""},
                                             {"Alarm", "Cancel_Alarm", "", "", "", ""}}));
  std::vector<std::string> pattern{"Box_Side_X: 300", "Box_Side_Y: 200", "Box_Side_Z: 250", "Base: Base",
                                   "Pall_Layers: 1"};
  pall_test::add_lines(&pattern, table("Layers:", {"Step_Label.", "Same_As.", "Extra_x.", "Extra_y.", "Extra_Z."},
                                       {{"1", "1", "0", "0", "0"}, {"2", "1", "0", "0", "0"}, {"3", "1", "0", "0", "0"}}));
  pall_test::add_lines(&pattern, table("Layout[1]:", {"ID_Cycle", "cycle_type", "Y_Align", "boxs_x", "boxs_y", "rot", "sheka", "con_pnt"},
                                       {{"1", "(3) Pick_And_Place", "", "2", "2", "0 Deg", "PAL--0", "0"}}));
  cell.items["Pallettes"]["PA"] = pattern;
  cell.items["Pall_Bases"]["Base"] = {"Side_X: 1200", "Side_Y: 800"};
  cell.items["Products"]["Boxes"] = {"List: 0, Pallet", "Arrange: PA"};
  cell.items["Cond_Palls"]["CP"] = table("Ifs:", {"Var.", "Condition.", "Value.", "Instead:"}, {{"Palletising_Line", "==", "2", "PA"}});
  cell.items["Products"]["Cartons"] = {"List: 1, Conditional_Pallet", "Arrange: CP"};
  return cell;
}

class FrontPage : public ::testing::Test {
 protected:
  virtual bool graphical() const { return false; }
  void SetUp() override {
    show_main_window();
    // A main window holding the pages of a start before is replaced: those
    // pages share their row definitions with this start's, whose button
    // counts it sets again.
    renew_main_window();
    if (!dlog_number) new Tdlog_number(Application);
    ASSERT_TRUE(link.start());
    link.table.report_results = 1;
    link.table.result_fn = [](int, int, int, const char*) {};
    ASSERT_EQ(link.connect(), 0);
    const pall_test::path root = front_cell(graphical()).write();
    pall_test::write_item(root, "Setups", "Default", "3.3484", {"Application: Cell", "Online: On"});
    pall_test::load_cell_stores(root);
    pall_test::clear_traces();
    num_robot_items = 0;
    for (const char* name : {"A", "B"}) {
      sUser* robot = get_item_by_name(GRP_ROBOTS, name);
      ASSERT_NE(robot, nullptr);
      std::memcpy(static_cast<void*>(&robot_items[num_robot_items++]), robot, sizeof(sUser));
    }
    trusk_table = link.table;
    robot_driver_table = link.table;
    robot_driver_table.hold = record_hold;
    robot_driver_table.write_b_var = record_write<'b'>;
    robot_driver_table.write_i_var = record_write<'i'>;
    robot_driver_table.write_d_var = record_write<'d'>;
    robot_connected[0] = robot_connected[1] = 1;
    calls.clear();
    init_durovazod_module();
    // The robot watchdog would install its own driver over the recording
    // one; its own tests step it.
    robot_monitor_dog.active = 0;
    ASSERT_EQ(front_screen_count, 1);
    front->Atabs->ActivePageIndex = front_screens[0].page;
    column = line_column(1);
    ASSERT_NE(column, nullptr);
    run_for(100);
  }
  void TearDown() override {
    robot_driver_table = sPass_To_Dll{};
    robot_connected[0] = robot_connected[1] = 0;
  }

  static void click(TControl* c) {
    ASSERT_NE(c, nullptr);
    // A check box takes a click on its box or caption, at its left.
    if (dynamic_cast<TCheckBox*>(c))
      QTest::mouseClick(c->widget(), Qt::LeftButton, {}, QPoint(6, c->widget()->height() / 2));
    else
      QTest::mouseClick(c->widget(), Qt::LeftButton);
  }
  // Answers the next number dialog with the text.
  static void answer_number(const std::string& text) {
    QTimer::singleShot(20, [text] {
      ASSERT_TRUE(run_until([] { return dlog_number && dlog_number->Visible; }));
      dlog_number->Edit->Text = String("");
      QTest::keyClicks(dlog_number->Edit->widget(), QString::fromStdString(text));
      QTest::mouseClick(dlog_number->but_ok->widget(), Qt::LeftButton);
    });
  }
  // Opens the line's product list (which refills it) and picks the product.
  void choose(int line, const char* product) { pall_test::choose_line_product(line, product); }
  int robot_var(char type, int n) {
    int v = -1;
    const int r = type == 'B' ? robot_read_b(&robot_driver_table, 0, n, &v)
                  : type == 'I' ? robot_read_i(&robot_driver_table, 0, n, &v)
                                : robot_read_d(&robot_driver_table, 0, n, &v);
    EXPECT_EQ(r, 0);
    return v;
  }

  // The panel of robot 0, its tab in front.
  static sScreen_Panel& robot_panel() {
    sScreen* s = screens[front_screens[0].page];
    front_screens[0].process_tabs->ActivePageIndex = front_screens[0].first_robot_tab;
    return s->panels[front_screens[0].area_first_robot_panel];
  }

  link_test::Link link{link_test::Transport::udp};
  sLine_Column* column = nullptr;
};

TEST_F(FrontPage, ChoosingAProductShowsItsPalletAndWaitsForInit) {
  choose(1, "Cartons");
  EXPECT_STREQ(pall_line_dogs[1].product_name, "Cartons");
  EXPECT_STREQ(pall_line_dogs[1].pattern_name, "PA");
  EXPECT_EQ(line_button_state[1], LINE_MODE_INIT);
  EXPECT_EQ(to_text(column->buttons[0]->Caption), std::string("INIT_LINE")) << "the status button";
  sPall_Plan* plan = line_pall_plan(1);
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(plan->layer_count, 3);
  EXPECT_EQ(column->infos[0]->Value, 3) << "Product_Layers";
  EXPECT_EQ(source_segments[1].selection_count, 0);
  EXPECT_TRUE(pall_test::traced("SELECTED @@ Cartons"));
  // A plan written by whoever was handed it is cleared at its next
  // computing: choosing again gives the same plan byte for byte.
  auto chosen = std::make_unique<sPall_Plan>();
  std::memcpy(static_cast<void*>(chosen.get()), plan, sizeof(sPall_Plan));
  std::memset(static_cast<void*>(plan), 0xAB, sizeof(sPall_Plan));
  choose(1, "Cartons");
  ASSERT_EQ(line_pall_plan(1), plan);
  EXPECT_EQ(std::memcmp(plan, chosen.get(), sizeof(sPall_Plan)), 0);
  // Line 1 (0-based 0) has no pattern for the conditional product: its
  // list does not offer it.
  choose(0, "Boxes");
  auto* first = static_cast<QComboBox*>(line_column(0)->boxes[LINE_BOX_PRODUCT]->widget());
  EXPECT_EQ(first->findText("Cartons"), -1);
  EXPECT_EQ(first->itemText(0), QString("---------------"));
  run_for(200);
  fs::create_directories(fs::path(TEST_BUILD_DIR) / "screens");
  QImage image = front->widget()->grab().toImage();
  EXPECT_TRUE(image.save(QString::fromStdString((fs::path(TEST_BUILD_DIR) / "screens" / "line_column.png").string())));
}

TEST_F(FrontPage, CheckBoxesWriteTheLineBlockAndReadBack) {
  // Line 1 is robot A's second line: its block begins at 20.
  struct Case {
    int box;
    char type;
    int number;
  } cases[] = {{0, 'B', 65}, {1, 'I', 66}, {2, 'D', 67}};
  for (const Case& c : cases) {
    calls.clear();
    click(column->checks[c.box]);
    EXPECT_TRUE(column->checks[c.box]->Checked.get());
    EXPECT_EQ(robot_var(c.type, c.number), 1) << c.type;
    const std::string write = std::string("write_") + char(c.type + 32) + " 0 " + std::to_string(c.number) + " 1";
    EXPECT_EQ(calls, (std::vector<std::string>{"hold 0 1", write, "hold 0 0"}));
  }
  double v = 0;
  ASSERT_EQ(get_variable("Chk_Count", 1, &v), -1) << "no such program variable: only traced";
  EXPECT_TRUE(pall_test::traced("Set Var Chk_Count"));
  // The robot changes a variable: the boxes show it when read back.
  ASSERT_EQ(robot_write_i(&trusk_table, 0, 66, 0), 0);
  make_variable("Chk_Turn", 1, 5);
  read_line_check_boxes(1);
  EXPECT_FALSE(column->checks[1]->Checked.get());
  ASSERT_EQ(get_variable("Chk_Turn", 1, &v), 0);
  EXPECT_EQ(v, 0);
  click(column->checks[3]);
  EXPECT_TRUE(pall_test::traced("Checked =1"));
}

TEST_F(FrontPage, FunctionButtonsWriteTheirVariablesInsideTheHoldRule) {
  choose(1, "Boxes");
  // "Set_Num_Layers": D 20 + 42.
  calls.clear();
  answer_number("2");
  click(column->buttons[1]);
  EXPECT_EQ(calls, (std::vector<std::string>{"hold 0 1", "write_d 0 62 2", "hold 0 0"}));
  EXPECT_EQ(robot_var('D', 62), 2);
  // "Set_Width": I 20 + 58 then the command 2 in I 20 + 57.
  calls.clear();
  answer_number("-4");
  click(column->buttons[2]);
  EXPECT_EQ(calls, (std::vector<std::string>{"hold 0 1", "write_i 0 78 -4", "write_i 0 77 2", "hold 0 0"}));
  double v = 0;
  ASSERT_EQ(get_variable("Extra_Gripper_open_prc", 1, &v), 0);
  EXPECT_EQ(v, -4);
  EXPECT_EQ(pall_work->lines[1].extra_gripper_opening, -4);
  // "Feed_Boxs": the command 1.
  calls.clear();
  click(column->buttons[3]);
  EXPECT_EQ(calls, (std::vector<std::string>{"hold 0 1", "write_i 0 77 1", "hold 0 0"}));
  EXPECT_EQ(robot_var('I', 77), 1);
  // "Set_Robot_Var" on the second page: the program variable into I 20 + 40 + 9.
  click(column->buttons[4]);
  EXPECT_EQ(line_button_page[1], 5);
  make_variable("Op_Var", 1, 7.9);
  calls.clear();
  click(column->buttons[0]);
  EXPECT_EQ(calls, (std::vector<std::string>{"hold 0 1", "write_i 0 69 7", "hold 0 0"}));
  EXPECT_EQ(robot_var('I', 69), 7);
}

TEST_F(FrontPage, MoreButtonsPageThroughTheRecords) {
  EXPECT_EQ(to_text(column->buttons[1]->Caption), std::string("Layers"));
  click(column->buttons[4]);
  EXPECT_EQ(line_button_page[1], 5);
  EXPECT_EQ(to_text(column->buttons[0]->Caption), std::string("Var"));
  click(column->buttons[4]);
  EXPECT_EQ(line_button_page[1], 10);
  EXPECT_TRUE(column->buttons[1]->Visible.get());
  EXPECT_FALSE(column->buttons[2]->Visible.get()) << "past the last record";
  click(column->buttons[1]);
  EXPECT_EQ(line_button_page[1], 0);
  // Back on the first page the first button is the status button again.
  EXPECT_EQ(to_text(column->buttons[0]->Caption), std::string(line_mode_text(line_button_state[1])));
  EXPECT_EQ(to_text(column->buttons[4]->Caption), std::string("More"));
  EXPECT_TRUE(pall_test::traced("NEW Slate =0"));
  EXPECT_EQ(line_button_page[0], 0) << "the other line keeps its page";
}

TEST_F(FrontPage, InitOnOffRequestsEachModesStep) {
  struct Case {
    int mode, step;
  } cases[] = {{LINE_MODE_NONE, 0}, {LINE_MODE_STOP, LINE_STEP_OFF_PRESSED}, {LINE_MODE_RUN, LINE_STEP_ON_PRESSED},
               {LINE_MODE_INIT, LINE_STEP_INIT_PRESSED}, {LINE_MODE_EMPTY, LINE_STEP_SET_EMPTY}};
  // No watchdog runs here: each press's request is taken as a tick would.
  const auto taken = [] {
    const int step = line_dog_request[1];
    next_line_request(1);
    return step;
  };
  clear_watchdog_requests();
  for (const Case& c : cases) {
    show_line_status_button(1, c.mode, 0);
    click(column->buttons[0]);
    EXPECT_EQ(taken(), c.step) << c.mode;
  }
  // Page two: "Reset", and "Button Pallete is Finnished" behind an empty
  // warnings folder.
  click(column->buttons[4]);
  click(column->buttons[2]);
  EXPECT_EQ(taken(), LINE_STEP_RESET);
  click(column->buttons[3]);
  EXPECT_EQ(taken(), LINE_STEP_EJECT);
  // Page three: the override without asking gives 100 at once.
  click(column->buttons[4]);
  click(column->buttons[0]);
  EXPECT_EQ(taken(), LINE_STEP_OVERRIDE);
  EXPECT_EQ(line_override_count[1], 100);
  EXPECT_EQ(line_dog_request[0], 0) << "the other line was asked nothing";
}

TEST_F(FrontPage, HoldOffReleasesTheLinesOwnRobot) {
  // Line 2 (0-based 1) on robot B.
  line_robot[1] = 1;
  std::strcpy(get_pall_line(1)->param_slots[3].value, "B");
  ASSERT_EQ(get_line_robot(1), 1);
  click(column->buttons[4]);
  calls.clear();
  click(column->buttons[1]);
  EXPECT_EQ(calls, (std::vector<std::string>{"hold 1 0"}));
}

// The robot panels are tabs of the graphical layout.
class GraphicalFrontPage : public FrontPage {
 protected:
  bool graphical() const override { return true; }
};

TEST_F(GraphicalFrontPage, SpeedButtonsNeedTheSpeedAuthorisation) {
  choose(1, "Boxes");
  sRobot_Column& robot = robot_columns[0];
  EXPECT_EQ(robot.speed_bar, nullptr) << "the speed bar is the classic layout's";
  ASSERT_NE(robot.speed_meter, nullptr);
  EXPECT_EQ(robot.speed_meter->HighLimit, 90);
  sScreen_Panel& panel = robot_panel();
  TControl* plus = panel.row_controls[2][0];
  TControl* minus = panel.row_controls[2][1];
  struct Case {
    const char* user;
    double speed;
    TControl* button;
    double requested;  // -1: nothing requested
  } cases[] = {{"Operator", 0.5, plus, -1}, {"Site Engineer", 0.95, plus, 1.0}, {"Site Engineer", 0.15, minus, 0.1},
               {"Site Engineer", 0.1, minus, -1}};
  for (const Case& c : cases) {
    sUser u{};
    fillin_empty_obj(Any_Groups[GRP_OPERATORS], GRP_OPERATORS, &u, "Tester");
    str_set(item_slot(&u, OPERATOR_FIELD_TYPE)->value, c.user, SLOT_VALUE_SIZE);
    set_operator(&u);
    // A log-on shows its own page first; the operator comes back to the cell.
    front->Atabs->ActivePageIndex = front_screens[0].page;
    robot_panel();
    make_variable("Robot_Speed", 0, c.speed);
    make_variable("Op_Request_Robot_Speed", 0, -1);
    clear_watchdog_requests();
    click(c.button);
    double v = 0;
    get_variable("Op_Request_Robot_Speed", 0, &v);
    if (c.requested < 0) {
      EXPECT_EQ(v, -1) << c.user << " " << c.speed;
      EXPECT_EQ(robot_dog_request, 0);
    } else {
      EXPECT_NEAR(v, c.requested, 1e-9) << c.user << " " << c.speed;
      EXPECT_EQ(robot_dog_request, ROBOT_STEP_SPEED);
    }
  }
  set_operator(nullptr);
}

TEST_F(GraphicalFrontPage, RobotButtons) {
  sScreen_Panel& panel = robot_panel();
  // "Cancel_Alarm" clears B 16 and reads the alarm variables back.
  ASSERT_EQ(robot_write_b(&trusk_table, 0, 16, 3), 0);
  // The alarm read sets the program's variable where the cell has one.
  make_variable("Robot_Gen_Alarm", 0, 3);
  calls.clear();
  click(panel.row_controls[0][1]);
  EXPECT_EQ(calls, (std::vector<std::string>{"hold 0 1", "write_b 0 16 0", "hold 0 0"}));
  EXPECT_EQ(robot_var('B', 16), 0);
  double v = -1;
  ASSERT_EQ(get_variable("Robot_Gen_Alarm", 0, &v), 0);
  EXPECT_EQ(v, 0);
  click(panel.row_controls[0][0]);
  EXPECT_EQ(robot_request_word[0], 91);
  EXPECT_EQ(robot_dog_request, ROBOT_STEP_SET_RUNMODE);
}

TEST_F(FrontPage, GeneralButtonsAndTheSpeedPanel) {
  const sFront_Screen& f = front_screens[0];
  ASSERT_GE(f.general_buttons_panel, 0);
  sScreen* s = screens[f.page];
  // The general panel: on, then off.
  TControl** general = s->panels[f.general_buttons_panel].row_controls[0];
  click(general[0]);
  EXPECT_EQ(robot_request_word[0], 75);
  click(general[0]);
  EXPECT_EQ(robot_request_word[0], 0);
  click(general[1]);
  // No watchdog runs here: the read waits behind the switch-off.
  EXPECT_EQ(robot_dog_request, ROBOT_STEP_SET_RUNMODE);
  next_robot_request();
  EXPECT_EQ(robot_dog_request, ROBOT_STEP_GET_DATA);
  // The speed panel serves the page's first robot.
  choose(1, "Boxes");
  ASSERT_NE(robot_columns[0].speed_bar, nullptr);
  EXPECT_EQ(robot_columns[0].speed_bar->Max.get(), 20);
  EXPECT_EQ(robot_columns[1].speed_bar, nullptr);
}

}  // namespace
