#include "app/robot/robot_start.h"

#include <cstdlib>

#include "app/shell/development_menus.h"
#include "app/shell/windows.h"

int32_t atol_text(const char* text) { return text ? static_cast<int32_t>(atol(text)) : 0; }

// The pick buffer comes with the robot talk; there is nothing to empty yet.
void reset_picb() {}

// The per-robot utility items (download, upload, delete jobs) come with the
// robot talk; the menus themselves exist from start-up on.
void add_robot_development_menus() {
  add_menu_items("Motoman TesT", {"Test Screen"});
  add_menu_items("Motoman Utility A", {});
}

void show_robot_test_form(int show) {
  if (!frm_test_moto) {
    if (!show) return;
    Application->CreateForm(frm_test_moto);
  }
  if (show) {
    frm_test_moto->Show();
  } else {
    frm_test_moto->Visible = false;
  }
}
