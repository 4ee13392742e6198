// What the application set-up tests share: item files written from their
// lines, and a small installation (working folder "bin" beside the
// application data "APP_DATA") whose stores the tests fill.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "shared/store_item.h"

namespace app_setup_test {

namespace fs = std::filesystem;

// The text of an item file: its header, then the lines as they stand.
std::string item_file(const std::string& name, const std::string& version,
                      const std::vector<std::string>& lines);
// Writes the item file of a common group ("Setups", "Applications") or, with
// an application, of a group folder of that application.
void write_item(const fs::path& root, const std::string& folder, const std::string& name,
                const std::string& version, const std::vector<std::string>& lines);
// The whole text of a file.
std::string read_file(const fs::path& path);
// A fresh installation under the build folder named after the test: the
// working folder with its zuv.ini, APP_DATA and the logs folder; its root.
fs::path fresh_installation();
// Makes the installation's working folder current and loads its stores as
// the start-up does, with the palletising and set-up groups' fields and a
// recording host (store_test's traces and warnings).
void load_stores(const fs::path& root, const char* setup = "Default");

// Keeps the store groups' titles and field captions and hints as they are
// and gives them back when it ends. A start translates them in place into
// its language (a field that its texts file lacks shows its key) for the
// rest of the process; a test that starts the program keeps one, so the
// tests after it read the groups' fields as the program defines them. The
// groups load_stores gives their fields are given them first.
class Group_Texts_Kept {
 public:
  Group_Texts_Kept();
  ~Group_Texts_Kept();
  Group_Texts_Kept(const Group_Texts_Kept&) = delete;
  Group_Texts_Kept& operator=(const Group_Texts_Kept&) = delete;

 private:
  struct Field {
    sTitles* definition;
    const char* caption;
    const char* hint;
  };
  struct Title {
    sLangText* title;
    sLangText kept;
  };
  std::vector<Field> fields;
  std::vector<Title> titles;
};

}  // namespace app_setup_test
