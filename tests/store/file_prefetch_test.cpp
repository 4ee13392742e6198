// Reading a group's files ahead of the loader: every file's bytes and
// status arrive in order, also through a window of two, with a taker that
// is slower or faster than the reading, with a file that cannot be opened,
// with two readings at once (a load inside a load), in a child of fork, and
// when the taker stops half way.
#include "app/store/file_prefetch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/shared/sanitizer_build.h"

namespace fs = std::filesystem;

namespace {

class FilePrefetch : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of each test's own and the process's: ctest runs the cases
    // side by side, and other test programs run beside this one.
    folder_ = fs::path(testing::TempDir()) /
              ("file_prefetch_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "sub");
    // Sizes around the read sizes: empty, small, one past 64 KB, large.
    const size_t sizes[] = {0, 1, 600, 65535, 65536, 65537, 200000};
    for (int i = 0; i < 60; i++) {
      const std::string name = (i % 7 == 3 ? "sub/" : "") + ("Item_" + std::to_string(i) + ".txt");
      std::string text;
      const size_t size = sizes[i % 7];
      for (size_t k = 0; k < size; k++) text.push_back(static_cast<char>('a' + (k * 7 + i) % 26));
      std::ofstream(folder_ / name, std::ios::binary) << text;
      names_.push_back(name);
      texts_.push_back(text);
    }
    names_.insert(names_.begin() + 30, "Missing.txt");
    texts_.insert(texts_.begin() + 30, "");
    fd_ = open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    if (fd_ >= 0) close(fd_);
    fs::remove_all(folder_);
  }
  // Takes every file in order and checks it; a pause after some files.
  void take_all(File_Prefetch* ahead, std::chrono::microseconds pause, const std::string& what) {
    std::string text = "left over";
    for (size_t k = 0; k < names_.size(); k++) {
      struct stat st {};
      const bool ok = ahead->take(k, &text, &st);
      const bool missing = names_[k] == "Missing.txt";
      EXPECT_EQ(ok, !missing) << what << " " << names_[k];
      if (!missing) {
        EXPECT_EQ(text, texts_[k]) << what << " " << names_[k];
        EXPECT_EQ(static_cast<size_t>(st.st_size), texts_[k].size()) << what << " " << names_[k];
        EXPECT_TRUE(S_ISREG(st.st_mode)) << what << " " << names_[k];
      }
      if (k % 5 == 0) std::this_thread::sleep_for(pause);
    }
  }
  fs::path folder_;
  int fd_ = -1;
  std::vector<std::string> names_, texts_;
};

TEST_F(FilePrefetch, EveryFileArrivesWholeAndInOrder) {
  const struct {
    size_t window;
    std::chrono::microseconds pause;
    const char* what;
  } cases[] = {
      {32, std::chrono::microseconds(0), "fast taker"},
      {2, std::chrono::microseconds(0), "window of two"},
      {2, std::chrono::microseconds(3000), "slow taker, window of two"},
      {8, std::chrono::microseconds(1000), "slow taker"},
  };
  for (const auto& c : cases) {
    File_Prefetch ahead(fd_, names_, c.window);
    take_all(&ahead, c.pause, c.what);
  }
}

// The readers held back by a full window are woken as the taker goes on, not
// by their 10 ms look again: with a window of four, 1,000 small files take
// some 40 ms here, and half a second when the readers wait out their time.
TEST_F(FilePrefetch, ReadersHeldByTheWindowAreWokenAsTheTakerGoesOn) {
  std::vector<std::string> names;
  for (int i = 0; i < 1000; i++) names.push_back(names_[static_cast<size_t>(i % 3) + 1]);
  const auto start = std::chrono::steady_clock::now();
  File_Prefetch ahead(fd_, names, 4);
  std::string text;
  struct stat st {};
  for (size_t k = 0; k < names.size(); k++) {
    ASSERT_TRUE(ahead.take(k, &text, &st));
    ASSERT_EQ(text, texts_[k % 3 + 1]) << k;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST_F(FilePrefetch, TwoReadingsAtOnceEachGetTheirFiles) {
  File_Prefetch outer(fd_, names_, 4);
  std::string text;
  struct stat st {};
  ASSERT_TRUE(outer.take(0, &text, &st));
  {
    // While the outer reading is not done: as a callback's load would.
    File_Prefetch inner(fd_, names_, 4);
    take_all(&inner, std::chrono::microseconds(0), "inner");
  }
  for (size_t k = 1; k < names_.size(); k++) {
    if (outer.take(k, &text, &st)) {
      EXPECT_EQ(text, texts_[k]) << names_[k];
    }
  }
  // And the process's readers serve the next one again.
  File_Prefetch next(fd_, names_);
  take_all(&next, std::chrono::microseconds(0), "after");
}

TEST_F(FilePrefetch, ATakerThatStopsHalfWayEndsTheReading) {
  const auto start = std::chrono::steady_clock::now();
  {
    File_Prefetch ahead(fd_, names_, 2);
    std::string text;
    struct stat st {};
    for (size_t k = 0; k < 10; k++) ahead.take(k, &text, &st);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  File_Prefetch again(fd_, names_);
  take_all(&again, std::chrono::microseconds(0), "again");
}

TEST_F(FilePrefetch, AChildOfForkReadsWithAReaderOfItsOwn) {
  { File_Prefetch first(fd_, names_); take_all(&first, std::chrono::microseconds(0), "parent"); }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);  // a child that waits for a reader it does not have ends
    File_Prefetch ahead(fd_, names_);
    std::string text;
    struct stat st {};
    int wrong = 0;
    for (size_t k = 0; k < names_.size(); k++)
      if (ahead.take(k, &text, &st) && text != texts_[k]) wrong++;
    _exit(wrong == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child hung or crashed";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

namespace {
// CPU time of the process's threads other than the calling one, in ms,
// from the scheduler's own accounting (nanoseconds).
double other_threads_cpu_ms() {
  const std::string self = std::to_string(gettid());
  double ns = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::ifstream stat(task.path() / "schedstat");
    double on_cpu = 0;
    if (stat >> on_cpu) ns += on_cpu;
  }
  return ns / 1e6;
}
}  // namespace

// The reading threads sleep between loads without spinning: a loader that
// loads a group now and then (parsing between) leaves them idle. They used
// to look out a millisecond after every group, three of them, which cost
// more CPU than the reading.
TEST_F(FilePrefetch, TheReadersUseNoCpuWhileTheyWait) {
  {
    File_Prefetch warm(fd_, names_);
    take_all(&warm, std::chrono::microseconds(0), "warm");
  }
  std::vector<std::string> small;
  for (int i = 0; i < 12; i++) small.push_back("Item_" + std::to_string(i % 7 == 3 ? 0 : i) + ".txt");
  const double before = other_threads_cpu_ms();
  for (int load = 0; load < 40; load++) {
    {
      File_Prefetch ahead(fd_, small);
      std::string text;
      struct stat st {};
      for (size_t k = 0; k < small.size(); k++) ASSERT_TRUE(ahead.take(k, &text, &st));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3));  // the loader's other work
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const double spent = other_threads_cpu_ms() - before;
  // The readers' own work here is 40 x 12 small files, well under 20 ms on
  // a quiet machine and up to 34 ms seen with every core busy (under
  // AddressSanitizer, whose checks and threads cost about as much again,
  // under 40 ms, and up to 63 ms seen with the other memory suites running
  // beside it); the look-out alone was at least 40 x 1 ms for each of three
  // readers, 120 ms, which the limit keeps well apart.
  EXPECT_LT(spent, built_with_asan ? 90.0 : 60.0) << "ms of CPU of the reading threads";
}
