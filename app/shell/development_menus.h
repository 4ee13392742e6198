// Registration of a development menu: a category and its items, each item a
// caption whose action its subsystem supplies.
#pragma once

#include <initializer_list>

// Sets the category and adds one item per caption. Items without an action
// are not registered: their captions wait for the subsystem that brings it.
void add_menu_items(const char* category, std::initializer_list<const char*> captions,
                    int (*action)() = nullptr);
