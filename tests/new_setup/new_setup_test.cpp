// A new installation without its set-up item: the start-up asks, pages
// through the applications in the options dialog and saves the new set-up,
// which the next start runs. Real dialogs on the offscreen platform, a
// fixture installation copied into a fresh folder.
#include "app/store/new_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/store/group_folders.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/text_utils.h"
#include "shared/watchdog.h"
#include "tests/store/store_test_support.h"
#include "tests/vcl/dialog_driving.h"

// Qt's keyword macro would hide the rows' member of that name.
#undef slots

using namespace dialog_driving;
namespace fs = std::filesystem;

namespace {

std::string tree_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> tree_lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class NewSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    if (!dlog_options) new Tdlog_options(Application);
    dlog_options->Hide();
    root = store_test::fresh_folder();
    fs::copy(fs::path(TEST_FIXTURES) / "new_setup" / "cell", root, fs::copy_options::recursive);
    store_test::enter_working_folder(root / "bin");
    str_set(app_data_folder, "..\\APP_DATA", sizeof app_data_folder);
    str_set(startup_setup_name, "Default", sizeof startup_setup_name);
    std::memset(static_cast<void*>(&Plint_Setup), 0, sizeof Plint_Setup);
    store_test::record_host();
    dog_init(0);
    // A case before may have left the new set-up's watchdog waiting.
    std::memset(static_cast<void*>(&ask_all_dog), 0, sizeof ask_all_dog);
    start_trace();
  }
  void TearDown() override {
    dlog_options->Hide();
    EXPECT_FALSE(answers_pending());
  }

  // Steps the watchdogs as the main loop does, until the new set-up's
  // watchdog has ended or the ticks are used up.
  static void run_ticks(int ticks) {
    for (int i = 0; i < ticks && ask_all_dog.active; i++) {
      update_dog_fn();
      QCoreApplication::processEvents();
    }
  }
  std::string memo_text() const {
    std::string text;
    for (int i = 0; i < dlog_options->Memo->Lines->Count(); i++)
      text += to_text(dlog_options->Memo->Lines->Strings(i));
    return text;
  }
  fs::path setups() const { return root / "APP_DATA" / "Setups"; }
  fs::path root;
};

}  // namespace

TEST_F(NewSetup, TheEngineerPagesThroughTheApplicationsAndTheChoiceIsSaved) {
  assemble_groups();
  ASSERT_TRUE(ask_all_dog.active);
  EXPECT_STREQ(ask_all_dog.name, "ASK_ALL ");
  EXPECT_EQ(num_items_in_group(GRP_OPERATORS), 0);  // no other group is loaded

  run_ticks(1);  // the empty item
  EXPECT_EQ(ask_all_dog.step, 1);
  std::string caption;
  answer_text("Line three", &caption);
  run_ticks(1);  // the question, modal
  EXPECT_EQ(caption, "Default");
  EXPECT_EQ(ask_all_dog.step, 2);
  run_ticks(1);
  ASSERT_TRUE(dlog_options->Visible);
  EXPECT_EQ(to_text(dlog_options->Caption), std::string("Which App"));
  EXPECT_EQ(memo_text(), "Alpha_Cell");
  run_ticks(5);  // the dialog is modeless: the watchdog waits for OK or Cancel
  EXPECT_EQ(ask_all_dog.step, 3);
  EXPECT_TRUE(ask_all_dog.active);
  click(dlog_options->Image1);
  EXPECT_EQ(memo_text(), "Beta_Cell");
  click(dlog_options->Image1);
  EXPECT_EQ(memo_text(), "Gamma_Cell");
  click(dlog_options->Image2);
  click(dlog_options->BitBtn2);  // OK on the second page
  EXPECT_FALSE(dlog_options->Visible);
  run_ticks(5);
  EXPECT_FALSE(ask_all_dog.active);
  EXPECT_EQ(ask_all_dog.step, 5);

  // "Application:" names the second application; every other field is empty.
  const auto lines = tree_lines(setups() / "Default.txt");
  ASSERT_FALSE(lines.empty());
  int values = 0;
  for (const std::string& line : lines) {
    for (const char* key : {"Sound:", "Ongo:", "Authorization:", "Lang:", "Online:", "polling_ms:",
                            "Log_Days:", "Def_User:", "Available_Langs:"})
      if (line.rfind(key, 0) == 0) {
        EXPECT_EQ(line.find_first_not_of(' ', strlen(key)), std::string::npos) << line;
        values++;
      }
  }
  EXPECT_EQ(values, 9);
  EXPECT_TRUE(store_test::warnings.empty());

  // The next start finds the new set-up and runs its application.
  std::memset(static_cast<void*>(&Plint_Setup), 0, sizeof Plint_Setup);
  dog_init(0);
  std::memset(static_cast<void*>(&ask_all_dog), 0, sizeof ask_all_dog);
  assemble_groups();
  EXPECT_FALSE(ask_all_dog.active);
  EXPECT_STREQ(Plint_Setup.Name, "Default");
  EXPECT_STREQ(item_field_value(&Plint_Setup, SETUP_APPLICATION_SLOT), "Beta_Cell");
  EXPECT_STREQ(Plint_Setup.Notes, "Line three");
}

TEST_F(NewSetup, CancelAtEitherQuestionSavesNothing) {
  assemble_groups();
  for (bool at_question : {true, false}) {
    SCOPED_TRACE(at_question);
    dog_init(0);
    ask_new_setup();
    run_ticks(1);
    answer_text(at_question ? nullptr : "");
    run_ticks(1);
    if (!at_question) {
      run_ticks(1);
      ASSERT_TRUE(dlog_options->Visible);
      click(dlog_options->BitBtn1);  // Cancel
    }
    run_ticks(3);
    EXPECT_FALSE(ask_all_dog.active);
    EXPECT_FALSE(fs::exists(setups() / "Default.txt"));
  }
  EXPECT_EQ(count_traced("Exit Result =-1"), 0);
}

TEST_F(NewSetup, ClosingTheDialogByItsFrameLeavesTheWatchdogWaiting) {
  assemble_groups();
  answer_text("");
  run_ticks(3);
  ASSERT_TRUE(dlog_options->Visible);
  dlog_options->widget()->close();
  run_ticks(20);
  EXPECT_TRUE(ask_all_dog.active);
  EXPECT_EQ(ask_all_dog.step, 3);
  EXPECT_FALSE(fs::exists(setups() / "Default.txt"));
}

TEST_F(NewSetup, TheChoiceIsTakenByPositionAtTheTimeOfOk) {
  assemble_groups();
  answer_text("");
  run_ticks(3);
  ASSERT_TRUE(dlog_options->Visible);
  click(dlog_options->Image2);  // the last page: Gamma_Cell
  fs::remove(root / "APP_DATA" / "Applications" / "Gamma_Cell.txt");
  load_common_group(GRP_APPLICATIONS);  // now only two applications
  click(dlog_options->BitBtn2);
  run_ticks(3);
  EXPECT_FALSE(ask_all_dog.active);
  EXPECT_EQ(count_traced("Exit Result =2"), 1);
  EXPECT_FALSE(fs::exists(setups() / "Default.txt"));
}

TEST_F(NewSetup, WithoutApplicationsNothingIsAsked) {
  fs::remove_all(root / "APP_DATA" / "Applications");
  assemble_groups();
  EXPECT_FALSE(ask_all_dog.active);
  EXPECT_EQ(active_dogs[0], nullptr);
  EXPECT_FALSE(fs::exists(setups() / "Default.txt"));
}

TEST_F(NewSetup, AMissingSetUpOfAnotherNameNeverReplacesTheStoredDefault) {
  const std::string stored = "-{---\nName:  Default\nApplication: Alpha_Cell\n-}---\n";
  store_test::write_file(setups() / "Default.txt", stored);
  str_set(startup_setup_name, "Line2", sizeof startup_setup_name);
  assemble_groups();
  answer_text("");
  run_ticks(3);
  ASSERT_TRUE(dlog_options->Visible);
  click(dlog_options->BitBtn2);  // the first application
  run_ticks(3);
  EXPECT_EQ(tree_text(setups() / "Default.txt"), stored);
  EXPECT_TRUE(fs::exists(setups() / "Line2.txt"));
}

TEST_F(NewSetup, AStepOutsideTheTableIsTracedAndLeftAsItIs) {
  for (int step : {6, -1}) {
    sDog dog{};
    dog.active = 1;
    dog.step = step;
    EXPECT_EQ(ask_new_setup_step(&dog), -100);
    EXPECT_EQ(dog.step, step);
    EXPECT_EQ(dog.active, 1);
  }
  EXPECT_EQ(count_traced("GOT TO BAD VAL "), 2);
}

TEST_F(NewSetup, TheTestItemsOfTheMenu) {
  load_common_group(GRP_SETUPS);
  // "NEW setup" writes an empty set-up "Def", anew each time.
  for (int run = 0; run < 2; run++) {
    new_setup_test();
    const auto lines = tree_lines(setups() / "Def.txt");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Application: "), lines.end());
  }
  // make_empty_item and the library's empty item agree.
  static sUser a, b;
  EXPECT_EQ(make_empty_item(store_group(GRP_SETUPS), GRP_SETUPS, &a, "Same"), 10);
  fillin_empty_obj(store_group(GRP_SETUPS), GRP_SETUPS, &b, "Same");
  EXPECT_EQ(std::memcmp(&a, &b, offsetof(sUser, params)), 0);  // the ring points at each own slots
  EXPECT_EQ(a.params.count, b.params.count);
  EXPECT_EQ(std::memcmp(a.param_slots, b.param_slots, sizeof a.param_slots), 0);
  // "ANY_DATA" traces the same six lines on every run.
  start_trace();
  any_data_test();
  any_data_test();
  EXPECT_EQ(count_traced("Data1: Data2: Data3"), 12);
}

TEST(TextRows, PoolSlotsAndTheirRefusals) {
  sData_Row row{};
  ASSERT_TRUE(init_data_row(&row, 2, 8));
  struct Case {
    int slot;
    const char* text;
    bool stored;
    int used;
  } cases[] = {
      {0, "abc", true, 4},    {1, nullptr, true, 5},  // a null text is the empty text
      {2, "x", false, 5},     {-1, "x", false, 5},    // outside the slots
      {0, "abcd", false, 5},  // needs 5 bytes, 3 are left
      {0, "ab", true, 8},     // a second copy in the same slot; the first keeps its place
      {1, "", false, 8},      // the pool is full: even the empty text is refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(set_row_text(&row, c.slot, c.text), c.stored);
    EXPECT_EQ(row.used, c.used);
  }
  EXPECT_STREQ(row.slots[0], "ab");
  EXPECT_STREQ(row.pool, "abc");
  // The same sizes keep the storage; other sizes make it anew.
  char* pool = row.pool;
  ASSERT_TRUE(init_data_row(&row, 2, 8));
  EXPECT_EQ(row.pool, pool);
  EXPECT_EQ(row.slots[0], nullptr);
  EXPECT_EQ(row.used, 0);
  ASSERT_TRUE(init_data_row(&row, 3, 16));
  EXPECT_EQ(row.slot_count, 3);
  EXPECT_EQ(row.pool_size, 16);
  free_data_row(&row);
  EXPECT_FALSE(set_row_text(&row, 0, "x"));

  sAny_Data table{};
  ASSERT_TRUE(init_any_data(&table, 3, 2, 4));
  EXPECT_TRUE(set_any_data_text(&table, 2, 1, "abc"));
  EXPECT_TRUE(set_any_data_text(&table, 2, 0, "too long"));  // refused by the row, still true
  EXPECT_EQ(table.rows[2].slots[0], nullptr);
  EXPECT_FALSE(set_any_data_text(&table, 3, 0, "x"));
  EXPECT_FALSE(set_any_data_text(&table, -1, 0, "x"));
  free_any_data(&table);
  EXPECT_EQ(table.rows, nullptr);
  EXPECT_EQ(table.row_count, 0);
}
