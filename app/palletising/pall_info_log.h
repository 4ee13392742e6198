// The information log of a line's initialisation: every stage and result
// goes as one coloured line into the info window's progress list through
// the one chat adapter, and to the trace. Until a viewer is attached the
// lines are traced only.
#pragma once

#include "shared/chat_viewer.h"
#include "shared/lang_text_record.h"
#include "shared/matrix.h"

// Categories (chat flags) of the info lines.
constexpr int PALL_INFO_TEXT = 4096;
constexpr int PALL_INFO_TAG = 1024;
constexpr int PALL_INFO_DETAIL = 2048;
constexpr int PALL_INFO_TRANSLATED = 512;

// The entries of the palletising messages the job generation shows.
constexpr int PALL_MSG_GET_LOCATION_OK = 2;
constexpr int PALL_MSG_GET_LOCATION_FAIL = 3;
constexpr int PALL_MSG_GET_FRAME_OK = 4;
constexpr int PALL_MSG_GET_FRAME_FAIL = 5;
constexpr int PALL_MSG_OK = 8;
constexpr int PALL_MSG_FAILURE = 9;
constexpr int PALL_MSG_COUNT = 52;

extern sChat pall_info_chat;
// The palletising messages: their tags (trailing blanks kept) and texts.
extern sLangText pall_msgs[PALL_MSG_COUNT];

int pall_info_add(int category, const char* text);
int pall_info(const char* text);
// "label:text".
int pall_info_text(const char* label, const char* text);
// "label:number".
int pall_info_int(const char* label, int number);
// The tag of message entry n.
int pall_info_msg(int category, int n);
// The text (grey), then the tag of message entry n.
int pall_info_text_msg(const char* text, int n);
// The location line of a transform ("name x,y,z, rx,ry,rz, config OK").
int pall_info_loc(const char* name, sMatrix location);
