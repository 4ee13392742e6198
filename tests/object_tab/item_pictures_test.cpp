/*
 * Checks how an item's picture is found, shown and imported, using real image files in a folder
 * made anew for each test. SetUp points the layouts group at the "group" subfolder, and pictures
 * to be chosen are written to "chosen.d" beside it. The import helper sets up the answer to the
 * file dialog, runs the import and checks that the process's current folder is as before. The
 * tests then compare files byte by byte, or ask the lookup which path it settles on.
 */
#include "app/store/item_pictures.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/store/store_groups.h"
#include "shared/text_utils.h"
#include "tests/vcl/offscreen_app.h"
#include "tests/run_folder.h"

namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_image(const fs::path& p, const char* format, Qt::GlobalColor colour, int width) {
  QImage image(width, 8, QImage::Format_RGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(QString::fromStdString(p.string()), format)) << p;
}

class ItemPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    folder = run_folder() / "object_tab" /
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clears what an earlier run left under the same test name; a stale Cell.jpg would change what
    // the lookup finds.
    fs::remove_all(folder);
    fs::create_directories(folder / "group");
    // The dot in this folder's name is deliberate: the last test picks a file without an extension
    // and needs a dot earlier in the path.
    fs::create_directories(folder / "chosen.d");
    group = Any_Groups[GRP_LAYOUTS];
    str_set(group->folder, (folder / "group").c_str(), sizeof group->folder);
    // Remembered so that TearDown can restore it even when a test fails halfway, and so that
    // import can compare against it.
    start_folder = fs::current_path();
  }
  void TearDown() override { fs::current_path(start_folder); }

  void import(const std::string& pick, const char* name) {
    // Must come before the import, which does not return until its modal dialog has been answered.
    answer_file_dialog(pick);
    import_object_picture(group, name);
    ++answer_generation;
    EXPECT_EQ(fs::current_path(), start_folder) << "the current folder is put back";
  }

  fs::path folder, start_folder;
  sAny_Group* group = nullptr;
};

TEST_F(ItemPictures, LookupPrefersJpegOverBitmapAndFindsNothingElse) {
  char path[900];
  // The path buffer is filled even when the result is 0, so only the return value tells whether a
  // picture exists.
  EXPECT_EQ(find_item_picture(path, GRP_LAYOUTS, "Cell"), 0);
  EXPECT_EQ(fs::path(path), folder / "group" / "Cell.bmp") << "the bmp path tried last";

  write_image(folder / "group" / "Cell.jpeg", "JPG", Qt::red, 4);
  write_image(folder / "group" / "Cell.ico", "BMP", Qt::red, 4);
  EXPECT_EQ(find_item_picture(path, GRP_LAYOUTS, "Cell"), 0) << "only jpg and bmp count";

  // The jpeg and ico files are still there, so the result changing from 0 to 1 is due to the bmp
  // alone.
  write_image(folder / "group" / "Cell.bmp", "BMP", Qt::blue, 6);
  ASSERT_EQ(find_item_picture(path, GRP_LAYOUTS, "Cell"), 1);
  EXPECT_EQ(fs::path(path), folder / "group" / "Cell.bmp");

  write_image(folder / "group" / "Cell.jpg", "JPG", Qt::green, 5);
  ASSERT_EQ(find_item_picture(path, GRP_LAYOUTS, "Cell"), 1);
  EXPECT_EQ(fs::path(path), folder / "group" / "Cell.jpg");

  fs::create_directories(folder / "group" / "Dir.jpg");
  EXPECT_EQ(find_item_picture(path, GRP_LAYOUTS, "Dir"), 0) << "a folder is no picture";
  // Cell.jpg exists by now and this name would lead back to it, so the 0 means that the name was
  // refused.
  EXPECT_EQ(find_item_picture(path, GRP_LAYOUTS, "../group/Cell"), 0);
  EXPECT_EQ(find_item_picture(path, 999, "Cell"), 0);
}

TEST_F(ItemPictures, ControlIsHiddenWithoutPictureAndShownAfterImport) {
  TAdvPicture picture(nullptr);
  // Set to true first, so that the check below sees the control being hidden and not merely a
  // starting value.
  picture.Visible = true;
  EXPECT_EQ(show_item_picture(&picture, GRP_LAYOUTS, "Cell"), 0);
  EXPECT_FALSE(picture.Visible);

  write_image(folder / "chosen.d" / "photo.bmp", "BMP", Qt::blue, 7);
  import((folder / "chosen.d" / "photo.bmp").string(), "Cell");
  EXPECT_EQ(read_all(folder / "group" / "Cell.bmp"), read_all(folder / "chosen.d" / "photo.bmp"));

  EXPECT_EQ(show_item_picture(&picture, GRP_LAYOUTS, "Cell"), 1);
  EXPECT_TRUE(picture.Visible);
  // The width of 7 belongs to photo.bmp, which shows that the control loaded the imported picture
  // and not just that it was made visible.
  EXPECT_EQ(picture.Picture.Width(), 7);
}

TEST_F(ItemPictures, ImportKeepsTheChosenExtensionAsWritten) {
  struct Case {
    const char* chosen;
    const char* stored;
  } cases[] = {{"a.jpeg", "Part.jpeg"}, {"b.ico", "Part.ico"}, {"c.JPG", "Part.JPG"}};
  for (const Case& c : cases) {
    // All three files hold BMP data whatever they are called: the import copies bytes and takes
    // the extension from the name, without matching it to the content.
    write_image(folder / "chosen.d" / c.chosen, "BMP", Qt::red, 3);
    import((folder / "chosen.d" / c.chosen).string(), "Part");
    EXPECT_EQ(read_all(folder / "group" / c.stored), read_all(folder / "chosen.d" / c.chosen)) << c.chosen;
  }
  char path[900];
  // The three imports leave three files for Part, yet none counts: "Part.JPG" fails on letter case
  // alone, where file names are case-sensitive.
  EXPECT_EQ(find_item_picture(path, GRP_LAYOUTS, "Part"), 0) << "jpeg, ico and JPG are not looked for";
}

TEST_F(ItemPictures, ImportOverwritesOnlyThePictureOfTheSameExtension) {
  write_image(folder / "group" / "Tool.jpg", "JPG", Qt::green, 5);
  write_image(folder / "group" / "Tool.bmp", "BMP", Qt::green, 5);
  const std::string old_jpg = read_all(folder / "group" / "Tool.jpg");
  write_image(folder / "chosen.d" / "new.bmp", "BMP", Qt::red, 9);
  import((folder / "chosen.d" / "new.bmp").string(), "Tool");
  EXPECT_EQ(read_all(folder / "group" / "Tool.bmp"), read_all(folder / "chosen.d" / "new.bmp"));
  EXPECT_EQ(read_all(folder / "group" / "Tool.jpg"), old_jpg);
  char path[900];
  // The jpg is tried before the bmp, so after this import the lookup still answers with the old
  // jpg.
  ASSERT_EQ(find_item_picture(path, GRP_LAYOUTS, "Tool"), 1);
  EXPECT_EQ(fs::path(path).extension(), ".jpg");
}

TEST_F(ItemPictures, NothingIsCopiedOrLostOnTheRoadsOut) {
  // Cancel.
  import("", "Cell");
  EXPECT_TRUE(fs::is_empty(folder / "group"));

  // No extension in the file's own name: the "." of its folder is taken, the
  // destination names a folder that does not exist, and the copy fails.
  write_image(folder / "chosen.d" / "noext", "BMP", Qt::red, 3);
  import((folder / "chosen.d" / "noext").string(), "Cell");
  EXPECT_TRUE(fs::is_empty(folder / "group"));

  // The chosen file is the stored picture itself: it must not be emptied.
  write_image(folder / "group" / "Cell.bmp", "BMP", Qt::blue, 6);
  // Read before the import, because source and destination are the same file and there is no other
  // copy to compare with afterwards.
  const std::string stored = read_all(folder / "group" / "Cell.bmp");
  import((folder / "group" / "Cell.bmp").string(), "Cell");
  EXPECT_EQ(read_all(folder / "group" / "Cell.bmp"), stored);
  // Guards the comparison above, which two empty texts would also pass.
  EXPECT_FALSE(stored.empty());

  // A name that would leave the group's folder imports nothing.
  import_object_picture(group, "../escape");
  EXPECT_FALSE(fs::exists(folder / "escape.bmp"));
}

}  // namespace
