// The language choice: the development menu of the names.
#pragma once

void add_names_menu();
