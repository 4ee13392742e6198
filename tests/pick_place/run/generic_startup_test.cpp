// The generic application's start-up, as the program starts it on a cell:
// the application type that starts it (trailing blanks allowed, letter case
// counting), the run screen as the first screen opened, the job list in the
// containers' ring order, the empty list that keeps its rows hidden, the
// navigation chart with the application's menu, and the choice among two
// names that differ in letter case.
#include <gtest/gtest.h>

#include "app/store/nav_chart.h"
#include "shared/lang_text.h"
#include "tests/pick_place/run/generic_cell.h"

namespace {

using namespace generic_test;

struct Startup_Case {
  const char* name;
  const char* type;
  std::optional<std::vector<std::pair<std::string, std::string>>> jobs;
  bool starts;
  std::vector<std::string> listed;  // sorted
};

class GenericStartup : public ::testing::TestWithParam<Startup_Case> {};

TEST_P(GenericStartup, OpensTheRunScreenWithTheContainersInRingOrder) {
  const Startup_Case& c = GetParam();
  Generic_Cell cell;
  cell.type = c.type;
  cell.jobs = c.jobs;
  start_generic_cell(cell);
  if (!c.starts) {
    EXPECT_EQ(now_tabs.count, 0) << "no application opened a screen";
    EXPECT_EQ(RunTab.tab_sheet, nullptr);
    return;
  }
  ASSERT_GE(now_tabs.count, 1);
  ASSERT_EQ(screens[now_tabs.entries[0]], &RunTab);
  EXPECT_EQ(front->Atabs->ActivePage(), RunTab.tab_sheet);
  ASSERT_NE(job_list(), nullptr);
  const std::vector<std::string> entries = job_entries();
  EXPECT_EQ(entries, ring_names());
  std::vector<std::string> sorted = entries;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, c.listed);
  EXPECT_EQ(job_list()->Text().utf8(), "***");
  EXPECT_FALSE(rows_shown()) << "no job is chosen yet";
  EXPECT_EQ(generic_status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Types, GenericStartup,
    ::testing::Values(
        Startup_Case{"Demo", "Generic_Robot_Interface", std::nullopt, true, {"Crate", "Insert"}},
        Startup_Case{"TrailingBlanks", "Generic_Robot_Interface  \t", {{{"Box", "Small"}, {"Tub", "Big"}}}, true,
                     {"Box", "Tub"}},
        Startup_Case{"OtherCase", "generic_robot_interface", std::nullopt, false, {}},
        Startup_Case{"NoContainers", "Generic_Robot_Interface", {{}}, true, {}}),
    [](const ::testing::TestParamInfo<Startup_Case>& info) { return std::string(info.param.name); });

TEST(GenericStartupMenu, TheChartShowsTheMenuWithTheContainersTwice) {
  start_generic_cell(Generic_Cell{});
  EXPECT_EQ(mlist_menu, generic_app_menu);
  EXPECT_EQ(num_in_mlist_menu, GENERIC_MENU_ENTRIES);
  build_nav_chart();
  ASSERT_NE(nav_chart(), nullptr);
  std::vector<TdxOcNode*> generics;
  for (TdxOcNode* n : nav_chart()->all_nodes())
    if (n->Data == GRP_GENERICS + 1) generics.push_back(n);
  ASSERT_EQ(generics.size(), 2u);
  // Each entry stands below the one before it, all within "Parts etc".
  const std::string heading = toto("Menu", "Parts etc").text;
  for (TdxOcNode* n : generics) {
    TdxOcNode* up = n->Parent();
    while (up && up->Data > 0) up = up->Parent();
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->Text.utf8(), heading);
  }
  EXPECT_EQ(generics[0]->Parent()->Text.utf8(), heading);
  for (int g : {GRP_ASSORTED_IOS, GRP_ASSORTED_LOCATIONS, GRP_GENERIC_ONE_PALL_GRAPHICS, GRP_TOOLS, GRP_FRAMES,
                GRP_LOCATIONS, GRP_PATHS, GRP_CONVEYORS, GRP_LIGHTINGS})
    EXPECT_NE(nav_chart_group_node(g), nullptr) << g;
}

TEST(GenericStartupChoice, OfTwoNamesDifferingInCaseEitherChoosesTheOlder) {
  Generic_Cell cell;
  cell.jobs = {{{"Crate", "Upper"}, {"crate", "Lower"}}};
  start_generic_cell(cell);
  const std::vector<std::string> ring = ring_names();
  ASSERT_EQ(ring.size(), 2u);
  EXPECT_EQ(job_entries(), ring) << "both names are listed";
  const sUser* older = static_cast<const sUser*>(position_in_buffer(&Any_Groups[GRP_GENERICS]->items, 0));
  const std::string older_title = older->param_slots[0].value;
  for (const std::string& name : ring) {
    std::memset(static_cast<void*>(&pp_job_item), 0, sizeof pp_job_item);
    choose_job(name);
    EXPECT_TRUE(rows_shown()) << name;
    EXPECT_STREQ(pp_job_item.Name, older->Name) << name;
    EXPECT_EQ(std::string(pp_job_item.param_slots[0].value), older_title) << name;
    EXPECT_STREQ(pp_part_item.Name, older->Name) << name;
    EXPECT_EQ(pp_job_item.params.data, static_cast<void*>(pp_job_item.param_slots)) << "the copy reads its own slots";
  }
}

}  // namespace
