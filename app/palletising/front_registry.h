// The controls of the palletising front page that the runtime reads and
// writes: per line column its selection boxes, mode button, chart, info
// labels, function buttons and check boxes; per robot column its speed
// controls; per camera column its buttons; per front screen which panels
// are which columns. The front page fills it when it builds its screens;
// the runtime finds a line's, robot's or camera's controls only here. A
// control the page does not have stays null.
#pragma once

#include "app/pallet_design/pall_line_hooks.h"  // MAX_PALL_LINES
#include "platform/vcl/vcl.h"
#include "platform/vcl/screen_controls.h"
#include "robot_link/pass_to_dll.h"  // MAX_ROBOTS

class TRChart;
struct sScreen_Panel;
struct sUser;

// The selection boxes of a line column.
constexpr int LINE_BOX_BASE = 0;
constexpr int LINE_BOX_PROGRAM = 1;
constexpr int LINE_BOX_PRODUCT = 2;
constexpr int LINE_BOX_SOURCE = 3;
constexpr int LINE_BOX_BARCODE = 4;
constexpr int LINE_BOX_CAMERA = 5;
constexpr int LINE_BOXES = 6;

// Rows of a line panel ("Durovazod Bottom Process"): the areas are group
// panels holding the rows after them. The choice boxes are the panel's
// selectors, not rows. The status button is the first function button.
constexpr int LINE_ROW_DETAILS_AREA = 0;
constexpr int LINE_ROW_INFOS = 1;
constexpr int LINE_ROW_GRAPH_AREA = 2;
constexpr int LINE_ROW_CHART = 3;
constexpr int LINE_ROW_METER_AREA = 4;
constexpr int LINE_ROW_METERS = 5;
constexpr int LINE_ROW_BUTTON_AREA = 6;
constexpr int LINE_ROW_FUNCTIONS = 7;
constexpr int LINE_ROW_CHECKS = 8;
constexpr int LINE_ROW_COUNTER_AREA = 9;
constexpr int LINE_ROW_COUNTERS = 10;
constexpr int LINE_ROWS = 11;

constexpr int MAX_LINE_INFOS = 20;
constexpr int MAX_LINE_CHECKS = 20;
constexpr int MAX_LINE_BUTTONS = 20;
constexpr int MAX_LINE_METERS = 10;
constexpr int MAX_CAMERA_COLUMNS = 8;
constexpr int CAMERA_LINE_BUTTONS = 5;
constexpr int MAX_FRONT_SCREENS = 8;
constexpr int MAX_SCREEN_COLUMNS = 10;

struct sLine_Column {
  int screen;  // index into front_screens, -1 while the line has no column
  int column;  // among the screen's line columns
  TComboBox* boxes[LINE_BOXES];
  // The label shown in place of each box while the box is hidden.
  TPanel* box_labels[LINE_BOXES];
  TLabel* title;
  TRChart* chart;
  TMeter* meters[MAX_LINE_METERS];
  int meter_count;
  TNumLab* infos[MAX_LINE_INFOS];
  int info_count;
  // buttons[0] is the status button.
  TAdvGlowButton* buttons[MAX_LINE_BUTTONS];
  int button_count;
  TCheckBox* checks[MAX_LINE_CHECKS];
  int check_count;
};
extern sLine_Column line_columns[MAX_PALL_LINES];

struct sRobot_Column {
  int screen;  // -1 while the robot has no column
  TTrackBar* speed_bar;
  TLabel* speed_label;
  TMeter* speed_meter;
};
extern sRobot_Column robot_columns[MAX_ROBOTS];

// Buttons "Live", "FIND", "Auto_Chuck", and one button per line (at most 5).
struct sCamera_Column {
  TAdvGlowButton* buttons[3];
  TAdvGlowButton* line_buttons[CAMERA_LINE_BUTTONS];
};
extern sCamera_Column camera_columns[MAX_CAMERA_COLUMNS];

// One front screen (an area): its page and the panel runs of its columns,
// with the line or robot each column shows.
struct sFront_Screen {
  int page;
  int area_first_line_panel, line_count;
  int lines[MAX_SCREEN_COLUMNS];
  int area_first_robot_panel, robot_count;
  int robots[MAX_SCREEN_COLUMNS];
  int first_camera_panel, camera_count;
  int first_conveyor_panel, conveyor_count;
  // The graphical layout's process page control (null in the classic one)
  // and the tab of its first line, robot and camera.
  TPageControl* process_tabs;
  int first_line_tab, first_robot_tab, first_camera_tab;
  int area;        // row of "Areas:" (0 without rows)
  bool graphical;  // "Front_Graphical_Layout:" on
  // Classic: the "General Butttons" and "Speed" panels (-1 in the graphical
  // layout). Graphical: the "External_Selection" panel and its tab (-1 when
  // the application has none), the cell map's chart and page control, the
  // "PL_Layout" and "PL_Debug_Robot_etc_Info" tabs.
  int general_buttons_panel, speed_panel;
  int area_external_panel, area_external_tab;
  TPageControl* layout_tabs;
  TRChart* cell_map;
  int layout_tab, debug_tab;
};
extern sFront_Screen front_screens[MAX_FRONT_SCREENS];
extern int front_screen_count;

// What the line switching gives the front page: the contents of an area's
// "External_Selection" panel once the page is built, the panel's events and
// whether a line is a shadow slave (no line is one while it is null).
struct sFront_Page_Hooks {
  void (*fill_external_selection_panel)(int area, sScreen_Panel* panel) = nullptr;
  long (*external_selection_event)(const char* text, long code, sUser* event) = nullptr;
  bool (*is_shadow_slave)(int line) = nullptr;
};
extern sFront_Page_Hooks front_page_hooks;

// Empties the registry: no line, robot or camera has controls.
void clear_front_registry();
// The line's column record when it has a column, else null.
sLine_Column* line_column(int line);
// The front screen of a page of the main page control, or null.
sFront_Screen* front_screen_of_page(int page);
// The robot's speed controls (null when absent); 0, or -1 without a column.
int get_robot_speed_controls(int robot, TTrackBar** bar, TLabel** label, TMeter** meter);
