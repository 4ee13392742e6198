// The object tab across a language change: its page keeps the group's name
// as its caption, in the new language's title of the group.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
