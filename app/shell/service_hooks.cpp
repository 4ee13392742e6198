/*
 * Holds the hook table; setup_item falls back on one shared empty item.
 */
#include "app/shell/service_hooks.h"

sService_Hooks service_hooks = {};

sUser* setup_item() {
  static sUser empty;
  return service_hooks.setup_item ? service_hooks.setup_item : &empty;
}
