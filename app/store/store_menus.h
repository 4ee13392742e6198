// The store's start-up step and its development menus.
#pragma once

// Registers the translation refresh of the object texts.
void wake_objects_handling();
void development_backup();
void register_new_app_menu();
void development_any_data();
void development_sidur_list();
void development_pall_app();
