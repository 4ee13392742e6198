#include "app/pallet_design/production_stats.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "app/pallet_design/history_tab.h"
#include "app/shell/basics.h"
#include "app/shell/dialogs.h"
#include "app/shell/message_boxes.h"
#include "app/shell/message_line.h"
#include "app/shell/trace_format.h"
#include "app/store/store_groups.h"
#include "shared/file_tests.h"
#include "shared/folders.h"
#include "shared/lang_text.h"
#include "shared/report_text.h"
#include "shared/text_utils.h"

int stats_mode = 0;
double stats_start = 0, stats_end = 0, stats_length = 0, stats_step = 0;
int stats_subdivide = 0;
S0buffer report_keys = heap_buffer("report_keys", sizeof(sReport_Key), MAX_REPORT_KEYS);

namespace {

constexpr double ONE_MS = 1.0 / 86400000.0;
constexpr TColor CHART_GREY = 8421504;
// Beside and in the working folder.
const char* reports_folder() {
  static char folder[TEXT_SIZE];
  format_text(folder, TEXT_SIZE, "%s/../reports", WORKING_DIRECTORY);
  return folder;
}

bool graph_prepared = false;
// The report being written by the table routine.
FILE* report_file = nullptr;

sLangText band_captions[2] = {{"bnd_tree", "bnd_tree"}, {"bnd_nums", "bnd_nums"}};
sLangText column_captions[4] = {
    {"LIST", "LIST"}, {"Total Boxs", "Total Boxs"}, {"total Pallets", "total Pallets"}, {"RATE", "RATE"}};

const char* caption(const sLangText& t) { return t.text ? t.text : t.tag; }

double month_start(double x) {
  sDate_Words w = decode_date_time(x);
  w.day = 1;
  w.hour = w.minute = w.second = w.millisecond = 0;
  return encode_date_time(w);
}

double next_month_start(double x) {
  sDate_Words w = decode_date_time(x);
  w.day = 1;
  w.hour = w.minute = w.second = w.millisecond = 0;
  if (++w.month > 12) {
    w.month = 1;
    w.year++;
  }
  return encode_date_time(w);
}

// Texts are held in UTF-8, the system code page here. A text goes into a
// report as it was written: escaped in an HTML report, one quoted field of
// the row in a CSV report, so that no name adds markup or columns.
const char* converted(const char* text, int conversion) {
  static std::string out;
  if (conversion == REPORT_HTML_TEXT) out = html_text(text);
  else if (conversion == REPORT_CSV_FIELD) out = csv_field(text, REPORT_CSV_SEPARATOR);
  else out = text ? text : "";
  return out.c_str();
}

int conversion_of(int kind) {
  return kind == STATS_HTML ? REPORT_HTML_TEXT : kind == STATS_CSV ? REPORT_CSV_FIELD : 0;
}

void tell_operator(const char* what, const char* path) {
  static char text[TEXT_SIZE];
  // What happened reads in the language; the folder as it is.
  const sLangText said = toto(MSG_LINE_GROUP, what);
  const bool known = is_text_known(MSG_LINE_GROUP, what) && said.text && said.text[0];
  format_text(text, TEXT_SIZE, "%s %s", known ? said.text : what, path);
  trace_text(text);
  flash_message(text);
}

int write_report(const char* name, const char* extension, int kind) {
  char path[TEXT_SIZE];
  format_text(path, TEXT_SIZE, "%s/%s/%s.%s", reports_folder(), name, name, extension);
  FILE* f = std::fopen(path, "w");
  if (!f) {
    tell_operator("Report NOT saved:", path);
    return -1;
  }
  trace_pair("Opened ", path);
  set_report_key("$Title", name, conversion_of(kind));
  emit_snippet("doch_statistics_start", f, kind);
  report_file = f;
  fill_stats_table(stats_start, stats_end, kind);
  report_file = nullptr;
  const bool failed = std::ferror(f) != 0;
  if (std::fclose(f) != 0 || failed) {
    tell_operator("Report NOT saved:", path);
    return -1;
  }
  return 0;
}

void prepare_tree(TcxTreeList* tree) {
  tree->Visible = false;
  tree->Clear();
  while (tree->BandCount() < 2) tree->CreateBand();
  for (int b = 0; b < 2; b++) {
    TcxTreeListBand* band = tree->Bands(b);
    band->Caption = caption(band_captions[b]);
    band->Alignment = taCenter;
    band->Visible = true;
  }
  tree->ShowBands = true;
  if (tree->ColumnCount() != 4) tree->SetColumnCount(4);
  for (int c = 0; c < 4; c++) {
    TcxTreeListColumn* column = tree->Columns(c);
    column->Caption = caption(column_captions[c]);
    if (c == 0) {
      column->Width = 400;
      column->BandIndex = 0;
      continue;
    }
    column->Width = 100;
    column->Alignment = taCenter;
    column->EndEllipsis = false;
    column->BandIndex = 1;
  }
  tree->GridLines = true;
}

}  // namespace

void stats_time_now(int mode) { set_stats_window_start(date_time_now(), mode); }

void set_stats_window_start(double x, int mode) {
  stats_mode = mode;
  const double day = std::floor(x);
  switch (mode) {
    case 0: stats_start = x - 1.0 / 24; break;
    case 1: stats_start = day; break;
    case 2: {
      const long d = static_cast<long>(day);
      stats_start = static_cast<double>(d - (((d - 1) % 7) + 7) % 7);
      break;
    }
    case 3: stats_start = month_start(x); break;
    default: break;
  }
}

double stats_window_end(double start, int mode) {
  switch (mode) {
    case 0: return start + 1.0 / 24;
    case 1: return std::floor(start) + 1 - ONE_MS;
    case 2: return start + 7 - 1.0 / 86400;
    case 3: return next_month_start(start) - ONE_MS;
    default: return start;
  }
}

void show_production_stats() {
  stats_end = stats_window_end(stats_start, stats_mode);
  stats_length = stats_end - stats_start;
  stats_step = stats_length;
  if (stats_subdivide == 1) stats_step = stats_length / (stats_mode == 2 ? 7 : stats_mode == 3 ? 4 : 3);
  char text[TEXT_SIZE];
  format_stats_window_text(text, stats_start, stats_end);
  if (TLabel* label = history_window_label()) label->Caption = text;
  if (TRChart* chart = history_chart()) draw_stats_graph(chart, stats_start, stats_end);
  fill_stats_table(stats_start, stats_end, STATS_SCREEN);
}

void format_stats_window_text(char* text, double from, double to) {
  const sDate_Words a = decode_date_time(from), b = decode_date_time(to);
  if (std::floor(from) == std::floor(to))
    format_text(text, TEXT_SIZE, "%02d/%02d/%02d - %02d:%02d  <>  %02d:%02d", a.day, a.month, a.year,
                a.hour, a.minute, b.hour, b.minute);
  else
    format_text(text, TEXT_SIZE, "%02d/%02d/%02d - %02d:%02d  <-> %02d/%02d/%02d - %02d:%02d", a.day,
                a.month, a.year, a.hour, a.minute, b.day, b.month, b.year, b.hour, b.minute);
}

void draw_stats_graph(TRChart* chart, double start, double end) {
  if (!chart) return;
  chart->Visible = false;
  chart->AutoRedraw = false;
  if (!graph_prepared) {
    graph_prepared = true;
    chart->Scale1X.DateTimeLabels = true;
    chart->Scale1Y.DecPlaces = 0;
    chart->WindCol = clWhite;
    chart->BRim = 40;
    chart->TRim = 30;
    chart->LRim = 30;
    chart->RRim = 30;
    chart->ChartCol = CHART_GREY;
  }
  chart->ClearGraf();
  chart->Scale1X.RangeLow = stats_start;
  chart->Scale1X.RangeHigh = stats_start + stats_length;
  chart->Scale1Y.RangeLow = 0;
  chart->Scale1Y.RangeHigh = 10;
  read_production_windows(start, end, stats_step, draw_stats_window_bars,
                          reinterpret_cast<intptr_t>(chart));
  chart->AutoRedraw = true;
  chart->ShowGraf();
  chart->Visible = true;
}

// The bar of a record whose product has no colour of its own: light colours
// that stand out on the chart's grey, one for each record of the window.
constexpr TColor UNCOLOURED_BARS[] = {static_cast<TColor>(0x00FFFF), static_cast<TColor>(0xFFFF00),
                                      static_cast<TColor>(0x90EE90), static_cast<TColor>(0xFFDCDC)};

void draw_stats_window_bars(double t, double step, intptr_t user) {
  auto* chart = reinterpret_cast<TRChart*>(user);
  tracef("%s =[%8.2f ,%8.2f]", "graph sp", t, step);
  const int n = std::max(1, num_in_buffer(&stats_records));
  const double w = step / n;
  for (int i = 0; i < num_in_buffer(&stats_records); i++) {
    auto* r = static_cast<sProd_Record*>(position_in_buffer(&stats_records, i));
    const double x = t + i * w;
    const int colour = record_colour(r);
    trace_pair("Product", r->name);
    trace_number("Color", colour);
    if (r->units != 0) {
      if (chart->Scale1Y.RangeHigh < r->units) chart->Scale1Y.RangeHigh = r->units;
      chart->FillCol = colour != 0 ? static_cast<TColor>(colour)
                                   : UNCOLOURED_BARS[i % (sizeof UNCOLOURED_BARS / sizeof UNCOLOURED_BARS[0])];
      chart->Rectangle(x, 0, x + w, r->units);
      tracef("%s =[%8.5f ,%8.5f]", "One Bar", x, w);
    }
    // The names are black: they stand on the grey or on a bar.
    chart->DataCol = clBlack;
    chart->TextSize = 11;
    chart->Text(x + w / 2, chart->Scale1Y.RangeHigh / 2, r->name);
  }
}

void fill_stats_table(double start, double end, int kind) {
  toto_list("REC", band_captions, 2);
  toto_list("REC", column_captions, 4);
  TcxTreeList* tree = kind == STATS_SCREEN ? history_tree() : nullptr;
  if (kind == STATS_SCREEN) {
    if (!tree) return;
    prepare_tree(tree);
  } else {
    for (int c = 0; c < 4; c++) {
      char key[8];
      format_text(key, sizeof key, "$CH-%d", c + 1);
      set_report_key(key, caption(column_captions[c]), conversion_of(kind));
    }
    emit_snippet("doch_statistics_table_columns_titles", report_file, kind);
  }
  read_production_windows(start, end, stats_step, emit_stats_window_rows, kind);
  if (tree) {
    tree->FullExpand();
    tree->Visible = true;
  }
}

void emit_stats_window_rows(double t, double step, intptr_t user) {
  const int kind = static_cast<int>(user);
  const int conversion = conversion_of(kind);
  char text[TEXT_SIZE];
  format_stats_window_text(text, t, t + step);
  TcxTreeList* tree = kind == STATS_SCREEN ? history_tree() : nullptr;
  int window_node = -1;
  if (kind == STATS_SCREEN) {
    if (!tree) return;
    window_node = tree->AddNode(-1, text);
    if (window_node < 0) return;
  } else {
    clear_row_cell_keys();
    set_row_cell_key(0, text, conversion);
    emit_snippet("doch_statistics_table_data_row", report_file, kind);
  }
  for (int i = 0; i < num_in_buffer(&stats_records); i++) {
    auto* r = static_cast<sProd_Record*>(position_in_buffer(&stats_records, i));
    if (kind == STATS_SCREEN) {
      const int node = tree->AddNode(window_node, r->name);
      char number[16];
      format_text(number, sizeof number, "%d", r->units);
      tree->SetNodeText(node, 1, number);
      format_text(number, sizeof number, "%d", r->pallets);
      tree->SetNodeText(node, 2, number);
      if (r->rate != 0) tree->SetNodeText(node, 3, format_rate_per_minute(r->rate));
      continue;
    }
    clear_row_cell_keys();
    set_row_cell_key(0, r->name, conversion);
    set_row_cell_number(1, r->units, conversion);
    set_row_cell_number(2, r->pallets, conversion);
    if (r->rate != 0) set_row_cell_key(3, format_rate_per_minute(r->rate), conversion);
    emit_snippet("doch_statistics_table_data_row", report_file, kind);
  }
}

int record_colour(const sProd_Record* record) {
  sAny_Group* group = store_group(GRP_PALLETTE);
  if (!group || !record) return 0;
  const int n = num_in_buffer(&group->items);
  for (int i = 0; i < n; i++) {
    auto* item = static_cast<sUser*>(position_in_buffer(&group->items, i));
    if (!item || !strings_compare(item->Name, record->name)) continue;
    const char* colour = get_item_field_value(item, "display_color:", 0);
    return colour ? atol_text(colour) : 0;
  }
  return 0;
}

const char* format_rate_per_minute(double rate) {
  static char text[32];
  format_text(text, sizeof text, "%5.2f", rate / 1440);
  return text;
}

bool plain_report_name(const char* name) {
  if (!name || !name[0] || !std::strcmp(name, ".") || !std::strcmp(name, "..")) return false;
  for (const char* p = name; *p; p++)
    if (*p == '/' || *p == '\\' || static_cast<unsigned char>(*p) < 0x20) return false;
  return true;
}

int save_stats_report() {
  char name[TEXT_SIZE] = "";
  if (ask_text("Name", nullptr, "", name, TEXT_SIZE, 0) == 0) return -1;
  rtrail(name);
  if (!plain_report_name(name)) {
    tell_operator("Report name refused:", name);
    return -2;
  }
  if (!dir_exist_qn(reports_folder())) {
    trace_pair("Making Dir", reports_folder());
    mkdir(reports_folder(), 0777);
  }
  char folder[TEXT_SIZE];
  format_text(folder, TEXT_SIZE, "%s/%s", reports_folder(), name);
  if (mkdir(folder, 0777) != 0) {
    tell_operator(errno == EEXIST ? "Report exists already, NOT saved:" : "Report folder NOT made:",
                  folder);
    return -3;
  }
  const int html = write_stats_html(name);
  const int csv = write_stats_csv(name);
  // Each failure has told the operator already; a save says where it went.
  if (html == 0 && csv == 0) tell_operator("Report saved in", folder);
  return csv != 0 ? csv : html;
}

int write_stats_html(const char* name) { return write_report(name, "HTML", STATS_HTML); }

int write_stats_csv(const char* name) { return write_report(name, "CSV", STATS_CSV); }

void set_report_key(const char* key, const char* value, int conversion) {
  if (!key) return;
  if (!report_keys.data) quick_allocate_buffer(&report_keys);
  sReport_Key* held = nullptr;
  for (int i = 0; i < num_in_buffer(&report_keys) && !held; i++) {
    auto* k = static_cast<sReport_Key*>(position_in_buffer(&report_keys, i));
    if (!std::strcmp(k->key, key)) held = k;
  }
  if (held) {
    str_set(held->value, converted(value, conversion), sizeof held->value);
    return;
  }
  sReport_Key k{};
  str_set(k.key, key, sizeof k.key);
  str_set(k.value, converted(value, conversion), sizeof k.value);
  add_to_buffer(&report_keys, &k);  // a 21st key is dropped
}

void set_row_cell_key(int column, const char* text, int conversion) {
  if (column < 0 || column > 3) return;
  char key[8];
  format_text(key, sizeof key, "$TD-%d", column + 1);
  set_report_key(key, text, conversion);
}

void set_row_cell_number(int column, int value, int conversion) {
  char text[16];
  format_text(text, sizeof text, "%d", value);
  set_row_cell_key(column, text, conversion);
}

void clear_row_cell_keys() {
  for (int c = 0; c < 4; c++) set_row_cell_key(c, "", 0);
}

void substitute_report_keys(const char* in, char* out) {
  // One pass over the snippet's line: a value put in is never searched for
  // keys again, so a name such as "$TD-2" stays that name. Where keys share
  // a beginning the longest one is taken.
  std::string done;
  for (const char* p = in ? in : ""; *p;) {
    const sReport_Key* found = nullptr;
    size_t found_length = 0;
    for (int i = 0; i < num_in_buffer(&report_keys); i++) {
      auto* k = static_cast<const sReport_Key*>(position_in_buffer(&report_keys, i));
      const size_t n = std::strlen(k->key);
      if (n > found_length && std::strncmp(p, k->key, n) == 0) {
        found = k;
        found_length = n;
      }
    }
    if (found) {
      done += found->value;
      p += found_length;
    } else {
      done += *p++;
    }
  }
  str_set(out, done.c_str(), TEXT_SIZE);
}

void emit_snippet(const char* name, FILE* file, int kind) {
  if (!file || !name) return;
  char path[TEXT_SIZE], found[TEXT_SIZE];
  format_text(path, TEXT_SIZE, "%s/SNIPPETS/%s.%s", WORKING_DIRECTORY, name, kind == STATS_HTML ? "HTML" : "CSV");
  existing_path(path, found, TEXT_SIZE);
  FILE* snippet = std::fopen(found, "r");
  if (!snippet) return;
  char line[TEXT_SIZE], out[TEXT_SIZE];
  while (std::fgets(line, TEXT_SIZE, snippet)) {
    substitute_report_keys(line, out);
    std::fputs(out, file);
  }
  std::fclose(snippet);
}
