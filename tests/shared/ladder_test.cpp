/*
 * Exercises a ladder of coils by sizing it, importing values, setting and reading single coils,
 * and comparing both the result codes and the states left behind. The cases work on a ladder that
 * releases its storage when it goes out of scope, and a helper turns the whole ladder into a list
 * of states for comparison. The last case checks the PLC group's definition and its button
 * callback instead.
 */
#include "shared/ladder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Goes through read_one_coil, so each index below count is also checked to be readable.
std::vector<int> states(const cLadder& ladder) {
  std::vector<int> out;
  for (int i = 0; i < ladder.count; i++) {
    cCoil c{};
    EXPECT_EQ(ladder.read_one_coil(i, &c), COIL_OK);
    out.push_back(c.state);
  }
  return out;
}

// A ladder that frees its coils at the end of the case.
struct TestLadder : cLadder {
  ~TestLadder() { alloc_coils(0); }
};

TEST(Ladder, UnsizedLadderHasNoCoils) {
  TestLadder ladder;
  const short values[] = {1};
  cCoil c{};
  EXPECT_EQ(ladder.import_coils(values, 1, 0), COIL_NO_COILS);
  EXPECT_EQ(ladder.set_one_coil(true, 0), COIL_NO_COILS);
  EXPECT_EQ(ladder.read_one_coil(0, &c), COIL_NO_COILS);
  EXPECT_EQ(ladder.alloc_coils(0), COIL_NO_COILS);
}

TEST(Ladder, ImportStopsAtTheEndOfTheLadder) {
  TestLadder ladder;
  ASSERT_EQ(ladder.alloc_coils(10), COIL_OK);
  const short values[] = {5, -3, 1, 1, 1};
  // Starting at coil 8 of 10, 5 lands in coil 8 as state 1 and -3 in coil 9 as 0. The third value
  // would need coil 10, so the import reports the range error but keeps the two already stored.
  EXPECT_EQ(ladder.import_coils(values, 5, 8), COIL_OUT_OF_RANGE);
  EXPECT_EQ(states(ladder), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(ladder.import_coils(values, 3, 0), COIL_OK);
  EXPECT_EQ(states(ladder), (std::vector<int>{1, 0, 1, 0, 0, 0, 0, 0, 1, 0}))
      << "negative imports as 0";
  EXPECT_EQ(ladder.import_coils(values, 1, -1), COIL_OUT_OF_RANGE);
}

TEST(Ladder, SetReadAndResize) {
  TestLadder ladder;
  ASSERT_EQ(ladder.alloc_coils(4), COIL_OK);
  EXPECT_EQ(ladder.set_one_coil(true, 3), COIL_OK);
  EXPECT_EQ(ladder.set_one_coil(true, 4), COIL_OUT_OF_RANGE);
  EXPECT_EQ(ladder.set_one_coil(true, -1), COIL_OUT_OF_RANGE);
  ladder.coils[3].data[0] = 'x';
  cCoil c{};
  EXPECT_EQ(ladder.read_one_coil(3, &c), COIL_OK);
  EXPECT_EQ(c.state, 1);
  EXPECT_EQ(c.data[0], 'x') << "the whole coil is copied";
  // Growing from 4 to 8 keeps coil 3 set and adds coils with state 0.
  ASSERT_EQ(ladder.alloc_coils(8), COIL_OK);
  EXPECT_EQ(states(ladder), (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 0}));
  ASSERT_EQ(ladder.alloc_coils(2), COIL_OK);
  EXPECT_EQ(ladder.count, 2);
  EXPECT_EQ(ladder.read_one_coil(3, &c), COIL_OUT_OF_RANGE);
}

TEST(Ladder, PlcGroupDefinition) {
  EXPECT_STREQ(vPLC_B.name, "PLC");
  EXPECT_STREQ(vPLC_B.folder_template, "STUB/PLC");
  ASSERT_EQ(vPLC_B.field_count, 4);
  EXPECT_STREQ(vPLC_B.fields[3].key, "Trans_Out_List:");
  EXPECT_EQ(title_columns(&vPLC_B.fields[2])[5].count, 0);
  EXPECT_STREQ(title_columns(&vPLC_B.fields[1])[0].key, "Instruction.");
  EXPECT_EQ(PLC_Gui_FN("PLC", GUI_BUTTON, nullptr), 0);
}

}  // namespace
