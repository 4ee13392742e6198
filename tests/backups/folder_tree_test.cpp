// Copying and deleting folder trees: what is copied, the list file, failures.
#include "app/store/folder_tree.h"

#include <gtest/gtest.h>
#include <chrono>
#include <cstring>
#include <functional>
#include <unistd.h>

#include "app/shell/main_loop.h"
#include "app/shell/message_boxes.h"
#include "shared/host_callbacks.h"
#include "shared/periodic_tasks.h"
#include "tests/backups/tree_support.h"
#include "tests/vcl/offscreen_app.h"

using namespace tree_test;

namespace {

class FolderTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    root = enter_fresh_folder();
    source = root / "src";
    destination = root / "dst";
  }
  std::vector<std::string> list() { return read_lines(root / COPY_LIST_FILE); }
  fs::path root, source, destination;
};

}  // namespace

TEST_F(FolderTreeTest, CopiesFilesAndFoldersDotEntriesTooButNotTheWritersTemporaries) {
  write_file(source / "a.txt", "alpha");
  write_file(source / "sub" / "b.txt", "beta");
  write_file(source / "sub" / "deeper" / "c.txt", "gamma");
  write_file(source / ".config", "hidden");
  write_file(source / ".hidden_dir" / "x.txt", "x");
  write_file(source / "sub" / ".~item-save-b.tmp", "half");
  fs::create_directories(source / "empty");

  EXPECT_EQ(copy_tree_logged(source.c_str(), destination.c_str(), nullptr), 0);
  EXPECT_EQ(tree_listing(destination),
            (std::vector<std::string>{".config=hidden", ".hidden_dir/", ".hidden_dir/x.txt=x", "a.txt=alpha",
                                      "empty/", "sub/", "sub/b.txt=beta", "sub/deeper/",
                                      "sub/deeper/c.txt=gamma"}));
  EXPECT_FALSE(form_msg->Visible);  // hidden again at the end

  const std::vector<std::string> lines = list();
  const std::string d = destination.string(), s = source.string();
  auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_EQ(lines.front(), "Making Dir " + d);
  EXPECT_TRUE(has("Making Dir " + d + "/sub"));
  EXPECT_TRUE(has("Making Dir " + d + "/sub/deeper"));
  EXPECT_TRUE(has("Making Dir " + d + "/empty"));
  EXPECT_TRUE(has("File copied new_file_or_dir: " + d + "/sub/deeper/c.txt   old_file_or_dir: " + s +
                  "/sub/deeper/c.txt"));
  EXPECT_EQ(lines.size(), 10u);
}

namespace {
int plant_runs = 0;
int plant_task() { return ++plant_runs; }
}  // namespace

// A long copy, and the long delete of a restore, hold the main loop's
// tick: the tasks that take the plant's data run meanwhile, every loop
// interval, and no other.
TEST_F(FolderTreeTest, ALongCopyOrDeleteLetsThePlantTasksRunAndNoOther) {
  prance_init();
  prs plant{};
  std::strncpy(plant.name, "plant", sizeof plant.name - 1);
  plant.flags = PRANCE_PLANT_DATA;
  plant.fn = plant_task;
  ASSERT_GT(add_any_prance(&SYS_prance, plant), 0);
  static int other_runs = 0;
  prs other{};
  std::strncpy(other.name, "other", sizeof other.name - 1);
  other.fn = [] { return ++other_runs; };
  ASSERT_GT(add_any_prance(&SYS_prance, other), 0);
  const int ticks = loop_ticks, ending = shutting_down;
  loop_ticks = 2;  // the loop runs its tasks, the program is not ending
  shutting_down = 0;
  const struct {
    const char* work;
    std::function<int()> run;
    double long_ms;  // what takes a few tenths of a second on this machine
    bool of_a_copy;  // the work removes a copy made before it
  } works[] = {{"copy", [&] { return copy_tree_logged(source.c_str(), destination.c_str(), nullptr); }, 400, false},
               {"delete", [&] { return delete_tree(destination.c_str()); }, 200, true}};
  int files = 0;
  for (const auto& w : works) {
    SCOPED_TRACE(w.work);
    // Files added until the work takes long enough; the delete takes a
    // fresh copy each time.
    double elapsed_ms = 0;
    for (int batch = 256; elapsed_ms < w.long_ms && files < 40000; batch *= 2) {
      for (int i = 0; i < batch; i++) write_file(source / ("f" + std::to_string(files++)), std::string(16384, 'x'));
      if (w.of_a_copy) {
        ASSERT_EQ(copy_tree_logged(source.c_str(), destination.c_str(), nullptr), 0);
      }
      plant_runs = other_runs = 0;
      const auto begin = std::chrono::steady_clock::now();
      ASSERT_EQ(w.run(), 0);
      elapsed_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    }
    ASSERT_GE(elapsed_ms, w.long_ms) << files << " files";
    // They run between two files once a loop interval has passed, so how
    // often depends on how long a file takes on a loaded machine: the count
    // is a figure, and the check is that they ran meanwhile.
    EXPECT_GE(plant_runs, 2) << elapsed_ms << " ms";
    RecordProperty(std::string(w.work) + "_plant_runs_per_interval",
                   std::to_string(plant_runs * LOOP_INTERVAL_MS / elapsed_ms));
    EXPECT_EQ(other_runs, 0);
  }
  EXPECT_FALSE(fs::exists(destination));
  loop_ticks = ticks;
  shutting_down = ending;
  prance_init();
}

TEST_F(FolderTreeTest, OverwritesOlderCopiesAndKeepsOtherFiles) {
  write_file(source / "sub" / "b.txt", "new");
  write_file(destination / "sub" / "b.txt", "old and longer");
  write_file(destination / "sub" / "own.txt", "mine");
  write_file(root / COPY_LIST_FILE, "earlier line\n");

  EXPECT_EQ(copy_tree_logged(source.c_str(), destination.c_str(), nullptr), 0);
  EXPECT_EQ(read_file(destination / "sub" / "b.txt"), "new");
  EXPECT_EQ(read_file(destination / "sub" / "own.txt"), "mine");
  // The list is appended to; the existing destination is not made again but
  // its existing sub-folder is listed.
  EXPECT_EQ(list(), (std::vector<std::string>{"earlier line", "Making Dir " + destination.string() + "/sub",
                                              "File copied new_file_or_dir: " + destination.string() +
                                                  "/sub/b.txt   old_file_or_dir: " + source.string() +
                                                  "/sub/b.txt"}));
}

// The copy's progress window goes when the copy stops; the library's
// warning of the file that failed, shown for its time by the program's
// warning callback, stays in its place.
TEST_F(FolderTreeTest, FailedFileCopyStopsAndListsEveryEnclosingFolder) {
  struct Warned {
    const char* what;
    void (*warn)(const char*, const char*);
    bool shown;  // the window shows the warning once the copy stopped
  };
  const cKey_Base host = vKey_Base;
  for (const Warned& warned : {Warned{"no warning callback", nullptr, false},
                               Warned{"the program's warning", show_warning_10s, true}}) {
    SCOPED_TRACE(warned.what);
    fs::remove_all(source);
    fs::remove_all(destination);
    fs::remove(root / COPY_LIST_FILE);
    vKey_Base.warn = warned.warn;
    write_file(source / "a" / "b" / "f.txt", "data");
    // A folder in the way of the file makes its copy fail.
    fs::create_directories(destination / "a" / "b" / "f.txt");

    EXPECT_EQ(copy_tree_logged(source.c_str(), destination.c_str(), nullptr), 1);
    const std::string d = destination.string();
    EXPECT_EQ(list(), (std::vector<std::string>{
                          "Making Dir " + d + "/a", "Making Dir " + d + "/a/b",
                          "File copied new_file_or_dir: " + d + "/a/b/f.txt   old_file_or_dir: " +
                              source.string() + "/a/b/f.txt",
                          "Directory  " + d + "/a/b", "Directory  " + d + "/a"}));
    EXPECT_EQ(static_cast<bool>(form_msg->Visible), warned.shown);
    if (warned.shown) {
      EXPECT_EQ(form_msg->Caption.get().utf8(), "Couldnt Open Write File ");
      form_msg->but_OK->OnClick(form_msg->but_OK);
    }
  }
  vKey_Base = host;
}

TEST_F(FolderTreeTest, EmptyOrMissingSourceAndCopyIntoItself) {
  fs::create_directories(source);
  EXPECT_EQ(copy_tree_logged(source.c_str(), destination.c_str(), nullptr), 0);
  EXPECT_TRUE(fs::is_directory(destination));
  EXPECT_TRUE(fs::is_empty(destination));
  EXPECT_EQ(list(), std::vector<std::string>{"Making Dir " + destination.string()});

  // A source that cannot be listed copies nothing and is not a failure.
  EXPECT_EQ(copy_tree_logged((root / "missing").c_str(), (root / "dst2").c_str(), nullptr), 0);
  EXPECT_TRUE(fs::is_empty(root / "dst2"));

  // A destination inside the source is refused before anything is copied.
  write_file(source / "f.txt", "x");
  EXPECT_EQ(copy_tree_logged(source.c_str(), (source / "copy").c_str(), nullptr), 1);
  EXPECT_TRUE(fs::is_empty(source / "copy"));
}

TEST_F(FolderTreeTest, FolderLinksAreNotFollowedByTheCopy) {
  write_file(root / "outside" / "secret.txt", "s");
  write_file(source / "f.txt", "x");
  fs::create_directory_symlink(root / "outside", source / "link");
  EXPECT_EQ(copy_tree_logged(source.c_str(), destination.c_str(), nullptr), 0);
  EXPECT_EQ(tree_listing(destination), std::vector<std::string>{"f.txt=x"});
}

TEST_F(FolderTreeTest, DeleteRemovesTheWholeTree) {
  write_file(source / "a.txt", "a");
  write_file(source / "sub" / "deeper" / "c.txt", "c");
  fs::create_directories(source / "empty");
  EXPECT_EQ(delete_tree(source.c_str()), 0);
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(delete_tree((root / "missing").c_str()), -1);
}

TEST_F(FolderTreeTest, DeleteRemovesDotEntriesAndTheWritersTemporariesToo) {
  write_file(source / "keep" / ".config", "c");
  write_file(source / "keep" / ".~item-save-x.tmp", "t");
  write_file(source / ".dot_dir" / "gone.txt", "g");
  write_file(source / "other" / "gone.txt", "g");
  EXPECT_EQ(delete_tree(source.c_str()), 0);
  EXPECT_FALSE(fs::exists(source));
}

TEST_F(FolderTreeTest, CopyLeavesOutTheFolderItGoesInto) {
  write_file(source / "a.txt", "alpha");
  write_file(source / "backups" / "older" / "b.txt", "an older backup");
  fs::create_directories(source / "backups" / "new");
  // Into its own source the copy is refused, unless the part it goes to is left out.
  EXPECT_EQ(copy_tree_logged(source.c_str(), (source / "backups" / "new").c_str(), nullptr), 1);
  EXPECT_EQ(copy_tree_leaving_out(source.c_str(), (source / "backups" / "new").c_str(),
                                  (source / "backups").c_str()),
            0);
  EXPECT_EQ(tree_listing(source / "backups" / "new"), (std::vector<std::string>{"a.txt=alpha"}));
  // The next copy leaves nothing out.
  EXPECT_EQ(copy_tree_logged(source.c_str(), destination.c_str(), nullptr), 0);
  EXPECT_TRUE(fs::exists(destination / "backups" / "older" / "b.txt"));
}

TEST_F(FolderTreeTest, DeleteRemovesLinksWithoutTouchingWhatTheyPointAt) {
  write_file(root / "outside" / "precious.txt", "p");
  write_file(source / "f.txt", "x");
  fs::create_directory_symlink(root / "outside", source / "dir_link");
  fs::create_symlink(root / "outside" / "precious.txt", source / "file_link");
  EXPECT_EQ(delete_tree(source.c_str()), 0);
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(read_file(root / "outside" / "precious.txt"), "p");

  fs::create_directory_symlink(root / "outside", root / "tree_link");
  EXPECT_EQ(delete_tree((root / "tree_link").c_str()), 0);
  EXPECT_EQ(read_file(root / "outside" / "precious.txt"), "p");
}
