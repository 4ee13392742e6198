// The navigation tab in a real main window on the offscreen platform: built
// once on its first showing from the fixed menu tables and the
// application's table, with the group callbacks deciding which boxes
// stand; sized to the chart; with icons from the icons folder beside the
// working folder; shown and hidden afterwards. Also the text buttons of the
// button editors. The tab is built once a main window, so each case makes a
// main window of its own.
#include "app/store/nav_chart.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/screens/charts.h"
#include "app/shell/front.h"
#include "app/store/operator_change.h"
#include "app/store/auths.h"
#include "app/store/item_lookup.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "shared/folders.h"
#include "shared/lang_text.h"
#include "tests/vcl/main_window.h"
#include "tests/vcl/offscreen_app.h"
#include "tests/run_folder.h"

namespace {

namespace fs = std::filesystem;

// What each group answers to the menu query, and the queries asked.
std::map<int, long> answers;
// The order and number of entries matter: cases compare the size before and after a call to show
// whether the groups were asked again.
std::vector<std::pair<std::string, long>> queries;

// Stands in for the callback of every group during a case. The text passed in is the group's name,
// which is looked up to find its number and its prepared answer. A group without one gets 0 from
// the map, which lets its box stand; any other answer declines it.
long recording_callback(const char* text, long code, sUser* item) {
  if (code != GUI_MENU_QUERY) return 0;
  EXPECT_EQ(item, nullptr);
  queries.push_back({text ? text : "", code});
  for (int g = 0; g < NUM_STORE_GROUPS; ++g)
    if (Any_Groups[g] && text && std::string(Any_Groups[g]->name) == text) return answers[g];
  return 0;
}

sScreen_Panel no_panels[1] = {};
sScreen front_page = {"FrontTab", no_panels, 0, 100, nullptr, "", nullptr};
sScreen other_page = {"OtherTab", no_panels, 0, 100, nullptr, "", nullptr};

// A small application table: a category, a group shown twice, and one more
// category.
sLayered_Menu app_table[] = {
    {0, 0, "Parts etc"}, {1, 56, nullptr}, {1, 15, nullptr}, {1, 16, nullptr}, {1, 56, nullptr},
    {0, 0, "App Related"}, {1, 57, nullptr},
};

// The callbacks, the application menu and the working folder belong to the whole process, so SetUp
// replaces them and TearDown puts callbacks and folder back. The case runs from its own bin folder
// with icons as a sibling, the layout in which the icons are looked up.
class NavChart : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    start_folder = fs::current_path();
    root = run_folder() / "charts" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    fs::create_directories(root / "icons");
    fs::current_path(root / "bin");
    // The tab is built once a main window: each case has a window of its own.
    new_main_window();
    // These two pages take indexes 0 and 1, so the navigation tab, once built, becomes page 2.
    add_screen(&front_page);
    add_screen(&other_page);
    for (int g = 0; g < NUM_STORE_GROUPS; ++g)
      if (Any_Groups[g]) {
        saved[g] = Any_Groups[g]->callback;
        Any_Groups[g]->callback = recording_callback;
      }
    answers.clear();
    queries.clear();
    // Removes an application table set by an earlier case; without this the number of categories
    // would depend on the order of the cases.
    set_layered_engineering_menu(nullptr, 0);
  }
  void TearDown() override {
    for (auto& [g, fn] : saved) Any_Groups[g]->callback = fn;
    // The folder is empty if SetUp stopped before storing it, and changing to an empty path would
    // throw.
    if (!start_folder.empty()) fs::current_path(start_folder);
  }

  // The boxes of a chain, the category's first.
  static std::vector<TdxOcNode*> chain(TdxOcNode* category) {
    // The groups of a category hang below each other, each box having at most one child, so
    // following the first child visits the whole chain. A box's Data is 0 for a category and the
    // group number plus one for a group.
    std::vector<TdxOcNode*> out;
    for (TdxOcNode* n = category; n; n = n->Count() ? n->Items(0) : nullptr) out.push_back(n);
    return out;
  }
  static std::vector<intptr_t> data_of(const std::vector<TdxOcNode*>& nodes) {
    std::vector<intptr_t> out;
    for (TdxOcNode* n : nodes) out.push_back(n->Data);
    return out;
  }
  void write_icon(const char* name, Qt::GlobalColor colour) {
    QImage image(47, 29, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString((root / "icons" / name).string() + ".bmp"), "BMP"));
  }

  fs::path start_folder, root;
  std::map<int, Group_Gui_FN> saved;
};

TEST_F(NavChart, BuiltOnceOnFirstShowingWhileThePageInFrontStaysInFront) {
  front->Atabs->ActivePageIndex = 1;
  // Index 0 means not built yet, a positive index is the built tab, and a negative one is a failed
  // attempt that is not repeated.
  ASSERT_EQ(org_tab_index, 0);
  EXPECT_EQ(nav_chart(), nullptr);
  show_org_tab(0);
  EXPECT_EQ(org_tab_index, 0) << "hiding a tab never built builds nothing";

  show_org_tab(1);
  // Stops here if no tab was made, because the index is used to fetch the page below.
  ASSERT_EQ(org_tab_index, 2);
  EXPECT_EQ(front->Atabs->ActivePageIndex.get(), 1);
  TTabSheet* tab = front->Atabs->Pages(org_tab_index);
  EXPECT_TRUE(tab->TabVisible.get());
  EXPECT_EQ(tab->Caption.get().utf8(), std::string(toto("Tab", "OrgTab").text));
  TdxOrgChart* chart = nav_chart();
  ASSERT_NE(chart, nullptr);
  // Named as the control factory names every control: its kind and the
  // number of charts the process made before it.
  EXPECT_TRUE(std::regex_match(chart->Name.utf8(), std::regex("dxOrgChart_[0-9]{3}"))) << chart->Name.utf8();
  // The tag holds the address of the selection handler, so the generic chart code can call it from
  // the control.
  EXPECT_EQ(chart->Tag, reinterpret_cast<intptr_t>(nav_chart_selected));
  EXPECT_EQ(chart->Images, front->Grp_Images);
  size_t asked = queries.size();
  std::vector<TdxOcNode*> nodes = chart->all_nodes();

  // Afterwards the same chart is only hidden and shown again.
  show_org_tab(0);
  EXPECT_FALSE(tab->TabVisible.get());
  show_org_tab(1);
  EXPECT_TRUE(tab->TabVisible.get());
  EXPECT_EQ(nav_chart(), chart);
  // Comparing the node addresses shows that the boxes themselves survived, not merely that an
  // equal chart was made again.
  EXPECT_EQ(chart->all_nodes(), nodes);
  EXPECT_EQ(queries.size(), asked) << "no group is asked again";
  EXPECT_EQ(front->Atabs->PageCount(), 3);
}

TEST_F(NavChart, ChainsOfTheThreeTablesSizedToTheChart) {
  set_layered_engineering_menu(app_table, 7);
  show_org_tab(1);
  TdxOrgChart* chart = nav_chart();
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->Count(), 6);
  // Numbers are group numbers plus one behind a leading 0 for the category: entry 56 of the
  // application table appears as 57. A group listed twice gets two boxes, and the order follows
  // the tables, not the numbers.
  const std::vector<std::vector<intptr_t>> chains = {
      {0, 1, 2, 4},
      {0, 6, 5, 3, 11, 7},
      {0, 13, 14, 12, 8, 15, 51, 52, 53},
      {0, 9, 10},
      {0, 57, 16, 17, 57},
      {0, 58},
  };
  const char* captions[] = {"Operator Related", "Application Related", "Hardware Related",
                            "Alarm Related", "Parts etc", "App Related"};
  for (int c = 0; c < 6; ++c) {
    std::vector<TdxOcNode*> boxes = chain(chart->Items(c));
    EXPECT_EQ(data_of(boxes), chains[c]) << captions[c];
    EXPECT_EQ(boxes[0]->Text.utf8(), std::string(toto("Menu", captions[c]).text));
    EXPECT_EQ(boxes[0]->Color, clLime);
    for (size_t i = 1; i < boxes.size(); ++i) {
      EXPECT_EQ(boxes[i]->Color, clYellow);
      EXPECT_EQ(boxes[i]->Text.utf8(), std::string(Any_Groups[boxes[i]->Data - 1]->title.text));
      EXPECT_TRUE(boxes[i]->Expanded || boxes[i]->Count() == 0);
    }
  }
  // Every group entry is asked twice: once to count, once to build.
  EXPECT_EQ(queries.size(), 2u * (3 + 15 + 5));
  for (auto& q : queries) EXPECT_EQ(q.second, GUI_MENU_QUERY);
  // The group listed twice in the application table is asked for each entry, in both passes: 2 x 2
  // = 4.
  EXPECT_EQ(std::count(queries.begin(), queries.end(), std::make_pair(std::string("generics"), GUI_MENU_QUERY)), 4);

  // Six categories share the width; the longest chain has nine boxes.
  ASSERT_GT(chart->Width, 600) << "the chart fills the tab";
  ASSERT_GT(chart->Height, 600);
  // The whole-number divisions must come in the same order as in the chart code. For a chart 1200
  // wide and 700 high, 1200 / 6 = 200 gives a width of 196. The height is the smaller of 196 /
  // 1.618 = 121 and 700 / 9 = 77, of which 95% is 73, so here the chart's height decides.
  int width = chart->Width / 6 * 98 / 100;
  int a = static_cast<int>(width / 1.618), b = chart->Height / 9 * 95 / 100;
  EXPECT_EQ(chart->DefaultNodeWidth.get(), width);
  EXPECT_EQ(chart->DefaultNodeHeight.get(), std::min(a, b));
  for (TdxOcNode* n : chart->all_nodes()) {
    EXPECT_EQ(n->Width, width);
    EXPECT_EQ(n->Height, std::min(a, b));
  }
  EXPECT_LE(chart->DefaultNodeHeight.get(), static_cast<int>(width / 1.618));
  // The tab was built behind the page in front, so it has to be brought forward before its widget
  // can become visible and be grabbed.
  front->Atabs->ActivePageIndex = org_tab_index;
  ASSERT_TRUE(run_until([&] { return chart->widget()->isVisible(); }));
  run_for(100);
  EXPECT_FALSE(QImage(QString::fromStdString(save_grab(front->widget(), "navigation_chart"))).isNull());
}

TEST_F(NavChart, ChoosingAGroupBoxOpensTheGroupInTheObjectTab) {
  show_org_tab(1);
  TdxOrgChart* chart = nav_chart();
  ASSERT_NE(chart, nullptr);
  front->Atabs->ActivePageIndex = org_tab_index;
  ASSERT_TRUE(run_until([&] { return chart->widget()->isVisible(); }));
  auto centre = [chart](const TdxOcNode* n) {
    TRect r = chart->node_rect(n);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  };

  // A click on a box not selected opens the group twice; one entry stays.
  QTest::mouseClick(chart->widget(), Qt::LeftButton, {}, centre(nav_chart_group_node(GRP_ROBOTS)));
  EXPECT_EQ(current_object_group_number(), GRP_ROBOTS);
  EXPECT_EQ(current_object_item(), nullptr);
  EXPECT_EQ(num_in_buffer(&object_history), 1);
  ASSERT_NE(object_tab_page(), nullptr);
  EXPECT_EQ(front->Atabs->ActivePage(), object_tab_page()) << "the object tab comes to the front";

  // A category box, clicked or selected, opens nothing.
  front->Atabs->ActivePageIndex = org_tab_index;
  // Opening the group had brought the object tab to the front, hence the return to the chart
  // before this click. A category has Data 0 and therefore names no group.
  QTest::mouseClick(chart->widget(), Qt::LeftButton, {}, centre(chart->Items(0)));
  EXPECT_EQ(current_object_group_number(), GRP_ROBOTS);
  EXPECT_EQ(front->Atabs->ActivePageIndex.get(), org_tab_index);

  // The way a test chooses a box: the same change and click.
  EXPECT_EQ(choose_nav_chart_group(GRP_OPERATORS), 0);
  EXPECT_EQ(current_object_group_number(), GRP_OPERATORS);
  EXPECT_EQ(num_in_buffer(&object_history), 1);
  // The box already selected: opened again on its click.
  open_object_tab(1, GRP_ALARM, nullptr, 1);
  // The object tab was moved to another group without touching the chart, where the operators box
  // is still selected. No selection change can happen now, so the click alone must open the group.
  EXPECT_EQ(choose_nav_chart_group(GRP_OPERATORS), 0);
  EXPECT_EQ(current_object_group_number(), GRP_OPERATORS);
  EXPECT_EQ(choose_nav_chart_group(57), -1) << "a group without a box";
}

TEST_F(NavChart, TheTabFollowsTheLogOnLevel) {
  fs::create_directories(root / "logs");
  str_set(WORKING_DIRECTORY, (root / "bin").c_str(), TEXT_SIZE);
  // Every call refills one static item and returns the same address, so a user is valid until the
  // next call. It is cleared first, so nothing of the previous user remains.
  auto user = [](const char* name, const char* type) {
    static sUser u;
    u = sUser{};
    fillin_empty_obj(Any_Groups[GRP_OPERATORS], GRP_OPERATORS, &u, name);
    if (s1P* slot = item_slot(&u, OPERATOR_FIELD_TYPE)) str_set(slot->value, type, sizeof slot->value);
    return &u;
  };
  fillin_empty_obj(Any_Groups[GRP_AUTHS], GRP_AUTHS, &auths_item, "Plant");
  s1P* setup = item_slot(&auths_item, AUTHS_FIELD_SETUP_SCREENS);
  ASSERT_NE(setup, nullptr);
  // This setting names the operator type that may see the tab. The refused, admitted and developer
  // users below are measured against it.
  str_set(setup->value, "Site Engineer", sizeof setup->value);

  set_operator(user("Tom", "Site Technician"));
  EXPECT_EQ(org_tab_index, 0) << "refused: the tab is not even built";
  set_operator(user("Eve", "Site Engineer"));
  ASSERT_GT(org_tab_index, 0);
  TTabSheet* tab = front->Atabs->Pages(org_tab_index);
  EXPECT_TRUE(tab->TabVisible.get());
  TdxOrgChart* chart = nav_chart();
  set_operator(nullptr);
  EXPECT_FALSE(tab->TabVisible.get()) << "hidden at every log-off";
  set_operator(user("Tom", "Site Technician"));
  EXPECT_FALSE(tab->TabVisible.get());
  // This type is not the one named in the setting, yet it is let in: the developer passes whatever
  // the setting says.
  set_operator(user("Dan", "System Developer"));
  EXPECT_TRUE(tab->TabVisible.get());
  EXPECT_EQ(nav_chart(), chart) << "the same chart comes back";
  set_operator(nullptr);
  // The item is global, so its setting would otherwise still steer the tab in later cases.
  auths_item = sUser{};
}

TEST_F(NavChart, GroupsThatDeclineHaveNoBoxAndDoNotCount) {
  // Keys are group numbers, one less than the Data of their boxes: 50 to 52 remove boxes 51 to 53,
  // and 8 and 9 remove 9 and 10. The values 1, -1 and 7 show that any answer other than 0
  // declines, whatever its sign or size.
  answers = {{50, 1}, {51, 1}, {52, -1}, {8, 1}, {9, 7}};
  show_org_tab(1);
  TdxOrgChart* chart = nav_chart();
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->Count(), 4) << "no application table: the four fixed categories";
  EXPECT_EQ(data_of(chain(chart->Items(2))), (std::vector<intptr_t>{0, 13, 14, 12, 8, 15}));
  EXPECT_EQ(data_of(chain(chart->Items(3))), (std::vector<intptr_t>{0})) << "a lone category box";
  // Still four categories in the width; the longest chains have six boxes.
  ASSERT_GT(chart->Width, 600);
  // The declined groups don't count towards the height: the longest chain shrinks from nine boxes
  // to six, so the divisor is 6 here. The category left without groups still takes its share of
  // the width.
  int width = chart->Width / 4 * 98 / 100;
  int a = static_cast<int>(width / 1.618), b = chart->Height / 6 * 95 / 100;
  EXPECT_EQ(chart->DefaultNodeWidth.get(), width);
  EXPECT_EQ(chart->DefaultNodeHeight.get(), std::min(a, b));
}

TEST_F(NavChart, ANarrowChartTakesTheBoxHeightFromTheWidth) {
  // The window is narrowed before the first showing, because the box size is worked out when the
  // chart is built.
  front->SetBounds(0, 0, 500, 900);
  run_for(100);
  show_org_tab(1);
  TdxOrgChart* chart = nav_chart();
  ASSERT_NE(chart, nullptr);
  ASSERT_GT(chart->Width, 300);
  int width = chart->Width / 4 * 98 / 100;
  int a = static_cast<int>(width / 1.618), b = chart->Height / 9 * 95 / 100;
  // Makes sure the window really gives the wanted case. A chart 480 wide and 800 high has boxes
  // 117 wide, so a is 72 while b is 83, and the width decides.
  ASSERT_LT(a, b) << "the case of a chart taller than its boxes need";
  EXPECT_EQ(chart->DefaultNodeWidth.get(), width);
  EXPECT_EQ(chart->DefaultNodeHeight.get(), a);
  EXPECT_EQ(nav_chart_group_node(GRP_ROBOTS)->Height, a);
}

TEST_F(NavChart, NoGroupShownKeepsTheDefaultBoxSize) {
  // Every group declines, so each category box stands alone. With no group box to fit, the sizing
  // is left out and the boxes keep 120 by 74.
  for (int g = 0; g < NUM_STORE_GROUPS; ++g) answers[g] = 1;
  show_org_tab(1);
  TdxOrgChart* chart = nav_chart();
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->Count(), 4);
  for (TdxOcNode* n : chart->all_nodes()) {
    EXPECT_EQ(n->Count(), 0);
    EXPECT_EQ(n->Width, 120);
    EXPECT_EQ(n->Height, 74);
  }
}

TEST_F(NavChart, GroupsAheadOfAnyCategoryAreLeftOut) {
  // The first group entry comes before any category, so there is no chain to hang it on. It is
  // dropped rather than given to the category that follows it.
  sLayered_Menu odd[] = {{1, 57, nullptr}, {0, 0, "Parts etc"}, {1, 28, nullptr}};
  set_layered_engineering_menu(odd, 3);
  show_org_tab(1);
  ASSERT_NE(nav_chart(), nullptr);
  EXPECT_EQ(nav_chart_group_node(57), nullptr);
  ASSERT_EQ(nav_chart()->Count(), 5);
  EXPECT_EQ(data_of(chain(nav_chart()->Items(4))), (std::vector<intptr_t>{0, 29}));
}

TEST_F(NavChart, IconsFromTheIconsFolderAreAddedOnce) {
  write_icon("Operator Related", Qt::green);
  write_icon("Operators", Qt::blue);
  // The name fits a group but the content can't be read as a picture, which must leave the image
  // list and the other icons' indexes undisturbed.
  std::ofstream(root / "icons" / "Auths.bmp") << "not a picture";
  show_org_tab(1);
  TdxOrgChart* chart = nav_chart();
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(front->Grp_Images->Count(), 2);
  EXPECT_EQ(front->Grp_Images->Width, 47);
  EXPECT_EQ(front->Grp_Images->Height, 29);
  EXPECT_FALSE(front->Grp_Images->Masked);
  TdxOcNode* category = chart->Items(0);
  // A category's icon is loaded before those of its groups, so it gets index 0 and the operators
  // box gets 1. The unreadable file uses up no index.
  EXPECT_EQ(category->ImageIndex, 0);
  EXPECT_EQ(category->ImageAlign, iaTC);
  EXPECT_EQ(nav_chart_group_node(GRP_OPERATORS)->ImageIndex, 1);
  EXPECT_EQ(nav_chart_group_node(GRP_OPERATORS)->ImageAlign, iaTC);
  EXPECT_EQ(nav_chart_group_node(GRP_AUTHS)->ImageIndex, -1) << "a broken icon shows none";
  EXPECT_EQ(nav_chart_group_node(GRP_ROBOTS)->ImageIndex, -1);
  EXPECT_EQ(nav_chart_group_node(GRP_ROBOTS)->ImageAlign, iaNone);
  EXPECT_EQ(front->Grp_Images->image(1)->Width(), 47);
  // A missing file answers -2, which the caller must not store as an image index; boxes without an
  // icon hold -1.
  EXPECT_EQ(load_menu_icon("Missing"), -2);

  show_org_tab(0);
  show_org_tab(1);
  EXPECT_EQ(front->Grp_Images->Count(), 2) << "no second set of icons";
}

TEST_F(NavChart, NoTabLeftMeansNoChartForTheRestOfTheRun) {
  sScreen filler = {"Filler", no_panels, 0, 100, nullptr, "", nullptr};
  std::vector<int> taken;
  for (int i = 0; i < SCREEN_SLOTS; ++i)
    if (!screens[i]) {
      // Filling every free slot makes adding the navigation page fail. The slots taken are
      // remembered, because those of the real pages must not be cleared afterwards.
      screens[i] = &filler;
      taken.push_back(i);
    }
  int pages = front->Atabs->PageCount();
  show_org_tab(1);
  EXPECT_LT(org_tab_index, 0);
  EXPECT_EQ(nav_chart(), nullptr);
  // The filler is a local of this case, so its address must leave the global table before the case
  // ends. It also makes room again, which shows that the negative index, not a lack of slots,
  // prevents the second try.
  for (int i : taken) screens[i] = nullptr;
  show_org_tab(1);
  EXPECT_LT(org_tab_index, 0) << "no second try";
  EXPECT_EQ(nav_chart(), nullptr);
  EXPECT_EQ(front->Atabs->PageCount(), pages);
  EXPECT_EQ(choose_nav_chart_group(GRP_ROBOTS), -1);
}

TEST_F(NavChart, DynamicTabBuilderRunsOnlyOnTheFirstShowing) {
  // The builder is passed as a plain function, so its lambda can't capture anything and the
  // counters have to be static. They are reset below in case the test runs more than once in a
  // process.
  static int builds = 0;
  static int index = 0;
  builds = 0;
  index = 0;
  auto builder = [] {
    ++builds;
    // The screen table holds pointers to its pages, so the page has to outlive the builder's call.
    static sScreen page = {"ProdTab", no_panels, 0, 100, nullptr, "", nullptr};
    index = add_screen(&page);
    return 0;
  };
  front->Atabs->ActivePageIndex = 0;
  show_dynamic_tab(0, &index, builder);
  EXPECT_EQ(builds, 0);
  show_dynamic_tab(1, &index, builder);
  ASSERT_EQ(builds, 1);
  ASSERT_GT(index, 0);
  EXPECT_EQ(front->Atabs->ActivePageIndex.get(), 0);
  show_dynamic_tab(0, &index, builder);
  EXPECT_FALSE(front->Atabs->Pages(index)->TabVisible.get());
  show_dynamic_tab(1, &index, builder);
  EXPECT_TRUE(front->Atabs->Pages(index)->TabVisible.get());
  EXPECT_EQ(builds, 1);
  // A builder that makes no tab: nothing happens, now or later.
  int none = 0;
  // With no builder the index stays 0 and nothing is shown, so the missing function must not be
  // called.
  show_dynamic_tab(1, &none, nullptr);
  EXPECT_EQ(none, 0);
  // A negative index stands for an earlier failure, so even a working builder isn't run and the
  // count stays at 1.
  int failed = -1;
  show_dynamic_tab(1, &failed, builder);
  EXPECT_EQ(builds, 1);
}

TEST_F(NavChart, EditButtonsBecomeTranslatedTextButtons) {
  init_langs();
  // A translation is added for the first text alone, so "EXE" shows as "Run it" while "Stop" falls
  // back to its own text.
  lang_add_text("etree", "EXE", "Run it", "", "", false);
  sLangText texts[2] = {{"EXE", "EXE", "", "", 0, {}}, {"Stop", "Stop", "", "", 0, {}}};
  sLangBlock block{"etree", texts, 2};
  TcxEditRepositoryButtonItem* editor = front->DevButton;
  ASSERT_EQ(editor->Properties.Buttons.Count(), 1);
  EXPECT_EQ(editor->Properties.Buttons.Items(0)->Kind, bkEllipsis);
  // The second round shows that filling replaces the buttons; if it appended them, the count would
  // be 4.
  for (int round = 0; round < 2; ++round) {
    fill_edit_buttons(editor, &block);
    ASSERT_EQ(editor->Properties.Buttons.Count(), 2) << round;
    EXPECT_EQ(editor->Properties.Buttons.Items(0)->Caption.utf8(), "Run it") << round;
    EXPECT_EQ(editor->Properties.Buttons.Items(0)->Kind, bkText);
    EXPECT_EQ(editor->Properties.Buttons.Items(1)->Caption.utf8(), "Stop");
  }
  // An empty block has no texts to point to, and filling from it also removes the buttons already
  // there.
  sLangBlock empty{"etree", nullptr, 0};
  fill_edit_buttons(editor, &empty);
  EXPECT_EQ(editor->Properties.Buttons.Count(), 0);

  // The spare editors' presses change nothing and reach no one else.
  int pressed = -1;
  front->cxEditButtons->Properties.OnButtonClick = [&](TObject*, int i) { pressed = i; };
  front->cxEditButtons->press_button(0);
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(current_object_tag(3), 0);
}

}  // namespace
