/*
 * Copies or deletes a palletising line by working on its item files on disk and then reloading
 * each group, so that memory follows the files. Both commands take their texts from the one
 * window, check them, ask with a list of the items found, and only then run over line_item_groups.
 * Which items belong is decided by find_name_part, which also drives the replacement in names and
 * file lines. A reload moves the items, so texts needed after it are copied first, and each walk
 * over a group ends before its reload.
 */
#include "app/store/line_copy.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/dialogs.h"
#include "app/shell/message_boxes.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/shell/window_texts.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/text_utils.h"

TForm_Copy_Pall_Line* Form_Copy_Pall_Line = nullptr;

// Keep as many entries as LINE_ITEM_GROUPS says: with fewer, the rest would be 0 and the commands
// would run on group 0 as well.
const int line_item_groups[LINE_ITEM_GROUPS] = {GRP_ONE_PALL_LINE, GRP_LOC_CYCLE, GRP_FRAMES,
                                                GRP_CONVEYORS,     GRP_LOCATIONS, GRP_LOC_LIST};

namespace {

constexpr double MESSAGE_SECONDS = 2;
// The confirmation lists the items up to about this many characters.
constexpr size_t LISTED_CHARACTERS = 150;

// The cast is needed because isalnum is undefined for most negative values. An underscore, a
// hyphen or a blank is no name character, so each of them ends a name part.
bool name_character(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Where the next whole-part occurrence of the name starts at or after from,
// or npos.
size_t find_name_part(const std::string& text, const std::string& name, size_t from) {
  // An empty name must find nothing: it could match without moving forward, and the loop in
  // replace_name_parts would then never end.
  if (name.empty()) return std::string::npos;
  // A match with a letter or digit beside it is passed over and the search goes on one character
  // later. For L1 in PL1_L1, position 1 fails because of the P before it; position 4 has an
  // underscore before it and the end of the text after it, so 4 is returned.
  for (size_t at = from; at + name.size() <= text.size(); at++) {
    if (strncasecmp(text.c_str() + at, name.c_str(), name.size()) != 0) continue;
    const bool open_before = at == 0 || !name_character(text[at - 1]);
    const size_t end = at + name.size();
    const bool open_after = end >= text.size() || !name_character(text[end]);
    if (open_before && open_after) return at;
  }
  return std::string::npos;
}

std::string control_text(const String& s) { return to_text(s); }

// Trailing blanks and tabs cut off.
std::string without_trailing_blanks(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// The item only serves to find the folder, so a call with its own name and one with a new name
// give two paths in the same folder.
std::string item_file(sAny_Group* group, const sUser* item, const std::string& name) {
  char folder[ITEM_TEXT_SIZE];
  make_full_item_path(folder, group, item);
  return std::string(folder) + "/" + name + ".txt";
}

// The names of the items of the six groups that belong to the line.
std::vector<std::string> line_item_names(const char* line) {
  // The test on each item is the one copy_line_items and delete_line_items make. Keep the three
  // alike, or the question would list other items than the commands touch.
  std::vector<std::string> names;
  for (int group : line_item_groups) {
    const int n = num_items_in_group(group);
    for (int i = 0; i < n; i++) {
      sUser* item = get_item_by_index(group, i);
      if (item && item->Name[0] && holds_name_part(item->Name, line)) names.push_back(item->Name);
    }
  }
  return names;
}

// The question with the items it touches, as many as fit.
std::string question_with_items(const char* question, const std::vector<std::string>& names) {
  std::string text = question;
  char count[48];
  format_text(count, sizeof count, "\n%d items: ", static_cast<int>(names.size()));
  text += count;
  size_t listed = 0;
  for (const std::string& n : names) {
    // The limit counts the question and the count line too, but not the next separator or the
    // closing remark. The first name is listed whatever its length. With the delete question (25
    // characters), 12 items and names of 20 characters, the text starts at 36 and reaches 144
    // after five names; a sixth would make 164, so the rest becomes "and 7 more".
    if (listed > 0 && text.size() + n.size() > LISTED_CHARACTERS) break;
    text += (listed ? ", " : "") + n;
    listed++;
  }
  if (listed < names.size()) {
    char more[48];
    format_text(more, sizeof more, " and %d more", static_cast<int>(names.size() - listed));
    text += more;
  }
  return text;
}

void unknown_line(const std::string& typed) {
  show_msg_timed("Unknown Palletising Line  ", typed.c_str(), "Please Select", MESSAGE_SECONDS);
}

void fill_combo(TComboBox* combo, int group) {
  // Cleared first, since the same window is filled again at each showing and would otherwise list
  // its items twice.
  combo->Items->Clear();
  const int n = num_items_in_group(group);
  for (int i = 0; i < n; i++)
    if (sUser* item = get_item_by_index(group, i)) combo->Items->Add(String(item->Name));
}

}  // namespace

bool holds_name_part(const char* text, const char* name) {
  if (text == nullptr || name == nullptr) return false;
  return find_name_part(text, name, 0) != std::string::npos;
}

std::string replace_name_parts(const std::string& text, const char* name, const char* replacement) {
  const std::string n = name ? name : "";
  const std::string r = replacement ? replacement : "";
  std::string out;
  size_t from = 0;
  // The search runs on the original text and goes on behind each match, so a replacement that
  // holds the name itself is not replaced again: L1 to L1_B turns L1_L1 into L1_B_L1_B.
  for (size_t at = find_name_part(text, n, 0); at != std::string::npos;
       at = find_name_part(text, n, from)) {
    out.append(text, from, at - from);
    out += r;
    from = at + n.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

bool plain_file_name(const char* name) {
  if (name == nullptr || name[0] == 0) return false;
  if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
  for (const char* p = name; *p; p++) {
    // Unsigned, so that bytes from 0x80 up pass; as negative values they would count as below 0x20
    // and be refused.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

// ------------------------------------------------------------------ window

TForm_Copy_Pall_Line::TForm_Copy_Pall_Line(TComponent* AOwner) : TForm(AOwner) {
  // The commands and show_copy_line_form reach the window through this pointer, which is why the
  // result of new can be dropped there.
  Form_Copy_Pall_Line = this;
  Name = "Form_Copy_Pall_Line";
  Caption = "Copy Line";
  FormStyle = fsStayOnTop;
  Position = poMainFormCenter;
  SetBounds(0, 0, 717, 334);
  Label1 = dialog_control<TLabel>(this, "Label1", 16, 12, 330, 32, "Source Line");
  Combo_Src_Line = dialog_control<TComboBox>(this, "Combo_Src_Line", 16, 48, 330, 32);
  Label4 = dialog_control<TLabel>(this, "Label4", 16, 96, 330, 32, "Source Robot");
  combo_src_robot = dialog_control<TComboBox>(this, "combo_src_robot", 16, 132, 330, 32);
  Label2 = dialog_control<TLabel>(this, "Label2", 370, 12, 330, 32, "Destination Line");
  Enter_Dest_Line = dialog_control<TEdit>(this, "Enter_Dest_Line", 370, 48, 330, 32);
  Label3 = dialog_control<TLabel>(this, "Label3", 370, 96, 330, 32, "Destination Robot");
  combo_dst_robot = dialog_control<TComboBox>(this, "combo_dst_robot", 370, 132, 330, 32);
  for (TLabel* l : {Label1, Label2, Label3, Label4}) {
    // Bars of their whole place, not the size of their text.
    l->AutoSize = false;
    l->SetBounds(l->Left, l->Top, 330, 32);
    l->Color = clAqua;
    l->Font.Size = 19;
  }
  Button2 = dialog_control<TButton>(this, "Button2", 16, 220, 330, 90, "!! DELETE !!");
  Button1 = dialog_control<TButton>(this, "Button1", 370, 220, 330, 90, "Copy");
  for (TButton* b : {Button1, Button2}) b->Font.Size = 27;
  // The names may also be typed.
  for (TComboBox* c : {Combo_Src_Line, combo_src_robot, combo_dst_robot}) c->Style = csDropDown;
  Button1->OnClick = [this](TObject* s) { Button1Click(s); };
  Button2->OnClick = [this](TObject* s) { Button2Click(s); };
  translate_window(this);
}

void TForm_Copy_Pall_Line::Button1Click(TObject*) { copy_pall_line(); }
void TForm_Copy_Pall_Line::Button2Click(TObject*) { delete_pall_line(); }

int show_copy_line_form() {
  if (Form_Copy_Pall_Line == nullptr) new TForm_Copy_Pall_Line(nullptr);
  TForm_Copy_Pall_Line* f = Form_Copy_Pall_Line;
  f->Show();
  fill_combo(f->Combo_Src_Line, GRP_ONE_PALL_LINE);
  fill_combo(f->combo_dst_robot, GRP_ROBOTS);
  fill_combo(f->combo_src_robot, GRP_ROBOTS);
  return num_items_in_group(GRP_ROBOTS);
}

// ------------------------------------------------------------------ commands

void copy_pall_line() {
  TForm_Copy_Pall_Line* f = Form_Copy_Pall_Line;
  if (f == nullptr) return;
  const std::string source = control_text(f->Combo_Src_Line->Text());
  const std::string destination = control_text(f->Enter_Dest_Line->Text.get());
  const std::string source_robot = control_text(f->combo_src_robot->Text());
  const std::string destination_robot = control_text(f->combo_dst_robot->Text());
  // Only the line has to exist. A robot that is not found is no error: the copy then leaves robot
  // names in the files as they are.
  sUser* line = get_item_by_name(GRP_ONE_PALL_LINE, source.c_str());
  sUser* from_robot = get_item_by_name(GRP_ROBOTS, source_robot.c_str());
  sUser* to_robot = get_item_by_name(GRP_ROBOTS, destination_robot.c_str());
  if (line == nullptr) {
    unknown_line(source);
    return;
  }
  if (destination.empty()) {
    show_msg_timed("Please Enter Destination Line  ", "", "", MESSAGE_SECONDS);
    return;
  }
  // With equal names an item's new path could be its own file, which the truncating open in
  // copy_line_items would empty before it is read.
  if (strcasecmp(without_trailing_blanks(destination).c_str(),
                 without_trailing_blanks(source).c_str()) == 0) {
    show_msg_timed("Source Must be different to destination  ", "", "", MESSAGE_SECONDS);
    return;
  }
  // The destination becomes part of item file names.
  if (!plain_file_name(destination.c_str())) {
    show_msg_timed("Destination Line Is No Plain Name  ", destination.c_str(), "", MESSAGE_SECONDS);
    return;
  }
  const std::string question =
      question_with_items("Create Or Overwrite Palletising Line ?", line_item_names(source.c_str()));
  if (ask_ok_cancel(destination.c_str(), question.c_str()) != IDOK) return;
  // The robot items' own names, read before the first reload moves them.
  const std::string robot_a = from_robot ? from_robot->Name : "";
  const std::string robot_b = to_robot ? to_robot->Name : "";
  // The groups are handled one by one, each with its own reload; one that returns -1 does not stop
  // those after it.
  for (int group : line_item_groups)
    copy_line_items(group, source.c_str(), destination.c_str(),
                    from_robot ? robot_a.c_str() : nullptr, to_robot ? robot_b.c_str() : nullptr);
}

int copy_line_items(int group_number, const char* source, const char* destination,
                    const char* source_robot, const char* destination_robot) {
  sAny_Group* group = store_group(group_number);
  if (group == nullptr || source == nullptr || destination == nullptr) return -1;
  const bool robots = source_robot && destination_robot && source_robot[0] && destination_robot[0];
  // The walk sees the items as they were loaded: nothing is reloaded before
  // its end.
  const int n = num_items_in_group(group_number);
  for (int i = 0; i < n; i++) {
    sUser* item = get_item_by_index(group_number, i);
    if (item == nullptr || item->Name[0] == 0 || !holds_name_part(item->Name, source)) continue;
    const std::string new_name = replace_name_parts(item->Name, source, destination);
    const std::string from_path = item_file(group, item, item->Name);
    const std::string to_path = item_file(group, item, new_name);
    // An item whose new name cannot be a file name is left out without a message, before any file
    // is opened, and the walk goes on.
    if (!plain_file_name(new_name.c_str())) continue;
    // Opened before the output, so that a source that cannot be read neither creates nor empties a
    // destination file.
    std::ifstream in(from_path, std::ios::binary);
    if (!in) {
      show_msg_timed("Cannot Open Read File ", from_path.c_str(), "", MESSAGE_SECONDS);
      return -1;
    }
    std::ofstream out(to_path, std::ios::binary | std::ios::trunc);
    if (!out) {
      show_msg_timed("Cannot Open Write File ", to_path.c_str(), "", MESSAGE_SECONDS);
      return -1;
    }
    // Whole lines, however long, with their line ends as they stand.
    std::string line;
    while (std::getline(in, line)) {
      // getline meets the end of the file only on a last line without a line end. For "a", line
      // end, "b", the first turn writes the line end back and the second does not. A carriage
      // return stays in the line as its last character.
      const bool ended = !in.eof();
      line = replace_name_parts(line, source, destination);
      // Works on the result of the replacement above, so the order of the two matters when the
      // names share parts.
      if (robots) line = replace_name_parts(line, source_robot, destination_robot);
      out << line;
      if (ended) out << '\n';
    }
    // Closed before the test, because buffered text may be written only now and a full disk would
    // show up here.
    out.close();
    if (!out) {
      show_msg_timed("Cannot Open Write File ", to_path.c_str(), "", MESSAGE_SECONDS);
      return -1;
    }
  }
  return load_group_items(group, group_number);
}

void delete_pall_line() {
  TForm_Copy_Pall_Line* f = Form_Copy_Pall_Line;
  if (f == nullptr) return;
  const std::string line = control_text(f->Combo_Src_Line->Text());
  // The name must be that of an item in the first group, so an empty or mistyped text ends here
  // with nothing deleted.
  if (get_item_by_name(GRP_ONE_PALL_LINE, line.c_str()) == nullptr) {
    unknown_line(line);
    return;
  }
  const std::string question =
      question_with_items("Delete Palletising Line ?", line_item_names(line.c_str()));
  if (ask_ok_cancel(line.c_str(), question.c_str()) != IDOK) return;
  for (int group : line_item_groups) delete_line_items(group, line.c_str());
}

int delete_line_items(int group_number, const char* line) {
  sAny_Group* group = store_group(group_number);
  if (group == nullptr || line == nullptr) return -1;
  const int n = num_items_in_group(group_number);
  for (int i = 0; i < n; i++) {
    sUser* item = get_item_by_index(group_number, i);
    if (item == nullptr || item->Name[0] == 0 || !holds_name_part(item->Name, line)) continue;
    // Only the file goes now; the item stays in the group until the reload below, so the indexes
    // of the walk hold.
    std::remove(item_file(group, item, item->Name).c_str());
  }
  return load_group_items(group, group_number);
}
