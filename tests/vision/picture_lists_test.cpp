// The picture lists on real folders offscreen: numbering of new pictures,
// the 20-entry list, stepping with wrap-around, import from a file dialog,
// deleting, the camera picture and the measurement editor's folder choice.
#include "app/vision/picture_lists.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/editor/measurement_editor.h"
#include "shared/file_copy.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"
#include "tests/vcl/offscreen_app.h"
#include "tests/run_folder.h"

namespace {

namespace fs = std::filesystem;

void write_bitmap(const fs::path& p, Qt::GlobalColor colour, int width = 64, int height = 48) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(QString::fromStdString(p.string()), "BMP")) << p;
}

void write_item(const fs::path& p, const std::string& name) {
  std::ofstream(p) << "-{-----------------------------------------------------\nName:  " << name
                   << "\nSetup_Version:  3.3484\nSetup_By:  Test\nObj_ID:  1\nNotes: \n"
                   << "-}-----------------------------------------------------\n";
}

std::set<std::string> listed() {
  std::set<std::string> names;
  for (int i = 0; i < num_in_buffer(&picture_files); i++) names.insert(picture_file_name(i));
  return names;
}

// A pics group of its own under the build folder, with the items Samples
// and Other, and the Picture List and editor windows.
class PictureLists : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    root = run_folder() / "vision" / "pics" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root);
    fs::create_directories(root / "pics");
    register_pics_group();
    group = store_group(GRP_PICS);
    str_set(group->folder, (root / "pics").c_str(), sizeof group->folder);
    write_item(root / "pics" / "Samples.txt", "Samples");
    write_item(root / "pics" / "Other.txt", "Other");
    load_group_items(group, GRP_PICS);
    ASSERT_EQ(num_items_in_group(GRP_PICS), 2);
    folder = root / "pics" / "Samples";
    if (form_pics == nullptr) new Tform_pics(Application);
    if (form_mez == nullptr) new Tform_mez(Application);
    str_set(BASE_DIRECTORY, root.c_str(), sizeof BASE_DIRECTORY);
    // No application chosen, so vision is off, whatever a start before chose.
    std::memset(static_cast<void*>(&Plint_Setup_Application), 0, sizeof(sUser));
  }
  void TearDown() override {
    form_pics->Hide();
    form_mez->Hide();
  }
  void open() { open_picture_list(get_item_by_name(GRP_PICS, "Samples")); }
  // The file the window shows: the picture's colour at its centre.
  QRgb shown_colour() const {
    const TPicture& p = form_pics->Image->Picture;
    const auto& rgb = p.rgb();
    const size_t at = (static_cast<size_t>(p.Height() / 2) * p.Width() + p.Width() / 2) * 3;
    return qRgb(rgb[at], rgb[at + 1], rgb[at + 2]);
  }
  const char* shown_name() const { return picture_file_name(picture_current); }

  fs::path root, folder;
  sAny_Group* group = nullptr;
};

TEST_F(PictureLists, TheNextNumberIsAboveEveryBitmapAndOnlyTwentyAreListed) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    size_t listed;
    int max_number;
  } cases[] = {
      {"empty folder", {}, 0, 0},
      {"a name without digits counts 0", {"1.bmp", "7.bmp", "x.bmp"}, 3, 7},
      {"other kinds are not listed", {"2.bmp", "9.jpg", "12.txt"}, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const std::string& f : c.files) {
      if (f.ends_with(".bmp"))
        write_bitmap(folder / f, Qt::red);
      else
        std::ofstream(folder / f) << "x";
    }
    open();
    EXPECT_EQ(listed().size(), c.listed);
    EXPECT_EQ(picture_max_number, c.max_number);
  }
  // 25 bitmaps: the first 20 of the search listed, the next number above all.
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (int n = 1; n <= 25; n++) write_bitmap(folder / (std::to_string(n) + ".bmp"), Qt::blue, 8, 8);
  open();
  EXPECT_EQ(num_in_buffer(&picture_files), 20);
  EXPECT_EQ(picture_max_number, 25);
  // A missing folder lists nothing.
  fs::remove_all(folder);
  load_picture_list();
  EXPECT_EQ(num_in_buffer(&picture_files), 0);
  EXPECT_EQ(picture_max_number, 0);
}

TEST_F(PictureLists, NextAndPreviousWrapAndDeletingTheLastHidesTheImage) {
  fs::create_directories(folder);
  write_bitmap(folder / "1.bmp", Qt::red);
  write_bitmap(folder / "2.bmp", Qt::green);
  write_bitmap(folder / "3.bmp", Qt::blue);
  open();
  ASSERT_TRUE(form_pics->Visible);
  EXPECT_EQ(form_pics->Caption.get().utf8(), "Picture List");
  ASSERT_TRUE(form_pics->Image->Visible);
  EXPECT_EQ(picture_current, 0);
  // The names in search order, whatever it is; stepping follows it.
  std::vector<std::string> order;
  for (int i = 0; i < 3; i++) order.push_back(picture_file_name(i));
  form_pics->but_prev->OnClick(form_pics->but_prev);
  EXPECT_EQ(picture_current, 2) << "Previous on the first shows the last";
  EXPECT_EQ(shown_name(), order[2]);
  form_pics->but_next->OnClick(form_pics->but_next);
  EXPECT_EQ(picture_current, 0) << "Next on the last shows the first";
  const QRgb first = shown_colour();
  const QRgb expected = order[0] == "1.bmp" ? qRgb(255, 0, 0) : order[0] == "2.bmp" ? qRgb(0, 255, 0) : qRgb(0, 0, 255);
  EXPECT_EQ(first, expected) << "the shown file is the listed one";
  form_pics->but_next->OnClick(form_pics->but_next);
  EXPECT_EQ(picture_current, 1);
  run_for(50);
  save_grab(form_pics->widget(), "picture_list");
  // Delete the shown picture: the same index shows the next one.
  form_pics->but_delete->OnClick(form_pics->but_delete);
  EXPECT_FALSE(fs::exists(folder / order[1]));
  EXPECT_EQ(num_in_buffer(&picture_files), 2);
  EXPECT_TRUE(form_pics->Image->Visible);
  EXPECT_EQ(shown_name(), order[2]);
  // Deleting the last of the list leaves nothing at that index.
  form_pics->but_delete->OnClick(form_pics->but_delete);
  EXPECT_FALSE(fs::exists(folder / order[2]));
  EXPECT_FALSE(form_pics->Image->Visible);
  form_pics->but_ok->OnClick(form_pics->but_ok);
  EXPECT_FALSE(form_pics->Visible);
}

TEST_F(PictureLists, AnImportedJpegIsStoredUnderTheNextNumberButNotListed) {
  fs::create_directories(folder);
  write_bitmap(folder / "1.bmp", Qt::red);
  write_bitmap(folder / "7.bmp", Qt::red);
  const fs::path chosen = root / "photo.jpg";
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Qt::yellow);
  ASSERT_TRUE(image.save(QString::fromStdString(chosen.string()), "JPEG"));
  open();
  answer_file_dialog(chosen.string());
  form_pics->Add_Pic_from_File->OnClick(form_pics->Add_Pic_from_File);
  ++answer_generation;
  EXPECT_TRUE(fs::exists(folder / "8.jpg"));
  EXPECT_EQ(picture_current, 0) << "the shown picture stays";
  load_picture_list();
  EXPECT_EQ(listed(), (std::set<std::string>{"1.bmp", "7.bmp"}));
  EXPECT_EQ(picture_max_number, 7) << "the JPEG does not count";
  // A cancelled dialog copies nothing.
  answer_file_dialog("");
  add_picture_from_file();
  ++answer_generation;
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
}

TEST_F(PictureLists, WithoutANewCameraPictureNothingIsCopied) {
  // An image.bmp of an earlier save; vision is off, so no grab saves a new one.
  fs::create_directories(root / "images");
  write_bitmap(root / "images" / "image.bmp", Qt::magenta);
  fs::create_directories(folder);
  write_bitmap(folder / "3.bmp", Qt::red);
  open();
  form_pics->but_camera->OnClick(form_pics->but_camera);
  EXPECT_FALSE(fs::exists(folder / "4.bmp"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(PictureLists, TheEditorTakesOnlyTheNameOfAPicsItem) {
  fs::create_directories(folder);
  write_bitmap(folder / "5.bmp", Qt::green, 40, 30);
  // A folder beside the pics folder that a typed path could reach.
  fs::create_directories(root / "secret");
  write_bitmap(root / "secret" / "1.bmp", Qt::red, 20, 20);
  fill_picture_folder_list();
  TComboBox* list = form_mez->Select_Pic_List;
  ASSERT_EQ(list->Items->Count(), 2);
  std::set<std::string> names{list->Items->Strings(0).utf8(), list->Items->Strings(1).utf8()};
  EXPECT_EQ(names, (std::set<std::string>{"Samples", "Other"}));
  struct Case {
    const char* typed;
    bool loads;
  } cases[] = {{"../secret", false}, {"Samples/../../secret", false}, {"..", false},
               {"Missing", false}, {"", false}, {"samples", true}, {"Samples", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    editor_bitmap.SetSize(0, 0);
    str_set(pics_item.Name, "Other", sizeof pics_item.Name);
    list->SetText(String(c.typed));
    select_measurement_picture(1);
    EXPECT_EQ(editor_bitmap.Width(), c.loads ? 40 : 0);
    EXPECT_STREQ(pics_item.Name, c.loads ? "Samples" : "Other");
  }
  // Only one picture: any number is taken modulo the count.
  EXPECT_TRUE(form_mez->rchart1->Visible);
  const unsigned char* p = picture_pixel(&edit_picture, 10, 10);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 255) << "blue, green, red bytes";
  EXPECT_EQ(p[2], 0);
}

}  // namespace
