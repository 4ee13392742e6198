// The generator window and "Create App".
#include "app/store/app_generator_window.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include <cstdlib>
#include <string>

#include "app/shell/basics.h"
#include "app/shell/dialog_forms.h"
#include "app/shell/dialogs.h"
#include "app/shell/message_boxes.h"
#include "app/shell/trace.h"
#include "app/store/app_expansion.h"
#include "app/store/app_generator.h"
#include "app/store/item_lookup.h"
#include "shared/folders.h"

// Lets the user pick an example and a gripper, shows their options, inputs and outputs in three
// grids, and expands the pick into the application folder. The free functions reach the controls
// through form_eng_lots, so it has to be set before they can do anything. A changed box or line
// count rereads the option files and rebuilds the grids concerned. Typed values stay in the grid
// cells until create_app copies them into the global lists, matching rows to entries by name, and
// then starts the expansion.
Tform_eng_lots* form_eng_lots = nullptr;
// create_app does nothing after calling this, so a replacement that returns simply leaves the
// program running.
void (*app_generator_exit)(int code) = exit;

namespace {

// Built anew on each call, so the result follows BASE_DIRECTORY when set_generator_folders changes
// it.
std::string examples_folder() { return std::string(BASE_DIRECTORY) + "/Examples"; }
std::string grippers_folder() { return std::string(BASE_DIRECTORY) + "/Robot-Options/Grippers"; }

// A text without a leading number gives 0: no per-line entries are then listed, and generate_app
// refuses the run.
int line_count() { return atoi(to_text(form_eng_lots->edit_line_num->Text.get())); }

void setup_grid(TAdvStringGrid* grid, const char* a, const char* b, const char* c) {
  grid->FixedCols = 1;
  grid->ColCount = 3;
  grid->RowCount = 1;
  // Three columns of 32 percent leave a small margin: a grid 1084 wide gets columns of 346.
  for (int col = 0; col < 3; ++col) grid->ColWidths[col] = int(grid->Width * 0.32);
  grid->Cells[0][0] = String(a);
  grid->Cells[1][0] = String(b);
  grid->Cells[2][0] = String(c);
}

template <typename T>
void fill_rows(TAdvStringGrid* grid, const std::vector<T>& list) {
  // One row more than the list, because row 0 holds the headings: entry i stands in row i + 1.
  // Column 2 is left for the user's value.
  grid->RowCount = int(list.size()) + 1;
  for (size_t i = 0; i < list.size(); ++i) {
    grid->Cells[0][int(i) + 1] = String(list[i].name.c_str());
    grid->Cells[1][int(i) + 1] = String(list[i].description.c_str());
  }
}

void fill_combo(TComboBox* box, const std::string& folder) {
  box->Items->Clear();
  DIR* dir = opendir(folder.c_str());
  // A folder that cannot be opened leaves the box empty, which show_app_generator takes as a
  // reason to fill it again later.
  if (!dir) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir))
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  closedir(dir);
  // readdir promises no order; sorting keeps the list, and the preselected first name, the same
  // from run to run.
  std::sort(names.begin(), names.end());
  for (const auto& n : names) box->Items->Add(String(n.c_str()));
  if (!names.empty()) box->ItemIndex = 0;
}

std::string chosen(TComboBox* box) { return to_text(box->Text()); }

// Also runs alone when only the line count changes, so values already typed into the options grid
// survive that change.
void reread_ios() {
  read_app_ios(chosen_example_file().c_str(), chosen_gripper_file().c_str(), line_count());
  setup_grid(form_eng_lots->inputsGrid, "Input Name", "Input Des.", "Input Num");
  setup_grid(form_eng_lots->outputsGrid, "Output Name", "Output Des.", "Output Num");
  fill_rows(form_eng_lots->inputsGrid, app_inputs);
  fill_rows(form_eng_lots->outputsGrid, app_outputs);
}

// The numbers typed into column 2 of an input/output grid.
void take_numbers(TAdvStringGrid* grid, std::vector<sApp_Io>& list) {
  // Starts below the headings. An empty or non-numeric cell gives the number 0.
  for (int row = 1; row < grid->RowCount; ++row)
    for (auto& io : list)
      if (io.name == to_text(grid->Cells[0][row])) io.number = atoi(to_text(grid->Cells[2][row]));
}

}  // namespace

std::string chosen_example_file() {
  std::string name = chosen(form_eng_lots->exampleComboBox);
  // With no name the path is empty; opening it fails, and the readers then skip that file.
  return name.empty() ? "" : examples_folder() + "/" + name + "/" + APP_OPTIONS_FILE;
}

std::string chosen_gripper_file() {
  std::string name = chosen(form_eng_lots->grippersComboBox);
  return name.empty() ? "" : grippers_folder() + "/" + name + "/" + APP_OPTIONS_FILE;
}

Tform_eng_lots::Tform_eng_lots(TComponent* AOwner) : TForm(AOwner) {
  // Set before FormCreate runs at the end of the constructor, because init_app_generator returns
  // at once while the pointer is null.
  form_eng_lots = this;
  Name = "form_eng_lots";
  Caption = "Global Options";
  FormStyle = fsStayOnTop;
  BorderIcons = biSystemMenu;
  SetBounds(0, 0, 1100, 735);
  dialog_control<TLabel>(this, "Label1", 8, 8, 120, 20, "Number Of");
  dialog_control<TLabel>(this, "Label2", 8, 30, 120, 20, "Lines");
  edit_line_num = dialog_control<TEdit>(this, "edit_line_num", 130, 20, 60, 24);
  edit_line_num->Text = String("1");
  dialog_control<TLabel>(this, "Label3", 210, 8, 200, 20, "chose example");
  exampleComboBox = dialog_control<TComboBox>(this, "exampleComboBox", 210, 30, 200, 24);
  dialog_control<TLabel>(this, "Label4", 430, 8, 200, 20, "chose gripper");
  grippersComboBox = dialog_control<TComboBox>(this, "grippersComboBox", 430, 30, 200, 24);
  dialog_control<TLabel>(this, "Label5", 8, 64, 280, 20, "Options Table");
  StringGrid1 = dialog_control<TAdvStringGrid>(this, "StringGrid1", 8, 86, 1084, 240);
  dialog_control<TLabel>(this, "Label6", 8, 334, 280, 20, "Inputs Table");
  inputsGrid = dialog_control<TAdvStringGrid>(this, "inputsGrid", 8, 356, 537, 320);
  dialog_control<TLabel>(this, "Label7", 555, 334, 280, 20, "Outputs Table");
  outputsGrid = dialog_control<TAdvStringGrid>(this, "outputsGrid", 555, 356, 537, 320);
  Button5 = dialog_control<TButton>(this, "Button5", 8, 690, 140, 32, "Create App");
  Button6 = dialog_control<TButton>(this, "Button6", 160, 690, 140, 32, "Ask For Info");
  for (TAdvStringGrid* grid : {StringGrid1, inputsGrid, outputsGrid}) grid->Editing = true;
  exampleComboBox->OnChange = [this](TObject* s) { ComboBoxChange(s); };
  grippersComboBox->OnChange = [this](TObject* s) { ComboBoxChange(s); };
  edit_line_num->OnChange = [this](TObject* s) { edit_line_numChange(s); };
  Button5->OnClick = [this](TObject* s) { Button5Click(s); };
  Button6->OnClick = [this](TObject* s) { Button6Click(s); };
  StringGrid1->OnGetEditorType = [this](TObject* s, int col, int row, TEditorType& editor) {
    StringGrid1GetEditorType(s, col, row, editor);
  };
  StringGrid1->OnComboDropDown = [this](TObject* s, int col, int row) {
    StringGrid1ComboDropDown(s, col, row);
  };
  // Has to stay last: it fills the boxes and grids created above.
  FormCreate(this);
}

void Tform_eng_lots::FormCreate(TObject*) { init_app_generator(); }

void Tform_eng_lots::ComboBoxChange(TObject*) {
  set_generator_folders();
  reread_app_generator();
}

void Tform_eng_lots::edit_line_numChange(TObject*) {
  set_generator_folders();
  reread_ios();
}

void Tform_eng_lots::StringGrid1GetEditorType(TObject*, int ACol, int ARow, TEditorType& AEditor) {
  // AEditor is a reference handed through from the grid; leaving it untouched keeps the grid's own
  // editor for all other cells.
  if (option_has_choice(ACol, ARow)) AEditor = edComboList;
}

void Tform_eng_lots::StringGrid1ComboDropDown(TObject*, int ACol, int ARow) {
  fill_option_choices(ACol, ARow);
}

void Tform_eng_lots::Button5Click(TObject*) { create_app(); }

void Tform_eng_lots::Button6Click(TObject*) {
  if (form_ask_for_info) form_ask_for_info->Show();
}

void set_generator_folders() {
  current_dir(WORKING_DIRECTORY);
  // Derived from the line above, so the order matters. The path is not resolved: /plant/run gives
  // /plant/run/.. as the base.
  format_text(BASE_DIRECTORY, TEXT_SIZE, "%s/..", WORKING_DIRECTORY);
}

bool option_has_choice(int column, int row) {
  if (!form_eng_lots || column != 2) return false;
  return option_has_choice(std::string(to_text(form_eng_lots->StringGrid1->Cells[0][row])));
}

void fill_option_choices(int, int row) {
  if (!form_eng_lots) return;
  TAdvStringGrid* grid = form_eng_lots->StringGrid1;
  // The grid's drop-down strings are refilled for each cell; without clearing, the values of the
  // cell opened before would remain.
  grid->ClearComboString();
  for (const auto& v : option_choice_values(to_text(grid->Cells[0][row])))
    grid->AddComboString(String(v.c_str()));
}

// The new list entries start with value and number 0, so anything create_app took over earlier is
// dropped.
void reread_app_generator() {
  const std::string example = chosen_example_file(), gripper = chosen_gripper_file();
  read_app_choices(example.c_str(), gripper.c_str());
  read_app_options(example.c_str(), gripper.c_str());
  setup_grid(form_eng_lots->StringGrid1, "Variable Name", "Variable Des.", "Variable Value");
  fill_rows(form_eng_lots->StringGrid1, app_options);
  reread_ios();
}

void init_app_generator() {
  struct stat st;
  // A successful stat means the application folder already exists, and the boxes and grids are
  // then left unfilled.
  if (!form_eng_lots || stat(APP_DIRECTORY, &st) == 0) return;
  fill_combo(form_eng_lots->exampleComboBox, examples_folder());
  fill_combo(form_eng_lots->grippersComboBox, grippers_folder());
  reread_app_generator();
}

int show_app_generator() {
  if (!form_eng_lots) Application->CreateForm(form_eng_lots);
  // Creating the form has already tried to fill it; an empty example box means that was skipped or
  // found nothing, so each showing tries again.
  if (form_eng_lots->exampleComboBox->Items->Count() == 0) init_app_generator();
  form_eng_lots->Show();
  return 0;
}

void create_app() {
  if (!form_eng_lots) return;
  TAdvStringGrid* grid = form_eng_lots->StringGrid1;
  for (auto& option : app_options)
    for (int row = 1; row < grid->RowCount; ++row) {
      if (option.name != to_text(grid->Cells[0][row])) continue;
      const std::string typed = to_text(grid->Cells[2][row]);
      // The number is only the starting point; a match in the option's choice replaces it below.
      // With On/Off, "On" first gives 0, then index 1 and the text "On". For an option whose type
      // names no choice, "12" stays 12 and value_text stays empty.
      option.value = atoi(typed.c_str());
      option.value_text.clear();
      if (const sApp_Choice* choice = find_app_choice(option.type))
        for (size_t i = 0; i < choice->values.size(); ++i)
          if (choice->values[i] == typed) option.value = int(i), option.value_text = typed;
    }
  take_numbers(form_eng_lots->outputsGrid, app_outputs);
  take_numbers(form_eng_lots->inputsGrid, app_inputs);
  const std::string example = chosen(form_eng_lots->exampleComboBox);
  const std::string gripper = chosen(form_eng_lots->grippersComboBox);
  // The names come from folder listings but can be typed in: neither may leave its folder.
  if (!is_safe_item_name(example.c_str()) || !is_safe_item_name(gripper.c_str())) {
    // Up to here only the lists have changed and nothing has been written, so the program can go
    // on with the window as it is.
    show_msg_timed("Not a valid example or gripper ", example.c_str(), gripper.c_str(), app_missing_file_seconds);
    return;
  }
  // The joined paths are temporaries that live until the end of this whole statement, so their
  // c_str() pointers hold for the entire call.
  const int result = generate_app((examples_folder() + "/" + example).c_str(), APP_DIRECTORY,
                                  (grippers_folder() + "/" + gripper).c_str(), line_count());
  if (result == APP_REFUSED) return;
  app_generator_exit(result == 0 ? 0 : 1);
}
