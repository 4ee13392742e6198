// New, copied and renamed objects, refused names, deleted object files and
// camera snapshots, on a copy of a small fixture store: real files, the real
// text entry and message boxes offscreen, answered as a user would.
#include "app/store/object_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/vision/camera_set.h"
#include "app/store/object_paths.h"
#include "shared/file_copy.h"
#include "shared/text_utils.h"
#include "tests/object_commands/object_test_support.h"
#include "tests/store/store_test_support.h"

namespace {

using namespace object_test;
using Strings = std::vector<std::string>;

// An item's fields and table rows as one text, for comparing two items.
std::string contents(sUser* item) {
  std::string out;
  repoint_item(item);
  // Both loops stop on a null pointer, from item_slot for the fields and from position_in_buffer
  // for the rows, so no counts are needed. A field K with value V and one row holding 1 and 2 adds
  // "K=V;|1,2". The item's name is not added here, which lets a copy or a renamed item compare
  // equal to its source.
  for (int k = 0; s1P* slot = item_slot(item, k); k++) {
    out += std::string(slot->key) + "=" + slot->value + ";";
    for (int r = 0; auto* row = static_cast<sBLine*>(position_in_buffer(&slot->blines, r)); r++)
      out += std::string("|") + bline_cell(row, 0) + "," + bline_cell(row, 1);
  }
  return out;
}

// Looked up afresh at each use, because a successful command reloads the group. Across a command
// the tests keep an item's contents as text, not its pointer.
sUser* item(const char* name) { return get_item_by_name(TEST_GROUP, name); }

// Kept in the byte order that files() sorts into, so the two can be compared directly; "Tools/"
// comes before "Tools/Gripper.txt" because it is its prefix.
const Strings fixture_files = {"Conveyor A.txt", "Robot 1.txt", "Tools/", "Tools/Gripper.txt"};

class ObjectFiles : public ObjectStore {};

TEST_F(ObjectFiles, CopyWritesTheCopyBesideItsSourceAndReportsItOnceBeforeTheReload) {
  const std::string source_file = read_all(file("Robot 1.txt"));
  const std::string source = contents(item("Robot 1"));
  // The user has to exist before the command is called: the text entry is modal, and the answer
  // comes from a timer that runs while the call is still waiting.
  ScriptedUser user({{Answer::Text, "Robot 2"}});
  new_or_copy_object(&test_group, item("Robot 1"), OBJECT_COPY);

  EXPECT_EQ(user.asked, Strings{"ask Copy Object Robot 1 to ? [Robot 1]"});
  EXPECT_EQ(read_all(file("Robot 1.txt")), source_file);
  ASSERT_NE(item("Robot 2"), nullptr);
  EXPECT_EQ(contents(item("Robot 2")), source);
  EXPECT_EQ(events_but_loads(), Strings{"CREATED Robot 2 [Robot 2]"});
  // SetUp clears the events of the first load, so the front of the list is the first thing the
  // command itself reported.
  EXPECT_EQ(events.front(), "CREATED Robot 2 [Robot 2]") << "written and reported, then reloaded";
  EXPECT_EQ(events.back(), "GROUP_LOADED ");
  EXPECT_EQ(group_loads(), 1);
  EXPECT_EQ(user.unexpected, 0);
}

TEST_F(ObjectFiles, RenameWritesTheNewFileInTheSameFolderAndLeavesThePictures) {
  write_picture(file("Robot 1.jpg"), "JPG");
  write_picture(file("Robot 1.bmp"), "BMP");
  const std::string robot = contents(item("Robot 1"));
  const std::string gripper = contents(item("Gripper"));
  // GUI_CREATED comes when the new file is written and the old one not yet
  // removed.
  std::vector<bool> both_there;
  // The probe holds a reference to the local both_there, so it must be unset before the test ends.
  // Unsetting it straight after the first rename also keeps the Gripper rename out of the list.
  event_probe = [&](long code, sUser*) {
    if (code == GUI_CREATED)
      both_there.push_back(fs::exists(file("Robot 1.txt")) && fs::exists(file("Robot 3.txt")));
  };
  ScriptedUser user({{Answer::Text, "Robot 3"}, {Answer::Text, "Gripper 2"}});
  new_or_copy_object(&test_group, item("Robot 1"), OBJECT_RENAME);
  event_probe = nullptr;
  // Exactly one entry, and a true one: a second CREATED, or an old file removed before the report,
  // would both fail here.
  EXPECT_EQ(both_there, std::vector<bool>{true});
  new_or_copy_object(&test_group, item("Gripper"), OBJECT_RENAME);

  EXPECT_EQ(user.asked, (Strings{"ask New Name for Object Robot 1 ? [Robot 1]",
                                 "ask New Name for Object Gripper ? [Gripper]"}));
  // The pictures keep the name Robot 1 while the text file moves on to Robot 3, and Gripper 2
  // stays in Tools although only a bare name was typed.
  EXPECT_EQ(files(), (Strings{"Conveyor A.txt", "Robot 1.bmp", "Robot 1.jpg", "Robot 3.txt",
                              "Tools/", "Tools/Gripper 2.txt"}));
  EXPECT_EQ(contents(item("Robot 3")), robot);
  EXPECT_EQ(contents(item("Gripper 2")), gripper);
  EXPECT_EQ(item("Robot 1"), nullptr);
  EXPECT_EQ(events_but_loads(), (Strings{"CREATED Robot 3 [Robot 3]", "CREATED Gripper 2 [Gripper 2]"}));
  EXPECT_EQ(group_loads(), 2);
}

TEST_F(ObjectFiles, RenamingToItsOwnNameAsksNothingAndKeepsOneObject) {
  const std::string robot = contents(item("Robot 1"));
  // The second round starts from the file the first one left. "ROBOT 1" differs from it in letter
  // case alone, so the single file must end up with the new spelling instead of being refused as
  // taken or removed as the old name.
  struct Case {
    const char* typed;
    const char* file;
  } cases[] = {{"Robot 1", "Robot 1.txt"}, {"ROBOT 1", "ROBOT 1.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The list runs on across rounds, and the check at the end of a round expects the one CREATED
    // of that round.
    events.clear();
    ScriptedUser user({{Answer::Text, c.typed}});
    new_or_copy_object(&test_group, item("Robot 1"), OBJECT_RENAME);
    EXPECT_TRUE(user.all_used());
    EXPECT_EQ(user.asked.size(), 1u) << "only the name is asked";
    EXPECT_TRUE(flashes().empty());
    EXPECT_EQ(files(), (Strings{"Conveyor A.txt", c.file, "Tools/", "Tools/Gripper.txt"}));
    // After the second round the object is called "ROBOT 1", so this line also relies on the
    // lookup ignoring letter case.
    EXPECT_EQ(contents(item("Robot 1")), robot);
    EXPECT_EQ(events_but_loads(), Strings{std::string("CREATED ") + c.typed + " [" + c.typed + "]"});
  }
}

// A name another object of the folder has is refused for every kind, in any
// letter case, and the other object keeps its file byte for byte.
TEST_F(ObjectFiles, ANameAnotherObjectHasIsRefusedAndAskedAgain) {
  const std::string conveyor = read_all(file("Conveyor A.txt"));
  const std::string robot = read_all(file("Robot 1.txt"));
  for (int kind : {OBJECT_NEW, OBJECT_COPY, OBJECT_RENAME}) {
    SCOPED_TRACE(kind);
    // flashes() reads the recorded traces, so without this the second kind would count four
    // refusals instead of its own two.
    store_test::traces.clear();
    // Each refusal brings the entry back, so two refused names need a third answer to end the
    // command. The two spellings cover a name that differs in case and one that matches exactly.
    ScriptedUser user({{Answer::Text, "conveyor a"}, {Answer::Text, "Conveyor A"}, {Answer::CancelText}});
    // A new object has no source item, hence the null; copy and rename both start from Robot 1.
    new_or_copy_object(&test_group, kind == OBJECT_NEW ? nullptr : item("Robot 1"), kind);
    EXPECT_TRUE(user.all_used());
    EXPECT_EQ(user.unexpected, 0);
    EXPECT_EQ(flashes(), (Strings{"Flashing Name Already Used - Choose Another Name",
                                  "Flashing Name Already Used - Choose Another Name"}));
  }
  EXPECT_EQ(files(), fixture_files);
  EXPECT_EQ(read_all(file("Conveyor A.txt")), conveyor);
  EXPECT_EQ(read_all(file("Robot 1.txt")), robot);
  EXPECT_TRUE(events.empty());
}

TEST_F(ObjectFiles, NamesThatLeaveTheFolderOrCannotBeStoredAreRefusedAndAskedAgain) {
  // The order matters: the checks below pick out entry 2, "../Escape", and entry 6, "Tab\there",
  // by index. A name added before them shifts both.
  const Strings refused = {"a",          "..",          "../Escape",     "Tools/Inside",
                           "Back\\slash", "Drive:C",    "Tab\there",     "Bell\x07",
                           ".hidden",    "   x   ",     "End -}- mark",  std::string(300, 'n')};
  for (int kind : {OBJECT_NEW, OBJECT_COPY, OBJECT_RENAME}) {
    SCOPED_TRACE(kind);
    store_test::traces.clear();
    ScriptedUser user;
    for (const std::string& name : refused) user.then({Answer::Text, name});
    user.then({Answer::CancelText});
    new_or_copy_object(&test_group, kind == OBJECT_NEW ? nullptr : item("Robot 1"), kind);
    EXPECT_TRUE(user.all_used());
    EXPECT_EQ(user.unexpected, 0);
    const Strings shown = flashes();
    // An assertion that ends the test, since the lines below index into shown and would read past
    // its end if a refusal were absent.
    ASSERT_EQ(shown.size(), refused.size());
    // rfind with position 0 matches at the start only, so it tests a prefix and leaves the rest of
    // the message free to give the particular reason.
    for (const std::string& f : shown)
      EXPECT_EQ(f.rfind(std::string("Flashing ") + INVALID_NAME_MESSAGE, 0), 0u) << f;
    EXPECT_NE(shown[2].find("stays in its folder"), std::string::npos) << shown[2];
    EXPECT_NE(shown[6].find("control characters"), std::string::npos) << shown[6];
  }
  EXPECT_EQ(files(), fixture_files);
  // "../Escape" would land one level above the group's folder, where files() does not look, so
  // that place is checked separately.
  EXPECT_FALSE(fs::exists(folder.parent_path() / "Escape.txt"));
  EXPECT_TRUE(events.empty());
}

// A file of the folder that the load passed over (no item section in it, a
// NUL byte before its section) is no object, but it
// is still the file of that name: new, copy and rename refuse the name in any
// letter case, and the file stays byte for byte.
TEST_F(ObjectFiles, ANameWhoseFileWasNotLoadedIsRefusedAndTheFileKept) {
  struct Case {
    const char* what;
    const char* file;
    std::string text;
  };
  // The second text needs its explicit length, or the string would end at the NUL after 10
  // characters. The 32 are 10 for "Type: Hand", 1 for the NUL, 1 for the line end, then 5, 10 and
  // 5 for the three lines that follow.
  const Case cases[] = {
      {"no item section", "Spare.txt", "Notes kept by hand\nType: Hand\n"},
      {"a NUL byte before the section", "Spare.TXT", std::string("Type: Hand\0\n-{--\nType: Arm\n-}--\n", 32)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int kind : {OBJECT_NEW, OBJECT_COPY, OBJECT_RENAME}) {
      SCOPED_TRACE(kind);
      {
        // The inner block closes the stream, so the text is on disk before the load reads it.
        // Writing it again for each kind gives all three the same start.
        std::ofstream out(file(c.file), std::ios::binary);
        out << c.text;
      }
      // Loads with the file already present, so the name is refused for a file the loader has seen
      // and passed over, not for one that appeared later.
      load_group_items(&test_group, TEST_GROUP);
      store_test::traces.clear();
      ScriptedUser user({{Answer::Text, "Spare"}, {Answer::Text, "SPARE"}, {Answer::CancelText}});
      new_or_copy_object(&test_group, kind == OBJECT_NEW ? nullptr : item("Robot 1"), kind);
      EXPECT_TRUE(user.all_used());
      EXPECT_EQ(flashes(), (Strings{"Flashing Name Already Used - Choose Another Name",
                                    "Flashing Name Already Used - Choose Another Name"}));
      EXPECT_EQ(read_all(file(c.file)), c.text);
      EXPECT_NE(item("Robot 1"), nullptr);
      Strings expected = fixture_files;
      expected.push_back(c.file);
      // Appending puts the extra file after "Tools/Gripper.txt", while files() lists it between
      // "Robot 1.txt" and "Tools/"; sorting brings the two lists into the same order.
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(files(), expected);
    }
    // Removed before the next case, whose "Spare.TXT" would otherwise stand beside "Spare.txt" and
    // leave unclear which file caused the refusal.
    fs::remove(file(c.file));
  }
}

// No file in the group's own folder is called gripper, so a check of the target path alone would
// let the name through. Names are held unique across the subfolders too, again without regard to
// case.
TEST_F(ObjectFiles, ANameUsedInAnotherFolderIsRefusedAndAnotherOneTaken) {
  ScriptedUser user({{Answer::Text, "gripper"}, {Answer::Text, "Gripper B"}});
  new_or_copy_object(&test_group, nullptr, OBJECT_NEW);
  EXPECT_EQ(flashes(), Strings{"Flashing Name Already Used In Folder Tools - Choose Another Name"});
  EXPECT_EQ(user.asked.size(), 2u) << "no replace question";
  EXPECT_EQ(files(), (Strings{"Conveyor A.txt", "Gripper B.txt", "Robot 1.txt", "Tools/",
                              "Tools/Gripper.txt"}));
}

TEST_F(ObjectFiles, AFailedWriteRemovesNothingAndReportsNothingCreated) {
  fs::create_directory(file("Blocked.txt"));  // the new file cannot take its place
  const std::string robot = read_all(file("Robot 1.txt"));
  ScriptedUser user({{Answer::Text, "Blocked"}});
  new_or_copy_object(&test_group, item("Robot 1"), OBJECT_RENAME);
  EXPECT_EQ(read_all(file("Robot 1.txt")), robot);
  EXPECT_TRUE(fs::is_directory(file("Blocked.txt")));
  // Neither CREATED nor a reload may appear: a rename that could not write its new file stops
  // before both, with the old file still in place.
  EXPECT_TRUE(events.empty());
  ASSERT_FALSE(store_test::warnings.empty());
  EXPECT_EQ(store_test::warnings.back().rfind("Couldnt Write File|", 0), 0u);
}

TEST_F(ObjectFiles, DeletingFilesTakesTheTextFileAndThePicturesThatExist) {
  write_picture(file("Robot 1.jpg"), "JPG");
  write_picture(file("Robot 1.bmp"), "BMP");
  write_picture(file("Tools/Gripper.bmp"), "BMP");
  write_picture(file("Gripper.jpg"), "JPG");  // the group folder's picture of the item
  char path[ITEM_TEXT_SIZE];
  // The path buffer is the caller's, and the function leaves in it the last name it formed, which
  // the next line reads back.
  delete_item_files(item("Robot 1"), path, folder.c_str());
  EXPECT_EQ(fs::path(path), file("Robot 1.jpg")) << "the last path formed";
  // The folder passed in decides which pictures go: with Tools given, Tools/Gripper.bmp is deleted
  // and Gripper.jpg in the folder above stays.
  delete_item_files(item("Gripper"), path, (folder / "Tools").c_str());
  EXPECT_EQ(files(), (Strings{"Conveyor A.txt", "Gripper.jpg", "Tools/"}));

  sUser stray{};
  // This name climbs out and comes back in, so joined to the folder it reaches the existing
  // Conveyor A.txt. The file surviving therefore shows that the name was refused, not that nothing
  // was found.
  str_set(stray.Name, "../Cell_Things/Conveyor A", sizeof stray.Name);
  delete_item_files(&stray, path, folder.c_str());
  EXPECT_TRUE(fs::exists(file("Conveyor A.txt"))) << "a name that leaves the folder deletes nothing";
  EXPECT_TRUE(events.empty()) << "the group is not reloaded";
}

TEST_F(ObjectFiles, SnapshotCopiesTheCameraPictureIntoTheGroupFolder) {
  const fs::path base = folder.parent_path() / "base";
  fs::create_directory(base);
  str_set(BASE_DIRECTORY, base.c_str(), sizeof BASE_DIRECTORY);
  camera_image_hook = save_camera_image;  // as the vision layer's start-up sets it
  // The failed first call is also what makes the images folder: the test creates only base, and
  // the next picture is written into the folder found here.
  EXPECT_EQ(snap_item_picture(&test_group, "Robot 1"), -1) << "no picture taken yet";
  EXPECT_FALSE(store_test::warnings.empty());
  ASSERT_TRUE(fs::is_directory(base / "images"));

  write_picture(base / "images" / "image.bmp", "BMP");
  EXPECT_EQ(snap_item_picture(&test_group, "Robot 1"), 0);
  EXPECT_EQ(read_all(file("Robot 1.bmp")), read_all(base / "images" / "image.bmp"));
  // The camera picture exists by now, so the -1 comes from the name and not from a lack of
  // something to copy.
  EXPECT_EQ(snap_item_picture(&test_group, "../Robot 1"), -1);
  EXPECT_FALSE(fs::exists(folder.parent_path() / "Robot 1.bmp"));
}

}  // namespace
