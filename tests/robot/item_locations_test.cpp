// Locations in items' fields: the text a transform is written as, the
// field lookup, the hooks to the details page, the current location and the
// steps of an I/O sequence field.
#include "app/robot/item_locations.h"
#include "app/store/item_lookup.h"
#include "app/store/object_details.h"
#include "tests/robot/robot_fixture.h"

using namespace robot_test;

namespace {

// The fields are addressed by their position: 0 is the robot, 1 the sequence, 2 and 3 the
// locations. The two locations share a key on purpose, so a lookup by key has two candidates and
// must give 2.
sTitles location_fields[] = {
    {"Robot:", "Robot:", nullptr, nullptr, 0, 0, nullptr, 0},
    {"Seq:", "Seq:", nullptr, nullptr, 0, 0, nullptr, 0},
    {"Location:", "Location:", nullptr, nullptr, 0x100, 0, nullptr, 0},
    {"Location:", "Location:", nullptr, nullptr, 0x100, 0, nullptr, 0},
};
// The 4 after location_fields is the length of that array and has to change with it.
sAny_Group location_group = {"Places", {"Places", "Places", nullptr, nullptr, 0, {}},
                             "STUB\\Places", nullptr, nullptr, location_fields, 4, nullptr, 0,
                             nullptr, 0, 0, 0, "", heap_buffer("Places", sizeof(sUser), 0)};

// The calls of both hooks in order. The location hook is given no field, so its calls are marked
// with -1.
std::vector<std::pair<std::string, int>> hooked;

class ItemLocations : public Cell {
 protected:
  void SetUp() override {
    Cell::SetUp();
    hooked.clear();
    item = sUser{};
    fillin_empty_obj(&location_group, 40, &item, "Pick");
    teach_text_hook = [](const char* text, int field) {
      hooked.push_back({text, field});
      return 0;
    };
    teach_location_hook = [](const char* text) {
      hooked.push_back({text, -1});
      return 0;
    };
  }
  // The hooks are global; left in place, they would go on recording for tests elsewhere.
  void TearDown() override {
    teach_text_hook = nullptr;
    teach_location_hook = nullptr;
  }
  void set(int field, const char* value) {
    str_set(item_slot(&item, field)->value, value, SLOT_VALUE_SIZE);
  }
  // Static, because set_vision_location() keeps the item's address in a global, which has to stay
  // valid after the test object is gone.
  static inline sUser item;
};

TEST_F(ItemLocations, FieldsAreFoundByKeyTheOlderFirst) {
  EXPECT_EQ(find_item_field(&item, "Location:"), 2);
  EXPECT_EQ(find_item_field(&item, "Robot:"), 0);
  EXPECT_EQ(find_item_field(&item, "Frame:"), -1);
}

TEST_F(ItemLocations, StoredLocationReachesTheDetailsPageUnlessRecomputing) {
  const sMatrix m = matrix_make_transform_from_coords("M", 100, -50, 20.5, 180, 0, 90);
  struct Case {
    long event;
    bool hooked;
  } cases[] = {{GUI_RECALC_REQUEST, false}, {GUI_RECALC_REQUEST | 1, true}, {0, true}};
  for (const Case& c : cases) {
    hooked.clear();
    set(2, "");
    store_item_location(static_cast<int>(c.event), &item, m, 2);
    // The text is written in every case, also when the hook is not called. Lengths have three
    // decimals and angles five, padded to nine characters, and a 0 ends the line.
    EXPECT_STREQ(item_field_value(&item, 2),
                 "  100.000,   -50.000,    20.500, 180.00000,   0.00000,  90.00000, 0");
    EXPECT_EQ(hooked.size(), c.hooked ? 1u : 0u) << c.event;
    if (c.hooked) {
      EXPECT_EQ(hooked[0].second, 2);
    }
  }
  // A matrix that is not valid changes nothing and calls no hook.
  sMatrix invalid = m;
  invalid.valid = 0;
  set(2, "kept");
  hooked.clear();
  store_item_location(0, &item, invalid, 2);
  send_loc_to_editor(&invalid);
  EXPECT_STREQ(item_field_value(&item, 2), "kept");
  EXPECT_TRUE(hooked.empty());
  sMatrix valid = m;
  send_loc_to_editor(&valid);
  ASSERT_EQ(hooked.size(), 1u);
  EXPECT_EQ(hooked[0].second, -1);
}

// A step keeps the first letter of its name, so "Out:4" is O with 4, and a number that can't be
// read is 0. The comma inside "(1,2)" does not split the step. A step without a name ends the
// list, so "[A:1][:2][B:3]" gives one step, and the sixteenth is dropped.
TEST_F(ItemLocations, SequenceFieldSplitsIntoAtMostFifteenSteps) {
  struct Case {
    const char* text;
    std::vector<std::pair<char, int>> steps;
  } cases[] = {
      {"[A:3][B,500]", {{'A', 3}, {'B', 500}}},
      {"[A:1][:2][B:3]", {{'A', 1}}},
      {"[Out:4][C:x]", {{'O', 4}, {'C', 0}}},
      {"[A:(1,2)][B:7]", {{'A', 0}, {'B', 7}}},
      {"", {}},
      {"[A:1][B:2][C:3][D:4][E:5][F:6][G:7][H:8][I:9][J:10][K:11][L:12][M:13][N:14][O:15][P:16]",
       {{'A', 1}, {'B', 2}, {'C', 3}, {'D', 4}, {'E', 5}, {'F', 6}, {'G', 7}, {'H', 8}, {'I', 9},
        {'J', 10}, {'K', 11}, {'L', 12}, {'M', 13}, {'N', 14}, {'O', 15}}},
  };
  for (const Case& c : cases) {
    set(1, c.text);
    sIO_Sequence s{};
    s.kind = 3;
    str_set(s.path, "Seq:", sizeof s.path);
    int* block = get_sequence_steps(&item, &s);
    ASSERT_NE(block, nullptr) << c.text;
    // The result points into the caller's own structure, at its count, so there is nothing to free
    // and it lives as long as the structure.
    EXPECT_EQ(block, &s.count);
    EXPECT_EQ(s.found, 1);
    ASSERT_EQ(s.count, static_cast<int>(c.steps.size())) << c.text;
    for (int i = 0; i < s.count; i++) {
      EXPECT_EQ(s.steps[i].letter, c.steps[i].first) << c.text << " " << i;
      EXPECT_EQ(s.steps[i].number, c.steps[i].second) << c.text << " " << i;
    }
    EXPECT_EQ(s.kind, 3);
  }
  sIO_Sequence missing{};
  str_set(missing.path, "Nothing:", sizeof missing.path);
  // Set to 9 so that the clearing shows. A missing field gives null with found at 0, whereas an
  // empty field gives the block with found at 1 and no steps.
  missing.count = 9;
  EXPECT_EQ(get_sequence_steps(&item, &missing), nullptr);
  EXPECT_EQ(missing.count, 0);
  EXPECT_EQ(missing.found, 0);
}

TEST_F(ItemLocations, CurrentLocationNamesItsRobot) {
  str_set(robot_items[0].Name, "Left", ITEM_TEXT_SIZE);
  str_set(robot_items[1].Name, "Right", ITEM_TEXT_SIZE);
  set(0, "Right");
  set_vision_location(&location_group, &item);
  EXPECT_EQ(current_location_item, &item);
  EXPECT_EQ(current_location_robot, 1);
  // No "Frame:" and no "Tool:" field: both stay cleared.
  EXPECT_EQ(current_location_frame.valid, 0);
  EXPECT_EQ(current_location_tool_item, nullptr);
  set(0, "Nobody");
  set_vision_location(&location_group, &item);
  // A name that no robot has falls back to robot 0, and the 1 from the call before does not
  // linger.
  EXPECT_EQ(current_location_robot, 0);
}

}  // namespace
