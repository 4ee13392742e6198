// The memory of a simulated robot controller, kept in a folder so that tests
// and the demo can look at what was sent: one file JOBS/<name>.JBI per job
// and the lines of state.txt (HOLD, SERVO, MODE, JOB, LINE, POSITION, one
// VAR <type> <number> <value text>, FRAME <number> <values> and
// IO <group> <byte> line each). Both simulated controllers keep it: the
// host-control controller of tools/robot_controller and the kit stand-in.
#pragma once

#include <map>
#include <string>

struct controller_memory {
  std::map<std::string, std::string> jobs;  // by name, without ".JBI"
  std::map<int, std::string> vars[7];       // by type: the value text of each variable
  std::map<int, std::string> frames;        // user frame values, joined by ","
  std::map<int, int> io;                    // signal group -> byte of 8 signals
  int hold = 0, servo = 0, mode = 1;        // mode 1 teach, 2 play
  std::string current_job;
  int line = 0, step = 0;
  std::string position = "100.000,200.000,300.000,0.0000,90.0000,180.0000,4";
  std::string joints = "1000,-2000,3000,-4000,5000,-6000";
  bool operator==(const controller_memory&) const = default;
};

// Reads the folder's memory into mem (fields not in the folder keep their
// values); false when the folder does not exist.
bool controller_memory_load(controller_memory* mem, const std::string& folder);

// Writes the state file and every job. Each file is written beside its place
// and renamed over it, so a reader never sees half a file and a job that
// could not be written keeps its old copy. Job files no longer in memory are
// removed. False when a file could not be written.
bool controller_memory_save(const controller_memory& mem, const std::string& folder);

// Writes the state file only, for a change that left the jobs as they were.
bool controller_memory_save_state(const controller_memory& mem, const std::string& folder);

// Writes one whole file through a temporary beside it; false (and the old
// file untouched) when it cannot be written.
bool controller_write_file(const std::string& path, const std::string& bytes);

// The whole content of a file; false when it cannot be read.
bool controller_read_file(const std::string& path, std::string* bytes);

// Whether a job name is a plain file name (no folder parts, no control
// characters, at most 99 characters).
bool controller_plain_name(const std::string& name);
