// The main window, the splash window and the command line. The bodies of
// the window's handlers that reach the layers above the shell (start-up,
// pages, robot test window, times window) and its end are in
// app/program/front_handlers.cpp.
#include "app/shell/front.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "app/shell/link_icons.h"
#include "app/shell/main_loop.h"
#include "app/shell/message_boxes.h"
#include "app/shell/message_line.h"
#include "app/shell/trace.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"
#include "shared/user_activity.h"
#include "shared/variables.h"

sVersion_Stamp version_stamp = {3.3484f, ""};
// Stays "Default" unless the command line names another; parse_command_line writes here and cuts a
// longer value to the buffer.
char startup_setup_name[900] = "Default";
char startup_operator_name[900] = "";
int start_up_done = 0;
// Counts the splash timer's ticks for the whole run. It is global and no splash sets it back, so a
// second splash made after the first has ticked does not start its timer.
int splash_ticks = 0;
int keyboard_shown = 0;
sChart_Mouse chart_mouse_position = {0, 0};
// One record shared by all image events: moves store the position and shift state, and a click
// changes only the code. A hook gets a pointer to it, so the next event overwrites what it read.
sImage_Event image_event = {};
void (*image_event_hook)(sImage_Event*) = nullptr;
void (*combo_dropdown_hook)() = nullptr;

Tfront* front = nullptr;
Tform_about* form_about = nullptr;

namespace {

// "d/mm/yyyy hh:mm" of the compiler's date and time of this build.
bool fill_build_stamp() {
  static const char* months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const char* date = __DATE__;  // "Mmm dd yyyy"
  const char* time = __TIME__;  // "hh:mm:ss"
  // The offset of the month's name, divided by three, gives its number: "Mar" is found at 6, so 6
  // / 3 + 1 = 3. Only the first letter of a name is a capital, so a match cannot begin inside
  // another month.
  int month = static_cast<int>((strstr(months, std::string(date, 3).c_str()) - months) / 3) + 1;
  // The compiler pads a day below 10 with a blank, which atoi skips.
  int day = atoi(date + 4);
  int year = atoi(date + 7);
  char stamp[64];
  // The precision .5 keeps "hh:mm" and drops the seconds: "Mar  5 2024" and "09:07:31" give
  // "5/03/2024 09:07".
  snprintf(stamp, sizeof stamp, "%d/%02d/%d %.5s", day, month, year, time);
  str_set(build_stamp, stamp, sizeof build_stamp);
  return true;
}
// Initialising this constant is what runs fill_build_stamp; its value carries no information.
const bool build_stamp_filled = fill_build_stamp();

}  // namespace

// Writes a version with a second point before its last two digits: 3.3484 prints as "3.3484", the
// last two digits move one place right, and the result is "3.34.84". Returns out, so a call can
// stand directly as a printf argument.
char* version_text(char* out, int size, float version) {
  char v[64];
  snprintf(v, sizeof v, "%05.4f", version);
  int n = static_cast<int>(strlen(v));
  if (n >= 2) {
    // The end mark goes in first and the digits move from the right, so no character is
    // overwritten before it has been copied.
    v[n + 1] = 0;
    v[n] = v[n - 1];
    v[n - 1] = v[n - 2];
    v[n - 2] = '.';
  }
  str_set(out, v, size);
  return out;
}

void make_window_caption() {
  char v[64], caption[TEXT_SIZE];
  (void)build_stamp_filled;
  snprintf(caption, sizeof caption, "%s - Version %s. Produced: %s", PRODUCT_LINE,
           version_text(v, sizeof v, program_version), build_stamp);
  if (front) front->Caption = caption;
}

// Reads settings given as three separate parameters: a key, "=" and a value. With "op = ann" as
// parameters 1 to 3, the "=" is seen from i = 1, "ann" is stored and i goes on to 4. "op=ann"
// without blanks is one parameter and is passed over. An unknown key is skipped with its value,
// and of a repeated key the last one counts.
void parse_command_line() {
  int last = ParamCount();
  int i = 0;
  while (i <= last) {
    if (i + 1 <= last && ParamStr(i + 1) == String("=")) {
      char key[TEXT_SIZE];
      // The key is copied because lowstr changes it in place; the value keeps its capitals.
      str_set(key, to_text(ParamStr(i)), TEXT_SIZE);
      lowstr(key, TEXT_SIZE);
      const char* value = to_text(ParamStr(i + 2));
      if (!strcmp(key, "startup") || !strcmp(key, "setup"))
        str_set(startup_setup_name, value, sizeof startup_setup_name);
      else if (!strcmp(key, "op"))
        str_set(startup_operator_name, value, sizeof startup_operator_name);
      i += 3;
    } else {
      i += 1;
    }
  }
}

// ---------------------------------------------------------------- main window

Tfront::Tfront(TComponent* AOwner) : TForm(AOwner) {
  // Set before anything is built, so code that reaches the window through the global finds it
  // already during construction.
  front = this;
  Name = "front";
  BorderIcons = biSystemMenu | biMinimize | biHelp;
  SetBounds(0, 0, 1280, 900);
  // The size is a width for panels docked left or right and a height for the others; a panel that
  // fills its parent (alClient) takes its size from the parent, hence the 0 its callers pass.
  auto panel = [this](TWinControl* parent, const char* name, TAlign align, int size) {
    auto* p = make_control<TPanel>(this, parent, name);
    if (align == alLeft || align == alRight)
      p->Width = size;
    else
      p->Height = size;
    p->Align = align;
    return p;
  };
  pan_hed = panel(this, "pan_hed", alTop, 40);
  flag = make_control<TImage>(this, pan_hed, "flag");
  flag->SetBounds(0, 0, 40, 40);
  flag->Align = alLeft;
  flag->OnClick = [this](TObject* s) { flagClick(s); };
  pan_tools = panel(pan_hed, "pan_tools", alLeft, 170);
  // The tool lambda holds x by reference and moves it on by 42 for each button: the four stand at
  // 2, 44, 86 and 128, and the last ends at 168, inside the panel's 170. A further button needs a
  // wider panel.
  int x = 2;
  auto tool = [this, &x](const char* name, const char* caption, const char* hint) {
    auto* b = make_control<TToolButton>(this, pan_tools, name);
    b->Caption = caption;
    b->Hint = hint;
    b->SetBounds(x, 4, 40, 32);
    x += 42;
    return b;
  };
  ToolButton3 = tool("ToolButton3", "Ongo", "Set Ongoing Details Screen On/Off");
  ToolButton7 = tool("ToolButton7", "Guide", "");
  TB_Pulse = tool("TB_Pulse", "Pulse", "");
  But_VidTime = tool("But_VidTime", "Times", "");
  pan_hed_icons = panel(pan_hed, "pan_hed_icons", alRight, 320);
  // The same x starts again for the icons, so no tool button may be added below this line. Eight
  // icons at steps of 38 end at 304, inside the 320 of their panel.
  x = 2;
  auto icon = [this, &x](const char* name) {
    auto* i = make_control<TImage>(this, pan_hed_icons, name);
    i->SetBounds(x, 2, 36, 36);
    i->Visible = false;
    x += 38;
    return i;
  };
  icon_robot_connect = icon("icon_robot_connect");
  icon_robot_2_connect = icon("icon_robot_2_connect");
  icon_robot_3_connect = icon("icon_robot_3_connect");
  icon_robot_4_connect = icon("icon_robot_4_connect");
  icon_robot_5_connect = icon("icon_robot_5_connect");
  icon_viz_connect = icon("icon_viz_connect");
  icon_plc_connect = icon("icon_plc_connect");
  icon_telegram_connect = icon("icon_telegram_connect");
  forget_shown_robot_icons();
  pan_msgs = panel(pan_hed, "pan_msgs", alClient, 0);
  pan_area_alarms = panel(pan_msgs, "pan_area_alarms", alRight, 300);
  pan_alarms = panel(pan_area_alarms, "pan_alarms", alClient, 0);
  pan_alarms->Visible = false;
  flash_alarm = make_control<TLabel>(this, pan_alarms, "flash_alarm");
  flash_alarm->Font.Color = clRed;
  flash_alarm->Font.Style = fsBold;
  flash_alarm->Align = alClient;
  nalarms = make_control<TLabel>(this, pan_alarms, "nalarms");
  nalarms->Width = 40;
  nalarms->Align = alRight;
  pan_4t = panel(pan_msgs, "pan_4t", alClient, 0);
  pan_4t->Visible = false;
  msg1 = make_control<TLabel>(this, pan_4t, "msg1");
  msg1->Align = alClient;
  msg1->Alignment = taCenter;
  msg1->WordWrap = true;
  msg1->Color = clOlive;
  msg1->Font.Color = clLime;
  msg1->Font.Size = MSG_FONT_SIZE;

  pan_wloop = panel(this, "pan_wloop", alClient, 0);
  pan_wloop->Color = clGray;
  Atabs = make_control<TPageControl>(this, pan_wloop, "Atabs");
  Atabs->MultiLine = true;
  Atabs->Align = alClient;
  // The program's windows open below the header, over the pages.
  if (Application)
    Application->WorkArea = [] {
      // The callback captures nothing and looks the window up at each call, so it gives an empty
      // rectangle while there is no main window.
      if (!front || !front->pan_wloop) return TRect{};
      const TPoint at = front->pan_wloop->ClientOrigin();
      return TRect{at.X, at.Y, at.X + front->pan_wloop->Width, at.Y + front->pan_wloop->Height};
    };
  // Its message boxes' buttons read in the program's language.
  if (Application) Application->ButtonText = box_button_text;

  Timer1 = new TTimer(this);
  Timer1->Interval = START_INTERVAL_MS;
  // Left disabled: the constructor only sets the timer up, and its handler is attached further
  // down.
  Timer1->Enabled = false;
  DdeServerConv1 = new TDdeServerConv(this);
  DdeServerConv1->Name = "DdeServerConv1";
  DdeServerItem1 = new TDdeServerItem(this);
  DdeServerItem1->Name = "DdeServerItem1";
  DdeServerItem1->ServerConv = DdeServerConv1;
  DdeServerItem1->Text = "BEE";
  DdeServerItem2 = new TDdeServerItem(this);
  DdeServerItem2->Name = "DdeServerItem2";
  DdeServerItem2->ServerConv = DdeServerConv1;
  ApplicationEvents1 = new TApplicationEvents(this);
  auto comm = [this](const char* name) {
    auto* c = new TVaComm(this);
    c->Name = name;
    c->DeviceName = "COM%d";
    return c;
  };
  Rob0_Comm = comm("Rob0_Comm");
  Rob1_Comm = comm("Rob1_Comm");
  io_comm_0 = comm("io_comm_0");
  io_comm_1 = comm("io_comm_1");
  External_VaComm1 = comm("External_VaComm1");
  PopKeys = new TAdvPopupTouchKeyBoard(this);
  CommImageList = new TImageList(this);
  CommImageList->Width = 32;
  CommImageList->Height = 32;
  Pan_Popup_Menu = new TPopupMenu(this);
  Pan_Popup_Menu->Name = "Pan_Popup_Menu";
  Pan_Popup_Menu->Add("Adjust1", "Adjust")->OnClick = [this](TObject* s) { Adjust1Click(s); };
  Pan_Popup_Menu->Add("Save1", "Save")->OnClick = [this](TObject* s) { Save1Click(s); };
  Pan_Popup_Menu->attach(pan_wloop);
  Grp_Images = new TImageList(this);
  Grp_Images->Width = 47;
  Grp_Images->Height = 29;
  Grp_Images->Masked = false;
  ObjRepository = new TcxEditRepository(this);
  auto button_editor = [this](const char* name) {
    auto* e = new TcxEditRepositoryButtonItem(this, ObjRepository);
    e->Name = name;
    e->Properties.Buttons.Add()->Kind = bkEllipsis;
    return e;
  };
  cxEditButtons = button_editor("cxEditButtons");
  cxEditButtons2 = button_editor("cxEditButtons2");
  cxEditButtons3 = button_editor("cxEditButtons3");
  DevButton = button_editor("DevButton");
  // DevButton is left out and keeps the default view, so it is the one editor here not reduced to
  // its button.
  for (auto* e : {cxEditButtons, cxEditButtons2, cxEditButtons3})
    e->Properties.ViewStyle = bvsButtonsOnly;
  cxEditButtons->Properties.OnButtonClick = [this](TObject* s, int i) {
    cxEditButtonsPropertiesButtonClick(s, i);
  };
  cxEditButtons2->Properties.OnButtonClick = [this](TObject* s, int i) {
    cxEditButtons2PropertiesButtonClick(s, i);
  };
  // Copies the handler cxEditButtons2 holds at this moment, so this line has to stay below the one
  // that sets it.
  cxEditButtons3->Properties.OnButtonClick = cxEditButtons2->Properties.OnButtonClick;
  DevButton->Properties.OnButtonClick = [this](TObject* s, int i) {
    DevButtonPropertiesButtonClick(s, i);
  };

  // The window's own handlers are attached after all controls exist, so the sizing and aligning
  // above cannot run FormResize on a half-built window. Of the connection icons only
  // icon_robot_connect reacts to a click.
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
  ApplicationEvents1->OnMessage = [this](TMsg& m, bool& h) { ApplicationEvents1Message(m, h); };
  ToolButton3->OnClick = [this](TObject* s) { ToolButton3Click(s); };
  ToolButton7->OnClick = [this](TObject* s) { ToolButton7Click(s); };
  TB_Pulse->OnClick = [this](TObject* s) { TB_PulseClick(s); };
  But_VidTime->OnClick = [this](TObject* s) { But_VidTimeClick(s); };
  Atabs->OnChange = [this](TObject* s) { AtabsChange(s); };
  flash_alarm->OnClick = [this](TObject* s) { flash_alarmClick(s); };
  icon_robot_connect->OnClick = [this](TObject* s) { icon_robot_connectClick(s); };
  OnResize = [this](TObject* s) { FormResize(s); };
}

// Where the program last put the trace window (its frame's corner); a window
// whose client area is still near it (a window manager adds its frame) has
// not been moved by the user.
static TPoint trace_window_placed{0, 0};
// While this is false, place_trace_window places the window without asking whether the user has
// moved it.
static bool trace_window_was_placed = false;
// Allowed on each axis separately: it has to cover the thickness of a title bar and border, and a
// smaller move by the user goes unnoticed.
static const int TRACE_WINDOW_FRAME_SLACK = 40;

static std::vector<void (*)(std::vector<TRect>*)> kept_in_sight_fns;

// Registers a function that appends the rectangles of controls the corner windows should not
// cover, in screen coordinates. Null and repeated registrations are ignored. The functions are
// called at every placement, so they must stay callable while the program runs.
void add_kept_in_sight_fn(void (*fn)(std::vector<TRect>*)) {
  if (fn && std::find(kept_in_sight_fns.begin(), kept_in_sight_fns.end(), fn) == kept_in_sight_fns.end())
    kept_in_sight_fns.push_back(fn);
}

namespace {
// The size each window placed in the corner was made with: it is placed at
// that size each time, made smaller only for what the screen shows then.
std::map<TForm*, std::pair<int, int>> corner_window_sizes;
// The least width and height that making room for a control may leave, frame included. A control
// that would need more is left partly covered.
constexpr int CORNER_LEAST_WIDTH = 300, CORNER_LEAST_HEIGHT = 120;

// Rectangles that only share an edge do not overlap. The placing below depends on this: once an
// edge is moved exactly onto a control's edge, that control counts as cleared.
bool overlap(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

std::vector<TRect> controls_kept_in_sight() {
  std::vector<TRect> in_sight;
  // The main window's tab row: from the control's top to its page's.
  if (front && front->Atabs && front->Atabs->ActivePageIndex >= 0) {
    const TPoint at = front->Atabs->ClientOrigin();
    const TPoint page = front->Atabs->Pages(front->Atabs->ActivePageIndex)->ClientOrigin();
    // The larger of the two tops keeps the rectangle from having a negative height if the page
    // reports a place above the control.
    in_sight.push_back(TRect{at.X, at.Y, at.X + front->Atabs->Width, std::max(at.Y, page.Y)});
  }
  for (auto fn : kept_in_sight_fns) fn(&in_sight);
  return in_sight;
}
}  // namespace

// Puts a window at the bottom corner of the work area in its remembered size, then trims it in two
// passes: sideways first, from the top for what still overlaps. The work is done on the outer
// frame, and the frame's thickness is taken off again when the size is set.
void place_in_work_area_corner(TForm* window) {
  if (!window || !front || !front->pan_wloop) return;
  // try_emplace stores the size at the first call only. Storing it each time would remember a
  // trimmed size, and the window would shrink from one placement to the next.
  const auto [size, fresh] = corner_window_sizes.try_emplace(window, window->Width.get(), window->Height.get());
  window->Width = size->second.first;
  window->Height = size->second.second;
  // At the bottom corner of the work area where the pages begin (the left
  // one, the right one in a language read right to left).
  const TPoint at = front->pan_wloop->ClientOrigin();
  const TRect frame = window->FrameRect();
  const int width = frame.Right - frame.Left, height = frame.Bottom - frame.Top;
  // What the frame adds to the size: an outer width of 608 around a Width of 600 gives 8.
  const int frame_width = width - window->Width, frame_height = height - window->Height;
  const bool rtl = front->BiDiMode == bdRightToLeft;
  TRect placed;
  // Reading right to left, the window ends at the area's right edge; std::max keeps its left edge
  // inside when it is wider than the area.
  placed.Left = rtl ? std::max(at.X, at.X + front->pan_wloop->Width - width) : at.X;
  // A window taller than the work area starts at the area's top and runs out at the bottom, so its
  // title bar does not cover the header.
  placed.Top = std::max(at.Y, at.Y + front->pan_wloop->Height - height);
  placed.Right = placed.Left + width;
  placed.Bottom = placed.Top + height;
  // Narrower where a control kept in sight stands beside the corner, lower
  // where it stands above it.
  const std::vector<TRect> in_sight = controls_kept_in_sight();
  // For a window placed from 0 to 600, a control starting at 400 moves the right edge to 400. One
  // starting at 200 would leave less than 300, so the width stays and the next pass deals with it.
  for (const TRect& k : in_sight) {
    if (!overlap(placed, k)) continue;
    if (!rtl && k.Left >= placed.Left + CORNER_LEAST_WIDTH) placed.Right = k.Left;
    if (rtl && k.Right <= placed.Right - CORNER_LEAST_WIDTH) placed.Left = k.Right;
  }
  // Overlap is tested again with the narrowed rectangle, so a control already cleared sideways
  // costs no height. With a top of 500 and a bottom of 900, a tab row ending at 560 moves the top
  // to 560, as 340 remain; one ending at 800 would leave 100 and is ignored.
  for (const TRect& k : in_sight)
    if (overlap(placed, k) && k.Bottom <= placed.Bottom - CORNER_LEAST_HEIGHT) placed.Top = k.Bottom;
  window->Left = placed.Left;
  window->Top = placed.Top;
  window->Width = placed.Right - placed.Left - frame_width;
  window->Height = placed.Bottom - placed.Top - frame_height;
}

// Puts the trace window in its corner unless the user has moved it. If it was placed at (0, 460)
// and its client area is now at (4, 484), the differences 4 and 24 are within the slack and it is
// placed again; at (100, 484) it is left where it is. A hidden window skips this test.
void place_trace_window() {
  if (!Win_Ongo || !front || !front->Visible) return;
  if (trace_window_was_placed && Win_Ongo->Visible) {
    const TPoint now = Win_Ongo->ClientOrigin();
    if (std::abs(now.X - trace_window_placed.X) > TRACE_WINDOW_FRAME_SLACK ||
        std::abs(now.Y - trace_window_placed.Y) > TRACE_WINDOW_FRAME_SLACK)
      return;
  }
  // The header, the pages' tabs and the line panels' buttons stay in sight.
  place_in_work_area_corner(Win_Ongo);
  // Where it was put (a hidden window tells no place of its own).
  trace_window_placed = TPoint{Win_Ongo->Left, Win_Ongo->Top};
  trace_window_was_placed = true;
}

void Tfront::FormCreate(TObject*) {
  // Needs front, which the constructor has set by now.
  make_window_caption();
  parse_command_line();
}

void Tfront::FormDestroy(TObject*) { shutdown(Timer1); }

void Tfront::Timer1Timer(TObject*) { main_loop_tick(Timer1); }

void Tfront::ApplicationEvents1Message(TMsg& Msg, bool&) {
  // Key presses and mouse moves count as user activity. The handled flag is not touched, so the
  // message goes on to its control.
  if (Msg.message == msgKeyDown || Msg.message == msgMouseMove) umove_time = system_time;
}

void Tfront::ToolButton3Click(TObject*) {
  if (!Win_Ongo) return;
  Win_Ongo->Visible = !Win_Ongo->Visible;
  // Follows the window's visibility, so the two have to be changed together.
  ongo_trace_on = Win_Ongo->Visible ? 1 : 0;
  // Opened again, it goes back to its corner, placed with the frame it has
  // on the screen (a hidden window's place leaves the frame out).
  if (Win_Ongo->Visible) {
    // Without this, a window that came back away from its old place would be taken for one moved
    // by the user and not be placed.
    trace_window_was_placed = false;
    place_trace_window();
  }
}

// The flag, not the keyboard, decides between showing and hiding. Following the focus and hiding
// by itself are switched off first, so that the keyboard does not close on its own and leave the
// flag wrong.
void Tfront::ToolButton7Click(TObject*) {
  keyboard_shown = !keyboard_shown;
  PopKeys->AutoFollowFocus = false;
  PopKeys->AutoHide = false;
  if (keyboard_shown)
    PopKeys->ShowAtXY(400, 400);
  else
    PopKeys->Hide();
}

void Tfront::TB_PulseClick(TObject*) { flip_pulse_deb(); }

void Tfront::ComboBox1DropDown(TObject*) {
  if (combo_dropdown_hook) combo_dropdown_hook();
}

// Reports a move as code 0. The shift state is split into its two low bytes, low one first: 0x0104
// becomes 0x04 and 0x01. The position is stored even when no hook is set, because a later click
// uses it.
void Tfront::v_image_MouseMove(TObject*, int shift, int X, int Y) {
  image_event.x = X;
  image_event.y = Y;
  image_event.shift[0] = static_cast<char>(shift & 0xFF);
  image_event.shift[1] = static_cast<char>((shift >> 8) & 0xFF);
  image_event.code = 0;
  if (image_event_hook) image_event_hook(&image_event);
}

// A click brings no position of its own, so the hook gets code 1 with the place and shift state of
// the last move.
void Tfront::v_image_Click(TObject*) {
  image_event.code = 1;
  if (image_event_hook) image_event_hook(&image_event);
}

// Pressing the button is already reported as a click.
void Tfront::v_image_MouseDown(TObject* Sender) { v_image_Click(Sender); }

void Tfront::v_image_DblClick(TObject*) {}

// Only column 1 can be edited, in every row.
void Tfront::Can_Edit_Just_1(TObject*, int, int ACol, bool& CanEdit) { CanEdit = ACol == 1; }

// ---------------------------------------------------------------- splash

// A splash made on its own (not by the application) gives the program's
// splash variable back when it goes.
Tform_about::~Tform_about() {
  // The test matters when a newer splash has taken the variable over: the end of the older one
  // must not clear it.
  if (form_about == this) form_about = nullptr;
}

Tform_about::Tform_about(TComponent* AOwner) : TForm(AOwner) {
  form_about = this;
  Name = "form_about";
  Caption = "Please wait .. Initialising ...";
  Color = clNavy;
  FormStyle = fsStayOnTop;
  Position = poScreenCenter;
  BorderStyle = bsDialog;
  SetBounds(0, 0, 420, 300);
  ProgramIcon = new TShape(this);
  ProgramIcon->Parent = this;
  ProgramIcon->Shape = stCircle;
  ProgramIcon->Brush.Color = clAqua;
  ProgramIcon->SetBounds(20, 20, 64, 64);
  auto label = [this](const char* caption, int top, int size) {
    auto* l = new TLabel(this);
    l->Parent = this;
    l->Font.Color = clWhite;
    l->Font.Size = size;
    l->SetBounds(100, top, 300, 30);
    l->Caption = caption;
    return l;
  };
  ProductName = label(PRODUCT_LINE, 30, 16);
  Version = label("Version", 70, 12);
  OKButton = new TButton(this);
  OKButton->Parent = this;
  OKButton->Caption = "OK";
  OKButton->SetBounds(170, 260, 80, 30);
  OKButton->Visible = false;
  pan_init = make_control<TPanel>(this, this, "pan_init");
  pan_init->SetBounds(20, 110, 380, 140);
  // Hidden until the tenth tick of the timer.
  pan_init->Visible = false;
  init_label = new TLabel(this);
  init_label->Parent = pan_init;
  init_label->SetBounds(8, 4, 200, 20);
  init_label->Caption = "Initialising:";
  init_list = new TMemo(this);
  init_list->Parent = pan_init;
  init_list->SetBounds(8, 28, 364, 104);
  init_list->ReadOnly = true;
  Timer1 = new TTimer(this);
  Timer1->Interval = 50;
  Timer1->Enabled = false;

  // Attached before the window is made visible below, so that FormShow can fill in the version
  // when it first shows.
  OnShow = [this](TObject* s) { FormShow(s); };
  OnPaint = [this](TObject* s) { FormPaint(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
  OKButton->OnClick = [this](TObject* s) { OKButtonClick(s); };
  // The splash shows at creation.
  Visible = true;
}

void Tform_about::FormShow(TObject*) {
  char v[64], text[80];
  snprintf(text, sizeof text, "Version %s", version_text(v, sizeof v, program_version));
  Version->Caption = text;
}

void Tform_about::FormPaint(TObject*) {
  // The timer starts with the first paint, so its ticks count from when the splash is really on
  // the screen. After a tick the count is no longer 0, and later paints cannot start a stopped
  // timer again.
  if (splash_ticks == 0) Timer1->Enabled = true;
}

void Tform_about::Timer1Timer(TObject*) {
  ++splash_ticks;
  // Ten ticks of 50 ms, about half a second after the first paint. The panel is repainted at once,
  // before the main window is made visible.
  if (splash_ticks == 10) {
    pan_init->Visible = true;
    pan_init->Repaint();
    if (front) front->Visible = true;
  }
  // After about one and a half seconds the timer has nothing left to do; the splash itself stays
  // open.
  if (splash_ticks == 30) Timer1->Enabled = false;
}

// Refuses every close request, so the user cannot close the splash while the program starts.
void Tform_about::FormClose(TObject*, TCloseAction& Action) { Action = caNone; }

// Hides the window instead of closing it, since FormClose would refuse a close.
void Tform_about::OKButtonClick(TObject*) { Hide(); }
