// Small services the palletising runtime shares: a line switched on or off
// (its variable, its robot, its run-time record), the saved miscellaneous
// values (Misc_Vars.txt), the translation of the palletising texts, and the
// palletising development menus with the test jobs of every pattern.
#pragma once

void register_pall_dev_menus();

// Reads Misc_Vars.txt ("Wood_Extra_Z", "External_Program_Active", key and
// value apart by ":" or ","; other keys ignored) into wood_extra_z and
// external_program_active and their variables (the external program's
// state then applied to the lines); a missing file changes
// nothing.
void load_misc_vars();
// Translates the palletising messages (a text-refresh function of the
// language switch).
void refresh_pall_texts();
// Resets the time base of the production statistics.
void reset_stats_now();

// The variable "Line_Active"[line] and the robot's D variable base+40 set
// to the state; the line's run-time flag follows a successful write. The
// robot result code.
int set_line_active(int line, int state);
// The same for the line and then its shadow slave line, the robot held
// around the writes where the cell holds its robots for writes: the result
// of the last write.
int switch_line_active(int line, int state);

// The test-jobs folder "../TMP/<application>/<major>-<minor>" (made where
// missing), in a static buffer.
const char* make_tmp_jobs_dir();
// Writes the job of every pattern into the test-jobs folder as "<name>.jbi"
// with line 0's set-up, sending nothing to a robot. The number of patterns
// whose generation failed.
int generate_all_pattern_jobs();
// One stage-time sample of line 0 (base, paper, box), or the three.
int menu_done_base();
int menu_done_paper();
int menu_done_box();
int menu_add_base_paper_box();
