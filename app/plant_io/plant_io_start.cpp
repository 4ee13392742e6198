/*
 * Joins the I/O cards, the Modbus devices and the plant links to the application. The PLC exchange
 * and the external selection groups register first, then each store group gets its callback and
 * button.
 */
#include "app/plant_io/plant_io_start.h"

#include "app/plant_io/ext_selection_link.h"
#include "app/plant_io/plc_exchange.h"
#include "app/plant_io/telegram_link.h"

#include "app/shell/development_menus.h"
#include "app/store/store_groups.h"

namespace {

// One row per entry of groups[] below, in the same order. The groups are handed these rows, so the
// table has static storage.
sLangText show_ios_buttons[2][1] = {{{"Show_Ios:", "Show_Ios:", nullptr, nullptr, 0, {}}},
                                    {{"Show_Ios:", "Show_Ios:", nullptr, nullptr, 0, {}}}};

}  // namespace

void register_plant_io_groups() {
  register_plc_exchange();
  register_ext_selection_groups();
  const struct {
    int number;
    Group_Gui_FN callback;
  } groups[2] = {{GRP_PC_CARDS, PC_Cards_Gui_FN}, {GRP_MODBUS, Modbus_Gui_FN}};
  for (int i = 0; i < 2; i++) {
    sAny_Group* group = store_group(groups[i].number);
    // A group the store does not hold is skipped, and the other is still set up.
    if (!group) continue;
    group->callback = groups[i].callback;
    group->buttons = show_ios_buttons[i];
    group->button_count = 1;
  }
}

void add_io_development_menu() { add_menu_items("MGRP_IO", {}); }


void add_disk_telegram_menu() {
  add_menu_items("Disk Telegram", {"Add Subn"}, [] {
    add_demo_sub_message();
    return 0;
  });
}

void open_plant_links() {
  open_external_selection_link();
  open_telegram_link();
}
