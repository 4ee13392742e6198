// The event callbacks of the program's own store groups. Each belongs to the
// subsystem that owns its group; until that subsystem gives it behaviour it
// answers 0 to every event and changes nothing.
#pragma once

#include "app/store/auths.h"
#include "app/store/users.h"
#include "shared/store_item.h"

// Declares one handler signature for the store groups' events, so that a group can hold any of
// them as its callback. load_group_items makes its call last, with empty text, GUI_GROUP_LOADED
// and a null item, so a handler must test item before using it. By then the ring is complete and
// its identifiers are repaired, though a stop signal may have cut the load short. The answer,
// narrowed to int, becomes the load's own result; 0 also comes back when the group has no callback
// or its storage could not be had.
long Applications_Gui_FN(const char* text, long code, sUser* item);
long Setups_Gui_FN(const char* text, long code, sUser* item);
long ALARM_Gui_FN(const char* text, long code, sUser* item);
// Defined through NOT_BUILT_CALLBACK, which leaves all three arguments unread, so a null item does
// no harm here. The macro turns the function's name into the traced text, so renaming the function
// changes the trace too.
long Status_Lists_Gui_FN(const char* text, long code, sUser* item);
long Aligns_Gui_FN(const char* text, long code, sUser* item);
long trays_Gui_FN(const char* text, long code, sUser* item);
long paths_Gui_FN(const char* text, long code, sUser* item);
long parts_Gui_FN(const char* text, long code, sUser* item);
long PP_To_Tray_App_Details_Gui_FN(const char* text, long code, sUser* item);
long Product_Gui_FN(const char* text, long code, sUser* item);
long One_Pall_App_Gui_FN(const char* text, long code, sUser* item);
long One_Pall_Graphics_Gui_FN(const char* text, long code, sUser* item);
long Pall_Locations_Gui_FN(const char* text, long code, sUser* item);
long One_Pall_Line_Gui_FN(const char* text, long code, sUser* item);
long Pall_Base_Gui_FN(const char* text, long code, sUser* item);
long Pall_Cats_Gui_FN(const char* text, long code, sUser* item);
long Pall_Optimise_Gui_FN(const char* text, long code, sUser* item);
long Pall_Switch_Gui_FN(const char* text, long code, sUser* item);
long Pall_Speeds_Gui_FN(const char* text, long code, sUser* item);
long Pallette_Gui_FN(const char* text, long code, sUser* item);
long Mezure_Gui_FN(const char* text, long code, sUser* item);
long Fudge_Tables_Gui_FN(const char* text, long code, sUser* item);
long Font_Gui_FN(const char* text, long code, sUser* item);
long Anchor_Gui_FN(const char* text, long code, sUser* item);
long List_of_Anchors_Gui_FN(const char* text, long code, sUser* item);
long List_of_Mesurement_Faces_Gui_FN(const char* text, long code, sUser* item);
long Calibration_Gui_FN(const char* text, long code, sUser* item);
long pics_Gui_FN(const char* text, long code, sUser* item);
long Vision_Gui_FN(const char* text, long code, sUser* item);
long Cameras_Gui_FN(const char* text, long code, sUser* item);
long Cam_Params_Gui_FN(const char* text, long code, sUser* item);
long external_selections_Gui_FN(const char* text, long code, sUser* item);
long historys_Gui_FN(const char* text, long code, sUser* item);
long Cond_Palls_Gui_FN(const char* text, long code, sUser* item);
long generics_Gui_FN(const char* text, long code, sUser* item);
long generic_One_Pall_Graphics_Gui_FN(const char* text, long code, sUser* item);
