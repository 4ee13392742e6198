/*
 * Runs a measurement program over one picture and draws the marks its tools leave.
 * run_measurement_program resets the run-wide state, then takes the finds in ring order:
 * properties and run fields are evaluated, the condition is tested, and run_find_tool calls the
 * handler, writes the variables and corrects the result. A find can thus use variables written by
 * the finds before it. Marks gather in the program's graphic items and are drawn once the loop
 * ends. Colour classes, mark colours, light level, correction key and tx_FIND are globals, so two
 * runs must not overlap.
 */
#include "app/vision/measurement_run.h"

#include <cmath>
#include <cstring>

#include "app/shell/basics.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/vision/find_expressions.h"
#include "app/vision/measurement_program.h"
#include "platform/vcl/screen_controls.h"
#include "shared/lang_text.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

colour_class colour_classes[COLOUR_CLASS_LIMIT];
// Only the entries below this count belong to the current run; those above it may be left from an
// earlier item.
int colour_class_count = 0;
int32_t find_mark_colour = 0x8000;
int32_t find_result_colour = 0x8000;
int display_switches[3] = {0, 0, 0};
fudge_entry fudge_keys = {};
double (*measurement_clock)() = sys_time_ms;

namespace {

constexpr int32_t RED = 0xFF;
constexpr int32_t LIME = 0xFF00;
constexpr int32_t GREEN = 0x8000;
constexpr int32_t MAGENTA = 0xFF00FF;

// Milliseconds since the start, floored to a tenth.
double tenths_since(double start) {
  // 12.37 ms becomes 123.7, is floored to 123 and comes out as 12.3.
  return std::floor((measurement_clock() - start) * 10) * 0.1;
}

// The whole number of a double, truncated toward zero and kept inside an
// int.
int truncated(double v) {
  // The comparisons are negated so that NaN, which fails every comparison, enters this branch and
  // gives 0. Casting NaN or an out-of-range double to int would be undefined behaviour.
  if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return static_cast<int>(v);
}

// Cyan ring of draw_picture_square: the 20 x 20 square at (x - 10, y - 10)
// without its inner 14 x 14 square.
void draw_picture_square(sPicture* picture, int x, int y) {
  for (int row = y - 10; row <= y + 9; row++)
    for (int column = x - 10; column <= x + 9; column++) {
      // The bounds leave a border three pixels wide on each side, for example rows y - 10 to y - 8
      // at one edge and y + 7 to y + 9 at the other.
      const bool inner = row >= y - 7 && row <= y + 6 && column >= x - 7 && column <= x + 6;
      if (!inner) put_picture_pixel(picture, column, row, 0xFFFF00);
    }
}

// The find's variables: each property whose variable names an existing
// variable of index 0 writes its value there, measured. A result the tool
// did not write in this run holds its row's value, from another picture:
// its variable keeps its value and is marked as not measured.
void write_find_variables(const mez_find* record, int n_props) {
  for (int k = 0; k < n_props && k < MEZ_FIND_PROPERTIES; k++) {
    if (record->prop_vars[k][0] == 0) continue;
    sVar* v = get_pnt_variable(record->prop_vars[k], 0);
    if (v == nullptr) continue;
    if (!prop_is_current(record, k)) {
      v->failed = 1;
      continue;
    }
    v->value = record->prop_values[k];
    v->failed = 0;
  }
}

// The correction of the find's result from the current correction table,
// by the thing its cell 13 names.
void correct_result(mez_find* record, mez_program* program) {
  // Expects corrected_result to hold the raw result already: with no named thing, an unknown one
  // or no nearest entry, that value stands.
  if (record->cell_texts[13][0] == 0) return;
  const int e = find_fudge_thing(record->cell_texts[13]);
  if (e < 0) return;
  fudge_keys = fudge_entry{};
  // Thing 0 is looked up in group 0 of the table and every other thing in group 1. The key was
  // just cleared, so exactly one group is in use.
  if (e == 0) {
    fudge_keys.in_use_0 = 1;
    fudge_keys.key_0 = record->result;
  } else {
    fudge_keys.in_use_1 = 1;
    fudge_keys.key_1 = record->result;
  }
  const fudge_entry* nearest = nearest_fudge_entry(&fudge_keys);
  // The raw result is kept even when no entry is found; the test keeps a large thing index inside
  // the 40-element array.
  if (e < MEZ_FUDGE_RESULTS) program->fudge_results[e] = record->result;
  if (nearest != nullptr)
    record->corrected_result =
        record->result + (e == 0 ? nearest->correction_0 : nearest->correction_1);
  tracef("%s:%d:%d", "Fudge #s", truncated(record->corrected_result), truncated(record->result));
}

// The run-time fields of a find from its row's cells.
void set_run_fields(mez_find* find, mez_program* program) {
  find->thing_index = thing_row_index(&program->item, find->cell_texts[4]);
  find->class_flags = atol_text(find->cell_texts[5]);
  // 7 sets the three lowest bits, so an empty or zero cell does not leave the find without a
  // class.
  if (find->class_flags == 0) find->class_flags = 7;
  find->cell6_number = decimal_value(find->cell_texts[6]);
  find->polarity_option = get_indexed_option(find->cell_texts[14]);
}

// A find whose condition variable exists (index 0) and holds 0.0 does not
// run.
bool condition_holds(const mez_find* find) {
  // Both an empty condition and a variable that does not exist let the find run; only an existing
  // zero stops it.
  if (find->cell_texts[0][0] == 0) return true;
  const sVar* v = get_pnt_variable(find->cell_texts[0], 0);
  return v == nullptr || v->value != 0.0;
}

}  // namespace

int32_t editor_display_flags() {
  // Switches {1, 0, 1} give 1 | 4 = 5.
  return (display_switches[0] ? MEZ_DISPLAY_SINGLE : 0) |
         (display_switches[1] ? MEZ_DISPLAY_EDGE_DOTS : 0) |
         (display_switches[2] ? MEZ_DISPLAY_DIFFERENCE : 0);
}

int thing_row_index(sUser* item, const char* name) {
  // 0 is also the index of the first row, so callers cannot tell a missing name from a match
  // there. With duplicate names the first row wins.
  if (name == nullptr) return 0;
  s1P* things = item_table(item, "Things:");
  const int n = table_rows(things);
  for (int i = 0; i < n; i++) {
    const char* cell = bline_cell(table_row_at(things, i), 0);
    if (cell[0] == name[0] && strings_compare(cell, name)) return i;
  }
  return 0;
}

void build_colour_classes(sUser* item) {
  colour_class_count = 0;
  s1P* colours = item_table(item, "Colors:");
  const int n = table_rows(colours);
  for (int i = 0; i < n && colour_class_count < COLOUR_CLASS_LIMIT; i++) {
    const sBLine* row = table_row_at(colours, i);
    colour_class c{};
    c.thing = thing_row_index(item, bline_cell(row, 0));
    c.hue_red = static_cast<float>(decimal_value(bline_cell(row, 1)));
    c.hue_yellow = static_cast<float>(decimal_value(bline_cell(row, 2)));
    c.saturation = static_cast<float>(decimal_value(bline_cell(row, 3)));
    c.intensity = static_cast<float>(decimal_value(bline_cell(row, 4)));
    colour_classes[colour_class_count++] = c;
  }
}

void run_find_tool(sPicture* picture, mez_find* find, int index, mez_program* program) {
  if (find == nullptr) return;
  const double start = measurement_clock();
  if (picture != nullptr) {
    // The pane and channel must be on the picture before the handler is called with it.
    picture->pane_number = find->input_pane;
    picture->channel_index = find->output_pane;
    trace_number("BYUSE X", picture->channel_index);
  }
  const mezure_tool* tool = tool_named(find->type_name);
  // An unknown type ends here, without the Find tool standing in and without store_edited_find.
  if (tool == nullptr) return;
  if (find->error_text[0] == 0) {
    // Cleared before the handler, so that prop_is_current reports only results written in this
    // run. A find with an error skips this block but is still passed to store_edited_find.
    std::memset(find->results_set, 0, sizeof find->results_set);
    mez_find* record =
        tool->handler != nullptr ? tool->handler(picture, find, index, program) : nullptr;
    // Taken before the variables and the correction, so the time covers little beyond the tool
    // itself.
    find->run_ms = tenths_since(start);
    if (record != nullptr) {
      write_find_variables(record, tool->n_props);
      // The default that correct_result relies on; it has to be set before that call.
      record->corrected_result = record->result;
      if (program != nullptr) correct_result(record, program);
      add_to_buffer(&tx_FIND, record);
    }
  }
  store_edited_find(index, find, program);
}

void run_measurement_program(int run_flags, sPicture* picture, mez_program* program) {
  if (program == nullptr) return;
  const double start = measurement_clock();
  // The switch is put back at the end, so a change made to it during the run does not outlast it.
  const int trace_switch = ongo_trace_on;
  for (double& r : program->fudge_results) r = 0;
  light_level_factor = 1.0;
  if (program->graphic_items.kind == 0)
    program->graphic_items = heap_buffer("graphic_its", sizeof(graphic_mark), 2000);
  quick_allocate_buffer(&program->graphic_items);
  build_colour_classes(&program->item);
  if (program->flags & MEZ_EDITOR_PROGRAM) program->display_flags = editor_display_flags();
  quick_allocate_buffer(&tx_FIND);
  if (program->chart != nullptr) {
    program->chart->ClearGraf();
    if (program->flags & MEZ_EDITOR_PROGRAM) program->chart->ShowGraf();
  }
  trace_number("N Finds", num_in_buffer(&program->finds));
  for (int i = 0; i < num_in_buffer(&program->finds); i++) {
    auto* find = static_cast<mez_find*>(position_in_buffer(&program->finds, i));
    // Evaluated inside the loop, after the earlier finds have written their variables. With the
    // stop flag a failure ends the loop, yet the marks collected so far are still drawn.
    eval_find_properties(find);
    set_run_fields(find, program);
    if ((run_flags & MEZ_RUN_STOP_ON_ERROR) && find->error_text[0] != 0) break;
    const bool shown = (program->flags & MEZ_EDITOR_PROGRAM) && i == amez_shown_num;
    find_mark_colour = shown ? RED : GREEN;
    find_result_colour = shown ? LIME : GREEN;
    // Marks copy their colour from the template, so it must be set before the tool adds any.
    program->mark_template.mark_colour = find_mark_colour;
    if (condition_holds(find)) run_find_tool(picture, find, i, program);
  }
  // Painting waits until all finds have run; otherwise later tools would measure the marks as part
  // of the picture.
  if (program->flags & MEZ_DRAW_INTO_PICTURE) draw_items_into_picture(picture, program);
  if (program->chart != nullptr) draw_items_on_chart(picture, program);
  ongo_trace_on = trace_switch;
  if (trace_switch) tracef("%s =%6.8f", "Analyse Time", tenths_since(start));
}

void put_picture_pixel(sPicture* picture, int x, int y, int colour) {
  unsigned char* p = picture_pixel(picture, x, y);
  if (p == nullptr) return;
  const unsigned char blue = (colour >> 16) & 255, green = (colour >> 8) & 255,
                      red = colour & 255;
  if (picture->bytes_per_pixel >= 3) {
    p[0] = blue;
    p[1] = green;
    p[2] = red;
    return;
  }
  // A picture of one (or two) bytes a pixel takes the colour's grey in each
  // of its bytes: three bytes would run past the end of the row.
  const unsigned char grey =
      static_cast<unsigned char>((299 * red + 587 * green + 114 * blue + 500) / 1000);
  // The weights add up to 1000 and the 500 rounds: white stays 255, and lime 0xFF00 gives (587 *
  // 255 + 500) / 1000 = 150.
  for (int b = 0; b < picture->bytes_per_pixel; b++) p[b] = grey;
}

void draw_items_into_picture(sPicture* picture, mez_program* program) {
  if (picture == nullptr || program == nullptr) return;
  const int count = num_in_buffer(&program->graphic_items);
  for (int i = 0; i < count; i++) {
    const auto* m = static_cast<const graphic_mark*>(
        position_in_buffer(&program->graphic_items, i));
    const int c = m->mark_colour;
    switch (m->kind) {
      case 0: {
        // Widened to double first, since the difference of two int32 coordinates can overflow.
        const double dx = static_cast<double>(m->x2) - m->x1;
        const double dy = static_cast<double>(m->y2) - m->y1;
        const int n = truncated(std::sqrt(dx * dx + dy * dy));
        // From (0, 0) to (3, 4) n is 5 and the last pixel, j = 4, is (2, 3); the end point itself
        // is not painted. A line shorter than one pixel has n = 0, so nothing is divided by zero.
        for (int j = 0; j < n; j++)
          put_picture_pixel(picture, truncated(m->x1 + j * dx / n), truncated(m->y1 + j * dy / n), c);
        break;
      }
      case 1: {
        int steps = m->x2 > m->y2 ? m->x2 : m->y2;
        if (steps < 1) steps = 1;
        trace_number("E Steps", steps);
        // When the larger radius is below 5, a single pixel in the mark's own colour replaces the
        // ellipse.
        if (steps < 5) {
          put_picture_pixel(picture, m->x1, m->y1, c);
          break;
        }
        // 180 points, two degrees apart, each three pixels wide and magenta whatever the mark's
        // colour. Radii of 10 around (100, 100) start with columns 109 to 111 of row 100.
        for (int a = 0; a < 360; a += 2) {
          const double angle = a * M_PI / 180;
          const int x = truncated(m->x1 + std::cos(angle) * m->x2);
          const int y = truncated(m->y1 + std::sin(angle) * m->y2);
          for (int dx = -1; dx <= 1; dx++) put_picture_pixel(picture, x + dx, y, MAGENTA);
        }
        break;
      }
      case 2: put_picture_pixel(picture, m->x1, m->y1, c); break;
      case 3: draw_picture_square(picture, m->x1, m->y1); break;
      default: break;
    }
  }
}

double chart_y_of_row(const TRChart* chart, const sPicture* picture, double y) {
  const bool bottom_up = picture != nullptr && (picture->flags & PICTURE_BOTTOM_UP);
  // Chart y grows upward. With RangeHigh 480, row 10 lies at 470; in a bottom-up picture of 480
  // rows it lies at 480 - (479 - 10) = 11.
  return chart->Scale1Y.RangeHigh - (bottom_up ? picture->rows - 1 - y : y);
}

void draw_items_on_chart(const sPicture* picture, mez_program* program) {
  if (program == nullptr || program->chart == nullptr) return;
  TRChart* chart = program->chart;
  chart->FTranspItems = true;
  auto y_of = [&](double y) { return chart_y_of_row(chart, picture, y); };
  const int count = num_in_buffer(&program->graphic_items);
  for (int i = 0; i < count; i++) {
    const auto* m = static_cast<const graphic_mark*>(
        position_in_buffer(&program->graphic_items, i));
    chart->SetDataCol(m->mark_colour);
    chart->SetFillCol(m->mark_fill_colour);
    // As doubles, the sums and differences below cannot overflow as int32 would.
    const double x1 = m->x1, y1 = m->y1, x2 = m->x2, y2 = m->y2;
    // The chart's ellipse takes two corners of its box.
    switch (m->kind) {
      case 0: chart->Line(x1, y_of(y1), x2, y_of(y2)); break;
      case 1: chart->Ellipse(x1 - x2, y_of(y1 - y2), x1 + x2, y_of(y1 + y2)); break;
      case 2: chart->Ellipse(x1 - 1.0, y_of(y1 - 1.0), x1 + 1.0, y_of(y1 + 1.0)); break;
      // A diagonal cross centred on (x1, y1), with x2 and y2 as its half width and half height.
      case 3:
        chart->Line(x1 - x2, y_of(y1 - y2), x1 + x2, y_of(y1 + y2));
        chart->Line(x1 + x2, y_of(y1 - y2), x1 - x2, y_of(y1 + y2));
        break;
      // Two arms from the corner (x1, y1): one of length y2 along the rows, one of length x2 along
      // the columns.
      case 4:
        chart->Line(x1, y_of(y1), x1, y_of(y1 + y2));
        chart->Line(x1, y_of(y1), x1 + x2, y_of(y1));
        break;
      default: break;
    }
  }
  chart->ShowGraf();
}
