// The layers of the program and its libraries, bottom up, as a table of
// path patterns, and the check that a file includes only its own layer and
// those below it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct sLayer_Rule {
  const char* pattern;  // fnmatch pattern of a path below the source root
  int rank;             // a file may include ranks up to its own
  const char* layer;
};

// The program's table; the first rule that matches a path holds.
extern const std::vector<sLayer_Rule> program_layers;

// The folders whose files the check reads.
extern const std::vector<std::string> checked_folders;

// The rule of a path ("app/shell/trace.h"), or null when none matches.
const sLayer_Rule* layer_of(const std::string& path, const std::vector<sLayer_Rule>& rules);

// One line per fault of the tree below root: "<file>:<line>: includes <path>
// (<layer> above <layer>)", or a file or include that no rule places.
std::vector<std::string> layer_faults(const std::filesystem::path& root,
                                      const std::vector<sLayer_Rule>& rules);

// One line per header of the tree below root that stands away from its
// source: "<header>: its source <path> stands in another folder". A header's
// source is the .cpp (or .cc) of its name; a header with one in its own
// folder, or with none anywhere, stands where it should.
std::vector<std::string> header_faults(const std::filesystem::path& root);
