/*
 * Checks the source tree against two rules by reading its files: a file may include only from its
 * own layer or a lower one, and a source stands in the folder of its header. Both checks walk the
 * same sorted list of files and return one text for each fault, so an empty result means the rule
 * is kept. For the first, the path of the including file and that of the included one are each
 * matched to a layer and their ranks compared. The second pairs files by name without extension.
 */
#include "tests/layers/layer_rules.h"

#include <fnmatch.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>

namespace fs = std::filesystem;

// Bottom up, one folder a rank. The main window (app/shell/front.h and the
// making of it, front.cpp) is a service: every layer places its controls on
// it; the program's top (app/program: entry, window creation, start-up
// sequence, the bodies of the main window's handlers that reach above the
// shell, exit) stands on everything.
const std::vector<sLayer_Rule> program_layers = {
    {"shared/*", 0, "ondara"},
    {"platform/*", 1, "platform"},
    {"comms/*", 2, "kelvo"},
    {"robot_link/*", 2, "trusk"},
    {"app/shell/*", 3, "shell services"},
    {"app/screens/*", 4, "screens"},
    {"app/store/*", 5, "store"},
    {"app/plant_io/*", 6, "plant I/O"},
    {"app/robot/*", 7, "robot"},
    {"app/cell/*", 8, "cell set-up"},
    {"app/pallet_design/*", 9, "pallet design"},
    {"app/palletising/*", 10, "palletising"},
    {"app/vision/*", 11, "vision"},  // with its tools/, editor/ and exit/
    {"app/pick_place/*", 12, "pick and place"},
    {"app/program/*", 13, "program top"},
};

// Files outside these folders, such as the tests, are not checked themselves. The list also
// decides which included paths must have a layer.
const std::vector<std::string> checked_folders = {"app", "shared", "comms", "robot_link",
                                                  "platform"};

const sLayer_Rule* layer_of(const std::string& path, const std::vector<sLayer_Rule>& rules) {
  for (const sLayer_Rule& rule : rules)
    if (fnmatch(rule.pattern, path.c_str(), 0) == 0) return &rule;
  return nullptr;
}

namespace {

bool is_source(const fs::path& p) {
  const std::string e = p.extension().string();
  return e == ".h" || e == ".hpp" || e == ".cpp" || e == ".cc";
}

std::string describe(const sLayer_Rule& rule) {
  return std::string(rule.layer) + ", rank " + std::to_string(rule.rank);
}

// The sources and headers of the checked folders below root, in order.
std::vector<fs::path> checked_files(const fs::path& root) {
  std::vector<fs::path> files;
  for (const std::string& folder : checked_folders) {
    // A folder that is absent is passed over, as the iterator would throw on it.
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder))
      if (entry.is_regular_file() && is_source(entry.path())) files.push_back(entry.path());
  }
  // Directory iteration has no fixed order; sorting keeps the fault lists the same from run to
  // run.
  std::sort(files.begin(), files.end());
  return files;
}

bool is_header(const fs::path& p) { return p.extension() == ".h" || p.extension() == ".hpp"; }

}  // namespace

std::vector<std::string> layer_faults(const fs::path& root, const std::vector<sLayer_Rule>& rules) {
  // Only quoted includes match, so system headers in angle brackets are left out. The first group
  // holds the path between the quotes.
  static const std::regex include_line(R"(^\s*#\s*include\s*"([^"]+)\")");
  const std::vector<fs::path> files = checked_files(root);
  std::vector<std::string> faults;
  for (const fs::path& file : files) {
    // The patterns expect paths relative to root with forward slashes.
    const std::string name = fs::relative(file, root).generic_string();
    const sLayer_Rule* own = layer_of(name, rules);
    if (own == nullptr) {
      faults.push_back(name + ": no layer holds this file");
      continue;
    }
    std::ifstream in(file);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      number++;
      std::smatch m;
      if (!std::regex_search(line, m, include_line)) continue;
      // For example, "arm.h" included by "app/robot/arm.cpp" becomes "app/robot/arm.h" before its
      // layer is looked up.
      std::string target = m[1].str();
      // A bare name is a file of the including file's own folder.
      if (target.find('/') == std::string::npos)
        target = (fs::path(name).parent_path() / target).generic_string();
      const sLayer_Rule* its = layer_of(target, rules);
      const std::string where = name + ":" + std::to_string(number) + ": includes " + target;
      if (its == nullptr) {
        // A target without a layer is a fault only if its top folder is one of the checked ones;
        // other paths, such as those of a library, are ignored.
        const std::string top = target.substr(0, target.find('/'));
        if (std::find(checked_folders.begin(), checked_folders.end(), top) != checked_folders.end())
          faults.push_back(where + " (no layer holds it)");
        continue;
      }
      // Equal ranks may include each other, as comms and robot_link do at 2. A file in app/shell
      // (3) that includes one of app/store (5) is a fault.
      if (its->rank > own->rank)
        faults.push_back(where + " (" + describe(*its) + ", above " + describe(*own) + ")");
    }
  }
  return faults;
}

std::vector<std::string> header_faults(const fs::path& root) {
  const std::vector<fs::path> files = checked_files(root);
  // The sources of each name.
  std::map<std::string, std::vector<fs::path>> sources;
  // Sources of the same name in different folders are gathered under one key.
  for (const fs::path& file : files)
    if (!is_header(file)) sources[file.stem().string()].push_back(file);
  std::vector<std::string> faults;
  for (const fs::path& header : files) {
    if (!is_header(header)) continue;
    const auto found = sources.find(header.stem().string());
    // A header without a source of its name has nothing to compare and passes.
    if (found == sources.end()) continue;
    const bool beside = std::any_of(found->second.begin(), found->second.end(), [&](const fs::path& s) {
      return s.parent_path() == header.parent_path();
    });
    // One source beside the header is enough, even if others of that name stand elsewhere;
    // otherwise each of them is reported.
    if (beside) continue;
    for (const fs::path& source : found->second)
      faults.push_back(fs::relative(header, root).generic_string() + ": its source " +
                       fs::relative(source, root).generic_string() + " stands in another folder");
  }
  return faults;
}
