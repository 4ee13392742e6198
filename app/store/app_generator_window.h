// The generator window "Global Options": example and gripper choice, the
// options and input/output grids, the number of lines and "Create App".
#pragma once

#include "platform/vcl/vcl.h"

class Tform_eng_lots : public TForm {
 public:
  explicit Tform_eng_lots(TComponent* AOwner);
  TEdit* edit_line_num;
  TComboBox *exampleComboBox, *grippersComboBox;
  TAdvStringGrid *StringGrid1, *inputsGrid, *outputsGrid;
  TButton *create_button, *ask_button;
};

extern Tform_eng_lots* form_eng_lots;

// Fills the window when the application folder does not exist yet.
void init_app_generator();
// The option file paths of the chosen example and gripper ("" when none).
std::string chosen_example_file();
std::string chosen_gripper_file();
// Reads choices, options and inputs/outputs again for the chosen files.
void reread_app_generator();
// The menu entry "Open": makes the window when needed and shows it.
int show_app_generator();
// "Create App" reads the grids and generates the application folder; on
// success or a failed expansion the program ends through this (exit code 0
// or 1). A refused run keeps the program running.
extern void (*app_generator_exit)(int code);
void create_app();
