// The verdict tools Decision and Result: which condition wins, which check
// fails and what a value that is no number does.
#include "app/vision/tools/decision_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shared/text_utils.h"

namespace {

// A find whose property k has the text and, when it is a number, that
// value; a text of "nan" stands for a value that is no number.
std::unique_ptr<mez_find> find_with(const std::vector<std::pair<int, std::string>>& props) {
  auto find = std::make_unique<mez_find>();
  // Slots a case does not list stay with an empty text and the value 0, which is how the cases
  // below express a condition, value or limit that is not given.
  std::memset(static_cast<void*>(find.get()), 0, sizeof(mez_find));
  for (const auto& [k, text] : props) {
    str_set(find->prop_texts[k], text.c_str(), MEZ_TEXT_SIZE);
    // The text stays "nan" while the value becomes NAN, so the slot counts as given. Words such as
    // "Width" go through atof, which yields 0 for them.
    find->prop_values[k] = text == "nan" ? NAN : std::atof(text.c_str());
  }
  // Results of an earlier run are replaced.
  find->result = 99;
  // No case expects 99, so a field that still holds it was not written by the tool.
  find->result_score = 99;
  return find;
}

// Slot k holds condition k + 1, and the expected result is the number of the highest given
// condition that is neither zero nor NaN, or -1 when none holds. With slots 1 and 6 set to 1 and
// 2.5, condition 7 wins; a negative value such as -3 counts as true.
TEST(DecisionTool, TheLastGivenConditionThatHoldsWins) {
  const struct {
    const char* what;
    std::vector<std::pair<int, std::string>> props;
    double result;
  } cases[] = {
      {"all empty", {}, -1},
      {"all zero", {{0, "0"}, {1, "0"}, {2, "0"}, {3, "0"}, {4, "0"}, {5, "0"}, {6, "0"}, {7, "0"}, {8, "0"}}, -1},
      {"dec_1 alone", {{0, "1"}}, 1},
      {"dec_2 and dec_7", {{1, "1"}, {6, "2.5"}}, 7},
      {"a zero between two true ones", {{2, "1"}, {4, "0"}, {5, "-3"}}, 6},
      {"a later zero does not undo", {{3, "1"}, {8, "0"}}, 4},
      {"dec_9", {{8, "0.001"}}, 9},
      {"a value without its text is not given", {}, -1},
      {"no number is false", {{0, "1"}, {3, "nan"}}, 1},
      {"only no number", {{2, "nan"}}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto find = find_with(c.props);
    // Slot 4 gets a value while its text stays empty. Judged by value alone it would give 5; the
    // expected -1 shows that the text decides whether a condition is given.
    if (std::string(c.what) == "a value without its text is not given") find->prop_values[4] = 1;
    EXPECT_EQ(decision_tool(nullptr, find.get(), 0, nullptr), find.get());
    EXPECT_EQ(find->result, c.result);
    EXPECT_EQ(find->result_score, 99) << "only the result is Decision's";
  }
}

// Checks A to E are g = 0 to 4. When all pass, the result is slot 0's value and the score 5;
// otherwise the result is -1 and the score is the number passed before the failure. For B, g = 1:
// 12.5 in slot 6 exceeds 12 in slot 8, giving -1 and 1.
TEST(ResultTool, ChecksPassUntilTheFirstThatFails) {
  // Check g: value slot 4g + 2, lower limit 4g + 3, upper 4g + 4.
  const struct {
    const char* what;
    std::vector<std::pair<int, std::string>> props;
    // On a failure, passed equals the failing check's g, so it also tells which check stopped the
    // run.
    double result, passed;
  } cases[] = {
      {"only val_ok", {{0, "3"}}, 3, 5},
      {"B on its upper limit", {{0, "2"}, {6, "12"}, {7, "10"}, {8, "12"}}, 2, 5},
      {"B above it", {{0, "2"}, {6, "12.5"}, {7, "10"}, {8, "12"}}, -1, 1},
      {"B on its lower limit", {{0, "2"}, {6, "10"}, {7, "10"}, {8, "12"}}, 2, 5},
      {"A below its lower limit", {{0, "2"}, {2, "9.99"}, {3, "10"}}, -1, 0},
      {"lower limit only", {{0, "4"}, {10, "1e9"}, {11, "5"}}, 4, 5},
      {"upper limit only", {{0, "4"}, {14, "-1e9"}, {16, "5"}}, 4, 5},
      {"E fails after four", {{0, "4"}, {2, "1"}, {18, "7"}, {20, "6"}}, -1, 4},
      {"a value without limits passes", {{0, "1"}, {10, "-123"}}, 1, 5},
      {"limits without a value are not checked", {{0, "1"}, {3, "10"}, {4, "5"}}, 1, 5},
      {"the label is not read", {{0, "1"}, {1, "Width"}, {5, "x"}}, 1, 5},
      {"val_ok 0 names no line", {{0, "0"}, {2, "1"}, {3, "0"}, {4, "2"}}, 0, 5},
      {"val_ok empty", {}, 0, 5},
      {"C no number fails", {{0, "2"}, {10, "nan"}}, -1, 2},
      {"D no number with limits fails", {{0, "2"}, {14, "nan"}, {15, "0"}, {16, "1"}}, -1, 3},
      {"a limit that is no number fails", {{0, "2"}, {6, "5"}, {8, "nan"}}, -1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto find = find_with(c.props);
    EXPECT_EQ(result_tool(nullptr, find.get(), 0, nullptr), find.get());
    EXPECT_EQ(find->result, c.result);
    EXPECT_EQ(find->result_score, c.passed);
  }
}

}  // namespace
