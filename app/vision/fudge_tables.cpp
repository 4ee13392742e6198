/*
 * Reads correction tables from text files, answers nearest-entry queries on them, and draws a
 * table as a list and as a surface. Pressing the edit button leads through the window function to
 * the load, which turns each line into an entry in the shared buffer; the list and the surface are
 * then filled from that buffer. The buffer holds one table at a time, so a query is answered from
 * whichever table was loaded last. A separate small buffer holds the names of the two things and
 * must be filled before a name or index is looked up.
 */
#include "app/vision/fudge_tables.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/shell/message_line.h"
#include "app/shell/trace_format.h"
#include "app/store/field_definitions.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/text_utils.h"

S0buffer fudge_entries = heap_buffer("tx_Reference", sizeof(fudge_entry), FUDGE_ENTRIES);
S0buffer fudge_things = heap_buffer("tx_Xlist", FUDGE_THING_NAME, 20);
Tform_fudge* form_fudge = nullptr;

namespace {

using namespace field_definitions;

constexpr int FUDGE_LINE = 900;  // a read takes at most 899 characters

sTitles Fudge_Tables_Fields[] = {text("Stages:", "Division into sub parts")};
sLangText Fudge_Tables_Buttons[] = {{"Edit:", "Edit", nullptr, nullptr, 0, {}}};

// A field holds a key when it has more than blanks.
bool holds_value(const char* field) {
  for (; *field; field++)
    if (*field != ' ' && *field != '\t' && *field != '\r' && *field != '\n') return true;
  return false;
}

// The fields come from the shared broke array, which get_broke fills, so they are taken out before
// another line is split. A blank key reads as 0 through atof just as a written 0 does; the in-use
// flags are what keep the two apart.
fudge_entry entry_of_line(const char* line) {
  get_broke(line);
  fudge_entry entry{};
  entry.key_0 = std::atof(broke[0][0]);
  entry.correction_0 = std::atof(broke[0][1]);
  entry.key_1 = std::atof(broke[1][0]);
  entry.correction_1 = std::atof(broke[1][1]);
  entry.in_use_0 = holds_value(broke[0][0]) ? 1 : 0;
  entry.in_use_1 = holds_value(broke[1][0]) ? 1 : 0;
  return entry;
}

// Six significant digits at most: 12.5 shows as "12.5", 1234567 as "1.23457e+06". Only the shown
// text is rounded, the entry keeps its value.
String general_number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return String(text);
}

// The surface size along one key: at least 100, the truncated largest key,
// at most the window's limit.
int surface_size(double largest, const char* axis) {
  double size = std::trunc(largest);
  // Written as a negated test so that a key that is no number also gives 100. Truncation comes
  // first: 250.9 gives 250, and 1000.5 gives 1000 without the message.
  if (!(size > 100)) return 100;
  if (size > FUDGE_SURFACE_LIMIT) {
    char text[200];
    format_text(text, sizeof text, "Correction table: %s keys up to %.0f, surface cut at %d",
                axis, size, FUDGE_SURFACE_LIMIT);
    tracef("%s", text);
    flash_message(text);
    return FUDGE_SURFACE_LIMIT;
  }
  return static_cast<int>(size);
}

}  // namespace

// Acts on button events only and returns 0 in every case. The text compared here has to stay the
// same as the first field in Fudge_Tables_Buttons.
long Fudge_Tables_Gui_FN(const char* text, long code, sUser* item) {
  if (code != GUI_BUTTON) return 0;
  tracef("%s %s", "BuTT", text ? text : "");
  if (text != nullptr && strings_compare(text, "Edit:")) show_fudge_table(item);
  return 0;
}

void add_fudge_entry(const fudge_entry* entry) {
  if (entry == nullptr) return;
  if (fudge_entries.data == nullptr && allocate_buffer(&fudge_entries) != 0) return;
  // A full table keeps its earliest lines and drops the later ones.
  if (num_in_buffer(&fudge_entries) >= fudge_entries.capacity) return;
  add_to_buffer(&fudge_entries, entry);
}

void load_fudge_table(const char* name) {
  char path[ITEM_TEXT_SIZE];
  make_group_file_name(path, GRP_CALIBRATION, name ? name : "", "DAT");
  tracef("%s %s", "Load ", path);
  // The old entries go before the path and the file are checked, so a failed load cannot leave the
  // previous table answering queries.
  if (fudge_entries.data == nullptr)
    allocate_buffer(&fudge_entries);
  else
    quick_allocate_buffer(&fudge_entries);
  if (path[0] == 0) return;
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) return;
  char line[FUDGE_LINE];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    fudge_entry entry = entry_of_line(line);
    add_fudge_entry(&entry);
  }
  std::fclose(file);
}

// The distance is the sum of the absolute key differences: keys 10 and 50 against a query of 12
// and 47 give 2 + 3 = 5. A key not in use adds nothing, so its entry fits any value of that key;
// the query's own flags are not looked at. The result points into the table, so use it before the
// next load.
fudge_entry* nearest_fudge_entry(const fudge_entry* query) {
  if (query == nullptr) return nullptr;
  fudge_entry* nearest = nullptr;
  const int count = num_in_buffer(&fudge_entries);
  for (int i = 0; i < count; i++) {
    auto* entry = static_cast<fudge_entry*>(position_in_buffer(&fudge_entries, i));
    double distance = 0;
    if (entry->in_use_0) distance += std::fabs(entry->key_0 - query->key_0);
    if (entry->in_use_1) distance += std::fabs(entry->key_1 - query->key_1);
    entry->distance = distance;
    // The strict comparison keeps the earlier entry on a tie: with keys 10 and 20, a query of 15
    // is 5 from both and gets the first.
    if (nearest == nullptr || distance < nearest->distance) nearest = entry;
  }
  return nearest;
}

int make_fudge_things() {
  if (fudge_things.data == nullptr)
    allocate_buffer(&fudge_things);
  else
    quick_allocate_buffer(&fudge_things);
  int added = 0;
  // The order fixes the indices: "TIP" is 0 and "BTNK" is 1.
  for (const char* name : {"TIP", "BTNK"}) {
    char record[FUDGE_THING_NAME] = {};
    str_set(record, name, FUDGE_THING_NAME);
    added = add_to_buffer(&fudge_things, record);
  }
  return added;
}

int init_fudge_things() { return make_fudge_things(); }

const char* fudge_thing_name(int n) {
  if (n < 0 || n >= num_in_buffer(&fudge_things)) return nullptr;
  return static_cast<const char*>(position_in_buffer(&fudge_things, n));
}

int find_fudge_thing(const char* name) {
  if (name == nullptr) return -1;
  for (int i = 0; i < num_in_buffer(&fudge_things); i++)
    if (strcasecmp(fudge_thing_name(i), name) == 0) return i;
  return -1;
}

Tform_fudge::Tform_fudge(TComponent* AOwner) : TForm(AOwner) {
  // Set here because show_fudge_table discards the result of new and reads this pointer instead.
  form_fudge = this;
  Name = "form_fudge";
  SetBounds(0, 0, 905, 575);
  Font.Name = String("Tahoma");
  pan_top = make_control<TPanel>(this, this, "pan_top");
  pan_top->Height = 400;
  pan_top->Align = alTop;
  Plot3D1 = make_control<TPlot3D>(this, pan_top, "Plot3D1");
  Plot3D1->Align = alClient;
  Plot3D1->ViewAngleX = 60;
  Plot3D1->ViewAngleZ = 15;
  pan_buts = make_control<TPanel>(this, this, "pan_buts");
  pan_buts->Height = 58;
  pan_buts->Align = alBottom;
  pan_table = make_control<TPanel>(this, this, "pan_table");
  pan_table->Align = alClient;
  log_grid = make_control<TAdvStringGrid>(this, pan_table, "log_grid");
  log_grid->Align = alClient;
  log_grid->ColCount = 4;
  log_grid->RowCount = 4;
  log_grid->Editing = true;
  // Starting labels only; show_fudge_table resizes the grid and blanks these cells before it lists
  // a table.
  log_grid->Cells[1][0] = String("--X--");
  log_grid->Cells[2][0] = String("--Y--");
  log_grid->Cells[0][1] = String("Origin");
  log_grid->Cells[0][2] = String("  +X");
  log_grid->Cells[0][3] = String("  +Y");
  but_apply = make_control<TButton>(this, pan_buts, "but_apply");
  but_apply->SetBounds(560, 14, 100, 30);
  but_apply->Caption = String("Apply");
  but_cancel = make_control<TButton>(this, pan_buts, "but_cancel");
  but_cancel->SetBounds(675, 14, 100, 30);
  but_cancel->Caption = String("Cancel");
  but_ok = make_control<TButton>(this, pan_buts, "but_ok");
  but_ok->SetBounds(790, 14, 100, 30);
  but_ok->Caption = String("OK");
  realign();
}

// The form is made on the first call and used again afterwards. A null item loads under an empty
// name.
void show_fudge_table(sUser* item) {
  if (form_fudge == nullptr) new Tform_fudge(Application);
  Tform_fudge* f = form_fudge;
  f->Show();
  load_fudge_table(item ? item->Name : "");
  const int count = num_in_buffer(&fudge_entries);
  TAdvStringGrid* grid = f->log_grid;
  grid->ColCount = 4;
  // One row more than there are entries: row 0 stays blank and entry i goes to row i + 1.
  grid->RowCount = count + 1;
  for (int c = 0; c < 4; c++) grid->ColWidths[c] = grid->Width / 4;
  for (int r = 0; r < count + 1; r++)
    for (int c = 0; c < 4; c++) grid->Cells[c][r] = String("");
  double largest_0 = 0, largest_1 = 0;
  for (int i = 0; i < count; i++) {
    auto* e = static_cast<fudge_entry*>(position_in_buffer(&fudge_entries, i));
    grid->Cells[0][i + 1] = general_number(e->key_0);
    grid->Cells[1][i + 1] = general_number(e->correction_0);
    grid->Cells[2][i + 1] = general_number(e->key_1);
    grid->Cells[3][i + 1] = general_number(e->correction_1);
    // The first entry sets the maximum, so a table of negative keys gives its real largest key
    // rather than 0.
    if (i == 0 || e->key_0 > largest_0) largest_0 = e->key_0;
    if (i == 0 || e->key_1 > largest_1) largest_1 = e->key_1;
  }
  const int x_size = surface_size(largest_0, "X");
  const int y_size = surface_size(largest_1, "Y");
  // When the grid size is refused, the list is already filled and only the surface is left out.
  if (!f->Plot3D1->SetGridSize(x_size, y_size)) return;
  fudge_entry query{};
  // Keys run from 1 while plot indices run from 0. Each point searches the whole table, so a 1000
  // by 1000 surface over 100 entries takes 100 million distance steps. An empty table gives a flat
  // 100 by 100 surface at height 0. The height is correction_0 alone; correction_1 appears only in
  // the list.
  for (int i = 1; i <= x_size; i++)
    for (int j = 1; j <= y_size; j++) {
      query.key_0 = i;
      query.key_1 = j;
      const fudge_entry* nearest = nearest_fudge_entry(&query);
      f->Plot3D1->SetHeight(i - 1, j - 1, nearest ? nearest->correction_0 : 0);
    }
  f->Plot3D1->ShowSurface();
}

void register_fudge_group() {
  give_group_fields(GRP_FUDGE_TABLES, Fudge_Tables_Fields);
  if (sAny_Group* group = store_group(GRP_FUDGE_TABLES)) {
    group->buttons = Fudge_Tables_Buttons;
    // Has to match the length of Fudge_Tables_Buttons.
    group->button_count = 1;
  }
}
