// The Incoming Conveyor window opened by a conveyor's "Edit:" button over a
// loaded conveyor item: its run offset in the edits, OK writing the edits
// back into "Mesila:" and saving the item; a picture under build/.
#include "app/palletising/incoming_conveyor.h"

#include <gtest/gtest.h>

#include <QImage>

#include "app/cell/robot_groups.h"
#include "app/shell/basics.h"
#include "app/store/store_groups.h"
#include "tests/cell_map/cell_installation.h"
#include "tests/vcl/offscreen_app.h"

namespace {

using namespace cell_map_test;

class IncomingConveyor : public Cell_Installation {};

TEST_F(IncomingConveyor, TheEditButtonShowsTheOffsetAndOkSavesTheEditedOne) {
  write("conveyors", "In_1", {"Title: Infeed 1", "Mesila: 12,-40,7"});
  application({});
  load();
  register_incoming_conveyor();
  sUser* conveyor = item(GRP_CONVEYORS, "In_1");
  ASSERT_NE(conveyor, nullptr);
  conveyors_Gui_FN("Edit:", GUI_BUTTON, conveyor);
  ASSERT_NE(win_dlift, nullptr);
  EXPECT_TRUE(win_dlift->Visible);
  EXPECT_EQ(win_dlift->Caption.get().utf8(), "Incoming Conveyor");
  EXPECT_EQ(win_dlift->Width, 814);
  EXPECT_EQ(win_dlift->Height, 588);
  EXPECT_EQ(win_dlift->TabRun->Caption.get().utf8(), "Run ");
  EXPECT_EQ(win_dlift->TabTeach->Caption.get().utf8(), "Teach");
  EXPECT_EQ(win_dlift->lab_rob->Caption.get().utf8(), "Infeed 1");
  EXPECT_EQ(win_dlift->ed_run_x->Text.get().utf8(), "12");
  EXPECT_EQ(win_dlift->ed_run_y->Text.get().utf8(), "-40");
  EXPECT_EQ(win_dlift->ed_run_z->Text.get().utf8(), "7");
  EXPECT_FALSE(QImage(QString::fromStdString(save_grab(win_dlift->widget(), "incoming_conveyor"))).isNull());
  win_dlift->ed_run_x->Text = String("150");
  win_dlift->ed_run_z->Text = String("9 mm");
  win_dlift->But_OK->OnClick(win_dlift->But_OK);
  EXPECT_FALSE(win_dlift->Visible);
  EXPECT_STREQ(get_item_field_value(conveyor, "Mesila:", 0), "150,-40,9");
  const std::string saved =
      app_setup_test::read_file(root / "APP_DATA/Applications/Cell/conveyors/In_1.txt");
  EXPECT_NE(saved.find("Mesila: 150,-40,9"), std::string::npos) << saved;
  // Cancel and Apply do nothing of their own.
  EXPECT_FALSE(win_dlift->but_Cancel->OnClick);
  EXPECT_FALSE(win_dlift->but_Apply->OnClick);
}

}  // namespace
