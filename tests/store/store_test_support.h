// What the store tests share: a host that records trace lines and warnings,
// temporary folders, and copies of fixture folders and of the demo
// installation.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shared/ring_buffer.h"

namespace store_test {

namespace fs = std::filesystem;

// Trace lines (tracing on) and warnings ("message|detail") received.
extern std::vector<std::string> traces;
extern std::vector<std::string> warnings;

// Registers the recording host with ondara and empties the records.
void record_host();
bool traced(const std::string& line);
// The traces that begin with the label, in order.
std::vector<std::string> traces_starting(const std::string& label);

// A fresh, empty folder under the build folder, named after the running test.
fs::path fresh_folder(const std::string& tag = "");
// Copies the fixture folder (relative to the store fixtures) into to.
void copy_fixture(const std::string& fixture, const fs::path& to);
// Copies the demo installation into a fresh folder; returns its root.
fs::path copy_demo();
// Writes a text file.
void write_file(const fs::path& path, const std::string& text);

// Runs the program's start-up folders for a working folder: the current
// folder and WORKING/BASE/APP_DIRECTORY.
void enter_working_folder(const fs::path& working);

// The processors the calling thread may run on, kept when it is made and
// given back at its end; pin_to_one lets the thread run on the first of
// them only.
class Processors_Kept {
 public:
  Processors_Kept();
  ~Processors_Kept();
  Processors_Kept(const Processors_Kept&) = delete;
  Processors_Kept& operator=(const Processors_Kept&) = delete;
  int allowed() const { return CPU_COUNT(&kept_); }
  bool pin_to_one();

 private:
  cpu_set_t kept_;
};

// The bytes of every record of an item ring, in ring order, the slots'
// header's pointer (its own record's slots, checked) left out.
std::vector<std::string> ring_records(S0buffer* ring);

}  // namespace store_test
