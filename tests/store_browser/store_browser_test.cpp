// The store browser on a real main window (offscreen) over a hand-made store
// copied to a temporary folder: the usage marks, the layouts by group, and
// the purge with its confirmation answered by the test.
#include "app/store/store_browser.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/front.h"
#include "app/shell/lang_choice.h"
#include "app/store/operator_change.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/folders.h"
#include "shared/lang_text.h"
#include "shared/store_item.h"
#include "shared/text_utils.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/main_window.h"
#include "tests/vcl/offscreen_app.h"

namespace {

namespace fs = std::filesystem;

// The fixture's folder of each group it fills.
struct Group_Folder {
  int group;
  const char* folder;
};
const Group_Folder fixture_groups[] = {
    {GRP_LAYOUTS, "Layouts"},    {GRP_APPLICATIONS, "Applications"}, {GRP_SETUPS, "Setups"},
    {GRP_WORK_AREAS, "Work_Areas"}, {GRP_LOCATIONS, "locations"},    {GRP_FRAMES, "frames"},
    {41, "Pallettes"},           {17, "Cycle"},
};

using Rows = std::vector<std::vector<std::string>>;

class StoreBrowser : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    show_main_window();
    link_library_groups();
  }

  QTemporaryDir dir;
  fs::path store;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    const fs::path root = dir.path().toStdString();
    store = root / "store";
    // Log-on and log-off records go to the logs folder beside the working one.
    fs::create_directories(root / "bin");
    fs::create_directories(root / "logs");
    str_set(WORKING_DIRECTORY, (root / "bin").c_str(), TEXT_SIZE);
    fs::copy(fs::path(TEST_FIXTURES) / "store_browser", store, fs::copy_options::recursive);
    // The store holds the fixture's items alone and no language's texts, as
    // in a program that loaded only this store: a demo started before in the
    // same process leaves its items (which name the fixture's) and its texts.
    init_langs();
    // The groups' titles and captions point into the table just emptied:
    // translated again, as the program does after every load of a language.
    translate_all_groups();
    fs::create_directories(root / "empty");
    for (int g = 0; g < NUM_STORE_GROUPS; g++) {
      if (!Any_Groups[g] || Any_Groups[g]->number != g) continue;
      const bool fixture = std::any_of(std::begin(fixture_groups), std::end(fixture_groups),
                                       [g](const Group_Folder& f) { return f.group == g; });
      if (!fixture) load_from(g, root / "empty");
    }
    for (const Group_Folder& f : fixture_groups) load(f.group, f.folder);
    show_info_tab(1);
    ASSERT_NE(info_items_grid(), nullptr);
    front->Atabs->ActivePageIndex = info_screen_slot;
    run_for(50);
  }

  void load(int group, const char* folder) { load_from(group, store / folder); }
  static void load_from(int group, const fs::path& folder) {
    sAny_Group* g = Any_Groups[group];
    str_set(g->folder, folder.c_str(), sizeof g->folder);
    g->number = group;
    load_group_items(g, group);
  }

  bool exists(const char* folder, const char* file) { return fs::exists(store / folder / file); }

  // A real click on row r of the group list.
  static void click_group(int group) {
    auto* table = static_cast<QTableWidget*>(info_group_list()->widget());
    QModelIndex index = table->model()->index(group + 1, 0);
    table->scrollTo(index);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
  }

  static void press_purge() {
    QTest::mouseClick(static_cast<QAbstractButton*>(info_purge_button()->widget()),
                      Qt::LeftButton);
  }

  static Rows grid_rows(int from_row = 1) {
    TAdvStringGrid* g = info_items_grid();
    Rows rows;
    for (int r = from_row; r < g->RowCount; ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < g->ColCount; ++c) row.push_back(g->Cell(c, r).utf8());
      rows.push_back(row);
    }
    return rows;
  }
};

}  // namespace

TEST_F(StoreBrowser, GroupListNamesEveryGroupByRow) {
  TAdvStringGrid* list = info_group_list();
  EXPECT_EQ(list->RowCount, 59);
  EXPECT_EQ(list->ColCount, 1);
  for (int g = 0; g < NUM_STORE_GROUPS; ++g)
    EXPECT_EQ(list->Cell(0, g + 1).utf8(), Any_Groups[g]->title.text) << g;
  EXPECT_EQ(info_items_grid()->RowCount, 1);
  EXPECT_EQ(info_items_grid()->ColCount, 8);
}

// The marks of the fixture, group by group, after a click on the group.
TEST_F(StoreBrowser, UsageMarksMatchTheFixtureStore) {
  struct Case {
    int group;
    Rows rows;
  };
  const Case cases[] = {
      // Items sort by file name without regard to case.
      {GRP_LAYOUTS,
       {{"100", "5", "5", "5", "y"},               // a set-up's polling_ms holds 100
        {"Box1", "1", "2", "3", "n"},              // only "box1" elsewhere
        {"Main_Screen", "0", "0", "1024", "y"},    // the application's Layout:
        {"Self_Ref", "Self_Ref", "0", "1", "y"},   // its own field counts
        {"Spare_Screen", "10", "20", "640", "n"}}},
      {GRP_WORK_AREAS, {{"Area_1", "", "", "", "y"}, {"Area_2", "", "", "", "n"}}},
      {GRP_LOCATIONS,
       {{"Home", "800.000, 0.000, 900.000, 180.00000, 0.00000, 0.00000, 0", "y"},
        {"Place", "100.000, 200.000, 300.000, 180.00000, 0.00000, 90.00000, 0", "n"},
        {"Self", "0.000, 0.000, 0.000, 0.00000, 0.00000, 0.00000, 0", "y"}}},
      {GRP_FRAMES, {{"Pallet", "", "y"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    click_group(c.group);
    EXPECT_EQ(browser_group, c.group);
    EXPECT_EQ(grid_rows(), c.rows);
    if (c.group == GRP_LAYOUTS) save_grab(front->widget(), "store_browser_layouts");
  }
}

TEST_F(StoreBrowser, LayoutsByGroup) {
  struct Case {
    int group;
    std::vector<std::string> heads;
    bool purge_button;
  };
  const Case cases[] = {
      {GRP_FRAMES, {"Name", "Frame", "In Use?"}, true},
      {GRP_LOCATIONS, {"Name", "Location", "In Use?"}, true},
      {41,
       {"Name", "Base", "Box_Side_X", "Box_Side_Y", "Box_Side_Z", "Pall_Box_Weight",
        "Pall_Bottle_Size", "Setup_Date"},
       false},
      {17, {"Name", "", "", ""}, false},                    // no usage marks by its flags
      {GRP_SETUPS, {"Name", "", "", ""}, false},            // a plain group
      {GRP_ROBOTS, {"Name", "", "", "", "In Use?"}, true},  // no items: the header alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    click_group(c.group);
    TAdvStringGrid* g = info_items_grid();
    EXPECT_EQ(grid_rows(0)[0], c.heads);
    EXPECT_EQ(g->RowCount, num_items_in_group(c.group) + 1);
    EXPECT_EQ(info_purge_button()->widget()->isVisibleTo(front->widget()), c.purge_button);
    EXPECT_EQ(usage_column_of(c.group) >= 0, c.purge_button);
    const int share = g->Width / g->ColCount;
    for (int col = 0; col < g->ColCount; ++col) EXPECT_EQ(g->ColWidth(col), share) << col;
  }
  // A pattern's row ends with its file date.
  click_group(41);
  EXPECT_EQ(grid_rows()[0].back(), std::string(get_item_by_index(41, 0)->file_date));
  EXPECT_FALSE(grid_rows()[0].back().empty());
}

// The comparison rules of the search, on the fixture with a table cell and
// a field value set in memory.
TEST_F(StoreBrowser, UsageSearchRules) {
  sUser* app = get_item_by_name(GRP_APPLICATIONS, "Fixture_App");
  ASSERT_NE(app, nullptr);
  s1P* areas = nullptr;
  for (int k = 0; k < num_in_buffer(&app->params); ++k) {
    s1P* slot = item_slot(app, k);
    if (!std::strcmp(slot->key, "Areas:")) areas = slot;
  }
  ASSERT_NE(areas, nullptr);
  sBLine row;
  zero_bline(&row);
  add_twig_to_bline(&row, 1, "Area_9 \t");
  add_bline(areas, &row);
  s1P* backup = item_slot(app, 1);  // "Backup_Drive:"
  str_set(backup->value, "Spare ", sizeof backup->value);

  struct Case {
    const char* name;
    const char* used;
  };
  const Case cases[] = {
      {"Area_9", "y"},       // a table cell may carry trailing blanks and tabs
      {"area_9", "n"},       // letter case counts in cells
      {"Spare", "n"},        // a field value must be equal, trailing blank included
      {"Spare ", "y"},
      {"Box1", "n"},         // "box1" is another text
      {"box1", "y"},
      {"100", "y"},          // any field, whatever it means
      {"Nobody", "n"},
  };
  for (const Case& c : cases) EXPECT_STREQ(item_name_used(c.name), c.used) << c.name;

  // A group whose field definitions are not made yet (the cell set-up makes
  // them later) still names what its loaded items name, in tables too.
  sAny_Group* group = Any_Groups[GRP_APPLICATIONS];
  sTitles* fields = group->fields;
  const int field_count = group->field_count;
  group->fields = nullptr;
  group->field_count = 0;
  EXPECT_STREQ(item_name_used("Area_9"), "y");
  EXPECT_STREQ(item_name_used("Spare "), "y");
  EXPECT_STREQ(item_name_used("Nobody"), "n");
  group->fields = fields;
  group->field_count = field_count;
}

TEST_F(StoreBrowser, PurgeDeletesTheUnusedItemsOnceConfirmed) {
  click_group(GRP_LAYOUTS);
  const Rows shown = grid_rows();
  answer_next_box(QMessageBox::Yes);
  press_purge();
  EXPECT_FALSE(exists("Layouts", "Spare_Screen.txt"));
  EXPECT_FALSE(exists("Layouts", "Spare_Screen.bmp"));
  EXPECT_FALSE(exists("Layouts", "Spare_Screen.jpg"));
  EXPECT_FALSE(exists("Layouts", "Box1.txt"));
  for (const char* kept : {"100.txt", "Main_Screen.txt", "Self_Ref.txt", "readme.doc"})
    EXPECT_TRUE(exists("Layouts", kept)) << kept;
  // The group is loaded again; the grid keeps what it showed.
  EXPECT_EQ(num_items_in_group(GRP_LAYOUTS), 3);
  EXPECT_EQ(get_item_by_name(GRP_LAYOUTS, "Spare_Screen"), nullptr);
  EXPECT_EQ(grid_rows(), shown);

  // An item without pictures loses its text file alone; the other folders
  // are not touched.
  click_group(GRP_WORK_AREAS);
  answer_next_box(QMessageBox::Yes);
  press_purge();
  EXPECT_FALSE(exists("Work_Areas", "Area_2.txt"));
  EXPECT_TRUE(exists("Work_Areas", "Area_1.txt"));
  EXPECT_TRUE(exists("locations", "Place.txt"));
}

TEST_F(StoreBrowser, PurgeAnsweredNoDeletesNothing) {
  click_group(GRP_LAYOUTS);
  answer_next_box(QMessageBox::No);
  press_purge();
  EXPECT_TRUE(exists("Layouts", "Spare_Screen.txt"));
  EXPECT_TRUE(exists("Layouts", "Spare_Screen.jpg"));
  EXPECT_TRUE(exists("Layouts", "Box1.txt"));
  EXPECT_EQ(num_items_in_group(GRP_LAYOUTS), 5);
}

// Between the fill and the purge the group was loaded again with a new
// first item, and one item marked "n" came into use: the purge deletes by
// name and only what is still unused, without a question when nothing is.
TEST_F(StoreBrowser, PurgeChecksEachItemAgainByName) {
  click_group(GRP_LAYOUTS);
  std::ofstream(store / "Layouts" / "0_First.txt")
      << "-{-----------------------------------------------------\n"
         "Name:  0_First\nSetup_Version:  3.3484\nObj_ID:  9\nTop: 1\n"
         "-}-----------------------------------------------------\n";
  load(GRP_LAYOUTS, "Layouts");
  ASSERT_EQ(get_item_by_index(GRP_LAYOUTS, 0)->Name, std::string("0_First"));
  sUser* app = get_item_by_name(GRP_APPLICATIONS, "Fixture_App");
  str_set(item_slot(app, 0)->value, "Box1", SLOT_VALUE_SIZE);  // "Installation:"

  answer_next_box(QMessageBox::Yes);
  EXPECT_EQ(purge_marked_items(), 1);
  EXPECT_FALSE(exists("Layouts", "Spare_Screen.txt"));
  for (const char* kept : {"0_First.txt", "100.txt", "Box1.txt", "Main_Screen.txt", "Self_Ref.txt"})
    EXPECT_TRUE(exists("Layouts", kept)) << kept;

  // Pressed again on the same rows: nothing is left to delete, nothing is
  // asked, and the group is still loaded again.
  EXPECT_EQ(purge_marked_items(), 0);
  EXPECT_EQ(num_items_in_group(GRP_LAYOUTS), 5);
}

TEST_F(StoreBrowser, MarksOtherThanExactlyNKeepTheItem) {
  click_group(GRP_LAYOUTS);
  TAdvStringGrid* g = info_items_grid();
  // Rows 2 and 5 are Box1 and Spare_Screen, both "n".
  g->SetCell(4, 2, String("N"));
  g->SetCell(4, 5, String("n "));
  EXPECT_EQ(purge_marked_items(), 0);
  EXPECT_TRUE(exists("Layouts", "Box1.txt"));
  EXPECT_TRUE(exists("Layouts", "Spare_Screen.txt"));
}

TEST_F(StoreBrowser, LogOffHidesAndLogOnShowsTheGridEmptied) {
  click_group(GRP_LAYOUTS);
  ASSERT_GT(info_items_grid()->RowCount, 1);
  static sUser technician;
  fillin_empty_obj(Any_Groups[GRP_OPERATORS], GRP_OPERATORS, &technician, "Tech");
  str_set(item_slot(&technician, OPERATOR_FIELD_TYPE)->value, "Site Technician", SLOT_VALUE_SIZE);
  set_operator(nullptr);
  EXPECT_FALSE(info_screen.tab_sheet->TabVisible);
  set_operator(&technician);
  EXPECT_TRUE(info_screen.tab_sheet->TabVisible);
  EXPECT_EQ(info_items_grid()->RowCount, 1);
  EXPECT_EQ(info_items_grid()->ColCount, 8);
  set_operator(nullptr);
}

namespace {

// The store browser on the demo installation: every item that a line, a
// product, a pattern or the set-up names through one of its reference
// fields or reference columns reads "y" in its group's "In Use?" column.
TEST(StoreBrowserOnDemo, EveryItemALineProductPatternOrSetUpNamesIsInUse) {
  object_tab_test::start_demo_cell();
  show_info_tab(1);
  front->Atabs->ActivePageIndex = info_screen_slot;
  run_for(50);
  // The mark the browser shows for the item of the group, "" when it lists
  // no such item.
  auto mark = [](int group, const std::string& name) {
    TAdvStringGrid* grid = info_items_grid();
    fill_group_browser(grid, group);
    for (int r = 1; r < grid->RowCount; ++r)
      if (grid->Cell(0, r).utf8() == name) return grid->Cell(usage_column_of(group), r).utf8();
    return std::string();
  };
  auto named = [](const sTitles& f) {
    return (f.type_flags & TYPE_LINK) && !(f.type_flags & TYPE_REF_GROUP) && f.count >= 0 &&
           f.count < NUM_STORE_GROUPS && usage_column_of(f.count) >= 0;
  };
  int checked = 0;
  for (int naming : {GRP_ONE_PALL_LINE, GRP_PRODUCT, GRP_PALLETTE, GRP_COND_PALLS, GRP_SETUPS}) {
    const sAny_Group* g = Any_Groups[naming];
    ASSERT_NE(g, nullptr);
    for (int i = 0; i < num_items_in_group(naming); ++i) {
      sUser* item = get_item_by_index(naming, i);
      if (!item || item->is_folder) continue;
      for (int k = 0; k < g->field_count && k < num_in_buffer(&item->params); ++k) {
        const sTitles& f = g->fields[k];
        s1P* slot = item_slot(item, k);
        std::vector<std::pair<int, std::string>> names;
        if (named(f) && slot->value[0]) names.emplace_back(f.count, slot->value);
        if ((f.type_flags & TYPE_TABLE) && slot->blines.data) {
          const auto* columns = static_cast<const sTitles*>(f.options);
          for (int r = 0; r < num_in_buffer(&slot->blines); ++r)
            for (int c = 0; columns && c < f.count; ++c) {
              const char* cell = bline_cell(static_cast<const sBLine*>(position_in_buffer(&slot->blines, r)), c);
              if (named(columns[c]) && cell[0]) names.emplace_back(columns[c].count, cell);
            }
        }
        for (const auto& [group, name] : names) {
          const std::string shown = mark(group, name);
          if (shown.empty()) continue;  // names nothing the group holds
          EXPECT_EQ(shown, "y") << item->Name << " " << f.key << " names " << name;
          checked++;
        }
      }
    }
  }
  EXPECT_GE(checked, 5) << "the demo's items name items of groups that show the mark";
}

// After the demo's start and each change of language the group list reads
// every group's title in the language, none left empty or of the other.
TEST(StoreBrowserOnDemo, TheGroupListReadsEachGroupsTitleInTheLanguage) {
  object_tab_test::start_demo_cell();
  show_info_tab(1);
  front->Atabs->ActivePageIndex = info_screen_slot;
  run_for(50);
  std::vector<std::string> english;
  for (int change = 0; change < 3; change++) {
    SCOPED_TRACE(Plint_Lang.Name);
    TAdvStringGrid* list = info_group_list();
    ASSERT_NE(list, nullptr);
    std::vector<std::string> shown;
    for (int g = 0; g < NUM_STORE_GROUPS; ++g) {
      shown.push_back(list->Cell(0, g + 1).utf8());
      EXPECT_FALSE(shown.back().empty()) << g;
      EXPECT_EQ(shown.back(), Any_Groups[g]->title.text) << g;
    }
    if (change == 0) english = shown;
    // Hebrew between two English showings: the robots' title differs.
    EXPECT_EQ(shown[GRP_ROBOTS] == english[GRP_ROBOTS], change != 1) << shown[GRP_ROBOTS];
    next_language();
  }
}

}  // namespace
