// The teach window "Teach Location Process", where an engineer teaches one
// location of a configuration object: read the robot's position as the new
// location, move the robot to the location (four ways) or home, square the
// location's orientation, switch the robot between teach and run mode, run
// the tool's grip or release sequence; OK hands the location back to the
// object editor. The window never moves the robot to a location that is
// not valid, and never takes a read whose orientation it cannot know.
#pragma once

#include "app/robot/robot_machines.h"
#include "platform/vcl/screen_controls.h"
#include "platform/vcl/vcl.h"
#include "shared/matrix.h"

class Tform_tmik : public TForm {
 public:
  explicit Tform_tmik(TComponent* AOwner);
  TPanel *Panel1, *Panel2, *Panel3, *Panel4;
  TLabel *title1, *title2, *title3, *title4;
  TButton *but_teach, *but_read;
  TButton *but_Send_To, *but_to_loc_open, *but_to_loc_closed, *but_move_and_touch, *but_home;
  TButton *Button1, *Button2, *Button3;
  TButton *But_Grip, *but_Drop;
  TButton *but_OK, *but_Cancel;
  TPanel *pan_loc_top_left, *pan_graphics;
  TRChart* RChart1;
  TAdvStringGrid* gridloc;
  TPanel* Message;

  // The gripper buttons run the tool's grip (1) or release (0) sequence;
  // OK stores the taught location in the editor and hides the window.
  void But_GripClick(TObject* Sender);
  void but_dropClick(TObject* Sender);
  void but_OKClick(TObject* Sender);
};
extern Tform_tmik* form_tmik;

struct sRead_Loc_Machine : sRobot_Machine {
  sMatrix frame;
  sMatrix tool;
};
extern sRobot_Machine teach_process_machine;  // "Ondara"
extern sRead_Loc_Machine read_loc_machine;    // "Read Loc"
extern sRobot_Machine stop_robot_machine;     // "Stop Robot"

// Shows the window on the next main-loop tick (machine "Ondara").
int open_teach_process();
// The cell set-up's load-position drawing of the location, when it is
// there; the window's own small drawing otherwise.
extern void (*load_positions_drawing)(TRChart* chart, sMatrix location);
// Also known as `arrange_panels` and `show_location_with_frame_tool`.
void show_location_frame_tool(sMatrix location);
// Reads the robot's position; a serial robot answers through "Read Loc".
int teach_read_location(int robot, sMatrix frame, sMatrix tool);
void location_read_done(sMatrix position);
// The position a "HERE" reply reports (its words taken last); not valid
// when the make's report carries no orientation the window can know.
sMatrix reply_to_position();
int toggle_robot_mode();
// 1 when the move was started; 0 when the location is not valid (refused,
// with a message) or the move could not start.
int teach_move(int move_kind);
void align_location(int type);
int start_tool_sequence(int grip);
void teach_store_location();
void show_teach_message(TColor colour, const char* text);
