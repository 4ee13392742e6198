// Correction tables: each line of a table file gives, for each of two
// named things ("TIP" and "BTNK"), a key and a correction; the measurement
// program adds the correction of the entry nearest to a query to a find's
// result. The window shows a table as a list and as a surface.
#pragma once

#include <cstdint>

#include "platform/vcl/plot3d.h"
#include "platform/vcl/vcl.h"
#include "shared/ring_buffer.h"
#include "shared/store_item.h"

struct fudge_entry {
  int32_t in_use_0;  // non-zero: key_0 counts in the distance
  double key_0;
  int32_t spare_0;
  double correction_0;
  int32_t in_use_1;
  double key_1;
  int32_t spare_1;
  double correction_1;
  double distance;  // of the last nearest-entry search
};

constexpr int FUDGE_ENTRIES = 100;
constexpr int FUDGE_THING_NAME = 80;
// The largest surface the window draws, per axis.
constexpr int FUDGE_SURFACE_LIMIT = 1000;

// The table loaded last, oldest line first ("tx_Reference").
extern S0buffer fudge_entries;
// The names of the things ("tx_Xlist"): "TIP", "BTNK".
extern S0buffer fudge_things;

long Fudge_Tables_Gui_FN(const char* text, long code, sUser* item);
// Loads "<Calibration folder>/<name>.DAT"; a missing file gives an empty
// table. Each line sets the in-use flag of each key it holds.
void load_fudge_table(const char* name);
// Appends a copy; a full table takes nothing.
void add_fudge_entry(const fudge_entry* entry);
// The entry nearest to the query's keys (the oldest of equals), or null.
fudge_entry* nearest_fudge_entry(const fudge_entry* query);
// Empties the things and adds "TIP" and "BTNK"; the last append's result.
// Also known as `build_fudge_things`.
int make_fudge_things();
int init_fudge_things();
// The name of thing n, or null.
// Also known as `nth_fudge_thing`.
const char* fudge_thing_name(int n);
// The index of the thing of that name ignoring case, or -1.
int find_fudge_thing(const char* name);
void show_fudge_table(sUser* item);

class Tform_fudge : public TForm {
 public:
  explicit Tform_fudge(TComponent* AOwner);
  TPanel* pan_top;
  TPlot3D* Plot3D1;
  TPanel* pan_table;
  TAdvStringGrid* log_grid;
  TPanel* pan_buts;
  TButton *but_apply, *but_cancel, *but_ok;
};
extern Tform_fudge* form_fudge;

// Gives the correction-table group its field and button.
void register_fudge_group();
