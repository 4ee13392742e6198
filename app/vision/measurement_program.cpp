#include "app/vision/measurement_program.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "app/shell/basics.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"

S0buffer tx_FIND = heap_buffer("tx_FIND", sizeof(mez_find), MEZ_PROGRAM_FINDS);
// Zero as every static record starts; only its two lists are made here, so
// that nothing of its more than half a megabyte (the item copy) is written
// before it is used.
mez_program edit_mez_program{};
static const bool edit_mez_lists_made = (make_mez_lists(&edit_mez_program), true);

namespace {

// The tools whose properties start in cell 14, and the two whose first four
// properties lie in cells 14..17 and the rest from cell 24 on.
const char* const window_tools[] = {"Find",         "Locate",      "Gross_Locate",
                                    "Weight_Locate", "Object_Locate",
                                    "Cam_Calibrate_Distortion", "Font_Locate", "Width",
                                    "Hist_Width",   "Circle",      "Teach_Anchor",
                                    "Find_Anchor",  "Find_3rds"};
const char* const box_tools[] = {"Blob_Locate", "Twig"};

template <size_t N>
bool named_in(const char* name, const char* const (&names)[N]) {
  for (const char* n : names)
    if (strings_compare(n, name)) return true;
  return false;
}

// A word of a split into a text of size characters, cut to size - 1.
void set_word(char* text, std::string_view word, size_t size) {
  const size_t n = word.size() < size - 1 ? word.size() : size - 1;
  std::memcpy(text, word.data(), n);
  text[n] = 0;
}

// Splits a property cell: "name=text" gives the variable name and the
// property text (the tokenizer's '=' mode: runs of '=' separate, a stretch
// in single quotes keeps its '='; words after the second are dropped); a
// cell without '=' is the property text alone.
void split_property_cell(const char* cell, char* var, char* text) {
  var[0] = text[0] = 0;
  if (std::strchr(cell, '=') == nullptr) {
    str_set(text, cell, MEZ_TEXT_SIZE);
    return;
  }
  static std::vector<std::string_view> words;
  split_words_into(cell, '=', &words, 2);
  if (words.size() > 0) set_word(var, words[0], MEZ_TEXT_SIZE);
  if (words.size() > 1) set_word(text, words[1], MEZ_TEXT_SIZE);
}

// The three layouts of the property cells.
enum class cell_layout { window, box, other };

cell_layout layout_of(const char* type_name) {
  if (named_in(type_name, window_tools)) return cell_layout::window;
  if (named_in(type_name, box_tools)) return cell_layout::box;
  return cell_layout::other;
}

int cell_in_layout(cell_layout layout, int k) {
  switch (layout) {
    case cell_layout::window: return 14 + k;
    case cell_layout::box: return k < 4 ? 14 + k : 20 + k;
    default: return 24 + k;
  }
}

}  // namespace

double decimal_value(const char* text) {
  if (text == nullptr) return 0.0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') p++;
  const char* q = p;
  if (*q == '+' || *q == '-') q++;
  const char* digits = q;
  while (std::isdigit(static_cast<unsigned char>(*q))) q++;
  bool any = q > digits;
  if (*q == '.') {
    q++;
    const char* fraction = q;
    while (std::isdigit(static_cast<unsigned char>(*q))) q++;
    any = any || q > fraction;
  }
  if (!any) return 0.0;
  if (*q == 'e' || *q == 'E') {
    const char* e = q + 1;
    if (*e == '+' || *e == '-') e++;
    if (std::isdigit(static_cast<unsigned char>(*e))) {
      while (std::isdigit(static_cast<unsigned char>(*e))) e++;
      q = e;
    }
  }
  char number[64];
  const size_t n = static_cast<size_t>(q - p) < sizeof number - 1 ? q - p : sizeof number - 1;
  std::memcpy(number, p, n);
  number[n] = 0;
  return std::strtod(number, nullptr);
}

s1P* item_table(sUser* item, const char* key) {
  if (item == nullptr) return nullptr;
  repoint_item(item);
  const int count = num_in_buffer(&item->params);
  for (int i = 0; i < count; i++) {
    s1P* slot = static_cast<s1P*>(position_in_buffer(&item->params, i));
    if (strings_compare(slot->key, key)) return slot;
  }
  return nullptr;
}

int table_rows(s1P* table) {
  if (table == nullptr || table->blines.data == nullptr) return 0;
  return num_in_buffer(&table->blines);
}

const sBLine* table_row_at(s1P* table, int r) {
  if (r < 0 || r >= table_rows(table)) return nullptr;
  return static_cast<const sBLine*>(position_in_buffer(&table->blines, r));
}

int property_cell(const char* type_name, int k) {
  return cell_in_layout(layout_of(type_name), k);
}

bool is_window_tool(const char* type_name) { return layout_of(type_name) == cell_layout::window; }

int resolve_find_panes(sUser* item, mez_find* find) {
  if (find == nullptr) return 0;
  find->output_pane = atol_text(find->cell_texts[11]);
  find->input_pane = 0;
  s1P* panes = item_table(item, "Panes:");
  const int n = table_rows(panes);
  for (int i = 0; i < n; i++)
    if (strings_compare(bline_cell(table_row_at(panes, i), 0), find->cell_texts[10]))
      find->input_pane = i;
  return 0;
}

namespace {

// The find of the row written into a record that is zero already.
void fill_zeroed_find(sUser* item, int row, mez_find* find) {
  const sBLine* line = table_row_at(item_table(item, "Mez_Table:"), row);
  auto cell = [line](int c) { return line != nullptr ? bline_cell(line, c) : ""; };
  str_set(find->name, cell(1), MEZ_NAME_SIZE);
  str_set(find->type_name, cell(2), MEZ_NAME_SIZE);
  str_set(find->title, cell(3), MEZ_NAME_SIZE);
  for (int k = 0; k < MEZ_FIXED_CELLS; k++) {
    str_set(find->cell_texts[k], cell(k), MEZ_TEXT_SIZE);
    find->cell_values[k] = decimal_value(find->cell_texts[k]);
  }
  resolve_find_panes(item, find);
  const mezure_tool* tool = find_tool_by_type(find);
  const cell_layout layout = layout_of(find->type_name);
  for (int k = 0; k < tool->n_props && k < MEZ_FIND_PROPERTIES; k++) {
    const int c = cell_in_layout(layout, k);
    split_property_cell(c < BLINE_MAX_CELLS ? cell(c) : "", find->prop_vars[k],
                        find->prop_texts[k]);
    find->prop_values[k] = decimal_value(find->prop_texts[k]);
  }
}

}  // namespace

void fill_find_from_row(sUser* item, int row, mez_find* find) {
  std::memset(static_cast<void*>(find), 0, sizeof(mez_find));
  fill_zeroed_find(item, row, find);
}

mez_find build_find_from_row(sUser* item, int row) {
  mez_find find;
  fill_find_from_row(item, row, &find);
  return find;
}

void fill_find_from_definition(const char* text, mez_find* find) {
  std::memset(static_cast<void*>(find), 0, sizeof(mez_find));
  get_broke(text);
  str_set(find->name, broke[0][0], MEZ_NAME_SIZE);
  str_set(find->type_name, broke[0][1], MEZ_NAME_SIZE);
  str_set(find->title, broke[0][3], MEZ_NAME_SIZE);
  for (int k = 0; k < 10; k++) find->cell_values[k] = decimal_value(broke[0][k]);
  const mezure_tool* tool = find_tool_by_type(find);
  for (int k = 0; k < tool->n_inputs && k < BROKE_FIELDS; k++) {
    str_set(find->prop_texts[k], broke[1][k], MEZ_TEXT_SIZE);
    find->prop_values[k] = decimal_value(find->prop_texts[k]);
  }
}

mez_find build_find_from_definition(const char* text) {
  mez_find find;
  fill_find_from_definition(text, &find);
  return find;
}

void build_measurement_program(mez_program* program, TRChart* chart, int flags, sUser* item) {
  if (program == nullptr) return;
  program->chart = chart;
  program->flags = flags;
  if (item == nullptr) return;
  std::memcpy(static_cast<void*>(&program->item), item, sizeof(sUser));
  repoint_item(&program->item);
  if (program->finds.record_length == 0)
    program->finds = heap_buffer("tx_edit", sizeof(mez_find), MEZ_PROGRAM_FINDS);
  if (program->finds.data == nullptr) allocate_buffer(&program->finds);
  quick_allocate_buffer(&program->finds);
  // Each find is built in its ring slot, which a copy of a zero record
  // clears: no record is built elsewhere and copied again.
  static const mez_find zero{};
  const int rows = table_rows(item_table(&program->item, "Mez_Table:"));
  for (int r = 0; r < rows && num_in_buffer(&program->finds) < MEZ_PROGRAM_FINDS; r++) {
    if (add_to_buffer(&program->finds, &zero) != 0) break;
    auto* slot = static_cast<mez_find*>(
        position_in_buffer(&program->finds, num_in_buffer(&program->finds) - 1));
    fill_zeroed_find(&program->item, r, slot);
  }
}

int store_edited_find(int index, const mez_find* find, const mez_program* program) {
  if (find == nullptr || program == nullptr || (program->flags & MEZ_EDITOR_PROGRAM) == 0)
    return -1;
  if (index < 0 || index >= num_in_buffer(&edit_mez_program.finds)) return -1;
  void* slot = position_in_buffer(&edit_mez_program.finds, index);
  if (slot != find) std::memcpy(slot, find, sizeof(mez_find));
  return 0;
}
