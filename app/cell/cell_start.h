// The cell set-up's start-up steps: the set-up item's switches, the
// languages and the application.
#pragma once

#include "shared/store_item.h"

// Set-up item fields the start-up reads.
constexpr int SETUP_FIELD_SOUND = 0;
constexpr int SETUP_FIELD_ONGO = 1;
constexpr int SETUP_FIELD_AUTHORIZATION = 2;
constexpr int SETUP_FIELD_DEF_USER = 8;
constexpr int APPLICATION_FIELD_ALARM_MECHANISM = 7;
constexpr int APPLICATION_FIELD_MODBUS = 17;

void setup_setup();
void setup_application();
int reload_languages();
void wake_paths();
