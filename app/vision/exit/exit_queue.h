// The exit queue display on the main screen (the front page of the first
// "Areas:" row): one queue grid per conveyor column showing the lots that
// wait in that conveyor's exit buffer, oldest first; the two text labels of
// a camera column; the four result labels of the first camera column with a
// find's value groups coloured by their limits. Only screen controls are
// written here; a control the screen does not have is left alone.
#pragma once

class TControl;
struct mez_find;

// Calls of update_que_info so far; 0 while the grids are still to be set up.
extern int queue_refresh_count;

// Control `index` of row `row` of a camera's (or a conveyor's) column on the
// main screen; null without an "Areas:" row, without the page, for a column
// the page does not have or a control that was not made.
TControl* camera_column_control(int camera, int row, int index);
TControl* conveyor_column_control(int conveyor, int row, int index);

// Sets the grids up on the first call, then writes every conveyor's waiting
// lots into its grid; always 0.
int update_que_info();
// Shows text in label 0 or 1 of the camera's column, or hides the label for
// a null text.
void set_camera_label(int camera, int label, const char* text);
// Value groups 0 to 3 of the find onto the first camera column's result
// labels, whichever camera measured.
void show_what(int camera, const mez_find* find);
