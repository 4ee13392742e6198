// Records and set-up for the arrangement tests: a container of the given
// sizes with the width rule applied and its frames built, the "Extras:" text
// of the application set-up, and the trace lines written meanwhile.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "app/pick_place/arrange_layout.h"
#include "app/pick_place/arrange_placement.h"
#include "app/shell/trace.h"
#include "shared/ring_buffer.h"
#include "shared/ring_storage.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"
#include "tests/vcl/offscreen_app.h"

struct Sizes {
  double XX = 400, YY = 300, rim = 10, part_xx = 100, part_yy = 50, part_two_xx = 0;
  double space_xx = 0, space_yy = 0, avoid = 0;
};

inline void fill_sizes(sArrange_Layout& l, const Sizes& s) {
  l.generic_XX = s.XX;
  l.generic_YY = s.YY;
}
inline void fill_sizes(sTray_Layout& l, const Sizes& s) {
  l.Tray_XX = s.XX;
  l.Tray_YY = s.YY;
}

inline Sizes counted(double xx, double yy, double rim, double part_xx, double part_yy,
                     double space_xx = 0, double space_yy = 0) {
  Sizes s;
  s.XX = xx;
  s.YY = yy;
  s.rim = rim;
  s.part_xx = part_xx;
  s.part_yy = part_yy;
  s.space_xx = space_xx;
  s.space_yy = space_yy;
  return s;
}

template <class Layout>
Layout layout_of(const Sizes& s) {
  Layout l{};
  fill_sizes(l, s);
  l.Rim_Space = s.rim;
  l.Part_XX = s.part_xx;
  l.Part_YY = s.part_yy;
  l.Part_Two_XX = s.part_two_xx;
  l.Space_XX = s.space_xx;
  l.Space_YY = s.space_yy;
  l.Avoid_Corners = s.avoid;
  const int trace = ongo_trace_on;
  ongo_trace_on = 0;
  apply_part_width_rule(l);
  build_container_frames(l);
  ongo_trace_on = trace;
  return l;
}

inline void set_extras(const char* text) {
  str_set(Plint_Setup_Application.param_slots[14].value, text, SLOT_VALUE_SIZE);
}

// Opens the ongoing-details window, turns the trace on and forgets its lines.
inline void start_trace() {
  ensure_application();
  if (Win_Ongo == nullptr) Application->CreateForm(Win_Ongo);
  Win_Ongo->Show();
  ongo_trace_on = 1;
  while (num_in_buffer(&ongo_lines) > 0) remove_last_from_buffer(&ongo_lines);
}

inline std::vector<std::string> trace_lines() {
  std::vector<std::string> all;
  for (int i = 0; i < num_in_buffer(&ongo_lines); i++)
    all.emplace_back(static_cast<sOngo_Line*>(position_in_buffer(&ongo_lines, i))->text);
  return all;
}

inline const sMatrix* position(S0buffer& list, int i) {
  return static_cast<const sMatrix*>(position_in_buffer(&list, i));
}

// Field by field, so that padding bytes never decide.
inline bool same_matrix(const sMatrix& a, const sMatrix& b) {
  return std::string(a.name) == b.name && std::string(a.parent_name) == b.parent_name &&
         std::string(a.child_name) == b.child_name && a.rows == b.rows && a.cols == b.cols &&
         std::memcmp(a.elements, b.elements, sizeof a.elements) == 0 && a.valid == b.valid;
}

template <class Layout>
bool same_frames(const Layout& a, const Layout& b) {
  for (int r = 0; r < ARRANGE_GRID; r++)
    for (int c = 0; c < ARRANGE_GRID; c++)
      if (!same_matrix(a.c_frames[r][c], b.c_frames[r][c]) ||
          !same_matrix(a.co_frames[r][c], b.co_frames[r][c]))
        return false;
  return a.part_xx_used == b.part_xx_used;
}

// The values and frames of two records alike.
inline bool same_record(const sArrange_Layout& a, const sArrange_Layout& b) {
  return std::memcmp(&a, &b, offsetof(sArrange_Layout, c_frames)) == 0 && same_frames(a, b);
}
inline bool same_record(const sTray_Layout& a, const sTray_Layout& b) {
  return std::memcmp(&a, &b, offsetof(sTray_Layout, c_frames)) == 0 && same_frames(a, b);
}

// How many trace lines contain the text.
inline int traced_count(const char* text) {
  int n = 0;
  for (const std::string& line : trace_lines()) n += line.find(text) != std::string::npos;
  return n;
}
