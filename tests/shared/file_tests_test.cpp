/*
 * Checks path lookups against a real folder tree: whether a path or wildcard names a file or
 * folder, and how a found path is spelled on disk. The fixture builds a temporary tree before a
 * test and deletes it afterwards. The test bodies run tables of paths, made absolute by at(),
 * through the lookups and compare the answers.
 */
#include "shared/file_tests.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class FileTests : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the pattern is a writable string and root is
    // taken only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "ondara-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    fs::create_directories(root / "Robots");
    std::ofstream(root / "Robots" / "Robot_1.txt") << "[Robot:Robot_1]\n";
    std::ofstream(root / "odd[1].txt") << "x";
    fs::create_directories(root / "Robots" / "Sub");
    std::ofstream(root / "Robots" / "Sub" / "Deep.txt") << "x";
    // Two folders that differ only in case: the empty Cell shows whether an exact match wins,
    // since Plan.txt lies in CELL alone.
    fs::create_directories(root / "Cell");
    fs::create_directories(root / "CELL");
    std::ofstream(root / "CELL" / "Plan.txt") << "x";
  }
  void TearDown() override { fs::remove_all(root); }
  std::string at(const std::string& rel) { return (root / rel).string(); }
  std::string upper_root() {
    std::string name = root.filename().string();
    // toupper needs a value in the unsigned char range, hence the inner cast.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return (root.parent_path() / name).string();
  }
  fs::path root;
};

TEST_F(FileTests, FilesFoldersAndWildcards) {
  struct Case {
    std::string path;
    int file;
    int dir;
  };
  const Case cases[] = {
      {at("Robots/Robot_1.txt"), 1, 1},
      {at("Robots"), 0, 1},  // a folder is no plain file
      {at("Robots/*.txt"), 1, 1},
      {at("Robots/Robot_?.txt"), 1, 1},
      {at("Robots/*.*"), 1, 1},
      {at("Robots/*.bmp"), 0, 0},
      {at("Missing"), 0, 0},
      {at("Robots\\Robot_1.txt"), 1, 1},  // written with backslashes
      {at("ROBOTS/robot_1.TXT"), 1, 1},   // any case, as on the cell's Windows PCs
      {at("odd[1].txt"), 1, 1},           // brackets are plain characters
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_exist_qn(c.path.c_str()), c.file) << c.path;
    EXPECT_EQ(dir_exist_qn(c.path.c_str()), c.dir) << c.path;
  }
  const std::string folder = at("Robots");
  // Compares addresses, not text: the very pointer passed in must come back, so the path is held
  // in a named string.
  EXPECT_EQ(is_such_Dir(folder.c_str()), folder.c_str());
  EXPECT_EQ(is_such_Dir(at("Nothing").c_str()), nullptr);
  EXPECT_EQ(file_exist_qn(nullptr), 0);
}

TEST_F(FileTests, ExistingPathGivesTheNameAsItIsStored) {
  struct Case {
    std::string path;
    int found;
    std::string expected;
  };
  const Case cases[] = {
      {at("Robots/Robot_1.txt"), 1, at("Robots/Robot_1.txt")},
      {at("robots/ROBOT_1.txt"), 1, at("Robots/Robot_1.txt")},
      {at("ROBOTS"), 1, at("Robots")},
      {at("robots/Robot_2.txt"), 0, at("robots/Robot_2.txt")},  // as given when missing
      {at("Odd[1].TXT"), 1, at("odd[1].txt")},
      {at("ROBOTS/sub/deep.TXT"), 1, at("Robots/Sub/Deep.txt")},
      {at("Robots/sub/DEEP.txt"), 1, at("Robots/Sub/Deep.txt")},
      // Every name after the first that is not as written, the folder that
      // holds them all among them, is matched without regard to case.
      {upper_root() + "/robots", 1, at("Robots")},
      // A folder that exists as written is the one searched.
      {at("Cell/plan.txt"), 0, at("Cell/plan.txt")},
      {at("cell/plan.txt"), 1, at("CELL/Plan.txt")},
  };
  for (const Case& c : cases) {
    // The old text must be replaced even when nothing is found.
    char out[900] = "stale";
    EXPECT_EQ(existing_path(c.path.c_str(), out, sizeof out), c.found) << c.path;
    EXPECT_EQ(std::string(out), c.expected);
  }
  char small[8];
  EXPECT_EQ(existing_path(at("Robots").c_str(), small, sizeof small), 1);
  // Eight bytes hold 7 characters and the terminator; the answer is still 1 although the path was
  // cut.
  EXPECT_EQ(std::string(small).size(), 7u) << "cut to the room there is";
  EXPECT_EQ(existing_path(at("Robots").c_str(), nullptr, 10), 0);
}

}  // namespace
