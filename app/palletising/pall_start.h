// The development menus of the palletising runtime.
#pragma once

void register_pall_dev_menus();
