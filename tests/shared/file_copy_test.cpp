/*
 * Checks file copying, appending, folder-tree copying and folder listing against real files in a
 * scratch folder. The fixture installs a warning callback that collects messages, so a test can
 * check both the returned code and what was reported. Each test builds its input with put() and
 * reads results back with slurp(), comparing whole contents. The single-file functions return 0
 * for success and -1 for failure, while the tree copies return 1 for success.
 */
#include "shared/file_copy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shared/host_callbacks.h"
#include "tests/run_folder.h"

namespace fs = std::filesystem;

namespace {

// Global because the callback is a lambda without captures and can reach no fixture member.
std::vector<std::string> warnings;

// A file that cannot be opened reads as an empty string, so tests for empty files check existence
// separately.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary, closed at the end of the statement, so the bytes are written out
// before the copy reads them.
void put(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

class FileCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    warnings.clear();
    cKey_Base keys{};
    keys.warn = [](const char* m, const char* d) { warnings.push_back(std::string(m) + d); };
    store_zero_functions(keys);
    // The test name and process id keep runs at the same time out of each other's folders.
    dir_ = run_folder() / "file_copy_test" /
           (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    store_zero_functions(cKey_Base{});
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(FileCopy, KeepsEveryByte) {
  std::string bytes;
  // A fixed seed gives the same bytes on every run.
  std::mt19937 random(3);
  for (int i = 0; i < 300000; i++) bytes += static_cast<char>(random());
  put(dir_ / "a.bin", bytes);
  put(dir_ / "empty", "");
  // The destination comes first, then the source.
  EXPECT_EQ(make_copy_file((dir_ / "b.bin").c_str(), (dir_ / "a.bin").c_str()), 0);
  EXPECT_EQ(slurp(dir_ / "b.bin"), bytes);
  EXPECT_EQ(make_copy_file((dir_ / "e2").c_str(), (dir_ / "empty").c_str()), 0);
  EXPECT_TRUE(fs::exists(dir_ / "e2"));
  EXPECT_EQ(fs::file_size(dir_ / "e2"), 0u);
  // Onto itself: nothing is lost.
  EXPECT_EQ(copy_file_to_Diff_Dir("a.bin", dir_.c_str(), dir_.c_str()), 0);
  EXPECT_EQ(slurp(dir_ / "a.bin"), bytes);
  fs::create_directories(dir_ / "other");
  EXPECT_EQ(copy_file_to_Diff_Dir_And_File(dir_.c_str(), "a.bin", (dir_ / "other").c_str(), "c.bin"), 0);
  EXPECT_EQ(slurp(dir_ / "other" / "c.bin"), bytes);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(FileCopy, FailuresAreReportedAsFailures) {
  EXPECT_EQ(make_copy_file((dir_ / "out").c_str(), (dir_ / "missing").c_str()), -1);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("Couldnt find File ", 0), 0u);
  // A missing source must not leave an empty destination behind.
  EXPECT_FALSE(fs::exists(dir_ / "out"));

  put(dir_ / "a", "abc");
  warnings.clear();
  EXPECT_EQ(make_copy_file((dir_ / "no" / "such" / "out").c_str(), (dir_ / "a").c_str()), -1);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("Couldnt Open Write File ", 0), 0u);

  // A full device: the write fails and the copy says so.
  put(dir_ / "big", std::string(200000, 'x'));
  warnings.clear();
  // On Linux /dev/full opens normally but refuses every write for lack of space, so this reaches
  // the write error and not the open error.
  EXPECT_EQ(make_copy_file("/dev/full", (dir_ / "big").c_str()), -1);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("Couldnt Write File ", 0), 0u);

  FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  // The data is far larger than a usual stdio buffer, so the error appears inside add_file and not
  // only at fclose.
  EXPECT_EQ(add_file(full, (dir_ / "big").c_str()), -1);
  std::fclose(full);
}

TEST_F(FileCopy, AddFileAppends) {
  put(dir_ / "a", "one\n");
  put(dir_ / "b", "two\n");
  FILE* out = std::fopen((dir_ / "joined").c_str(), "wb");
  EXPECT_EQ(add_file(out, (dir_ / "a").c_str()), 0);
  EXPECT_EQ(add_file(out, (dir_ / "b").c_str()), 0);
  EXPECT_EQ(add_file(out, (dir_ / "c").c_str()), -1);
  std::fclose(out);
  EXPECT_EQ(slurp(dir_ / "joined"), "one\ntwo\n");
}

TEST_F(FileCopy, TreeIsCopiedWhole) {
  const fs::path src = dir_ / "src";
  put(src / "top.txt", "t");
  put(src / ".hidden", "h");
  put(src / "one" / "mid.txt", "m");
  // The length is given because the data starts with a zero byte, which would otherwise end the
  // string at once.
  put(src / "one" / "two" / "deep.bin", std::string("\0\xff", 2));
  put(src / ".git" / "skip", "s");
  // Opening a pipe for reading waits for a writer, so a copy that did not skip it would hang.
  ASSERT_EQ(mkfifo((src / "pipe").c_str(), 0600), 0);
  // Points back at its own parent, so following it would never end.
  fs::create_directory_symlink(src, src / "loop");
  EXPECT_EQ(copy_absolute_directory_from_to(src.c_str(), (dir_ / "dst").c_str()), 1);
  EXPECT_EQ(slurp(dir_ / "dst" / "top.txt"), "t");
  EXPECT_EQ(slurp(dir_ / "dst" / ".hidden"), "h");
  EXPECT_EQ(slurp(dir_ / "dst" / "one" / "mid.txt"), "m");
  EXPECT_EQ(slurp(dir_ / "dst" / "one" / "two" / "deep.bin"), std::string("\0\xff", 2));
  EXPECT_FALSE(fs::exists(dir_ / "dst" / ".git"));
  EXPECT_FALSE(fs::exists(dir_ / "dst" / "pipe"));
  EXPECT_FALSE(fs::exists(dir_ / "dst" / "loop"));

  // Into a folder of its own: the copy does not copy itself.
  EXPECT_EQ(copy_absolute_directory_from_to(src.c_str(), (src / "backup").c_str()), 1);
  EXPECT_TRUE(fs::exists(src / "backup" / "one" / "two" / "deep.bin"));
  EXPECT_FALSE(fs::exists(src / "backup" / "backup"));

  // The relative copy resolves both of its paths against this global.
  std::snprintf(BASE_DIRECTORY, sizeof BASE_DIRECTORY, "%s", dir_.c_str());
  EXPECT_EQ(copy_relative_directory_from_to("src/one", "rel"), 1);
  EXPECT_EQ(slurp(dir_ / "rel" / "two" / "deep.bin"), std::string("\0\xff", 2));
}

TEST_F(FileCopy, FolderListingStepsThroughFiles) {
  fs::create_directories(dir_ / "empty");
  EXPECT_EQ(get_a_file_fn((dir_ / "empty").c_str(), "*.*", 0), nullptr);
  put(dir_ / "list" / "a.txt", "");
  put(dir_ / "list" / "B.TXT", "");
  put(dir_ / "list" / "c.txt", "");
  put(dir_ / "list" / "d.bmp", "");
  // A folder whose name fits the pattern must not be listed as a file.
  fs::create_directories(dir_ / "list" / "sub.txt");
  std::set<std::string> found;
  // The first call starts the listing and later ones continue it with null arguments. Each path is
  // copied into the set before the next call, and the set makes the order irrelevant. "B.TXT" is
  // expected too, so the pattern ignores case.
  for (char* p = get_a_file_fn((dir_ / "list").c_str(), "*.txt", 0); p;
       p = get_a_file_fn(nullptr, nullptr, 1))
    found.insert(p);
  const std::string base = (dir_ / "list").string() + "/";
  EXPECT_EQ(found, (std::set<std::string>{base + "B.TXT", base + "a.txt", base + "c.txt"}));
  EXPECT_EQ(get_a_file_fn(nullptr, nullptr, 1), nullptr);
}

}  // namespace
