#include "app/store/object_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <strings.h>

#include <cstring>
#include <string>

#include "app/shell/dialogs.h"
#include "app/shell/message_boxes.h"
#include "app/shell/message_line.h"
#include "app/shell/trace.h"
#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/object_tab.h"
#include "shared/file_copy.h"
#include "shared/file_tests.h"
#include "shared/item_file.h"
#include "shared/library_trace.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"

namespace {

// The object being written by new, copy or rename: one record for the life
// of the program (an item is far too large for the stack).
sUser object_draft;

const char* name_question(int kind) {
  switch (kind) {
    case OBJECT_NEW: return "New Object Name ?";
    case OBJECT_COPY: return "Copy Object %s to ?";
    case OBJECT_RENAME: return "New Name for Object %s ?";
    default: return "New Name";
  }
}

// The name as the item writer stores it: its words joined by single blanks.
void writer_name(char* name) {
  std::string joined;
  for (std::string_view word : split_words(name, 'w')) {
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  str_set(name, joined.c_str(), ITEM_TEXT_SIZE);
}

bool same_folder(const char* a, const char* b) {
  std::string x(a), y(b);
  for (std::string* s : {&x, &y}) {
    for (char& c : *s)
      if (c == '\\') c = '/';
    while (!s->empty() && s->back() == '/') s->pop_back();
  }
  return x == y;
}

// "<folder>/<file the item was read from>", or "<folder>/<name>.txt" for an
// item not read from a file.
void item_text_file(char* path, const char* folder, const sUser* item) {
  if (item->file_name[0] && is_safe_item_name(item->file_name))
    format_text(path, ITEM_TEXT_SIZE, "%s/%s", folder, item->file_name);
  else
    format_text(path, ITEM_TEXT_SIZE, "%s/%s.txt", folder, item->Name);
}

// Whether the folder holds an item file of that name, letter case aside. A
// file the load passed over (no item section, a NUL byte, unreadable) is
// no object, but writing the name would replace it or stand beside it. A
// folder of such a name is no item file (the load lists no folder as one).
bool folder_has_item_file(const char* folder, const char* name) {
  DIR* dir = opendir(folder);
  if (dir == nullptr) return false;
  bool found = false;
  char stem[ITEM_TEXT_SIZE];
  while (const dirent* e = readdir(dir)) {
    if (!is_item_file_name(e->d_name)) continue;
    item_name_from_file(stem, e->d_name);
    struct stat st {};
    found = strcasecmp(stem, name) == 0 &&
            !(fstatat(dirfd(dir), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode));
    if (found) break;
  }
  closedir(dir);
  return found;
}

// Asks until the answer is a name an object may have; 0 on Cancel.
int ask_object_name(const char* question, char* name) {
  for (;;) {
    if (!ask_text(question, nullptr, "", name, ITEM_TEXT_SIZE, 0)) return 0;
    const char* problem = object_name_problem(name);
    if (problem == nullptr) {
      writer_name(name);
      return 1;
    }
    flash_message(problem);
  }
}

}  // namespace

const char* object_name_problem(const char* name) {
  static char message[TEXT_SIZE];
  const char* reason = nullptr;
  if (name == nullptr || std::strlen(name) < 2) return INVALID_NAME_MESSAGE;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c && !reason; c++) {
    if (*c == '\\' || *c == '/' || *c == ':') reason = "a name stays in its folder: no \\ / or :";
    if (*c < 0x20 || *c == 0x7f) reason = "no control characters";
  }
  char written[ITEM_TEXT_SIZE];
  str_set(written, name, sizeof written);
  if (!reason) writer_name(written);
  if (!reason && std::strlen(written) < 2) return INVALID_NAME_MESSAGE;
  // The folder listing hides names beginning with "."; such an object would
  // be written and never seen again (and ".." names the folder above).
  if (!reason && written[0] == '.') reason = "a name may not begin with .";
  if (!reason && std::strlen(written) + 4 > NAME_MAX) reason = "too long for a file name";
  if (!reason) reason = item_text_problem(written, ITEM_TEXT_VALUE);
  if (!reason) return nullptr;
  format_text(message, sizeof message, "%s(%s)", INVALID_NAME_MESSAGE, reason);
  return message;
}

void new_or_copy_object(sAny_Group* group, sUser* item, int kind) {
  if (group == nullptr) return;
  // Everything below works on the copy: the questions are modal, and the
  // group may be reloaded while they are open.
  sUser* draft = &object_draft;
  std::memset(static_cast<void*>(draft), 0, sizeof *draft);
  if (item) {
    *draft = *item;
    repoint_item(draft);
  }
  char question[TEXT_SIZE];
  format_text(question, sizeof question, name_question(kind), draft->Name);
  char name[ITEM_TEXT_SIZE];
  str_set(name, draft->Name, sizeof name);
  char draft_folder[ITEM_TEXT_SIZE];
  make_full_item_path(draft_folder, group, draft);
  char old_file[ITEM_TEXT_SIZE] = "";
  if (kind == OBJECT_RENAME && item) item_text_file(old_file, draft_folder, draft);

  for (;;) {
    if (!ask_object_name(question, name)) return;
    sUser* existing = get_item_by_name(group->number, name);
    if (existing == nullptr && !folder_has_item_file(draft_folder, name)) break;
    // Renaming an object to its own name, perhaps in other letter case, is
    // no clash (names are unique in a group, so same name and folder is it).
    if (existing && kind == OBJECT_RENAME && item && strcasecmp(existing->Name, draft->Name) == 0 &&
        same_folder(existing->folder, draft->folder))
      break;
    // Any other object or file of that name stays: replacing it would throw
    // its values away (or, in another folder, leave two objects of one name).
    char message[TEXT_SIZE];
    if (existing == nullptr || same_folder(existing->folder, draft->folder))
      format_text(message, sizeof message, "Name Already Used - Choose Another Name");
    else
      format_text(message, sizeof message, "Name Already Used In Folder %s - Choose Another Name",
                  existing->folder[0] ? existing->folder : "/");
    flash_message(message);
  }

  str_set(draft->Name, name, ITEM_TEXT_SIZE);
  format_text(draft->file_name, ITEM_TEXT_SIZE, "%s.txt", name);
  if (Save_Any_Item(group, draft) != 0) return;  // the writer has warned; nothing is removed
  char written[ITEM_TEXT_SIZE];
  item_text_file(written, draft_folder, draft);
  if (group->callback) group->callback(draft->Name, GUI_CREATED, draft);
  // The file system tells letter case apart: the old name of a renamed
  // object whose file is not the one just written would stay as a second
  // object.
  if (old_file[0] && std::strcmp(old_file, written) != 0) {
    dll_trace_text("Del Old", old_file);
    std::remove(old_file);
  }
  load_group_items(group, group->number);
  rebuild_object_tree(group);
}

void delete_item_files(sUser* item, char* path, const char* folder) {
  if (item == nullptr || path == nullptr || folder == nullptr) return;
  if (!is_safe_item_name(item->Name)) return;
  item_text_file(path, folder, item);
  std::remove(path);
  for (const char* extension : {"bmp", "jpg"}) {
    format_text(path, ITEM_TEXT_SIZE, "%s/%s.%s", folder, item->Name, extension);
    if (file_exist_qn(path)) std::remove(path);
  }
}

void new_object_folder() {
  sAny_Group* group = current_object_group();
  TcxTreeList* tree = object_tree();
  if (group == nullptr || tree == nullptr) return;
  const int selected = tree->SelectedNode();
  if (selected < 0 || tree->NodeData(selected) != nullptr) return;  // none, or an item
  // The selected node and its parents up to the root; the root (the group)
  // adds nothing to the path.
  constexpr int MAX_WALK = 9;
  int walk[MAX_WALK];
  int walked = 0;
  for (int node = selected; node >= 0 && walked < MAX_WALK; node = tree->NodeParent(node))
    walk[walked++] = node;
  char folder[ITEM_TEXT_SIZE];
  str_set(folder, group->folder, sizeof folder);
  for (int i = walked - 1; i >= 0; i--) {
    if (tree->NodeParent(walk[i]) < 0) continue;
    char part[ITEM_TEXT_SIZE];
    str_set(part, to_text(tree->NodeText(walk[i], 0)), sizeof part);
    if (!is_safe_item_name(part)) return;
    char longer[ITEM_TEXT_SIZE];
    format_text(longer, sizeof longer, "%s/%s", folder, part);
    str_set(folder, longer, sizeof folder);
  }
  dll_trace_text("Nf ", folder);
  ask_and_make_object_folder(folder);
}

int ask_and_make_object_folder(const char* folder) {
  if (folder == nullptr) return -1;
  char name[ITEM_TEXT_SIZE] = "";
  if (!ask_object_name("New Folder Name", name)) return -1;
  char path[ITEM_TEXT_SIZE];
  format_text(path, sizeof path, "%s/%s", folder, name);
  dll_trace_text("wi ", path);
  return mkdir(path, 0777) == 0 ? 0 : -1;
}

int (*camera_image_hook)(char* path) = nullptr;

int snap_item_picture(sAny_Group* group, const char* name) {
  if (group == nullptr || !is_safe_item_name(name)) return -1;
  if (camera_image_hook == nullptr) {
    trace_not_available("Camera pictures");
    return -1;
  }
  char grabbed[ITEM_TEXT_SIZE] = "";
  if (camera_image_hook(grabbed) != 0) return -1;
  char picture[ITEM_TEXT_SIZE];
  format_text(picture, sizeof picture, "%s/%s.%s", group->folder, name, "bmp");
  return make_copy_file(picture, grabbed);
}
