/*
 * Describes the PLC item's fields as static tables and manages a cLadder's coil array. Header
 * texts point to column tables, those point to option lists, and vPLC_B ties them into one group.
 * While the array is empty, importing, setting and reading coils answer COIL_NO_COILS; alloc_coils
 * gives it a size, and indexes are then checked against count.
 */
#include "shared/ladder.h"

#include <cstdlib>
#include <cstring>

#include "shared/library_group.h"
#include "shared/text_utils.h"

namespace {

sLangText instructions[] = {{"IF_COIL", "IF_COIL", "", "", 0, {}},
                            {"IF_NOT_COIL", "IF_NOT_COIL", "", "", 0, {}}};
sLangText connections[] = {{"Robot", "Robot", "", "", 0, {}}};
sLangText io_types[] = {{"Inputs", "Inputs", "", "", 0, {}},
                        {"Outputs", "Outputs", "", "", 0, {}},
                        {"Network_Inputs", "Network_Inputs", "", "", 0, {}}};

}  // namespace

sTitles Ladder_Cols[3] = {
    {"Instruction.", "Instruction.", "", nullptr, TYPE_OPTIONS, 0, instructions, 2},
    {"Coil.", "Coil.", "", nullptr, TYPE_INTEGER, 0, nullptr, 0},
    {"Comment.", "Comment.", "", nullptr, 0, 0, nullptr, 0},
};

sTitles Ladder_IO_Cols[6] = {
    {"Connect_To.", "Connect_To.", "Connects to eg robot etc", nullptr, TYPE_OPTIONS, 0,
     connections, 1},
    {"Object_nth.", "Object_nth.", "# of robot etc", nullptr, TYPE_INTEGER, 0, nullptr, 0},
    {"IO_Type.", "IO_Type.", "", nullptr, TYPE_OPTIONS, 0, io_types, 3},
    {"Link_Num.", "Link_Num.", "# of IO on robot etc", nullptr, TYPE_INTEGER, 0, nullptr, 0},
    {"First_Coil.", "First_Coil.", "Copied to/from first coil", nullptr, TYPE_INTEGER, 0, nullptr,
     0},
    {"Num_Coils.", "Num_Coils.", "# of coils to copy", nullptr, TYPE_INTEGER, 0, nullptr, 0},
};

// The item writer walks a TYPE_TABLE entry's columns by its last number, so 3 and 6 must match the
// column arrays' lengths.
sTitles PLC_Header_Texts[4] = {
    {"Num_Coils:", "Num_Coils:", "# of bits created in table", nullptr, 0, 0, nullptr, 0},
    {"pr_list:", "pr_list:", "Logical Table operations", nullptr, TYPE_TABLE, 0, Ladder_Cols, 3},
    {"Trans_In_List:", "Trans_In_List:", "Transfer In List", nullptr, TYPE_TABLE, 0, Ladder_IO_Cols,
     6},
    {"Trans_Out_List:", "Trans_Out_List:", "Transfer Out List", nullptr, TYPE_TABLE, 0,
     Ladder_IO_Cols, 6},
};

constinit sAny_Group vPLC_B = library_group("PLC", "STUB/PLC", PLC_Gui_FN, PLC_Header_Texts, 4);

long PLC_Gui_FN(const char*, long, sUser*) { return 0; }

int cLadder::alloc_coils(int n) {
  if (n <= 0) {
    std::free(coils);
    coils = nullptr;
    count = 0;
    return COIL_NO_COILS;
  }
  // A failed realloc leaves the old block allocated, so it is freed below and the table ends up
  // empty.
  cCoil* grown = static_cast<cCoil*>(std::realloc(coils, sizeof(cCoil) * static_cast<size_t>(n)));
  if (grown == nullptr) {
    std::free(coils);
    coils = nullptr;
    count = 0;
    return COIL_NO_COILS;
  }
  // Needs the old count: growing from 8 to 12 clears coils 8 to 11 and keeps 0 to 7.
  if (n > count) memset(grown + count, 0, sizeof(cCoil) * static_cast<size_t>(n - count));
  coils = grown;
  count = n;
  return COIL_OK;
}

// Stops at the first index outside the table but keeps what it has written: with count 8, first 6
// and n 4, coils 6 and 7 are set before COIL_OUT_OF_RANGE.
int cLadder::import_coils(const short* values, int n, int first) {
  if (coils == nullptr || count <= 0) return COIL_NO_COILS;
  for (int i = 0; values != nullptr && i < n; i++) {
    const long c = static_cast<long>(first) + i;
    if (c < 0 || c >= count) return COIL_OUT_OF_RANGE;
    coils[c].state = values[i] > 0 ? 1 : 0;
  }
  return COIL_OK;
}

int cLadder::set_one_coil(bool state, int i) {
  if (coils == nullptr || count <= 0) return COIL_NO_COILS;
  if (i < 0 || i >= count) return COIL_OUT_OF_RANGE;
  coils[i].state = state ? 1 : 0;
  return COIL_OK;
}

int cLadder::read_one_coil(int i, cCoil* out) const {
  if (coils == nullptr || count <= 0) return COIL_NO_COILS;
  if (i < 0 || i >= count) return COIL_OUT_OF_RANGE;
  // A null out makes this a pure index check; on an error out is left untouched.
  if (out) *out = coils[i];
  return COIL_OK;
}
