#include "shared/file_tests.h"

#include <glob.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Turns a path as the configuration writes it ("\" separators, the wildcards
// "*" and "?") into a glob pattern. Brackets are literal in such paths; with
// fold_case every letter matches in either case.
std::string glob_pattern(const char* path, bool fold_case) {
  std::string p;
  for (const char* c = path; *c; c++) {
    const char ch = *c == '\\' ? '/' : *c;
    if (ch == '[') {
      p += "\\[";
    } else if (fold_case && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))) {
      const char lower = static_cast<char>(ch | 0x20);
      p += '[';
      p += lower;
      p += static_cast<char>(lower - 32);
      p += ']';
    } else {
      p += ch;
    }
  }
  // "*.*" names every file, with or without a dot.
  if (p.size() >= 3 && p.compare(p.size() - 3, 3, "*.*") == 0 &&
      (p.size() == 3 || p[p.size() - 4] == '/'))
    p.erase(p.size() - 2);
  return p;
}

std::string with_slashes(const char* path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

// The length of the path's leading folders, each up to a "/", that exist as
// written and hold no wildcard. A search without regard to case matches only
// the names after them: it reads no folder above the first name that is not
// as written (a folder above the group folders reads hundreds of names), and a
// folder that exists as written is the one taken.
size_t written_folders(const std::string& path) {
  size_t kept = 0;
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    struct stat st {};
    if (folder.find_first_of("*?") != std::string::npos || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      break;
    kept = slash + 1;
  }
  return kept;
}

// The first entry matching the path, written as or without regard to case,
// that passes the test.
template <class Test>
bool find_entry(const char* path, Test wanted, std::string* found_path = nullptr) {
  if (path == nullptr || path[0] == 0) return false;
  // A path as it is stored, without wildcards, brackets or backslashes, is
  // what the search would give first: asked once, without the search (the
  // loader asks this for every group folder).
  if (is_plain_path(path)) {
    struct stat st {};
    if (stat(path, &st) == 0 && wanted(st)) {
      if (found_path) *found_path = path;
      return true;
    }
  }
  for (bool fold : {false, true}) {
    glob_t found{};
    bool hit = false;
    std::string pattern;
    if (fold) {
      const std::string slashed = with_slashes(path);
      const size_t kept = written_folders(slashed);
      pattern = glob_pattern(slashed.substr(0, kept).c_str(), false) + glob_pattern(slashed.c_str() + kept, true);
    } else {
      pattern = glob_pattern(path, false);
    }
    if (glob(pattern.c_str(), GLOB_NOSORT | GLOB_PERIOD, nullptr, &found) == 0) {
      for (size_t i = 0; i < found.gl_pathc && !hit; i++) {
        struct stat st {};
        hit = stat(found.gl_pathv[i], &st) == 0 && wanted(st);
        if (hit && found_path) *found_path = found.gl_pathv[i];
      }
    }
    globfree(&found);
    if (hit) return true;
  }
  return false;
}

}  // namespace

int is_plain_path(const char* path) {
  return path != nullptr && std::strpbrk(path, "*?[\\") == nullptr ? 1 : 0;
}

int file_exist_qn(const char* path) {
  return find_entry(path, [](const struct stat& st) { return S_ISREG(st.st_mode); }) ? 1 : 0;
}

int dir_exist_qn(const char* path) {
  return find_entry(path, [](const struct stat&) { return true; }) ? 1 : 0;
}

int existing_path(const char* path, char* out, int size) {
  if (out == nullptr || size <= 0) return 0;
  std::string found;
  const bool hit = find_entry(path, [](const struct stat&) { return true; }, &found);
  if (!hit) found = path ? path : "";
  snprintf(out, static_cast<size_t>(size), "%s", found.c_str());
  return hit ? 1 : 0;
}

const char* is_such_Dir(const char* path) { return dir_exist_qn(path) ? path : nullptr; }
