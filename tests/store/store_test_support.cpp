/*
 * Gives store tests a recording host and disposable folders to work on. record_host registers
 * callbacks that append to the shared traces and warnings vectors, which traced and
 * traces_starting then search, so it has to run before the code under test. The folder helpers
 * build their trees under a path named after the running test, and enter_working_folder points the
 * process at one of them.
 */
#include "tests/store/store_test_support.h"

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "shared/folders.h"
#include "shared/host_callbacks.h"
#include "shared/store_item.h"
#include "shared/text_utils.h"
#include "tests/run_folder.h"

namespace store_test {

std::vector<std::string> traces;
std::vector<std::string> warnings;

namespace {

int trace_switch = 1;
void record_line(int, const char* text) { traces.emplace_back(text); }
void record_warning(const char* message, const char* detail) {
  warnings.push_back(std::string(message) + "|" + (detail ? detail : ""));
}
void record_fatal(const char* message, const char* detail) {
  // ADD_FAILURE marks the test failed but does not stop it, so control returns to the code that
  // reported the fatal error.
  ADD_FAILURE() << "fatal: " << message << " " << (detail ? detail : "");
}

}  // namespace

void record_host() {
  cKey_Base keys{};
  keys.trace_switch = &trace_switch;
  keys.trace_line = record_line;
  keys.warn = record_warning;
  keys.fatal = record_fatal;
  store_zero_functions(keys);
  // Cleared after registration, so anything recorded during it is dropped too.
  traces.clear();
  warnings.clear();
}

bool traced(const std::string& line) {
  for (const std::string& t : traces)
    if (t == line) return true;
  return false;
}

std::vector<std::string> traces_starting(const std::string& label) {
  std::vector<std::string> found;
  for (const std::string& t : traces)
    if (t.rfind(label, 0) == 0) found.push_back(t);
  return found;
}

fs::path fresh_folder(const std::string& tag) {
  // Null outside a running test, so this can't be called from static set-up. A second call with
  // the same tag in one test wipes the first folder.
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name() + tag;
  // Parameterized names contain slashes, which would nest folders: "A/B.C/0" becomes "A_B.C_0".
  for (char& c : name)
    if (c == '/') c = '_';
  const fs::path folder = run_folder() / "store_tests" / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

void copy_fixture(const std::string& fixture, const fs::path& to) {
  fs::create_directories(to);
  fs::copy(fs::path(TEST_FIXTURES) / "store" / fixture, to, fs::copy_options::recursive);
}

fs::path copy_demo() {
  const fs::path root = fresh_folder("_demo");
  fs::copy(fs::path(TEST_FIXTURES).parent_path().parent_path() / "demo", root,
           fs::copy_options::recursive);
  return root;
}

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

void enter_working_folder(const fs::path& working) {
  // A failed assertion returns from this function only; the caller goes on with the three folders
  // unchanged.
  ASSERT_EQ(chdir(working.c_str()), 0);
  str_set(WORKING_DIRECTORY, working.c_str(), TEXT_SIZE);
  str_adds(BASE_DIRECTORY, WORKING_DIRECTORY, "/..", TEXT_SIZE);
  str_adds(APP_DIRECTORY, BASE_DIRECTORY, "/APP_DATA", TEXT_SIZE);
}

std::vector<std::string> ring_records(S0buffer* ring) {
  std::vector<std::string> out;
  for (int i = 0; i < num_in_buffer(ring); i++) {
    auto* record = static_cast<sUser*>(position_in_buffer(ring, i));
    std::string bytes(reinterpret_cast<const char*>(record), sizeof(sUser));
    if (record->params.kind == 'F') {
      EXPECT_EQ(record->params.data, reinterpret_cast<char*>(record->param_slots)) << i;
    }
    constexpr size_t pointer_size = sizeof record->params.data;
    // The address differs between otherwise equal rings, so it is zeroed in the copy to let the
    // bytes be compared.
    std::memset(bytes.data() + offsetof(sUser, params) + offsetof(S0buffer, data), 0, pointer_size);
    out.push_back(std::move(bytes));
  }
  return out;
}

Processors_Kept::Processors_Kept() {
  CPU_ZERO(&kept_);
  // An empty set marks a failed read: pin_to_one then returns false and the destructor restores
  // nothing.
  if (sched_getaffinity(0, sizeof kept_, &kept_) != 0) CPU_ZERO(&kept_);
}

Processors_Kept::~Processors_Kept() {
  if (CPU_COUNT(&kept_) > 0) sched_setaffinity(0, sizeof kept_, &kept_);
}

bool Processors_Kept::pin_to_one() {
  for (int cpu = 0; cpu < CPU_SETSIZE; cpu++)
    if (CPU_ISSET(cpu, &kept_)) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      return sched_setaffinity(0, sizeof one, &one) == 0;
    }
  return false;
}

}  // namespace store_test
