// Palletising line copy and delete: a line is the family of items, in six
// groups, whose names hold the line's name as a whole name part. The copy
// writes each such item file again under the name with the line's name
// replaced (and, when asked, a robot's name replaced in the file's lines);
// the delete removes the files; each group is then reloaded. The window
// "Copy Line" holds the two commands.
#pragma once

#include <string>

#include "platform/vcl/vcl.h"

class TForm_Copy_Pall_Line : public TForm {
 public:
  explicit TForm_Copy_Pall_Line(TComponent* AOwner);
  TLabel *Label1, *Label2, *Label3, *Label4;
  TComboBox* Combo_Src_Line;
  TEdit* Enter_Dest_Line;
  TComboBox *combo_src_robot, *combo_dst_robot;
  TButton *Button1, *Button2;  // "Copy", "!! DELETE !!"
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);
};

extern TForm_Copy_Pall_Line* Form_Copy_Pall_Line;

// The line item groups, in the order the commands handle them.
constexpr int LINE_ITEM_GROUPS = 6;
extern const int line_item_groups[LINE_ITEM_GROUPS];

// Whether the text holds the name as a whole name part: letter case
// ignored, and neither a letter nor a digit just before or after it ("L1"
// is in "L1_Frame" and "Box-l1", not in "L10" or "PL1").
bool holds_name_part(const char* text, const char* name);
// The text with every whole-part occurrence of the name replaced.
std::string replace_name_parts(const std::string& text, const char* name, const char* replacement);
// A name that can stand as an item file name: not empty, no folder
// separator, no control character, not "." or "..".
bool plain_file_name(const char* name);

// The menu entry "Edit Lines": shows the window and fills its lists; the
// number of robots listed.
int show_copy_line_form();
// "Copy" and "!! DELETE !!".
void copy_pall_line();
void delete_pall_line();
// One group: the result of its reload, or -1 when an item file could not
// be opened (the group is then not reloaded).
int copy_line_items(int group, const char* source, const char* destination,
                    const char* source_robot, const char* destination_robot);
int delete_line_items(int group, const char* line);
