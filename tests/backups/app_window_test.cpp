// The generator window on the fixture examples: lists, drop-downs, "Create App".
#include <gtest/gtest.h>

#include "app/shell/trace.h"
#include "app/store/app_expansion.h"
#include "app/store/app_generator.h"
#include "app/store/app_generator_window.h"
#include "shared/folders.h"
#include "tests/backups/tree_support.h"
#include "tests/vcl/offscreen_app.h"

using namespace tree_test;

namespace {

// Drives the generator window without a user: SetUp copies the fixtures to a private base folder,
// opens a new window and redirects the program's exit to record_exit. The tests then edit combo
// boxes and grid cells, call the window's handlers directly and run create_app, judging the result
// by exit_code and the files under APP_DATA. The value -100 means that no exit was requested.
int exit_code = -100;
void record_exit(int code) { exit_code = code; }

class AppWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    app_missing_file_seconds = app_write_failure_seconds = 0.05;
    root = enter_fresh_folder();
    // Works on a copy because create_app writes APP_DATA inside the base folder.
    fs::copy(fs::path(TEST_FIXTURES) / "backups" / "generator", root / "base", fs::copy_options::recursive);
    snprintf(BASE_DIRECTORY, sizeof BASE_DIRECTORY, "%s", (root / "base").c_str());
    snprintf(APP_DIRECTORY, sizeof APP_DIRECTORY, "%s", (root / "base" / "APP_DATA").c_str());
    // The window's handlers take the base folder above the current folder.
    fs::create_directories(root / "base" / "bin");
    fs::current_path(root / "base" / "bin");
    app_generator_exit = record_exit;
    exit_code = -100;
    delete form_eng_lots;
    // Cleared so that the assertion below proves a new window was made; a stale pointer would pass
    // it too.
    form_eng_lots = nullptr;
    show_app_generator();
    ASSERT_NE(form_eng_lots, nullptr);
    w = form_eng_lots;
  }
  std::string cell(TStringGrid* g, int c, int r) { return to_text(g->Cells[c][r]); }
  // Row 0 holds the headings, so the search starts at 1. It returns -1 for an unknown name, and
  // the callers use the result as a row index unchecked.
  int row_of(TStringGrid* g, const std::string& name) {
    for (int r = 1; r < g->RowCount; ++r)
      if (cell(g, 0, r) == name) return r;
    return -1;
  }
  fs::path root;
  Tform_eng_lots* w = nullptr;
};

}  // namespace

TEST_F(AppWindowTest, ListsExamplesGrippersAndTheirOptions) {
  EXPECT_EQ(w->Caption.get().utf8(), "Global Options");
  EXPECT_EQ(to_text(w->exampleComboBox->Text()), std::string("Demo"));
  EXPECT_EQ(to_text(w->grippersComboBox->Text()), std::string("Fingers"));
  EXPECT_EQ(cell(w->StringGrid1, 2, 0), "Variable Value");
  // One heading row plus the four options.
  EXPECT_EQ(w->StringGrid1->RowCount, 5);
  EXPECT_EQ(cell(w->outputsGrid, 0, 2), "Clamp[0]");

  TEditorType editor = edNormal;
  w->StringGrid1->OnGetEditorType(nullptr, 2, row_of(w->StringGrid1, "Fingers"), editor);
  EXPECT_EQ(editor, edComboList);
  w->StringGrid1->OnComboDropDown(nullptr, 2, row_of(w->StringGrid1, "Fingers"));
  EXPECT_EQ(w->StringGrid1->combo_items().size(), 2u);
  // The handler reports through this reference, so it is reset; otherwise the edComboList from
  // "Fingers" would still be there for "Layers".
  editor = edNormal;
  w->StringGrid1->OnGetEditorType(nullptr, 2, row_of(w->StringGrid1, "Layers"), editor);
  EXPECT_EQ(editor, edNormal);

  w->edit_line_num->Text = String("3");
  if (w->edit_line_num->OnChange) w->edit_line_num->OnChange(nullptr);
  // Heading, Lamp and Clamp[0] to Clamp[2] make 5 rows, which puts Clamp[2] in row 4.
  EXPECT_EQ(w->outputsGrid->RowCount, 5);
  EXPECT_EQ(cell(w->outputsGrid, 0, 4), "Clamp[2]");
}

TEST_F(AppWindowTest, CreateAppTakesTheGridsAndEndsTheProgram) {
  w->edit_line_num->Text = String("2");
  // The line count is applied before the cells are filled, since its handler changes the rows of
  // outputsGrid; row_of then finds the rows as they stand afterwards.
  if (w->edit_line_num->OnChange) w->edit_line_num->OnChange(nullptr);
  w->StringGrid1->Cells[2][row_of(w->StringGrid1, "Vision")] = String("Yes");
  w->outputsGrid->Cells[2][row_of(w->outputsGrid, "Clamp[0]")] = String("12");
  create_app();
  EXPECT_EQ(exit_code, 0);
  const fs::path app = root / "base" / "APP_DATA";
  EXPECT_EQ(read_file(app / "camera.txt"), "with vision\n");
  // The 12 typed for Clamp[0] reaches the job through the grid, and there is one L entry for each
  // of the two lines.
  EXPECT_EQ(read_file(app / "Robot/Jobs/GRIP.JBI"), "SET 12\nL1 45\nL2 65\nEND\n");
  EXPECT_TRUE(fs::exists(app / "Robot/Jobs/-LINE-2.JBI"));
  EXPECT_FALSE(fs::exists(app / "Robot/Jobs/-LINE-3.JBI"));
}

TEST_F(AppWindowTest, NamesThatLeaveTheirFolderAreRefused) {
  // The second name leads back to an example that exists, so the refusal depends on the form of
  // the name and not on a missing folder. exit_code is not reset between rounds, so an exit in one
  // would also show in the next.
  for (const char* name : {"..", "../Examples/Demo", ""}) {
    SCOPED_TRACE(name);
    w->exampleComboBox->SetText(String(name));
    create_app();
    EXPECT_EQ(exit_code, -100);  // refused: the program keeps running
    EXPECT_FALSE(fs::exists(root / "base" / "APP_DATA"));
  }
}
