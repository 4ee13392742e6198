// A small installation in a temporary folder for the language tests: the
// working folder, the set-up and Languages items, the language folders with
// their texts and warning files, and the flags; loaded as the start-up loads
// the common groups.
#pragma once

#include <unistd.h>

#include <QImage>
#include <QTemporaryDir>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/store/group_folders.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/folders.h"
#include "shared/lang_text.h"
#include "shared/text_utils.h"

namespace lang_test {

namespace fs = std::filesystem;

// The parent folders are made first, so a caller can name a file in a folder that does not exist
// yet. A file already there is replaced, and binary mode keeps the line ends as given.
inline void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, so a test that searches the result fails on
// its expectation.
inline std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The mode text begins with a number: English and Hebrew below get "0, Load From File", German "3,
// internal texts", and the tests count on German's texts file not being read.
inline std::string language_item(const char* name, const char* direction, const char* mode) {
  return std::string("-{-----------------------------------------------------\n") +
         "Name:  " + name + "\nSetup_Version:  3.3484\nObj_ID:  0\nNotes: test\n" +
         "Direction: " + direction + "\nLoad_Options: " + mode +
         "\n-}-----------------------------------------------------\n";
}

// One section of a texts file.
inline std::string text_entry(const char* group, const char* tag, const char* text) {
  return std::string("-{X---------------------------------------------------T\n") +
         "Group:  " + group + "\nTag:  " + tag + "\nText:  " + text +
         "\nHint:  \nDesc:  \n\n-}-----------------------------------------------------\n";
}

// Building one writes the files and then loads them into the program's globals, so the
// installation built last is the one in force. The folder is removed again when the object goes.
struct Installation {
  QTemporaryDir dir;
  fs::path root, bin;

  // The available languages, in the set-up's order.
  explicit Installation(const std::vector<std::string>& available) {
    root = fs::path(dir.path().toStdString());
    bin = root / "bin";
    fs::create_directories(bin);
    std::string setup =
        "-{-----------------------------------------------------\nName:  Default\n"
        "Setup_Version:  3.3484\nObj_ID:  1\nNotes: test\nSound: Off\nOngo: Off\n"
        "Authorization: Standard\nLang: English\nApplication: \nOnline: Simulate\n"
        "polling_ms: 100\nLog_Days: 30\nDef_User: Operator\nAvailable_Langs: \n"
        "----------------------------------------------------\n"
        "Available_Langs; Language. \n"
        "----------------------------------------------------\n";
    // A language's place in this list is the number set_language takes: {"English", "Hebrew",
    // "German"} gives 0, 1 and 2.
    for (const auto& l : available) setup += l + " | \n";
    setup +=
        "----------------------------------------------------\n"
        "-}-----------------------------------------------------\n";
    write_text(root / "APP_DATA/Setups/Default.txt", setup);
    // These three items are written whatever the set-up lists. A listed name without an item, such
    // as "Klingon", is therefore a missing language, while English can be found by name even when
    // it is not listed.
    write_text(root / "APP_DATA/Langs/English.txt", language_item("English", "LTR", "0, Load From File"));
    write_text(root / "APP_DATA/Langs/Hebrew.txt", language_item("Hebrew", "RTL", "0, Load From File"));
    write_text(root / "APP_DATA/Langs/German.txt", language_item("German", "LTR", "3, internal texts"));
    write_text(root / "Langs/English/texts.txt",
               text_entry("Tab", "LogTab", "Logs") + text_entry("Languages", "Languages", "Languages"));
    write_text(root / "Langs/Hebrew/texts.txt",
               text_entry("Tab", "LogTab", "יומן") + text_entry("Languages", "Languages", "שפות"));
    // Made on Windows: the folder's case differs from the item's name.
    write_text(root / "Langs/german/texts.txt", text_entry("Tab", "LogTab", "Protokoll"));
    QImage flag(24, 16, QImage::Format_RGB32);
    flag.fill(Qt::blue);
    fs::create_directories(root / "flags");
    flag.save(QString::fromStdString((root / "flags/Hebrew.png").string()));
    load();
  }

  // Each folder name is built from the one before, so the order counts: the language folder comes
  // out as root/bin/../Langs, with the ".." left in.
  void load() {
    if (chdir(bin.c_str()) != 0) return;
    str_set(WORKING_DIRECTORY, bin.c_str(), TEXT_SIZE);
    format_text(BASE_DIRECTORY, TEXT_SIZE, "%s/..", WORKING_DIRECTORY);
    format_text(APP_DIRECTORY, TEXT_SIZE, "%s/APP_DATA", BASE_DIRECTORY);
    format_text(LANG_DIRECTORY, ITEM_TEXT_SIZE, "%s/Langs", BASE_DIRECTORY);
    // This path is relative and holds only because the working folder was changed to bin above.
    str_set(app_data_folder, "../APP_DATA", ITEM_TEXT_SIZE);
    link_library_groups();
    load_common_group(GRP_SETUPS);
    load_common_group(GRP_LANGUAGES);
    sUser* setup = get_item_by_name(GRP_SETUPS, "Default");
    if (!setup) return;
    // The bytes are copied with whatever pointers the group's item holds, so repoint_item has to
    // follow on the copy.
    std::memcpy(static_cast<void*>(&Plint_Setup), setup, sizeof(sUser));
    repoint_item(&Plint_Setup);
  }
};

}  // namespace lang_test
