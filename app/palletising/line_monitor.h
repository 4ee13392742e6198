// The line watchdogs "Monitor Pall", one per line, which the robot watchdog
// registers once it has connected the robots. In their idle state they
// refresh the line's panel whenever the robot watchdog has read new data;
// every operator action on a line (initialise, on, off, line empty, clear,
// override, adjust, eject, reset) is a request that the front page posts
// (post_line_request) and that the line's watchdog carries out, one a tick
// in the order made, with the robot writes it needs, before it returns to
// idle.
#pragma once

#include "app/pallet_design/pall_line_hooks.h"  // MAX_PALL_LINES
#include "shared/lang_text_record.h"
#include "shared/watchdog.h"

// The watchdog's states (the step of pall_line_dogs[line]).
constexpr int LINE_DOG_PLAN = 0;
constexpr int LINE_DOG_MONITOR = 1;
constexpr int LINE_DOG_UPDATE_SCREEN = 2;
constexpr int LINE_DOG_INIT_PRESSED = 3;
constexpr int LINE_DOG_INIT_QUESTIONS = 4;
constexpr int LINE_DOG_INIT_DO = 5;
constexpr int LINE_DOG_INIT_AFTER = 6;
constexpr int LINE_DOG_OFF_PRESSED = 7;
constexpr int LINE_DOG_ON_PRESSED = 8;
constexpr int LINE_DOG_SET_EMPTY = 9;
constexpr int LINE_DOG_SET_JUST_WOOD = 10;
constexpr int LINE_DOG_SET_WOOD_AND_PAPER = 11;
constexpr int LINE_DOG_CLEAR_BOXES = 12;
constexpr int LINE_DOG_OVERRIDE = 13;
constexpr int LINE_DOG_ADJ_ON_PALL = 14;
constexpr int LINE_DOG_EJECT = 15;
constexpr int LINE_DOG_RESET = 16;
constexpr int LINE_DOG_ERROR = 17;
constexpr int LINE_DOG_END = 18;
constexpr int LINE_DOG_STATES = 19;
extern sLangText line_dog_states[LINE_DOG_STATES];

// The line's pallet state that the robot reads from D base+41.
constexpr int LINE_STATE_EMPTY = 0;
constexpr int LINE_STATE_JUST_WOOD = 1;
constexpr int LINE_STATE_WOOD_AND_PAPER = 2;
constexpr int LINE_STATE_EJECT = 4;

// How long a refusal of the initialise request stays on screen (seconds).
extern double line_refusal_seconds;

// The front page's refresh of a line panel (its choice boxes shown or
// hidden); null until the front page registers it, and then nothing is
// redrawn.
extern void (*line_panel_refresh_hook)(int line, int choices_shown);

// Registers one watchdog per line of the application, each with its line,
// robot and run-time folder; a record registered before keeps its slot and
// its product and pattern names. A line the scheduler's table has no room
// for is reported. The number of lines left unmonitored.
int start_line_monitors();
// The step function: carries out at most one request and one panel
// refresh per call; always -100.
long pall_line_monitor_step(sDog* dog);

// The line-empty question of the buttons "Line is Empty",
// "Line_Has_Only_Wood_Base" and "Just_Base_And_Paper": -1 when the user may
// not set up screens, else 0 (a confirmed question requests state 9, 10 or
// 11).
int ask_line_empty_state(int line, const char* function);
