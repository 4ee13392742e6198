/*
 * Gives the tray and generic stores their field tables, list-section fields and buttons, then has
 * the graphics group register itself. The group records point into the tables here instead of
 * holding copies, so the tables must live as long as the program. Both stores go through one
 * template and are therefore set up in the same way.
 */
#include "app/pick_place/pp_groups.h"

#include "app/pick_place/pp_graphics.h"
#include "app/store/field_definitions.h"
#include "app/store/store_groups.h"

namespace {

using namespace field_definitions;

constexpr const char* SPACE_HINT = "Space between parts";

sTitles generics_fields[] = {
    text("Title:"),          text("Robot_Job:"),
    link("Sub_generic:", GRP_GENERICS), link("Base:", GRP_LOCATIONS),
    text("generic_XX:"),     text("generic_YY:"),
    text("Part_XX:"),        text("Part_YY:"),
    text("Part_Two_XX:"),    text("Rim_Space:"),
    text("Space_XX:", SPACE_HINT), text("Space_YY:", SPACE_HINT),
    text("Avoid_Corners:"),
};

sTitles trays_fields[] = {
    link("Sub_Tray:", GRP_TRAYS), link("Base:", GRP_LOCATIONS),
    text("Tray_XX:"),        text("Tray_YY:"),
    text("Part_XX:"),        text("Part_YY:"),
    text("Part_Two_XX:"),    text("Rim_Space:"),
    text("Space_XX:", SPACE_HINT), text("Space_YY:", SPACE_HINT),
    text("Avoid_Corners:"),
};

// One place of the arrangement per list section, in both stores.
sTitles generics_places[] = {text("X:"), text("Y:"), text("Z:"), text("RZ:")};
sTitles trays_places[] = {text("X:"), text("Y:"), text("Z:"), text("RZ:")};

sLangText generics_buttons[] = {FIELD_OPTION("Optimise:"), FIELD_OPTION("Arrange:")};
sLangText trays_buttons[] = {FIELD_OPTION("Optimise:"), FIELD_OPTION("Arrange:")};

// The tables come in by reference so that F, L and B are deduced from them: a row added to a table
// changes the stored count by itself. For the trays L is 4 and B is 2.
template <int F, int L, int B>
void give_container_group(int number, sTitles (&fields)[F], sTitles (&places)[L],
                          sLangText (&buttons)[B]) {
  give_group_fields(number, fields);
  sAny_Group* group = store_group(number);
  // Without a group record the list fields and buttons have nowhere to go, and the registration
  // goes on with the next store.
  if (group == nullptr) return;
  group->list_fields = places;
  group->list_field_count = L;
  group->buttons = buttons;
  group->button_count = B;
}

}  // namespace

void register_pick_place_groups() {
  give_container_group(GRP_TRAYS, trays_fields, trays_places, trays_buttons);
  give_container_group(GRP_GENERICS, generics_fields, generics_places, generics_buttons);
  register_generic_graphics_group();
}
