// Picture lists: each item of the pics group owns a folder of numbered
// sample pictures. The Picture List window shows one folder's bitmaps one at
// a time and adds (from a file or a camera) and deletes pictures; the
// measurement editor picks a folder by name and loads its pictures into its
// chart one after the other. The list is read again from the disk before
// every operation, so files changed outside the program show at once.
#pragma once

#include <cstdint>

#include "platform/vcl/vcl.h"
#include "shared/ring_buffer.h"
#include "shared/store_item.h"

constexpr int PICTURE_LIST_SIZE = 20;
constexpr int PICTURE_NAME_SIZE = 900;

// The pics item whose folder is current (a whole copy made when the window
// opens; the measurement editor sets only its name).
extern sUser pics_item;
// "tx_PIC": the names (without folder) of the folder's ".bmp" files in the
// order the directory search gives them, the first 20 only.
extern S0buffer picture_files;
// The highest number among the names of all the folder's ".bmp" files
// (a name that does not start with digits counts 0); 0 when there is none.
extern int32_t picture_max_number;
// Index in picture_files of the picture shown.
extern int32_t picture_current;

class Tform_pics : public TForm {
 public:
  explicit Tform_pics(TComponent* AOwner);
  TImage* Image;
  TButton* Add_Pic_from_File;
  TButton* but_camera;
  TBitBtn* but_prev;
  TBitBtn* but_next;
  TButton* but_delete;
  TButton* but_ok;
};
extern Tform_pics* form_pics;

// Created with the other windows and never shown.
class Tform_cam : public TForm {
 public:
  explicit Tform_cam(TComponent* AOwner);
  TPanel* Pic_Panel;
};
extern Tform_cam* form_cam;

// Gives the pics group its fields and its "Edit:" button (before the groups
// load).
void register_pics_group();
long pics_Gui_FN(const char* text, long code, sUser* item);

// Copies the item into pics_item, reads its folder, shows the window (not
// modal) with picture 0.
void open_picture_list(const sUser* item);
// Also known as `load_listed_picture`.
void load_picture_list();
// "<pics folder>/<item name>" into folder (900 characters); empty when the
// current item's name could lead out of the pics folder.
void make_pictures_folder(char* folder);
// The name of the i-th listed picture (0 the oldest), or null.
const char* picture_file_name(int i);
// Shows picture n, or hides the image when there is none.
void show_picture(int n);
// The next (+1) or previous (-1) picture, wrapping around.
void step_picture(int delta);
// Copies a file the user picks into the folder as "<next number>.<its
// extension>"; the shown picture stays.
void add_picture_from_file();
// Grabs a camera picture and stores it as "<next number>.bmp"; nothing is
// stored when no new picture was saved.
void add_picture_from_camera();
// Deletes the shown picture's file without asking and shows the same index.
void delete_current_picture();

// The measurement editor's side: its list of picture folders (every pics
// item) and the loading of picture n of the chosen folder into its chart.
void fill_picture_folder_list();
// Only the name of an existing pics item chooses a folder; n is taken
// modulo the folder's picture count.
void select_measurement_picture(int n);
