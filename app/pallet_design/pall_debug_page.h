// The pallet debug page: on request it lists what every robot and every
// palletising line reports in its robot variables and I/O, and prints the
// listing or saves it as a numbered information file. Also the small
// development menu that writes test production records.
#pragma once

#include "app/screens/screens.h"
#include "platform/vcl/vcl.h"

// The page's panel (a memo above three buttons) for the palletising screen;
// the screen hands the built panel over with take_pall_debug_panel.
extern sPanel_Def pall_debug_panel;
void take_pall_debug_panel(sScreen_Panel* panel);
TMemo* pall_debug_memo();

// The save counter and its file in the working folder.
extern int times_saved;
// How long the "saved" message stays (it holds the program still).
extern double saved_message_seconds;

void show_pall_debug_page();
long pall_debug_page_event(const char* text, long code, sUser* item);
void fill_pall_debug_page();
void print_pall_debug_page();
// 0 saved, 1 the file could not be written (told to the operator); the
// counter grows in both cases.
int save_pall_debug_page();
// The information file's folder: "Backup_Drive:" of the application set-up
// (else "c"), a folder as for backups, in the working folder when relative.
const char* information_folder();
void register_rec_menu();
int record_test_production();
