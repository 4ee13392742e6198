// What the shell's services need of the layers above them: items of the
// store, the translation of its groups, the screens' reading direction and
// the robots. Each of those layers fills in its hooks when the program
// loads (the store in its group table, the screen engine with its screens,
// the robot layer with its cell items), so that no service includes a
// higher layer. A hook not filled in finds nothing and does nothing.
#pragma once

#include "shared/section_reader.h"
#include "shared/store_item.h"

// Field 5 of the set-up item, "Online:": "Off", "On" or "Simulate".
constexpr int SETUP_FIELD_ONLINE = 5;

struct sService_Hooks {
  sUser* setup_item;                          // the current set-up item
  sUser* (*alarm_item)(const char* name);     // an item of the ALARM group
  sUser* (*status_list)(const char* name);    // an item of the Status Lists group
  sUser* (*language_item)(const char* name);  // an item of the Languages group
  order_init* item_reader;                    // the reader of item files
  int (*translate_groups)();                  // the store's groups in the current language
  void (*screens_mirrored)();                 // arranges the screens again, mirrored
  int (*robot_count)();                       // robots of the current application
  void (*robot_horn)(int on);                 // the horn on the first robot's I/O
  int (*robot_horn_owed)();                   // 1: the robot never got the horn asked last
};
extern sService_Hooks service_hooks;

// The current set-up item; an empty item until the store has set it.
sUser* setup_item();
