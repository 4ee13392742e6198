// The information log of a line's initialisation: every stage and result
// goes as one coloured line into the info window's progress list through
// the one chat adapter, and to the trace while the trace switch is on.
// Until a viewer is attached (a line's initialisation or pall_info_loc
// attaches the info window's list) the lines are traced only.
#pragma once

#include "shared/chat_viewer.h"
#include "shared/lang_text_record.h"
#include "shared/logs.h"
#include "shared/matrix.h"

// Categories (chat flags) of the info lines: none carries indent bits.
constexpr int PALL_INFO_TRANSLATED = 512;  // green background, white text
constexpr int PALL_INFO_TAG = 1024;        // purple background
constexpr int PALL_INFO_DETAIL = 2048;     // light grey text
constexpr int PALL_INFO_TEXT = 4096;       // peach text

// Entries of the palletising messages, in table order.
constexpr int PALL_MSG_FORCE_FINNISH = 0;
constexpr int PALL_MSG_GET_LOCATION = 1;
constexpr int PALL_MSG_GET_LOCATION_OK = 2;
constexpr int PALL_MSG_GET_LOCATION_FAIL = 3;
constexpr int PALL_MSG_GET_FRAME_OK = 4;
constexpr int PALL_MSG_GET_FRAME_FAIL = 5;
constexpr int PALL_MSG_WRITE_TO_ROBOT = 6;
constexpr int PALL_MSG_GET_FROM_ROBOT = 7;
constexpr int PALL_MSG_OK = 8;
constexpr int PALL_MSG_FAILURE = 9;
constexpr int PALL_MSG_SET_TEACH = 10;
constexpr int PALL_MSG_SET_FLAGS = 11;
constexpr int PALL_MSG_START_INIT = 13;
constexpr int PALL_MSG_INIT_LINE = 14;
constexpr int PALL_MSG_GENERATE_JOB = 15;
constexpr int PALL_MSG_DOWNLOAD_FRAMES = 16;
constexpr int PALL_MSG_DOWNLOAD_JOB = 17;
constexpr int PALL_MSG_SUCCESFUL_COMPLETION = 18;
constexpr int PALL_MSG_SET_SPEED = 19;
constexpr int PALL_MSG_GET_INFO = 21;
constexpr int PALL_MSG_TITLE_SPEEDS = 48;
constexpr int PALL_MSG_TITLE_GEN_BUTTONS = 49;
constexpr int PALL_MSG_LAYOUT = 50;
constexpr int PALL_MSG_DEBUG_INFO = 51;
constexpr int PALL_MSG_COUNT = 52;
// Entries 0..21 take their texts from the language block "PALL_MSGS", the
// rest from "PALL".
constexpr int PALL_MSG_FIRST_PALL = 22;

extern sChat pall_info_chat;
// The palletising messages: their tags (trailing blanks kept) and texts.
// The log of a running line initialisation: every line shown also goes
// there (null: none).
extern sLog* pall_info_file;
extern sLangText pall_msgs[PALL_MSG_COUNT];
// Message n's text in the language now chosen (its tag before the texts are
// translated or where the language has none); "" for a number out of range.
const char* pall_msg_text(int n);

// Attaches the chat adapter to the info window's list (when the window
// exists); the line initialisation also empties the list.
void attach_pall_info(bool clear);

// Also known as `pall_info_line`.
int pall_info_add(int category, const char* text);
// The text, or its "PALL_MSGS" text where the language has one.
int pall_info(const char* text);
// A fixed English line of the initialisation ("Robot In Run Mode") in the
// language chosen: its "PALL_MSGS" text where the language has one.
const char* pall_info_words(const char* text);
// "label:text".
int pall_info_text(const char* label, const char* text);
// "label:text" for a step that fails on an item it cannot use (a missing
// path, tool, connection point ...): the line is also kept as the reason
// the initialisation reports when it fails.
int pall_info_fault(const char* label, const char* text);
// Keeps the text as the reason without a line of its own (a step whose
// lines already tell it).
void keep_pall_info_reason(const char* text);
// The last fault line since the reason was cleared ("" none).
const char* pall_info_reason();
void clear_pall_info_reason();
// The reason as a line of its own, when no line gave it yet.
void show_pall_info_reason();
// Lines added while held are traced and kept back; the release shows them
// in their order, or drops them.
void hold_pall_info();
void release_pall_info(bool show);
// "label:number".
int pall_info_int(const char* label, int number);
// "text [number]" in the category.
int pall_info_num(int category, const char* text, int number);
// "Write K[n] Var: name:[value]", n counted from the line's robot
// variable base (number + 40 + base).
int pall_info_var_write(int line, char kind, int number, const char* name, int value);
// Message entry n as pall_msg_text gives it (its tag where the language
// has no text).
// Also known as `pall_info_code`.
int pall_info_msg(int category, int n);
// Message entry n (as pall_info_msg) in purple.
int pall_info_msg_stage(int n);
// The translated text in green (nothing while it is empty).
int pall_info_msg_text(int n);
// The text (grey), then message entry n (as pall_info_msg).
int pall_info_text_msg(const char* text, int n);
// The location line of a transform ("name x,y,z, rx,ry,rz, config OK");
// attaches the info window's list first.
// Also known as `pall_info_location`.
int pall_info_loc(const char* name, sMatrix location);
