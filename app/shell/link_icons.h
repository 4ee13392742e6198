// The link icons of the main window's head, the sound-file check and the
// counter of program runs.
#pragma once

class TImage;

constexpr int NUM_LINK_STATES = 7;

struct sLink_State {
  const char* name;
  const char* hint;
};

// States 0 to 2 are robot link states, 3 to 6 those of the vision link; the
// state is also the icon's image index.
extern const sLink_State link_states[NUM_LINK_STATES];

// 1 when the set-up's "Sound:" is "On".
extern int sound_on;
// The number of this run; 0 until count_program_runs has run.
extern int program_runs;

constexpr const char* RUN_COUNTER_FILE = "Times_Program_Run.txt";
constexpr const char* SOUND_FOLDER = "../audio";

// The pictures of the main window's image list CommImageList, one per link
// state (the state is the index) and then the PLC and telegram links' off
// and on: files "../icons/<name>.bmp" of the installation.
constexpr int NUM_COMM_PICTURES = 11;
constexpr int COMM_PICTURE_PLC = 7;       // + 0 off, + 1 on
constexpr int COMM_PICTURE_TELEGRAM = 9;  // + 0 off, + 1 on
extern const char* const comm_picture_names[NUM_COMM_PICTURES];
// Fills CommImageList from the pictures' files; the number found. A missing
// file leaves its place empty.
int load_comm_images();
// The icon shows the picture of CommImageList at that index.
void show_comm_image(TImage* icon, int index);
// The icon shows the picture of CommImageList at that index with the hint,
// and is made visible.
void show_link_icon(TImage* icon, int picture, const char* hint);
// The event-log record of a link that was lost or is back (type
// ev_com_errors): the link's name and the hint its icon now shows.
void log_link_change(const char* link, const char* hint);
// The PLC and telegram links: 1 connected, 0 not; the icon is shown.
void show_plc_icon(int connected);
void show_telegram_icon(int connected);

// The robot's icon shows the link state (0 lost, 1 connected, 2 talking).
// It is painted at once when it was not painted within the last 0.1 s and
// does not show the state already; else the state waits for
// show_pending_robot_icons, which the main loop calls at every tick, and
// only the last state of a moment is shown.
void show_robot_icon(int robot, int state);
void show_pending_robot_icons();
// Forgets what the robot icons showed: a new main window's icons show
// nothing yet, and its run has logged no robot link lost.
void forget_shown_robot_icons();
// Forgets which robots' links were lost: as at program start, the next
// loss of a link is logged.
void forget_robot_link_losses();
void set_robot_communication(int robot, int state);
// "folder/name" when an ordinary, not hidden file of that name exists there,
// else null. The path lies in one shared buffer, valid until the next call.
const char* find_file(const char* folder, const char* name);
int sound_file_in(const char* folder, const char* name);
int sound_file_ready(const char* name);
void count_program_runs();
