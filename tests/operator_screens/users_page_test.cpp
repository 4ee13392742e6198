// The demo's Users page: the list of users in white 14-point text on blue.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "app/screens/screens.h"
#include "app/shell/front.h"
#include "app/shell/trace.h"
#include "shared/lang_text.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/operator_screens/demo_screens.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;
using operator_screens_test::screen_named;

// Reads the look twice, from the grid's Font and then from grabbed pixels, because a colour set on
// the font does not prove what is painted.
TEST(UsersPage, TheUsersAreListedInWhite14PointTextOnBlue) {
  start_demo_cell();
  sScreen* users = screen_named("UserTab");
  ASSERT_NE(users, nullptr);
  front->Atabs->ActivePageIndex = users->tab_sheet->PageIndex();
  run_for(50);
  auto* grid = dynamic_cast<TAdvStringGrid*>(users->panels[0].row_controls[0][0]);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(static_cast<TColor>(grid->Font.Color), clWhite);
  EXPECT_EQ(static_cast<int>(grid->Font.Size), 14);
  // The first row as drawn: blue, with white letters of 14 points.
  const QImage row = grid->widget()->grab().toImage();
  // In the grid widget's own pixels: x 4 to 203 and y 4 to 29, both ends included, hence the <= in
  // the loops.
  const QRect cell(4, 4, 200, 26);
  int white = 0, blue = 0;
  // Starts inside out, top 29 and bottom 4, so the first white pixel sets both; with none, bottom
  // - top stays -25 and the height check fails too.
  int top = cell.bottom(), bottom = cell.top();
  for (int y = cell.top(); y <= cell.bottom(); y++)
    for (int x = cell.left(); x <= cell.right(); x++) {
      const QColor c = row.pixelColor(x, y);
      if (c.red() > 200 && c.green() > 200 && c.blue() > 200) {
        white++;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
      // White is high in blue as well; the limits on red and green keep the letters out of this
      // count.
      if (c.blue() > 200 && c.red() < 60 && c.green() < 60) blue++;
    }
  EXPECT_GT(blue, white);
  EXPECT_GT(white, 30) << "the user's name in white";
  EXPECT_GE(bottom - top, 10) << "letters of 14 points are at least 10 pixels high";
  save_grab(front->widget(), "users_page");
}

}  // namespace
