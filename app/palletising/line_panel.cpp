/*
 * Draws each line's panel from the state kept about the line: product lists, status button,
 * function-button pages, choice boxes and meters. Most of the drawing goes through page_column,
 * which gives null for a line that is absent or has no column, and the drawing is then skipped.
 * line_button_state is the shared memory here: show_line_status_button stores the state, and
 * show_line_function_buttons draws it again when the first page returns. Product lists are rebuilt
 * for all lines together, at the moment one of them drops down.
 */
#include "app/palletising/line_panel.h"

#include <cstdlib>
#include <cstring>

#include "app/cell/app_setup.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/pallet_design/products.h"
#include "app/pallet_design/stage_times.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/line_lookup.h"
#include "app/palletising/line_services.h"
#include "app/palletising/pall_groups.h"
#include "app/palletising/pall_work.h"
#include "app/palletising/product_selection.h"
#include "app/screens/control_factory.h"
#include "app/shell/front.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/lang_text.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"

int line_button_state[MAX_PALL_LINES];

namespace {

// Guards the tables sized MAX_PALL_LINES, so it has to be tested before a line number is used as
// an index.
bool valid_line(int line) { return line >= 0 && line < MAX_PALL_LINES; }

// Turns a missing field into an empty text, so callers can look at the first character without a
// null test.
const char* app_text(const char* key) {
  const char* v = get_item_field_value(&pall_app_item, key, 0);
  return v ? v : "";
}

// Decides whether a line is chosen by product or directly by pattern. The list's contents and the
// name saved with the line's state both depend on it, so they must ask the same question.
bool products_selection() {
  return strings_compare(item_field_value(&Plint_Setup_Application, APPLICATION_FIELD_USE_PRODUCTS_SELECTION), "Yes");
}

bool shadow_slave(int line) { return hook_value(front_page_hooks.is_shadow_slave, "is_shadow_slave", false, line); }

// A comma list of numbers counted from 1 holds the number.
bool listed(const char* list, int number) {
  // The parts land in the shared pars and npari, so they must be used before the next split. With
  // the list "1,3", number 3 is found and number 2 is not.
  breakpars(list, ',');
  for (int i = 0; i < npari; i++)
    if (atoi(pars[i]) == number) return true;
  return false;
}

// The box kind at a choice position of the panel, -1 when none is there.
int box_at_position(int position) {
  const sLine_Choice_Rows& r = line_choice_rows;
  // The order must be that of the LINE_BOX numbers, because the index found is returned as the box
  // kind. If two kinds have the same position, the first one wins.
  const int positions[LINE_BOXES] = {r.base, r.program, r.product, r.source, r.barcode, r.camera};
  for (int b = 0; b < LINE_BOXES; b++)
    if (positions[b] == position) return b;
  return -1;
}

// Filters the group's items by the pattern behind each one: the pattern must exist, allow this
// line, allow the line's source and, where bases are asked for, match the chosen base. The tests
// read the pattern, but the entry added is the item's own name.
void fill_one_product_list(int line, TComboBox* box) {
  const int group = products_selection() ? GRP_PRODUCT : GRP_PALLETTE;
  const int source = source_to_pall_line(line);
  // Refilling the list empties the box: the product it showed is shown again.
  const String shown = box->Text();
  box->Items->Clear();
  box->Items->Add(String(NO_PRODUCT_ENTRY));
  tracef("%s =%d", "%%%%% Items", num_items_in_group(group));
  const bool ask_base = is_switch_on(app_text("Ask_Base:"));
  const char* base = line_box_text(line, LINE_BOX_BASE);
  char chosen_base[900];
  // The chosen base is copied once, so that every item is compared with the same text whatever the
  // lookups inside the loop do.
  str_set(chosen_base, base ? base : "", sizeof chosen_base);
  for (int i = 0; i < num_items_in_group(group); i++) {
    sUser* item = get_item_by_index(group, i);
    if (item == nullptr || item->Name[0] == 0) continue;
    sUser* pattern = products_selection() ? get_product_pallette(item, line) : item;
    // In product mode an item may have no pattern for this particular line, and it is then left
    // out of this line's list only.
    if (pattern == nullptr) continue;
    const char* on_lines = get_item_field_value(pattern, "On_Lines:", 0);
    if (on_lines && on_lines[0] && !listed(on_lines, line + 1)) continue;
    const char* produce = get_item_field_value(pattern, "Produce_Lines:", 0);
    if (produce && produce[0] && !listed(produce, source + 1)) continue;
    if (ask_base) {
      const char* pattern_base = get_item_field_value(pattern, "Base:", 0);
      // While no base is chosen nothing passes, and the list holds just the dashed entry until the
      // operator picks a base.
      if (chosen_base[0] == 0 || !strings_compare(chosen_base, pattern_base ? pattern_base : "")) continue;
    }
    box->Items->Add(String(item->Name));
  }
  box->SetText(shown);
}

// The front page's line on its page: the column, or null.
sLine_Column* page_column(int line) {
  // The range test comes first because line_present is indexed by the same number.
  if (!valid_line(line) || !line_present[line]) return nullptr;
  return line_column(line);
}

}  // namespace

void hook_line_product_list(int area, int index) {
  // The index is a position within the area. It is checked against the area's line count before
  // area_lines turns it into a line number.
  if (area < 0 || area >= PALL_AREAS || index < 0 || index >= area_line_count[area] || index >= MAX_PALL_LINES) return;
  sLine_Column* column = line_column(area_lines[area][index]);
  if (column == nullptr || front == nullptr) return;
  // There is one callback for all lines, so registering it again for the next line changes
  // nothing. It refills every list, not just the one that was opened.
  combo_dropdown_hook = [] { fill_line_product_lists(); };
  if (TComboBox* box = column->boxes[LINE_BOX_PRODUCT])
    box->OnDropDown = [](TObject* sender) { front->ComboBox1DropDown(sender); };
}

int fill_line_product_lists() {
  const int lines = pall_line_count();
  for (int line = 0; line < lines; line++) {
    sLine_Column* column = line_column(line);
    if (column && column->boxes[LINE_BOX_PRODUCT]) fill_one_product_list(line, column->boxes[LINE_BOX_PRODUCT]);
  }
  return 0;
}

// Works in three steps: keep the state, redraw the button if there is a panel, then write the file
// if asked. An out-of-range state changes nothing at all.
int show_line_status_button(int line, int state, int save) {
  if (!valid_line(line) || state < 0 || state >= LINE_MODES) return 0;
  // The state is kept (and saved) also for a line without a panel: the
  // line's requests and its Selected.txt go by it.
  line_button_state[line] = state;
  if (sLine_Column* c = page_column(line)) {
    if (TAdvGlowButton* button = c->button_count > 0 ? c->buttons[0] : nullptr) {
      set_control_text(button, line_mode_text(state));
      // Colours are stored blue-green-red, so 0xffff is full red plus full green, which is yellow,
      // and 0x7fff has half the green, which is orange.
      set_button_colour(button, static_cast<TColor>(state == LINE_MODE_STOP ? 0xffff : 0x7fff));
      // Dark on the yellow and the orange: white read on neither.
      button->Font.Color = clBlack;
      button->Visible = !shadow_slave(line);
    }
  }
  // A plain redraw passes 0 here, so turning the button pages doesn't rewrite the file.
  if (!save) return 0;
  write_selected_names(products_selection() ? pall_line_dogs[line].product_name : pall_line_dogs[line].pattern_name, line,
                       state);
  return 0;
}

int show_line_function_buttons(int line, int first) {
  sLine_Column* c = page_column(line);
  if (c == nullptr) return 0;
  // Button i shows record first + i. With first = 4, the button at index 1 shows record 5.
  for (int i = 0; i < c->button_count; i++) {
    TAdvGlowButton* button = c->buttons[i];
    if (button == nullptr) {
      trace_number("No button", i);
      continue;
    }
    const int k = first + i;
    // In blue-green-red order 0xff0000 is blue, for the first page, and 0x8000 is a mid green, for
    // the later ones.
    set_button_colour(button, static_cast<TColor>(first != 0 ? 0x8000 : 0xff0000));
    button->Font.Color = clWhite;
    // Cleared before the tests below, so a button that ends up hidden doesn't keep the caption of
    // the page before.
    set_control_text(button, "");
    if (k < 0 || k >= pall_function_button_count) {
      button->Visible = false;
      continue;
    }
    const char* function = pall_function_buttons[k].function;
    // A row without a function still has a blank record in the table, which leaves a gap on the
    // panel instead of moving the later buttons up.
    if (function == nullptr || function[0] == 0) {
      trace_number("No Button", k);
      button->Visible = false;
      continue;
    }
    // The caption is the row's text; the language gives its translation.
    const char* caption = pall_function_buttons[k].caption ? pall_function_buttons[k].caption : function;
    const sLangText t = toto("BUTTON", caption);
    set_control_text(button, t.text && t.text[0] ? t.text : caption);
    button->Hint = String(t.hint ? t.hint : "");
    button->Visible = true;
  }
  // Must come after the loop, which has just given the first button an ordinary caption and
  // colour. The status overwrites both.
  if (first == 0) show_line_status_button(line, line_button_state[line], 0);
  return 0;
}

void show_line_info_text(int line, const char* text) {
  sLine_Column* c = page_column(line);
  // The first position is whatever kind the setup places there, so it is looked up each time. A
  // negative kind means no box is there, and nothing is written.
  const int kind = box_at_position(0);
  if (c == nullptr || kind < 0) return;
  // Both controls get the text, since refresh_line_display shows just one of them at a time.
  if (c->boxes[kind]) c->boxes[kind]->SetText(String(text ? text : ""));
  if (c->box_labels[kind]) c->box_labels[kind]->Caption = String(text ? text : "");
}

double line_productivity_value(int line, const char* function) {
  if (pall_work == nullptr || !valid_line(line) || function == nullptr) return 0;
  // Names are compared exactly, case and spelling included, so a meter row in the setup must use
  // these very texts or it reads 0.
  if (strcmp(function, "Products Per Minute") == 0) return stage_stats[line][STAT_BOXES_PER_MIN];
  if (strcmp(function, "Palletes_Per_Hour") == 0) return stage_stats[line][STAT_PALLETS_PER_HOUR];
  if (strcmp(function, "Theoretical_Productivity") == 0) return stage_stats[line][STAT_THEORETICAL];
  if (strcmp(function, "Palets") == 0) return pall_work->lines[line].pallets_done;
  if (strcmp(function, "Units") == 0) return pall_work->lines[line].units_done;
  // What the robot counts as it places: the boxes on the pallet it builds,
  // the layers it finished on it and the pallet's number.
  if (strcmp(function, "Boxs_On_Line") == 0) return pall_work->lines[line].boxes_on_line;
  if (strcmp(function, "Layers_Done") == 0) return pall_work->lines[line].layers_done;
  if (strcmp(function, "Pallet") == 0) return pall_work->lines[line].pallet_count;
  return 0;
}

bool line_meter_counts(const char* function) {
  if (function == nullptr) return false;
  // Must stay in step with the counters read from pall_work in line_productivity_value. The three
  // rates are left out because they can have fractions.
  for (const char* count : {"Palets", "Units", "Boxs_On_Line", "Layers_Done", "Pallet"})
    if (strcmp(function, count) == 0) return true;
  return false;
}

int refresh_line_display(int line, int choices_shown) {
  sLine_Column* c = page_column(line);
  if (c == nullptr) return 0;
  const bool slave = shadow_slave(line);
  const char* external = app_text("External_Selection:");
  // While an external program makes the selection the operator's boxes stay hidden, whatever the
  // caller asked for.
  if (external[0] && external_program_active) choices_shown = 0;
  for (int b = 0; b < LINE_BOXES; b++) {
    TComboBox* box = c->boxes[b];
    TPanel* label = c->box_labels[b];
    if (box == nullptr || label == nullptr) continue;
    // The label takes over the text before the box is hidden, so the current choice can still be
    // read.
    label->Caption = box->Text();
    if (slave) {
      box->Visible = false;
      label->Visible = false;
      continue;
    }
    box->Visible = choices_shown != 0;
    label->Visible = !box->Visible;
  }
  const int rows = graphics_rows(GRAPHICS_FIELD_METERS);
  for (int r = 0; r < rows && r < c->meter_count; r++) {
    TMeter* meter = c->meters[r];
    if (meter == nullptr) continue;
    const char* function = bline_cell(graphics_row(GRAPHICS_FIELD_METERS, r), BUTTON_COL_FUNCTION);
    const sLangText t = toto("Pall", function);
    const String unit(t.text ? t.text : "");
    const double value = line_productivity_value(line, function);
    // Drawn again only when it shows something new.
    const bool changed = value != meter->Value || !(unit == meter->UnitLabel);
    meter->UnitLabel = unit;
    meter->Hint = String(t.hint ? t.hint : "");
    meter->Value = value;
    if (meter->Value <= meter->MaxValue) {
      if (changed) meter->Invalidate();
      continue;
    }
    // The value left the scale: every meter of the row on this page doubles.
    for (int other = 0; other < MAX_PALL_LINES; other++) {
      sLine_Column* o = page_column(other);
      if (o == nullptr || o->screen != c->screen || r >= o->meter_count || o->meters[r] == nullptr) continue;
      TMeter* m = o->meters[r];
      // One doubling per refresh: at a maximum of 100 a value of 250 gives 200 with limits 20 and
      // 180, and the next refresh gives 400 with limits 40 and 360.
      m->MaxValue = m->MaxValue * 2;
      m->LowLimit = 0.1 * m->MaxValue;
      m->HighLimit = 0.9 * m->MaxValue;
      m->Invalidate();
    }
  }
  return 0;
}

void hide_line_choices(int area, int line) {
  if (area < 0 || area >= PALL_AREAS || !valid_line(line) || !shadow_slave(line)) return;
  sLine_Column* c = page_column(line);
  // The line must also belong to the area named by the caller, otherwise its panel is left alone.
  if (c == nullptr || line_area[line] != area) return;
  for (int b = 0; b < LINE_BOXES; b++)
    if (c->boxes[b] && c->box_labels[b]) {
      // Box and label both go, unlike in refresh_line_display for an ordinary line, where the
      // label takes the box's place.
      c->boxes[b]->Visible = false;
      c->box_labels[b]->Visible = false;
    }
}
