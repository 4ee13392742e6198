/*
 * Finds the controls of the main screen's camera and conveyor columns and fills them with queued
 * lots, line labels and measured values. Both column lookups go through column_control, which
 * works on the first front screen and gives null for whatever is not there, so callers test the
 * result before use. update_que_info walks the "Conveyors:" rows, finds the grid and the exit
 * buffer of each and lets show_queue write one row per lot, with the line texts cached for that
 * refresh.
 */
#include "app/vision/exit/exit_queue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/pallet_design/edit_pallet_window.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/palletising/camera_chart.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_work.h"
#include "app/screens/control_factory.h"
#include "app/screens/screens.h"
#include "app/shell/basics.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/camera_set.h"
#include "app/vision/measurement_records.h"
#include "app/palletising/mezure_data.h"
#include "platform/vcl/screen_controls.h"
#include "shared/lang_text.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"

// Zero means that no refresh has been completed; update_que_info sets the grids up while it is
// zero.
int queue_refresh_count = 0;

namespace {

constexpr int CAMERA_ROW_LABELS = 1;
constexpr int CAMERA_ROW_RESULTS = 2;
constexpr int CONVEYOR_ROW_GRID = 0;
constexpr TColor QUEUE_GREEN = static_cast<TColor>(0x008000);

// Control of a column among `count` columns from `first` on the main screen.
TControl* column_control(int first, int count, int column, int row, int index) {
  // The tests run in the order of the reads that depend on them, so a screen not built or an index
  // out of range ends in null before it is used.
  if (front_screen_count < 1 || table_rows(&Plint_Setup_Application, "Areas:") < 1) return nullptr;
  const sFront_Screen& f = front_screens[0];
  if (f.page < 0 || f.page >= SCREEN_SLOTS || column < 0 || column >= count) return nullptr;
  sScreen* s = screens[f.page];
  // Columns of one kind sit in consecutive panels: with first 4, column 1 is panel 5.
  const int panel = first + column;
  if (s == nullptr || panel < 0 || panel >= s->panel_count || row < 0 || row >= PANEL_MAX_ROWS) return nullptr;
  const sScreen_Panel& p = s->panels[panel];
  if (p.definition == nullptr || row >= p.definition->row_count || index < 0 ||
      index >= p.definition->rows[row].count || p.row_controls[row] == nullptr)
    return nullptr;
  return p.row_controls[row][index];
}

int pall_lines() { return atol_text(get_item_field_value(&pall_app_item, "Lines:", 0)); }

const char* line_field(int line, const char* key) {
  sUser* item = get_pall_line(line);
  const char* v = item ? get_item_field_value(item, key, 0) : nullptr;
  return v ? v : "";
}

// The Name of the pattern item the line's current pattern names, as the
// store writes it; empty when there is none.
const char* line_pattern_name(int line) {
  // The test guards the read of pall_line_dogs, which has no entry for such a line.
  if (line < 0 || line >= MAX_PALL_LINES) return "";
  sUser* pattern = get_item_by_name(GRP_PALLETTE, pall_line_dogs[line].pattern_name);
  return pattern ? pattern->Name : "";
}

void set_up_queue_grid(TStringGrid* g) {
  g->RowCount = 5;
  g->ColCount = 6;
  g->FixedRows = 0;
  g->FixedCols = 0;
  // A grid 330 wide gives w = 300 and columns of 30, 75, 15, 75, 15 and 75, together 285, which
  // leaves room at the right edge.
  const int w = g->Width.get() - 30;
  g->GridLineWidth = 0;
  // The option set is read into a copy, changed there and assigned back as a whole.
  TGridOptions options = g->Options.get();
  clear_mask_bit(options.bits, goHorzLine);
  g->Options = options;
  g->ColWidths[0] = static_cast<int>(w * 0.10);
  g->ColWidths[3] = static_cast<int>(w * 0.25);
  g->ColWidths[4] = static_cast<int>(w * 0.05);
  g->ColWidths[2] = static_cast<int>(w * 0.05);
  g->ColWidths[1] = static_cast<int>(w * 0.25);
  g->ColWidths[5] = static_cast<int>(w * 0.25);
  g->Color = QUEUE_GREEN;
  g->FixedColor = QUEUE_GREEN;
  g->Font.Size = 10;
  g->Font.Color = clBlack;
  // Cells takes the column first, then the row. Columns 2 and 4 get no text and act as gaps.
  g->Cells[0][0] = String("#");
  g->Cells[3][0] = String("->");
  g->Cells[1][0] = String("||");
  g->Visible = true;
}

// The texts a queue shows of a line, looked up once for a refresh: a queue
// of a hundred lots names the same few lines a hundred times.
struct Line_Texts {
  bool known = false, output = false;
  String segment, title, pattern;
};

void show_queue(TStringGrid* g, S0buffer* b, Line_Texts* lines_seen, int lines) {
  // Row 0 holds the headings, so three lots need four rows.
  g->RowCount = b->count + 1;
  char number[16];
  // Fills a line's entry on its first use and returns it from then on. It does not check the
  // index, so callers must keep line within the lines_seen array.
  auto texts_of = [&](int line) -> const Line_Texts& {
    Line_Texts& t = lines_seen[line];
    if (!t.known) {
      t.known = true;
      t.segment = String(line_field(line, "input_segment_title:"));
      t.output = get_pall_line(line) != nullptr;
      t.title = String(t.output ? line_field(line, "Line_Title:") : "");
      t.pattern = String(t.output ? line_pattern_name(line) : "");
    }
    return t;
  };
  static const String reject("REJECT"), reject_text("פסול"), none("");
  for (int i = 0; i < b->count; i++) {
    const sLot* lot = exit_buffer_lot(b, i);
    if (lot == nullptr) break;
    const int row = i + 1;
    std::snprintf(number, sizeof number, "%d", row);
    g->Cells[0][row] = String(number);
    // This also keeps the input line inside the cache, which has at least lines entries.
    if (lot->input_line < 0 || lot->input_line >= lines) {
      g->Cells[3][row] = reject;
      g->Cells[1][row] = reject_text;
      g->Cells[5][row] = none;
      continue;
    }
    g->Cells[3][row] = texts_of(lot->input_line).segment;
    // The bound is the same as the cache's size in update_que_info; the two must change together.
    const bool output_known = lot->output_line >= 0 && lot->output_line < std::max(lines, MAX_PALL_LINES);
    const Line_Texts* out = output_known ? &texts_of(lot->output_line) : nullptr;
    g->Cells[1][row] = out && out->output ? out->title : none;
    g->Cells[5][row] = out && out->output ? out->pattern : none;
  }
}

}  // namespace

TControl* camera_column_control(int camera, int row, int index) {
  // Without a front screen the count is 0 and front_screens[0] is not read for it.
  return column_control(area_first_camera_panel[0], front_screen_count > 0 ? front_screens[0].camera_count : 0,
                        camera, row, index);
}

TControl* conveyor_column_control(int conveyor, int row, int index) {
  return column_control(area_first_conveyor_panel[0], front_screen_count > 0 ? front_screens[0].conveyor_count : 0,
                        conveyor, row, index);
}

int update_que_info() {
  trace_label("!!!!! update_que_info");
  s1P* conveyors = item_table_slot(&Plint_Setup_Application, "Conveyors:");
  const int lines = pall_lines();
  // Made anew for each refresh, so a line title changed in between shows up at the next one.
  std::vector<Line_Texts> lines_seen(static_cast<size_t>(std::max(lines, MAX_PALL_LINES)));
  for (int r = 0; r < table_rows(&Plint_Setup_Application, "Conveyors:"); r++) {
    auto* g = dynamic_cast<TStringGrid*>(conveyor_column_control(r, CONVEYOR_ROW_GRID, 0));
    if (g == nullptr) continue;
    if (queue_refresh_count == 0) set_up_queue_grid(g);
    const char* name = bline_cell(conveyors ? table_row(conveyors, r) : nullptr, 0);
    if (name == nullptr || name[0] == 0) continue;
    if (S0buffer* b = find_exit_buffer(name)) show_queue(g, b, lines_seen.data(), lines);
  }
  // Raised after the loop, so all the grids met during the first refresh get their setup, not just
  // the first of them.
  queue_refresh_count++;
  return 0;
}

// A null text hides the label, while an empty one leaves it visible and blank.
void set_camera_label(int camera, int label, const char* text) {
  TControl* c = camera_column_control(camera, CAMERA_ROW_LABELS, label);
  if (c == nullptr) return;
  if (text == nullptr) {
    c->Visible = false;
    return;
  }
  set_control_text(c, text);
  c->Visible = true;
}

void show_what(int, const mez_find* find) {
  trace_label("!!!!! show_what A");
  if (find == nullptr || atol_text(get_item_field_value(&vision_item, "Total_Num_Of_Cameras:", 0)) < 1) return;
  const bool rtl = strings_compare(item_field_value(&Plint_Lang, 0), "RTL");
  for (int k = 0; k < 4; k++) {
    // Properties come in fours from index 1: k = 0 reads 1 to 4 and k = 3 reads 13 to 16.
    const int caption = 4 * k + 1, value = caption + 1, low = caption + 2, high = caption + 3;
    if (find->prop_texts[value][0] == 0) continue;
    const double v = find->prop_values[value];
    TColor colour = static_cast<TColor>(0x008000);
    // TColor keeps blue in the high byte, so below the low limit is blue and above the high one is
    // red. A value equal to a limit stays green, and an empty limit text switches that test off.
    if (find->prop_texts[low][0] != 0 && v < find->prop_values[low]) colour = static_cast<TColor>(0xFF0000);
    if (find->prop_texts[high][0] != 0 && v > find->prop_values[high]) colour = static_cast<TColor>(0x0000FF);
    auto* label = dynamic_cast<TNumLab*>(camera_column_control(0, CAMERA_ROW_RESULTS, k));
    if (label == nullptr) continue;
    const int width = label->Width.get();
    label->Value = v;
    label->ColorLabBakG = colour;
    label->Precision = 0;
    label->LabelWidth = width * 4 / 10;
    // At width 200 the value field takes 80; the 120 left over goes to its left, or to its right
    // when the language reads right to left, and the caption is put on that side.
    label->LeftSpace = rtl ? 0 : width * 6 / 10;
    label->LeftTextAlignment = label->RightTextAlignment = rtl ? taRightJustify : taLeftJustify;
    label->ColorOutBakG = static_cast<TColor>(0xFF0000);
    (rtl ? label->RightText : label->LeftText) = String(find->prop_texts[caption]);
    label->Invalidate();
  }
  trace_label("!!!!! show_what B");
}
