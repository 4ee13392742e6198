/*
 * Makes the category current even when there is no action, then hands the development menu a
 * freshly zeroed record per caption, all sharing one function.
 */
#include "app/shell/development_menus.h"

#include "shared/chat_viewer.h"
#include "shared/text_utils.h"

void add_menu_items(const char* category, std::initializer_list<const char*> captions,
                    int (*action)()) {
  set_development_menu_cat(category);
  if (action == nullptr) return;
  for (const char* caption : captions) {
    sMenu_Function_Item item{};
    str_set(item.caption, caption, sizeof item.caption);
    item.function = action;
    add_development_menu_item(&item);
  }
}
