/*
 * Runs a pallet layout editor: place rows typed in a grid are turned into computed places, drawn
 * on a chart and finally handed back to the object tab to be saved. fill_window copies the pattern
 * and shows one layout; from then on the grid is the working data, and the actions that change or
 * check places start by reading it into edit_pal_tables and computing into one shared scratch
 * layer. Moves, centring and generated proposals write their results back into grid cells and read
 * them again. Saving checks every layout marked as changed before it touches the object tab, whose
 * own save then stores the pattern.
 */
#include "app/pallet_design/edit_pallet_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/pallet_design/layout_generator.h"
#include "app/pallet_design/pallet_drawing.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/pallet_design/pattern_copy.h"
#include "app/shell/basics.h"
#include "app/shell/dialogs.h"
#include "app/shell/message_boxes.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/shell/window_texts.h"
#include "app/store/item_lookup.h"
#include "app/store/object_commands.h"
#include "app/store/object_details.h"
#include "app/store/object_grid.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "shared/lang_text.h"
#include "shared/text_utils.h"

Tform_dpal* form_dpal = nullptr;
sUser edit_pal_item;
// Index of the layout in the window, counted from 0, while pattern_layout_table and the
// "Layout[n]:" keys count from 1.
int edit_pal_layer = 0;
// One table per layout, filled only from the grid by read_edit_pal_grid; a layout that was not
// read holds nothing usable here, which is why saving goes by edit_pal_changed.
s1P* edit_pal_tables = nullptr;
// Set for a layout whenever its grid is read successfully, even if no cell differs, and cleared
// when edit_pattern_layout opens the window. Saving checks and writes just the marked layouts.
unsigned char edit_pal_changed[EDIT_PAL_LAYOUTS];
// The layer as computed when the window was filled. Later edits go to the scratch layer, but
// make_pall_layout still takes the pallet sides and box size from here.
sPall_Layer edit_pal_shown;
int edit_pal_draw_flags = 0;

namespace {

// The position is the grid column, so the order must match the column numbers used in
// edit_pal_cell_editor, move_edit_pal_places and the row reader.
const char* const grid_captions[EDIT_PAL_COLUMNS] = {
    "",        "Cycle Type",  "Y Align",          "X Boxs",      "Y Boxs",
    "Rotated", "Relative To", "Connection Point", "Plus X (mm)", "Plus Y (mm)",
    "Plus Z (mm)", "Path",    "Y Placed",         "Index"};

// The generator panel's parameter captions (block "P_MAKE").
#define P_TEXT(tag) {tag, tag " ", nullptr, nullptr, 0, {}}
// Entry r - 1 captions row r of the options grid, the same order in which make_pall_layout reads
// p[1] to p[6]: four box limits, then the two spills.
sLangText P_Make_Texts[6] = {P_TEXT("dq_min_x_boxs"), P_TEXT("dq_max_x_boxs"),
                             P_TEXT("dq_min_y_boxs"), P_TEXT("dq_max_y_boxs"),
                             P_TEXT("dq_spill_x"),    P_TEXT("dq_spill_y")};
#undef P_TEXT

// The optimise item's keys of rows 1 to 4 and their defaults without one.
const char* const option_keys[4] = {"Opt_min_x_boxs:", "Opt_max_x_boxs:", "Opt_min_y_boxs:",
                                    "Opt_max_y_boxs:"};
// Without an optimise item a pick is 1 box in x and 2 to 3 boxes in y.
const char* const option_defaults[4] = {"1", "1", "2", "3"};

// A layer holds this many places: a proposal of more picks is refused.
constexpr int PROPOSAL_LIMIT = PALL_MAX_PLACES;

// The kept mouse position on the chart.
double mouse_x = 0, mouse_y = 0;
// Whether edit_pal_item owns the table rows it holds.
bool item_owns_rows = false;
// Scratch layers of the actions (4 KB places each: never on the stack).
sPall_Layer scratch_layer;
layout_block root_block;

String text_of(const char* t) { return String(t ? t : ""); }
std::string cell(TAdvStringGrid* g, int c, int r) { return to_text(g->Cells[c][r]); }

// The constructor stores the new window in form_dpal itself, so the result of new is not needed
// here.
void ensure_window() {
  if (form_dpal == nullptr) new Tform_dpal(nullptr);
}

// Allocates the tables once and keeps them for later openings. If the allocation fails the pointer
// stays null and fill_window gives up with -1.
void ensure_tables() {
  if (edit_pal_tables != nullptr) return;
  edit_pal_tables = static_cast<s1P*>(std::calloc(EDIT_PAL_LAYOUTS, sizeof(s1P)));
  if (edit_pal_tables == nullptr) return;
  for (int i = 0; i < EDIT_PAL_LAYOUTS; i++) init_s1p_buffers(&edit_pal_tables[i]);
}

// Null before the tables exist or when the layer index is out of range; read_edit_pal_grid turns
// that into a refusal.
s1P* shown_table() {
  if (edit_pal_tables == nullptr || edit_pal_layer < 0 || edit_pal_layer >= EDIT_PAL_LAYOUTS)
    return nullptr;
  return &edit_pal_tables[edit_pal_layer];
}

// The "Connection Point" cell: a row number, one or more dashes and a corner
// letter A to D. -1 for anything else.
int parse_connection_point(const std::string& text) {
  // For "3--B" the first dash is at 1, the skip ends at index 3 and 'B' - 'A' gives corner 1. The
  // single dash written by fill_grid_rows and the double dash of the drop-down lists both parse.
  const size_t dash = text.find('-');
  if (dash == std::string::npos) return -1;
  size_t letter = dash;
  while (letter < text.size() && text[letter] == '-') letter++;
  if (letter >= text.size()) return -1;
  // Capitals only: 'a' would give 32 and is refused like any other character outside A to D.
  const int corner = text[letter] - 'A';
  if (corner < 0 || corner > 3) return -1;
  return corner;
}

// Reads the grid and computes the shown layout into the scratch layer;
// false when the grid was refused.
bool read_and_compute() {
  // A successful read also proves that shown_table is not null, so the compute call below needs no
  // test of its own.
  if (read_edit_pal_grid() != 0) return false;
  compute_layer_places(&scratch_layer, &edit_pal_item, shown_table(), edit_pal_layer, -1);
  return true;
}

// Widens each column to its widest text, heading and the entries of its
// drop-down list included (with the list's arrow beside them): the share the
// window gives a column is the least it gets, and no path name or cycle type
// is cut in its cell or in the list.
void widen_to_texts(TAdvStringGrid* g) {
  // Precondition: g is the window's log_grid, because edit_pal_cell_editor below fills that grid's
  // list, whatever grid is passed in.
  constexpr int CELL_MARGINS = 10, LIST_ARROW_ROOM = 34;
  for (int c = 1; c < EDIT_PAL_COLUMNS; c++) {
    int width = g->ColWidths[c];
    for (int r = 0; r < g->RowCount; r++) width = std::max(width, text_width_in(g, g->Cells[c][r]) + CELL_MARGINS);
    // Asking for the editor fills the drop-down list as a side effect. The last row is used
    // because the "Relative To" list grows with the row number, so its list holds the longest
    // entries; row 0 would get no list, hence at least 1.
    if (edit_pal_cell_editor(c, std::max(1, g->RowCount - 1), 0) == EDIT_PAL_DROP_DOWN)
      for (const String& entry : g->combo_items())
        width = std::max(width, text_width_in(g, entry) + CELL_MARGINS + LIST_ARROW_ROOM);
    g->ColWidths[c] = width;
  }
  // Drops the entries left by the last column measured, so they do not turn up in an unrelated
  // cell.
  g->ClearComboString();
}

// The generator's parameter captions, rows 1 to 6 of its options grid, in
// the current language.
void caption_option_rows(TAdvStringGrid* g) {
  toto_list("P_MAKE", P_Make_Texts, 6);
  // The bound on RowCount matters: the constructor gives this grid 3 rows, and it has all 7 only
  // after fill_layout_options.
  for (int r = 1; r <= 6 && r < g->RowCount; r++) g->Cells[0][r] = text_of(P_Make_Texts[r - 1].text);
}

// The grid's headings in the current language.
void caption_grid() {
  if (form_dpal == nullptr) return;
  for (int c = 0; c < EDIT_PAL_COLUMNS; c++)
    form_dpal->log_grid->Cells[c][0] = window_text(form_dpal, grid_captions[c], grid_captions[c]);
}

// After a language change: the headings, the columns widened to them, and
// the generator's captions.
void caption_window_grids() {
  // Called back by the translation, so it must cope with there being no window.
  if (form_dpal == nullptr) return;
  caption_grid();
  widen_to_texts(form_dpal->log_grid);
  caption_option_rows(form_dpal->mops_grid);
}

// The grid's column widths and captions, and the place rows of a table.
void fill_grid_rows(TAdvStringGrid* g, s1P* table) {
  g->ColCount = EDIT_PAL_COLUMNS;
  // With a width of 936 and 14 columns, w is 66: column 0 gets 33, the columns 1, 2 and 11 get 99
  // and the others 52. These are least widths, since widen_to_texts can only enlarge them.
  const float u = static_cast<float>(g->Width) / EDIT_PAL_COLUMNS;
  const int w = static_cast<int>(u);
  for (int c = 0; c < EDIT_PAL_COLUMNS; c++) {
    double f = 0.8;
    if (c == 0) f = 0.5;
    if (c == 1 || c == 2 || c == 11) f = 1.5;
    g->ColWidths[c] = static_cast<int>(w * f);
  }
  const int rows = table_row_count(table);
  // One row more than the table for the headings, so table row r always stands in grid row r + 1.
  g->RowCount = rows + 1;
  caption_grid();
  for (int r = 0; r < rows; r++) {
    sBLine* row = table_row(table, r);
    char number[16];
    format_text(number, sizeof number, "%d", r + 1);
    g->Cells[0][r + 1] = String(number);
    for (int c = 0; c < EDIT_PAL_COLUMNS; c++) {
      if (c == EDIT_PAL_COL_CON_PNT) {
        char point[32];
        // The table keeps the corner as a number 0 to 3, and the row part is made from the
        // position: a stored 2 in the third row shows as "3-C". parse_connection_point is the way
        // back.
        format_text(point, sizeof point, "%d-%c", r + 1, 'A' + atoi(bline_cell(row, c)));
        g->Cells[c][r + 1] = String(point);
      } else {
        g->Cells[c][r + 1] = text_of(bline_cell(row, c));
      }
    }
  }
  // Must come after the cells are filled, as it measures their texts.
  widen_to_texts(g);
}

// Only adds to the list; edit_pal_cell_editor has cleared it just before. Paths with another
// "Type:" or none are left out.
void add_paths_of_type_place(TAdvStringGrid* g) {
  const int n = num_items_in_group(GRP_PATHS);
  for (int i = 0; i < n; i++) {
    sUser* path = get_item_by_index(GRP_PATHS, i);
    if (path == nullptr) continue;
    const char* type = get_item_field_value(path, "Type:", 0);
    if (type && strings_compare(type, "Place")) g->AddComboString(text_of(path->Name));
  }
}

// A missing check box counts as not ticked.
bool check_ticked(TCheckBox* b) { return b && b->Checked.get(); }

}  // namespace

// ------------------------------------------------------------------ window

Tform_dpal::Tform_dpal(TComponent* AOwner) : TForm(AOwner) {
  // Set before anything else because caption_window_grids, handed to translate_window at the end,
  // does nothing while form_dpal is null.
  form_dpal = this;
  Name = "form_dpal";
  Caption = "Edit Pallet";
  FormStyle = fsStayOnTop;
  SetBounds(0, 0, 952, 670);
  Label1 = dialog_control<TLabel>(this, "Label1", 8, 8, 160, 24, "Pallet Layer");
  Boxs_in_Layer = dialog_control<TNumLab>(this, "Boxs_in_Layer", 170, 4, 140, 30);
  Butt_Suggest = dialog_control<TButton>(this, "Butt_Suggest", 330, 4, 150, 30, "Suggest Layout");
  rchart1 = dialog_control<TRChart>(this, "rchart1", 8, 40, 560, 360);

  pan_make = dialog_control<TPanel>(this, "pan_make", 576, 40, 368, 360);
  // Stays hidden until the Suggest Layout button toggles it.
  pan_make->Visible = false;
  mops_grid = make_control<TAdvStringGrid>(this, pan_make, "mops_grid");
  mops_grid->SetBounds(4, 4, 360, 200);
  mops_grid->Editing = true;
  // Only a starting size: fill_layout_options changes the grid to 2 columns and 7 rows and
  // replaces the row captions.
  mops_grid->ColCount = 3;
  mops_grid->RowCount = 3;
  mops_grid->Cells[0][1] = String("Origin");
  mops_grid->Cells[0][2] = String("  +X");
  mops_grid->Cells[1][0] = String("--X--");
  mops_grid->Cells[2][0] = String("--Y--");
  // The starting ticks hold as long as no optimise item is found. An item then sets all of them
  // from its switches except Mirror, which stays as the operator left it.
  struct Box {
    TCheckBox** box;
    const char* name;
    const char* caption;
    bool on;
    int left, top;
  } boxes[] = {{&cb_weave_x, "cb_weave_x", "Weave X", true, 4, 212},
               {&cb_weave_y, "cb_weave_y", "Weave Y", true, 124, 212},
               {&cb_plus_x, "cb_plus_x", "Plus_X", false, 4, 240},
               {&cb_plus_y, "cb_plus_y", "Plus_Y", false, 124, 240},
               {&cb_mirror, "cb_mirror", "Mirror", false, 244, 212},
               {&cb_dual_pick, "cb_dual_pick", "Dual Pick", true, 244, 240},
               {&cb_rotate_180, "cb_rotate_180", "Rotate 180", true, 4, 268},
               {&cb_no_weave, "cb_no_weave", "No Weave", false, 124, 268}};
  for (const Box& b : boxes) {
    *b.box = make_control<TCheckBox>(this, pan_make, b.name);
    (*b.box)->SetBounds(b.left, b.top, 116, 24);
    (*b.box)->Caption = String(b.caption);
    (*b.box)->Checked = b.on;
  }
  // Hidden from the operator but still read by make_pall_layout; its tick comes from the optimise
  // item's "Opt_No_Weave:".
  cb_no_weave->Visible = false;
  but_p_make = make_control<TButton>(this, pan_make, "but_p_make");
  but_p_make->SetBounds(4, 304, 200, 40);
  but_p_make->Caption = String("Generate Layout");

  log_grid = dialog_control<TAdvStringGrid>(this, "log_grid", 8, 408, 936, 200);
  log_grid->Editing = true;
  // Place rows are put in before the current row (Insert), taken out
  // (Ctrl+Delete) or added below the last (down arrow).
  log_grid->Navigation.AllowInsertRow = true;
  log_grid->Navigation.AllowDeleteRow = true;
  log_grid->Navigation.AllowAddRow = true;
  BitBtn4 = dialog_control<TBitBtn>(this, "BitBtn4", 8, 620, 110, 40, "Apply");
  Centralise = dialog_control<TButton>(this, "Centralise", 128, 620, 110, 40, "Centralise");
  Move_X = dialog_control<TButton>(this, "Move_X", 248, 620, 110, 40, "Move All X");
  Move_Y = dialog_control<TButton>(this, "Move_Y", 368, 620, 110, 40, "Move All Y");
  BitBtn1 = dialog_control<TBitBtn>(this, "BitBtn1", 714, 620, 110, 40, "OK");
  BitBtn2 = dialog_control<TBitBtn>(this, "BitBtn2", 834, 620, 110, 40, "Cancel");
  BitBtn2->Cancel = true;

  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->Name = "PopupMenu1";
  RowMode1 = PopupMenu1->Add("RowMode1", "Row Mode");
  ColMode1 = PopupMenu1->Add("ColMode1", "Col Mode");
  AddRowToEnd1 = PopupMenu1->Add("AddRowToEnd1", "Add Row To End");
  PopupMenu1->attach(log_grid);

  log_grid->OnGetEditorType = [this](TObject* s, int c, int r, TEditorType& e) {
    log_gridGetEditorType(s, c, r, e);
  };
  // This event passes the row before the column, the opposite of OnGetEditorType above.
  log_grid->OnClickCell = [this](TObject* s, int r, int c) { log_gridClickCell(s, r, c); };
  log_grid->OnCanAddRow = [this](TObject* s, bool& can) { log_gridCanAddRow(s, can); };
  log_grid->OnCanInsertRow = [this](TObject* s, int r, bool& can) { log_gridCanInsertRow(s, r, can); };
  log_grid->OnCanDeleteRow = [this](TObject* s, int r, bool& can) { log_gridCanDeleteRow(s, r, can); };
  rchart1->OnClick = [this](TObject* s) { rchart1Click(s); };
  // The click event carries no position, so each move over the chart is remembered for the next
  // click.
  rchart1->OnMouseMoveInChart = [this](TObject* s, bool in, int shift, double x, double y) {
    rchart1MouseMoveInChart(s, in, shift, x, y);
  };
  BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
  BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
  // The Apply button is BitBtn4 although its handler is named BitBtn3Click.
  BitBtn4->OnClick = [this](TObject* s) { BitBtn3Click(s); };
  RowMode1->OnClick = [this](TObject* s) { RowMode1Click(s); };
  ColMode1->OnClick = [this](TObject* s) { ColMode1Click(s); };
  AddRowToEnd1->OnClick = [this](TObject* s) { AddRowToEnd1Click(s); };
  Centralise->OnClick = [this](TObject* s) { CentraliseClick(s); };
  Move_X->OnClick = [this](TObject* s) { Move_XClick(s); };
  Move_Y->OnClick = [this](TObject* s) { Move_YClick(s); };
  but_p_make->OnClick = [this](TObject* s) { but_p_makeClick(s); };
  Butt_Suggest->OnClick = [this](TObject* s) { Butt_SuggestClick(s); };
  // Last, when all controls exist and can be given their texts.
  translate_window(this, caption_window_grids);
}

void Tform_dpal::log_gridGetEditorType(TObject*, int ACol, int ARow, TEditorType& AEditor) {
  // The call does more than choose the editor: for a drop-down cell it has also refilled the
  // grid's list for this column and row.
  AEditor = edit_pal_cell_editor(ACol, ARow, 0) == EDIT_PAL_DROP_DOWN ? edComboEdit : edNormal;
}
void Tform_dpal::BitBtn1Click(TObject*) { save_edited_pallet(); }
// Only hides the window. The pattern in the object tab is untouched, and the next opening copies
// it afresh over the abandoned edits.
void Tform_dpal::BitBtn2Click(TObject*) { Hide(); }
void Tform_dpal::BitBtn3Click(TObject*) { apply_edit_pal(); }
void Tform_dpal::log_gridClickCell(TObject*, int ARow, int) { select_and_draw_place(ARow); }
void Tform_dpal::rchart1Click(TObject*) { select_place_at_mouse(); }
void Tform_dpal::rchart1MouseMoveInChart(TObject*, bool InChart, int, double x, double y) {
  // Outside the chart the last position inside it is kept.
  if (!InChart) return;
  mouse_x = x;
  mouse_y = y;
}
void Tform_dpal::log_gridCanAddRow(TObject*, bool& CanAdd) { CanAdd = true; }
void Tform_dpal::log_gridCanInsertRow(TObject*, int, bool& CanInsert) { CanInsert = true; }
void Tform_dpal::log_gridCanDeleteRow(TObject*, int, bool& CanDelete) { CanDelete = true; }
void Tform_dpal::RowMode1Click(TObject*) {
  // The options are fetched as a copy, so the changed set has to be assigned back to take effect.
  TGridOptions options = log_grid->Options.get();
  set_include_bit(options.bits, GRID_ROW_SELECT_BIT);
  log_grid->Options = options;
}
void Tform_dpal::ColMode1Click(TObject*) {
  TGridOptions options = log_grid->Options.get();
  clear_mask_bit(options.bits, GRID_ROW_SELECT_BIT);
  log_grid->Options = options;
}
// The new row counts only once its "X Boxs" cell is filled, because reading the grid stops at the
// first row where that cell is empty.
void Tform_dpal::AddRowToEnd1Click(TObject*) { log_grid->RowCount = log_grid->RowCount + 1; }
void Tform_dpal::CentraliseClick(TObject*) { centralise_edit_pal(); }
void Tform_dpal::Move_XClick(TObject*) { ask_move_edit_pal_x(); }
void Tform_dpal::Move_YClick(TObject*) { ask_move_edit_pal_y(); }
void Tform_dpal::but_p_makeClick(TObject*) { make_pall_layout(); }
void Tform_dpal::Butt_SuggestClick(TObject*) { pan_make->Visible = !pan_make->Visible.get(); }

// ------------------------------------------------------------------ operations

unsigned char* clear_mask_bit(unsigned char* mask, int bit) {
  // Bits 0 to 17 span three bytes, which the mask must have. Bit 10 is bit 2 of byte 1, so that
  // byte is masked with ~4. A null mask or a bit outside the range changes nothing.
  if (mask && bit >= 0 && bit <= 17) mask[bit / 8] &= static_cast<unsigned char>(~(1 << (bit % 8)));
  return mask;
}

namespace {

// Fills and shows the window on layout a of the item. A first layout is
// the one layout of a pattern that has none yet: the window works on a
// copy that counts one layout, without place rows, and OK gives the
// pattern that layout.
int fill_window(sUser* item, int a, bool first_layout) {
  ensure_window();
  ensure_tables();
  if (item == nullptr || form_dpal == nullptr || edit_pal_tables == nullptr) return -1;
  // Keeps the index inside edit_pal_tables and edit_pal_changed, both EDIT_PAL_LAYOUTS long.
  if (a < 0 || a >= EDIT_PAL_LAYOUTS) return -1;
  edit_pal_layer = a;
  fill_layout_options(item);
  if (pattern_layout_count(item) == 0 && !first_layout) return -1;
  edit_pal_draw_flags = DRAW_FILLED_GROUPS | DRAW_FILLED_PALLET | DRAW_SELECTED;
  copy_pattern_item(&edit_pal_item, &item_owns_rows, item);
  // Only the copy is given the count of 1. The difference to the object tab's pattern, still at 0,
  // is how save_edited_pallet knows that it must add the layout there.
  if (first_layout)
    if (s1P* count = item_slot(&edit_pal_item, PAT_FIELD_PALL_LAYERS)) str_set(count->value, "1", SLOT_VALUE_SIZE);
  TAdvStringGrid* g = form_dpal->log_grid;
  // Cutting the grid back to its heading drops the rows of the layout shown before.
  g->RowCount = 1;
  for (int c = 0; c < EDIT_PAL_COLUMNS; c++) g->Cells[c][0] = String("");
  // Taken from the copied pattern, not from edit_pal_tables, which is filled only when the grid is
  // read.
  s1P* table = pattern_layout_table(&edit_pal_item, a + 1);
  compute_layer_places(&edit_pal_shown, &edit_pal_item, table, a, -1);
  draw_pall_base(item, &edit_pal_shown, form_dpal->rchart1, 1, edit_pal_draw_flags);
  fill_grid_rows(g, table);
  show_layer_box_count(&edit_pal_item, &edit_pal_shown);
  form_dpal->Show();
  return 0;
}

}  // namespace

void edit_pattern_layout(sUser* item) {
  if (item == nullptr) return;
  // The layout whose page is in front, the first layout from any other page.
  sObject_Grid* shown = current_object_grid();
  // nth counts from 1, so the page of "Layout[2]:" opens the window on index 1.
  const int a = shown != nullptr && shown->field_index == PAT_FIELD_LAYOUT ? shown->nth - 1 : 0;
  // Marks left from an earlier opening would make the save write that session's tables into this
  // pattern.
  std::memset(edit_pal_changed, 0, sizeof edit_pal_changed);
  // A new pattern ("Pall_Layers:" still empty) is edited on its first
  // layout, which its save gives it.
  fill_window(item, pattern_layout_count(item) == 0 ? 0 : a, pattern_layout_count(item) == 0);
}

// For a pattern that already has layouts: one without any gives -1 here, whereas
// edit_pattern_layout opens it on a first layout.
int fill_edit_pal_grid(sUser* item, int a) { return fill_window(item, a, false); }

int edit_pal_cell_editor(int column, int row, int kind) {
  // The heading row and the number column get the plain editor, and the list is left as it was.
  if (kind != 0 || form_dpal == nullptr || row <= 0 || column <= 0) return EDIT_PAL_PLAIN_EDITOR;
  TAdvStringGrid* g = form_dpal->log_grid;
  // Every data cell starts with an empty list, so the plain columns do not inherit the entries of
  // the cell edited before.
  g->ClearComboString();
  char text[64];
  switch (column) {
    case 1:
      for (int code = CYCLE_PICK; code <= CYCLE_PICK_AND_PLACE; code++)
        g->AddComboString(text_of(make_indexed_text(code, Types_Cycle[code].text)));
      return EDIT_PAL_DROP_DOWN;
    case 2:
      for (int i = 0; i < num_items_in_group(GRP_ALIGNS); i++)
        if (sUser* align = get_item_by_index(GRP_ALIGNS, i)) g->AddComboString(text_of(align->Name));
      return EDIT_PAL_DROP_DOWN;
    case 5:
      for (const char* t : {"0 Deg", "90 Deg", "180 Deg", "270 Deg"}) g->AddComboString(String(t));
      return EDIT_PAL_DROP_DOWN;
    case 6:
      // The four pallet corners come first, then the corners of the rows above. Row 3 gets 4 + 2 *
      // 4 = 12 entries; the row itself and later rows are not offered, so a choice from the list
      // cannot make places depend on each other in a circle.
      for (int k = 0; k < 4; k++) {
        format_pallet_corner_ref(text, k);
        g->AddComboString(String(text));
      }
      for (int k = 1; k <= row - 1; k++)
        for (char c = 'A'; c <= 'D'; c++) {
          format_text(text, sizeof text, "%d--%c", k, c);
          g->AddComboString(String(text));
        }
      return EDIT_PAL_DROP_DOWN;
    case 7:
      // A place connects by one of its own corners, so just the cell's own row number is offered,
      // as "3--A" to "3--D" in row 3.
      for (char c = 'A'; c <= 'D'; c++) {
        format_text(text, sizeof text, "%d--%c", row, c);
        g->AddComboString(String(text));
      }
      return EDIT_PAL_DROP_DOWN;
    case 11:
      add_paths_of_type_place(g);
      return EDIT_PAL_DROP_DOWN;
    default:
      return EDIT_PAL_PLAIN_EDITOR;
  }
}

// Takes the grid into the shown layout's table. Returns 0 when it was taken and -1 when it was
// refused, in which case the table and its changed mark are as before.
int read_edit_pal_grid() {
  s1P* table = shown_table();
  if (form_dpal == nullptr || table == nullptr) return -1;
  TAdvStringGrid* g = form_dpal->log_grid;
  // Every Connection Point must parse before anything is taken: a cell that
  // does not would put the group at an undefined corner.
  for (int r = 1; r < g->RowCount; r++) {
    // An empty "X Boxs" cell ends the layout, and rows below it are ignored. The reading loop
    // further down stops by the same test, so exactly the checked rows are taken.
    if (cell(g, 3, r).empty()) break;
    if (parse_connection_point(cell(g, EDIT_PAL_COL_CON_PNT, r)) < 0) {
      char text[TEXT_SIZE];
      format_text(text, sizeof text, "Row %d: \"%s\" is no row, dash and corner A to D", r,
                  cell(g, EDIT_PAL_COL_CON_PNT, r).c_str());
      show_msg_timed("Connection Point", text, "Please Correct", 2);
      return -1;
    }
  }
  re_init_s1p_buffers(table);
  edit_pal_changed[edit_pal_layer] = 1;
  for (int r = 1; r < g->RowCount; r++) {
    if (cell(g, 3, r).empty()) break;
    sBLine row;
    zero_bline(&row);
    // All cells are stored as typed except the connection point, which is reduced to its corner
    // number, the form fill_grid_rows expects back.
    for (int c = 0; c < EDIT_PAL_COLUMNS; c++) {
      if (c == EDIT_PAL_COL_CON_PNT)
        add_int_to_bline(&row, c, parse_connection_point(cell(g, c, r)));
      else
        add_twig_to_bline(&row, c, cell(g, c, r).c_str());
    }
    add_bline(table, &row);
  }
  return 0;
}

void show_layer_box_count(sUser*, sPall_Layer* layer) {
  if (form_dpal == nullptr || layer == nullptr) return;
  form_dpal->Boxs_in_Layer->Value = layer->box_count;
  form_dpal->Boxs_in_Layer->Invalidate();
}

void apply_edit_pal() {
  // On a refused grid the chart and the box count keep their last state; the operator has already
  // been told why.
  if (!read_and_compute()) return;
  redraw_layer(&edit_pal_item, &scratch_layer, form_dpal->rchart1, 1, edit_pal_draw_flags);
  show_layer_box_count(&edit_pal_item, &scratch_layer);
}

void move_edit_pal_places(double dx, double dy) {
  if (!read_and_compute()) return;
  TAdvStringGrid* g = form_dpal->log_grid;
  // Relies on place p coming from grid row p + 1.
  for (int p = 0; p < scratch_layer.place_count; p++) {
    const sPall_Place& place = scratch_layer.places[p];
    // Only places that are not set relative to another place are moved. The others follow the
    // place they refer to and would otherwise be shifted twice.
    if (!(place.cycle_type & CYCLE_PLACE) || place.relative_place != -1) continue;
    char text[32];
    // Cells hold whole millimetres, cut towards zero: 100 moved by 12.6 becomes 112.
    format_text(text, sizeof text, "%d", static_cast<int>(std::trunc(place.plus_x + dx)));
    g->Cells[8][p + 1] = String(text);
    format_text(text, sizeof text, "%d", static_cast<int>(std::trunc(place.plus_y + dy)));
    g->Cells[9][p + 1] = String(text);
  }
  // Reads the changed cells back, so table, scratch layer and chart agree with the grid again.
  apply_edit_pal();
}

void centralise_edit_pal() {
  if (!read_and_compute()) return;
  const sPall_Layer& l = scratch_layer;
  // Half the free room minus the present lowest edge. With side 1200, width 1000 and min_x 30 this
  // gives 100 - 30 = 70, which puts the lowest edge at 100 and leaves 100 on the far side too.
  const double dx = (l.side_x - l.width_x) * 0.5 - l.min_x;
  const double dy = (l.side_y - l.width_y) * 0.5 - l.min_y;
  move_edit_pal_places(dx, dy);
}

namespace {

void ask_move(const char* caption, double side, bool along_x) {
  int32_t answer = 0;
  // A move is limited to one pallet side in either direction, so a side of 1200 allows -1200 to
  // 1200.
  const int32_t bound = static_cast<int32_t>(std::trunc(side));
  // Any result but 0 means there is no usable answer, and nothing is moved.
  if (ask_number(caption, &answer, -bound, bound) != 0) return;
  if (along_x)
    move_edit_pal_places(answer, 0);
  else
    move_edit_pal_places(0, answer);
}

// A pattern made in the editor is a whole pattern: when its "Layers:"
// table has no row (a new pattern), one layer per layout is added, each on
// its own layout without extras, so the pattern can be chosen and
// initialised as saved. A table the object tab shows with rows typed in
// it is left to them.
void complete_layers_table(sUser* shown) {
  // A pattern that already has layer rows keeps them untouched.
  if (table_row_count(item_slot(shown, PAT_FIELD_LAYERS)) > 0) return;
  sObject_Grid* grid = find_object_grid(PAT_FIELD_LAYERS, 0);
  const bool page = grid != nullptr && grid->grid != nullptr && grid->page != nullptr && grid->page->TabVisible.get();
  if (page)
    for (int r = 1; r < grid->grid->RowCount; r++)
      if (!cell(grid->grid, 0, r).empty() || !cell(grid->grid, 1, r).empty()) return;
  static s1P rows;
  static bool made = false;
  if (!made) init_s1p_buffers(&rows), made = true;
  // The table is static and still holds the rows of the previous call until it is emptied here.
  re_init_s1p_buffers(&rows);
  const int layers = std::max(1, pattern_layout_count(shown));
  for (int k = 1; k <= layers; k++) {
    sBLine row;
    zero_bline(&row);
    add_int_to_bline(&row, 0, k);
    add_int_to_bline(&row, LAYERS_COL_SAME_AS, k);
    // Two layouts give the rows 1, 1, 0, 0, 0 and 2, 2, 0, 0, 0, counted over column 0,
    // LAYERS_COL_SAME_AS and the three columns after it.
    for (int c = LAYERS_COL_SAME_AS + 1; c <= LAYERS_COL_SAME_AS + 3; c++) add_int_to_bline(&row, c, 0);
    add_bline(&rows, &row);
  }
  trace_number("Layers Made", layers);
  // A visible page is filled through its grid, since the save takes the rows from there; without
  // one they go straight into the item.
  if (page) {
    fill_object_table_grid("Pallette", grid, &rows.blines);
  } else if (s1P* slot = item_slot(shown, PAT_FIELD_LAYERS)) {
    for (int r = 0; r < layers; r++) add_bline(slot, table_row(&rows, r));
  }
}

// A pattern without a layout gets its first one: "Pall_Layers:" 1 and an
// empty "Layout[1]:" table behind its other fields, as the store makes
// them when it loads such a pattern. What the tab holds typed is taken into
// the item first and shown again with the new layout's page; the item
// shown, or null when it has no room for the table.
sUser* add_first_layout(sUser* shown) {
  // Must come first: select_object below shows the item again, and entries not yet taken into it
  // would be lost.
  read_object_grid();
  // The new table has to land directly behind the fixed fields. If PAT_FIELD_LAYOUTS_BEFORE were
  // 20, exactly 21 slots must be in use and the capacity must be at least 22.
  if (num_in_buffer(&shown->params) != PAT_FIELD_LAYOUTS_BEFORE + 1 ||
      shown->params.capacity <= PAT_FIELD_LAYOUTS_BEFORE + 1) {
    show_msg_timed("Edit Pallet", "No room for a layout in", shown->Name, 2);
    return nullptr;
  }
  static s1P slot;
  // Zeroed and set up anew on each call, so the static slot carries nothing over from a pattern
  // handled earlier.
  std::memset(static_cast<void*>(&slot), 0, sizeof slot);
  format_text(slot.key, SLOT_KEY_SIZE, "Layout[1]:");
  slot.flags = S1P_REPEATED;
  slot.nth = 1;
  slot.group_index = shown->group_index;
  slot.title_index = PAT_FIELD_LAYOUT;
  init_s1p_buffers(&slot);
  put_to_buffer(&shown->params, &slot);
  // The count is raised only after the table is in the buffer, so it does not announce a layout
  // that is not there.
  if (s1P* count = item_slot(shown, PAT_FIELD_PALL_LAYERS)) str_set(count->value, "1", SLOT_VALUE_SIZE);
  trace_pair("Layout Made", shown->Name);
  select_object(shown);
  // The item is asked for again after the reselection; callers must go on with this result and not
  // with the pointer they passed in.
  return current_object_item();
}

}  // namespace

void ask_move_edit_pal_x() {
  // Brings side_x, which bounds the question, up to date and refuses a faulty grid before the
  // operator is asked.
  if (!read_and_compute()) return;
  ask_move("How many mm to Move in X direction", scratch_layer.side_x, true);
}

void ask_move_edit_pal_y() {
  if (!read_and_compute()) return;
  ask_move("How many mm to Move in Y direction", scratch_layer.side_y, false);
}

void save_edited_pallet() {
  if (form_dpal == nullptr) return;
  // Takes in what was typed since the last Apply. This also marks the shown layout as changed, so
  // it is always among those checked and written.
  if (read_edit_pal_grid() != 0) return;
  // Every changed layout must hold its groups on the pallet, apart and
  // naming what exists; the first fault is shown and nothing is saved.
  char fault[BOX_TEXT];
  const double overhang = pattern_overhang(&edit_pal_item);
  // A complete pass before the first write: a fault in a later layout must not leave earlier ones
  // already changed in the object tab.
  for (int i = 0; i < EDIT_PAL_LAYOUTS; i++) {
    if (!edit_pal_changed[i]) continue;
    compute_layer_places(&scratch_layer, &edit_pal_item, &edit_pal_tables[i], i, -1);
    if (check_layer_places(&scratch_layer, i, overhang, fault, sizeof fault) != 0) {
      trace_pair("Edited Places", fault);
      show_msg_timed("Edit Pallet", fault, "Please Correct", 2);
      return;
    }
  }
  trace_number("groups_plevel_ok", edit_pal_layer);
  // The object tab must still show the pattern being edited: its save is
  // the save of this window.
  sUser* shown = current_object_item();
  if (shown == nullptr || current_object_group_number() != GRP_PALLETTE ||
      !strings_compare(shown->Name, edit_pal_item.Name)) {
    show_msg_timed("Edit Pallet", "The object tab no longer shows", edit_pal_item.Name, 2);
    return;
  }
  // True only for a pattern opened on a first layout, where the copy counts 1 and the tab's item
  // still counts 0. The item is replaced by the one add_first_layout returns.
  if (pattern_layout_count(shown) == 0 && pattern_layout_count(&edit_pal_item) > 0) {
    shown = add_first_layout(shown);
    if (shown == nullptr) return;
  }
  // Limits the loop to layouts that exist in the pattern and fit the tables.
  const int layouts = std::min(pattern_layout_count(&edit_pal_item), EDIT_PAL_LAYOUTS);
  for (int i = 0; i < layouts; i++) {
    trace_number("***** +++ Save 0 xtab", i);
    if (!edit_pal_changed[i]) continue;
    sObject_Grid* grid = find_object_grid(PAT_FIELD_LAYOUT, i);
    trace_number("Save 1 xtab", i);
    // With its page visible the layout goes into the page's grid, because the save reads that grid
    // and would overwrite rows put only into the item.
    if (grid != nullptr && grid->page != nullptr && grid->page->TabVisible.get()) {
      trace_number("Save 2 xtab", i);
      fill_object_table_grid("Pallette", grid, &edit_pal_tables[i].blines);
    } else if (s1P* slot = pattern_layout_table(shown, i + 1)) {
      // A layout without a shown page is not read back from a grid: its
      // rows go straight into the item, so the save keeps them too.
      re_init_s1p_buffers(slot);
      for (int r = 0; r < table_row_count(&edit_pal_tables[i]); r++)
        add_bline(slot, table_row(&edit_pal_tables[i], r));
    }
  }
  // After the layouts, because it makes one layer for each layout the shown pattern now counts.
  complete_layers_table(shown);
  save_current_object();
  // Reached only after the save was called; each refusal above returns with the window open and
  // the entries still in the grid.
  form_dpal->Hide();
}

void select_and_draw_place(int row) {
  if (form_dpal == nullptr) return;
  // Grid row 1 is place 0. A click on the heading row gives -1, which is no place.
  selected_place = row - 1;
  TRChart* chart = form_dpal->rchart1;
  chart->ClearGraf();
  // Redraws the kept item and layer with the new selection and does not read the grid, so cells
  // typed since the last Apply do not show yet.
  redraw_layer(&dpal_draw_item, &dpal_draw_layer, chart, 1, edit_pal_draw_flags | DRAW_SELECTED);
}

void select_place_at_mouse() {
  trace_label("Mouse Click");
  const int mx = static_cast<int>(mouse_x);
  const int my = static_cast<int>(mouse_y);
  // A click that hits no place selects the first one.
  int candidate = 0;
  const int count = std::min(dpal_draw_layer.place_count, PALL_MAX_PLACES);
  for (int i = 0; i < count; i++) {
    const int* hit = place_hit_rects[i];
    // The corners of a rectangle may be stored in either order. A rectangle of 40, 20, 10, 60 is
    // hit for x from 11 to 39 and y from 21 to 59, as the edges themselves do not count.
    const int x0 = std::min(hit[0], hit[2]), x1 = std::max(hit[0], hit[2]);
    const int y0 = std::min(hit[1], hit[3]), y1 = std::max(hit[1], hit[3]);
    // There is no break, so where rectangles overlap the place with the highest index wins.
    if (mx > x0 && mx < x1 && my > y0 && my < y1) candidate = i;
  }
  // A click on the place already selected does nothing; a new choice also reads the grid and
  // recomputes the layout.
  if (candidate != selected_place) {
    selected_place = candidate;
    apply_edit_pal();
  }
}

// ------------------------------------------------------------------ generator panel

void fill_layout_options(sUser* pattern) {
  ensure_window();
  if (form_dpal == nullptr) return;
  sUser* options = nullptr;
  // A single optimise item serves every pattern. With several, field 18 of the pattern must name
  // one; otherwise the defaults apply.
  if (num_items_in_group(GRP_PALL_OPTIMISE) == 1)
    options = get_item_by_index(GRP_PALL_OPTIMISE, 0);
  else if (pattern != nullptr) {
    const char* name = item_field_value(pattern, 18);
    if (name[0]) options = get_item_by_name(GRP_PALL_OPTIMISE, name);
  }
  TAdvStringGrid* g = form_dpal->mops_grid;
  g->ColCount = 2;
  g->RowCount = 7;
  const int w = static_cast<int>(static_cast<float>(g->Width) / 2);
  g->ColWidths[0] = static_cast<int>(w * 1.3);
  g->ColWidths[1] = static_cast<int>(w * 0.7);
  caption_option_rows(g);
  for (int r = 1; r <= 4; r++) {
    // An item that lacks a key leaves the cell empty instead of using the default.
    // make_pall_layout reads an empty cell as 0 and raises it to 1.
    const char* v = options ? get_item_field_value(options, option_keys[r - 1], 0) : nullptr;
    g->Cells[1][r] = text_of(options ? (v ? v : "") : option_defaults[r - 1]);
  }
  g->Cells[1][5] = String("30");
  g->Cells[1][6] = String("30");
  // Without an item the ticks stay as they are.
  if (options == nullptr) return;
  struct Tick {
    TCheckBox* box;
    const char* key;
  } ticks[] = {{form_dpal->cb_weave_x, "Opt_weave_x:"},  {form_dpal->cb_no_weave, "Opt_No_Weave:"},
               {form_dpal->cb_weave_y, "Opt_weave_y:"},  {form_dpal->cb_plus_x, "Opt_plus_x:"},
               {form_dpal->cb_plus_y, "Opt_plus_y:"},    {form_dpal->cb_dual_pick, "Opt_dual_pick:"},
               {form_dpal->cb_rotate_180, "Opt_rot_180:"}};
  for (const Tick& t : ticks) {
    const char* v = get_item_field_value(options, t.key, 0);
    t.box->Checked = v != nullptr && is_switch_on(v);
  }
  // One value serves both directions. If the item has none, both cells are emptied and count as a
  // spill of 0.
  const char* spill = get_item_field_value(options, "Opt_spill:", 0);
  g->Cells[1][5] = text_of(spill);
  g->Cells[1][6] = text_of(spill);
}

void make_pall_layout() {
  if (form_dpal == nullptr) return;
  Tform_dpal* f = form_dpal;
  // One element more than needed, so that p[r] belongs to grid row r; p[0] is not used.
  int p[7] = {};
  for (int r = 1; r <= 6; r++) p[r] = atoi(cell(f->mops_grid, 1, r).c_str());
  layout_block& root = root_block;
  std::memset(static_cast<void*>(&root), 0, sizeof root);
  root.transform = matrix_create_unit_transform("Root");
  root.mirror = check_ticked(f->cb_mirror);
  root.weave_x = check_ticked(f->cb_weave_x);
  root.weave_y = check_ticked(f->cb_weave_y);
  root.no_weave = check_ticked(f->cb_no_weave);
  root.plus_x = check_ticked(f->cb_plus_x);
  root.plus_y = check_ticked(f->cb_plus_y);
  root.dual_pick = check_ticked(f->cb_dual_pick);
  root.rotate_180 = check_ticked(f->cb_rotate_180);
  // Limits below 1, including empty or unreadable cells, are raised to 1.
  root.min_x_boxes = std::max(1, p[1]);
  root.max_x_boxes = std::max(1, p[2]);
  root.min_y_boxes = std::max(1, p[3]);
  root.max_y_boxes = std::max(1, p[4]);
  // The spill counts on both edges: 30 on a side of 1200 gives 1260. A negative entry shrinks the
  // area, -20 giving 1160, while the spill handed to the search is held at 0.
  root.area_x = 2 * p[5] + edit_pal_shown.side_x;
  root.area_y = 2 * p[6] + edit_pal_shown.side_y;
  root.box_x = edit_pal_shown.box_x;
  root.box_y = edit_pal_shown.box_y;
  // Without a pallet and box of real size there is nothing to search, and the grid keeps its rows.
  if (root.area_x > 0 && root.area_y > 0 && root.box_x > 0 && root.box_y > 0) {
    suggest_pall_layout(&root, std::max(0, p[5]), std::max(0, p[6]));
    const int picks = num_in_buffer(&layout_best);
    // Tested before the grid is touched, so a refused proposal leaves the present rows in place.
    if (picks > PROPOSAL_LIMIT) {
      char text[TEXT_SIZE];
      format_text(text, sizeof text, "%d picks, a layer holds %d", picks, PROPOSAL_LIMIT);
      show_msg_timed("Layout Not Used", text, "Please raise the boxes per pick", 2);
    } else {
      TAdvStringGrid* g = f->log_grid;
      g->RowCount = picks + 1;
      for (int i = 0; i < picks; i++) {
        layout_entry* e = layout_list_entry(&layout_best, i);
        // Worked on as a copy, because the rotation values for the trace are written into the
        // matrix itself.
        sMatrix at = e->location;
        matrix_calculate_and_fill_Rotations(&at);
        tracef("%s =X,Y,Z  %5.0f:%5.0f:%5.0f ROTS %5.0f:%5.0f:%5.0f", "New1",
                 at.elements[0][3], at.elements[1][3], at.elements[2][3],
                 at.elements[0][MATRIX_WORLD_COLUMN], at.elements[1][MATRIX_WORLD_COLUMN],
                 at.elements[2][MATRIX_WORLD_COLUMN]);
        sBLine row;
        layout_entry_row(e, i + 1, root.rotate_180, &row);
        for (int c = 0; c < EDIT_PAL_COLUMNS; c++) g->Cells[c][i + 1] = text_of(bline_cell(&row, c));
      }
      // The proposal stands in the middle of the pallet: the split search
      // starts at a pallet corner and may use the spill of both edges on
      // the far one.
      if (picks > 0) {
        centralise_edit_pal();
        // Centring has already applied the new rows, so the apply below would only repeat the
        // work.
        return;
      }
    }
  }
  // Reached when the search was not run, its result was refused or it found no pick; the chart is
  // drawn from the grid as it now stands.
  apply_edit_pal();
}
