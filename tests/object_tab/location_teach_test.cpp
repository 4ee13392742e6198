// The "Teach" button of a location's "Location:" field on the started demo
// cell, pressed as an engineer presses it in the object tab: a location
// that the teach window cannot convert, or whose robot the application has
// not got, is refused on the message line and opens no window; one that it
// can opens the window on it.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/robot/robot_machines.h"
#include "app/robot/teach_window.h"
#include "app/shell/front.h"
#include "app/store/location_teach.h"
#include "app/store/object_details.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;

struct Teach_Case {
  const char* location;  // a copy of the demo's "Home" with one field changed
  const char* key;
  const char* value;
  const char* told;  // the message line; null: the window opens
};

const Teach_Case TEACH_CASES[] = {
    {"Teach_Gone_Frame", "Frame:", "Gone", "Teach Location Teach_Gone_Frame: its Frame: Gone does not resolve - not taught"},
    {"Teach_Gone_Tool", "Tool:", "Ghost", "Teach Location Teach_Gone_Tool: its Tool: Ghost does not resolve - not taught"},
    {"Teach_Stranger", "Robot:", "Stranger",
     "Teach Location Teach_Stranger: its Robot: Stranger is not a robot of this application - not taught"},
    {"Teach_Resolved", "Tool:", "Gripper_1", nullptr},
};

// The demo's "Home" as a location of that name, its field set to the value.
void write_location(const fs::path& demo, const Teach_Case& c) {
  const fs::path folder = demo / "APP_DATA" / "Applications" / "Demo_Pall" / "locations";
  std::ifstream in(folder / "Home.txt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The whole line of each key.
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"Name:", std::string(" ") + c.location},
                                   {c.key, c.value}}) {
    const size_t at = text.find("\n" + key + " ");
    ASSERT_NE(at, std::string::npos) << key;
    text.replace(at + 1, text.find('\n', at + 1) - at - 1, key + " " + value);
  }
  std::ofstream(folder / (std::string(c.location) + ".txt")) << text;
}

TEST(LocationTeach, ALocationTheTeachWindowCannotConvertIsRefusedOnTheMessageLine) {
  start_demo_cell(false, [](const fs::path& demo) {
    for (const Teach_Case& c : TEACH_CASES) write_location(demo, c);
  });
  open_group_in_tab(GRP_LOCATIONS);
  for (const Teach_Case& c : TEACH_CASES) {
    SCOPED_TRACE(c.location);
    if (form_tmik) form_tmik->Hide();
    teach_process_machine.dog.active = 0;
    str_set(teach_data.location_name, "Before", ITEM_TEXT_SIZE);
    front->msg1->Caption = String("");
    select_tree_item(c.location);
    TAdvStringGrid* details = object_details_grid();
    const int row = details_row(details, "Location:");
    ASSERT_GT(row, 0);
    const std::string location = details->Cell(DETAILS_VALUE_COLUMN, row).utf8();
    QTest::mouseClick(details->button_widget(DETAILS_BUTTON_COLUMN, row), Qt::LeftButton);
    if (c.told == nullptr) {
      EXPECT_TRUE(run_until([] { return form_tmik && form_tmik->Visible; }));
      EXPECT_STREQ(teach_data.location_name, c.location);
      EXPECT_TRUE(teach_data.tool.valid) << "taught at its tool";
      continue;
    }
    EXPECT_EQ(front->msg1->Caption.get().utf8(), c.told);
    EXPECT_EQ(teach_process_machine.dog.active, 0) << "the window is not opened";
    EXPECT_STREQ(teach_data.location_name, "Before");
    EXPECT_EQ(details->Cell(DETAILS_VALUE_COLUMN, row).utf8(), location);
  }
  if (form_tmik) form_tmik->Hide();
}

}  // namespace
