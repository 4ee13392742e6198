// Right to left: the store browser keeps its two grids in Hebrew, mirrored,
// nothing clipped or overlapped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/front.h"
#include "app/shell/lang_choice.h"
#include "app/shell/trace.h"
#include "app/store/store_browser.h"
#include "shared/lang_text.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;

// The controls' rectangles in their page, with the page on the screen.
std::vector<QRect> rectangles(TTabSheet* page, const std::vector<TControl*>& controls) {
  front->Atabs->ActivePageIndex = page->PageIndex();
  run_for(100);
  std::vector<QRect> r;
  for (TControl* c : controls) {
    QWidget* w = c->widget();
    r.push_back(QRect(w->mapTo(page->widget(), QPoint(0, 0)), w->size()));
  }
  return r;
}

TEST(RightToLeft, TheStoreBrowserKeepsItsTwoGridsMirrored) {
  start_demo_cell();
  TTabSheet* page = info_screen.tab_sheet;
  ASSERT_NE(page, nullptr);
  const std::vector<TControl*> controls = {info_group_list(), info_items_grid()};
  const std::vector<QRect> english = rectangles(page, controls);
  // The group list is narrow, the items grid takes the rest.
  EXPECT_GT(english[1].width(), 2 * english[0].width());
  next_language();
  ASSERT_STREQ(Plint_Lang.Name, "Hebrew");
  const std::vector<QRect> hebrew = rectangles(page, controls);
  // The purge button's caption changed with the language.
  EXPECT_EQ(to_text(info_purge_button()->Caption), std::string("מחק את מה שלא בשימוש"));
  save_grab(front->widget(), "store_browser_hebrew");
  const int width = page->widget()->width();
  for (size_t i = 0; i < english.size(); i++) {
    SCOPED_TRACE(i);
    const QRect& e = english[i];
    const QRect& h = hebrew[i];
    EXPECT_NEAR(h.left(), width - e.left() - e.width(), 3);
    EXPECT_NEAR(h.width(), e.width(), 2);
    EXPECT_EQ(h.top(), e.top());
    EXPECT_EQ(h.height(), e.height());
    EXPECT_TRUE(page->widget()->rect().adjusted(-1, -1, 1, 1).contains(h)) << "clipped";
  }
  EXPECT_FALSE(hebrew[0].intersects(hebrew[1]));
  // Back in English the grids stand where they stood.
  next_language();
  EXPECT_EQ(rectangles(page, controls), english);
}

}  // namespace
