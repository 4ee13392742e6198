// The containers and the generic front-panel layouts as the engineer meets
// them on the object tab, offscreen, on a copy of the demo installation with
// containers of its own: a save recalculates the shown container and loads
// the group again, the two group buttons arrange it, and a "Variable." cell
// of a layout table offers at most 100 variables. The tab with a container
// is saved as a picture under the build folder.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/pick_place/arrange_placement.h"
#include "app/pick_place/pp_graphics.h"
#include "app/pick_place/pp_start.h"
#include "app/shell/trace.h"
#include "app/store/group_callbacks.h"
#include "app/store/item_lookup.h"
#include "app/store/object_details.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "shared/ring_buffer.h"
#include "shared/store_item.h"
#include "shared/variables.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/store/item_text.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;
using store_test::Item_Text;

// Filled by the recording callback in order of arrival; the test clears it just before the save it
// observes.
std::vector<std::pair<long, std::string>> events;

// Stands in for the group's callback: notes the three codes of interest, then hands every call on
// and returns the real result, so the tab behaves as usual. Noting comes before the call, so
// events raised from inside it would follow their cause. A call without an item is noted with an
// empty name.
long recording_generics(const char* text, long code, sUser* item) {
  if (code == GUI_CALC || code == GUI_LOADED || code == GUI_GROUP_LOADED)
    events.emplace_back(code, item ? item->Name : "");
  return generics_Gui_FN(text, code, item);
}

// Only the name and the width vary. With "400" the container is 400 x 300 with a rim of 10, and
// takes parts of 100 x 50 without spacing.
Item_Text container(const char* name, const char* xx) {
  Item_Text t(name, "3.3484");
  t.field("Title:", name).field("Robot_Job:", "PICK").field("Sub_generic:", "").field("Base:", "Home");
  t.field("generic_XX:", xx).field("generic_YY:", "300").field("Part_XX:", "100");
  t.field("Part_YY:", "50").field("Part_Two_XX:", "0").field("Rim_Space:", "10");
  t.field("Space_XX:", "0").field("Space_YY:", "0").field("Avoid_Corners:", "0");
  return t;
}

// Binary mode keeps the line ends as stored, which the searches for "\n" rely on. A file that
// can't be opened gives an empty string.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole file and creates its folders when needed. It returns void because a fatal
// assertion can only be used in such a function.
void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

// The demo copy with two containers and a layout item of the generic group.
fs::path start_fixture_cell() {
  // The function passed here edits the demo's files on disk. Its assertion leaves only that
  // function, not the test that called it.
  return start_demo_cell(false, [](const fs::path& demo) {
    const fs::path app = demo / "APP_DATA" / "Applications" / "Demo_Pall";
    // The application set-up asks for rings of 1000 records.
    const fs::path application = demo / "APP_DATA" / "Applications" / "Demo_Pall.txt";
    // The line breaks on both sides make sure that a whole line with the value 0 is found. The 11
    // characters replaced are the two breaks and the 9 of "Extras: 0", so the new text has to
    // bring both breaks along.
    std::string text = read_text(application);
    const size_t extras = text.find("\nExtras: 0\n");
    ASSERT_NE(extras, std::string::npos);
    text.replace(extras, 11, "\nExtras: 1000\n");
    write_text(application, text);
    // The block after the fields is the container's place, which the test expects to find
    // unchanged after a save. Box has none.
    write_text(app / "generics" / "Crate.txt", container("Crate", "400").text() +
                                                   "-{L---\nX: 60.000\nY: 35.000\nZ: 0.000\nRZ: 0.000\n-}---\n");
    write_text(app / "generics" / "Box.txt", container("Box", "600").text());
    // One table row with an empty "Variable." cell, so that the choices of that cell and of its
    // neighbour "Units." can be asked for.
    Item_Text layout("Generic_Front", "3.3484");
    layout.field("Front_Graphical_Layout:", "Yes");
    layout.table("Infos:", {"Caption.", "Variable.", "Units."}, {{"Count", "", "pcs"}});
    write_text(app / "One_Pall_Graphics" / "Generic_Front.txt", layout.text());
  });
}

// Reduces the trace to the layout labels, in order and with repeats. The word is cut from the line
// itself up to the first blank, so a longer word that begins with a label shows as a difference.
std::vector<std::string> callback_labels() {
  std::vector<std::string> out;
  for (int i = 0; i < num_in_buffer(&ongo_lines); i++) {
    const std::string l = static_cast<sOngo_Line*>(position_in_buffer(&ongo_lines, i))->text;
    for (const char* label : {"NARROW", "MIDDLE", "WIDE", "OBKS"})
      if (l.rfind(label, 0) == 0) out.push_back(l.substr(0, l.find(' ')));
  }
  return out;
}

// Called before each click, so that the lines read afterwards come from that click and not from an
// earlier arrangement.
void trace_afresh() {
  if (Win_Ongo) Win_Ongo->Show();
  ongo_trace_on = 1;
  while (num_in_buffer(&ongo_lines) > 0) remove_last_from_buffer(&ongo_lines);
}

}  // namespace

TEST(ContainerTab, SavingRecalculatesAndReloadsAndTheButtonsArrange) {
  const fs::path root = start_fixture_cell();
  // The ring's capacity was settled when the program loaded, before the set-up.
  EXPECT_EQ(extras_capacity(), 1000);
  EXPECT_EQ(pp_cycle_ring.capacity, 300);
  sAny_Group* generics = Any_Groups[GRP_GENERICS];
  // Put in place before the group is opened, and replaced by the real callback at the end, since
  // the group table is global.
  generics->callback = recording_generics;
  open_group_in_tab(GRP_GENERICS);
  select_tree_item("Crate");
  EXPECT_EQ(object_tab_button("mt_Obj_But1")->Caption.get().utf8(), "Optimise:");
  EXPECT_EQ(object_tab_button("mt_Obj_But2")->Caption.get().utf8(), "Arrange:");

  // Drops whatever opening the group and selecting the container raised; only the save counts.
  events.clear();
  save_in_tab();
  // The recalculation, one load for each of the two containers and the end of the group. Checked
  // first because the lines below index the first and last event.
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events[0], (std::pair<long, std::string>{GUI_CALC, "Crate"}));
  std::vector<std::string> loaded;
  for (size_t i = 1; i + 1 < events.size(); i++) {
    EXPECT_EQ(events[i].first, GUI_LOADED);
    loaded.push_back(events[i].second);
  }
  // Sorted because the order in which the group's files are loaded isn't part of what is checked.
  std::sort(loaded.begin(), loaded.end());
  EXPECT_EQ(loaded, (std::vector<std::string>{"Box", "Crate"}));
  EXPECT_EQ(events.back().first, GUI_GROUP_LOADED);

  // The save kept the container's place.
  const std::string saved = read_text(root / "APP_DATA" / "Applications" / "Demo_Pall" / "generics" / "Crate.txt");
  EXPECT_NE(saved.find("\n-{L---\nX: 60.000\nY: 35.000\nZ: 0.000\nRZ: 0.000\n-}---\n"), std::string::npos) << saved;
  // The save loaded the group again, so the container is looked up by name and selected anew
  // before the buttons act on it.
  ASSERT_NE(get_item_by_name(GRP_GENERICS, "Crate"), nullptr);
  select_tree_item("Crate");
  // Both buttons are expected to trace the same seven labels, the three widths being run again
  // after "OBKS", and a single total.
  for (const char* button : {"mt_Obj_But1", "mt_Obj_But2"}) {
    trace_afresh();
    QTest::mouseClick(object_tab_button(button)->widget(), Qt::LeftButton);
    run_for(20);
    EXPECT_EQ(callback_labels(),
              (std::vector<std::string>{"NARROW", "MIDDLE", "WIDE", "OBKS", "NARROW", "MIDDLE", "WIDE"}))
        << button;
    int total = 0;
    for (int i = 0; i < num_in_buffer(&ongo_lines); i++)
      total += std::string(static_cast<sOngo_Line*>(position_in_buffer(&ongo_lines, i))->text).rfind("Total Things", 0) == 0;
    EXPECT_EQ(total, 1) << button;
  }
  grab_object_tab("pick_place_generics_tab");
  generics->callback = generics_Gui_FN;
  ongo_trace_on = 0;
}

// The stored "Yes" doesn't change the order of the choices: "No" is offered first.
TEST(ContainerTab, TheLayoutOffersNoThenYesAndAVariableCellAtMost100Variables) {
  start_fixture_cell();
  // One more than the limit, so a result of 100 shows the cut and not merely the number of
  // variables that exist.
  for (int i = 0; i < 101; i++) make_variable(("PP_Choice_" + std::to_string(i)).c_str(), 0, 0);
  open_group_in_tab(GRP_GENERIC_ONE_PALL_GRAPHICS);
  select_tree_item("Generic_Front");
  TAdvStringGrid* details = object_details_grid();
  const int layout_row = details_row(details, "Front_Graphical_Layout:");
  ASSERT_GT(layout_row, 0);
  EXPECT_EQ(cell_choices(details, layout_row, DETAILS_VALUE_COLUMN), (std::vector<std::string>{"No", "Yes"}));
  sObject_Grid* infos = table_page("Infos:");
  ASSERT_NE(infos, nullptr);
  // Row 1 is the table's only data row; column 1 is "Variable." and column 2 "Units.". The second
  // offers nothing, which shows that the choices belong to the variable column and not to the
  // whole table.
  const std::vector<std::string> choices = cell_choices(infos->grid, 1, 1);
  EXPECT_EQ(choices.size(), 100u);
  const std::vector<std::string> units = cell_choices(infos->grid, 1, 2);
  EXPECT_TRUE(units.empty());
  grab_object_tab("pick_place_generic_layout_tab");
}
