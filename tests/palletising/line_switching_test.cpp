// Line switching over real "Pall_Switch" items of a loaded cell: the line a
// source is recognised as through its "Shadows:" and "Switch:" rows, the
// slaves of the shadows, the group's lists; and the front page's
// "External_Selection" panel on the offscreen platform, whose on/off button
// hides the lines' choices and is saved in Misc_Vars.txt (a picture under
// build/screens/).
#include <gtest/gtest.h>

#include <QImage>
#include <QtTest/QTest>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/palletising/front_registry.h"
#include "app/palletising/line_panel.h"
#include "app/palletising/line_services.h"
#include "app/palletising/line_switching.h"
#include "app/palletising/line_variables.h"
#include "app/palletising/pall_start.h"
#include "app/palletising/robot_monitor.h"
#include "app/screens/screens.h"
#include "app/shell/basics.h"
#include "app/shell/front.h"
#include "shared/folders.h"
#include "shared/lang_text.h"
#include "shared/variables.h"
#include "tests/palletising/pall_cell.h"
#include "tests/vcl/main_window.h"

namespace {

namespace fs = std::filesystem;
using pall_test::Cell;
using pall_test::table;

const std::vector<std::string> switch_columns{"Products_Li", "Thing:", "Conveyor", "Variable."};
// Here the source is the slave and the row turns it into its master, so the first column is what
// is matched and the second the result.
const std::vector<std::string> shadow_columns{"Slave_Li", "Master_Li", "Thing:"};

// Four lines on robot A and the switching items the cases choose from.
Cell switching_cell() {
  Cell cell;
  cell.line_robots = {"A", "A", "A", "A"};
  cell.application.push_back("Use_Line_Switching: No");
  cell.pall_app = {"Diversion: Two_Switches"};
  auto& items = cell.items["Pall_Switchs"];
  // Both rows match conveyor 0 with a product, which makes this item decide which of several
  // matching rows counts.
  items["Two_Switches"] = table("Switch:", switch_columns,
                                {{"(1) L2", "2, Product", "(0) L1", ""}, {"(2) L3", "2, Product", "(0) L1", ""}});
  items["Wood_Only"] = table("Switch:", switch_columns, {{"(1) L2", "0, Wood", "(0) L1", ""}});
  items["Gated"] = table("Switch:", switch_columns, {{"(3) L4", "2, Product", "(0) L1", "Gate_Of_Line_1"}});
  // The same two rows stand here and in Reversed, in opposite order, to show that the rows are
  // worked through once from top to bottom.
  items["Slave_Of_Slave"] = table("Shadows:", shadow_columns,
                                  {{"(1) L2", "(0) L1", "2, Product"}, {"(0) L1", "(3) L4", "2, Product"}});
  items["Reversed"] = table("Shadows:", shadow_columns,
                            {{"(0) L1", "(3) L4", "2, Product"}, {"(1) L2", "(0) L1", "2, Product"}});
  std::vector<std::string> both = table("Shadows:", shadow_columns, {{"(1) L2", "(0) L1", "2, Product"}});
  pall_test::add_lines(&both, table("Switch:", switch_columns, {{"(2) L3", "2, Product", "(0) L1", ""}}));
  items["Shadow_Then_Switch"] = both;
  items["Two_Slaves"] = table("Shadows:", shadow_columns,
                              {{"(2) L3", "(0) L1", "0, Wood"}, {"(3) L4", "(0) L1", "2, Product"}});
  cell.segment_titles = {"Infeed A", "Infeed B"};
  return cell;
}

// The look-ups read the module's copy of the item.
void use_switching(const char* name) {
  // Blanking the name of the module's copy is enough for the look-ups to behave as if no switching
  // item were chosen.
  if (name == nullptr) {
    pall_switch_item.Name[0] = 0;
    return;
  }
  sUser* item = get_item_by_name(GRP_PALL_SWITCH, name);
  ASSERT_NE(item, nullptr) << name;
  // The byte copy takes over the pointers of the loaded item as they are, so repoint_item has to
  // follow before the copy is used.
  std::memcpy(static_cast<void*>(&pall_switch_item), item, sizeof(sUser));
  repoint_item(&pall_switch_item);
}


// The suite's tests share one start of the cell (each start adds a front
// page to the program's table of screens).
class LineSwitching : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool started = false;
    // The item is looked up as well as the flag, because another suite may have loaded a different
    // cell since; in that case the cell is started again.
    if (!started || !get_item_by_name(GRP_PALL_SWITCH, "Two_Switches")) {
      pall_test::start_cell_without_page(switching_cell());
      EXPECT_STREQ(pall_switch_item.Name, "Two_Switches") << "the application's diversion is loaded";
    }
    started = true;
    // Tests change both the chosen item and the option, so each one begins from Two_Switches with
    // the option at No.
    use_switching("Two_Switches");
    str_set(get_item_field_value(&Plint_Setup_Application, "Use_Line_Switching:", 0), "No", SLOT_VALUE_SIZE);
  }
};

TEST_F(LineSwitching, ASourceIsRecognisedThroughItsShadowsThenItsSwitches) {
  struct Case {
    const char* item;
    int source, thing, line;
  } cases[] = {
      {"Two_Switches", 0, SWITCH_THING_PRODUCT, 2},   // the last matching row wins
      {"Two_Switches", 1, SWITCH_THING_PRODUCT, 1},   // no row for that conveyor
      {"Two_Switches", 0, SWITCH_THING_WOOD, 0},      // nor for that thing
      {"Wood_Only", 0, SWITCH_THING_WOOD, 1},
      {"Wood_Only", 0, SWITCH_THING_PRODUCT, 0},
      {"Gated", 0, SWITCH_THING_PRODUCT, 3},          // its variable does not exist
      {"Slave_Of_Slave", 1, SWITCH_THING_PRODUCT, 3}, // 1 -> 0, then 0 -> 3
      {"Slave_Of_Slave", 1, SWITCH_THING_WOOD, 1},
      {"Reversed", 1, SWITCH_THING_PRODUCT, 0},       // the earlier row saw 1, not 0
      {"Shadow_Then_Switch", 1, SWITCH_THING_PRODUCT, 2},
      {nullptr, 3, SWITCH_THING_PRODUCT, 3},          // no switching
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item ? c.item : "none") + " source " + std::to_string(c.source));
    use_switching(c.item);
    EXPECT_EQ(recognised_source_line(c.source, c.thing), c.line);
    EXPECT_EQ(recognised_source_line_item(c.source, c.thing), get_pall_line(c.line));
  }
  // A row whose variable exists waits for it to be non-zero.
  use_switching("Gated");
  ASSERT_EQ(make_variable("Gate_Of_Line_1", 0, 0.0), 0);
  EXPECT_EQ(recognised_source_line(0, SWITCH_THING_PRODUCT), 0);
  ASSERT_EQ(set_variable("Gate_Of_Line_1", 0, 1.0), 0);
  // Cleared so that the trace can come from the next call alone. Its two numbers are the source,
  // 0, and the recognised line, 3.
  pall_test::clear_traces();
  EXPECT_EQ(recognised_source_line(0, SWITCH_THING_PRODUCT), 3);
  EXPECT_TRUE(pall_test::traced("Recognised Src =0 =3"));
}

TEST_F(LineSwitching, ShadowSlavesFollowTheirFirstMasterRow) {
  struct Case {
    const char* item;
    int line;
    bool has_slave;
    int slave;
    bool is_slave;
  } cases[] = {
      {"Two_Slaves", 0, true, 2, false},  // two rows: the first, whatever its thing
      {"Two_Slaves", 2, false, -1, true},
      {"Two_Slaves", 3, false, -1, true},
      {"Two_Slaves", 1, false, -1, false},
      {"Slave_Of_Slave", 3, true, 0, false},
      {"Slave_Of_Slave", 0, true, 1, true},
      {"Two_Switches", 0, false, -1, false},  // no shadows
      {nullptr, 2, false, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item ? c.item : "none") + " line " + std::to_string(c.line));
    use_switching(c.item);
    // Starts at -1, the value still expected when no slave is found.
    int slave = -1;
    EXPECT_EQ(find_shadow_slave(c.line, &slave), c.has_slave);
    EXPECT_EQ(slave, c.slave);
    EXPECT_EQ(is_shadow_slave(c.line), c.is_slave);
  }
}

TEST_F(LineSwitching, TheGroupListsLinesAndAppearsInTheMenuOnlyWhenUsed) {
  // "Use_Line_Switching:" No: the group is not offered, yet the diversion
  // still switches.
  EXPECT_EQ(Pall_Switch_Gui_FN(nullptr, GUI_MENU_QUERY, nullptr), 1);
  EXPECT_EQ(recognised_source_line(0, SWITCH_THING_PRODUCT), 2);
  str_set(get_item_field_value(&Plint_Setup_Application, "Use_Line_Switching:", 0), "Yes", SLOT_VALUE_SIZE);
  EXPECT_EQ(Pall_Switch_Gui_FN(nullptr, GUI_MENU_QUERY, nullptr), 0);
  // A list is fetched one entry per call: Dynamic_Combo_Num is the index asked for, a result of 1
  // means that Dynamic_Combo_Item was filled, and 0 ends the list. Products_Li lists the segment
  // titles, the other three the line titles, and index 4 lies past the end.
  struct Case {
    const char* column;
    int n;
    long result;
    const char* entry;
  } cases[] = {
      {"Products_Li", 1, 1, "(1) Infeed B"}, {"Conveyor", 0, 1, "(0) Line 1"},
      {"Slave_Li", 3, 1, "(3) Line 4"},      {"Master_Li", 2, 1, "(2) Line 3"},
      {"Products_Li", 4, 0, nullptr},         {"Thing:", 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + std::to_string(c.n));
    // Emptied first, so an entry left by the previous case cannot satisfy the comparison.
    Dynamic_Combo_Item[0] = 0;
    Dynamic_Combo_Num = c.n;
    EXPECT_EQ(Pall_Switch_Gui_FN(c.column, GUI_COMBO_ITEM, nullptr), c.result);
    if (c.entry) {
      EXPECT_STREQ(Dynamic_Combo_Item, c.entry);
    }
  }
  // The variable list is the program's variables, one entry at a time.
  ASSERT_EQ(make_variable("Listed_Gate", 0, 0.0), 0);
  Dynamic_Combo_Num = 0;
  EXPECT_EQ(Pall_Switch_Gui_FN("Variable.", GUI_COMBO_ITEM, nullptr), 1);
  EXPECT_NE(Dynamic_Combo_Item[0], 0);
  EXPECT_EQ(Pall_Switch_Gui_FN("Switch:", GUI_BUTTON, nullptr), 0);
  EXPECT_EQ(external_selections_Gui_FN("Title:", GUI_COMBO_ITEM, nullptr), 0);
  Dynamic_Combo_Num = 0;
}

// ------------------------------------------------------ external selection

std::string misc_vars_text() {
  // If the file does not exist yet the stream yields nothing and the result is empty, which makes
  // a search for a saved line fail rather than crash.
  char folder[TEXT_SIZE];
  make_misc_vars_dir(folder);
  std::ifstream in(fs::path(folder) / "Misc_Vars.txt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ExternalSelectionPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    show_main_window();
    // The program is switched off and the robots' areas zeroed before the page is built or
    // refreshed, since start() expects to find the panel in its off state.
    for (int& a : robot_area) a = 0;
    external_program_active = 0;
  }
  void TearDown() override {
    external_program_active = 0;
    if (pall_work) pall_work->lines[1].line_active = 0;
    for (int& a : robot_area) a = 0;
  }
  // A graphical page of two lines with an external selection item, started
  // once for the suite (each start adds a front page to the program's
  // table of screens); a later test finds it back with the program off.
  void start() {
    static bool started = false;
    // The page is reused as long as the external selection item is still ES and a front page
    // exists, otherwise the cell is started again.
    if (!started || strcmp(pall_external_selection_item.Name, "ES") != 0 || front_screen_count < 1) {
      Cell cell;
      cell.line_robots = {"A", "A"};
      cell.graphics = {"Front_Graphical_Layout: Yes"};
      cell.pall_app = {"External_Selection: ES", "Ask_Op_Camera: Yes"};
      cell.items["external_selections"]["ES"] = {"Title: Selector"};
      cell.items["Pallettes"]["PA"] = {};
      pall_test::start_cell(cell);
      robot_monitor_dog.active = 0;
      started = true;
    } else {
      // SetUp has changed the flag directly, without a press, so the lines' choices have to be
      // brought in step with it here.
      apply_line_activity();
    }
    ASSERT_GE(front_screen_count, 1);
    // The area's page and its external selection tab are brought to the front and events run for a
    // moment, so that the button is on view before a test clicks it.
    front->Atabs->ActivePageIndex = front_screens[0].page;
    const sFront_Screen& f = front_screens[0];
    ASSERT_GE(f.area_external_panel, 0);
    f.process_tabs->ActivePageIndex = f.area_external_tab;
    run_for(100);
    panel = &screens[f.page]->panels[f.area_external_panel];
    button = panel->row_controls[0][0];
    ASSERT_NE(button, nullptr);
  }
  static std::string caption(TControl* c) { return to_text(c->Caption); }
  static bool choices_shown(int line) {
    TComboBox* box = line_column(line)->boxes[LINE_BOX_PRODUCT];
    // The product box and its label take turns: exactly one of them may be visible, and this is
    // checked on each call.
    EXPECT_NE(box->Visible.get(), line_column(line)->box_labels[LINE_BOX_PRODUCT]->Visible.get()) << line;
    return box->Visible.get();
  }
  sScreen_Panel* panel = nullptr;
  TControl* button = nullptr;
};

TEST_F(ExternalSelectionPanel, TheButtonHidesTheChoicesOfEveryLineAndIsSaved) {
  start();
  EXPECT_EQ(caption(button), "מופסק") << "off when the page is built";
  pall_work->lines[1].line_active = 1;
  const char* const on = "External_Program_Active:1";
  const char* const off = "External_Program_Active:0";
  struct Press {
    int active;
    const char* caption;
    bool line_0, line_1;
    const char* saved;
  } presses[] = {{1, "מופעל", false, false, on}, {0, "מופסק", true, false, off}};
  for (const Press& p : presses) {
    SCOPED_TRACE(p.caption);
    // A real mouse click on the widget, so the path from the control to the panel's handler is
    // tested too.
    QTest::mouseClick(button->widget(), Qt::LeftButton);
    EXPECT_EQ(external_program_active, p.active);
    EXPECT_EQ(caption(button), p.caption);
    EXPECT_EQ(choices_shown(0), p.line_0);
    EXPECT_EQ(choices_shown(1), p.line_1) << "an active line keeps its choices hidden";
    EXPECT_NE(misc_vars_text().find(p.saved), std::string::npos) << misc_vars_text();
    if (p.active) {
      // Gives the window time to repaint before the picture is taken, which is done for the on
      // state alone.
      run_for(50);
      fs::create_directories(fs::path(TEST_BUILD_DIR) / "screens");
      EXPECT_TRUE(front->widget()->grab().toImage().save(
          QString::fromStdString((fs::path(TEST_BUILD_DIR) / "screens" / "external_selection_on.png").string())));
    }
  }
}

TEST_F(ExternalSelectionPanel, OnlyTheOnOffButtonOfThePanelActs) {
  start();
  static sUser event;
  // A zeroed record means row 0, button 0, which is the on/off button itself, so the cases below
  // set both fields before they press.
  std::memset(static_cast<void*>(&event), 0, sizeof event);
  EXPECT_EQ(external_selection_panel_event(nullptr, GUI_COLOUR_QUERY, &event), clWhite);
  EXPECT_EQ(external_selection_panel_event(nullptr, GUI_COLOUR_QUERY, nullptr), 0);
  EXPECT_EQ(external_selection_panel_event(nullptr, GUI_BUTTON, nullptr), 0) << "no press without its record";
  EXPECT_EQ(external_program_active, 0);
  // One pair has the wrong row and the other the wrong button, so both must be 0 for the program
  // to toggle. Such presses are still traced.
  const struct {
    int row, button;
  } others[] = {{1, 0}, {0, 1}};
  for (const auto& o : others) {
    event.group_index = o.row;
    event.event_index = o.button;
    pall_test::clear_traces();
    EXPECT_EQ(external_selection_panel_event(nullptr, GUI_BUTTON, &event), 0);
    EXPECT_EQ(external_program_active, 0) << o.row << " " << o.button;
    EXPECT_TRUE(pall_test::traced("Pressed Row =" + std::to_string(o.row)));
    EXPECT_TRUE(pall_test::traced("Pressed Button R =" + std::to_string(o.button)));
  }
  EXPECT_EQ(caption(button), "מופסק");
  EXPECT_TRUE(choices_shown(0));
}

TEST_F(ExternalSelectionPanel, MiscVarsReadAtStartUpApplyTheSavedState) {
  start();
  char folder[TEXT_SIZE];
  make_misc_vars_dir(folder);
  fs::create_directories(folder);
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before load_misc_vars reads it.
  std::ofstream(fs::path(folder) / "Misc_Vars.txt") << "Wood_Extra_Z:0\nExternal_Program_Active:1\n";
  load_misc_vars();
  // SetUp left the flag at 0 and nothing was pressed, so the 1 comes from the file. The caption
  // and the choices must follow it without a click.
  EXPECT_EQ(external_program_active, 1);
  EXPECT_EQ(caption(button), "מופעל");
  EXPECT_FALSE(choices_shown(0));
  EXPECT_FALSE(choices_shown(1));
}

}  // namespace
