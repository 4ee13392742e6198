// What the backup and generator tests share: fresh folders named after the
// running test, small file helpers and a tree comparison.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_folder.h"

namespace tree_test {

namespace fs = std::filesystem;

inline fs::path fresh_folder(const std::string& tag = "") {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name() + tag;
  for (char& c : name)
    if (c == '/') c = '_';
  const fs::path folder = run_folder() / "backups_tests" / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// A fresh folder made the working folder, where the list and log files go.
inline fs::path enter_fresh_folder() {
  fs::path folder = fresh_folder();
  fs::current_path(folder);
  return folder;
}

inline void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> read_lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every path under root (relative, folders marked with a trailing "/") with
// the contents of its files, sorted.
inline std::vector<std::string> tree_listing(const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    if (e.is_directory())
      out.push_back(rel + "/");
    else
      out.push_back(rel + "=" + read_file(e.path()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace tree_test
