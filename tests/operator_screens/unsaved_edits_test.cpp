// Leaving an object whose edits are not saved asks whether to save them:
// another tree node, a reference or another page of the main window.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTabWidget>
#include <fstream>
#include <sstream>
#include <string>

#include "app/shell/front.h"
#include "app/shell/trace.h"
#include "app/store/object_details.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "shared/ring_buffer.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;

std::string file_text(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int questions_asked() {
  int n = 0;
  for (int i = 0; i < num_in_buffer(&ongo_lines); i++)
    if (std::string(static_cast<const sOngo_Line*>(position_in_buffer(&ongo_lines, i))->text)
            .find("Unsaved Edits") != std::string::npos)
      n++;
  return n;
}

// Another page chosen as the engineer does, on the tab bar.
void click_page(int index) {
  static_cast<QTabWidget*>(front->Atabs->widget())->tabBar()->setCurrentIndex(index);
  run_for(50);
}

void edit_port(const char* item, const char* port) {
  select_tree_item(item);
  TAdvStringGrid* grid = object_details_grid();
  const int row = details_row(grid, "Ethernet_Port:");
  ASSERT_GT(row, 0);
  type_into_cell(grid, row, DETAILS_VALUE_COLUMN, port);
  ASSERT_EQ(object_edits_unsaved, 1);
}

TEST(UnsavedEdits, LeavingAnEditedObjectAsksWhetherToSave) {
  const fs::path root = start_demo_cell();
  const fs::path links = root / "APP_DATA" / "Applications" / "Demo_Pall" / "Ethernets";
  open_group_from_chart(GRP_ETHERNET);
  const int asked = questions_asked();

  // Another tree node: answered yes, the edit is saved.
  edit_port("Plant_Server", "10041");
  answer_next_box(QMessageBox::Yes);
  select_tree_item("Robot_1_Link");
  EXPECT_EQ(questions_asked(), asked + 1);
  EXPECT_NE(file_text(links / "Plant_Server.txt").find("Ethernet_Port: 10041"), std::string::npos);
  EXPECT_STREQ(current_object_item()->Name, "Robot_1_Link");

  // Another page: answered no, the file stays as it was and nothing more
  // is asked when the engineer comes back.
  const std::string before = file_text(links / "Robot_1_Link.txt");
  edit_port("Robot_1_Link", "10099");
  answer_next_box(QMessageBox::No);
  click_page(0);
  EXPECT_EQ(questions_asked(), asked + 2);
  EXPECT_EQ(file_text(links / "Robot_1_Link.txt"), before);
  click_page(object_tab_page()->PageIndex());
  EXPECT_EQ(questions_asked(), asked + 2);

  // Without edits nothing is asked.
  select_tree_item("Plant_Server");
  EXPECT_EQ(questions_asked(), asked + 2);
}

}  // namespace
