// The controls of a line panel while the palletising application runs: the
// product list refilled whenever it drops down, the status button and the
// pages of function buttons, the refresh of the choices and productivity
// meters after new robot data, and the choices of a shadow slave.
#pragma once

#include "app/pallet_design/pall_line_hooks.h"  // MAX_PALL_LINES

// Per line the state last shown on its status button (0..4, the line modes).
extern int line_button_state[MAX_PALL_LINES];
// The entry every product list begins with.
constexpr const char* NO_PRODUCT_ENTRY = "---------------";

// Makes the line's product box refill every line's product list when it
// drops down (the main window's drop-down handler and callback). The line is
// given by its area and its position in the area.
void hook_line_product_list(int area, int index);
// Refills the product box of every line with the products (or patterns) the
// line may make. 0.
int fill_line_product_lists();
// Shows the state (0..4) on the line's status button and keeps it; with
// save, writes the line's Selected.txt with the state. 0.
// Also known as `show_line_mode`.
int show_line_status_button(int line, int state, int save);
// Shows the function-button definitions first.. on the line's buttons;
// on the first page the status button comes back. 0.
// Also known as `show_line_buttons`.
int show_line_function_buttons(int line, int first);
// Writes the text into the line's first choice box and its label.
void show_line_info_text(int line, const char* text);
// The choices shown or hidden (labels in their place) and the meters'
// productivity values. 0.
int refresh_line_display(int line, int choices_shown);
// Hides the choices of a shadow slave line.
void hide_line_choices(int area, int line);
// "Products Per Minute", "Palletes_Per_Hour", "Theoretical_Productivity",
// "Palets", "Units", "Boxs_On_Line", "Layers_Done", "Pallet"; 0 for another name or
// without the work block.
double line_productivity_value(int line, const char* function);
// True for a meter's function that counts (shown without decimals).
bool line_meter_counts(const char* function);
