// The object tab across a language change: its page keeps the group's name
// as its caption, in the new language's title of the group.
#include <gtest/gtest.h>

#include <string>

#include "app/pallet_design/products.h"
#include "app/shell/front.h"
#include "app/shell/lang_choice.h"
#include "app/shell/trace.h"
#include "app/store/object_tab.h"
#include "app/store/store_groups.h"
#include "shared/lang_text.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace object_tab_test;

TEST(ObjectTabCaption, StaysTheGroupsNameAcrossLanguageChanges) {
  start_demo_cell();
  open_group_from_chart(GRP_ROBOTS);
  TTabSheet* page = object_tab_page();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(to_text(page->Caption), std::string("Robots"));
  next_language();
  ASSERT_STREQ(Plint_Lang.Name, "Hebrew");
  EXPECT_EQ(to_text(page->Caption), std::string("רובוטים"));
  save_grab(front->widget(), "object_tab_hebrew");
  next_language();
  EXPECT_EQ(to_text(page->Caption), std::string("Robots"));
}

// The products opened from the Products page's box, as a person opens
// them: the page and the tree's root read the group's title in each
// language, never the caption of the products' own field "Title:".
TEST(ObjectTabCaption, ProductsReadTheGroupsTitleNotTheirTitleField) {
  start_demo_cell();
  struct Case {
    const char* language;
    const char* title;
  };
  for (const Case& c : {Case{"English", "Product"}, Case{"Hebrew", "מוצר"}, Case{"English", "Product"}}) {
    SCOPED_TRACE(c.language);
    while (std::string(Plint_Lang.Name) != c.language) next_language();
    TdxOrgChart* chart = products_chart();
    ASSERT_NE(chart, nullptr);
    bool clicked = false;
    for (TdxOcNode* n : chart->all_nodes())
      if (n->Data == GRP_PRODUCT + 1) {
        chart->click_node(n);
        clicked = true;
      }
    ASSERT_TRUE(clicked) << "the Products page has the products' box";
    run_for(50);
    TTabSheet* page = object_tab_page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(to_text(page->Caption), std::string(c.title));
    TcxTreeList* tree = object_tree();
    ASSERT_NE(tree, nullptr);
    ASSERT_GT(tree->NodeCount(), 0);
    EXPECT_EQ(to_text(tree->NodeText(0, 0)), std::string(c.title));
  }
  save_grab(front->widget(), "object_tab_products");
}

}  // namespace
