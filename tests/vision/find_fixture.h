// Finds and programs for the search tests: a zeroed find with its first
// values, painted patches, the marks a program holds, and the shown find
// put back after a test.
#pragma once

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/trace.h"
#include "app/vision/measurement_records.h"
#include "picture_fixture.h"

inline std::unique_ptr<mez_find> make_find(std::initializer_list<double> values) {
  auto find = std::make_unique<mez_find>();
  std::memset(find.get(), 0, sizeof(mez_find));
  int k = 0;
  for (double v : values) set_prop_real(find.get(), k++, v);
  return find;
}

inline void fill_patch(test_picture& picture, int x0, int y0, int width, int height,
                       unsigned char grey) {
  for (int y = y0; y < y0 + height; y++)
    for (int x = x0; x < x0 + width; x++) picture.set(x, y, grey, grey, grey);
}

inline std::vector<graphic_mark> marks_of(mez_program& program) {
  std::vector<graphic_mark> marks;
  for (int i = 0; i < num_in_buffer(&program.graphic_items); i++)
    marks.push_back(*static_cast<graphic_mark*>(position_in_buffer(&program.graphic_items, i)));
  return marks;
}

struct shown_find_reset {
  ~shown_find_reset() { amez_shown_num = -1; }
};

// Tracing on for a test, into an emptied list of the ongoing-details window,
// which is shown (the program keeps trace lines only while it is): a window
// a test before hid or made anew keeps none.
struct trace_on {
  int saved = ongo_trace_on;
  bool was_shown = false;
  trace_on() {
    if (Win_Ongo == nullptr) Application->CreateForm(Win_Ongo);
    was_shown = Win_Ongo->Visible;
    Win_Ongo->Visible = true;
    while (num_in_buffer(&ongo_lines) > 0) remove_last_from_buffer(&ongo_lines);
    ongo_trace_on = 1;
  }
  ~trace_on() {
    ongo_trace_on = saved;
    if (Win_Ongo) Win_Ongo->Visible = was_shown;
  }
};

// The trace lines of the ongoing-details window that begin with the text.
inline int lines_starting(const std::string& start) {
  int n = 0;
  for (int i = 0; i < num_in_buffer(&ongo_lines); i++)
    n += std::string(static_cast<sOngo_Line*>(position_in_buffer(&ongo_lines, i))->text)
             .rfind(start, 0) == 0;
  return n;
}
