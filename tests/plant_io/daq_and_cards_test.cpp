// The analog input test window over the simulated kit, and the events of the
// "PC Cards" group: the port and variable choices, the move of the old block
// tables of an item of version 2.5, and the "Show_Ios:" button.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/plant_io/daq_controls.h"
#include "app/plant_io/io_board.h"
#include "app/plant_io/io_display.h"
#include "app/plant_io/io_polling.h"
#include "app/store/item_lookup.h"
#include "platform/daqnavi/daqnavi.h"
#include "shared/names.h"
#include "shared/variables.h"
#include "tests/plant_io/plant_demo.h"

using namespace plant_test;

namespace {
// Each test of the window begins with no board chosen and gives the choice
// it made back.
class AnalogTestWindow : public ::testing::Test {
 protected:
  void SetUp() override { daq_state.device_selected = false; }
  void TearDown() override { daq_state.device_selected = false; }
};
}  // namespace

TEST_F(AnalogTestWindow, StartSelectsTheDefaultBoardAndListsEachBlock) {
  daq_sim_reset();
  ensure_application();
  TFormAn* form = make_daq_holder();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->Visible);
  EXPECT_FALSE(daq_state.device_selected);
  // The settings start at 0: the blocks hold no samples.
  form->bt_startClick(form);
  EXPECT_TRUE(daq_state.device_selected);
  EXPECT_EQ(to_text(form->Dname->Caption), std::string("USB-4702,BID#0"));
  EXPECT_TRUE(form->bt_stop->Visible);
  EXPECT_FALSE(form->bt_start->Visible);
  ASSERT_TRUE(run_until([] {
    std::lock_guard<std::mutex> hold(daq_lock);
    return daq_state.data_events >= 1;
  }));
  form->Timer1Timer(form);
  EXPECT_EQ(form->ListBox1->Items->Count(), 1);
  EXPECT_EQ(to_text(form->ListBox1->Items->Strings(0)), std::string("Data"));
  form->bt_stopClick(form);

  // Four samples per block of two channels.
  daq_state.channel_count = 2;
  daq_state.interval_count = 2;
  form->bt_startClick(form);
  ASSERT_TRUE(run_until([] {
    std::lock_guard<std::mutex> hold(daq_lock);
    return daq_state.data_events >= 1;
  }));
  form->Timer1Timer(form);
  EXPECT_EQ(form->ListBox1->Items->Count(), 5);
  EXPECT_EQ(std::string(to_text(form->ListBox1->Items->Strings(1))).rfind("0: ", 0), 0u);
  EXPECT_EQ(to_text(form->tp_secs->Caption), std::string("1"));
  form->bt_stopClick(form);
  EXPECT_FALSE(form->Timer1->Enabled);
}

TEST_F(AnalogTestWindow, AMissingBoardIsShownAsTheFailingControl) {
  daq_sim_reset();
  daq_sim_add_board(5, "PCIE-1730,BID#5", 4);
  ensure_application();
  TFormAn* form = make_daq_holder();
  EXPECT_FALSE(select_daq_device(L"USB-4702,BID#0"));
  EXPECT_TRUE(form->Lab_Err->Visible);
  EXPECT_EQ(to_text(form->Error_Fn->Caption), std::string("Digital O Fails"));
  unsigned char bytes[2] = {};
  EXPECT_TRUE(select_daq_device(L"PCIE-1730,BID#5"));
  daq_sim_set_input(5, 1, 0x77);
  EXPECT_TRUE(daq_read_inputs(bytes, 2));
  EXPECT_EQ(bytes[1], 0x77);
  EXPECT_FALSE(daq_read_inputs(bytes, 5));  // more ports than the board has
}

TEST(PcCardsEvents, ChoicesOldTablesAndTheShowIosButton) {
  daq_sim_reset();
  PlantDemo demo;
  // An item of version 2.5 keeps its blocks in the old tables.
  std::string old_item = Item("Sim_IO")
                             .field("Device_Type:", "0, IO_Device_Advantech_DAQ")
                             .field("Inputs:", "16")
                             .field("Outputs:", "16")
                             .table("port_list", {"Title.", "In_Or_Out."},
                                    {{"Sensors", "0, Input"}, {"Lamps", "1, Output"}})
                             .table("in_list", BLOCK_COLUMNS, {{"0", "16", "IO_Names"}})
                             .table("ot_list", BLOCK_COLUMNS, {{"8", "", "IO_Names"}})
                             .done();
  old_item.replace(old_item.find("3.3484"), 6, "2.5");
  demo.write("Devices/Sim_IO.txt", old_item);
  demo.start();
  sUser* item = get_item_by_name(13, "Sim_IO");
  ASSERT_NE(item, nullptr);
  S0buffer* in_rows = item_table_rows(item, "dev_in_list:");
  ASSERT_NE(in_rows, nullptr);
  ASSERT_EQ(num_in_buffer(in_rows), 1);
  auto* row = static_cast<const sBLine*>(position_in_buffer(in_rows, 0));
  EXPECT_STREQ(bline_cell(row, 0), "0");
  EXPECT_STREQ(bline_cell(row, 2), "IO_Names");
  S0buffer* out_rows = item_table_rows(item, "dev_ot_list:");
  ASSERT_EQ(num_in_buffer(out_rows), 1);
  EXPECT_STREQ(bline_cell(static_cast<const sBLine*>(position_in_buffer(out_rows, 0)), 1), "");
  // Saved: the file now has the new tables.
  std::ifstream saved(demo.app() / "Devices" / "Sim_IO.txt");
  std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("dev_in_list;"), std::string::npos);

  // The port choice: "(n) title" for each port row, then no more.
  Dynamic_Combo_Num = 1;
  EXPECT_EQ(PC_Cards_Gui_FN("Port.", GUI_COMBO_ITEM, item), 1);
  EXPECT_STREQ(Dynamic_Combo_Item, "(1) Lamps");
  Dynamic_Combo_Num = 2;
  EXPECT_EQ(PC_Cards_Gui_FN("Port.", GUI_COMBO_ITEM, item), 0);
  Dynamic_Combo_Num = 0;
  EXPECT_EQ(PC_Cards_Gui_FN("Var.", GUI_COMBO_ITEM, item), 1);
  EXPECT_STRNE(Dynamic_Combo_Item, "");

  // The button rebuilds the links and shows the ports, output rows green.
  EXPECT_EQ(PC_Cards_Gui_FN("Show_Ios:", GUI_BUTTON, item), 0);
  ASSERT_NE(form_show_ios, nullptr);
  EXPECT_TRUE(form_show_ios->Visible);
  EXPECT_EQ(to_text(form_show_ios->Caption), std::string("Current IO's"));
  EXPECT_EQ(form_show_ios->grid_ios->RowCount, 3);
  TBrush brush;
  TFont font;
  form_show_ios->grid_iosGetCellColor(nullptr, 2, 1, 0, &brush, &font);
  EXPECT_EQ(brush.Color, clGreen);
  form_show_ios->grid_iosGetCellColor(nullptr, 1, 1, 0, &brush, &font);
  EXPECT_EQ(brush.Color, clLime);
  EXPECT_TRUE(form_show_ios->grid_iosCanClickCell(nullptr, 2, 3));
  EXPECT_FALSE(form_show_ios->grid_iosCanClickCell(nullptr, 1, 3));
}
