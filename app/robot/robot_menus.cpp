/*
 * Builds the robot entries of the development menus and carries them out.
 * add_robot_development_menus registers one set of entries per robot, all sharing the same handler
 * functions, and each handler learns its robot from the argument of the chosen entry. The handlers
 * then run the job transfers on robot_driver_table, or on the kit's own download where robot 0's
 * type asks for it.
 */
#include "app/robot/robot_menus.h"

#include <cstdio>

#include "app/robot/motocom_driver.h"
#include "app/robot/robot_cell_items.h"
#include "app/robot/robot_driver_table.h"
#include "app/robot/robot_jobs.h"
#include "app/robot/robot_link_setup.h"
#include "app/robot/robot_start.h"
#include "app/robot/robot_test_window.h"
#include "app/shell/basics.h"
#include "app/shell/message_boxes.h"
#include "shared/chat_viewer.h"
#include "shared/text_utils.h"

namespace {

void add_item(const char* caption, int (*function)(), int argument) {
  // Zeroed first, so fields not filled here hold no leftovers.
  sMenu_Function_Item item{};
  str_set(item.caption, caption, sizeof item.caption);
  item.function = function;
  item.argument = argument;
  add_development_menu_item(&item);
}

int menu_robot() { return Menu_Item_Called; }

}  // namespace

void add_robot_development_menus() {
  // The category is set before the entries that belong under it; the next call starts another one.
  set_development_menu_cat("Motoman TesT");
  add_item("Test Screen", show_robot_test_window, 0);
  set_development_menu_cat("Motoman Utility A");
  char caption[TEXT_SIZE + 100];  // cut to the entry's 80 characters when added
  for (int i = 0; i < num_robot_items && i < MAX_ROBOTS; i++) {
    const char* name = robot_items[i].Name;
    // Captions count robots from 1 while the argument stays the index from 0: "[1]" belongs to
    // argument 0. The precision keeps a long name within the buffer.
    snprintf(caption, sizeof caption, "Download To Motoman Robot [%d] %.899s", i + 1, name);
    add_item(caption, menu_download_to_robot, i);
    snprintf(caption, sizeof caption, "Download (w/o Locations) To Motoman Robot %d %.899s", i + 1, name);
    add_item(caption, menu_download_without_locations, i);
    snprintf(caption, sizeof caption, "Upload from Motoman Robot %d %.899s", i + 1, name);
    add_item(caption, menu_upload_from_robot, i);
  }
  add_item("Download To All Robots", menu_download_to_all_robots, 0);
  for (int i = 0; i < num_robot_items && i < MAX_ROBOTS; i++) {
    snprintf(caption, sizeof caption, "DELETE ALL JOBS Robot [%d] %.899s", i + 1, robot_items[i].Name);
    add_item(caption, menu_delete_all_jobs, i);
  }
}

int menu_download_to_robot() {
  const int r = menu_robot();
  robot_trace("Download Robot", r);
  // The type comes from robot 0 even when r is another robot, because one driver serves them all.
  const int type = atol_text(robot_field(0, ROBOT_FIELD_COM_TYPE));
  if (type == COM_TYPE_HOST_CONTROL) robot_download_all_jobs(&robot_driver_table, r, 1, 0);
  else if (type == COM_TYPE_MOTOCOM) motocom_download_all_jobs(r);
  return 0;
}

int menu_download_without_locations() {
  const int r = menu_robot();
  robot_trace("Download Robot", r);
  // The two ones are keep record and strip: sent files move into "record", and empty position
  // sections are taken out first.
  robot_download_all_jobs(&robot_driver_table, r, 1, 1);
  return 0;
}

int menu_upload_from_robot() {
  const int r = menu_robot();
  robot_trace("Upload From Robot", r);
  robot_upload_all_jobs(&robot_driver_table, r);
  return 0;
}

int menu_download_to_all_robots() {
  for (int i = 0; i < num_robot_items && i < MAX_ROBOTS; i++) {
    robot_trace("Download Robot", i);
    // Files move into "record" only with the last robot; moved earlier, they would be gone from
    // the download folder for the robots still to come. With three robots the flag runs 0, 0, 1.
    robot_download_all_jobs(&robot_driver_table, i, i == num_robot_items - 1 ? 1 : 0, 0);
  }
  return 0;
}

int menu_delete_all_jobs() {
  const int r = menu_robot();
  // The index is checked before robot_items is read for the question.
  if (r < 0 || r >= MAX_ROBOTS) return 0;
  char text[200];
  snprintf(text, sizeof text, "Delete All Jobs On Robot [%s] ?", robot_items[r].Name);
  // Any answer but 1 leaves the robot's jobs alone.
  if (ask_ok_cancel("", text) != 1) return 0;
  robot_trace("Delete Robot", r);
  robot_delete_all_jobs(&robot_driver_table, r);
  return 0;
}
