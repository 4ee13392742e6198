// The measurement editor's find tree, its three find grids, their cell
// editors and lists, Apply, Add and Delete, and OK, which writes the edited
// program back into its stored 'Mezure' item.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell/message_boxes.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/object_commands.h"
#include "app/store/object_grid.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "app/vision/find_expressions.h"
#include "app/vision/fudge_tables.h"
#include "app/vision/editor/measurement_editor.h"
#include "app/vision/measurement_program.h"
#include "app/vision/editor/mezure_texts.h"
#include "app/vision/tool_marks.h"
#include "shared/item_file.h"
#include "shared/lang_text.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

int selected_find_num = -1;
int grid_find_num = -1;


namespace {

constexpr int GRID_COLUMNS = 4;
constexpr int GRID_ROWS = 30;
constexpr int FUDGE_THINGS_OFFERED = 40;

sLangText polarity_options[3] = {{"Dark Object", "Dark Object"}, {"Light Object", "Light Object"},
                                 {"Any Object", "Any Object"}};
sLangText weight_options[2] = {{"Strongest", "Strongest"}, {"Earliest", "Earliest"}};

// The tools whose rows 7 and 8 offer the edge direction and the weight.
const char* const edge_option_tools[] = {
    "Find",  "Locate",     "Gross_Locate", "Weight_Locate", "Object_Locate",
    "Cam_Calibrate_Distortion", "Font_Locate", "Width",  "Hist_Width", "Circle",
    "Teach_Anchor", "Find_Anchor", "Find_3rds"};

const char* label_text(const sLangText& label) {
  return label.text != nullptr ? label.text : label.tag;
}

String value_text(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", value);
  return String(text);
}

// A grid cell as 8-bit text, cut to size - 1 characters.
void read_cell(TStringGrid* grid, int column, int row, char* out, int size) {
  str_set(out, to_text(grid->Cells[column][row]), size);
}

bool is_editor_find_at(int n) { return n >= 0 && n < editor_find_count(); }

// The combo list of the grid made new from the texts; the answer becomes
// the drop-down list whose text can also be typed.
void offer(TAdvStringGrid* grid, const std::vector<std::string>& texts, int& answer) {
  grid->ClearComboString();
  for (const std::string& t : texts) grid->AddComboString(String(t));
  answer = edComboEdit;
}

std::vector<std::string> variable_names(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; i++)
    if (const sVar* v = nth_variable(i)) names.emplace_back(v->name);
  return names;
}

// The first cells of the rows of a table of the editor's item.
std::vector<std::string> first_cells(const char* key) {
  std::vector<std::string> names;
  s1P* table = item_table(&mezure_item, key);
  for (int r = 0; r < table_rows(table); r++) names.emplace_back(bline_cell(table_row_at(table, r), 0));
  return names;
}

std::vector<std::string> item_names(int group) {
  std::vector<std::string> names;
  for (int i = 0; i < num_items_in_group(group); i++)
    if (const sUser* item = get_item_by_index(group, i)) names.emplace_back(item->Name);
  return names;
}

std::vector<std::string> translated_options(sLangText* texts, int n, bool bits) {
  std::vector<sLangText> shown(texts, texts + n);
  toto_list("MEZURE", shown.data(), n);
  std::vector<std::string> entries;
  for (int i = 0; i < n; i++)
    entries.emplace_back(bits ? make_tt_indexed_bits_option(shown.data(), i)
                              : make_tt_indexed_option(shown.data(), i));
  return entries;
}

// The kinds 1 to 3 that all three queries answer alike.
int colour_answer(int kind) {
  switch (kind) {
    case 1: return clBlue;
    case 2: return clWindow;
    default: return 0;
  }
}

}  // namespace

void clear_editor_grid(TAdvStringGrid* grid) {
  if (grid == nullptr) return;
  grid->ColCount = GRID_COLUMNS;
  grid->RowCount = GRID_ROWS;
  const int width = (grid->Width - 30) / 6;
  grid->DefaultColWidth = width;
  for (int c = 0; c < GRID_COLUMNS; c++) grid->ColWidths[c] = c < 2 ? 2 * width : width;
  for (int r = 0; r < GRID_ROWS; r++)
    for (int c = 0; c < GRID_COLUMNS; c++) grid->Cells[c][r] = String("");
}

void hed_gridIsFixedCell(TObject*, int, int ACol, bool& IsFixed) { IsFixed = ACol % 4 == 0; }

void fill_find_tree() {
  grid_find_num = -1;
  if (form_mez == nullptr) return;
  TcxTreeList* tree = form_mez->TreeList;
  for (int c = 0; c < 2; c++) tree->Columns(c)->Width = tree->Width / 2;
  tree->Clear();
  const int root = tree->AddNode(-1, String(edit_mez_program.item.Name),
                                 reinterpret_cast<void*>(static_cast<intptr_t>(-1)));
  for (int n = 0; n < editor_find_count(); n++)
    tree->AddNode(root, String(editor_find_at(n)->name), reinterpret_cast<void*>(static_cast<intptr_t>(n)));
  tree->FullExpand();
  form_mez->hed_grid->Visible = false;
}

void select_find_from_tree() {
  if (mez_editor_ready == 0 || form_mez == nullptr) return;
  TcxTreeList* tree = form_mez->TreeList;
  const int node = tree->SelectedNode();
  if (node < 0) return;
  tracef("Sel  Clicked %s", to_text(tree->NodeText(node, 0)));
  if (grid_find_num >= 0) apply_grids_to_find();
  selected_find_num = static_cast<int>(reinterpret_cast<intptr_t>(tree->NodeData(node)));
  amez_shown_num = selected_find_num;
  tracef("amez_shown_num %d", amez_shown_num);
  if (!is_editor_find_at(selected_find_num)) return;
  run_editor_program(MEZ_RUN_STOP_ON_ERROR, &edit_picture, &edit_mez_program);
  show_find_in_grids(selected_find_num);
}

void show_find_in_grids(int n) {
  if (form_mez == nullptr) return;
  Tform_mez* f = form_mez;
  f->hed_grid->Visible = true;
  grid_find_num = n;
  for (TAdvStringGrid* grid : {f->hed_grid, f->props_grid, f->rez_grid}) clear_editor_grid(grid);
  const mez_find* e = editor_find_at(n);
  if (!is_editor_find_at(n) || e == nullptr) return;
  for (int i = 0; i < MEZ_FIXED_CELLS; i++) {
    f->hed_grid->Cells[0][i] = String(label_text(mezure_header_texts[i]));
    f->hed_grid->Cells[1][i] = String(e->cell_texts[i]);
  }
  f->hed_grid->Cells[1][1] = String(e->name);
  f->hed_grid->Cells[1][2] = String(e->type_name);
  f->hed_grid->Cells[1][3] = String(e->title);
  const double results[MEZ_RESULT_TEXTS] = {e->run_ms, e->result_extra, e->result_score, e->result,
                                           e->corrected_result};
  for (int i = 0; i < MEZ_RESULT_TEXTS; i++) {
    f->rez_grid->Cells[0][i] = String(label_text(mezure_result_texts[i]));
    f->rez_grid->Cells[2][i] = value_text(results[i]);
  }
  f->rez_grid->Cells[1][1] = String(e->error_text);
  const mezure_tool* tool = find_tool_by_type(e);
  for (int k = 0; k < tool->n_props && k < MEZ_FIND_PROPERTIES; k++) {
    f->props_grid->Cells[0][k] = String(label_text(tool->prop_labels[k]));
    f->props_grid->Cells[1][k] = String(e->prop_texts[k]);
    if (is_find_expression(e->prop_texts[k])) f->props_grid->Cells[2][k] = value_text(e->prop_values[k]);
    f->props_grid->Cells[3][k] = String(e->prop_vars[k]);
  }
}

void apply_grids_to_find() {
  mez_find* e = editor_find_at(grid_find_num);
  if (form_mez == nullptr || !is_editor_find_at(grid_find_num) || e == nullptr) return;
  TAdvStringGrid* head = form_mez->hed_grid;
  read_cell(head, 1, 1, e->name, MEZ_NAME_SIZE);
  read_cell(head, 1, 2, e->type_name, MEZ_NAME_SIZE);
  read_cell(head, 1, 3, e->title, MEZ_NAME_SIZE);
  for (int i = 0; i < MEZ_FIXED_CELLS; i++) {
    read_cell(head, 1, i, e->cell_texts[i], MEZ_TEXT_SIZE);
    e->cell_values[i] = decimal_value(e->cell_texts[i]);
  }
  resolve_find_panes(&mezure_item, e);
  tracef("BYUSE %d", e->output_pane);
  const mezure_tool* tool = find_tool_by_type(e);
  tracef("$$$ Read Var");
  for (int k = 0; k < tool->n_props && k < MEZ_FIND_PROPERTIES; k++) {
    read_cell(form_mez->props_grid, 1, k, e->prop_texts[k], MEZ_TEXT_SIZE);
    read_cell(form_mez->props_grid, 3, k, e->prop_vars[k], MEZ_TEXT_SIZE);
    if (e->prop_vars[k][0] != 0) tracef("$$$ Var %s", e->prop_vars[k]);
  }
}

void rerun_measurement() {
  apply_grids_to_find();
  run_editor_program(MEZ_RUN_STOP_ON_ERROR, &edit_picture, &edit_mez_program);
  if (!is_editor_find_at(selected_find_num)) return;
  tracef("aPPLY Sel_Node_nth %d", selected_find_num);
  show_find_in_grids(selected_find_num);
}

void add_find_at_grid_find() {
  if (grid_find_num < 0) return;
  // A full program neither grows nor loses a find the engineer did not
  // choose to delete.
  if (editor_find_count() >= MEZ_PROGRAM_FINDS) {
    char message[TEXT_SIZE];
    format_text(message, sizeof message, "A program holds at most %d finds: no find added",
                MEZ_PROGRAM_FINDS);
    info_box(message);
    return;
  }
  apply_grids_to_find();
  // Inserted from a zero record in place: a find is too large for the stack.
  static const mez_find zero{};
  insert_nth_in_buffer(&edit_mez_program.finds, grid_find_num, &zero);
  fill_find_tree();
}

void delete_grid_find() {
  if (grid_find_num < 0) return;
  apply_grids_to_find();
  remove_nth_from_buffer(&edit_mez_program.finds, grid_find_num);
  fill_find_tree();
}

// ---------------------------------------------------------------- cell queries

int header_grid_cell_query(TAdvStringGrid* grid, int column, int row, int kind) {
  if (kind != 0) return colour_answer(kind);
  int answer = edNormal;
  if (grid == nullptr || column != 1) return answer;
  switch (row) {
    case 0: offer(grid, variable_names(num_in_buffer(&buf_Vars)), answer); break;
    case 2: {
      std::vector<std::string> names;
      for (const mezure_tool* tool : mezure_tools) names.emplace_back(tool->name);
      offer(grid, names, answer);
      break;
    }
    case 4: offer(grid, first_cells("Things:"), answer); break;
    case 5: {
      const struct {
        int flags;
        const char* name;
      } choices[] = {{4, "V"}, {8, "V+"}, {7, "HSV"}, {23, "HS2V"},
                     {3, "HS"}, {128, "R"}, {256, "G"}, {512, "B"}};
      std::vector<std::string> entries;
      for (const auto& c : choices) entries.emplace_back(make_numbered_text(c.flags, c.name));
      offer(grid, entries, answer);
      break;
    }
    case 10: offer(grid, first_cells("Panes:"), answer); break;
    case 13: {
      std::vector<std::string> things;
      for (int i = 0; i < FUDGE_THINGS_OFFERED; i++) {
        const char* name = fudge_thing_name(i);
        if (name == nullptr) break;
        things.emplace_back(name);
      }
      offer(grid, things, answer);
      break;
    }
    case 14: offer(grid, translated_options(polarity_options, 3, true), answer); break;
    default: break;
  }
  return answer;
}

int property_grid_cell_query(TAdvStringGrid* grid, int column, int row, int kind) {
  if (kind != 0) return colour_answer(kind);
  int answer = edNormal;
  if (grid == nullptr || form_mez == nullptr) return answer;
  // The type as it stands in the header grid, applied or not.
  char tool[MEZ_NAME_SIZE];
  read_cell(form_mez->hed_grid, 1, 2, tool, sizeof tool);
  auto is = [&tool](const char* name) { return strings_compare(name, tool) != 0; };
  bool edge_tool = false;
  for (const char* name : edge_option_tools) edge_tool = edge_tool || is(name);
  if (edge_tool && row == 7) offer(grid, {"Dark_To_Light", "Light_To_Dark", "Any"}, answer);
  if (edge_tool && row == 8) offer(grid, translated_options(weight_options, 2, false), answer);
  if (is("Teach_Anchor") && row == 10) offer(grid, item_names(GRP_ANCHOR), answer);
  if (is("Find_Anchor") && row == 11) offer(grid, item_names(GRP_LIST_OF_ANCHORS), answer);
  // The tools' own option lists answer with the drop-down list of their
  // own; the grid offers it as the list that can also be typed into.
  int tool_answer = edNormal;
  if (is("Blob_Locate")) blob_option_lists(grid, row, column, tool_answer);
  if (is("Find")) find_option_list(grid, row, column, tool_answer);
  if (is("Cracks_Loc")) cracks_option_list(grid, row, column, tool_answer);
  if (is("Filter")) filter_option_list(grid, row, column, tool_answer);
  if (tool_answer != edNormal) answer = edComboEdit;
  if (is("Gross_Locate") && row == 9) offer(grid, {"Later", "Earlier"}, answer);
  if (column == 3) offer(grid, variable_names(Make_sure_Var_List_is_init()), answer);
  return answer;
}

int colour_grid_cell_query(TAdvStringGrid* grid, int column, int, int kind) {
  if (kind != 0) return colour_answer(kind);
  int answer = edNormal;
  if (grid != nullptr && column == 0) offer(grid, first_cells("Things:"), answer);
  return answer;
}

// ---------------------------------------------------------------- the colour grid and OK

void fill_colour_grid() {
  if (form_mez == nullptr) return;
  TAdvStringGrid* grid = form_mez->cgrid;
  static const char* const captions[MEZ_COLOUR_COLUMNS] = {"name.", "HR.", "HY.", "S.", "I."};
  s1P* colours = item_table(&mezure_item, "Colors:");
  const int rows = table_rows(colours);
  grid->ColCount = MEZ_COLOUR_COLUMNS;
  grid->ColWidths[0] = 80;
  // At least the window's 30 rows, and always one empty row after the
  // classes for a new one: OK writes "Colors:" back from the grid, so a
  // class that found no row would be lost.
  grid->RowCount = std::max(MEZ_COLOUR_GRID_ROWS, rows + 2);
  for (int r = 0; r < grid->RowCount; r++)
    for (int c = 0; c < MEZ_COLOUR_COLUMNS; c++)
      grid->Cells[c][r] = String(r == 0 ? captions[c]
                                        : r <= rows ? bline_cell(table_row_at(colours, r - 1), c)
                                                    : "");
}

bool format_property_cell(char* out, int k, const mez_find* find) {
  const char* var = find->prop_vars[k];
  const int n = var[0] != 0 ? std::snprintf(out, MEZ_TEXT_SIZE, "%s=%s", var, find->prop_texts[k])
                            : std::snprintf(out, MEZ_TEXT_SIZE, "%s", find->prop_texts[k]);
  return n >= 0 && n < MEZ_TEXT_SIZE;
}

namespace {

// One cell into the row; whether it reads back as given (a text that no
// longer fits the row's pool is not stored).
bool put_cell(sBLine* row, int cell, const char* text) {
  add_twig_to_bline(row, cell, text);
  return std::strcmp(bline_cell(row, cell), text) == 0;
}

// The row of a find: the fixed cells, then each property of its tool in the
// cell its type's layout gives (over cell 14 in two layouts). A find whose
// type names no tool keeps the properties it was read with, from cell 24 on.
// False when a cell does not fit the row.
bool find_row(const mez_find* find, sBLine* row) {
  zero_bline(row);
  const mezure_tool* tool = find_tool_by_type(find);
  const int count = tool->n_props < MEZ_FIND_PROPERTIES ? tool->n_props : MEZ_FIND_PROPERTIES;
  bool fits = true;
  for (int c = 0; c < MEZ_FIXED_CELLS; c++)
    if (count == 0 || property_cell(find->type_name, 0) != c)
      fits = put_cell(row, c, find->cell_texts[c]) && fits;
  static char cell[MEZ_TEXT_SIZE];
  for (int k = 0; k < count; k++) {
    const int c = property_cell(find->type_name, k);
    if (c >= BLINE_MAX_CELLS) break;
    fits = format_property_cell(cell, k, find) && fits;
    fits = put_cell(row, c, cell) && fits;
  }
  return fits;
}



}  // namespace

void store_measurement_program() {
  sUser* stored = get_item_by_name(GRP_MEZURE, mezure_item.Name);
  rerun_measurement();
  // Nothing is hidden as if saved when there is nothing to save into.
  char message[TEXT_SIZE];
  if (stored == nullptr) {
    format_text(message, sizeof message, "No stored 'Mezure' item \"%s\": nothing saved",
                mezure_item.Name);
    info_box(message);
    return;
  }
  // Every row first, so that a find that does not fit stores nothing.
  std::vector<sBLine> rows(static_cast<size_t>(editor_find_count()));
  for (int i = 0; i < editor_find_count(); i++) {
    const mez_find* find = editor_find_at(i);
    tracef("%s:%d:%d", "BYUSE SVE", i, static_cast<int>(find->cell_values[11]));
    if (!find_row(find, &rows[i])) {
      format_text(message, sizeof message,
                  "Find %d \"%s\" does not fit in its row of 999 characters: nothing saved", i,
                  find->name);
      info_box(message);
      return;
    }
  }
  sAny_Group* group = store_group(GRP_MEZURE);
  s1P* table = item_table(stored, "Mez_Table:");
  // The rows after those the program reads stay after the rows written.
  std::vector<sBLine> beyond;
  for (int r = MEZ_PROGRAM_FINDS; r < table_rows(table); r++) beyond.push_back(*table_row_at(table, r));
  re_init_s1p_buffers(table);
  for (const sBLine& row : rows) add_bline(table, &row);
  for (const sBLine& row : beyond) add_bline(table, &row);
  s1P* colours = item_table(stored, "Colors:");
  re_init_s1p_buffers(colours);
  TAdvStringGrid* grid = form_mez != nullptr ? form_mez->cgrid : nullptr;
  for (int r = 1; grid != nullptr && r < grid->RowCount; r++) {
    if (to_text(grid->Cells[0][r])[0] == 0) continue;
    sBLine row;
    zero_bline(&row);
    for (int c = 0; c < grid->ColCount && c < BLINE_MAX_CELLS; c++)
      add_twig_to_bline(&row, c, to_text(grid->Cells[c][r]));
    add_bline(colours, &row);
  }
  // The object page saves the item it shows, read back from its grids;
  // when it shows another one, the item is written by itself and the page,
  // with the other item, is left as it is.
  if (current_object_item() == stored) {
    fill_field_grid(group, table, MEZ_TABLE_SLOT);
    fill_field_grid(group, colours, MEZ_COLORS_SLOT);
    save_current_object();
  } else if (Save_Any_Item(group, stored) != 0) {
    return;
  }
  if (form_mez != nullptr) form_mez->Hide();
}
