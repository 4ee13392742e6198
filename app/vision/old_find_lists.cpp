#include "app/vision/old_find_lists.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/vision/measurement_program.h"
#include "shared/section_reader.h"
#include "shared/text_utils.h"

namespace {

constexpr int PADDED_SIZE = TEXT_SIZE;  // 899 characters and the terminator
constexpr const char SHORT_HEAD_FIELDS[] = ",0,0,0";
constexpr int OLD_HEAD_CELLS = 10;   // cells 3..9 come from fields 3..9 of the head
constexpr int OLD_WINDOW_PROPS = 10; // the window tools' first properties, cells 14..23

// The numbers n, ascending and once each, of the header lines "Find[n]:" of
// the section read last with 1 <= n <= count. Only the lines that are there
// are visited, so a count of two thousand million costs no more than one of
// three. A key is taken only as "Find[%d]:" writes it (no sign, no leading
// zero), since that is the key looked up.
std::vector<int> old_find_numbers(int count) {
  std::vector<int> numbers;
  const char* key = nullptr;
  for (int i = 0; get_nth_shoot(i, &key, nullptr); i++) {
    if (key == nullptr || std::strncmp(key, "Find[", 5) != 0) continue;
    const char* p = key + 5;
    if (*p < '1' || *p > '9') continue;
    long long n = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 11; p++, digits++) n = n * 10 + (*p - '0');
    if (std::strcmp(p, "]:") != 0 || n > count) continue;
    numbers.push_back(static_cast<int>(n));
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

// The stored text cut to 899 characters; for the short heads of the oldest
// versions with ",0,0,0" before its first "]" (at its end without one), the
// whole still cut to 899 characters.
void pad_old_text(const char* stored, bool short_head, char* padded) {
  str_set(padded, stored, PADDED_SIZE);
  if (!short_head) return;
  static char tail[PADDED_SIZE];
  char* close = std::strchr(padded, ']');
  str_set(tail, close != nullptr ? close : "", PADDED_SIZE);
  if (close != nullptr) *close = 0;
  add_string(padded, SHORT_HEAD_FIELDS, PADDED_SIZE);
  add_string(padded, tail, PADDED_SIZE);
}

// The old position of a window tool's property k in the current order: the
// old texts held the depth, the angle and the width in 2, 3 and 4, which are
// now the width, the depth and the angle.
int current_window_property(int k) {
  switch (k) {
    case 2: return 3;
    case 3: return 4;
    case 4: return 2;
    default: return k;
  }
}

// One cell of the converted row; a text that does not fit the row's pool is
// traced (the row keeps the cell empty).
void put_old_cell(sBLine* row, int cell, const char* text, const sUser* item, int n) {
  add_twig_to_bline(row, cell, text);
  if (std::strcmp(bline_cell(row, cell), text) != 0)
    tracef("%s %s Find[%d] cell %d", "Old Find Cell Does Not Fit", item->Name, n, cell);
}

// The row of the old definition text of find n.
void convert_old_find(const sUser* item, int n, const char* stored, sBLine* row) {
  static char padded[PADDED_SIZE];
  static mez_find parsed;
  zero_bline(row);
  pad_old_text(stored, item->Setup_Version <= LAST_SHORT_HEAD_VERSION, padded);
  fill_find_from_definition(padded, &parsed);
  // The head cells come from the stored text itself, split again: the name
  // to "name.", the type to "Type.", fields 3..9 to cells 3..9; "Condition."
  // stays empty (the old head has no condition).
  get_broke(stored);
  put_old_cell(row, 1, broke[0][0], item, n);
  put_old_cell(row, 2, broke[0][1], item, n);
  for (int c = 3; c < OLD_HEAD_CELLS; c++) put_old_cell(row, c, broke[0][c], item, n);
  const mezure_tool* tool = tool_named(parsed.type_name);
  if (tool == nullptr) return;
  const bool window = is_window_tool(parsed.type_name);
  if (window) tracef("%s %s", "#### GOT", parsed.prop_texts[4]);
  for (int k = 0; k < tool->n_inputs && k < MEZ_FIND_PROPERTIES; k++) {
    const int now = window && k < OLD_WINDOW_PROPS ? current_window_property(k) : k;
    put_old_cell(row, property_cell(parsed.type_name, now), parsed.prop_texts[k], item, n);
  }
}

}  // namespace

void convert_old_find_lists(sUser* item) {
  // A version that is not a number counts as a later one.
  if (item == nullptr || !(item->Setup_Version <= LAST_OLD_FIND_LIST_VERSION)) return;
  const char* count_text = getshoot("Finds:");
  if (count_text == nullptr) return;
  const int count = atol_text(count_text);
  tracef("%s =%d", item->Name, count);
  if (count <= 0) return;
  s1P* table = item_table(item, "Mez_Table:");
  if (table == nullptr) return;
  static sBLine row;
  char key[32];
  // A number without its key line adds no row.
  for (const int n : old_find_numbers(count)) {
    format_text(key, sizeof key, "Find[%d]:", n);
    const char* stored = getshoot(key);
    if (stored == nullptr) continue;
    convert_old_find(item, n, stored, &row);
    add_bline(table, &row);
  }
}
