// Placing the controls of a built panel by hand: each entry names a control
// by row and index and gives its place in percent of its parent, a font size
// and colours; entries can sit below or level with an earlier big control
// and can stack down from the parent's top.
#pragma once

#include <cstdint>

#include "app/screens/screens.h"

constexpr int PLACE_SET_BIG = 0x1;
constexpr int PLACE_BELOW_BIG = 0x2;
constexpr int PLACE_FROM_BIG_TOP = 0x4;
constexpr int PLACE_ALIGN_TOP = 0x8;
constexpr int PLACE_STACK = 0x10;
constexpr int PLACE_FIXED_FONT = 0x20;
constexpr int PLACE_PIXEL_WIDTH = 0x40;

// The routine's own flags.
constexpr int PLACE_FILL_EXTRA = 0x1;
constexpr int PLACE_TRACE_PANELS = 0x2;

// Also known as `sPlace_Item`.
struct sControl_Place {
  int32_t row;
  int32_t index;
  float x;
  float y;
  float width;
  float height;
  int32_t* colours;  // null, or the control's colour and its font colour
  int32_t font_size;
  int32_t flags;
  void* extra;  // with PLACE_FILL_EXTRA: the control's entry in its row's captions
};

void place_panel_controls(int flags, TWinControl* parent, sScreen_Panel* panel,
                          sControl_Place* entries, int count);
