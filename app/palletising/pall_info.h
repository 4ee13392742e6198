// The line-initialisation info window: one line per stage of a line's
// initialisation, each also traced "%s " while the trace is on. The window
// itself belongs to the front page; until it registers its list, the lines
// are kept here, the last PALL_INFO_KEPT of them, for whoever shows them.
#pragma once

#include "shared/matrix.h"
#include "shared/store_item.h"

// Kinds of an info line.
constexpr int PALL_INFO_HEADING = 1024;
constexpr int PALL_INFO_PATH = 2048;
constexpr int PALL_INFO_DETAIL = 4096;

// Codes of the info text table "PALL_MSGS".
enum {
  Force_Finnish, Get_Location, Get_Location_OK, Get_Location_Fail, Get_Frame_OK, Get_Frame_Fail,
  Write_to_Robot, Get_From_Robot, OK, Failure, Set_Teach, Set_Flags, Force_finnish, Start_Init,
  init_line, Generate_Job, Download_Frames, DownLoad_Job, Succesful_Completion, PALL_MSGS_COUNT
};

constexpr int PALL_INFO_KEPT = 200;
constexpr int PALL_INFO_TEXT = 256;

struct sPall_Info_Line {
  int kind;
  char text[PALL_INFO_TEXT];
};

// The kept lines, oldest first, and how many there are.
const sPall_Info_Line* pall_info_kept(int n);
int pall_info_count();
void pall_info_clear();
// The window's own list, when it shows the lines itself.
extern void (*pall_info_window)(int kind, const char* text);

// The text of an info code, blank-padded as the table holds it; "" outside.
const char* pall_info_message(int code);

void pall_info_line(int kind, const char* text);
void pall_info_text(const char* text);
void pall_info_named(const char* text, const sUser* item);
void pall_info_number(const char* text, int number);
void pall_info_code(int kind, int code);
void pall_info_path(const char* path, int code);
void pall_info_location(const char* title, const sMatrix* location);
