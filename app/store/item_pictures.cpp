#include "app/store/item_pictures.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "shared/file_copy.h"

namespace fs = std::filesystem;

namespace {

constexpr int PATH_SIZE = 900;

bool ordinary_file_exists(const char* path) {
  struct stat st;
  return path[0] != 0 && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Puts the program's current folder back: its relative paths rest on it,
// and the file dialog may have moved it.
struct KeepCurrentFolder {
  KeepCurrentFolder() { saved = fs::current_path(error); }
  void restore() {
    if (error) return;
    std::error_code ignored;
    fs::current_path(saved, ignored);
  }
  ~KeepCurrentFolder() { restore(); }
  fs::path saved;
  std::error_code error;
};

bool same_file(const char* a, const char* b) {
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

}  // namespace

TOpenDialog* picture_open_dialog() {
  static TOpenDialog* dialog = [] {
    auto* d = new TOpenDialog(nullptr);
    d->Filter = "Graphic Files|*.jpg;*.bmp;*.ico;*.jpeg";
    return d;
  }();
  return dialog;
}

int find_item_picture(char* path, int group, const char* name) {
  path[0] = 0;
  for (const char* extension : {"jpg", "bmp"}) {
    if (make_group_file_name(path, group, name, extension) != 0) return 0;
    if (ordinary_file_exists(path)) return 1;
  }
  return 0;
}

int show_item_picture(TAdvPicture* picture, int group, const char* name) {
  char path[PATH_SIZE];
  if (picture == nullptr) return 0;
  if (find_item_picture(path, group, name) && picture->Picture.LoadFromFile(String(path))) {
    picture->Visible = true;
    return 1;
  }
  picture->Visible = false;
  return 0;
}

void import_us_file(const char* folder, const char* name) {
  KeepCurrentFolder keep;
  TOpenDialog* dialog = picture_open_dialog();
  dialog->FileName = "";
  if (!dialog->Execute()) return;
  char chosen[PATH_SIZE];
  snprintf(chosen, sizeof chosen, "%s", to_text(dialog->FileName));
  trace_pair("US File", chosen);
  trace_pair("US File", chosen);
  // The extension follows the last "." after the first character of the
  // whole path; it keeps its letter case.
  const int length = static_cast<int>(strlen(chosen));
  int dot = -1;
  for (int i = length - 1; i >= 1; i--)
    if (chosen[i] == '.') {
      dot = i;
      break;
    }
  if (dot < 0) return;
  const char* extension = chosen + dot + 1;
  trace_pair("New Exten ", extension);
  char destination[PATH_SIZE];
  const int needed = snprintf(destination, sizeof destination, "%s/%s.%s", folder ? folder : "",
                              name ? name : "", extension);
  // A cut destination would name another file: refuse it.
  if (needed < 0 || needed >= PATH_SIZE) {
    trace_pair("Picture path too long", chosen);
    return;
  }
  keep.restore();
  // Copying a file onto itself would empty the stored picture.
  if (same_file(chosen, destination)) return;
  make_copy_file(destination, chosen);
}

void import_group_file(sAny_Group* group, const char* name) {
  if (group == nullptr) return;
  // A name that would lead out of the group's folder gets no file there.
  if (!is_safe_item_name(name)) return;
  import_us_file(group->folder, name);
}

void import_object_picture(sAny_Group* group, const char* name) { import_group_file(group, name); }
