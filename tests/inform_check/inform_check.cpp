/*
 * Collects everything wrong with a job's bytes as plain texts, so that one run reports all the
 * faults found and not just the first. The bytes are split into lines, the fixed header is
 * compared line by line, and the body is then read once from top to bottom while labels, jumps and
 * position variables are gathered. What depends on the whole body, such as a jump to a label
 * further down, is settled after that pass. Only a job too short to hold a header and body ends
 * the check early.
 */
#include "tests/inform_check/inform_check.h"

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace inform {

namespace {

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The folder part goes first, so a dot in a folder name is not taken for the start of the
// extension: "a.b/KV0" gives KV0. Only the last dot cuts, so "KV0.1.JBI" gives KV0.1.
std::string stem_of(const std::string& file_name) {
  std::string name = file_name;
  const size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The header lines in their order; "///DATE" is followed by its date.
const char* const header[] = {"/JOB",  nullptr /* //NAME */, "//POS", "///NPOS 0,0,0,0,0,0",
                              "//INST", nullptr /* ///DATE */, "///ATTR SC,RW", "///GROUP1 RB1"};
// Eight lines. The two null entries keep their places, so an index into header is also the index
// into the job's lines; check_job tests those two by rules of their own.
constexpr size_t header_lines = sizeof header / sizeof header[0];

}  // namespace

// A faulty line is still stored, so positions in the result match the line numbers of the file.
// Empty input gives no lines and no fault here; check_job then refuses it by its line count.
std::vector<std::string> job_lines(const std::string& bytes, std::vector<std::string>* faults) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t lf = bytes.find('\n', at);
    // The rest after the last LF is kept as it stands: "A\r\nB" gives the lines A and B and one
    // fault.
    if (lf == std::string::npos) {
      faults->push_back("last line has no CR LF: " + bytes.substr(at));
      lines.push_back(bytes.substr(at));
      break;
    }
    std::string line = bytes.substr(at, lf - at);
    if (line.empty() || line.back() != '\r')
      faults->push_back("line " + std::to_string(lines.size() + 1) + " ends in LF alone: " + line);
    else
      line.pop_back();
    // One CR has already been taken off the end, so this finds any further one: "A\r\r\n" leaves
    // "A\r" and is a fault.
    if (line.find('\r') != std::string::npos)
      faults->push_back("line " + std::to_string(lines.size() + 1) + " holds a CR: " + line);
    lines.push_back(line);
    at = lf + 1;
  }
  return lines;
}

std::vector<std::string> check_job(const std::string& bytes, const std::string& file_name,
                                   const Job_Check_Options& options) {
  std::vector<std::string> faults;
  const std::vector<std::string> lines = job_lines(bytes, &faults);
  // At least ten lines are needed: the eight of the header and two more. This also keeps
  // lines[body] in range below when an ///LVARS line moves body from 8 to 9.
  if (lines.size() < header_lines + 2) {
    faults.push_back("job of " + std::to_string(lines.size()) + " lines has no header and body");
    return faults;
  }

  // Header.
  for (size_t i = 0; i < header_lines; i++) {
    if (header[i] != nullptr && lines[i] != header[i])
      faults.push_back("header line " + std::to_string(i + 1) + " is \"" + lines[i] + "\", not \"" +
                       header[i] + "\"");
  }
  // The name comes from the options or else from the file name, so a job checked under a temporary
  // file name needs job_name set.
  const std::string name = options.job_name.empty() ? stem_of(file_name) : options.job_name;
  if (lines[1] != "//NAME " + name)
    faults.push_back("name line \"" + lines[1] + "\" does not name the job " + name);
  if (!std::regex_match(lines[5], std::regex(R"(///DATE \d{4}/\d{2}/\d{2} \d{2}:\d{2})")))
    faults.push_back("date line \"" + lines[5] + "\"");
  size_t body = header_lines;
  // The declaration of local variables is optional and stands between header and body; when it is
  // there, NOP is expected one line later.
  const bool locals_declared = starts_with(lines[body], "///LVARS ");
  if (locals_declared) body++;
  if (lines[body] != "NOP") faults.push_back("first instruction is \"" + lines[body] + "\", not NOP");
  if (lines.back() != "END") faults.push_back("last line is \"" + lines.back() + "\", not END");

  // The job declares no position records and holds none.
  static const std::regex position_record(R"(^[CBES]\d{4,5}=.*)");
  // Records are counted over the whole job and reported as one fault, since a job with a full
  // position list would otherwise drown the other texts.
  int records = 0;
  for (const std::string& l : lines)
    if (std::regex_match(l, position_record)) records++;
  if (records != 0)
    faults.push_back(std::to_string(records) + " position records where ///NPOS declares none");

  // Labels, jumps, positions and local variables of the body.
  static const std::regex jump(R"(^(?:JUMP) \*([A-Za-z0-9_]+)(?: IF .*)?$)");
  // The target is captured; the source may be a numbered variable or one indexed by a variable, as
  // in "SET P010 P011" or "SET P010 P[I005]".
  static const std::regex whole_set(R"(^SET P(\d{3}) P(?:\d{3}|\[[A-Z]+\d{3}\])$)");
  // An element takes a number or a double variable (global or local).
  static const std::regex element_set(R"(^SETE P(\d{3}) \(\d\) (?:-?\d+|L?D\d{3})$)");
  // The word boundaries keep longer names out: LI005 matches, while ALI005 and LI0055 do not.
  static const std::regex local(R"(\bL[IDRBP]\d{3}\b)");
  std::map<std::string, int> labels;
  // Each target is kept with its one-based line number and looked up after the loop, because a
  // jump may go forward to a label not read yet.
  std::vector<std::pair<std::string, size_t>> jumps;
  std::set<int> whole;
  for (size_t i = body; i < lines.size(); i++) {
    const std::string& l = lines[i];
    std::smatch m;
    if (!l.empty() && l[0] == '*') labels[l.substr(1)]++;
    if (std::regex_match(l, m, jump)) jumps.push_back({m[1], i + 1});
    else if (starts_with(l, "JUMP ")) faults.push_back("line " + std::to_string(i + 1) + ": jump \"" + l + "\"");
    if (std::regex_match(l, m, whole_set)) whole.insert(std::stoi(m[1]));
    if (starts_with(l, "SETE ")) {
      if (!std::regex_match(l, m, element_set)) {
        faults.push_back("line " + std::to_string(i + 1) + ": element line \"" + l + "\"");
      } else {
        const int p = std::stoi(m[1]);
        if (!whole.count(p) && !options.robot_positions.count(p))
          faults.push_back("line " + std::to_string(i + 1) + ": P" + m[1].str() +
                           " changed before it was set whole");
      }
    }
    // An empty line is no problem for l[0]: a std::string gives the null character at its own
    // length. Lines that open with an apostrophe may name local variables without a declaration.
    if (!locals_declared && l[0] != '\'' && std::regex_search(l, local))
      faults.push_back("line " + std::to_string(i + 1) + " uses local variables without ///LVARS");
  }
  // Entries arise only by counting up, so a count other than 1 means the label was defined more
  // than once.
  for (const auto& [label, count] : labels)
    if (count != 1) faults.push_back("label *" + label + " defined " + std::to_string(count) + " times");
  for (const auto& [target, at] : jumps)
    if (!labels.count(target))
      faults.push_back("line " + std::to_string(at) + " jumps to *" + target + ", which is not defined");
  return faults;
}

// Binary mode hands the CR LF pairs on untouched; a text mode that translates them would make each
// line look as if it ended in LF alone.
std::vector<std::string> check_job_file(const std::string& path, const Job_Check_Options& options) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {"no job file " + path};
  std::stringstream ss;
  ss << in.rdbuf();
  return check_job(ss.str(), path, options);
}

// No faults give an empty text, so the result can be streamed into an assertion as it is.
std::string describe(const std::vector<std::string>& faults) {
  std::string text;
  for (const std::string& f : faults) text += f + "\n";
  return text;
}

}  // namespace inform
