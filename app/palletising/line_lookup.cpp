/*
 * Matches palletising lines to source segments by comparing titles, then uses the match to find a
 * feeding conveyor or accept an operator's choice. Nothing is cached: title lookups rescan the
 * line items and source_segments, so a changed title counts from the next call. The application's
 * options and the diversion decide whether titles are compared or the source number simply serves
 * as the line number. The cell-map click and the user-level handler work on the front page
 * instead, both taking the first area tab from now_tabs.
 */
#include "app/palletising/line_lookup.h"

#include <cmath>
#include <cstring>

#include "app/cell/app_setup.h"
#include "app/cell/cell_layout.h"
#include "app/pallet_design/pallet_pattern.h"
#include "app/pallet_design/products.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/line_services.h"
#include "app/palletising/line_switching.h"
#include "app/palletising/motoman_job.h"
#include "app/palletising/pall_work.h"
#include "app/screens/screens.h"
#include "app/shell/basics.h"
#include "app/shell/front.h"
#include "app/shell/message_line.h"
#include "app/store/operator_change.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/ring_buffer.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"

namespace {

bool app_option(const char* key) {
  const char* v = get_item_field_value(&pall_app_item, key, 0);
  return v && is_switch_on(v);
}

bool ask_source_conveyor() { return app_option("Ask_Source_Conveyor:"); }
bool puz_mode() { return app_option("Puz_Mode:"); }
// No switch field is read: the diversion counts as on once its item carries a name.
bool diversion_on() { return pall_switch_item.Name[0] != 0; }

const char* line_segment_title(sUser* line) {
  const char* t = get_item_field_value(line, "input_segment_title:", 0);
  return t ? t : "";
}

// The segment table holds one entry per line index.
const char* segment_title(int s) { return s >= 0 && s < MAX_PALL_LINES ? source_segments[s].title : ""; }

}  // namespace

// Null counts as empty, so a missing title equals an empty one. Empty strings are settled here and
// do not reach strings_compare.
bool segment_titles_equal(const char* a, const char* b) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  if (a[0] != b[0]) return false;
  return a[0] == 0 || strings_compare(a, b) != 0;
}

int find_line_segment(int line) {
  sUser* item = get_pall_line(line);
  if (item == nullptr) return -1;
  const char* title = line_segment_title(item);
  const int lines = pall_line_count();
  for (int i = 0; i < lines; i++)
    if (segment_titles_equal(segment_title(i), title)) return i;
  return -2;
}

int pall_line_to_source(int line) {
  if (!ask_source_conveyor()) return line;
  return find_line_segment(line);
}

// Inverts find_line_segment by running it for each line, so duplicate titles matter: if segments 0
// and 2 are both "A", a line titled "A" resolves to 0 and asking for segment 2 gives -2.
int find_segment_line(int segment) {
  const int lines = pall_line_count();
  for (int n = 0; n < lines; n++)
    if (find_line_segment(n) == segment) return n;
  return -2;
}

int source_to_pall_line(int segment) {
  if (puz_mode()) return find_segment_line(segment);
  if (!ask_source_conveyor() && !diversion_on()) return segment;
  // segment_title gives "" outside the table, which would match a line without a title, so such a
  // number has to stop here.
  if (segment < 0 || segment >= MAX_PALL_LINES) return -2;
  const int lines = pall_line_count();
  for (int n = 0; n < lines; n++) {
    sUser* item = get_pall_line(n);
    if (item && segment_titles_equal(line_segment_title(item), segment_title(segment))) return n;
  }
  return -2;
}

int source_line_slot(int segment) {
  const int line = source_to_pall_line(segment);
  // Without title matching the segment number comes back unchecked, so the upper bound is tested
  // here too before it indexes line_robot_slot.
  if (line < 0 || line >= MAX_PALL_LINES) return -1;
  get_line_robot(line);
  return line_robot_slot[line];
}

sUser* get_line_source_conveyor(int source) {
  int c = source;
  if (ask_source_conveyor() && !puz_mode()) c = source_to_pall_line(source);
  // The diversion recognises the line from the source itself.
  if (diversion_on()) c = recognised_source_line(source, 2);
  trace_number("nsrc", c);
  if (c < 0) return nullptr;
  sUser* cycle = get_line_box_cycle(c);
  if (cycle == nullptr) return nullptr;
  trace_label("uz_box_cycle");
  const char* conveyor = get_item_field_value(cycle, "ConvSrc:", 0);
  return conveyor ? get_item_by_name(GRP_CONVEYORS, conveyor) : nullptr;
}

int check_line_source(int line) {
  sLine_Column* column = line_column(line);
  if (column == nullptr) return 0;
  if (!ask_source_conveyor()) return 0;
  // Stays empty when the column has no source box; an empty choice is then known only if some line
  // has no title either.
  char text[900] = "";
  if (TComboBox* box = column->boxes[LINE_BOX_SOURCE]) str_set(text, box->Text().utf8().c_str(), sizeof text);
  trace_pair("T Src", text);
  const int lines = pall_line_count();
  bool known = false;
  for (int n = 0; n < lines && !known; n++) {
    sUser* item = get_pall_line(n);
    known = item && segment_titles_equal(line_segment_title(item), text);
  }
  if (!known) {
    flash_message("Unknown Source Conveyor");
    return -1;
  }
  for (int i = 0; i < lines; i++) {
    // The line's own index is skipped, so its own entry cannot block it.
    if (i == line) continue;
    if (source_segments[i].line_mode == 1 && segment_titles_equal(source_segments[i].title, text)) {
      trace_number("Used Buy", i);
      trace_number("Other Stat", source_segments[i].line_mode);
      flash_message("Source conveyor already in use");
      return -1;
    }
  }
  return 0;
}

int cell_map_click(sGraph_Event* event) {
  if (event == nullptr || front == nullptr || front->Atabs == nullptr) return 0;
  // The palletising areas are the first screens opened, in area order.
  const int area = front->Atabs->ActivePageIndex - (now_tabs.count > 0 ? now_tabs.entries[0] : 0);
  if (event->event != 1) return 0;
  tracef("%s =%d =%d", "Clicked At", static_cast<int>(event->mouse_x), static_cast<int>(event->mouse_y));
  // The page in front may be no area's page.
  if (area < 0 || area >= front_screen_count || area >= LAYOUT_AREAS) return 0;
  const layout_element* best = nullptr;
  double best_distance = 0;
  const int elements = num_layout_elements(area);
  for (int i = 0; i < elements; i++) {
    const layout_element* e = nth_layout_element(area, i);
    if (e == nullptr) continue;
    const double dx = event->mouse_x - e->x, dy = event->mouse_y - e->y;
    const double d = dx == 0 && dy == 0 ? 0 : std::sqrt(dx * dx + dy * dy);
    tracef("%s =%f", "Distance", d);
    // The nearest element within its own radius wins. With radii of 10, distances 8 then 5 select
    // the second; on equal distances the earlier one stays, and a click exactly on the radius
    // misses.
    if (d < e->pick_radius && (best == nullptr || d < best_distance)) {
      best = e;
      best_distance = d;
      tracef("%s =%d =%d", "Clicked Object", e->kind, e->number);
    }
  }
  const sFront_Screen& f = front_screens[area];
  if (best == nullptr || f.process_tabs == nullptr) return 0;
  int tab = -1;
  switch (best->kind) {
    case LAYOUT_ROBOT:
      tab = f.first_robot_tab + best->number;
      break;
    case LAYOUT_CAMERA:
      tab = f.first_camera_tab + best->number;
      break;
    case LAYOUT_CONVEYOR: {
      s1P* conveyors = item_slot(&Plint_Setup_Application, APPLICATION_FIELD_CONVEYORS);
      const int rows = conveyors ? table_row_count(conveyors) : 0;
      if (best->number >= 0 && best->number < rows) tab = f.first_line_tab + best->number;
      break;
    }
    case LAYOUT_PALL_LINE:
      tab = f.first_line_tab + best->number;
      break;
    default:
      break;
  }
  // Kinds without a tab leave -1, and numbers beyond the existing pages are ignored.
  if (tab >= 0 && tab < f.process_tabs->PageCount()) f.process_tabs->ActivePageIndex = tab;
  return 0;
}

void apply_pall_user_level() {
  if (front == nullptr) return;
  const int level = current_user_level();
  if (front->TB_Pulse) front->TB_Pulse->Visible = level >= 4;
  if (front->But_VidTime) front->But_VidTime->Visible = level >= 4;
  TPageControl* tabs = front->Atabs;
  if (tabs == nullptr) return;
  if (products_tab_index > 0 && products_tab_index < tabs->PageCount())
    tabs->Pages(products_tab_index)->TabVisible = level >= 1;
  const int first = now_tabs.count > 0 ? now_tabs.entries[0] : -1;
  // The first area page is shown at every level, so a low level cannot hide it.
  if (first >= 0 && first < tabs->PageCount()) tabs->Pages(first)->TabVisible = true;
}
