#include "app/vision/tools/decision_tools.h"

#include <cmath>

namespace {

constexpr int CONDITIONS = 9;
constexpr int CHECKS = 5;
constexpr double NO_LINE = -1.0;

// A property is given when its text is not empty.
bool given(const mez_find* find, int k) { return find->prop_texts[k][0] != 0; }

// Check g (0 for A .. 4 for E): its value in slot 4g + 2, its limits in the
// two slots after it. A value or a limit that is no number is a failed
// measurement: it fails the check rather than passing every limit.
bool check_passes(const mez_find* find, int g) {
  const int value_slot = 4 * g + 2;
  if (!given(find, value_slot)) return true;
  const double v = find->prop_values[value_slot];
  if (std::isnan(v)) return false;
  const int low_slot = value_slot + 1, high_slot = value_slot + 2;
  if (given(find, low_slot) && !(v >= find->prop_values[low_slot])) return false;
  if (given(find, high_slot) && !(v <= find->prop_values[high_slot])) return false;
  return true;
}

}  // namespace

mez_find* decision_tool(const sPicture*, mez_find* find, int, mez_program*) {
  if (find == nullptr) return find;
  find->result = NO_LINE;
  // The last condition that is given and holds wins; a value that is no
  // number is a failed measurement and holds no condition.
  for (int k = 0; k < CONDITIONS; k++) {
    const double v = find->prop_values[k];
    if (given(find, k) && v != 0 && !std::isnan(v)) find->result = k + 1;
  }
  return find;
}

mez_find* result_tool(const sPicture*, mez_find* find, int, mez_program*) {
  if (find == nullptr) return find;
  const double ok = find->prop_values[0];
  find->result = NO_LINE;
  find->result_score = 0.0;
  for (int g = 0; g < CHECKS; g++) {
    if (!check_passes(find, g)) return find;
    find->result_score += 1.0;
  }
  find->result = ok;
  return find;
}
