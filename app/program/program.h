// The program's entry: the application object, its 27 windows and the
// message loop.
#pragma once

constexpr const char* APPLICATION_TITLE = "Durovazod";

// Creates the windows in their fixed order, the main window first.
void create_program_windows();
int run_program(int argc, char** argv);
