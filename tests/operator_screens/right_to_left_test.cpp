// Right to left: the store browser and the object tab keep their layout in
// Hebrew, mirrored, nothing clipped or overlapped.
#include <gtest/gtest.h>

#include <algorithm>

#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QTableWidget>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "app/palletising/front_registry.h"
#include "app/palletising/show_map_tab.h"
#include "app/screens/screens.h"
#include "app/shell/front.h"
#include "app/shell/lang_choice.h"
#include "app/shell/trace.h"
#include "app/store/object_tab.h"
#include "app/store/store_browser.h"
#include "app/store/store_groups.h"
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

// One shown control below the page: its rectangle in its parent, and its
// parent's width.
struct Placed {
  std::string path;
  QRect rect;
  int parent_width;
  int parent_height;
};

void collect(TWinControl* parent, const std::string& path, std::vector<Placed>& out) {
  for (int i = 0; i < parent->ControlCount(); i++) {
    TControl* c = parent->Controls(i);
    if (!c->widget()->isVisible()) continue;
    const std::string at = path + "/" + std::to_string(i);
    out.push_back({at, c->widget()->geometry(), parent->client_widget()->width(),
                   parent->client_widget()->height()});
    // A page control's sheets are placed by the page control itself.
    if (dynamic_cast<TPageControl*>(c)) continue;
    if (auto* w = dynamic_cast<TWinControl*>(c)) collect(w, at, out);
  }
}

std::vector<Placed> page_controls(TTabSheet* page) {
  front->Atabs->ActivePageIndex = page->PageIndex();
  run_for(100);
  // Show_Map puts its controls into the robots' columns on its task's first
  // run with the page shown (within its second): both languages are
  // compared on that layout, not one of them on the controls as made.
  if (page == show_map_screen.tab_sheet) {
    EXPECT_TRUE(run_until([] { return show_map_runs > 0; }, 3000)) << "Show_Map filled";
  }
  std::vector<Placed> out;
  collect(page, "", out);
  return out;
}

std::vector<Placed> object_tab_controls() { return page_controls(object_tab_page()); }

// Where the object tab's controls stand apart from their own content: each
// inside its parent, no two siblings on top of each other.
void expect_laid_out_apart(const std::vector<Placed>& placed, const char* language) {
  SCOPED_TRACE(language);
  for (size_t i = 0; i < placed.size(); i++) {
    const Placed& c = placed[i];
    EXPECT_GE(c.rect.left(), -1) << c.path << " cut at the left";
    EXPECT_LE(c.rect.right(), c.parent_width) << c.path << " cut at the right";
    for (size_t j = i + 1; j < placed.size(); j++) {
      const Placed& d = placed[j];
      if (c.path.substr(0, c.path.rfind('/')) != d.path.substr(0, d.path.rfind('/'))) continue;
      EXPECT_FALSE(c.rect.intersects(d.rect)) << c.path << " and " << d.path << " overlap";
    }
  }
}

// The tree's columns and the details' columns in full view, the first one
// where the language begins to read.
void expect_columns_in_view(bool right_to_left) {
  auto* tree = static_cast<QTreeWidget*>(object_tree()->widget());
  const int room = tree->viewport()->width();
  for (int c = 0; c < tree->columnCount(); c++) {
    SCOPED_TRACE(c);
    const int at = tree->header()->sectionViewportPosition(c);
    EXPECT_GE(at, 0);
    EXPECT_LE(at + tree->header()->sectionSize(c), room);
  }
  const int object_at = tree->header()->sectionViewportPosition(0);
  const int time_at = tree->header()->sectionViewportPosition(2);
  EXPECT_EQ(object_at > time_at, right_to_left) << "the \"Object\" column begins the line";
  auto* grid = static_cast<QTableWidget*>(object_details_grid()->widget());
  const int field_at = grid->columnViewportPosition(0);
  EXPECT_GE(field_at, 0) << "the details' first column is cut";
  EXPECT_LE(field_at + grid->columnWidth(0), grid->viewport()->width());
}

TEST(RightToLeft, TheObjectTabsControlsAndColumnsStandApartInBothLanguages) {
  start_demo_cell();
  open_group_from_chart(GRP_ETHERNET);
  select_tree_item("Robot_1_Link");
  ASSERT_NE(object_tab_page(), nullptr);
  expect_laid_out_apart(object_tab_controls(), "English");
  expect_columns_in_view(false);
  save_grab(front->widget(), "object_tab_english");
  next_language();
  ASSERT_STREQ(Plint_Lang.Name, "Hebrew");
  expect_laid_out_apart(object_tab_controls(), "Hebrew");
  expect_columns_in_view(true);
  EXPECT_EQ(to_text(object_details_grid()->Cells[0][0]), std::string("שדה")) << "headings in Hebrew";
  save_grab(front->widget(), "object_tab_hebrew_columns");
  next_language();
  ASSERT_STREQ(Plint_Lang.Name, "English");
  expect_columns_in_view(false);
}

// In Hebrew every control stands where the English one stands, mirrored in
// its parent, and controls of one parent overlap in Hebrew exactly where
// they overlap in English.
void expect_mirrored(const std::vector<Placed>& english, const std::vector<Placed>& hebrew) {
  ASSERT_EQ(hebrew.size(), english.size());
  for (size_t i = 0; i < english.size(); i++) {
    const Placed& e = english[i];
    const Placed& h = hebrew[i];
    SCOPED_TRACE(e.path);
    ASSERT_EQ(h.path, e.path);
    EXPECT_NEAR(h.rect.left(), e.parent_width - e.rect.left() - e.rect.width(), 3);
    EXPECT_NEAR(h.rect.width(), e.rect.width(), 2);
    // The page may be a few pixels lower in Hebrew (its tabs' script is
    // taller): heights follow their parent's.
    const double scale = e.parent_height > 0 ? double(h.parent_height) / e.parent_height : 1;
    EXPECT_NEAR(h.rect.top(), e.rect.top() * scale, 2);
    EXPECT_NEAR(h.rect.height(), e.rect.height() * scale, 2);
  }
  for (size_t i = 0; i < english.size(); i++)
    for (size_t j = i + 1; j < english.size(); j++) {
      const std::string& a = english[i].path;
      const std::string& b = english[j].path;
      if (a.substr(0, a.rfind('/')) != b.substr(0, b.rfind('/'))) continue;
      EXPECT_EQ(hebrew[i].rect.intersects(hebrew[j].rect),
                english[i].rect.intersects(english[j].rect))
          << a << " and " << b;
    }
}

TEST(RightToLeft, TheObjectTabIsTheMirrorOfItsEnglishLayout) {
  start_demo_cell();
  open_group_from_chart(GRP_ETHERNET);
  select_tree_item("Robot_1_Link");
  ASSERT_NE(object_tab_page(), nullptr);
  const std::vector<Placed> english = object_tab_controls();
  ASSERT_GE(english.size(), 3u);
  next_language();
  ASSERT_STREQ(Plint_Lang.Name, "Hebrew");
  const std::vector<Placed> hebrew = object_tab_controls();
  save_grab(front->widget(), "object_tab_mirrored");
  expect_mirrored(english, hebrew);
  next_language();
  ASSERT_STREQ(Plint_Lang.Name, "English");
}

// The demo's other arranged pages, each shown in turn.
TEST(RightToLeft, EveryArrangedPageIsTheMirrorOfItsEnglishLayout) {
  start_demo_cell();
  std::vector<sScreen*> pages;
  for (sScreen* s : screens)
    if (s && s->tab_sheet && s->tab_sheet->TabVisible && s != &info_screen) pages.push_back(s);
  ASSERT_GE(pages.size(), 3u);
  std::vector<std::vector<Placed>> english;
  for (sScreen* s : pages) {
    english.push_back(page_controls(s->tab_sheet));
    // Each control whole in its parent, also on the first page, which is
    // built before the tab row takes its height.
    for (const Placed& c : english.back())
      EXPECT_LE(c.rect.bottom(), c.parent_height) << s->name << c.path << " cut at the bottom";
  }
  next_language();
  ASSERT_STREQ(Plint_Lang.Name, "Hebrew");
  for (size_t i = 0; i < pages.size(); i++) {
    SCOPED_TRACE(pages[i]->name);
    const std::vector<Placed> hebrew = page_controls(pages[i]->tab_sheet);
    save_grab(front->widget(), (std::string("hebrew_page_") + pages[i]->name).c_str());
    expect_mirrored(english[i], hebrew);
  }
  next_language();
  ASSERT_STREQ(Plint_Lang.Name, "English");
}

}  // namespace

namespace {

// A line's number labels put their caption, in the language's words, on the
// side the language reads from, as soon as the language changes.
TEST(RightToLeft, TheLinesNumberLabelsChangeSidesWithTheLanguage) {
  start_demo_cell();
  while (std::string(Plint_Lang.Name) != "English") next_language();
  sLine_Column* column = line_column(0);
  ASSERT_NE(column, nullptr);
  ASSERT_GT(column->info_count, 0);
  TNumLab* label = column->infos[0];
  ASSERT_NE(label, nullptr);
  const std::string caption = label->LeftText.utf8();
  ASSERT_FALSE(caption.empty());
  // Whether the label, as drawn, has text pixels between x0 and x1.
  const auto drawn_between = [label](int x0, int x1) {
    const QImage image = label->widget()->grab().toImage();
    for (int x = std::max(0, x0); x < std::min(x1, image.width()); x++)
      for (int y = 0; y < image.height(); y++)
        if (qGray(image.pixel(x, y)) < 60) return true;
    return false;
  };
  EXPECT_TRUE(drawn_between(0, label->LeftSpace)) << "the caption on the left";
  next_language();
  ASSERT_STREQ(Plint_Lang.Name, "Hebrew");
  EXPECT_EQ(caption, "Layers");
  EXPECT_EQ(label->RightText.utf8(), "שכבות");
  EXPECT_EQ(label->LeftText.utf8(), "");
  EXPECT_EQ(label->RightTextAlignment, taRightJustify);
  EXPECT_TRUE(drawn_between(label->LeftSpace + label->LabelWidth + 4, label->Width)) << "the caption on the right";
  next_language();
  ASSERT_STREQ(Plint_Lang.Name, "English");
  EXPECT_EQ(label->LeftText.utf8(), caption);
  EXPECT_EQ(label->LeftTextAlignment, taLeftJustify);
}

}  // namespace
