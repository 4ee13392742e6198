// The Names store group: its items declare the named variables at start-up,
// plain ones in the table "nm_list:" and calculated ones in "Calculated:".
// Also the small link record cLink and its flag operations.
#pragma once

#include "shared/ondara_api.h"
#include "shared/store_item.h"

// Columns of the two tables of a Names item.
constexpr int NAME_COL_NAME = 0;
constexpr int NAME_COL_WILD = 1;
constexpr int NAME_COL_UNITS = 2;
constexpr int NAME_COL_VALUE = 3;
constexpr int NAME_COL_BITS = 4;
constexpr int NAME_COL_BIT_INDEX = 5;
constexpr int CALC_COL_EVAR_A = 3;
constexpr int CALC_COL_OPERATION = 4;
constexpr int CALC_COL_EVAR_B = 5;

extern ONDARA_API sTitles Name_Cols[7];
extern ONDARA_API sTitles Calculated_Var_Cols[6];
extern ONDARA_API sTitles Names_Header_Texts[2];
extern ONDARA_API sAny_Group vNames_B;

ONDARA_API long Names_Gui_FN(const char* text, long code, sUser* item);

// The rows of a table field of an item, found by the field's key; null when
// the item has no such field.
ONDARA_API S0buffer* item_table_rows(sUser* item, const char* key);

// Link flags and their short names, in the order dez_flags writes them.
constexpr int LINK_ROBOT = 0x1;
constexpr int LINK_OUT = 0x2;
constexpr int LINK_IN = 0x4;
constexpr int LINK_ROBOT_OUT = 0x8;
constexpr int LINK_ROBOT_IN = 0x10;
constexpr int LINK_NET = 0x20;

class ONDARA_API cLink {
 public:
  int flags;
  char data[88];  // carried along, not interpreted

  // Copies the whole of from; zeroes this link when from is null.
  void store_link(const cLink* from);
  int are_all_flags_set(int mask) const;
  // The short names of the set flags, in guse.
  char* dez_flags() const;
};
static_assert(sizeof(cLink) == 92, "links are 92 bytes");
