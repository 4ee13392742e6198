// Template expansion of the application generator.
#include "app/store/app_expansion.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/dialog_forms.h"
#include "app/shell/message_boxes.h"
#include "app/store/app_generator.h"
#include "app/store/folder_tree.h"
#include "shared/file_copy.h"
#include "shared/library_trace.h"

double app_missing_file_seconds = 8;
double app_write_failure_seconds = 2;

namespace {

// Open only while generate_app expands the templates, and null otherwise. log_app does nothing on
// null, so a log file that cannot be opened does not stop the run.
FILE* app_log = nullptr;

__attribute__((format(printf, 1, 2))) void log_app(const char* format, ...) {
  if (!app_log) return;
  va_list args;
  va_start(args, format);
  vfprintf(app_log, format, args);
  va_end(args);
}

// The sizes are compared first, because strncasecmp over a.size() characters alone would accept a
// longer b that merely begins with a.
bool same_ignoring_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Without a line end, find_first_of gives npos and substr returns the whole line.
std::string strip_line_end(const std::string& line) { return line.substr(0, line.find_first_of("\r\n")); }

// Each line gets its "\n" back, so a last line that had none gains one when it is written out. The
// binary mode keeps a "\r" in front of it. An empty list can mean an empty file or a failed
// opening; only opened tells them apart.
std::vector<std::string> read_lines(const std::string& path, bool& opened) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  opened = bool(in);
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  return lines;
}

// A condition "<keyword> name=value"; false when the line holds none.
bool parse_condition(const std::string& line, const char* keyword, std::string& name, std::string& value) {
  size_t at = line.find(keyword);
  if (at == std::string::npos) return false;
  // The keyword may stand anywhere in the line, and what follows it counts up to the line end:
  // "#if wood=1" gives the name "wood" and the value "1".
  std::string rest = strip_line_end(line.substr(at + strlen(keyword)));
  size_t start = rest.find_first_not_of(' ');
  size_t eq = rest.find('=');
  if (start == std::string::npos || eq == std::string::npos || eq < start) return false;
  name = rest.substr(start, eq - start);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // Blanks are trimmed from the name only. The value is kept as it stands, so blanks around it
  // take part in the later comparison.
  value = rest.substr(eq + 1);
  return true;
}

// Empty when the condition holds; else the log text of the failing value.
bool condition_fails(const std::string& name, const std::string& value, std::string& why) {
  // The function returns true for a failing condition and puts the reason in why. A name that no
  // option carries reaches the final return, so its condition counts as holding.
  for (const auto& option : app_options) {
    if (!same_ignoring_case(option.name, name)) continue;
    // The first character of the value picks the comparison: a digit compares numbers with
    // option.value, anything else compares with option.value_text without regard to case. With an
    // option value of 1, "wood=2" fails with "wood!=2".
    if (!value.empty() && isdigit(static_cast<unsigned char>(value[0]))) {
      if (atoi(value.c_str()) != option.value) {
        why = name + "!=" + std::to_string(atoi(value.c_str()));
        return true;
      }
    } else if (!same_ignoring_case(value, option.value_text)) {
      why = name + "!=" + value;
      return true;
    }
  }
  return false;
}

// Gives a single character, so n must be 0 to 9. The file names and the in-place digit changes
// below rely on line numbers of one digit.
std::string digit(int n) { return std::string(1, char('0' + n)); }

// The search goes on behind the inserted text, so replacing "1" by "1" for the first line ends
// instead of finding its own result again. from must not be empty.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

void replace_first_char(std::string& text, char from, const std::string& to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, 1, to);
}

// "<IO: name>" placeholders replaced by the numbers of the outputs, then the inputs, of that name.
void replace_ios(std::string& line) {
  // Continuing at at + 1 lets the loop pass a placeholder whose name is unknown; it stays in the
  // line as it is. A placeholder without ">" or without room for a name ends the scan of the line.
  for (size_t at = line.find("<IO:"); at != std::string::npos; at = line.find("<IO:", at + 1)) {
    size_t end = line.find('>', at);
    if (end == std::string::npos || at + 5 > end) break;
    // The 5 skips "<IO:" and the one character after it. In "<IO: gripper>" the end is at 12, so 7
    // characters are taken: "gripper".
    std::string name = line.substr(at + 5, end - at - 5);
    std::string placeholder = line.substr(at, end - at + 1);
    // All equal placeholders of the line are replaced at the first match, so when an output and an
    // input share a name, the output's number is the one that stays.
    for (const auto* list : {&app_outputs, &app_inputs})
      for (const auto& io : *list)
        if (io.name == name) {
          log_app("  replace io: %s %d \n", placeholder.c_str(), io.number);
          replace_all(line, placeholder, std::to_string(io.number));
        }
  }
}

// The first "<LINE_OFFS[k]>" becomes k + 20 x line + 20.
void replace_line_offset(std::string& line, int n) {
  size_t at = line.find("<LINE_OFFS[");
  if (at == std::string::npos) return;
  size_t end = line.find("]>", at);
  if (end == std::string::npos) return;
  // The 11 is the length of "<LINE_OFFS[". atoi gives 0 for an index that is not a number.
  int k = atoi(line.substr(at + 11, end - at - 11).c_str());
  std::string number = std::to_string(k + 20 * n + 20);
  log_app("   replace <LINE_OFFS[%d]> (line num:%d): %s\n", k, n, number.c_str());
  line.replace(at, end + 2 - at, number);
}

// Selects the extra rules copy_file applies after the conditions; copy_conditional has none.
enum class Step { copy_conditional, copy_one_pall_app, copy_job_template, copy_pall_job };

// The settings of one generation and the methods that use them. The file methods return 0 for a
// file written or deliberately left out and -1 after a failure they have shown; expand_app_folder
// turns any non-zero result into 1 and stops the walk.
struct Expansion {
  int lines = 1;
  bool wood = false, paper = false;
  std::string app_folder;  // where "gripper_path" and the work files go
  bool failed = false;

  // Shows the message and returns -1, so that a caller can report and leave in one statement.
  int fail_open(const std::string& path) {
    show_msg_timed("Couldnt find File ", path.c_str(), nullptr, app_missing_file_seconds);
    failed = true;
    return -1;
  }
  int fail_write(const std::string& path) {
    show_msg_timed("Couldnt Open Write File ", path.c_str(), nullptr, app_write_failure_seconds);
    failed = true;
    return -1;
  }

  // The template's "Only_if" first line: true when the file is left out.
  bool left_out(const std::vector<std::string>& lines_in, const std::string& shown) {
    std::string name, value, why;
    // Only the first line is looked at. A file without a condition there, or with one that holds,
    // is kept.
    if (lines_in.empty() || !parse_condition(lines_in[0], "Only_if", name, value)) return false;
    if (!condition_fails(name, value, why)) return false;
    log_app(" not copy src [%s]: %s \n", shown.c_str(), why.c_str());
    return true;
  }

  // Copies a template with its conditions and the extra rules of the step.
  int copy_file(const std::string& from, const std::string& to, Step step) {
    bool opened;
    std::vector<std::string> in = read_lines(from, opened);
    if (!opened) return fail_open(from);
    // Tested before the target is opened, so a template that is left out leaves no empty file
    // behind. It returns 0 because leaving it out is no failure.
    if (left_out(in, from)) return 0;
    FILE* out = fopen(to.c_str(), "wb");
    if (!out) return fail_write(to);
    log_app(" copy src [%s] dst [%s] \n", from.c_str(), to.c_str());
    // The "Only_if" line steers the generator and must not reach the generated file.
    size_t first = (!in.empty() && contains(in[0], "Only_if")) ? 1 : 0;
    bool copying = true, collecting = false;
    std::vector<std::string> block;
    for (size_t i = first; i < in.size(); ++i) {
      std::string line = in[i];
      std::string name, value, why;
      // Conditions do not nest: copying is a single flag, and the first "#endif" turns it on again
      // whatever came before. Neither marker line is written out.
      if (parse_condition(line, "#if", name, value)) {
        if (condition_fails(name, value, why)) {
          log_app("  not copy lines: %s \n", why.c_str());
          copying = false;
        }
        continue;
      }
      if (contains(line, "#endif")) {
        copying = true;
        continue;
      }
      if (!copying) continue;
      if (step == Step::copy_one_pall_app) {
        // The whole line is replaced by the real line count, whatever number the template had.
        if (contains(line, "Lines:")) {
          fprintf(out, "Lines: %d\n", lines);
          continue;
        }
        // The first "Line[1]" line serves as the pattern for all lines, and the break drops the
        // rest of the template. Every "1" in it changes: with two lines, "Line[1] Job1" yields
        // itself and "Line[2] Job2", and a "10" in it would become "20".
        if (contains(line, "Line[1]")) {
          log_app("  duplicate by lines num: %s", line.c_str());
          for (int n = 1; n <= lines; ++n) {
            std::string copy = line;
            replace_all(copy, "1", digit(n));
            fputs(copy.c_str(), out);
          }
          break;
        }
      }
      if (step == Step::copy_job_template || step == Step::copy_pall_job) {
        replace_ios(line);
        // The first "CALL JOB" line is repeated with each line's digit in place of every "1".
        // "END" is then written here, since the break leaves the rest of the template uncopied.
        if (step == Step::copy_pall_job && contains(line, "CALL JOB")) {
          log_app("  duplicate by lines num: %s", line.c_str());
          for (int n = 1; n <= lines; ++n) {
            std::string copy = line;
            replace_all(copy, "1", digit(n));
            fputs(copy.c_str(), out);
          }
          fputs("END", out);
          break;
        }
        // The same marker opens and closes a block, and the marker itself is not written. It must
        // stand alone on its line.
        if (step == Step::copy_job_template && strip_line_end(line) == "<PER LINE>" && line.find('\n') != std::string::npos) {
          if (collecting) {
            log_app("  duplicate lines\n");
            // The block is written whole for one line before the next: three template lines and
            // two lines give 1a 1b 1c 2a 2b 2c. Each pass works on copies, so the placeholders are
            // still there for the next line.
            for (int n = 1; n <= lines; ++n)
              for (std::string copy : block) {
                replace_all(copy, "<LINE>", digit(n));
                replace_line_offset(copy, n);
                fputs(copy.c_str(), out);
              }
            block.clear();
          }
          collecting = !collecting;
          continue;
        }
        // Lines within a block are held back until the closing marker; a block must be closed to
        // be written at all.
        if (collecting) {
          block.push_back(line);
          continue;
        }
      }
      fputs(line.c_str(), out);
    }
    fclose(out);
    return 0;
  }

  // The copy for line n: the file name with its first "1" made the line's digit.
  FILE* open_line_copy(const std::string& from, const std::string& dst_folder, const std::string& file, int n) {
    std::string name = file;
    replace_first_char(name, '1', digit(n));
    const std::string to = dst_folder + "/" + name;
    FILE* out = fopen(to.c_str(), "wb");
    if (!out) {
      fail_write(to);
      return nullptr;
    }
    log_app(" duplicate src [%s] dst [%s] \n", from.c_str(), to.c_str());
    return out;
  }

  // Reads the template once and writes it out once per line, evaluating the conditions anew for
  // each copy. A failed opening returns at once and leaves the copies already made to
  // generate_app, which removes the work folder.
  int copy_per_line(const std::string& src_folder, const std::string& dst_folder, const std::string& file,
                    bool with_ios) {
    const std::string from = src_folder + "/" + file;
    bool opened;
    std::vector<std::string> in = read_lines(from, opened);
    if (!opened) return fail_open(from);
    if (left_out(in, from)) return 0;
    size_t first = (!in.empty() && contains(in[0], "Only_if")) ? 1 : 0;
    for (int n = 1; n <= lines; ++n) {
      FILE* out = open_line_copy(from, dst_folder, file, n);
      if (!out) return -1;
      // Set for each copy, so an "#if" left open at the end of one does not suppress the start of
      // the next.
      bool copying = true;
      for (size_t i = first; i < in.size(); ++i) {
        std::string line = in[i], cname, value, why;
        if (parse_condition(line, "#if", cname, value)) {
          if (condition_fails(cname, value, why)) copying = false;
          continue;
        }
        if (contains(line, "#endif")) {
          copying = true;
          continue;
        }
        if (!copying) continue;
        for (const char* mark : {"LINE 1", "Line 1", "LINE-1"}) {
          size_t at = line.find(mark);
          if (at != std::string::npos) {
            line[at + 5] = char('0' + n);
            log_app("  replace LINE 1: LINE %d\n", n);
            break;
          }
        }
        // Independent of the marks above, so one line can have both changed. The digit of
        // "PALL_L1" is at offset 6.
        size_t at = line.find("PALL_L1");
        if (at != std::string::npos) {
          line[at + 6] = char('0' + n);
          log_app("  replace PALL_L1: PALL_L%d\n", n);
        }
        if (with_ios) replace_ios(line);
        fputs(line.c_str(), out);
      }
      fclose(out);
    }
    return 0;
  }

  int make_line_jobs(const std::string& from, const std::string& dst_folder, const std::string& file) {
    bool opened;
    // The template is read only to see that it exists and whether its "Only_if" leaves it out; the
    // text of the job is produced entirely below.
    std::vector<std::string> in = read_lines(from, opened);
    if (!opened) return fail_open(from);
    if (left_out(in, from)) return 0;
    for (int n = 1; n <= lines; ++n) {
      FILE* out = open_line_copy(from, dst_folder, file, n);
      if (!out) return -1;
      const int b = 20 * n + 20;
      fprintf(out, "/JOB\n//NAME -LINE-%d\n//POS\n///NPOS 0,0,0,0,0,0\n//INST\n///DATE 2007/04/17 20:21\n", n);
      fprintf(out, "///ATTR SC,RW\n///GROUP1 RB1\nNOP\n*0\n");
      fprintf(out, "SET D008 %d\nSET B008 %d\nSET B009 %d\nSET I000 %d\n", n - 1, n - 1, n, b);
      for (int i = 1; i <= 19; ++i) fprintf(out, "SET I%03d %d\n", i, b + i);
      fputs("END", out);
      fclose(out);
    }
    return 0;
  }

  // Leaves the path of the jobs folder in "gripper_path", where copy_gripper_jobs reads it after
  // the walk. It is written without a line end. A failure is shown but does not stop the
  // expansion.
  void record_jobs_folder(const std::string& relative) {
    const std::string path = app_folder + "/gripper_path";
    FILE* out = fopen(path.c_str(), "wb");
    if (!out) {
      show_msg_timed("Couldnt find File ", path.c_str(), nullptr, app_missing_file_seconds);
      return;
    }
    fputs((app_folder + "/" + relative).c_str(), out);
    fclose(out);
  }

  // Walks the template tree depth first and makes each target folder before entering it. relative
  // is the path below both roots, empty at the top, and it decides together with the file name
  // which rule applies. A source folder that cannot be opened counts as empty.
  int expand_app_folder(const std::string& src_root, const std::string& dst_root, const std::string& relative) {
    const std::string src = relative.empty() ? src_root : src_root + "/" + relative;
    const std::string dst = relative.empty() ? dst_root : dst_root + "/" + relative;
    log_app("src [%s] dst [%s] \n", src.c_str(), dst.c_str());
    const bool filtered = contains(relative, "conveyors") || contains(relative, "frames") || contains(relative, "locations");
    const bool jobs = contains(relative, "Robot/Jobs");
    DIR* dir = opendir(src.c_str());
    if (!dir) return 0;
    // The names are gathered and the folder closed first, so no folder stays open during the
    // recursion. Entries beginning with a dot are passed over, which also keeps "." and ".." out.
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(dir);
    for (const std::string& name : names) {
      dll_trace_text("Fname", name.c_str());
      const std::string from = src + "/" + name, to = dst + "/" + name;
      struct stat st;
      if (lstat(from.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;  // links are not templates
      if (S_ISDIR(st.st_mode)) {
        dll_trace_text("Making Dir", to.c_str());
        mkdir(to.c_str(), 0777);
        show_msg("Directory ", to.c_str(), nullptr, 1);
        if (expand_app_folder(src_root, dst_root, relative.empty() ? name : relative + "/" + name) != 0) return 1;
        continue;
      }
      if (!S_ISREG(st.st_mode)) continue;
      // Only in the filtered folders does a name decide whether a file belongs to the application.
      // A name with both words needs both options on.
      if (filtered && (((contains(name, "PAPER") || contains(name, "Paper")) && !paper) ||
                       ((contains(name, "WOOD") || contains(name, "Wood")) && !wood)))
        continue;
      int result;
      if (jobs) {
        // Repeated for every regular file of the jobs folder, with the same text each time. A jobs
        // folder without regular files is therefore not recorded.
        record_jobs_folder(relative);
        if (contains(name, "PALL")) {
          if (name == "PALL_L1.JBI")
            result = copy_per_line(src, dst, name, true);
          else if (name == "PALL.JBI")
            result = copy_file(from, to, Step::copy_pall_job);
          else
            result = 0;
        } else if (contains(name, "-LINE-")) {
          result = make_line_jobs(from, dst, name);
        } else {
          result = copy_file(from, to, Step::copy_job_template);
        }
      } else if (contains(name, "LINE 1") || contains(name, "Line 1")) {
        result = copy_per_line(src, dst, name, false);
      } else if (!relative.empty() && contains(relative, "One_Pall_Apps")) {
        result = copy_file(from, to, Step::copy_one_pall_app);
      } else {
        result = copy_file(from, to, Step::copy_conditional);
      }
      if (result != 0) return 1;
    }
    return 0;
  }

  // Must run after expand_app_folder, which records the target folder, and before generate_app
  // rewrites that record to the final path.
  int copy_gripper_jobs(const std::string& gripper) {
    std::ifstream in(app_folder + "/gripper_path");
    std::string target;
    if (!in || !std::getline(in, target)) return fail_open(app_folder + "/gripper_path");
    struct stat st;
    if (stat(target.c_str(), &st) != 0) {
      dll_trace_text("Making Dir", target.c_str());
      dll_trace_int("MakeDir Succ", mkdir(target.c_str(), 0777) == 0 ? 0 : -1);
    }
    DIR* dir = opendir(gripper.c_str());
    // A gripper folder that cannot be opened adds no jobs and is not a failure.
    if (!dir) return 0;
    int result = 0;
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.' || !strstr(e->d_name, ".JBI")) continue;
      dll_trace_text("Fname", e->d_name);
      // The target comes first, then the source. The first failed copy ends the loop, and the 1
      // makes generate_app discard the application.
      if (make_copy_file((target + "/" + e->d_name).c_str(), (gripper + "/" + e->d_name).c_str()) != 0) {
        result = 1;
        break;
      }
    }
    closedir(dir);
    return result;
  }
};

}  // namespace

// A type that no choice carries allows nothing, so the result is false for it as well.
bool choice_allows(const char* type, const char* value) {
  for (const auto& choice : app_choices)
    if (same_ignoring_case(choice.name, type))
      for (const auto& v : choice.values)
        if (same_ignoring_case(v, value)) return true;
  return false;
}

// Returns 1 for a valid file and 0 at the first wrong value. A file that cannot be opened is shown
// but returns 1, as only wrong values fail this check.
int validate_template_file(const char* path) {
  bool opened;
  std::vector<std::string> lines = read_lines(path, opened);
  if (!opened) {
    show_msg_timed("Couldnt find File ", path, nullptr, app_missing_file_seconds);
    return 1;
  }
  for (const auto& line : lines) {
    std::string name, value;
    // Unlike the copying, this checks "Only_if" on every line, not just the first.
    if (!parse_condition(line, "Only_if", name, value) && !parse_condition(line, "#if", name, value)) continue;
    // Numbers are not held against the choices; only text values are.
    if (!value.empty() && isdigit(static_cast<unsigned char>(value[0]))) continue;
    for (const auto& option : app_options)
      if (same_ignoring_case(option.name, name) && !choice_allows(option.type.c_str(), value.c_str())) {
        char text[1200];
        snprintf(text, sizeof text, "in file %s:\n wrong val:%s for var:%s type:%s", path, value.c_str(),
                 option.name.c_str(), option.type.c_str());
        // The dialog is used when it exists; otherwise the same text goes to a timed message.
        if (wrong_val_msg) {
          wrong_val_msg->Label1->Caption = String(text);
          wrong_val_msg->Show();
        } else {
          show_msg_timed("wrong value", text, nullptr, app_missing_file_seconds);
        }
        return 0;
      }
  }
  return 1;
}

// Returns 1 when every file checked is valid and stops at the first that is not. Links and dot
// entries are skipped as in expand_app_folder. relative grows with the depth, and null or empty
// marks the top call.
int validate_templates(const char* folder, const char* relative) {
  std::string here = relative && *relative ? std::string(folder) + "/" + relative : folder;
  DIR* dir = opendir(here.c_str());
  if (!dir) return 1;
  int valid = 1;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::string path = here + "/" + e->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
    std::string deeper = relative && *relative ? std::string(relative) + "/" + e->d_name : e->d_name;
    valid = S_ISDIR(st.st_mode) ? validate_templates(folder, deeper.c_str()) : validate_template_file(path.c_str());
    if (!valid) break;
  }
  closedir(dir);
  // Only the top call takes the message down, once the whole walk is over.
  if (!relative || !*relative) hide_msg();
  return valid;
}

// Builds the application in "<destination>.new" and renames it at the very end, so a run that
// fails midway leaves nothing under the destination's name. Returns APP_REFUSED when a check
// before the building fails, 1 when the building fails and 0 on success.
int generate_app(const char* source, const char* destination, const char* gripper_folder, int lines) {
  if (lines < 1 || lines > APP_MAX_LINES) {
    show_msg_timed("Number Of Lines must be 1 to 9 ", std::to_string(lines).c_str(), nullptr, app_missing_file_seconds);
    return APP_REFUSED;
  }
  struct stat st;
  if (stat(destination, &st) == 0) {
    show_msg_timed("Application folder exists ", destination, nullptr, app_missing_file_seconds);
    return APP_REFUSED;
  }
  Expansion x;
  x.lines = lines;
  // Takes the two options the file name filter needs; when an option is absent, its flag stays
  // false and its files are left out.
  for (const auto& option : app_options) {
    if (same_ignoring_case(option.name, "wood")) x.wood = option.value != 0;
    if (same_ignoring_case(option.name, "paper")) x.paper = option.value != 0;
  }
  // Checked before the work folder is touched, so a wrong value in a template costs no half-built
  // application.
  if (!validate_templates(source, nullptr)) return APP_REFUSED;
  const std::string work = std::string(destination) + ".new";
  delete_tree(work.c_str());  // the rest of an earlier failed run
  x.app_folder = work;
  app_log = fopen(APP_LOG_FILE, "w");
  show_msg("Backing Up ", source, destination, 1);
  dll_trace_text("Making Dir", work.c_str());
  dll_trace_int("MakeDir Succ", mkdir(work.c_str(), 0777) == 0 ? 0 : -1);
  int result = x.expand_app_folder(source, work, "");
  hide_msg();
  if (app_log) fclose(app_log);
  // Nulled after closing, since log_app would otherwise write to a closed file.
  app_log = nullptr;
  // The recorded jobs folder names the work folder; the gripper's jobs go
  // there. An example without a jobs folder gets none.
  if (result == 0 && stat((work + "/gripper_path").c_str(), &st) == 0)
    result = x.copy_gripper_jobs(gripper_folder) == 0 ? 0 : 1;
  if (result == 0) {
    std::ifstream in(work + "/gripper_path");
    std::string recorded;
    std::getline(in, recorded);
    in.close();
    // rfind at position 0 tests for a prefix. "/a/app.new/Robot/Jobs" becomes "/a/app/Robot/Jobs",
    // as the work folder's name is gone after the rename. Without a record the text is empty and
    // nothing is written.
    if (recorded.rfind(work, 0) == 0) {
      FILE* out = fopen((work + "/gripper_path").c_str(), "wb");
      if (out) {
        fputs((std::string(destination) + recorded.substr(work.size())).c_str(), out);
        fclose(out);
      }
    }
    // The record has to be corrected before this step, while the work path is still valid. Both
    // names share a parent folder, so this is a plain rename and not a copy.
    if (rename(work.c_str(), destination) != 0) result = 1;
  }
  if (result != 0) {
    delete_tree(work.c_str());
    return 1;
  }
  return 0;
}
