// A check of a generated INFORM job file that any test can run on the
// bytes of a job: how the file is framed and what the controller needs of
// it to run at all. Each fault is one text; an empty list means the job
// passes.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace inform {

struct Job_Check_Options {
  // The job name the "//NAME" line must carry; empty: the file name's stem
  // ("KV0.JBI" gives KV0).
  std::string job_name;
  // Position variables written to the robot before the job is downloaded:
  // a SETE line may change their elements without a whole SET earlier.
  std::set<int> robot_positions;
};

// The lines of a job whose every line ends in CR LF, without the CR LF;
// a line that does not is a fault.
std::vector<std::string> job_lines(const std::string& bytes, std::vector<std::string>* faults);

// The faults of the job text (the file's bytes) of that file name.
std::vector<std::string> check_job(const std::string& bytes, const std::string& file_name,
                                   const Job_Check_Options& options = {});

// The same for a job file on disk (a missing file is one fault).
std::vector<std::string> check_job_file(const std::string& path,
                                        const Job_Check_Options& options = {});

// The faults joined into one text, for a test's message.
std::string describe(const std::vector<std::string>& faults);

}  // namespace inform
