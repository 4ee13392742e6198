/*
 * Lays out the columns of the two tables of the Names group and answers the events of its editor.
 * Names_Gui_FN is the entry point: it receives a set of event bits, prepares the variable combo,
 * or finds an item's rows through item_table_rows and deals out consecutive bit positions to them.
 * The cLink functions stand apart and work on the flags and raw bytes of a single link.
 */
#include "shared/names.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shared/library_group.h"
#include "shared/text_utils.h"
#include "shared/variables.h"

sTitles Name_Cols[7] = {
    {"Name.", "Name.", "Name of Variable", nullptr, 0, 0, nullptr, 0},
    {"Wild.", "Wild.", "Wildcard (may be *)", nullptr, 0, 0, nullptr, 0},
    {"Units.", "Units.", "How many units of this variable", nullptr, TYPE_INTEGER, 0, nullptr, 0},
    {"Value.", "Value.", "Starting Value", nullptr, TYPE_REAL, 0, nullptr, 0},
    {"Bits.", "Bits.", "Max Bits which can be used", nullptr, TYPE_INTEGER, 0, nullptr, 0},
    {"Bit_Index.", "Bit_Index.", "Bit Index", nullptr, TYPE_INTEGER, 0, nullptr, 0},
    {"Options.", "Options.", "", nullptr, TYPE_LINK, 0, nullptr, 0},
};

sTitles Calculated_Var_Cols[6] = {
    {"Name.", "Name.", "", nullptr, 0, 0, nullptr, 0},
    {"Wild.", "Wild.", "Wildcard (may be *)", nullptr, 0, 0, nullptr, 0},
    {"Units.", "Units.", "How many units of this var", nullptr, TYPE_INTEGER, 0, nullptr, 0},
    {"EvarA.", "EvarA.", "", nullptr, TYPE_RUNTIME_CHOICE, 0, nullptr, 0},
    {"Calc_Op.", "Calc_Op.", "", nullptr, 0, 0, nullptr, 0},
    {"EvarB.", "EvarB.", "", nullptr, TYPE_RUNTIME_CHOICE, 0, nullptr, 0},
};

sTitles Names_Header_Texts[2] = {
    {"nm_list:", "nm_list:", "List of Variables defined at start up", nullptr, TYPE_TABLE, 0,
     Name_Cols, 7},
    {"Calculated:", "Calculated:", "Division into sub parts", nullptr, TYPE_TABLE, 0,
     Calculated_Var_Cols, 6},
};

constinit sAny_Group vNames_B =
    library_group("Names", "STUB/Names", Names_Gui_FN, Names_Header_Texts, 2);

// The result points into the slot that was found, not at a copy, so the cells renumber_bits writes
// through it land in the item's own table. Null covers a null argument as well as an absent key.
S0buffer* item_table_rows(sUser* item, const char* key) {
  if (item == nullptr || key == nullptr) return nullptr;
  const int n = num_in_buffer(&item->params);
  for (int k = 0; k < n; k++) {
    s1P* slot = static_cast<s1P*>(position_in_buffer(&item->params, k));
    if (slot != nullptr && strings_compare(slot->key, key)) return &slot->blines;
  }
  return nullptr;
}

namespace {

// Bits and units of a row; cells of at most 1 become "1". Bit_Index takes
// the running index, which then grows by bits times units.
void renumber_bits(sUser* item) {
  S0buffer* rows = item_table_rows(item, "nm_list:");
  if (rows == nullptr) return;
  long long running = 0;
  const int n = num_in_buffer(rows);
  for (int r = 0; r < n; r++) {
    sBLine* row = static_cast<sBLine*>(position_in_buffer(rows, r));
    if (row == nullptr) continue;
    long bits = atol(bline_cell(row, NAME_COL_BITS));
    // atol gives 0 for an empty or non-numeric cell, so such cells also become 1 and no row takes
    // zero bits.
    if (bits <= 1) {
      bits = 1;
      add_twig_to_bline(row, NAME_COL_BITS, "1");
    }
    long units = atol(bline_cell(row, NAME_COL_UNITS));
    if (units <= 1) {
      units = 1;
      add_twig_to_bline(row, NAME_COL_UNITS, "1");
    }
    char number[32];
    snprintf(number, sizeof number, "%lld", running);
    add_twig_to_bline(row, NAME_COL_BIT_INDEX, number);
    // Rows of 8 bits x 2 units, 1 x 4 and 16 x 1 get the indexes 0, 16 and 20.
    running += static_cast<long long>(bits) * units;
  }
}

}  // namespace

// code is a set of bits, so one call may take several of these branches; only the combo branch
// changes the result.
long Names_Gui_FN(const char* text, long code, sUser* item) {
  long result = 0;
  if ((code & GUI_COMBO_ITEM) &&
      (strings_compare(text, "EvarA.") || strings_compare(text, "EvarB.")))
    result = Var_Combo_Prepare(nullptr, 0);
  if (code & (GUI_CALC | GUI_RECALC_REQUEST)) renumber_bits(item);
  if (code & GUI_GROUP_LOADED) Make_sure_Var_List_is_init();
  return result;
}

void cLink::store_link(const cLink* from) {
  if (from == nullptr)
    memset(static_cast<void*>(this), 0, sizeof *this);
  else
    memcpy(static_cast<void*>(this), from, sizeof *this);
}

// Every bit of mask must be set: flags 0x6 pass mask 0x2 but not 0xA, and a mask of 0 always
// passes.
int cLink::are_all_flags_set(int mask) const { return (flags & mask) == mask ? 1 : 0; }

char* cLink::dez_flags() const {
  static const struct {
    int bit;
    const char* name;
  } names[] = {{LINK_OUT, "Out "},   {LINK_IN, "In "},           {LINK_NET, "Net "},
               {LINK_ROBOT, "Rob "}, {LINK_ROBOT_OUT, "R-Out "}, {LINK_ROBOT_IN, "R-In "}};
  guse[0] = 0;
  // Flags 0x7 give "Out In Rob ", in table order and with a trailing blank.
  for (const auto& n : names)
    if (flags & n.bit) add_string(guse, n.name, sizeof guse);
  return guse;
}
