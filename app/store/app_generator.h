// The application generator's option files: the choices, options and
// input/output names that an example application and a gripper option
// declare in their "options.txt" files.
#pragma once

#include <string>
#include <vector>

constexpr const char* APP_OPTIONS_FILE = "options.txt";
constexpr int APP_LIST_CAPACITY = 100;  // entries per list
constexpr int APP_CHOICE_VALUES = 80;   // values per choice
constexpr int APP_TEXT_SIZE = 80;       // characters per name, value or description

struct sApp_Choice {
  std::string name;
  std::vector<std::string> values;
};

struct sApp_Option {
  std::string name;
  int value = 0;
  std::string value_text;
  std::string type;  // names a choice, or anything else for a number
  std::string description;
};

struct sApp_Io {
  std::string name;
  int number = 0;
  std::string description;
};

extern std::vector<sApp_Choice> app_choices;
extern std::vector<sApp_Option> app_options;
extern std::vector<sApp_Io> app_inputs;
extern std::vector<sApp_Io> app_outputs;

// Each empties its list(s) and reads the sections of the example's file, then
// of the gripper's; a file that cannot be opened is skipped. The choices
// always start with "Yes/No" (No, Yes) and "On/Off" (Off, On). Entries past
// a list's capacity are left out with a trace. Per-line inputs and outputs
// get one entry per palletising line, named "name[index]" from index 0.
// Also known as `load_generator_choices`.
void read_app_choices(const char* example_file, const char* gripper_file);
// Also known as `load_generator_options`.
void read_app_options(const char* example_file, const char* gripper_file);
// Also known as `load_generator_ios`.
void read_app_ios(const char* example_file, const char* gripper_file, int lines);

// The choice of that name, or null.
const sApp_Choice* find_app_choice(const std::string& name);
// Whether the option named like this has a type that names a choice.
// Also known as `option_cell_has_choices`.
bool option_has_choice(const std::string& option_name);
// The values of every choice named by the type of every option of that name.
std::vector<std::string> option_choice_values(const std::string& option_name);
