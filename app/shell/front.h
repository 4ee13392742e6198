// The program's main window Tfront with its fixed controls and handlers,
// the splash window Tform_about, the version and caption texts, and the
// command line.
#pragma once

#include <vector>

#include "platform/dde/dde_items.h"
#include "platform/vacomm/vacomm_component.h"
#include "platform/vcl/edit_repository.h"
#include "platform/vcl/screen_controls.h"
#include "platform/vcl/vcl.h"

// The version and the build stamp lie in one record, so that a pointer to
// the version also reaches the stamp.
struct sVersion_Stamp {
  float program_version;
  char build_stamp[17];
};
extern sVersion_Stamp version_stamp;
inline float& program_version = version_stamp.program_version;
inline char (&build_stamp)[17] = version_stamp.build_stamp;

constexpr const char* PRODUCT_LINE = "Durovazod Cell Control";

// Also known as `setup_item_name`.
extern char startup_setup_name[900];
extern char startup_operator_name[900];
extern int start_up_done;
extern int splash_ticks;
extern int keyboard_shown;
// Puts the trace window at the bottom corner of the work area where the
// pages begin (left, or right when the language reads right to left), below
// the header; called at start-up and when it is opened, and, unless the
// user has moved it, after every change of the main window's size or place
// and of the language.
void place_trace_window();
// Controls that a window the program opens by itself leaves in sight (the
// line panels with their buttons, page tabs): each function adds the screen
// rectangles of such controls shown now. The main window's tab row is one
// of them always.
void add_kept_in_sight_fn(void (*fn)(std::vector<TRect>* in_sight));
// Puts the window at the bottom corner of the work area where the pages
// begin, at its designed size, made as much narrower or lower as it must
// be to cover none of the controls kept in sight.
void place_in_work_area_corner(TForm* window);

struct sChart_Mouse {
  double X, Y;
};
extern sChart_Mouse chart_mouse_position;

struct sImage_Event {
  int code;  // 0 move, 1 click
  int x, y;
  char shift[2];
};
extern sImage_Event image_event;
extern void (*image_event_hook)(sImage_Event*);
extern void (*combo_dropdown_hook)();

// "3.34.84" of 3.3484: "%05.4f" with a point before the last two digits.
char* version_text(char* out, int size, float version);

class Tfront : public TForm {
 public:
  explicit Tfront(TComponent* AOwner);
  // Runs OnDestroy while the window is still the main window, and stops its
  // handlers before the controls go (a page control that loses its pages
  // reports a page change).
  ~Tfront() override;
  TPanel *pan_hed, *pan_tools, *pan_msgs, *pan_4t, *pan_area_alarms, *pan_alarms, *pan_hed_icons;
  TImage* flag;
  TToolButton *ToolButton3, *ToolButton7, *TB_Pulse, *But_VidTime;
  TLabel *msg1, *flash_alarm, *nalarms;
  TImage *icon_robot_connect, *icon_robot_2_connect, *icon_robot_3_connect, *icon_robot_4_connect,
      *icon_robot_5_connect, *icon_viz_connect, *icon_plc_connect, *icon_telegram_connect;
  TPanel* pan_wloop;
  TPageControl* Atabs;
  TTimer* Timer1;
  TDdeServerConv* DdeServerConv1;
  TDdeServerItem *DdeServerItem1, *DdeServerItem2;
  TApplicationEvents* ApplicationEvents1;
  TVaComm *Rob0_Comm, *Rob1_Comm, *io_comm_0, *io_comm_1, *External_VaComm1;
  TAdvPopupTouchKeyBoard* PopKeys;
  // Icons of the navigation chart's boxes (47 by 29, no masks) and the
  // button editors of tree and grid cells.
  TImageList* Grp_Images;
  // The pictures of the link icons, one per state (see link_icons.h).
  TImageList* CommImageList;
  // The pop-up menu of the work area: "Adjust" and "Save" of every screen.
  TPopupMenu* Pan_Popup_Menu;
  TcxEditRepository* ObjRepository;
  TcxEditRepositoryButtonItem *cxEditButtons, *cxEditButtons2, *cxEditButtons3, *DevButton;

  // The published handlers; each only forwards to the file named beside it.
  void FormCreate(TObject* Sender);   // app/shell/front.cpp: caption and command line
  void FormShow(TObject* Sender);     // app/program/start_up.cpp: the start-up sequence, once
  void FormDestroy(TObject* Sender);  // app/shell/main_loop.cpp: shutdown and exit functions
  void Timer1Timer(TObject* Sender);  // app/shell/main_loop.cpp: main_loop_tick
  void ApplicationEvents1Message(TMsg& Msg, bool& Handled);  // shared/user_activity: last input
  void ToolButton3Click(TObject* Sender);  // app/shell/trace.cpp: ongoing-details window
  void ToolButton7Click(TObject* Sender);  // platform/vcl: the touch keyboard
  void TB_PulseClick(TObject* Sender);     // shared/variables: flip_pulse_deb
  void But_VidTimeClick(TObject* Sender);  // app/program/windows.cpp: the times window
  void ComboBox1DropDown(TObject* Sender);  // combo_dropdown_hook of its owner
  void v_image_MouseMove(TObject* Sender, int shift, int X, int Y);  // image_event_hook
  void v_image_Click(TObject* Sender);      // image_event_hook
  void v_image_MouseDown(TObject* Sender);  // image_event_hook, as a click
  void v_image_DblClick(TObject* Sender);   // image_event_hook: nothing on a double click
  // A grid's OnCanEditCell that lets only column 1 be edited.
  void Can_Edit_Just_1(TObject* Sender, int ARow, int ACol, bool& CanEdit);  // app/shell/front.cpp
  // Events of the controls the screens make, routed to their panels.
  void but_x_Click(TObject* Sender);      // app/screens/screens.cpp
  void but_ck(TObject* Sender);           // app/screens/screens.cpp
  void combo_change(TObject* Sender);     // app/screens/screens.cpp
  void GenGridGetCellColor(TObject* Sender, int ARow, int ACol, int AState, TBrush* ABrush,
                           TFont* AFont);  // app/screens/screens.cpp
  void GenGridClickCell(TObject* Sender, int ARow, int ACol);  // app/screens/screens.cpp
  void GenGridCellsChanged(TObject* Sender, TRect R);          // app/screens/screens.cpp
  void FlowItemSelected(TObject* Sender, TdxFcObject* Object);  // app/screens/screens.cpp
  void LUC_combo_PartChange(TObject* Sender);  // app/screens/screens.cpp
  void AtabsChange(TObject* Sender);           // app/screens/screens.cpp: the page in front
  void RChart1BeforeRenderData(TObject* Sender, TCanvas* Canvas);  // app/screens/screens.cpp
  void ChartMouseMoveInChart(TObject* Sender, bool InChart, int Shift, double rMousePosX,
                             double rMousePosY);  // app/screens/screens.cpp
  void ChartClick(TObject* Sender);               // app/screens/screens.cpp
  void PaintBoxPaint(TObject* Sender);            // app/screens/screens.cpp
  void cxTreeListSelectionChanged(TObject* Sender);  // app/screens/screens.cpp
  void flash_alarmClick(TObject* Sender);            // app/shell/alarms.cpp: the alarm window
  void icon_robot_connectClick(TObject* Sender);  // app/robot/robot_test_window.cpp
  void FormResize(TObject* Sender);   // app/screens/screens.cpp: the pages placed again
  void Adjust1Click(TObject* Sender); // app/screens/screens.cpp: adjust_or_save_screens(0)
  void Save1Click(TObject* Sender);   // app/screens/screens.cpp: adjust_or_save_screens(1)
  // The editor of a tree-list column's cell, by the code the column's Tag
  // function gives (app/screens/screens.cpp); and the press of a DevButton
  // button.
  void TreeColGetEditingProperties(TcxTreeListColumn* Sender, int node,
                                   TcxEditRepositoryButtonItem*& AProperties);
  void DevButtonPropertiesButtonClick(TObject* Sender, int AButtonIndex);  // app/store/dev_tree.cpp
  // The language flag: the next available language.
  void flagClick(TObject* Sender);  // app/shell/lang_choice.cpp
  // The organisation charts' selection change and click, and the presses of
  // the spare button editors (app/store/nav_chart.cpp).
  void dxOrgChartChange(TObject* Sender, TdxOcNode* Node);  // app/screens/charts.cpp
  void dxOrgChartClick(TObject* Sender);                    // app/screens/charts.cpp
  void cxEditButtonsPropertiesButtonClick(TObject* Sender, int AButtonIndex);
  void cxEditButtons2PropertiesButtonClick(TObject* Sender, int AButtonIndex);
};

class Tform_about : public TForm {
 public:
  explicit Tform_about(TComponent* AOwner);
  ~Tform_about() override;
  TShape* ProgramIcon;
  TLabel *ProductName, *Version;
  TButton* OKButton;
  TPanel* pan_init;
  TLabel* init_label;
  TMemo* init_list;
  TTimer* Timer1;

  void FormShow(TObject* Sender);
  void FormPaint(TObject* Sender);
  void Timer1Timer(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void OKButtonClick(TObject* Sender);
};

extern Tfront* front;
extern Tform_about* form_about;

void make_window_caption();
void parse_command_line();
