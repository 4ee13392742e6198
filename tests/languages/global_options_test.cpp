// The "Global Options" window offscreen on a base folder of example and
// gripper templates: the window, its handlers and the drop-down editor of
// the options grid opened as the engineer opens it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QComboBox>
#include <QTableWidget>
#include <filesystem>
#include <string>

#include "app/shell/dialog_forms.h"
#include "app/shell/trace.h"
#include "app/store/app_generator_window.h"
#include "app/store/item_lookup.h"
#include "shared/folders.h"
#include "shared/text_utils.h"
#include "tests/vcl/offscreen_app.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a new fixture object and with it a temporary folder of its own. The windows and
// folder names are globals that live on between tests, so SetUp has to put them back to a known
// state.
class GlobalOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    // Made once and then kept for the later tests, unlike the options window, which is built anew
    // in each.
    if (!form_ask_for_info) new Tform_ask_for_info(Application);
    root = fs::path(dir.path().toStdString());
    fs::copy(fs::path(TEST_FIXTURES) / "backups" / "generator", root / "base",
             fs::copy_options::recursive);
    // The bin folder has to exist before the change into it. The base folder is then named as
    // "bin/..", the same form the window's handler produces later.
    fs::create_directories(root / "base" / "bin");
    ASSERT_EQ(chdir((root / "base" / "bin").c_str()), 0);
    str_set(WORKING_DIRECTORY, (root / "base" / "bin").c_str(), TEXT_SIZE);
    format_text(BASE_DIRECTORY, TEXT_SIZE, "%s/..", WORKING_DIRECTORY);
    format_text(APP_DIRECTORY, TEXT_SIZE, "%s/APP_DATA", BASE_DIRECTORY);
    // A window left by the previous test would still show that test's folder. The pointer is
    // cleared because delete leaves it dangling; deleting null on the first run does nothing.
    delete form_eng_lots;
    form_eng_lots = nullptr;
  }
  std::string cell(TStringGrid* g, int c, int r) { return to_text(g->Cells[c][r]); }
  // The search starts below the heading row, so a found row is at least 1 and the callers can test
  // for more than 0; -1 means the name is absent.
  int row_of(TStringGrid* g, const std::string& name) {
    for (int r = 1; r < g->RowCount; ++r)
      if (cell(g, 0, r) == name) return r;
    return -1;
  }
  QTemporaryDir dir;
  fs::path root;
};

}  // namespace

TEST_F(GlobalOptions, WindowHasItsSizeFrameAndControls) {
  Application->CreateForm(form_eng_lots);
  Tform_eng_lots* w = form_eng_lots;
  EXPECT_EQ(w->Caption.get().utf8(), "Global Options");
  EXPECT_EQ(w->Width, 1100);
  EXPECT_EQ(w->Height, 735);
  EXPECT_EQ(w->BorderIcons, biSystemMenu);
  EXPECT_EQ(w->FormStyle, fsStayOnTop);
  EXPECT_EQ(w->Button5->Caption.get().utf8(), "Create App");
  EXPECT_EQ(w->Button6->Caption.get().utf8(), "Ask For Info");
  EXPECT_EQ(to_text(w->edit_line_num->Text), std::string("1"));
  EXPECT_FALSE(w->Visible) << "created with the other windows, shown only when needed";
  // Hidden first, so that its being visible afterwards can only come from the click. It is hidden
  // again at the end because the window outlives this test.
  form_ask_for_info->Visible = false;
  QTest::mouseClick(w->Button6->widget(), Qt::LeftButton);
  EXPECT_TRUE(form_ask_for_info->Visible);
  form_ask_for_info->Visible = false;
}

TEST_F(GlobalOptions, WithTheApplicationFolderPresentTheChoicesStayEmpty) {
  // The folder has to be there before the window is created, as the lists are examined straight
  // after creation.
  fs::create_directories(root / "base" / "APP_DATA");
  Application->CreateForm(form_eng_lots);
  EXPECT_EQ(form_eng_lots->exampleComboBox->Items->Count(), 0);
  EXPECT_EQ(form_eng_lots->grippersComboBox->Items->Count(), 0);
  EXPECT_EQ(to_text(form_eng_lots->exampleComboBox->Text()), std::string(""));
}

TEST_F(GlobalOptions, LineCountReloadsOnlyTheInputsAndOutputs) {
  Application->CreateForm(form_eng_lots);
  Tform_eng_lots* w = form_eng_lots;
  const int speed = row_of(w->StringGrid1, "Speed");
  ASSERT_GT(speed, 0);
  // This edit serves as a marker: it is lost if the options are read again, so it tells a partial
  // reload from a full one.
  w->StringGrid1->Cells[2][speed] = String("Fast");
  // The handler takes the folders from the current folder again.
  str_set(BASE_DIRECTORY, "/nowhere", TEXT_SIZE);
  // The key is added behind the "1" already in the field, giving 12. Items are numbered from 0, so
  // the last output row is expected to be Clamp[11].
  QTest::keyClicks(w->edit_line_num->widget(), "2");  // "12"
  EXPECT_EQ(std::string(BASE_DIRECTORY), (root / "base" / "bin").string() + "/..");
  EXPECT_EQ(cell(w->StringGrid1, 2, speed), "Fast") << "the options keep their edits";
  EXPECT_EQ(row_of(w->outputsGrid, "Clamp[11]"), w->outputsGrid->RowCount - 1);
  // The change handler is also called by hand, as a choice made from code need not raise it; the
  // guard covers a box with no handler assigned.
  w->grippersComboBox->ItemIndex = 0;
  if (w->grippersComboBox->OnChange) w->grippersComboBox->OnChange(w->grippersComboBox);
  EXPECT_EQ(cell(w->StringGrid1, 2, speed), "") << "a new choice reads the options again";
}

TEST_F(GlobalOptions, ChoiceCellsOpenADropDownOfTheirValues) {
  Application->CreateForm(form_eng_lots);
  Tform_eng_lots* w = form_eng_lots;
  // The grid has to be on screen before a cell can be edited, so the test waits for the widget
  // itself and not just the property.
  w->Visible = true;
  ASSERT_TRUE(run_until([w] { return w->widget()->isVisible(); }));
  auto* table = static_cast<QTableWidget*>(w->StringGrid1->widget());
  struct Case {
    const char* option;
    int column;
    std::vector<std::string> values;  // empty: a plain editor
  };
  // Fingers appears with both columns to show that the drop-down depends on the column as well as
  // the row; Layers shows an option without fixed values.
  const Case cases[] = {{"Fingers", 2, {"2", "3"}},
                        {"Speed", 2, {"Slow", "Fast"}},
                        {"Vision", 2, {"No", "Yes"}},
                        {"Layers", 2, {}},
                        {"Fingers", 1, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " column " + std::to_string(c.column));
    const int row = row_of(w->StringGrid1, c.option);
    ASSERT_GT(row, 0);
    EXPECT_EQ(option_has_choice(c.column, row), !c.values.empty());
    QModelIndex index = table->model()->index(row, c.column);
    table->setCurrentIndex(index);
    table->edit(index);
    QWidget* editor = table->indexWidget(index);
    ASSERT_NE(editor, nullptr);
    auto* combo = qobject_cast<QComboBox*>(editor);
    // The editor must be a combo box exactly when values are expected. A plain editor ends the
    // comparison here, since it has no list to read.
    ASSERT_EQ(combo != nullptr, !c.values.empty());
    if (combo) {
      std::vector<std::string> values;
      for (int i = 0; i < combo->count(); ++i) values.push_back(combo->itemText(i).toStdString());
      EXPECT_EQ(values, c.values);
    }
    // The editor is closed and the current cell moved away, and the events this raises get time to
    // run, so that the next case opens an editor of its own.
    table->closePersistentEditor(table->item(row, c.column));
    table->setCurrentIndex(table->model()->index(0, 0));
    run_for(20);
  }
}
