// The demo's two texts files as files: each entry a block of its own, the
// same tags in English and in Hebrew, and no English text that is still the
// tag it was collected under.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Key = std::pair<std::string, std::string>;  // group, tag

struct Texts_File {
  std::map<Key, std::string> texts;
  std::vector<std::string> crowded;  // "<line>: <group>/<tag>" of blocks with more than one entry
};

std::string after(const std::string& line, size_t from) {
  std::string v = line.substr(from);
  v.erase(0, v.find_first_not_of(' '));
  while (!v.empty() && (v.back() == ' ' || v.back() == '\r' || v.back() == '\t')) v.pop_back();
  return v;
}

Texts_File read_texts(const char* language) {
  Texts_File f;
  std::ifstream in(fs::path(TEST_FIXTURES).parent_path().parent_path() / "demo" / "Langs" / language /
                   "texts.txt");
  EXPECT_TRUE(in.good()) << language;
  std::string group, tag;
  int groups_in_block = 0, number = 0;
  for (std::string line; std::getline(in, line);) {
    number++;
    if (line.rfind("-{", 0) == 0) groups_in_block = 0;
    if (line.rfind("Group:", 0) == 0) {
      group = after(line, 6);
      if (++groups_in_block == 2) f.crowded.push_back(std::to_string(number) + ": " + group);
    }
    if (line.rfind("Tag:", 0) == 0) tag = after(line, 4);
    if (line.rfind("Text:", 0) == 0) f.texts[{group, tag}] = after(line, 5);
  }
  return f;
}

std::set<Key> keys(const Texts_File& f) {
  std::set<Key> k;
  for (const auto& [key, text] : f.texts) k.insert(key);
  return k;
}

std::vector<std::string> only_in(const std::set<Key>& a, const std::set<Key>& b) {
  std::vector<std::string> out;
  for (const Key& k : a)
    if (!b.count(k)) out.push_back(k.first + "/" + k.second);
  return out;
}

TEST(DemoLanguageFiles, EachEntryIsABlockOfItsOwnAndBothLanguagesHaveTheSameTags) {
  const Texts_File english = read_texts("English"), hebrew = read_texts("Hebrew");
  // A block that holds several entries gives the reader only its last one.
  EXPECT_EQ(english.crowded, std::vector<std::string>{});
  EXPECT_EQ(hebrew.crowded, std::vector<std::string>{});
  EXPECT_EQ(only_in(keys(english), keys(hebrew)), std::vector<std::string>{});
  EXPECT_EQ(only_in(keys(hebrew), keys(english)), std::vector<std::string>{});
}

TEST(DemoLanguageFiles, EnglishTextsAreWordsNotTags) {
  const Texts_File english = read_texts("English");
  // The cycle types are written into pattern files behind their number, in
  // the form they have always had.
  const std::set<std::string> stored = {"Pick_And_Place"};
  std::vector<std::string> tags;
  for (const auto& [key, text] : english.texts)
    if (text == key.second && text.find('_') != std::string::npos && !stored.count(text))
      tags.push_back(key.first + "/" + key.second);
  EXPECT_EQ(tags, std::vector<std::string>{});
  // The messages of a line's initialisation that the message line and the
  // progress window show as texts.
  for (const char* tag : {"Succesful_Completion", "Failure", "init_line"})
    EXPECT_TRUE(english.texts.count({"PALL_MSGS", tag})) << tag;
}

}  // namespace
