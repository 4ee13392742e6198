/*
 * Follows comma-separated paths of field keys from item to item and turns the texts found into
 * matrices. The fixture gives three groups small field tables of its own, loads four groups from
 * copied files and puts the tables back afterwards. Besides their results, the look-ups leave
 * their outcome in globals, which the tests read straight after the call: the last item reached,
 * the failure text and the trail of steps. The recorded traces pile up, so a test clears them
 * before it checks a further call.
 */
#include "app/store/object_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/lang_text.h"
#include "shared/text_utils.h"
#include "tests/store/store_test_support.h"

namespace {

using namespace store_test;

constexpr int GRP_PARTS = 28;

char two[] = "2";
// Gives "Code:" two numbered values; the test of numbered keys reads 0 and 1 and finds nothing at
// 2.
sRepeat_Rule two_codes = {two, "#V#", ""};

// The last column of a link field is the group its value is looked up in. "Next:" stays within the
// parts, so a path can chain through them.
sTitles parts_fields[] = {
    {"Tool:", "Tool:", nullptr, nullptr, TYPE_LINK, 0, nullptr, GRP_TOOLS},
    {"Place:", "Place:", nullptr, nullptr, TYPE_LINK, 0, nullptr, GRP_LOCATIONS},
    {"Count:", "Count:", nullptr, nullptr, TYPE_REAL, 0, nullptr, 0},
    {"Next:", "Next:", nullptr, nullptr, TYPE_LINK, 0, nullptr, GRP_PARTS},
    {"Code:", "Code:", nullptr, &two_codes, 0, 0, nullptr, 0},
};
// "Part:" leads back to the parts, which allows paths such as tool, part, place.
sTitles tools_fields[] = {
    {"Title:", "Title:", nullptr, nullptr, 0, 0, nullptr, 0},
    {"Part:", "Part:", nullptr, nullptr, TYPE_LINK, 0, nullptr, GRP_PARTS},
    {"X:", "X:", nullptr, nullptr, 0, 0, nullptr, 0},
    {"Y:", "Y:", nullptr, nullptr, 0, 0, nullptr, 0},
    {"ORobot:", "ORobot:", nullptr, nullptr, TYPE_ROBOT_FRAME, 0, nullptr, 0},
};
sTitles frames_fields[] = {
    {"Robot:", "Robot:", nullptr, nullptr, TYPE_LINK, 0, nullptr, GRP_ROBOTS},
    {"A:", "A:", nullptr, nullptr, 0, 0, nullptr, 0},
    {"B:", "B:", nullptr, nullptr, 0, 0, nullptr, 0},
    {"C:", "C:", nullptr, nullptr, 0, 0, nullptr, 0},
    {"Frame:", "Frame:", nullptr, nullptr, TYPE_ROBOT_FRAME, 0, nullptr, 0},
};

// Null fields leave the group its own table, and count is then not used.
struct Fixture_Group {
  int number;
  const char* folder;
  sTitles* fields;
  int count;
};
// The order matters: TearDown pairs entry i with saved[i].
const Fixture_Group fixture_groups[] = {
    {GRP_PARTS, "parts", parts_fields, 5},
    {GRP_TOOLS, "grippers", tools_fields, 5},
    {GRP_FRAMES, "frames", frames_fields, 5},
    {GRP_LOCATIONS, "locations", nullptr, 0},  // the group's own fields
};

class ObjectPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    record_host();
    const fs::path root = fresh_folder();
    copy_fixture("paths", root);
    for (const Fixture_Group& f : fixture_groups) {
      sAny_Group* g = Any_Groups[f.number];
      // Saved for the locations too, although their table stays, so that the indexes of both lists
      // agree.
      saved.push_back({g->fields, g->field_count});
      if (f.fields != nullptr) {
        // The table goes in before the loading below, so the items are built with these fields.
        g->fields = f.fields;
        g->field_count = f.count;
      }
      str_set(g->folder, (root / f.folder).c_str(), sizeof g->folder);
      load_group_items(g, f.number);
    }
    // Drops the traces of the loading, so a test sees only those of its own look-ups.
    traces.clear();
  }
  void TearDown() override {
    // The groups are global, so a later test would otherwise load with these tables. Counting by
    // saved restores only what SetUp reached.
    for (size_t i = 0; i < saved.size(); i++) {
      Any_Groups[fixture_groups[i].number]->fields = saved[i].first;
      Any_Groups[fixture_groups[i].number]->field_count = saved[i].second;
    }
  }
  static sUser* part(const char* name) { return get_item_by_name(GRP_PARTS, name); }
  std::vector<std::pair<sTitles*, int>> saved;
};

TEST_F(ObjectPaths, PathsFollowLinkFieldsToTheLastKeysValue) {
  struct Case {
    const char* start;
    const char* path;
    const char* value;
    const char* found_in;
  } cases[] = {
      {"Box", "Count:", "12.5", "Box"},
      {"Box", "count:", "12.5", "Box"},
      {"Box", "Tool:,ORobot:", "0, 0, 100, 0, 0, 0, 0", "Gripper_A"},
      {"Box", " Place: , Frame: , Frame: ", "[1,0,0,0][0,1,0,0][0,0,1,0][500,600,700,1]", "Pallet"},
      {"Box", "Next:,Next:,Count:", "1", "Tray"},
      {"Box", "Tool:,Part:,Place:,Location:", "100, 200, 300, 180, 0, 90, 3", "Place_1"},
  };
  // "Tool:,ORobot:" reads the name Gripper_A from Box, finds that tool and takes ORobot: there, so
  // last_attribute_item ends at Gripper_A and not at Box. Letter case and blanks around a key do
  // not matter in a path.
  for (const Case& c : cases) {
    const char* value = get_obj_attribute(part(c.start), c.path, 1);
    ASSERT_NE(value, nullptr) << c.path;
    EXPECT_STREQ(value, c.value) << c.path;
    EXPECT_STREQ(last_attribute_item->Name, c.found_in) << c.path;
  }
  EXPECT_TRUE(traces_starting("***").empty());
}

TEST_F(ObjectPaths, AFailedPathIsTracedFromTheNewestTrailEntryAndFlashed) {
  // Crate names a tool that the tools group does not hold, so the link has a value but leads to no
  // item. The last argument 1 asks for traces and the flash; with 0 the call fails silently.
  EXPECT_EQ(get_obj_attribute(part("Crate"), "Tool:,ORobot:", 1), nullptr);
  EXPECT_STREQ(attribute_failure_text, "Attribute *? Tool:,ORobot: ORobot:");
  // Read from the bottom up, the trail lines give the steps in the order they were taken, from
  // Crate to the missing key.
  const std::vector<std::string> expected = {
      "***--------------- *** ",
      "*** Not Found: ORobot:",
      "*** Looking For: Missing_Tool",
      "*** Looking In: Tools",
      "*** Found: Missing_Tool",
      std::string("*** Looking For: ") + toto("parts", "Tool:").text,
      "*** Looking In: Crate",
      "** Tool:,ORobot:",
      "*** Failure Load *** ",
      "Flashing Failure Setup [Tool:,ORobot:] - Not Found [Attribute *? Tool:,ORobot: ORobot:]",
  };
  EXPECT_EQ(traces, expected);

  traces.clear();
  EXPECT_EQ(get_obj_attribute(part("Crate"), "Tool:,ORobot:", 0), nullptr);
  EXPECT_TRUE(traces.empty());
}

TEST_F(ObjectPaths, FailureTextsNameTheKeyThatIsNoLink) {
  struct Case {
    const char* path;
    const char* failure;
  } cases[] = {
      {"Count:,X:", "Attribute ?? Count:"},
      {"Tool:,Title:,X:", "Attribute *? Tool:,Title:,X: Title:,X:"},
      {"Unknown:", ""},
  };
  // "Count:" is a number, so the path stops at its first key. In the second case the first link
  // works, and the text gives the whole path followed by the part that was left. A single unknown
  // key leaves the text empty.
  for (const Case& c : cases) {
    EXPECT_EQ(get_obj_attribute(part("Box"), c.path, 0), nullptr) << c.path;
    EXPECT_STREQ(attribute_failure_text, c.failure) << c.path;
  }
  // The deeper reason, kept while no outer one replaces it.
  EXPECT_EQ(find_group_attribute(GRP_TOOLS, "Gripper_A", "Title:,X:"), nullptr);
  // The same dead end, reached from the tool directly. Coming from Box, the outer look-up replaces
  // this text with its own "*?" form.
  EXPECT_STREQ(attribute_failure_text, "Attribute -? Title:");
}

TEST_F(ObjectPaths, TheTrailKeepsItsFirstTwentyEntries) {
  // The failed link in the test above left five entries before its "Not Found", so five links in a
  // row overrun the trail.
  EXPECT_EQ(get_obj_attribute(part("Box"), "Next:,Next:,Next:,Next:,Next:,Missing:", 1), nullptr);
  EXPECT_EQ(num_in_buffer(&attribute_trail), TRAIL_MAX);
  const std::vector<std::string> lines = traces_starting("*** ");
  ASSERT_EQ(lines.size(), static_cast<size_t>(TRAIL_MAX) + 1);  // the trail and "Failure Load"
  // The newest entry is traced first, so the last trail line is the oldest one. It is still there
  // because a full trail drops new entries, not old ones.
  EXPECT_EQ(lines[TRAIL_MAX - 1], "*** Looking In: Box");
}

TEST_F(ObjectPaths, ReferencesNumbersAndNumberedKeys) {
  sUser* tool = get_obj_reference(part("Box"), "Tool:", 0);
  ASSERT_NE(tool, nullptr);
  EXPECT_STREQ(tool->Name, "Gripper_A");
  // The last field exists but links nowhere.
  EXPECT_EQ(get_obj_reference(part("Box"), "Tool:,Title:", 0), nullptr);
  EXPECT_EQ(get_obj_reference(part("Crate"), "Tool:", 0), nullptr);

  double count = 0;
  EXPECT_EQ(get_obj_double(part("Box"), "Count:", &count), 1);
  EXPECT_DOUBLE_EQ(count, 12.5);
  EXPECT_EQ(get_obj_double(part("Box"), "Nothing:", &count), 0);
  // A failed read leaves the caller's number as it was, so a default set beforehand survives.
  EXPECT_DOUBLE_EQ(count, 12.5);

  EXPECT_STREQ(get_item_field_value(part("Box"), "Code[#]:", 0), "first");
  EXPECT_STREQ(get_item_field_value(part("Box"), "Code[#]:", 1), "second");
  EXPECT_EQ(get_item_field_value(part("Box"), "Code[#]:", 2), nullptr);

  // A key is its first word: what follows a blank, comma, quote or angle
  // bracket does not count, and a key of separators only finds nothing.
  const struct {
    const char* key;
    const char* value;  // nullptr: not found
  } keys[] = {
      {"Count:", "12.5"},     {"Count: extra", "12.5"}, {" Count:", "12.5"},
      {"Count:,Tool:", "12.5"}, {"\"Count:\"", "12.5"}, {"<Count:>", "12.5"},
      {"count:", nullptr},    {"Count", nullptr},       {"", nullptr},
      {" , ", nullptr},
  };
  // Unlike in a path, letter case counts here, and the colon belongs to the key.
  for (const auto& k : keys) {
    const char* v = get_item_field_value(part("Box"), k.key, 0);
    if (k.value == nullptr) EXPECT_EQ(v, nullptr) << "[" << k.key << "]";
    else EXPECT_STREQ(v, k.value) << "[" << k.key << "]";
  }
}

TEST_F(ObjectPaths, LocationTextsParseOnlyWhenTheyHoldATransform) {
  struct Case {
    const char* text;
    bool valid;
    double x, y, z;
    int config;
  } cases[] = {
      {"100, 200, 300, 0, 0, 0, 3", true, 100, 200, 300, 3},
      {"  1.5,   -2.25,  3, 90, 0, 0", true, 1.5, -2.25, 3, 0},
      {"1:2:3:4:5:6:7", true, 1, 2, 3, 7},
      {"[1,0,0,0][0,1,0,0][0,0,1,0][5,6,7,1]", true, 5, 6, 7, 0},
      {"", false, 0, 0, 0, 0},
      {"garbage", false, 0, 0, 0, 0},
      {"1, 2, 3, 4, 5", false, 0, 0, 0, 0},
      {"1, 2, 3, 4, 5, six", false, 0, 0, 0, 0},
      {"1, 2, 3, 4, 5, 6, seven", false, 0, 0, 0, 0},
      {"[1,0,0,0][0,1,0,0][5,6,7,1]", false, 0, 0, 0, 0},
      {"[1,0,0,0][0,1,0,0][0,0,1,0][5,6,x,1]", false, 0, 0, 0, 0},
  };
  // Six numbers are the position and the angles; a seventh is the configuration, 0 when left out.
  // The bracket form lists four rows with the position in the last, which ends up in column 3 of
  // elements: [5,6,7,1] gives x 5, y 6, z 7.
  for (const Case& c : cases) {
    sMatrix m;
    make_matrix_from_loc_string(&m, "Loc", c.text);
    // The name is set even when the text does not parse.
    EXPECT_STREQ(m.name, "Loc");
    EXPECT_EQ(m.valid != 0, c.valid) << "[" << c.text << "]";
    if (!c.valid) continue;
    // The mark for a valid matrix is 80, so compare it with 0 and not with 1.
    EXPECT_EQ(m.valid, 80);
    EXPECT_DOUBLE_EQ(m.elements[0][3], c.x) << c.text;
    EXPECT_DOUBLE_EQ(m.elements[1][3], c.y) << c.text;
    EXPECT_DOUBLE_EQ(m.elements[2][3], c.z) << c.text;
    EXPECT_EQ(m.config, c.config) << c.text;
  }
  sMatrix rotated;
  make_robot_pos_matrix(&rotated, "0, 0, 0, 0, 0, 90, 0");
  EXPECT_STREQ(rotated.name, "Robot Pos");
  // Column 0 is where the x axis goes; a turn of 90 about z gives it a y part of sin 90 = 1,
  // allowing for rounding.
  EXPECT_NEAR(rotated.elements[1][0], 1.0, 1e-12);  // x axis turned onto y
}

TEST_F(ObjectPaths, TransformsOfPathsLocationsAndTools) {
  sMatrix frame;
  get_obj_matrix(&frame, part("Box"), "Place:,Frame:,Frame:", 1);
  ASSERT_TRUE(frame.valid);
  EXPECT_STREQ(frame.name, "Place:,Frame:,Frame:");
  EXPECT_DOUBLE_EQ(frame.elements[0][3], 500);

  traces.clear();
  sMatrix broken;
  get_obj_matrix(&broken, get_item_by_name(GRP_LOCATIONS, "Broken"), "Location:", 1);
  EXPECT_FALSE(broken.valid);
  // The path was found but its text holds no transform, hence "Not Valid" and not "Not Found".
  EXPECT_TRUE(traced("Flashing Failure Setup [Location:] - Not Valid "));

  // A location with a tool gives the flange position that holds the tool
  // point there; one without a tool is the location itself.
  sMatrix place;
  get_loc_from_path(&place, part("Box"), "Place:", 1);
  ASSERT_TRUE(place.valid);
  const sMatrix loc = matrix_make_transform_from_coords("l", 100, 200, 300, 180, 0, 90);
  const sMatrix tool = matrix_make_transform_from_coords("t", 0, 0, 100, 0, 0, 0);
  const sMatrix expected = matrix_holding_tool("x", &loc, &tool);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_NEAR(place.elements[i][j], expected.elements[i][j], 1e-9);
  // The turn of 180 makes the tool's z axis point down, so the flange lies its length of 100 above
  // the location's 300.
  EXPECT_NEAR(place.elements[2][3], 400, 1e-9);  // the tool points down from 100 mm higher

  sMatrix bare;
  // Without a path the given item is itself the location.
  get_loc_from_path(&bare, get_item_by_name(GRP_LOCATIONS, "Bare"), nullptr, 1);
  ASSERT_TRUE(bare.valid);
  EXPECT_DOUBLE_EQ(bare.elements[0][3], 10);

  sMatrix none;
  get_loc_from_path(&none, part("Crate"), "Tool:", 0);
  EXPECT_FALSE(none.valid);
  EXPECT_STREQ(none.name, "Loc");

  sMatrix gripper;
  get_tool_from_path(&gripper, part("Box"), "Tool:", 1);
  ASSERT_TRUE(gripper.valid);
  EXPECT_STREQ(gripper.name, "Robot Pos");
  EXPECT_DOUBLE_EQ(gripper.elements[2][3], 100);
  // Uses the matrix of the successful call again, so the failed call has to overwrite its valid
  // mark.
  get_tool_from_path(&gripper, part("Crate"), "Tool:", 0);
  EXPECT_FALSE(gripper.valid);
  EXPECT_STREQ(gripper.name, "Tool");
}

TEST_F(ObjectPaths, ListSectionsBecomeItemsOfTheList) {
  sAny_Group* trays = Any_Groups[GRP_TRAYS];
  const fs::path folder = fresh_folder("_trays");
  str_set(trays->folder, folder.c_str(), sizeof trays->folder);
  sTitles list_fields[] = {
      {"Row:", "Row:", nullptr, nullptr, 0, 0, nullptr, 0},
      {"Col:", "Col:", nullptr, nullptr, 0, 0, nullptr, 0},
  };
  trays->list_fields = list_fields;
  trays->list_field_count = 2;
  write_file(folder / "T1.txt",
             "-{--\nName:  T1\n-}--\n-{L--\nRow: 1\nCol: 2\n-}--\n-{L--\nRow: 3\n-}--\n");
  load_group_items(trays, GRP_TRAYS);
  item_list_buffers[0].capacity = 4;
  // Only the two "-{L--" sections count; the first section is the item T1 itself.
  EXPECT_EQ(load_item_lists(0, GRP_TRAYS, "T1"), 2);
  sUser* second = static_cast<sUser*>(position_in_buffer(&item_list_buffers[0], 1));
  EXPECT_STREQ(item_field_value(second, 0), "3");
  // A field the section leaves out reads as an empty text, not as null.
  EXPECT_STREQ(item_field_value(second, 1), "");
  EXPECT_EQ(load_item_lists(0, GRP_TRAYS, "T2"), -1);
  EXPECT_EQ(read_item_list_sections(0, trays, "T2"), -1);
  EXPECT_TRUE(traced("Couldn't Open " + (folder / "T2.txt").string()));
  // list_fields is a local array, so the group must let go of it before the test returns; TearDown
  // does not restore this table.
  trays->list_fields = nullptr;
  trays->list_field_count = 0;
}

}  // namespace
