/*
 * Keeps the list of bitmaps in one item's picture folder and serves two users of it, the Picture
 * List window and the measurement editor. Both work through the same pics_item, whose name
 * determines the folder, and the same picture_files buffer, so a folder chosen by one is also the
 * current folder of the other. Operations reload the list first and then turn an index into a path
 * with picture_path. The reload also finds the highest picture number, from which the name of an
 * added picture is made.
 */
#include "app/vision/picture_lists.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "app/shell/basics.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/shell/window_texts.h"
#include "app/store/field_definitions.h"
#include "app/store/item_lookup.h"
#include "app/store/item_pictures.h"
#include "app/store/store_groups.h"
#include "app/vision/camera_set.h"
#include "app/vision/editor/measurement_editor.h"
#include "shared/file_copy.h"
#include "shared/text_utils.h"

sUser pics_item;
S0buffer picture_files = heap_buffer("tx_PIC", PICTURE_NAME_SIZE, PICTURE_LIST_SIZE);
int32_t picture_max_number = 0;
int32_t picture_current = 0;
Tform_pics* form_pics = nullptr;
Tform_cam* form_cam = nullptr;

namespace {

using namespace field_definitions;

sTitles Pics_Fields[] = {
    text("Pipe_Radius:"),   link("Search_Frame:", GRP_FRAMES), text("Taught_Loc:"),
    text("Ext_Loc:"),       text("free_x:"),                   text("free_y:"),
    text("free_z:"),        text("free_rotation:"),
};
sLangText Pics_Buttons[] = {{"Edit:", "Edit", nullptr, nullptr, 0, {}}};

// The number a picture's name starts with; 0 when it starts otherwise.
int32_t picture_number(const char* name) {
  // The digit test keeps out signs and blanks that atol would accept, so "-5.bmp" gives 0.
  // "12b.bmp" gives 12, because atol stops at the first character that is no digit.
  if (name[0] < '0' || name[0] > '9') return 0;
  return static_cast<int32_t>(std::atol(name));
}

// A bitmap by its extension, in any letter case as the Windows search
// matched it.
bool is_bitmap_name(const char* name) {
  const size_t length = std::strlen(name);
  // The length must exceed 4, so a file named just ".bmp" does not count, and the subtraction
  // never points before the start of the name.
  return length > 4 && strcasecmp(name + length - 4, ".bmp") == 0;
}

// Only regular files pass, so a subfolder named "x.bmp" stays out of the list.
bool file_exists(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The path of listed picture i in the current folder; false when there is
// no such picture.
bool picture_path(char* path, int i) {
  // The name is read from the list as last loaded, while the folder follows pics_item.Name at this
  // moment. After a change of that name the list has to be loaded again before paths are made. The
  // buffer behind path must hold ITEM_TEXT_SIZE characters.
  const char* name = picture_file_name(i);
  char folder[ITEM_TEXT_SIZE];
  make_pictures_folder(folder);
  if (name == nullptr || folder[0] == 0) return false;
  format_text(path, ITEM_TEXT_SIZE, "%s/%s", folder, name);
  return true;
}

// The current folder, made when missing; false when there is none to make.
bool make_folder(char* folder) {
  make_pictures_folder(folder);
  if (folder[0] == 0) {
    trace_pair("No picture folder for", pics_item.Name);
    return false;
  }
  // The result is ignored because a folder that already exists also makes mkdir fail. Only the
  // last level is made, so the group's own folder has to exist.
  mkdir(folder, 0777);
  return true;
}

}  // namespace

Tform_pics::Tform_pics(TComponent* AOwner) : TForm(AOwner) {
  // The constructor sets the global itself, which is why open_picture_list can drop the result of
  // new.
  form_pics = this;
  Name = "form_pics";
  Caption = String("Picture List");
  SetBounds(0, 0, 644, 493);
  Font.Name = String("Tahoma");
  Image = make_control<TImage>(this, this, "Image");
  Image->SetBounds(8, 8, 628, 420);
  Image->Stretch = true;
  Image->Visible = false;
  // Places a button in the common bottom row and returns it with its own type, so one helper
  // serves both TButton and TBitBtn.
  auto button = [this](auto* b, const char* caption, int left, int width) {
    b->SetBounds(left, 448, width, 30);
    b->Caption = String(caption);
    return b;
  };
  Add_Pic_from_File = button(make_control<TButton>(this, this, "Add_Pic_from_File"),
                             "Add a Picture from File", 8, 140);
  but_camera = button(make_control<TButton>(this, this, "but_camera"), "Picture From Camera", 154, 130);
  but_prev = button(make_control<TBitBtn>(this, this, "but_prev"), "Previous", 290, 80);
  but_next = button(make_control<TBitBtn>(this, this, "but_next"), "Next", 376, 80);
  but_delete = button(make_control<TButton>(this, this, "but_delete"), "Delete", 462, 80);
  but_ok = button(make_control<TButton>(this, this, "but_ok"), "OK", 556, 80);
  Add_Pic_from_File->OnClick = [](TObject*) { add_picture_from_file(); };
  but_camera->OnClick = [](TObject*) { add_picture_from_camera(); };
  but_prev->OnClick = [](TObject*) { step_picture(-1); };
  but_next->OnClick = [](TObject*) { step_picture(+1); };
  but_delete->OnClick = [](TObject*) { delete_current_picture(); };
  // OK only hides the window; form_pics stays valid and open_picture_list shows the same window
  // again.
  but_ok->OnClick = [this](TObject*) { Hide(); };
  translate_window(this);
}

Tform_cam::Tform_cam(TComponent* AOwner) : TForm(AOwner) {
  form_cam = this;
  Name = "form_cam";
  Caption = String("form_cam");
  SetBounds(0, 0, 752, 652);
  Align = alLeft;
  Position = poScreenCenter;
  Pic_Panel = make_control<TPanel>(this, this, "Pic_Panel");
  Pic_Panel->Align = alClient;
  realign();
}

void register_pics_group() {
  give_group_fields(GRP_PICS, Pics_Fields);
  if (sAny_Group* group = store_group(GRP_PICS)) {
    group->callback = pics_Gui_FN;
    group->buttons = Pics_Buttons;
    group->button_count = 1;
  }
}

long pics_Gui_FN(const char* text, long code, sUser* item) {
  if (code == GUI_BUTTON && text != nullptr && strings_compare(text, "Edit:")) open_picture_list(item);
  return 0;
}

void open_picture_list(const sUser* item) {
  if (item == nullptr) return;
  // The copy must be complete before the list is loaded, since the folder is derived from
  // pics_item.Name. Later changes to the store's item do not reach this copy.
  std::memcpy(&pics_item, item, sizeof pics_item);
  repoint_item(&pics_item);
  if (form_pics == nullptr) new Tform_pics(Application);
  load_picture_list();
  form_pics->Show();
  show_picture(0);
}

void make_pictures_folder(char* folder) {
  folder[0] = 0;
  const sAny_Group* group = store_group(GRP_PICS);
  // The name comes from the store or from the editor's combo box: it must
  // stay one folder below the pics folder.
  if (group == nullptr || !is_safe_item_name(pics_item.Name)) return;
  // An empty folder text is the sign for "no folder" that the callers test, so it is set first and
  // replaced only after both checks have passed.
  format_text(folder, ITEM_TEXT_SIZE, "%s/%s", group->folder, pics_item.Name);
}

void load_picture_list() {
  picture_max_number = 0;
  if (picture_files.data == nullptr)
    allocate_buffer(&picture_files);
  else
    quick_allocate_buffer(&picture_files);
  char folder[ITEM_TEXT_SIZE];
  make_pictures_folder(folder);
  if (folder[0] == 0) return;
  char line[ITEM_TEXT_SIZE + 20];
  format_text(line, sizeof line, "Download Dir %s/*.bmp", folder);
  log_com_line(line);
  DIR* dir = opendir(folder);
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    if (!is_bitmap_name(entry->d_name)) continue;
    char path[ITEM_TEXT_SIZE];
    format_text(path, sizeof path, "%s/%s", folder, entry->d_name);
    if (!file_exists(path)) continue;
    // A full list only stops the storing of names; the loop goes on for the number below. With 25
    // files numbered 1 to 25 the list holds 20 names, but the maximum is 25 and the next picture
    // becomes 26 instead of overwriting one.
    if (num_in_buffer(&picture_files) < picture_files.capacity) {
      char record[PICTURE_NAME_SIZE] = {};
      str_set(record, entry->d_name, PICTURE_NAME_SIZE);
      add_to_buffer(&picture_files, record);
    }
    const int32_t number = picture_number(entry->d_name);
    if (number > picture_max_number) {
      picture_max_number = number;
      trace_pair("Adding", entry->d_name);
    }
  }
  closedir(dir);
}

const char* picture_file_name(int i) {
  if (i < 0 || i >= num_in_buffer(&picture_files)) return nullptr;
  // The pointer leads into picture_files, so it must be used before the next load_picture_list
  // refills the buffer.
  return static_cast<const char*>(position_in_buffer(&picture_files, i));
}

void show_picture(int n) {
  // The index is stored even when no such picture exists, so a later step starts from it.
  picture_current = n;
  if (form_pics == nullptr) return;
  char path[ITEM_TEXT_SIZE];
  if (picture_path(path, n)) {
    form_pics->Image->Picture.LoadFromFile(String(path));
    form_pics->Image->Visible = true;
  } else {
    form_pics->Image->Visible = false;
  }
}

void step_picture(int delta) {
  int i = picture_current + delta;
  load_picture_list();
  const int count = num_in_buffer(&picture_files);
  // The wrap uses the count just read, not the one from the previous step. With 5 pictures, -1
  // from index 0 gives 4 and +1 from index 4 gives 0. An empty folder leaves the shown index
  // alone.
  if (i < 0) i = count - 1;
  if (i >= count) i = 0;
  if (count > 0) show_picture(i);
}

void add_picture_from_file() {
  load_picture_list();
  char folder[ITEM_TEXT_SIZE];
  if (!make_folder(folder)) return;
  char name[32];
  // The name carries no extension here; import_us_file gets the bare number. The number comes from
  // the reload above, so files added outside the program are counted.
  format_text(name, sizeof name, "%d", picture_max_number + 1);
  import_us_file(folder, name);
}

void add_picture_from_camera() {
  load_picture_list();
  char folder[ITEM_TEXT_SIZE];
  if (!make_folder(folder)) return;
  char target[ITEM_TEXT_SIZE];
  format_text(target, sizeof target, "%s/%d.bmp", folder, picture_max_number + 1);
  char saved[ITEM_TEXT_SIZE] = {};
  const int result = save_camera_image(saved);
  // With vision off the camera set saves nothing yet answers 0: an image.bmp
  // there is one of an earlier grab and must not become a new picture.
  if (result != 0 || !vision_on()) {
    trace_pair("No new camera picture for", target);
    return;
  }
  make_copy_file(target, saved);
}

void delete_current_picture() {
  load_picture_list();
  char path[ITEM_TEXT_SIZE];
  if (picture_path(path, picture_current)) {
    trace_pair("Deleting", path);
    unlink(path);
  }
  load_picture_list();
  // The following picture moves up to the same index. After deleting index 2 of 3 there is none,
  // so the image is hidden; "Next" then computes 3 and wraps to 0, and "Previous" goes to 1.
  show_picture(picture_current);
}

void fill_picture_folder_list() {
  load_picture_list();
  TComboBox* list = measurement_picture_list();
  if (list == nullptr) return;
  list->Items->Clear();
  const int count = num_items_in_group(GRP_PICS);
  for (int i = 0; i < count; i++)
    if (const sUser* item = get_item_by_index(GRP_PICS, i)) list->Items->Add(String(item->Name));
}

void select_measurement_picture(int n) {
  TComboBox* list = measurement_picture_list();
  if (list == nullptr) return;
  char chosen[ITEM_TEXT_SIZE];
  str_set(chosen, to_text(list->Text()), sizeof chosen);
  trace_pair("Combo", chosen);
  // The combo box can be typed into: only the name of a pics item chooses
  // a folder, never a path.
  const sUser* item = is_safe_item_name(chosen) ? get_item_by_name(GRP_PICS, chosen) : nullptr;
  if (item == nullptr) {
    trace_pair("No such picture folder", chosen);
    return;
  }
  // Only the name changes; the other fields of pics_item remain those of the item last opened in
  // the window. The list must be reloaded after this, because it still describes the former
  // folder.
  str_set(pics_item.Name, item->Name, sizeof pics_item.Name);
  load_picture_list();
  const int count = num_in_buffer(&picture_files);
  // An empty folder has to leave here, as the modulo below would divide by zero.
  if (count == 0) return;
  n %= count;
  // The remainder keeps the sign of n in C++: with 5 pictures, -1 stays -1 and becomes 4 here,
  // while 7 has already become 2.
  if (n < 0) n += count;
  char path[ITEM_TEXT_SIZE];
  if (!picture_path(path, n)) return;
  load_picture_file(measurement_chart(), path);
  // The measurement runs again only after the chart has been given the new picture.
  rerun_measurement();
}
