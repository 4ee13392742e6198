#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/store/group_folders.h"
#include "app/shell/message_line.h"
#include "app/store/file_prefetch.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/object_paths.h"
#include "app/store/store_groups.h"
#include "shared/chat_viewer.h"
#include "shared/folders.h"
#include "shared/lang_text.h"
#include "shared/lazy_pages.h"
#include "shared/text_utils.h"
#include "tests/shared/process_memory.h"
#include "tests/shared/sanitizer_build.h"
#include "tests/store/store_test_support.h"

namespace {

using namespace store_test;

// Group folder names, by group number.
std::string folder_name(int g) {
  const char* t = Any_Groups[g]->folder_template;
  return std::string(t + 5);  // behind "STUB\"
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

long resident_bytes() {
  long pages = 0, resident = 0;
  std::ifstream statm("/proc/self/statm");
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

class StoreStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    root = copy_demo();
    working = root / "bin";
    enter_working_folder(working);
    str_set(app_data_folder, "..\\APP_DATA", sizeof app_data_folder);
    str_set(startup_setup_name, "Default", sizeof startup_setup_name);
    std::memset(static_cast<void*>(&Plint_Setup), 0, sizeof Plint_Setup);
    std::memset(static_cast<void*>(&Plint_Setup_Application), 0, sizeof Plint_Setup_Application);
    record_host();
  }
  std::string group_folder(int g, const std::string& application) const {
    const std::string base = g <= GRP_SETUPS ? "../APP_DATA" : application;
    return working.string() + "/" + base + "/" + folder_name(g);
  }
  fs::path root, working;
};

TEST_F(StoreStartup, TheDemoInstallationLoadsEveryGroupWithoutAWarning) {
  assemble_groups();
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  for (const std::string& line : traces) {
    EXPECT_EQ(line.find("Couldn"), std::string::npos) << line;
    EXPECT_EQ(line.find("not found"), std::string::npos) << line;
    EXPECT_EQ(line.find("Refused"), std::string::npos) << line;
    EXPECT_EQ(line.find("No Item Section"), std::string::npos) << line;
  }
  EXPECT_STREQ(Plint_Setup.Name, "Default");
  EXPECT_STREQ(Plint_Setup_Application.Name, "Demo_Pall");
  EXPECT_STREQ(item_field_value(&Plint_Setup_Application, 3), "Durovazod");
  EXPECT_STREQ(application_folder, "../APP_DATA/Applications/Demo_Pall");
  EXPECT_EQ(std::string(LANG_DIRECTORY), std::string(BASE_DIRECTORY) + "/Langs");

  // Every group, in number order, from its folder; the set-up group only once.
  std::vector<std::string> expected;
  for (int g = 0; g < NUM_STORE_GROUPS; g++)
    if (Any_Groups[g] != nullptr)
      expected.push_back("RUN 2 DIR " + group_folder(g, "../APP_DATA/Applications/Demo_Pall"));
  EXPECT_EQ(traces_starting("RUN 2 DIR"), expected);
  EXPECT_EQ(traces_starting("Obj ").size(), 3u);  // one per set-up file of the demo, loaded once

  struct Count {
    int group;
    int items;
  } counts[] = {{GRP_OPERATORS, 5}, {GRP_AUTHS, 1},    {GRP_LAYOUTS, 1},  {GRP_APPLICATIONS, 3},
                {GRP_SETUPS, 3},    {GRP_ALARM, 1},    {GRP_STATUS_LISTS, 2}, {GRP_WORK_AREAS, 1},
                {GRP_ROBOTS, 1},    {GRP_LOCATIONS, 8}, {GRP_TOOLS, 1}};
  for (const Count& c : counts) EXPECT_EQ(num_items_in_group(c.group), c.items) << c.group;
  for (int g = 0; g < NUM_STORE_GROUPS; g++) {
    if (Any_Groups[g] != nullptr) {
      EXPECT_EQ(Any_Groups[g]->number, g);
    }
  }

  sUser* alarms = get_item_by_name(GRP_ALARM, "cell_alarms");
  ASSERT_NE(alarms, nullptr);
  EXPECT_EQ(num_in_buffer(&item_slot(alarms, 2)->blines), 3);
  EXPECT_EQ(num_in_buffer(&item_slot(&Plint_Setup, 9)->blines), 2);
  EXPECT_STREQ(get_item_by_name(GRP_OPERATORS, "Developer")->Name, "Developer");
  EXPECT_STREQ(item_field_value(get_item_by_name(GRP_OPERATORS, "Developer"), 1),
               "System Developer");
}

// The start-up keeps the demo's items in rings filled on first touch; every
// record, its group's load events run, reads byte for byte as the start-up
// that writes its records whole gives it.
TEST_F(StoreStartup, TheDemosRecordsFilledOnFirstTouchReadAsRecordsWrittenWhole) {
  if (lazy_pages_mode() == LAZY_PAGES_OFF) GTEST_SKIP() << "no fault handler here";
  assemble_groups();
  std::vector<std::vector<std::string>> lazy(NUM_STORE_GROUPS);
  int items = 0;
  for (int g = 0; g < NUM_STORE_GROUPS; g++) {
    sAny_Group* group = store_group(g);
    if (group == nullptr || num_in_buffer(&group->items) == 0) continue;
    EXPECT_TRUE(is_lazy_block(group->items.data)) << group->name;
    lazy[g] = ring_records(&group->items);
    items += num_in_buffer(&group->items);
  }
  ASSERT_GT(items, 50);
  set_lazy_pages_mode(LAZY_PAGES_OFF);
  assemble_groups();
  set_lazy_pages_mode(LAZY_PAGES_ANY);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  for (int g = 0; g < NUM_STORE_GROUPS; g++) {
    sAny_Group* group = store_group(g);
    if (group == nullptr || lazy[g].empty()) continue;
    EXPECT_FALSE(is_lazy_block(group->items.data)) << group->name;
    const std::vector<std::string> whole = ring_records(&group->items);
    ASSERT_EQ(whole.size(), lazy[g].size()) << group->name;
    for (size_t i = 0; i < whole.size(); i++)
      EXPECT_TRUE(whole[i] == lazy[g][i]) << group->name << " record " << i;
  }
}

// The demo's groups grown to thousands of items (copies of each group's own
// item) load at a few KB resident an item, where a record written whole
// took some 13 KB: a record's pages, and its table rows' pages, are filled
// only where the groups' load events read them.
TEST_F(StoreStartup, AStoreSpreadOverTheGroupsCostsMemoryByItsFiles) {
  if (lazy_pages_mode() == LAZY_PAGES_OFF) GTEST_SKIP() << "no fault handler here";
  const fs::path application = root / "APP_DATA" / "Applications" / "Demo_Pall";
  int copies = 0;
  std::set<fs::path> grown;
  for (int g = GRP_SETUPS + 1; g < NUM_STORE_GROUPS; g++) {
    const fs::path folder = application / folder_name(g);
    if (Any_Groups[g] == nullptr || g == GRP_APPLICATIONS || !fs::is_directory(folder) ||
        !grown.insert(folder).second)  // groups may share a folder
      continue;
    fs::path source;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".txt") source = e.path();
    if (source.empty()) continue;
    for (int i = 0; i < 150; i++, copies++)
      fs::copy_file(source, folder / ("Copy_" + std::to_string(i) + ".txt"));
  }
  ASSERT_GT(copies, 2000);
  const long before = resident_bytes();
  assemble_groups();
  const long added = resident_bytes() - before;
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  int items = 0;
  for (int g = 0; g < NUM_STORE_GROUPS; g++) items += num_items_in_group(g);
  ASSERT_GE(items, copies);
  // The sanitizer's allocator clears the table rows' blocks whole.
  if (!built_with_asan) {
    EXPECT_LT(added / items, 3 * 1024) << "bytes resident per item, " << items << " items";
  }
}

// Every group's items as a text: names, slots and their values, table rows.
std::vector<std::string> store_texts() {
  std::vector<std::string> texts;
  for (int g = 0; g < NUM_STORE_GROUPS; g++) {
    for (int i = 0; i < num_items_in_group(g); i++) {
      sUser* item = repoint_item(static_cast<sUser*>(position_in_buffer(&Any_Groups[g]->items, i)));
      std::string text = std::to_string(g) + " " + item->Name;
      for (int k = 0; s1P* slot = item_slot(item, k); k++)
        text += std::string(" ") + slot->key + "=" + slot->value + "/" +
                std::to_string(num_in_buffer(&slot->blines));
      texts.push_back(text);
    }
  }
  return texts;
}

// The start-up on a single processor, where the loader reads every file
// itself, loads the demo as it does with reading threads beside it.
TEST_F(StoreStartup, TheDemoLoadsTheSameOnOneProcessor) {
  Processors_Kept processors;
  assemble_groups();
  const std::vector<std::string> with_readers = store_texts();
  ASSERT_GT(num_items_in_group(GRP_LOCATIONS), 7);  // a group that is read ahead
  ASSERT_TRUE(processors.pin_to_one());
  ASSERT_EQ(prefetch_readers(), 0);
  warnings.clear();
  assemble_groups();
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_EQ(store_texts(), with_readers);
}

TEST_F(StoreStartup, ASetUpNamedInOtherLettersIsFoundAndANewApplicationIsSeeded) {
  write_file(root / "APP_DATA" / "Setups" / "Second.txt",
             "-{--\nName:  Second\nApplication: New_App\n-}--\n");
  write_file(root / "APP_DATA" / "ALARM" / "Old_Alarms.txt", "-{--\nHorn_V: h\n-}--\n");
  write_file(root / "APP_DATA" / "Robots" / "Old" / "deep.txt", "kept");
  write_file(root / "APP_DATA" / "locations" / "Not_Seeded.txt", "-{--\n-}--\n");
  str_set(startup_setup_name, "SECOND", sizeof startup_setup_name);
  assemble_groups();
  EXPECT_STREQ(Plint_Setup.Name, "Second");
  const fs::path app = root / "APP_DATA" / "Applications" / "New_App";
  EXPECT_TRUE(fs::is_directory(app));
  EXPECT_TRUE(traced("MADE DIR " + working.string() + "/../APP_DATA/Applications/New_App"));
  EXPECT_TRUE(fs::exists(app / "ALARM" / "Old_Alarms.txt"));
  EXPECT_TRUE(fs::exists(app / "Robots" / "Old" / "deep.txt"));
  EXPECT_NE(get_item_by_name(GRP_ALARM, "Old_Alarms"), nullptr);
  EXPECT_FALSE(fs::exists(app / "locations"));
  EXPECT_EQ(num_items_in_group(GRP_LOCATIONS), 0);
  // No item of that application exists: no current application.
  EXPECT_STREQ(Plint_Setup_Application.Name, "");
}

TEST_F(StoreStartup, WithoutAnApplicationTheGroupsLieInTheWorkingFolder) {
  write_file(root / "APP_DATA" / "Setups" / "Bare.txt", "-{--\nName:  Bare\nSound: Off\n-}--\n");
  str_set(startup_setup_name, "Bare", sizeof startup_setup_name);
  assemble_groups();
  EXPECT_STREQ(application_folder, "");
  EXPECT_EQ(std::string(Any_Groups[GRP_ROBOTS]->folder), working.string() + "//Robots");
  EXPECT_EQ(std::string(Any_Groups[GRP_AUTHS]->folder), working.string() + "/../APP_DATA/Auths");
}

TEST_F(StoreStartup, AnApplicationNameThatLeavesTheApplicationsFolderIsRefused) {
  write_file(root / "APP_DATA" / "Setups" / "Evil.txt",
             "-{--\nName:  Evil\nApplication: ../../outside\n-}--\n");
  str_set(startup_setup_name, "Evil", sizeof startup_setup_name);
  assemble_groups();
  EXPECT_STREQ(application_folder, "");
  EXPECT_FALSE(fs::exists(root / "outside"));
  EXPECT_TRUE(traced("APP DIR Refused ../../outside"));
}

TEST_F(StoreStartup, AMissingSetUpLoadsOnlyTheCommonGroupsItNeeds) {
  str_set(startup_setup_name, "Nothing", sizeof startup_setup_name);
  assemble_groups();
  EXPECT_TRUE(traced("Startup File not found Nothing"));
  EXPECT_TRUE(traces_starting("RUN 2 DIR").empty());
  // The demo's palletising, generic and tray set-ups and applications.
  EXPECT_EQ(num_items_in_group(GRP_SETUPS), 3);
  EXPECT_EQ(num_items_in_group(GRP_APPLICATIONS), 3);
  EXPECT_STREQ(Plint_Setup.Name, "");
}

TEST_F(StoreStartup, TheSettingsFileNamesTheApplicationDataFolder) {
  struct Case {
    const char* file;
    const char* folder;
  } cases[] = {
      {"application_data:..\\DATA2\n", "..\\DATA2"},
      {"Application_Data:D:\\x\n", "D:\\x"},
      {"Application_Data:/srv/cell/data\n", "/srv/cell/data"},
      {"Application_Data: ..\\X  \n", " ..\\X"},
      {"Application_Data :x\n", "..\\APP_DATA"},
      {"Other: y\nApplication_Data:A\nApplication_Data:B\n", "B"},
  };
  for (const Case& c : cases) {
    str_set(app_data_folder, "..\\APP_DATA", sizeof app_data_folder);
    write_file(working / "zuv.ini", c.file);
    read_zuv_ini();
    EXPECT_STREQ(app_data_folder, c.folder) << c.file;
  }
  fs::remove(working / "zuv.ini");
  str_set(app_data_folder, "kept", sizeof app_data_folder);
  read_zuv_ini();
  EXPECT_STREQ(app_data_folder, "kept");
}

TEST_F(StoreStartup, FolderRuleReplacesOnlyTheTemplatesPlaceholder) {
  char out[ITEM_TEXT_SIZE];
  sAny_Group* io = Any_Groups[15];
  make_group_folder(out, io, "..\\APP_DATA");
  EXPECT_EQ(std::string(out), working.string() + "/../APP_DATA/General IO");
  make_group_folder(out, io, "..\\DATA2");
  EXPECT_EQ(std::string(out), working.string() + "/../DATA2/General IO");
  str_set(WORKING_DIRECTORY, "/cell/STUB/bin", TEXT_SIZE);
  make_group_folder(out, io, "..\\APP_DATA");
  EXPECT_STREQ(out, "/cell/STUB/bin/../APP_DATA/General IO");
  make_group_folder(out, io, "/srv/cell/data");
  EXPECT_STREQ(out, "/srv/cell/data/General IO");
}

// A folder of the application that went is made again from the common
// folder: with "Robots" gone the cell would start with no robot, so the
// start names it in the event log and on the message line.
TEST_F(StoreStartup, AGroupFolderOfTheApplicationMadeAgainIsNamed) {
  fs::remove_all(root / "APP_DATA" / "Applications" / "Demo_Pall" / "Robots");
  fs::remove(root / "logs" / "log.txt");
  msg_line_active = 0;
  assemble_groups();
  EXPECT_EQ(num_items_in_group(GRP_ROBOTS), 0);
  EXPECT_EQ(msg_line_active, 'Y');
  const std::string log = read_text(root / "logs" / "log.txt");
  EXPECT_NE(log.find("| Store Folder Missing - Made Again From The Common Folder| " +
                     group_folder(GRP_ROBOTS, "../APP_DATA/Applications/Demo_Pall")),
            std::string::npos)
      << log;
  // A start that finds every folder names none.
  fs::remove(root / "logs" / "log.txt");
  assemble_groups();
  EXPECT_EQ(read_text(root / "logs" / "log.txt").find("Store Folder"), std::string::npos);
}

// A text file without an item beside the robots: the start-up traces its
// path and shows nothing, and the robot loads.
TEST_F(StoreStartup, AFileWithoutAnItemInAGroupFolderIsTracedAndNothingIsShown) {
  const fs::path notes = root / "APP_DATA" / "Applications" / "Demo_Pall" / "Robots" / "notes.txt";
  write_file(notes, "the robot was serviced in May\n");
  fs::remove(root / "logs" / "log.txt");
  msg_line_active = 0;
  assemble_groups();
  EXPECT_EQ(num_items_in_group(GRP_ROBOTS), 1);
  EXPECT_TRUE(traced("No Item Section - File Skipped " + group_folder(GRP_ROBOTS, "../APP_DATA/Applications/Demo_Pall") +
                     "/notes.txt"));
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_EQ(msg_line_active, 0);
  EXPECT_FALSE(fs::exists(root / "logs" / "log.txt"));
}

TEST_F(StoreStartup, AnOldCommonFolderSeedsOnlyAMissingApplicationFolder) {
  sAny_Group* robots = Any_Groups[GRP_ROBOTS];
  write_file(root / "APP_DATA" / "Robots" / "R.txt", "r");
  write_file(root / "APP_DATA" / "Robots" / "Sub" / "S.txt", "s");
  // The store's entries, as the listing and a backup take them: a name
  // beginning with "." too, the item writer's temporary file not.
  write_file(root / "APP_DATA" / "Robots" / ".Spare" / ".T.txt", "t");
  write_file(root / "APP_DATA" / "Robots" / ".~item-save-R.tmp", "half");
  struct Case {
    const char* app;
    bool make_empty_first;
    bool copied;
  } cases[] = {{"Fresh", false, true}, {"Existing", true, false}};
  for (const Case& c : cases) {
    const fs::path target = root / "APP_DATA" / "Applications" / c.app / "Robots";
    fs::create_directories(target.parent_path());
    if (c.make_empty_first) fs::create_directories(target);
    str_set(robots->folder, target.c_str(), sizeof robots->folder);
    copy_old_group_folder(GRP_ROBOTS);
    EXPECT_TRUE(fs::is_directory(target)) << c.app;
    EXPECT_EQ(fs::exists(target / "R.txt"), c.copied) << c.app;
    EXPECT_EQ(fs::exists(target / "Sub" / "S.txt"), c.copied) << c.app;
    EXPECT_EQ(fs::exists(target / ".Spare" / ".T.txt"), c.copied) << c.app;
    EXPECT_FALSE(fs::exists(target / ".~item-save-R.tmp")) << c.app;
  }
  fs::remove_all(root / "APP_DATA" / "Robots");
  const fs::path lonely = root / "APP_DATA" / "Applications" / "Lonely" / "Robots";
  fs::create_directories(lonely.parent_path());
  str_set(robots->folder, lonely.c_str(), sizeof robots->folder);
  copy_old_group_folder(GRP_ROBOTS);
  EXPECT_TRUE(fs::is_directory(lonely));
  EXPECT_TRUE(fs::is_empty(lonely));
}

}  // namespace

namespace {

using namespace store_test;

TEST(GroupTexts, CaptionsAndHintsFollowTheLanguageTableAndOptionsStay) {
  record_host();
  init_langs();
  ASSERT_EQ(lang_add_text("Setups", "Sound", "Ton", "Klang am PC", "", false), 0);
  ASSERT_EQ(lang_add_text("Setups", "Setups", "Einstellungen", "", "", false), 0);
  EXPECT_EQ(translate_all_groups(), 0);
  sAny_Group* setups = Any_Groups[GRP_SETUPS];
  EXPECT_STREQ(setups->title.text, "Einstellungen");
  EXPECT_STREQ(setups->fields[0].caption, "Ton");
  EXPECT_STREQ(setups->fields[0].hint, "Klang am PC");
  EXPECT_STREQ(setups->fields[0].key, "Sound:");
  // Not in the table: the caption is the key as the table knows it.
  EXPECT_STREQ(setups->fields[1].caption, "Ongo");
  const sLangText* on_off = static_cast<const sLangText*>(setups->fields[0].options);
  ASSERT_EQ(setups->fields[0].count, 2);
  EXPECT_STREQ(on_off[0].text, "Off");
  EXPECT_STREQ(on_off[1].text, "On");
  EXPECT_EQ(translate_group_texts(setups), 10);
}

}  // namespace

namespace {

using namespace store_test;

TEST_F(StoreStartup, TheEngineeringMenuEntryShowsTheHomeLocation) {
  assemble_groups();
  register_gval_menu();
  const int n = num_in_buffer(&buf_Integration_Functions);
  ASSERT_GT(n, 0);
  auto* entry = static_cast<sMenu_Function_Item*>(position_in_buffer(&buf_Integration_Functions, n - 1));
  EXPECT_STREQ(entry->caption, "TesT Get FLT");
  EXPECT_STREQ(entry->category, "MGRP_gval");
  traces.clear();
  entry->function();
  EXPECT_TRUE(traced("LOC =X,Y,Z    800:    0:  900 ROTS   180:    0:    0"));
  EXPECT_EQ(traces_starting("Frame =").size(), 1u);
  EXPECT_EQ(traces_starting("Tool =").size(), 1u);
}

}  // namespace

namespace {
// The memory this process holds, in KiB.
long held_kib() { return held_bytes() / 1024; }

// The cells of the alarm item's table, row by row.
std::vector<std::string> alarm_rows() {
  std::vector<std::string> rows;
  sUser* alarms = get_item_by_name(GRP_ALARM, "Cell_Alarms");
  if (alarms == nullptr) return rows;
  for (int k = 0; s1P* slot = item_slot(alarms, k); k++) {
    if (std::strcmp(slot->key, "Items:") != 0) continue;
    for (int r = 0; r < num_in_buffer(&slot->blines); r++) {
      const sBLine* row = static_cast<const sBLine*>(position_in_buffer(&slot->blines, r));
      rows.push_back(std::string(bline_cell(row, 0)) + "|" + bline_cell(row, 1));
    }
  }
  return rows;
}
}  // namespace

// Reloading every group, as saving objects does over a shift, takes the
// storage of the rows of the items it replaces instead of new storage; the
// reloaded items keep their rows.
TEST_F(StoreStartup, ReloadingTheGroupsDoesNotGrowTheProcess) {
  assemble_groups();
  set_group_folders_and_load();
  traces.clear();
  warnings.clear();
  const std::vector<std::string> rows = alarm_rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2], "Safety Door|Door_Alarm");
  const long after_first = held_kib();
  ASSERT_GT(after_first, 0);
  for (int i = 0; i < 50; i++) {
    set_group_folders_and_load();
    traces.clear();  // the recording host keeps every line; this process does not
    warnings.clear();
  }
  EXPECT_LT(held_kib() - after_first, 1024) << "KiB after 50 reloads";
  EXPECT_EQ(alarm_rows(), rows);
}
