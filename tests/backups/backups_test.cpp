// Backing up the demo store, changing it and restoring it whole or in part.
#include "app/store/backups.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>

#include "app/shell/main_loop.h"
#include "app/store/folder_tree.h"
#include "shared/folders.h"
#include "shared/periodic_tasks.h"
#include "shared/text_utils.h"
#include "tests/backups/tree_support.h"
#include "tests/vcl/offscreen_app.h"

using namespace tree_test;

namespace {

class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    root = enter_fresh_folder();
    store = root / "APP_DATA";
    fs::copy(fs::path(TEST_FIXTURES).parent_path().parent_path() / "demo" / "APP_DATA", store,
             fs::copy_options::recursive);
    fs::create_directories(root / "backups");
  }
  fs::path root, store;
};

}  // namespace

TEST(BackupNames, DatedFolderAndTitle) {
  std::tm t{};
  t.tm_year = 114, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = 14, t.tm_min = 3, t.tm_sec = 9;
  EXPECT_EQ(dated_backup_folder("/b", "before update", t), "/b/2014 March 5_14 3 9 before update");
  EXPECT_EQ(dated_backup_folder("/b", "", t), "/b/2014 March 5_14 3 9");
  EXPECT_EQ(dated_backup_folder("/b", "a/b:c", t), "/b/2014 March 5_14 3 9 a b c");
  EXPECT_EQ(dated_backup_folder("/b", "../../etc", t), "/b/2014 March 5_14 3 9 .. .. etc");
  t.tm_mon = 1;
  EXPECT_EQ(dated_backup_folder("/b", "x  \r\n", t), "/b/2014 Febuary 5_14 3 9 x");
}

TEST_F(BackupTest, RoundTripWholeAndInPart) {
  const auto original = tree_listing(store);
  const std::string made = backup_store((root / "backups").string(), "first", store.c_str());
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(backup_kind(made.c_str()), "app data");
  EXPECT_FALSE(backup_date_text(made.c_str()).empty());
  const fs::path saved = fs::path(made) / "APP_DATA";
  EXPECT_EQ(tree_listing(saved), original);

  // Change and delete items, then restore whole with deletion first.
  const fs::path some_file = [&] {
    for (const auto& e : fs::recursive_directory_iterator(store))
      if (e.is_regular_file()) return e.path();
    return fs::path();
  }();
  ASSERT_FALSE(some_file.empty());
  write_file(some_file, "changed");
  fs::remove_all(store / "Users");
  write_file(store / "extra.txt", "not in the backup");
  ASSERT_EQ(restore_folder(saved.string(), store.string(), true), 0);
  EXPECT_EQ(tree_listing(store), original);
  EXPECT_FALSE(fs::exists(root / "APP_DATA.restore"));
  EXPECT_FALSE(fs::exists(root / "APP_DATA.old"));

  // Without deletion the backup is copied over and other files stay.
  write_file(store / "extra.txt", "mine");
  write_file(some_file, "changed");
  ASSERT_EQ(restore_folder(saved.string(), store.string(), false), 0);
  EXPECT_EQ(read_file(store / "extra.txt"), "mine");
  fs::remove(store / "extra.txt");
  EXPECT_EQ(tree_listing(store), original);

  // One file alone.
  const fs::path folder = some_file.parent_path(), relative = fs::relative(folder, store);
  write_file(some_file, "changed");
  ASSERT_EQ(restore_file((saved / relative).string(), folder.string(), some_file.filename().string()), 0);
  EXPECT_EQ(tree_listing(store), original);
}

// Names the store loads like any other: each is backed up, restored and
// compared, and a restore with deletion first can be made again and again.
TEST_F(BackupTest, OddNamesGoThroughBackupAndRepeatedRestores) {
  struct Odd {
    const char* what;
    fs::path path;
  };
  const std::vector<Odd> odd = {
      {"leading dot", "Users/.Night_Shift.txt"},
      {"leading dot folder", ".Spare/.keep"},
      {"spaces", "Users/Night  Shift Lead .txt"},
      {"non-ASCII", "Users/Jos\xC3\xA9 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.txt"},
      {"case twin, upper", "Users/TWIN.txt"},
      {"case twin, lower", "Users/twin.txt"},
  };
  for (const Odd& o : odd) write_file(store / o.path, std::string("item of ") + o.what);
  // The item writer's temporary file is no part of the store.
  write_file(store / "Users" / ".~item-save-Operator.tmp", "half written");
  const auto original = [&] {
    auto listing = tree_listing(store);
    listing.erase(std::remove(listing.begin(), listing.end(), "Users/.~item-save-Operator.tmp=half written"),
                  listing.end());
    return listing;
  }();
  const std::string made = backup_store((root / "backups").string(), "odd", store.c_str());
  ASSERT_FALSE(made.empty());
  const fs::path saved = fs::path(made) / "APP_DATA";
  EXPECT_EQ(tree_listing(saved), original);
  for (const Odd& o : odd) {
    SCOPED_TRACE(o.what);
    EXPECT_EQ(read_file(saved / o.path), std::string("item of ") + o.what);
  }
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (const Odd& o : odd) write_file(store / o.path, "changed");
    write_file(store / ".extra", "not in the backup");
    ASSERT_EQ(restore_folder(saved.string(), store.string(), true), 0);
    EXPECT_EQ(tree_listing(store), original);
    EXPECT_FALSE(fs::exists(root / "APP_DATA.old"));
    EXPECT_FALSE(fs::exists(root / "APP_DATA.restore"));
  }
}

TEST_F(BackupTest, FailedRestoreKeepsTheCurrentStore) {
  const auto original = tree_listing(store);
  // A missing backup changes nothing, with or without deletion first.
  EXPECT_EQ(restore_folder((root / "missing").string(), store.string(), true), -1);
  EXPECT_EQ(restore_folder((root / "missing").string(), store.string(), false), -1);
  EXPECT_EQ(tree_listing(store), original);
}

namespace {
int stop_signal_raised() { return raise(SIGTERM); }
}  // namespace

// A stop signal that comes while a backup's or a restore's copy runs (the
// copy holds the tick; the plant's task that runs meanwhile raises it here)
// ends the copy between two files. The backup begun is deleted whole: only
// part of the store, it would be offered to a restore as a backup. A restore
// with deletion first leaves the store as it was. Each case runs in a
// process of its own, as the signal is the process's.
TEST_F(BackupTest, AStopSignalDuringTheCopyLeavesNoPartOfABackupAndTheStoreWhole) {
  // Files enough for a copy of a tenth of a second or more.
  constexpr int BULK_FILES = 4000;
  for (int i = 0; i < BULK_FILES; i++)
    write_file(store / "Bulk" / ("item_" + std::to_string(i) + ".txt"), std::string(4096, 'x'));
  const auto original = tree_listing(store);
  const fs::path saved_root = root / "saved";
  fs::create_directories(saved_root);
  const std::string made = backup_store(saved_root.string(), "whole", store.c_str());
  ASSERT_FALSE(made.empty());
  const fs::path saved = fs::path(made) / "APP_DATA";
  for (const auto& e : fs::recursive_directory_iterator(saved))
    if (e.is_regular_file() && e.path().filename().string().rfind("item_", 0) == 0) write_file(e.path(), "older");
  fs::remove(root / COPY_LIST_FILE);

  struct Stopped_Copy {
    const char* what;
    std::function<bool()> run;  // true: the copy gave its failure
  };
  const fs::path backups = root / "backups";
  const std::vector<Stopped_Copy> copies = {
      {"backup", [&] { return backup_store(backups.string(), "stopped", store.c_str()).empty(); }},
      {"restore with deletion first", [&] { return restore_folder(saved.string(), store.string(), true) == -1; }},
  };
  for (const Stopped_Copy& copy : copies) {
    SCOPED_TRACE(copy.what);
    const pid_t child = fork_with_windows();
    if (child == 0) {
      prance_init();
      prs plant{};
      std::strncpy(plant.name, "plant", sizeof plant.name - 1);
      plant.flags = PRANCE_PLANT_DATA;
      plant.fn = stop_signal_raised;
      add_any_prance(&SYS_prance, plant);
      loop_ticks = 2;  // the loop runs its tasks
      shutting_down = 0;
      end_on_stop_signals();
      const bool failed = copy.run();
      _exit(failed && stop_signal_seen() == SIGTERM ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the copy stopped at the signal";
    const size_t copied = read_lines(root / COPY_LIST_FILE).size();
    EXPECT_GT(copied, 0u) << "the copy had begun";
    EXPECT_LT(copied, static_cast<size_t>(BULK_FILES)) << "and stopped before its end";
    fs::remove(root / COPY_LIST_FILE);
    EXPECT_TRUE(fs::is_empty(backups)) << "no part of a backup is left";
    EXPECT_EQ(tree_listing(store), original) << "the store as it was";
    EXPECT_FALSE(fs::exists(root / "APP_DATA.restore"));
    EXPECT_FALSE(fs::exists(root / "APP_DATA.old"));
  }
}

namespace {

// While it lives, writes beyond this many bytes of a file fail as on a full
// disk (the signal that would end the process is ignored meanwhile).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &before_);
    signal_before_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = before_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before_);
    signal(SIGXFSZ, signal_before_);
  }

 private:
  rlimit before_{};
  void (*signal_before_)(int) = nullptr;
};

}  // namespace

// Restoring one file over the store's file on a disk that fills part-way
// leaves the store's file as it was (and no half-written copy beside it);
// with room the file is replaced whole.
TEST_F(BackupTest, AOneFileRestoreThatCannotBeWrittenWholeLeavesTheStoresFileAsItWas) {
  const fs::path users = store / "Users";
  const fs::path saved = root / "backups" / "b1" / "APP_DATA" / "Users";
  const std::string backed_up(256 * 1024, 'b');
  write_file(saved / "Operator.txt", backed_up);
  const auto before = tree_listing(users);
  {
    FileSizeLimit full_disk(64 * 1024);
    EXPECT_EQ(restore_file(saved.string(), users.string(), "Operator.txt"), -1);
  }
  EXPECT_EQ(tree_listing(users), before);
  EXPECT_EQ(restore_file(saved.string(), users.string(), "Operator.txt"), 0);
  EXPECT_EQ(read_file(users / "Operator.txt"), backed_up);
}

// The same for a restore of "every thing" without deletion: the file that
// did not fit stays as it was, and with room it is put in place whole while
// the files the store alone has stay.
TEST_F(BackupTest, AFolderRestoreWithoutDeletionThatCannotBeWrittenWholeLeavesEachStoreFileWhole) {
  const fs::path users = store / "Users";
  const fs::path saved = root / "backups" / "b1" / "APP_DATA" / "Users";
  const std::string backed_up(256 * 1024, 'b');
  write_file(saved / "Operator.txt", backed_up);
  write_file(users / "Mine.txt", "mine");
  const auto before = tree_listing(users);
  {
    FileSizeLimit full_disk(64 * 1024);
    EXPECT_EQ(restore_folder(saved.string(), users.string(), false), -1);
  }
  EXPECT_TRUE(tree_listing(users) == before) << "Operator.txt holds " << fs::file_size(users / "Operator.txt");
  EXPECT_EQ(restore_folder(saved.string(), users.string(), false), 0);
  EXPECT_EQ(read_file(users / "Operator.txt"), backed_up);
  EXPECT_EQ(read_file(users / "Mine.txt"), "mine");
}

// A backup root set to the installation, its parent or the store offers the
// program's own folders as backups: none of them is deleted, nor anything
// in the store; a backup inside the installation still is.
TEST_F(BackupTest, TheRunningInstallationAndItsStoreAreNeverDeletedAsBackups) {
  const std::string app_before = APP_DIRECTORY, base_before = BASE_DIRECTORY,
                    working_before = WORKING_DIRECTORY;
  fs::create_directories(root / "bin");
  str_set(WORKING_DIRECTORY, (root / "bin").c_str(), TEXT_SIZE);
  str_adds(BASE_DIRECTORY, WORKING_DIRECTORY, "/..", TEXT_SIZE);
  str_adds(APP_DIRECTORY, BASE_DIRECTORY, "/APP_DATA", TEXT_SIZE);
  write_file(root / "backups" / "2014 March 5_14 3 9" / "APP_DATA" / "x.txt", "x");
  struct Case {
    fs::path root;
    std::string name;
    int result;
  };
  const Case cases[] = {
      {root.parent_path(), root.filename().string(), -1},
      {root, "APP_DATA", -1},
      {root, "bin", -1},
      {store, "Users", -1},
      {store / "Users", "Operator.txt", -1},
      {root / "backups", "2014 March 5_14 3 9", 0},
  };
  const auto before = tree_listing(store);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(delete_backup_named(c.root.string(), c.name), c.result);
    EXPECT_EQ(fs::exists(c.root / c.name), c.result != 0);
  }
  EXPECT_EQ(tree_listing(store), before);
  EXPECT_TRUE(fs::is_directory(root / "bin"));
  str_set(APP_DIRECTORY, app_before.c_str(), TEXT_SIZE);
  str_set(BASE_DIRECTORY, base_before.c_str(), sizeof BASE_DIRECTORY);
  str_set(WORKING_DIRECTORY, working_before.c_str(), TEXT_SIZE);
}

TEST_F(BackupTest, NamesThatLeaveTheirFolderAreRefused) {
  write_file(root / "backups" / "b1" / "APP_DATA" / "x", "x");
  for (const char* name : {"..", "../APP_DATA", "", "a/b"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(delete_backup_named((root / "backups").string(), name), -1);
    EXPECT_EQ(restore_file((root / "backups").string(), store.string(), name), -1);
  }
  EXPECT_TRUE(fs::exists(store));
  EXPECT_EQ(delete_backup_named((root / "backups").string(), "b1"), 0);
  EXPECT_FALSE(fs::exists(root / "backups" / "b1"));
  write_file(root / "backups" / "full" / "other.txt", "o");
  EXPECT_EQ(backup_kind((root / "backups" / "full").c_str()), "full");
}
