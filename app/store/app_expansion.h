// Turning an example application into the application folder: templates
// copied with their conditions, numbered per palletising line, with their
// input/output placeholders replaced, and the gripper's robot jobs added.
#pragma once

constexpr const char* APP_LOG_FILE = "log_app.txt";
// Lines are written into names and texts as one digit.
constexpr int APP_MAX_LINES = 9;

// How long the timed messages of a failure stay: a file that cannot be read
// (also a refused run) and one that cannot be written.
extern double app_missing_file_seconds;
extern double app_write_failure_seconds;

// Creates destination from the example folder source with the option and
// input/output lists as they stand, then adds the robot jobs of the gripper
// folder. Everything is built in a sibling work folder first and renamed to
// destination only when every step succeeded, so a failure leaves no half
// application behind. 0 done; 1 after a reported failure of the expansion
// (a file that cannot be read or written); APP_REFUSED when nothing was
// started (an invalid template, lines outside 1..9, an existing destination).
constexpr int APP_REFUSED = -1;
int generate_app(const char* source, const char* destination, const char* gripper_folder, int lines);

// Whether a value that is not a number is one of the choice's values.
bool choice_allows(const char* type, const char* value);
// 1 when every template of the folder tree is valid, 0 after the first invalid one.
int validate_templates(const char* folder, const char* relative);
int validate_template_file(const char* path);
