// Printing on the window library's printer, and memo lines.
#include "app/shell/printing.h"

#include <cstdio>

#include "shared/text_utils.h"

// In printer points, the same on all four sides.
float print_margin = 130;
// Both stay 0 until print_begin; before that, every position falls on the margin.
float print_width = 0, print_height = 0;
TRect print_frame;
int print_page_number = 1;
int print_line = 0;

// With a page 2260 points wide, print_width is 2000 and x = 50 gives 1000 + 130 = 1130.
int print_x(float x) { return static_cast<int>(x * print_width * 0.01 + print_margin); }

int print_y(float y) { return static_cast<int>(y * print_height * 0.01 + print_margin); }

namespace {

// Uses up a page number at each call. The foot takes the page from 97 percent down, so other text
// belongs above it.
void print_foot() {
  char number[16];
  snprintf(number, sizeof number, "%d", print_page_number++);
  print_text_at(50, 98, number);
  print_line_from_to(0, 97, 100, 97);
}

}  // namespace

void print_begin(TPrinterOrientation orientation) {
  TPrinter* p = Printer();
  // Set before the page size is read, because turning the page swaps its width and height.
  p->Orientation = orientation;
  int w = p->PageWidth(), h = p->PageHeight();
  int m = static_cast<int>(print_margin);
  print_width = w - 2 * print_margin;
  print_height = h - 2 * print_margin;
  print_frame = TRect{m, m, w - m, h - m};
  print_page_number = 1;
  // The document must be open before print_foot draws on the canvas.
  p->BeginDoc();
  print_line = 0;
  print_foot();
}

void print_font_size(int points) { Printer()->Canvas()->Font.Size = points; }

void print_text_at(float x, float y, const char* text) {
  Printer()->Canvas()->TextOut(print_x(x), print_y(y), text ? text : "");
}

void print_line_from_to(float x1, float y1, float x2, float y2) {
  TCanvas* c = Printer()->Canvas();
  c->MoveTo(print_x(x1), print_y(y1));
  c->LineTo(print_x(x2), print_y(y2));
}

void print_lines(TStrings* list, float x, float y, float step) {
  if (!list) return;
  int ix = static_cast<int>(x);
  for (int i = 0; i < list->Count(); ++i) {
    // Positions are cut to whole percents: from y = 10 with step 2.5 the lines stand at 10, 12, 15
    // and 17.
    int iy = static_cast<int>(y + i * step);
    Printer()->Canvas()->TextOut(print_x(ix), print_y(iy), list->Strings(i));
  }
}

void print_column_text(float column, const char* text) {
  print_text_at(column * 20, print_line * 2.0f, text);
}

void print_next_line() { ++print_line; }

void print_end() {
  TCanvas* c = Printer()->Canvas();
  TBrushStyle old = c->Brush.Style;
  // A clear brush keeps the rectangle from filling the page and covering what was printed; the
  // frame is drawn last, over the finished page.
  c->Brush.Style = bsClear;
  c->Rectangle(print_frame.Left, print_frame.Top, print_frame.Right, print_frame.Bottom);
  c->Brush.Style = old;
  Printer()->EndDoc();
}

// ---------------------------------------------------------------- memo lines

void memo_prepare(TMemo* memo) {
  if (!memo) return;
  memo->Font.Size = 10;
  memo->ScrollBars = ssVertical;
  memo->Lines->Clear();
}

// The other memo_add functions end here, so this test covers a null memo for them too.
void memo_add(TMemo* memo, const char* text) {
  if (memo) memo->Lines->Add(text ? text : "");
}

void memo_add_rule(TMemo* memo) { memo_add(memo, std::string(50, '-').c_str()); }

void memo_add_pair(TMemo* memo, const char* a, const char* b) {
  char line[TEXT_SIZE];
  snprintf(line, sizeof line, "%s = %s", a ? a : "", b ? b : "");
  memo_add(memo, line);
}

void memo_add_two(TMemo* memo, const char* a, const char* b) {
  char line[TEXT_SIZE];
  snprintf(line, sizeof line, "%s %s", a ? a : "", b ? b : "");
  memo_add(memo, line);
}

void memo_add_value(TMemo* memo, const char* text, int value) {
  char line[TEXT_SIZE];
  snprintf(line, sizeof line, "%s = %d", text ? text : "", value);
  memo_add(memo, line);
}

// Flags 5, 0, 1 give eight spaces and "101"; null flags give the spaces alone.
void memo_add_bits(TMemo* memo, const int16_t* flags, int n) {
  char line[TEXT_SIZE] = "        ";
  int len = 8;
  // Stops one short of the array's size to leave room for the closing zero.
  for (int i = 0; flags && i < n && len < TEXT_SIZE - 1; ++i) line[len++] = flags[i] ? '1' : '0';
  line[len] = 0;
  memo_add(memo, line);
}

// Prefix "R", number 7, value 3, name "speed" and extra "mm" give "R007 speed = 3 [mm]"; a null
// extra leaves out the brackets.
void memo_add_indexed(TMemo* memo, const char* prefix, int number, int value, const char* name,
                      const char* extra) {
  char framed[TEXT_SIZE] = "";
  if (extra) snprintf(framed, sizeof framed, "[%s]", extra);
  char line[TEXT_SIZE];
  snprintf(line, sizeof line, "%s%03d %s = %d ", prefix ? prefix : "", number, name ? name : "",
           value);
  add_string(line, framed, sizeof line);
  memo_add(memo, line);
}
