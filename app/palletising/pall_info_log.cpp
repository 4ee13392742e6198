#include "app/palletising/pall_info_log.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/palletising/line_variables.h"
#include "app/shell/dialog_forms.h"
#include "app/shell/trace_format.h"
#include "shared/lang_text.h"
#include "shared/text_utils.h"

sChat pall_info_chat{};
sLog* pall_info_file = nullptr;

#define PALL_MSG(t) {t, "", nullptr, nullptr, 0, {}}
sLangText pall_msgs[PALL_MSG_COUNT] = {
    PALL_MSG("Force_Finnish"),
    PALL_MSG("Get_Location         "),
    PALL_MSG("Get_Location_OK         "),
    PALL_MSG("Get_Location_Fail       "),
    PALL_MSG("Get_Frame_OK         "),
    PALL_MSG("Get_Frame_Fail       "),
    PALL_MSG("Write_to_Robot       "),
    PALL_MSG("Get_From_Robot       "),
    PALL_MSG("OK                   "),
    PALL_MSG("Failure              "),
    PALL_MSG("Set_Teach            "),
    PALL_MSG("Set_Flags            "),
    PALL_MSG("Force_finnish        "),
    PALL_MSG("Start_Init           "),
    PALL_MSG("init_line           "),
    PALL_MSG("Generate_Job         "),
    PALL_MSG("Download_Frames      "),
    PALL_MSG("DownLoad_Job         "),
    PALL_MSG("Succesful_Completion "),
    PALL_MSG("Set_Speed            "),
    PALL_MSG("Set_Speed_jOINT      "),
    PALL_MSG("Get_Info           "),
    PALL_MSG("Are_You_Sure_Empty"),
    PALL_MSG("Status"),
    PALL_MSG("PL_Start"),
    PALL_MSG("PL_Paper"),
    PALL_MSG("PL_Boxs"),
    PALL_MSG("PL_3"),
    PALL_MSG("PL_Completed"),
    PALL_MSG("PL_Removing"),
    PALL_MSG("PL_6"),
    PALL_MSG("PL_7"),
    PALL_MSG("PL_8"),
    PALL_MSG("PL_Gone"),
    PALL_MSG("Button INIT+ON+OFF"),
    PALL_MSG("Button Override Arriving Signal"),
    PALL_MSG("Button Pallete is Finnished"),
    PALL_MSG("++"),
    PALL_MSG("Line is Empty"),
    PALL_MSG("Line_Has_Only_Wood_Base"),
    PALL_MSG("Just_Base_And_Paper"),
    PALL_MSG("Home 1"),
    PALL_MSG("Home 2"),
    PALL_MSG("Line End"),
    PALL_MSG("Log"),
    PALL_MSG("Reset"),
    PALL_MSG("CANCEL"),
    PALL_MSG("DO"),
    PALL_MSG("PL_Title_Speeds"),
    PALL_MSG("PL_Title_Gen_Buttons"),
    PALL_MSG("PL_Layout"),
    PALL_MSG("PL_Debug_Robot_etc_Info"),
};
#undef PALL_MSG

namespace {
// Lines are built here, never in the shared scratch text that the trace uses.
char info_line[900];
char reason_line[900];
// Whether the reason is also one of the lines.
bool reason_has_line = false;
}  // namespace

void attach_pall_info(bool clear) {
  if (dlog_info == nullptr || dlog_info->List_Texts == nullptr) return;
  pall_info_chat.viewer = dlog_info->List_Texts;
  if (clear) dlog_info->List_Texts->chat_clear();
}

namespace {
// The lines held back, in order, while holding: texts, and locations
// that the window writes out itself.
struct Held_Line {
  int category;
  std::string text;
  bool location;
  sMatrix matrix;
};
bool holding = false;
std::vector<Held_Line> held_lines;

void show_line(int category, const char* text) {
  pall_info_chat.chat_msg(category, text);
  if (pall_info_file && text && text[0]) log_adds(pall_info_file, text);
}

void show_location(const char* name, const sMatrix& location) {
  attach_pall_info(false);
  pall_info_chat.chat_msg_loc(PALL_INFO_TEXT, name, location);
}
}  // namespace

int pall_info_add(int category, const char* text) {
  tracef("%s ", text ? text : "");
  if (holding) held_lines.push_back({category, text ? text : "", false, {}});
  else show_line(category, text);
  return 0;
}

void hold_pall_info() {
  holding = true;
  held_lines.clear();
}

void release_pall_info(bool show) {
  holding = false;
  if (show)
    for (const Held_Line& l : held_lines) {
      if (l.location) show_location(l.text.c_str(), l.matrix);
      else show_line(l.category, l.text.c_str());
    }
  held_lines.clear();
}

const char* pall_info_words(const char* text) {
  if (text == nullptr) return "";
  // A line with a colon carries a name or a value after its label: never a
  // text of the table, which would look it up by the label alone.
  return std::strchr(text, ':') ? text : known_text("PALL_MSGS", text, text);
}

// The fixed lines of the steps ("Robot In Run Mode") read in the language.
int pall_info(const char* text) { return pall_info_add(PALL_INFO_TEXT, pall_info_words(text)); }

// A line of a label and its value reads the label in the language; the
// value (a name, a number) is data and stays as it is.
int pall_info_text(const char* label, const char* text) {
  format_text(info_line, sizeof info_line, "%s:%s", pall_info_words(label), text ? text : "");
  return pall_info_add(PALL_INFO_TEXT, info_line);
}

int pall_info_fault(const char* label, const char* text) {
  pall_info_text(label, text);
  str_set(reason_line, info_line, sizeof reason_line);
  reason_has_line = true;
  return 0;
}

void keep_pall_info_reason(const char* text) {
  str_set(reason_line, text ? text : "", sizeof reason_line);
  reason_has_line = false;
}

const char* pall_info_reason() { return reason_line; }

void clear_pall_info_reason() {
  reason_line[0] = 0;
  reason_has_line = false;
}

void show_pall_info_reason() {
  if (reason_line[0] == 0 || reason_has_line) return;
  pall_info(reason_line);
  reason_has_line = true;
}

int pall_info_int(const char* label, int number) {
  format_text(info_line, sizeof info_line, "%s:%d", pall_info_words(label), number);
  return pall_info_add(PALL_INFO_TEXT, info_line);
}

int pall_info_num(int category, const char* text, int number) {
  format_text(info_line, sizeof info_line, "%s [%d]", text ? text : "", number);
  return pall_info_add(category, info_line);
}

int pall_info_var_write(int line, char kind, int number, const char* name, int value) {
  // A line without a slot has no block of its own; its numbers are shown
  // from the first block.
  const int base = line_var_base(line);
  format_text(info_line, sizeof info_line, "Write %c[%d] Var: %s:[%d]", kind, number + 40 + (base < 0 ? 0 : base),
              name ? name : "", value);
  return pall_info_add(PALL_INFO_TEXT, info_line);
}

int pall_info_msg(int category, int n) {
  if (n < 0 || n >= PALL_MSG_COUNT) return 0;
  // The operator reads the language's text; the tag only where it has none.
  return pall_info_add(category, pall_msg_text(n));
}

int pall_info_msg_stage(int n) { return pall_info_msg(PALL_INFO_TAG, n); }

const char* pall_msg_text(int n) {
  if (n < 0 || n >= PALL_MSG_COUNT) return "";
  const sLangText& m = pall_msgs[n];
  return m.text && m.text[0] ? m.text : m.tag;
}

int pall_info_msg_text(int n) {
  if (n < 0 || n >= PALL_MSG_COUNT) return 0;
  const char* text = pall_msgs[n].text;
  return pall_info_add(PALL_INFO_TRANSLATED, text ? text : "");
}

int pall_info_text_msg(const char* text, int n) {
  pall_info_add(PALL_INFO_DETAIL, text);
  return pall_info_msg(PALL_INFO_TEXT, n);
}

int pall_info_loc(const char* name, sMatrix location) {
  if (holding) held_lines.push_back({PALL_INFO_TEXT, name ? name : "", true, location});
  else show_location(name ? name : "", location);
  return 0;
}
