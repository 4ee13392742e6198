/*
 * Shapes names, numbers, codes, paths and locations into info lines and passes them all through
 * pall_info_line. That traces the line and hands it either to the registered window or to a ring
 * of fixed size, never to both. Lines already in the ring when a window is registered are not
 * passed on to it; they stay readable through pall_info_kept until cleared.
 */
#include "app/palletising/pall_info.h"

#include <cstdio>
#include <cstring>

#include "app/shell/trace_format.h"
#include "shared/text_utils.h"

void (*pall_info_window)(int kind, const char* text) = nullptr;

namespace {

// The table's texts line up in the window: each is padded to this width.
constexpr int MESSAGE_WIDTH = 24;

// The code is the index, so the order must follow the enum in the header; an entry left out at the
// end would be a null text.
const char* const message_tags[PALL_MSGS_COUNT] = {
    "Force_Finnish", "Get_Location",  "Get_Location_OK", "Get_Location_Fail",
    "Get_Frame_OK",  "Get_Frame_Fail", "Write_to_Robot", "Get_From_Robot",
    "OK",            "Failure",        "Set_Teach",      "Set_Flags",
    "Force_finnish", "Start_Init",     "init_line",      "Generate_Job",
    "Download_Frames", "DownLoad_Job", "Succesful_Completion"};

char padded[PALL_MSGS_COUNT][MESSAGE_WIDTH + 1];

sPall_Info_Line kept[PALL_INFO_KEPT];
int kept_first = 0;
int kept_count = 0;

}  // namespace

const sPall_Info_Line* pall_info_kept(int n) {
  if (n < 0 || n >= kept_count) return nullptr;
  // The ring wraps: with the oldest line at place 5, n = 198 is found at place 3.
  return &kept[(kept_first + n) % PALL_INFO_KEPT];
}

int pall_info_count() { return kept_count; }

void pall_info_clear() {
  kept_first = 0;
  kept_count = 0;
}

const char* pall_info_message(int code) {
  if (code < 0 || code >= PALL_MSGS_COUNT) return "";
  // Padded on first use; an empty first character marks a text not built yet. "OK" gets 22 blanks.
  if (padded[code][0] == 0) std::snprintf(padded[code], sizeof padded[code], "%-*s", MESSAGE_WIDTH, message_tags[code]);
  return padded[code];
}

void pall_info_line(int kind, const char* text) {
  if (text == nullptr) text = "";
  tracef("%s ", text);
  if (pall_info_window) {
    pall_info_window(kind, text);
    return;
  }
  sPall_Info_Line* line;
  if (kept_count < PALL_INFO_KEPT) {
    line = &kept[(kept_first + kept_count) % PALL_INFO_KEPT];
    kept_count++;
  } else {
    // When full, the oldest line is overwritten and the next one becomes the oldest.
    line = &kept[kept_first];
    kept_first = (kept_first + 1) % PALL_INFO_KEPT;
  }
  line->kind = kind;
  str_set(line->text, text, PALL_INFO_TEXT);
}

void pall_info_text(const char* text) { pall_info_line(PALL_INFO_DETAIL, text); }

void pall_info_named(const char* text, const sUser* item) {
  char line[TEXT_SIZE];
  format_text(line, sizeof line, "%s:%s", text ? text : "", item ? item->Name : "");
  pall_info_line(PALL_INFO_DETAIL, line);
}

void pall_info_number(const char* text, int number) {
  char line[TEXT_SIZE];
  format_text(line, sizeof line, "%s:%d", text ? text : "", number);
  pall_info_line(PALL_INFO_DETAIL, line);
}

void pall_info_code(int kind, int code) { pall_info_line(kind, pall_info_message(code)); }

void pall_info_path(const char* path, int code) {
  pall_info_line(PALL_INFO_PATH, path);
  pall_info_code(PALL_INFO_DETAIL, code);
}

void pall_info_location(const char* title, const sMatrix* location) {
  // Starts empty, so a null location still gives a line with its title.
  char text[TEXT_SIZE] = {};
  if (location) make_loc_string(text, *location, sizeof text);
  char line[TEXT_SIZE];
  format_text(line, sizeof line, "%s %s", title ? title : "", text);
  pall_info_line(PALL_INFO_DETAIL, line);
}
