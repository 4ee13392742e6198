#include "app/store/group_callbacks.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/file_tests.h"
#include "shared/folders.h"
#include "shared/text_utils.h"

// The application named by the set-up becomes the current application when
// its item is loaded (or handed over with any other event), and its language
// folder the current one: the application's own texts when it has them, else
// the installation's.
long Applications_Gui_FN(const char*, long, sUser* item) {
  if (item == nullptr) return 0;
  static char current[ITEM_TEXT_SIZE];
  str_set(current, item_field_value(&Plint_Setup, 4), ITEM_TEXT_SIZE);
  rtrail(current);
  if (current[0] == 0 || strcasecmp(item->Name, current) != 0) return 0;
  if (item != &Plint_Setup_Application) {
    std::memcpy(static_cast<void*>(&Plint_Setup_Application), item, sizeof(sUser));
    repoint_item(&Plint_Setup_Application);
  }
  static char texts[ITEM_TEXT_SIZE];
  format_text(texts, ITEM_TEXT_SIZE, "%s/%s/Texts", APP_DIRECTORY,
           item_field_value(&Plint_Setup_Application, 3));
  if (dir_exist_qn(texts))
    str_set(LANG_DIRECTORY, texts, ITEM_TEXT_SIZE);
  else
    format_text(LANG_DIRECTORY, ITEM_TEXT_SIZE, "%s/Langs", BASE_DIRECTORY);
  return 0;
}

// Callbacks of groups whose behaviour comes with their own subsystem.

long Layouts_Gui_FN(const char*, long, sUser*) { return 0; }
long Setups_Gui_FN(const char*, long, sUser*) { return 0; }
long Status_Lists_Gui_FN(const char*, long, sUser*) { return 0; }
long Work_Areas_Gui_FN(const char*, long, sUser*) { return 0; }
long Robots_Gui_FN(const char*, long, sUser*) { return 0; }
long Assorted_ios_Gui_FN(const char*, long, sUser*) { return 0; }
long Assorted_Locations_Gui_FN(const char*, long, sUser*) { return 0; }
long Loc_Cycle_Gui_FN(const char*, long, sUser*) { return 0; }
long Loc_List_Gui_FN(const char*, long, sUser*) { return 0; }
long Tools_Gui_FN(const char*, long, sUser*) { return 0; }
long Aligns_Gui_FN(const char*, long, sUser*) { return 0; }
long lightings_Gui_FN(const char*, long, sUser*) { return 0; }
long fixed_points_Gui_FN(const char*, long, sUser*) { return 0; }
long frames_Gui_FN(const char*, long, sUser*) { return 0; }
long conveyors_Gui_FN(const char*, long, sUser*) { return 0; }
long trays_Gui_FN(const char*, long, sUser*) { return 0; }
long Locations_Gui_FN(const char*, long, sUser*) { return 0; }
long paths_Gui_FN(const char*, long, sUser*) { return 0; }
long parts_Gui_FN(const char*, long, sUser*) { return 0; }
long PP_To_Tray_App_Details_Gui_FN(const char*, long, sUser*) { return 0; }
long Batch_Gui_FN(const char*, long, sUser*) { return 0; }
long Product_Gui_FN(const char*, long, sUser*) { return 0; }
long One_Pall_App_Gui_FN(const char*, long, sUser*) { return 0; }
long One_Pall_Graphics_Gui_FN(const char*, long, sUser*) { return 0; }
long Pall_Locations_Gui_FN(const char*, long, sUser*) { return 0; }
long One_Pall_Line_Gui_FN(const char*, long, sUser*) { return 0; }
long Pall_Base_Gui_FN(const char*, long, sUser*) { return 0; }
long Pall_Cats_Gui_FN(const char*, long, sUser*) { return 0; }
long Pall_Optimise_Gui_FN(const char*, long, sUser*) { return 0; }
long Pall_Switch_Gui_FN(const char*, long, sUser*) { return 0; }
long Pall_Speeds_Gui_FN(const char*, long, sUser*) { return 0; }
long Pallette_Gui_FN(const char*, long, sUser*) { return 0; }
long Mezure_Gui_FN(const char*, long, sUser*) { return 0; }
long Fudge_Tables_Gui_FN(const char*, long, sUser*) { return 0; }
long Font_Gui_FN(const char*, long, sUser*) { return 0; }
long Anchor_Gui_FN(const char*, long, sUser*) { return 0; }
long List_of_Anchors_Gui_FN(const char*, long, sUser*) { return 0; }
long List_of_Mesurement_Faces_Gui_FN(const char*, long, sUser*) { return 0; }
long Calibration_Gui_FN(const char*, long, sUser*) { return 0; }
long pics_Gui_FN(const char*, long, sUser*) { return 0; }
long Vision_Gui_FN(const char*, long, sUser*) { return 0; }
long Cameras_Gui_FN(const char*, long, sUser*) { return 0; }
long Cam_Params_Gui_FN(const char*, long, sUser*) { return 0; }
long external_selections_Gui_FN(const char*, long, sUser*) { return 0; }
long historys_Gui_FN(const char*, long, sUser*) { return 0; }
long Cond_Palls_Gui_FN(const char*, long, sUser*) { return 0; }
long generics_Gui_FN(const char*, long, sUser*) { return 0; }
long generic_One_Pall_Graphics_Gui_FN(const char*, long, sUser*) { return 0; }
