// The demo installation's sample pictures: its pics item "Samples" loads
// without a warning, and the item's "Edit:" button opens the Picture List
// on its bitmaps, which Next steps through.
#include <gtest/gtest.h>

#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/picture_lists.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

TEST(DemoPictures, TheSamplesItemShowsItsPicturesInThePictureList) {
  ensure_application();
  object_tab_test::WarningCounter warnings;
  qApp->installEventFilter(&warnings);
  object_tab_test::start_demo_cell(false);
  qApp->removeEventFilter(&warnings);
  EXPECT_EQ(warnings.shown, 0);
  sUser* samples = get_item_by_name(GRP_PICS, "Samples");
  ASSERT_NE(samples, nullptr);
  sAny_Group* group = store_group(GRP_PICS);
  ASSERT_EQ(group->callback, pics_Gui_FN);
  ASSERT_EQ(group->button_count, 1);
  EXPECT_EQ(group->callback("Edit:", GUI_BUTTON, samples), 0);
  ASSERT_NE(form_pics, nullptr);
  EXPECT_TRUE(form_pics->Visible);
  EXPECT_EQ(num_in_buffer(&picture_files), 3);
  EXPECT_EQ(picture_max_number, 3);
  EXPECT_TRUE(form_pics->Image->Visible);
  EXPECT_EQ(form_pics->Image->Picture.Width(), 160);
  form_pics->but_next->OnClick(form_pics->but_next);
  EXPECT_EQ(picture_current, 1);
  run_for(50);
  save_grab(form_pics->widget(), "demo_picture_list");
  form_pics->but_ok->OnClick(form_pics->but_ok);
  EXPECT_FALSE(form_pics->Visible);
}

}  // namespace
