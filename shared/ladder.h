// A small soft-PLC vocabulary: a ladder of coils loaded from register
// values and set or read one by one, and the store group "PLC" whose items
// describe logical operations on coils and transfers to and from robot I/O.
// Nothing in the cell evaluates such a table yet.
#pragma once

#include "shared/ondara_api.h"
#include "shared/store_item.h"

// Results of the coil operations.
constexpr int COIL_OK = 0;
constexpr int COIL_NO_COILS = 1;
constexpr int COIL_OUT_OF_RANGE = 2;

struct cCoil {
  unsigned char state;  // 0 or 1
  char data[19];        // carried along, not interpreted
};
static_assert(sizeof(cCoil) == 20, "coils are 20 bytes");

class ONDARA_API cLadder {
 public:
  cCoil* coils = nullptr;
  int count = 0;

  // Resizes to n coils, keeping the states of existing ones; new coils are 0.
  int alloc_coils(int n);
  // Coil first + i takes 1 when values[i] > 0, else 0; stops at the first
  // coil outside the ladder.
  int import_coils(const short* values, int n, int first);
  int set_one_coil(bool state, int i);
  int read_one_coil(int i, cCoil* out) const;
};

extern ONDARA_API sTitles Ladder_Cols[3];
extern ONDARA_API sTitles Ladder_IO_Cols[6];
extern ONDARA_API sTitles PLC_Header_Texts[4];
extern ONDARA_API sAny_Group vPLC_B;

ONDARA_API long PLC_Gui_FN(const char* text, long code, sUser* item);
