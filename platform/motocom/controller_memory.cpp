/*
 * Keeps a simulated controller's state as files: loading fills a controller_memory from the job
 * files and state.txt, and saving writes it back. The state file is plain words and values, so
 * what the save functions print must stay readable by the loop in controller_memory_load. Both
 * kinds of file go through controller_write_file.
 */
#include "platform/motocom/controller_memory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

bool controller_plain_name(const std::string& n) {
  if (n.empty() || n.size() > 99 || n.find("..") != std::string::npos) return false;
  // Unsigned, so bytes above 0x7F do not turn negative and fall under the control character test.
  for (unsigned char c : n)
    if (c < 0x20 || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

bool controller_read_file(const std::string& path, std::string* bytes) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::stringstream ss;
  // An empty file sets the fail bit of ss, not of f; it still counts as read and gives an empty
  // text.
  ss << f.rdbuf();
  *bytes = ss.str();
  return true;
}

bool controller_write_file(const std::string& path, const std::string& bytes) {
  const std::string part = path + ".part";
  {
    std::ofstream f(part, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f << bytes;
    // Pushes buffered bytes out so that a full disk shows up in the check below, before the old
    // file is replaced.
    f.flush();
    if (!f) {
      f.close();
      std::remove(part.c_str());
      return false;
    }
  }
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    std::remove(part.c_str());
    return false;
  }
  return true;
}

namespace {

bool is_job_file(const std::string& n) {
  // A bare ".JBI" is too short to count, and the ending must be in capitals.
  return n.size() > 4 && n.compare(n.size() - 4, 4, ".JBI") == 0;
}

}  // namespace

bool controller_memory_load(controller_memory* mem, const std::string& folder) {
  struct stat st;
  if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  const std::string jobs = folder + "/JOBS";
  // Jobs are replaced as a whole, unlike the state values, which are merged over what mem already
  // holds.
  mem->jobs.clear();
  if (DIR* d = opendir(jobs.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      std::string text;
      if (is_job_file(n) && controller_read_file(jobs + "/" + n, &text))
        mem->jobs[n.substr(0, n.size() - 4)] = text;
    }
    closedir(d);
  }
  std::ifstream s(folder + "/state.txt");
  std::string key;
  while (s >> key) {
    if (key == "HOLD") s >> mem->hold;
    else if (key == "SERVO") s >> mem->servo;
    else if (key == "MODE") s >> mem->mode;
    else if (key == "LINE") s >> mem->line;
    else if (key == "POSITION") s >> mem->position;
    else if (key == "VAR") {
      int t = -1, n = 0;
      std::string v;
      s >> t >> n >> v;
      // Types outside the seven slots of vars are read and dropped.
      if (t >= 0 && t < 7) mem->vars[t][n] = v;
    } else if (key == "FRAME") {
      int n = 0;
      std::string v;
      s >> n >> v;
      mem->frames[n] = v;
    } else if (key == "IO") {
      int g = 0, v = 0;
      s >> g >> v;
      mem->io[g] = v;
    } else if (key == "JOB") {
      std::string rest;
      std::getline(s, rest);
      // getline starts at the blank after the key: "JOB MAIN 2" leaves " MAIN 2", and dropping one
      // character gives "MAIN 2". Reading a word would cut such a name.
      mem->current_job = rest.empty() ? "" : rest.substr(1);
    } else {
      std::string rest;
      std::getline(s, rest);
    }
    // A value that did not parse would otherwise end the loop and lose the following lines. At the
    // end of the file the next read of a key fails again and stops it.
    if (!s) s.clear();
  }
  return true;
}

bool controller_memory_save(const controller_memory& mem, const std::string& folder) {
  if (folder.empty()) return false;
  const std::string jobs = folder + "/JOBS";
  mkdir(folder.c_str(), 0755);
  mkdir(jobs.c_str(), 0755);
  bool ok = true;
  if (DIR* d = opendir(jobs.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (is_job_file(n) && !mem.jobs.count(n.substr(0, n.size() - 4)))
        std::remove((jobs + "/" + n).c_str());
    }
    closedir(d);
  }
  for (const auto& [name, text] : mem.jobs) {
    const std::string path = jobs + "/" + name + ".JBI";
    std::string old;
    // Unchanged jobs are not rewritten, so saving a flag leaves their files alone.
    if (controller_read_file(path, &old) && old == text) continue;
    // The write stands before ok, so one failure does not keep the remaining jobs from being
    // tried.
    ok = controller_write_file(path, text) && ok;
  }
  return controller_memory_save_state(mem, folder) && ok;
}

bool controller_memory_save_state(const controller_memory& mem, const std::string& folder) {
  if (folder.empty()) return false;
  std::ostringstream s;
  s << "HOLD " << mem.hold << "\nSERVO " << mem.servo << "\nMODE " << mem.mode << "\n";
  s << "JOB " << mem.current_job << "\nLINE " << mem.line << "\nPOSITION " << mem.position << "\n";
  for (int t = 0; t < 7; t++)
    for (const auto& [n, v] : mem.vars[t]) s << "VAR " << t << " " << n << " " << v << "\n";
  for (const auto& [n, v] : mem.frames) s << "FRAME " << n << " " << v << "\n";
  for (const auto& [g, v] : mem.io) s << "IO " << g << " " << v << "\n";
  return controller_write_file(folder + "/state.txt", s.str());
}
