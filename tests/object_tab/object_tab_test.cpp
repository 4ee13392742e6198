// The object tab offscreen on a copy of the demo installation: an engineer
// opens a group, selects an item, edits a text, an option, an integer and
// a table cell in the tab's grids, saves, and the item file holds exactly
// the new values.
#include "app/store/object_tab.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QApplication>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/front.h"
#include "app/program/program.h"
#include "app/program/start_up.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/object_details.h"
#include "app/store/object_grid.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "app/store/users.h"
#include "shared/item_file.h"
#include "shared/text_utils.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"

namespace fs = std::filesystem;
using namespace object_tab_test;

namespace {

std::vector<std::string> file_lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of an item file that are the item's own: without the lines that
// say who saved it with which version.
std::vector<std::string> content_lines(const fs::path& p) {
  std::vector<std::string> out;
  for (const std::string& line : file_lines(p))
    if (line.rfind("Setup_Version:", 0) != 0 && line.rfind("Setup_By:", 0) != 0) out.push_back(line);
  return out;
}

class ObjectTabOnDemo : public ::testing::Test {
 protected:
  fs::path root;
  void SetUp() override { root = start_demo_cell(); }
};

TEST_F(ObjectTabOnDemo, EditedFieldsAndTableCellAreSavedExactlyAndReloadTheSame) {
  const fs::path file = root / "APP_DATA" / "Applications" / "Demo_Pall.txt";
  std::vector<std::string> expected = content_lines(file);
  ASSERT_FALSE(expected.empty());

  open_group_from_chart(GRP_APPLICATIONS);
  TcxTreeList* tree = object_tree();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(object_tab_page()->Caption.get().utf8(), "Applications");
  EXPECT_TRUE(visible("mt_Obj_Back"));
  EXPECT_TRUE(visible("mt_Obj_New"));
  for (const char* tag : {"mt_Obj_Save", "mt_Obj_Del", "mt_Obj_Copy", "mt_Obj_Rename"})
    EXPECT_FALSE(visible(tag)) << tag << " is hidden while no item is selected";

  select_tree_item("Demo_Pall");
  ASSERT_NE(current_object_item(), nullptr);
  EXPECT_STREQ(current_object_item()->Name, "Demo_Pall");
  EXPECT_TRUE(visible("mt_Obj_Save"));
  EXPECT_EQ(save_colour(), 0x8000);

  TAdvStringGrid* details = object_details_grid();
  const int installation = details_row(details, "Installation:");
  const int type = details_row(details, "Type_App:");
  const int times = details_row(details, "Monitor_Times:");
  ASSERT_GT(installation, 0);
  ASSERT_GT(type, 0);
  ASSERT_GT(times, 0);

  type_into_cell(details, installation, 2, "/srv/cell");
  EXPECT_EQ(save_colour(), 0xFF) << "an edit turns the save button red";
  choose_in_cell(details, type, 2, "Generic_Robot_Interface");
  // The integer editor takes digits only.
  type_into_cell(details, times, 2, "1x27");

  sObject_Grid* areas = table_page("Areas:");
  ASSERT_NE(areas, nullptr);
  ASSERT_NE(areas->grid, nullptr);
  EXPECT_EQ(areas->grid->Cells[0][1].operator String().utf8(), "Cell");
  type_into_cell(areas->grid, 1, 0, "Hall A");
  type_into_cell(areas->grid, 2, 0, "Annex");

  grab_object_tab("object_tab_demo_edit");
  save_in_tab();
  EXPECT_EQ(save_colour(), 0x8000) << "green again once saved";

  for (std::string& line : expected) {
    if (line.rfind("Installation:", 0) == 0) line = "Installation: /srv/cell";
    if (line.rfind("Type_App:", 0) == 0) line = "Type_App: Generic_Robot_Interface";
    if (line.rfind("Monitor_Times:", 0) == 0) line = "Monitor_Times: 127";
    if (line.rfind("Cell | Area_1", 0) == 0) line = "Hall A | Area_1 | Robot_1 |  |  | ";
  }
  auto rows_end = std::find(expected.begin(), expected.end(), "Hall A | Area_1 | Robot_1 |  |  | ");
  ASSERT_NE(rows_end, expected.end());
  expected.insert(rows_end + 1, "Annex |  |  |  |  | ");
  EXPECT_EQ(content_lines(file), expected);

  // The reloaded group gives the same item, and the tab shows it again.
  sUser* reloaded = get_item_by_name(GRP_APPLICATIONS, "Demo_Pall");
  ASSERT_NE(reloaded, nullptr);
  EXPECT_STREQ(get_item_field_value(reloaded, "Installation:", 0), "/srv/cell");
  EXPECT_STREQ(get_item_field_value(reloaded, "Type_App:", 0), "Generic_Robot_Interface");
  EXPECT_STREQ(get_item_field_value(reloaded, "Monitor_Times:", 0), "127");
  select_tree_item("Demo_Pall");
  EXPECT_EQ(details->Cells[2][installation].operator String().utf8(), "/srv/cell");
  EXPECT_EQ(table_page("Areas:")->grid->Cells[0][2].operator String().utf8(), "Annex");
  // Saving again without a change writes the same file.
  std::vector<std::string> saved = content_lines(file);
  save_in_tab();
  EXPECT_EQ(content_lines(file), saved);

  select_tree_item("Demo_Pall");
  const std::string png = grab_object_tab("object_tab_demo_item");
  EXPECT_TRUE(fs::exists(png)) << png;
  std::cout << "object tab picture: " << png << "\n";
}

// A user's code is not shown in the tab: the cell holds a mask, the editor
// shows dots, a save without a new code keeps the stored hash, and a typed
// code is written as a hash only.
TEST_F(ObjectTabOnDemo, AUsersCodeIsNeverShownAndATypedCodeIsSavedHashed) {
  const fs::path file = root / "APP_DATA" / "Users" / "Operator.txt";
  const std::vector<std::string> before = content_lines(file);
  open_group_in_tab(GRP_OPERATORS);
  select_tree_item("Operator");
  TAdvStringGrid* details = object_details_grid();
  const int code = details_row(details, "Code:");
  ASSERT_GT(code, 0);
  EXPECT_EQ(details->Cells[2][code].operator String().utf8(), "********");
  for (int r = 0; r < details->RowCount; ++r)
    for (int c = 0; c < details->ColCount; ++c)
      EXPECT_EQ(details->Cells[c][r].operator String().utf8().find("$argon2id$"), std::string::npos)
          << "row " << r << " column " << c;
  auto* line = qobject_cast<QLineEdit*>(open_cell_editor(details, code, 2));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->echoMode(), QLineEdit::Password);
  QTest::keyClick(line, Qt::Key_Escape);
  run_for(20);

  save_in_tab();
  EXPECT_EQ(content_lines(file), before) << "the stored code stays";

  select_tree_item("Operator");
  type_into_cell(details, details_row(details, "Code:"), 2, "97531");
  save_in_tab();
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("97531"), std::string::npos);
  EXPECT_NE(text.find("Code: $argon2id$"), std::string::npos);
  sUser* user = get_item_by_name(GRP_OPERATORS, "Operator");
  ASSERT_NE(user, nullptr);
  EXPECT_TRUE(user_code_matches(user, "97531"));
  EXPECT_FALSE(user_code_matches(user, "1111"));
}

}  // namespace

namespace {

// The details grid opens each object at its first field with the headings
// in view, wherever the previous object was scrolled to.
TEST_F(ObjectTabOnDemo, EachObjectOpensAtItsFirstField) {
  open_group_from_chart(GRP_PALLETTE);
  select_tree_item("Cartons_Paper");
  auto* grid = static_cast<QTableWidget*>(object_details_grid()->widget());
  ASSERT_GT(grid->verticalScrollBar()->maximum(), 0) << "a pattern has more fields than the grid shows";
  grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
  run_for(20);
  select_tree_item("Cartons_Plain");
  run_for(20);
  EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
  EXPECT_EQ(grid->rowAt(0), 0) << "the headings' row is the first one shown";
}

// A product's pallet kind is a numbered choice: the details editor offers
// the numbered list, and the choice is stored as "<number>, <text>" as the
// demo's products hold it (the product's pallet is read by its number). A
// dialog that opens on the way is closed and named, so the case ends.
TEST_F(ObjectTabOnDemo, ANumberedChoiceIsStoredWithItsNumber) {
  std::vector<std::string> dialogs;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      dialogs.push_back(modal->windowTitle().toStdString());
      modal->close();
    }
  });
  closer.start(50);
  const fs::path file = root / "APP_DATA" / "Applications" / "Demo_Pall" / "Products" / "Cartons_White.txt";
  open_group_in_tab(GRP_PRODUCT);
  select_tree_item("Cartons_White");
  TAdvStringGrid* details = object_details_grid();
  const int list = details_row(details, "List:");
  const int title = details_row(details, "Title:");
  ASSERT_GT(list, 0);
  ASSERT_GT(title, 0);
  EXPECT_EQ(details->Cells[2][list].operator String().utf8(), "0, Pallet");
  EXPECT_EQ(cell_choices(details, list, 2), (std::vector<std::string>{"0, Pallet", "1, Conditional_Pallet"}));
  choose_in_cell(details, list, 2, "0, Pallet");
  type_into_cell(details, title, 2, "White cartons, edited");
  save_in_tab();
  EXPECT_EQ(dialogs, std::vector<std::string>{}) << "no dialog on the way";
  const std::vector<std::string> saved = content_lines(file);
  EXPECT_NE(std::find(saved.begin(), saved.end(), "List: 0, Pallet"), saved.end());
  EXPECT_NE(std::find(saved.begin(), saved.end(), "Title: White cartons, edited"), saved.end());
  sUser* reloaded = get_item_by_name(GRP_PRODUCT, "Cartons_White");
  ASSERT_NE(reloaded, nullptr);
  EXPECT_STREQ(get_item_field_value(reloaded, "List:", 0), "0, Pallet");
}

// A store copied from a Windows PC may spell an item file "Cartons_White.TXT",
// or its name with two blanks where the writer writes one: the save writes
// that file, and the product the tab shows after the save holds the edit; no
// second file of the product appears beside it.
TEST(ObjectTabOnDemoStore, AnItemReadFromAnUpperCaseFileIsSavedIntoThatFile) {
  struct Case {
    const char* file;  // the product's file, renamed so before the start
    const char* name;  // the name the tab shows
  };
  for (const Case& c : {Case{"Cartons_White.TXT", "Cartons_White"}, Case{"Cartons  White.TXT", "Cartons  White"}}) {
    SCOPED_TRACE(c.file);
    const fs::path root = start_demo_cell(false, [&](const fs::path& demo) {
      const fs::path products = demo / "APP_DATA" / "Applications" / "Demo_Pall" / "Products";
      fs::rename(products / "Cartons_White.txt", products / c.file);
    });
    const fs::path products = root / "APP_DATA" / "Applications" / "Demo_Pall" / "Products";
    const auto files = [&] {
      std::set<std::string> names;
      for (const auto& entry : fs::directory_iterator(products)) names.insert(entry.path().filename());
      return names;
    };
    const std::set<std::string> before = files();
    open_group_in_tab(GRP_PRODUCT);
    select_tree_item(c.name);
    TAdvStringGrid* details = object_details_grid();
    const int title = details_row(details, "Title:");
    ASSERT_GT(title, 0);
    type_into_cell(details, title, 2, "White cartons, edited");
    save_in_tab();
    EXPECT_EQ(files(), before) << "no second file of the product";
    const std::vector<std::string> saved = content_lines(products / c.file);
    EXPECT_NE(std::find(saved.begin(), saved.end(), "Title: White cartons, edited"), saved.end());
    select_tree_item(c.name);
    EXPECT_EQ(details->Cells[2][title].operator String().utf8(), "White cartons, edited");
  }
}

}  // namespace
