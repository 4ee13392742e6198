/*
 * Builds a temporary installation for the set-up tests and loads the program's stores from it. A
 * test makes the folder tree, writes its item files under APP_DATA and then calls load_stores,
 * which enters the bin folder, sets the host fields and assembles the groups. Because the groups
 * are global, a guard object notes their titles, captions and hints and puts them back when it is
 * destroyed.
 */
#include "tests/app_setup/app_setup_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/cell/app_setup.h"
#include "app/palletising/pall_groups.h"
#include "app/store/group_folders.h"
#include "app/store/store_groups.h"
#include "shared/folders.h"
#include "shared/host_callbacks.h"
#include "shared/text_utils.h"
#include "tests/store/store_test_support.h"

namespace app_setup_test {

namespace {
float program_version_for_tests = 3.5f;
}

std::string item_file(const std::string& name, const std::string& version,
                      const std::vector<std::string>& lines) {
  std::string text = "-{-----------------------------------------------------\n";
  text += "Name:  " + name + "\n";
  text += "Setup_Version:  " + version + "\n";
  text += "Setup_By:  Fixture\nObj_ID:  1\nNotes: \n";
  for (const std::string& line : lines) text += line + "\n";
  text += "-}-----------------------------------------------------\n\n";
  return text;
}

void write_item(const fs::path& root, const std::string& folder, const std::string& name,
                const std::string& version, const std::vector<std::string>& lines) {
  store_test::write_file(root / "APP_DATA" / folder / (name + ".txt"), item_file(name, version, lines));
}

// A file that cannot be opened gives an empty text, the same as an empty file.
std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

fs::path fresh_installation() {
  const fs::path root = store_test::fresh_folder();
  store_test::write_file(root / "bin" / "zuv.ini", "Application_Data:../APP_DATA\n");
  fs::create_directories(root / "logs");
  fs::create_directories(root / "Langs");
  return root;
}

void load_stores(const fs::path& root, const char* setup) {
  // Comes first because "../APP_DATA" below is relative to the bin folder.
  store_test::enter_working_folder(root / "bin");
  store_test::record_host();
  // Saved items are written under a version of their own, by the tests' user.
  vKey_Base.program_version = &program_version_for_tests;
  // Static because the host record keeps the pointer after this function returns.
  static char user[] = "Tester";
  vKey_Base.user_name = user;
  str_set(app_data_folder, "../APP_DATA", sizeof app_data_folder);
  str_set(startup_setup_name, setup, sizeof startup_setup_name);
  register_app_setup_groups();
  register_pall_groups();
  assemble_groups();
}

Group_Texts_Kept::Group_Texts_Kept() {
  // The groups that load_stores gives their fields have them before the
  // start does, so their texts are kept also when no case before loaded
  // them.
  register_app_setup_groups();
  register_pall_groups();
  for (sAny_Group* group : Any_Groups) {
    if (group == nullptr) continue;
    titles.push_back({&group->title, group->title});
    for (sTitles* defs : {group->fields, group->list_fields}) {
      // The two field tables have separate lengths, so the count must go with the table being
      // walked; a null table is skipped.
      const int n = defs == group->fields ? group->field_count : group->list_field_count;
      for (int k = 0; defs != nullptr && k < n; k++)
        fields.push_back({&defs[k], defs[k].caption, defs[k].hint});
    }
  }
}

Group_Texts_Kept::~Group_Texts_Kept() {
  // Writes through the addresses noted at construction, so the groups and their field tables must
  // still be in place when the guard ends.
  for (const Field& f : fields) {
    f.definition->caption = f.caption;
    f.definition->hint = f.hint;
  }
  for (const Title& t : titles) *t.title = t.kept;
}

}  // namespace app_setup_test
