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
  TButton *Button5, *Button6;  // "Create App", "Ask For Info"

  void FormCreate(TObject* Sender);
  void ComboBoxChange(TObject* Sender);
  void edit_line_numChange(TObject* Sender);
  void StringGrid1GetEditorType(TObject* Sender, int ACol, int ARow, TEditorType& AEditor);
  void StringGrid1ComboDropDown(TObject* Sender, int ACol, int ARow);
  void Button5Click(TObject* Sender);
  void Button6Click(TObject* Sender);
};

extern Tform_eng_lots* form_eng_lots;

// Fills the window when the application folder does not exist yet.
void init_app_generator();
// The option file paths of the chosen example and gripper ("" when none).
std::string chosen_example_file();
std::string chosen_gripper_file();
// Reads choices, options and inputs/outputs again for the chosen files.
void reread_app_generator();
// The working folder is the current folder and the base folder above it, as
// the window's change handlers take them before deriving the option files.
void set_generator_folders();
// Whether the options grid's cell offers a list of choices: only column 2 of
// an option whose type names a choice.
bool option_has_choice(int column, int row);
// Fills the options grid's drop-down list for that cell.
void fill_option_choices(int column, int row);
// The menu entry "Open": makes the window when needed and shows it.
int show_app_generator();
// "Create App" reads the grids and generates the application folder; on
// success or a failed expansion the program ends through this (exit code 0
// or 1). A refused run keeps the program running.
extern void (*app_generator_exit)(int code);
// Also known as `create_application`.
void create_app();
