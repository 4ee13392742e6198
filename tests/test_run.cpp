// What every test program does besides its cases: it works in a folder of its
// own (tests/run_folder.h), its cases in a subfolder of it, and it says the
// order its cases ran in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "tests/run_folder.h"

namespace {

namespace fs = std::filesystem;

struct RunFolder {
  fs::path path;
  pid_t owner = getpid();  // a forked child that exits leaves it alone

  RunFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/durovazod-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror(("durovazod tests: no run folder " + pattern).c_str());
      std::abort();
    }
    path = pattern;
    const fs::path home = path / "home";
    const fs::path runtime = path / "runtime";  // mode 0700, as the runtime folder must be
    mkdir(home.c_str(), 0700);
    mkdir(runtime.c_str(), 0700);
    setenv("TMPDIR", path.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
  }
  ~RunFolder() {
    if (getpid() != owner) return;
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// Made before every other object of the program and so removed after all of
// them, also after those that write their files as they go (Qt's settings).
RunFolder the_run __attribute__((init_priority(101)));

// The cases run in a folder of the run's own ("work"), not in the folder the
// program was started from (CTest's, in the build tree): what a case writes
// by a relative name (the program's run counter, Qt's settings kept beside
// the working folder) goes with the run. A case reaches the build tree's
// files by their full names. Only a test program changes folder, as its cases
// begin; GoogleTest's own children (death tests) start again from the folder
// the program was started from, and a benchmark that links this keeps it.
class WorkFolder : public ::testing::EmptyTestEventListener {
  void OnTestProgramStart(const ::testing::UnitTest&) override {
    const fs::path work = the_run.path / "work";
    if (mkdir(work.c_str(), 0700) != 0 || chdir(work.c_str()) != 0) {
      std::perror(("durovazod tests: no working folder " + work.string()).c_str());
      std::abort();
    }
  }
};

// The seed of a shuffled run, first, so that the output of a run that fails
// (also one that crashes) names the order to repeat.
class OrderNote : public ::testing::EmptyTestEventListener {
  void OnTestIterationStart(const ::testing::UnitTest& unit, int) override {
    if (!GTEST_FLAG_GET(shuffle)) return;
    std::printf("Cases in the order of seed %d (again: --gtest_shuffle --gtest_random_seed=%d)\n",
                unit.random_seed(), unit.random_seed());
    std::fflush(stdout);
  }
};

const bool listening = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new WorkFolder);
  ::testing::UnitTest::GetInstance()->listeners().Append(new OrderNote);
  return true;
}();

}  // namespace

const std::filesystem::path& run_folder() { return the_run.path; }
