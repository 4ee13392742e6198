// Control placement in a panel, entry by entry in list order.
#include "app/screens/control_placement.h"

#include <algorithm>
#include <cstdio>

#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "shared/lang_text.h"

namespace {

// Places a panel's existing controls from a list of entries, setting parent, size, position, font
// and colours. Each entry names a row and an index; the row's kind is looked up in a table that
// tells whether font and colours apply. Positions are mostly percentages of the parent, and the
// list order matters: stacked entries use up height for those after them, and an entry marked as
// the big one becomes the origin for later entries that refer to it. Entries that match no control
// are skipped.
struct Kind_Steps {
  int kind;
  bool font;
  int colour;  // 0 none, 1 the control's colour, 2 glow button, 3 chart colour
};

// A kind missing here is not placed at all. A colour step of 0 also leaves the text colour alone,
// even when the entry has colours.
const Kind_Steps kind_steps[] = {
    {CTL_LABEL, true, 1},        {CTL_DATE_PICKER, true, 0}, {CTL_BIT_BUTTON, true, 0},
    {CTL_HTML_TEXT, true, 0},    {CTL_HTML_LIST, true, 0},   {CTL_EDIT, true, 0},
    {CTL_COMBO, true, 0},        {CTL_GLOW_BUTTON, true, 2}, {CTL_CHART, true, 3},
    {CTL_ADV_GRID, true, 0},     {CTL_GRID, true, 0},        {CTL_PANEL, true, 0},
    {CTL_SPLITTER, false, 0},    {CTL_METER, true, 0},       {CTL_PICTURE, false, 0},
    {CTL_NUM_LABEL, true, 0},    {CTL_CHECK_BOX, true, 0},   {CTL_TRACK_BAR, false, 0},
    {CTL_PAINT_BOX, true, 0},    {CTL_PAGE_CONTROL, true, 0}, {CTL_SHAPE, false, 0},
    {CTL_TREE_LIST, true, 0},    {CTL_ORG_CHART, true, 0},   {CTL_FLOW_CHART, true, 0},
    {CTL_MEMO, true, 1},         {CTL_IMAGE, false, 0},
};

const Kind_Steps* steps_of(int kind) {
  for (const Kind_Steps& k : kind_steps)
    if (k.kind == kind) return &k;
  return nullptr;
}

}  // namespace

void place_panel_controls(int flags, TWinControl* parent, sScreen_Panel* panel,
                          sControl_Place* entries, int count) {
  if (!panel || !panel->definition || !entries) return;
  const sPanel_Def* def = panel->definition;
  const bool right_to_left = is_rtl_language(&Plint_Lang);
  // Pixels taken from the top by the PLACE_STACK entries so far.
  int used = 0;
  // Place of the latest PLACE_SET_BIG control; until one is met, entries that refer to it are
  // offset by 0.
  float big_left = 0, big_top = 0, big_bottom = 0;
  for (int e = 0; e < count; ++e) {
    sControl_Place& p = entries[e];
    if ((p.flags & PLACE_BELOW_BIG) && ongo_trace_on)
      for (int t = 0; t < 3; ++t) trace_number("BIG_BOT", static_cast<int>(big_bottom));
    if (!def->rows || p.row < 0 || p.row >= def->row_count || p.row >= PANEL_MAX_ROWS) continue;
    const sRow_Def& row = def->rows[p.row];
    if (p.index < 0 || p.index >= row.count) continue;
    // Done before the control is looked up, so the entry gets its caption pointer even when its
    // control does not exist yet.
    if ((flags & PLACE_FILL_EXTRA) && row.captions) p.extra = &row.captions[p.index];
    const Kind_Steps* steps = steps_of(row.kind);
    if (!steps) continue;
    // A control the builder did not make (yet) is left out.
    TControl* c = panel->row_controls[p.row] ? panel->row_controls[p.row][p.index] : nullptr;
    if (!c) continue;
    if (parent) c->Parent = parent;
    if (p.flags & PLACE_ALIGN_TOP) c->Align = alTop;
    TWinControl* host = c->Parent;
    float pw = host ? static_cast<float>(host->Width) : 0.0f;
    float full_h = host ? static_cast<float>(host->Height) : 0.0f;
    // Percent heights and tops share out what the stack has left: with a parent of 400 and 100
    // used, a height of 50 gives 150 pixels and a y of 10 gives a top of 100 + 30 = 130.
    float ph = full_h - static_cast<float>(used);
    c->Width = static_cast<int>((p.flags & PLACE_PIXEL_WIDTH) ? p.width : p.width * pw * 0.01f);
    c->Height = static_cast<int>((p.flags & (PLACE_STACK | PLACE_FIXED_FONT)) ? p.height
                                                                             : p.height * ph * 0.01f);
    float top = static_cast<float>(used) + p.y * ph * 0.01f;
    if (p.flags & PLACE_BELOW_BIG) top += big_bottom;
    if (p.flags & PLACE_FROM_BIG_TOP) top += big_top;
    c->Top = static_cast<int>(top);
    float left = p.x * pw * 0.01f;
    if (p.flags & (PLACE_BELOW_BIG | PLACE_FROM_BIG_TOP)) left += big_left;
    // Right to left the places are mirrored in their parent, as the
    // arranged panels are.
    c->Left = static_cast<int>(right_to_left ? pw - left - static_cast<float>(c->Width) : left);
    if (p.flags & PLACE_SET_BIG) {
      // The unmirrored left is kept, so entries placed from it are mirrored just once. In a parent
      // 400 wide, a control at 40 and 100 wide lands at 260 from right to left.
      big_left = left;
      big_top = static_cast<float>(c->Top);
      big_bottom = static_cast<float>(c->Top + c->Height);
      trace_number("SET BIG", static_cast<int>(big_bottom));
    }
    // Added after the control's own top is worked out, so it only pushes down later entries.
    if (p.flags & PLACE_STACK) used += c->Height;
    if (p.flags & PLACE_FROM_BIG_TOP) {
      trace_number("SET TOP", c->Top);
      trace_number("SET WIDTH", c->Width);
      trace_number("SET Height", c->Height);
    }
    // A relative size is a percentage of the parent's full height, whatever the stack used, and is
    // capped at 15: in a height of 400, 3 gives 12 and 5 gives 15. A fixed size has no cap, and 0
    // keeps the font.
    if (steps->font && p.font_size != 0)
      c->Font.Size = (p.flags & PLACE_FIXED_FONT)
                         ? p.font_size
                         : static_cast<int>(std::min(p.font_size * full_h * 0.01f, 15.0f));
    if (steps->colour && p.colours) {
      if (steps->colour == 1) c->Color = p.colours[0];
      // The unchecked casts rely on the table giving step 2 only to glow buttons and step 3 only
      // to charts, and on the row's controls being of the row's kind.
      if (steps->colour == 2) set_button_colour(static_cast<TAdvGlowButton*>(c), p.colours[0]);
      if (steps->colour == 3) static_cast<TRChart*>(c)->ChartCol = p.colours[0];
      c->Font.Color = p.colours[1];
    }
    if (row.kind == CTL_PANEL && (flags & PLACE_TRACE_PANELS) && ongo_trace_on) {
      snprintf(guse, sizeof guse, "%s:%d:%d", "Sole Panel X,Y", static_cast<int>(c->Left),
               static_cast<int>(c->Top));
      log_debug_line(guse);
    }
  }
}
