/*
 * Moves job files between the download folder and the robot, and deletes or fetches the jobs the
 * robot lists. A download resolves the file's path, can first cut the position section out of the
 * file, sends the job through the driver and then can move the file into the record folder. The
 * batch operations go on after a failed job and return the first failure. Each robot operation
 * asks robot_gate before it touches files or the driver, so an offline robot leaves the folders as
 * they are.
 */
#include "app/robot/robot_jobs.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_guarded.h"
#include "app/shell/message_boxes.h"
#include "shared/file_copy.h"
#include "shared/file_tests.h"
#include "shared/text_utils.h"

namespace {

constexpr int LINE_SIZE = 900;
// The collecting loop in send_each_job_file stops at this many names.
constexpr int MAX_JOB_FILES = 300;

// A header line begins with exactly two slashes; its first word runs to a
// blank, a control character or "|".
bool header_word(const char* line, char* word, int size) {
  // A third slash disqualifies the line. "//NAME ABC" gives the word "NAME", and "//" alone gives
  // an empty word but still counts as a header.
  if (line[0] != '/' || line[1] != '/' || line[2] == '/') return false;
  int n = 0;
  for (const char* c = line + 2; *c && *c != ' ' && *c != '|' &&
                                 static_cast<unsigned char>(*c) >= 0x20 && n < size - 1;
       c++)
    word[n++] = *c;
  word[n] = 0;
  return true;
}

// Trailing blanks and control characters off.
void trim_end(char* line) {
  size_t n = strlen(line);
  while (n > 0 && static_cast<unsigned char>(line[n - 1]) <= 0x20) line[--n] = 0;
}

// The lines of a job file, read the same way by both passes of the strip.
struct job_section_walk {
  bool in_section = false, ended = false;
  // Takes one line: true when it lies inside the position section.
  bool take(char* line) {
    char word[LINE_SIZE];
    const bool header = header_word(line, word, sizeof word);
    // This also removes the line break, which is why the second pass writes its own.
    trim_end(line);
    if (header && strcmp(word, "POS") == 0) robot_trace("start_of_positions");
    // "//POS" opens the section and counts as inside it; the next header of whatever name closes
    // it and counts as outside. ended then stays true, even if another "//POS" opens a section
    // later.
    if (!in_section && header && strcmp(word, "POS") == 0) {
      in_section = true;
    } else if (in_section && header) {
      in_section = false;
      ended = true;
    }
    return in_section;
  }
};

void capitals(char* name) {
  for (char* c = name; *c; c++)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
}

// Keeps the first failure of a walk.
void keep_first(int* first, int result) {
  if (result && !*first) *first = result;
}

// Walks the robot's job list, deleting or fetching each job.
int walk_job_list(sPass_To_Dll* t, int r, bool upload) {
  int result;
  if (!robot_gate(t, r, true, &result)) return result;
  char caption[100];
  snprintf(caption, sizeof caption, upload ? "Upload From Robot %d" : "Deleting Robot %d", r + 1);
  int first_failure = 0;
  // The first call starts the list and later calls continue it, until one returns non-zero, be it
  // the end of the list or a failure.
  for (int i = 0;; i++) {
    char name[JOB_NAME_SIZE] = {};
    result = i == 0 ? robot_job_list_first(t, r, name, sizeof name)
                    : robot_job_list_next(t, r, name, sizeof name);
    if (result) break;
    show_msg(caption, name, nullptr, 1);
    robot_trace(caption, name);
    char failed[100];
    const int done = upload ? robot_upload_job(t, r, name) : robot_delete_job(t, r, name);
    if (upload) wait_ms(50);
    if (done) {
      snprintf(failed, sizeof failed,
               upload ? "Upload Failed From Robot %d" : "Delete Failed From Robot %d", r + 1);
      show_msg(failed, name, nullptr, 0);
      wait_ms(500);
      keep_first(&first_failure, done);
    }
  }
  hide_msg();
  if (result == ROBOT_NO_MORE_JOBS) result = 0;
  // A job that failed is the walk's result, not the end of the list.
  if (result == 0) result = first_failure;
  // The list call that ended the walk has already reported its code as a failure, so this last
  // report puts the whole walk's result in its place.
  return robot_report_result(t, r, result);
}

}  // namespace

// The folder is resolved by itself before the name is added, then the whole path again. A null
// name gives the folder alone. Backslashes in the folder become slashes first.
void job_path(char* out, int size, const char* folder, const char* name) {
  std::string path = folder ? folder : "";
  for (char& c : path)
    if (c == '\\') c = '/';
  char found[TEXT_SIZE];
  existing_path(path.c_str(), found, sizeof found);
  path = found;
  if (name) path += std::string("/") + name;
  existing_path(path.c_str(), out, size);
}

int send_each_job_file(const char* folder, const std::function<int(const char* name)>& send) {
  char found[TEXT_SIZE], pattern[TEXT_SIZE];
  job_path(found, sizeof found, folder, nullptr);
  snprintf(pattern, sizeof pattern, "%s\\*.jbi", folder);
  robot_com_trace("Download Dir", pattern);
  // Names are collected before the first send, because a send may move its file to the record
  // folder while the search is still running. The array is static, so send must not call this
  // function again.
  static char names[MAX_JOB_FILES][JOB_NAME_SIZE];
  int count = 0;
  for (char* f = get_a_file_fn(found, "*.jbi", 0); f && count < MAX_JOB_FILES;
       f = get_a_file_fn(found, "*.jbi", 1)) {
    const char* slash = strrchr(f, '/');
    str_set(names[count++], slash ? slash + 1 : f, JOB_NAME_SIZE);
  }
  // One failed job does not stop the rest: results 0, 2, 4 send all three and return 2.
  int first_failure = 0;
  for (int i = 0; i < count; i++) {
    capitals(names[i]);
    robot_com_trace("Job To Download", names[i]);
    keep_first(&first_failure, send(names[i]));
  }
  return first_failure;
}

int move_job_to_record(const char* folder, const char* file) {
  char path[TEXT_SIZE], record_folder[TEXT_SIZE];
  job_path(path, sizeof path, folder, file);
  job_path(record_folder, sizeof record_folder, folder, "record");
  // The record folder is not created here; without it the file stays where it is and the result is
  // -1.
  if (!file_exist_qn(path) || !dir_exist_qn(record_folder)) return -1;
  const std::string record = std::string(record_folder) + "/" + file;
  if (make_copy_file(record.c_str(), path) != 0) return -1;
  // The original goes only after the copy has succeeded, so a failed copy never loses the job.
  std::remove(path);
  return 0;
}

int strip_job_positions(const char* file_name) {
  char path[TEXT_SIZE], tmp[TEXT_SIZE];
  job_path(path, sizeof path, JOB_DOWNLOAD_FOLDER, file_name);
  robot_trace("ofile", path);
  FILE* in = std::fopen(path, "rb");
  if (!in) {
    char line[TEXT_SIZE + 40];
    snprintf(line, sizeof line, "Couldnt Open Read Job File %s", path);
    robot_trace(line);
    return ROBOT_CANT_READ_FILE;
  }
  char line[LINE_SIZE];
  job_section_walk first;
  // The first pass only looks: "C000" in a position section refuses the strip with 1 before a
  // temporary file exists, and the job file stays unchanged.
  while (std::fgets(line, sizeof line, in)) {
    if (first.take(line) && strstr(line, "C000")) {
      robot_trace("cant_strip");
      std::fclose(in);
      return 1;
    }
  }
  std::rewind(in);
  job_path(tmp, sizeof tmp, JOB_DOWNLOAD_FOLDER, "tmp.tmp");
  FILE* out = std::fopen(tmp, "wb");
  if (!out) {
    std::fclose(in);
    robot_trace("Couldnt Open Write Job File", tmp);
    return ROBOT_CANT_WRITE_FILE;
  }
  bool written = true;
  job_section_walk second;
  while (std::fgets(line, sizeof line, in)) {
    second.take(line);
    // Drops the first section together with its "//POS" line. The header that ends it is written,
    // and so is a later position section, because ended is then true.
    if (!second.ended && second.in_section) continue;
    robot_trace("Li Wri", line);
    written = std::fprintf(out, "%s\r\n", line) > 0 && written;
  }
  // fgets returns null at the end of the file and on an error alike, so this tells a short read
  // from a whole one. It must be asked before the file is closed.
  const bool read_ok = !std::ferror(in);
  std::fclose(in);
  // Buffered data may fail to be written only at the close. The call stands left of the && so that
  // the file is closed even after an earlier write failure.
  written = std::fclose(out) == 0 && written;
  // The job file is replaced only by a complete new one.
  if (!written || !read_ok || std::rename(tmp, path) != 0) {
    std::remove(tmp);
    return ROBOT_CANT_WRITE_FILE;
  }
  return 0;
}

int robot_download_job(sPass_To_Dll* t, int r, const char* name, unsigned char keep_record,
                       unsigned char show, unsigned char strip) {
  int result;
  if (!robot_gate(t, r, true, &result)) return result;
  robot_set_comm_state(r, 2);
  // The slot is called directly, so the empty-slot test and the report are made here, as
  // robot_guarded_call would make them.
  if (!t->download_job) return robot_report_result(t, r, ROBOT_UNKNOWN_FUNCTION);
  char job[TEXT_SIZE];
  str_set(job, name ? name : "", sizeof job);
  // Cuts at the first dot: "ABC.JBI" becomes "ABC" for the driver, and the file name is rebuilt as
  // "ABC.JBI".
  if (char* dot = strchr(job, '.')) *dot = 0;
  char file[TEXT_SIZE + 8], path[TEXT_SIZE];
  snprintf(file, sizeof file, "%s.JBI", job);
  job_path(path, sizeof path, JOB_DOWNLOAD_FOLDER, file);
  if (strip) {
    result = strip_job_positions(file);
    if (result) return result;
  }
  // The robot's job is not deleted first: both controllers replace a job of
  // the same name only when the new one has arrived whole, so a download
  // that fails leaves the robot with its old job.
  char caption[100];
  snprintf(caption, sizeof caption, "Download To Robot %d", r + 1);
  if (show) show_msg(caption, file, nullptr, 1);
  result = t->download_job(r, job);
  robot_report_result(t, r, result);
  if (result == 0 && keep_record && file_exist_qn(path)) move_job_to_record(JOB_DOWNLOAD_FOLDER, file);
  if (show) hide_msg();
  // This is the driver's own code; robot_report_result would give 0 with reporting off.
  return result;
}

int robot_download_job_file(sPass_To_Dll* t, int r, const char* folder, const char* name,
                            unsigned char show, unsigned char strip) {
  int result;
  if (!robot_gate(t, r, true, &result)) return result;
  char from[TEXT_SIZE], to[TEXT_SIZE];
  job_path(from, sizeof from, folder, nullptr);
  job_path(to, sizeof to, JOB_DOWNLOAD_FOLDER, nullptr);
  // The copy must be in the download folder first, since the download looks for its file there. It
  // is sent with keep_record 1, so a success moves that copy to the record folder when there is
  // one.
  if (copy_file_to_Diff_Dir(name, from, to) != 0) return -1;
  return robot_download_job(t, r, name, 1, show, strip);
}

int robot_download_all_jobs(sPass_To_Dll* t, int r, unsigned char keep_record,
                            unsigned char strip) {
  int result;
  if (!robot_gate(t, r, true, &result)) return result;
  const int first_failure = send_each_job_file(JOB_DOWNLOAD_FOLDER, [&](const char* name) {
    return robot_download_job(t, r, name, keep_record, 1, strip);
  });
  show_msg_timed("Download", "==== FINISHED =====", nullptr, 3);
  return first_failure;
}

int robot_delete_all_jobs(sPass_To_Dll* t, int r) { return walk_job_list(t, r, false); }
int robot_upload_all_jobs(sPass_To_Dll* t, int r) { return walk_job_list(t, r, true); }
