// Opening the measurement editor offscreen on stored 'Mezure' items with
// their bitmaps and 'Calibration' items written by the test: the picture's
// rows in the bitmap for each pixel format (bitmap files written byte by
// byte), the packed formats turned into 24 bits, the histograms, the
// colour grid of one item after another and of a long colour table, the
// task "Mmezure", a missing or unreadable picture and a missing
// calibration. The opened editor is written to build/screens.
#include <gtest/gtest.h>

#include <QImage>
#include <QMessageBox>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/store/group_loader.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/colour_views.h"
#include "app/vision/editor/measurement_editor.h"
#include "app/vision/mezure_group.h"
#include "app/vision/measurement_run.h"
#include "app/vision/editor/mezure_texts.h"
#include "app/shell/trace.h"
#include "tests/shell/traced_lines.h"
#include "shared/periodic_tasks.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"
#include "tests/store/item_text.h"
#include "tests/store/store_test_support.h"
#include "tests/vcl/offscreen_app.h"
#include "box_watch.h"

namespace {

namespace fs = std::filesystem;

// A Windows bitmap file of that depth written byte by byte: the palette
// (blue, green, red) for 8 bits and below, the pixel function giving a
// palette index there and 0xRRGGBB above; rows bottom up, 4-byte aligned.
void write_bitmap(const fs::path& path, int width, int height, int bits,
                  const std::vector<uint32_t>& palette,
                  const std::function<uint32_t(int x, int y)>& pixel) {
  // Rounds the bits of a row up to whole 32-bit words: 6 pixels of 24 bits are 144 bits, (144 +
  // 31) / 32 = 5 words, so 20 bytes with 2 of padding.
  const int row_bytes = (width * bits + 31) / 32 * 4;
  // Above 8 bits no palette is written even if the caller passes one, so callers can hand over the
  // same list for every depth.
  const int colours = bits <= 8 ? static_cast<int>(palette.size()) : 0;
  // The pixels follow a 14-byte file header, a 40-byte information header and 4 bytes per palette
  // entry: with five colours they start at byte 74.
  const uint32_t offset = 14 + 40 + 4 * colours;
  // The zero fill matters: header fields not set below and the padding stay 0, and the packed
  // depths OR their pixels into these bytes.
  std::vector<unsigned char> file(offset + static_cast<size_t>(row_bytes) * height, 0);
  // Writes the lowest bytes of v first, as the format wants it. A colour 0xRRGGBB thus lands as
  // blue, green, red, and with 4 bytes a zero follows.
  auto put = [&file](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) file[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, static_cast<uint32_t>(file.size()), 4);
  put(10, offset, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(width), 4);
  // A positive height tells readers that the lines are stored from the bottom up, which is how the
  // loop below places them.
  put(22, static_cast<uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, static_cast<uint32_t>(bits), 2);
  put(46, static_cast<uint32_t>(colours), 4);
  for (int i = 0; i < colours; i++) put(54 + 4 * i, palette[i], 4);
  for (int y = 0; y < height; y++) {
    // The pixel function counts y from the top, the file from the bottom: in a picture 100 high, y
    // = 0 goes into the last stored row, 99.
    unsigned char* row = file.data() + offset + static_cast<size_t>(height - 1 - y) * row_bytes;
    for (int x = 0; x < width; x++) {
      const uint32_t v = pixel(x, y);
      if (bits <= 8) {
        const int per_byte = 8 / bits;
        // The leftmost pixel takes the highest bits. With 4 bits, x = 0 is shifted by 4 and x = 1
        // by 0; with 8 bits the shift is 0. An index must fit its depth, or it would spill into a
        // neighbour.
        row[x / per_byte] |= static_cast<unsigned char>(v << (8 - bits * (x % per_byte + 1)));
      } else if (bits == 16) {
        // Keeps the top five bits of each colour and leaves the highest bit 0: 0x808080 becomes 16
        // << 10 | 16 << 5 | 16, which is 16912.
        const uint32_t word = ((v >> 19) & 31) << 10 | ((v >> 11) & 31) << 5 | ((v >> 3) & 31);
        put(static_cast<size_t>(row - file.data()) + 2 * x, word, 2);
      } else {
        put(static_cast<size_t>(row - file.data()) + x * bits / 8, v, bits / 8);
      }
    }
  }
  // Binary mode keeps bytes that look like line ends unchanged. The stream is a temporary, closed
  // at the end of the statement, so the file is complete when the function returns.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
}


// Reads the exact bytes, so two calls can show whether a file was touched in between. A file that
// cannot be opened gives an empty string.
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string cell(TStringGrid* grid, int column, int row) {
  return static_cast<String>(grid->Cells[column][row]).utf8();
}

// Goes through the table's whole capacity instead of stopping at the first match, so a second
// registration is counted wherever it stands.
int mmezure_tasks() {
  int found = 0;
  for (int i = 0; i < SYS_prance.capacity; i++)
    if (std::strcmp(SYS_prance.entries[i].name, "Mmezure") == 0) found++;
  return found;
}

class MeasurementOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    store_test::record_host();
    register_mezure_group();
    register_camera_parameter_groups();
    folder = store_test::fresh_folder("opener");
    fs::create_directories(folder / "mezures");
    fs::create_directories(folder / "calibrations");
    mezures = store_group(GRP_MEZURE);
    calibrations = store_group(GRP_CALIBRATION);
    // Taken as a string copy before the folder is overwritten below; TearDown needs the old text
    // to put the group back.
    saved_calibrations = calibrations->folder;
    str_set(mezures->folder, (folder / "mezures").c_str(), GROUP_FOLDER_SIZE);
    str_set(calibrations->folder, (folder / "calibrations").c_str(), GROUP_FOLDER_SIZE);
    // "Cal" is the calibration that store_item names unless told otherwise, so it must be written
    // and loaded before an item is opened. Its X size of 0.5 is also what a later test compares
    // against.
    store_test::write_file(folder / "calibrations" / "Cal.txt",
                           "-{-----\nName: Cal\nX_Pixel_Size: 0.5\nY_Pixel_Size: 0.25\nFrame: \n-}-----\n");
    load_group_items(calibrations, GRP_CALIBRATION);
    // The form is made once per process, owned by Application, and reused by later tests. TearDown
    // only hides it, so pages or cells that a test changes stay changed unless it puts them back.
    if (form_mez == nullptr) new Tform_mez(Application);
  }
  void TearDown() override {
    if (form_mez != nullptr) form_mez->Hide();
    // Clears the current calibration, so the next test does not start with "Cal" already in force.
    std::memset(static_cast<void*>(&calibration_item), 0, sizeof(sUser));
    // The folder goes back before the group is loaded again, so its items are once more those of
    // its former folder and not the test's.
    str_set(calibrations->folder, saved_calibrations.c_str(), GROUP_FOLDER_SIZE);
    load_group_items(calibrations, GRP_CALIBRATION);
  }
  // Stores the item with Width finds across rows 40..59 at x 130..149, its colour rows
  // (name, "HR.", "HY.", "S.", "I.") and the calibration it names.
  sUser* store_item(const char* name, int colour_rows, const char* calibration = "Cal",
                    int finds = 1, std::vector<store_test::Row> colours = {},
                    const std::vector<store_test::Row>& more_finds = {}) {
    // The column names come from the group's own table definition, so the written file follows
    // that definition. Without headings the list of columns stays empty.
    const sTitles* headings = title_columns(&mezures->fields[MEZ_TABLE_SLOT]);
    std::vector<std::string> columns;
    for (int c = 0; headings != nullptr && c < MEZ_TABLE_COLUMNS; c++) columns.push_back(headings[c].key);
    store_test::Row width(MEZ_TABLE_COLUMNS);
    width[1] = "Bar";
    width[2] = "Width";
    width[3] = "Bar";
    const char* inputs[10] = {"130", "20", "20", "60", "0", "0", "0", "Light_To_Dark", "(0) Strongest", "20"};
    // Ten inputs go into cells 14 to 23 of a row that is otherwise empty apart from cells 1 to 3.
    for (int k = 0; k < 10; k++) width[14 + k] = inputs[k];  // a window tool's cells
    // Generated classes are added after those the caller passed in and are numbered from 0:
    // store_item("Prog", 3) ends with the class "Prog_2".
    for (int r = 0; r < colour_rows; r++)
      colours.push_back({std::string(name) + "_" + std::to_string(r), "0.5", "0.25", "0.75", "1"});
    store_test::Item_Text text(name);
    text.field("display_color:", "65280").field("Calibration:", calibration);
    std::vector<store_test::Row> rows;
    for (int n = 0; n < finds; n++) {
      rows.push_back(width);
      // Only cell 1 is numbered, so the finds are called Bar0, Bar1 and so on, while cell 3 keeps
      // "Bar" in each of them.
      rows.back()[1] = "Bar" + std::to_string(n);
    }
    // Extra finds follow the Width finds. With finds at 0 they come first, so the first of them is
    // what editor_find_at(0) returns.
    rows.insert(rows.end(), more_finds.begin(), more_finds.end());
    text.table("Mez_Table:", columns, rows).table("Panes:", {"name."}, {{"Main"}});
    text.table("Things:", {"name."}, {{"Red"}, {"Green"}});
    text.table("Colors:", {"name.", "HR.", "HY.", "S.", "I."}, colours);
    store_test::write_file(folder / "mezures" / (std::string(name) + ".txt"), text.text());
    load_group_items(mezures, GRP_MEZURE);
    return get_item_by_name(GRP_MEZURE, name);
  }
  // The picture stands beside the item file and has its name with ".bmp". The opening finds it by
  // that name, as the chart's background shows in the first test.
  fs::path picture_of(const char* name) { return folder / "mezures" / (std::string(name) + ".bmp"); }

  fs::path folder;
  sAny_Group* mezures = nullptr;
  sAny_Group* calibrations = nullptr;
  std::string saved_calibrations;
  BoxWatch box;
};

// A picture of colours: red on the left, green in the middle, blue on the
// right, a dark bar across rows 40..59 counted from the top.
uint32_t colour_scene(int x, int y) {
  // The bar is decided before the colours, so it crosses all three of them. Small pictures see
  // only part of the scene: one of 20 x 10 pixels is red throughout.
  if (y >= 40 && y < 60) return 0x202020;
  return x < 60 ? 0xD02020 : x < 120 ? 0x20C040 : 0x3040E0;
}

TEST_F(MeasurementOpener, OpensTheItemOnItsPictureWithItsCalibration) {
  write_bitmap(picture_of("Prog"), 180, 100, 24, {}, colour_scene);
  sUser* item = store_item("Prog", 3);
  ASSERT_NE(item, nullptr);
  // Set to something other than 0 first, so that the 0 checked below must come from the opening.
  amez_shown_num = 5;
  open_measurement_editor(item);
  Tform_mez* f = form_mez;
  EXPECT_TRUE(f->Visible);
  EXPECT_EQ(mez_editor_ready, 1);
  EXPECT_EQ(amez_shown_num, 0);
  EXPECT_STREQ(calibration_item.Name, "Cal");
  EXPECT_STREQ(mezure_item.Name, "Prog");
  EXPECT_EQ(f->Pages->ActivePageIndex, 0);
  EXPECT_EQ(f->ListPages->ActivePageIndex, 0);
  // The picture chart over the picture, its background the file.
  EXPECT_EQ(f->rchart1->BackgroundImage().utf8(), picture_of("Prog").string());
  EXPECT_EQ(f->rchart1->Scale1X.RangeHigh, 180);
  EXPECT_EQ(f->rchart1->Scale1Y.RangeHigh, 100);
  EXPECT_EQ(f->rchart1->LineWidth, 3);
  EXPECT_GT(f->rchart1->ItemCount(), 0) << "the run's marks";
  // Row 0 is the bottom line: red, green and blue bytes in the bitmap's order.
  const unsigned char* p = picture_pixel(&edit_picture, 10, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 0x20);
  EXPECT_EQ(p[2], 0xD0);
  EXPECT_EQ(picture_pixel(&edit_picture, 10, 50)[0], 0x20) << "the bar, row 50 from the bottom";
  // The histograms: intensity up to a twentieth of the pixels, the hue map.
  EXPECT_EQ(f->Histo_Chart->Scale1Y.RangeHigh, 180 * 100 / 20);
  EXPECT_EQ(f->Histo_Chart->Scale1X.Caption.utf8(), "Intensity");
  EXPECT_GT(f->Histo_Chart->ItemCount(), 0);
  EXPECT_EQ(f->HSI_Chart->Scale1X.Caption.utf8(), "Hue");
  EXPECT_GT(f->HSI_Chart->ItemCount(), 0);
  // The tree and the colour grid.
  EXPECT_EQ(f->TreeList->NodeCount(), 2);
  EXPECT_EQ(cell(f->cgrid, 0, 0), "name.");
  // Row 0 of the grid holds the headings, so class number 2, the third one, stands in row 3.
  EXPECT_EQ(cell(f->cgrid, 0, 3), "Prog_2");
  EXPECT_EQ(cell(f->cgrid, 3, 1), "0.75");
  EXPECT_EQ(static_cast<int>(f->cgrid->ColWidths[0]), 80);
  // The Width across the bar, 20 rows.
  const mez_find* bar = editor_find_at(0);
  ASSERT_NE(bar, nullptr);
  EXPECT_STREQ(bar->error_text, "");
  EXPECT_NEAR(bar->prop_values[10], 20, 1);
  f->ListPages->ActivePageIndex = 1;
  f->TreeList->SelectNode(1);
  f->ListPages->ActivePageIndex = 0;
  run_for(50);
  save_grab(f->widget(), "measurement_editor_opened");
  // The hue map and the colour classes.
  f->Pages->ActivePageIndex = 1;
  f->ListPages->ActivePageIndex = 1;
  run_for(50);
  save_grab(f->widget(), "measurement_editor_opened_classes");
  // Both page controls go back to their first page because later tests use the same form.
  f->Pages->ActivePageIndex = 0;
  f->ListPages->ActivePageIndex = 0;
}

TEST_F(MeasurementOpener, ThePictureRowsPointIntoTheBitmapForEachPixelFormat) {
  const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
  const struct {
    int bits;
    TPixelFormat loaded;  // as the bitmap holds it after loading
    int bytes;
  } cases[] = {
      {24, pf24bit, 3}, {32, pf32bit, 4}, {8, pf8bit, 1}, {16, pf15bit, 2},
      // Packed pixels become 24 bits.
      {1, pf24bit, 3}, {4, pf24bit, 3},
  };
  sUser* item = store_item("Prog", 0);
  // The same item is opened again for each depth after its picture file has been rewritten, so
  // each opening has to read the file anew and replace the row table of the one before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    // One bit can tell only two colours apart, so that depth uses the first two palette entries
    // and the others use all five.
    const int colours = c.bits == 1 ? 2 : 5;
    const std::vector<uint32_t> used(palette.begin(), palette.begin() + colours);
    // Index (x + y) modulo the colours; above 8 bits the palette's colour.
    write_bitmap(picture_of("Prog"), 100, 50, c.bits, used, [&](int x, int y) {
      const uint32_t index = static_cast<uint32_t>((x + y) % colours);
      return c.bits <= 8 ? index : palette[index];
    });
    open_measurement_editor(item);
    EXPECT_EQ(editor_bitmap.PixelFormat, c.loaded);
    EXPECT_EQ(edit_picture.columns, 100);
    EXPECT_EQ(edit_picture.rows, 50);
    EXPECT_EQ(edit_picture.bytes_per_pixel, c.bytes);
    // The stride counts the bytes of the pixels alone, 300 for 100 pixels of 3 bytes. The bitmap's
    // own row may be longer through alignment, which is why it is compared with "at least" below.
    EXPECT_EQ(edit_picture.stride, 100 * c.bytes);
    EXPECT_EQ(edit_picture.row_table[0], editor_bitmap.ScanLine(49)) << "row 0 the bottom line";
    EXPECT_EQ(edit_picture.row_table[49], editor_bitmap.ScanLine(0));
    EXPECT_GE(editor_bitmap.row_bytes(), edit_picture.stride) << "a row holds its pixels";
    // Pixel (3, 0) is line 49 of the file: index (3 + 49) modulo the colours.
    const uint32_t colour = palette[(3 + 49) % colours];
    const unsigned char* p = picture_pixel(&edit_picture, 3, 0);
    ASSERT_NE(p, nullptr);
    if (c.bytes == 1) {
      EXPECT_EQ(p[0], (3 + 49) % colours) << "the palette index";
    } else if (c.bytes == 2) {
      // The low byte comes first. Green gives 31 << 5, or 0x03E0, so p[0] is 0xE0 and p[1] is
      // 0x03.
      EXPECT_EQ(p[0] | p[1] << 8, ((colour >> 19) & 31) << 10 | ((colour >> 11) & 31) << 5 |
                                       ((colour >> 3) & 31));
    } else {
      EXPECT_EQ(p[0], colour & 0xFF);
      EXPECT_EQ(p[1], (colour >> 8) & 0xFF);
      EXPECT_EQ(p[2], (colour >> 16) & 0xFF);
    }
    EXPECT_EQ(mez_editor_ready, 1);
  }
}

TEST_F(MeasurementOpener, EveryPictureGetsTheChartsWholePanelAtItsOwnShape) {
  write_bitmap(picture_of("Wide"), 180, 100, 24, {}, colour_scene);
  write_bitmap(picture_of("Tall"), 20, 100, 24, {}, colour_scene);
  sUser* wide = store_item("Wide", 0);
  sUser* tall = store_item("Tall", 0);
  TRChart* chart = form_mez->rchart1;
  open_measurement_editor(wide);
  // The size for the wide picture is kept for the third opening. Were the chart fitted into the
  // size left by the tall picture instead of into the panel, it would shrink from one opening to
  // the next.
  const int width = chart->Width, height = chart->Height;
  const TPanel* panel = form_mez->pan_apic;
  EXPECT_TRUE(width == panel->Width || height == panel->Height) << "one side fills the panel";
  open_measurement_editor(tall);
  // The rims are taken off first, because the picture fills the plotting area and not the whole
  // chart. For 20 x 100 pixels the sides must stand at 0.2.
  const double tall_x = chart->Width - chart->LRim - chart->RRim;
  const double tall_y = chart->Height - chart->TRim - chart->BRim;
  EXPECT_NEAR(tall_x / tall_y, 20.0 / 100, 0.02);
  open_measurement_editor(wide);
  EXPECT_EQ(chart->Width, width);
  EXPECT_EQ(chart->Height, height);
}

TEST_F(MeasurementOpener, TheIntensityAxisCountsATwentiethOfThePixels) {
  write_bitmap(picture_of("Big"), 640, 480, 24, {}, colour_scene);
  open_measurement_editor(store_item("Big", 0));
  // 640 * 480 is 307200 pixels, and a twentieth of them is 15360.
  EXPECT_EQ(form_mez->Histo_Chart->Scale1Y.RangeHigh, 15360);
}

TEST_F(MeasurementOpener, TheColourGridShowsOnlyTheOpenedItemsClasses) {
  write_bitmap(picture_of("A"), 20, 10, 24, {}, colour_scene);
  write_bitmap(picture_of("B"), 20, 10, 24, {}, colour_scene);
  write_bitmap(picture_of("Long"), 20, 10, 24, {}, colour_scene);
  open_measurement_editor(store_item("A", 5));
  // The first item has five classes and this one two, so rows 3 to 5 would still show A_2 to A_4
  // if the opening did not empty them.
  open_measurement_editor(store_item("B", 2));
  TAdvStringGrid* grid = form_mez->cgrid;
  EXPECT_EQ(grid->RowCount, 30);
  EXPECT_EQ(cell(grid, 0, 1), "B_0");
  EXPECT_EQ(cell(grid, 0, 2), "B_1");
  for (int r = 3; r < 30; r++)
    for (int c = 0; c < MEZ_COLOUR_COLUMNS; c++) EXPECT_EQ(cell(grid, c, r), "") << r << " " << c;
  // A table longer than the window's rows: every class has its row, and
  // one empty row follows for a new class.
  open_measurement_editor(store_item("Long", 40));
  // One heading row, 40 classes and the empty row make 42; for a short table the grid stays at 30
  // rows.
  EXPECT_EQ(grid->RowCount, 42);
  EXPECT_EQ(cell(grid, 0, 40), "Long_39");
  EXPECT_EQ(cell(grid, 0, 41), "");
}

TEST_F(MeasurementOpener, EveryOpeningRegistersTheOneReRunTask) {
  write_bitmap(picture_of("Prog"), 20, 10, 24, {}, colour_scene);
  sUser* item = store_item("Prog", 0);
  open_measurement_editor(item);
  open_measurement_editor(item);
  EXPECT_EQ(mmezure_tasks(), 1);
  // The task is looked up by name because its place in the table is not fixed.
  for (int i = 0; i < SYS_prance.capacity; i++) {
    const prs& e = SYS_prance.entries[i];
    if (std::strcmp(e.name, "Mmezure") != 0) continue;
    EXPECT_EQ(e.period, 1000) << "first run 1000 ms after the opening";
    EXPECT_EQ(e.run_count, 0);
    EXPECT_EQ(e.fn, check_pending_rerun);
  }
}

TEST_F(MeasurementOpener, AMissingPictureKeepsWhatWasThereAndAMissingCalibrationMeasuresInPixels) {
  write_bitmap(picture_of("First"), 30, 20, 24, {}, colour_scene);
  open_measurement_editor(store_item("First", 0));
  ASSERT_STREQ(calibration_item.Name, "Cal");
  // No picture file and a calibration no item bears: the bitmap stays, no
  // calibration is current, the program is built and runs.
  sUser* other = store_item("Other", 1, "Gone");
  open_measurement_editor(other);
  EXPECT_EQ(mez_editor_ready, 1);
  EXPECT_STREQ(mezure_item.Name, "Other");
  EXPECT_STREQ(calibration_item.Name, "");
  EXPECT_EQ(edit_picture.columns, 30);
  EXPECT_EQ(edit_picture.row_table[0], editor_bitmap.ScanLine(19));
  EXPECT_EQ(form_mez->rchart1->BackgroundImage().utf8(), picture_of("First").string());
  // The tree already names the new item while the picture is still the one of "First": the program
  // is replaced even when the bitmap is not.
  EXPECT_EQ(form_mez->TreeList->NodeText(0, 0).utf8(), "Other");
  // With nothing loaded before: an empty picture.
  editor_bitmap.SetSize(0, 0);
  open_measurement_editor(other);
  EXPECT_EQ(mez_editor_ready, 1);
  EXPECT_EQ(edit_picture.rows, 0);
  EXPECT_EQ(edit_picture.columns, 0);
}

// A program that names no calibration of its own, opened after one that
// made "Cal" current: its Calibrate find gives its results, the opening
// says that it measures in pixels, and "Cal" (item and file) is left alone.
TEST_F(MeasurementOpener, AProgramWithoutItsCalibrationSavesIntoNoOtherCalibration) {
  store_test::Row marks(MEZ_TABLE_COLUMNS);
  marks[1] = marks[3] = "Marks";
  marks[2] = "Calibrate";
  const char* inputs[12] = {"10", "10", "0", "0", "110", "10", "100", "0", "10", "110", "0", "100"};
  // This find's twelve inputs start at cell 24, not at cell 14 like those of the Width finds.
  for (int k = 0; k < 12; k++) marks[24 + k] = inputs[k];
  const fs::path cal_file = folder / "calibrations" / "Cal.txt";
  // "Gone" names a calibration that is not stored and the empty name asks for none; both must end
  // without a current calibration.
  for (const char* name : {"Gone", ""}) {
    SCOPED_TRACE(name);
    // "Cal" is made current first, since otherwise the test could not show that the next opening
    // drops it.
    open_measurement_editor(store_item("First", 0));
    ASSERT_STREQ(calibration_item.Name, "Cal");
    const std::string before = file_text(cal_file);
    // The trace starts empty here, so the one "Calibration Not Found" line counted below belongs
    // to the second opening.
    fresh_trace_window();
    open_measurement_editor(store_item("Marking", 0, name, 0, {}, {marks}));
    const mez_find* found = editor_find_at(0);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->error_text, "");
    // The find gives 1 where "Cal" holds 0.5, so a result saved into that calibration would show
    // both in the file and in the loaded item checked below.
    EXPECT_NEAR(found->prop_values[12], 1, 1e-9) << "the x pixel size, a result only";
    EXPECT_STREQ(calibration_item.Name, "");
    EXPECT_EQ(traced_with((std::string("Calibration Not Found [") + name + "]").c_str()).size(), 1u);
    EXPECT_EQ(file_text(cal_file), before);
    EXPECT_STREQ(get_item_field_value(get_item_by_name(GRP_CALIBRATION, "Cal"), "X_Pixel_Size:", 0), "0.5");
    forget_traces();
  }
}

TEST_F(MeasurementOpener, AnUnreadablePictureIsNamedAndTheOpeningCompletes) {
  write_bitmap(picture_of("First"), 30, 20, 24, {}, colour_scene);
  open_measurement_editor(store_item("First", 0));
  // The text begins with the two letters of a bitmap file but has no header after them, so the
  // file is found and yet cannot be loaded.
  store_test::write_file(picture_of("Broken"), "BM this is no bitmap");
  sUser* broken = store_item("Broken", 2);
  // Armed before the opening, because the message appears while open_measurement_editor is still
  // running.
  box.arm();
  open_measurement_editor(broken);
  EXPECT_NE(box.text.find(picture_of("Broken").string()), std::string::npos) << box.text;
  // Opened as over a missing picture: the new program and its tree, the
  // bitmap held before.
  EXPECT_EQ(mez_editor_ready, 1);
  EXPECT_STREQ(mezure_item.Name, "Broken");
  EXPECT_STREQ(edit_mez_program.item.Name, "Broken");
  EXPECT_EQ(form_mez->TreeList->NodeText(0, 0).utf8(), "Broken");
  EXPECT_EQ(cell(form_mez->cgrid, 0, 2), "Broken_1");
  EXPECT_EQ(edit_picture.columns, 30);
  EXPECT_EQ(form_mez->rchart1->BackgroundImage().utf8(), picture_of("First").string());
}

// ---------------------------------------------------------------- the picture under the mouse

double test_now = 0;
// Stands in for measurement_clock, so time moves only when a test sets test_now and no test has to
// wait.
double test_clock() { return test_now; }

// The editor opened on a picture of known pixels, row 0 the bottom line,
// with two colour classes: red-like (hue 0) and green-like (hue 120), both
// grey-saturated at half intensity.
class PictureInteraction : public MeasurementOpener {
 protected:
  void SetUp() override {
    // The base class runs first: it makes the form and the folders. TearDown goes the other way
    // round and resets its own globals before calling the base.
    MeasurementOpener::SetUp();
    saved_trace = ongo_trace_on;
    ongo_trace_on = 0;
    for (int& s : display_switches) s = 0;
    edit_change_time = 0;
  }
  void TearDown() override {
    ongo_trace_on = saved_trace;
    // Put back after every test, whether or not it used the test clock, because the pointer is
    // global.
    measurement_clock = sys_time_ms;
    edit_change_time = 0;
    for (int& s : display_switches) s = 0;
    MeasurementOpener::TearDown();
  }
  // Pixels by (x, row from the bottom) of a 6 x 4 picture of that depth.
  void open_on(const std::function<uint32_t(int x, int row)>& colour, int bits = 24,
               int finds = 4) {
    std::vector<uint32_t> grey(256);
    // Palette entry i is the grey with i in all three colours, so index 203 shows as 203,203,203.
    // The entries are written only for depths up to 8 bits.
    for (uint32_t i = 0; i < 256; i++) grey[i] = i * 0x010101;
    // Callers count rows from the bottom and write_bitmap from the top. The picture is 4 high, so
    // line y is row 3 - y.
    write_bitmap(picture_of("Pix"), 6, 4, bits, grey, [&](int x, int y) { return colour(x, 3 - y); });
    item = store_item("Pix", 0, "Cal", finds,
                      {{"Red", "1", "0.667", "0", "0.5"}, {"Green", "0", "0.667", "0", "0.5"}});
    open_measurement_editor(item);
    // A failed ASSERT leaves only this function, not the test that called it.
    ASSERT_EQ(edit_picture.rows, 4);
  }
  std::vector<std::string> mouse_rows() {
    std::vector<std::string> rows;
    for (int r = 0; r < 5; r++)
      rows.push_back(cell(form_mez->MouseGrid, 0, r) + " " + cell(form_mez->MouseGrid, 1, r));
    return rows;
  }
  // The runs of the program from now on, counted by their trace lines.
  void count_runs() {
    if (Win_Ongo == nullptr) Application->CreateForm(Win_Ongo);
    Win_Ongo->Visible = true;  // lines are kept only while it is shown
    while (num_in_buffer(&ongo_lines) > 0) remove_last_from_buffer(&ongo_lines);
    // Switched on after the old lines are gone, so runs() starts from 0.
    ongo_trace_on = 1;
  }
  // Relies on a run of the program tracing one line with "N Finds"; other traces such as "Mouse
  // Click" do not count.
  size_t runs() { return traced_with("N Finds").size(); }

  sUser* item = nullptr;
  int saved_trace = 0;
};

uint32_t mixed_pixels(int x, int row) {
  // unused
  static const uint32_t colours[4][6] = {
      {0xFF0000, 0x00FF00, 0x808080, 0x000000, 0xFFFF00, 0x0100FF},
      {0x101010, 0x202020, 0x303030, 0x404040, 0x505050, 0x606060},
      {0x101010, 0x202020, 0x303030, 0x404040, 0x505050, 0x606060},
      {0x00FF00, 0x101010, 0x202020, 0x303030, 0x404040, 0x505050}};
  return colours[row][x];
}

TEST_F(PictureInteraction, TheMouseReadsThePixelItsColourAndItsClass) {
  open_on(mixed_pixels);
  // Positions are cut to whole pixels, and a picture of 6 x 4 ends at 5 and 3, so x = 6 and y = 4
  // are outside. The case -0.1 matters because cutting it before the range check would make it
  // pixel 0. Yellow is equally far from both classes in HR, 0.5 from 1 and from 0, and the first
  // class is expected.
  const struct {
    const char* what;
    double x, y;
    std::vector<std::string> rows;  // empty: MouseGrid as before
  } moves[] = {
      {"0.9, 0.9 is pixel 0, 0", 0.9, 0.9,
       {"RGB 255,0,0", "HSI 0,1.00,1.00", "HY,HR 0.67,1.00", "CLASS 0 0 Red", "X,Y 0,0"}},
      {"y equal to the rows", 1, 4, {}},
      {"x equal to the columns", 6, 1, {}},
      {"below the picture", 1, -0.1, {}},
      {"hue 120", 1.5, 0.5,
       {"RGB 0,255,0", "HSI 120,1.00,1.00", "HY,HR 0.67,0.00", "CLASS 1 1 Green", "X,Y 1,0"}},
      // A grey pixel keeps the hue shown; the class is given hue 0.
      {"grey after green", 2.2, 0,
       {"RGB 128,128,128", "HSI 120,0.00,0.50", "HY,HR 0.67,0.00", "CLASS 0 0 Red", "X,Y 2,0"}},
      {"black", 3, 0,
       {"RGB 0,0,0", "HSI 0,0.00,0.00", "HY,HR 0.67,1.00", "CLASS 0 0 Red", "X,Y 3,0"}},
      {"hue 60", 4, 0,
       {"RGB 255,255,0", "HSI 60,1.00,1.00", "HY,HR 1.00,0.50", "CLASS 0 0 Red", "X,Y 4,0"}},
      {"blue with a trace of red", 5.99, 0.99,
       {"RGB 1,0,255", "HSI 240,1.00,1.00", "HY,HR 0.00,0.50", "CLASS 0 0 Red", "X,Y 5,0"}},
      {"the top line", 0, 3.5,
       {"RGB 0,255,0", "HSI 120,1.00,1.00", "HY,HR 0.67,0.00", "CLASS 1 1 Green", "X,Y 0,3"}},
  };
  // Holds what the grid should show at the moment. A move outside the picture leaves it unchanged,
  // so the comparison then checks that the last reading is still there.
  std::vector<std::string> shown = mouse_rows();
  for (const auto& m : moves) {
    SCOPED_TRACE(m.what);
    show_pixel_under_mouse(true, m.x, m.y);
    if (!m.rows.empty()) shown = m.rows;
    EXPECT_EQ(mouse_rows(), shown);
    EXPECT_EQ(static_cast<int>(form_mez->MouseGrid->ColWidths[0]), 40);
    EXPECT_EQ(static_cast<int>(form_mez->MouseGrid->ColWidths[1]), 75);
  }
  // Outside the plotting area nothing is read.
  show_pixel_under_mouse(false, 0.5, 0.5);
  EXPECT_EQ(mouse_rows(), shown);
  // The closeness of hue 240.0001 to yellow.
  colour_sample s{};
  // Yellow is hue 60, so 240 is exactly opposite with closeness 0. A hue slightly past the half
  // turn must still come out near 0.
  s.hue = 240.0001f;
  set_hue_closeness(&s);
  EXPECT_NEAR(s.hue_yellow, 0, 1e-5);
  save_grab(form_mez->widget(), "measurement_editor_mouse");
}

TEST_F(PictureInteraction, APixelOfOneByteIsThatByteInEveryColour) {
  // Each pixel gets a value of its own, and the largest, 40 * 5 + 3 = 203, still fits one byte.
  // Reading a wrong column or row would show another number.
  open_on([](int x, int row) { return static_cast<uint32_t>(40 * x + row); }, 8);
  ASSERT_EQ(edit_picture.bytes_per_pixel, 1);
  show_pixel_under_mouse(true, 5, 3);
  EXPECT_EQ(cell(form_mez->MouseGrid, 1, 0), "203,203,203");
  EXPECT_EQ(cell(form_mez->MouseGrid, 1, 4), "5,3");
}

TEST_F(PictureInteraction, AClickOnTheFindPageShowsTheFirstFindOnce) {
  open_on(mixed_pixels);
  form_mez->ListPages->ActivePageIndex = 0;
  count_runs();
  // Another find is shown at first, so the first click has something to change and runs the
  // program. The second finds 0 already there, yet it is traced as well.
  amez_shown_num = 3;
  apply_picture_click();
  EXPECT_EQ(amez_shown_num, 0);
  EXPECT_EQ(runs(), 1u);
  apply_picture_click();
  EXPECT_EQ(amez_shown_num, 0);
  EXPECT_EQ(runs(), 1u) << "already the first find: no run";
  EXPECT_EQ(traced_with("Mouse Click").size(), 2u);
}

TEST_F(PictureInteraction, AClickOnTheColourPageFillsTheChosenClassRow) {
  open_on(mixed_pixels);
  form_mez->ListPages->ActivePageIndex = 1;
  show_pixel_under_mouse(true, 4, 0);  // yellow: hue to red 0.5, to yellow 1
  // The grid has rows 0 to 29. Row 0 is written like the others, while 30 and -1 lie just outside
  // and must leave all cells alone.
  const struct {
    int row;
    bool written;
  } cases[] = {{0, true}, {3, true}, {29, true}, {30, false}, {-1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // Row 0 is tested without a click on the grid, as the value the variable starts with; the
    // other rows arrive through the grid's own click handler.
    colour_grid_row = 0;
    if (c.row != 0) form_mez->cgrid->OnClickCell(form_mez->cgrid, c.row, 2);
    EXPECT_EQ(colour_grid_row, c.row);
    // Columns 1 to 4 are emptied in all rows, so whatever is filled afterwards comes from this one
    // click. Column 0 with the class names is left as it is.
    for (int r = 0; r < form_mez->cgrid->RowCount; r++)
      for (int k = 1; k < 5; k++) form_mez->cgrid->Cells[k][r] = String("");
    apply_picture_click();
    const std::vector<std::string> expected = c.written
                                                  ? std::vector<std::string>{"0.500", "1.000", "1.000", "1.000"}
                                                  : std::vector<std::string>{"", "", "", ""};
    // Cells are read only for rows the grid has; for 30 and -1 the count over the whole grid below
    // does the checking.
    if (c.row >= 0 && c.row < form_mez->cgrid->RowCount) {
      std::vector<std::string> row;
      for (int k = 1; k < 5; k++) row.push_back(cell(form_mez->cgrid, k, c.row));
      EXPECT_EQ(row, expected);
    }
    int filled = 0;
    for (int r = 0; r < form_mez->cgrid->RowCount; r++)
      for (int k = 1; k < 5; k++) filled += cell(form_mez->cgrid, k, r).empty() ? 0 : 1;
    // Exactly four filled cells show that no row besides the chosen one was written.
    EXPECT_EQ(filled, c.written ? 4 : 0);
  }
  form_mez->ListPages->ActivePageIndex = 0;
}

TEST_F(PictureInteraction, ACoordinateCellGetsTheOffsetThatMakesItTheNumber) {
  open_on(mixed_pixels);
  form_mez->TreeList->SelectNode(1);
  // The part before the offset is cut to a whole number: 40+1.7 counts as 41, so 100 needs +59.
  // (80)/2 is 40 and needs +60, with the division kept. A text without round brackets is replaced
  // by the number, and an expression naming an unknown find stays as it is.
  const struct {
    const char* text;
    int number;
    const char* written;
  } cases[] = {
      {"(40+1.7)+12", 100, "(40+1.7)+59"},
      {"(100+30)+12", 100, "(100+30)-30"},
      {"(0-0.5)+12", 100, "(0-0.5)+100"},
      {"(40+1.7)-5", 41, "(40+1.7)+0"},
      {"(80)/2", 100, "(80)/2+60"},
      {"57", 100, "100"},
      {"[57]+3", 100, "100"},
      {"({Gone.width_xx}+1)+3", 100, "({Gone.width_xx}+1)+3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    for (int coordinate : {0, 1}) {
      // Filled again for each coordinate so that both start from the same text and the written
      // cell is the one that is read.
      form_mez->props_grid->Cells[1][coordinate] = String(c.text);
      set_coordinate_cell(coordinate, c.number);
      EXPECT_EQ(cell(form_mez->props_grid, 1, coordinate), c.written);
    }
  }
  // Round and curly openers both count, and a closer takes nothing off, so this text gives 3. The
  // next line shows that counting stops at 900.
  EXPECT_EQ(count_open_brackets("({a}(b"), 3);
  EXPECT_EQ(count_open_brackets(std::string(950, '(').c_str()), 900);
}

TEST_F(PictureInteraction, TheCrossHairMovesTheShownFindOncePerPixel) {
  open_on(mixed_pixels);
  form_mez->TreeList->SelectNode(1);
  measurement_clock = test_clock;
  test_now = 5000;
  TRChart::TCrossHair cross{};
  // The position is cut to a whole pixel and compared with the cell's value: 70.8 is still 70, so
  // nothing is written and no time is stamped. In the last case x cannot be worked out and stays,
  // but y changes, and that alone is enough for a stamp.
  const struct {
    const char* what;
    double x, y;
    const char *x_text, *y_text;  // before the move
    const char *x_after, *y_after;
    bool stamped;
  } moves[] = {
      {"within the same pixel", 70.8, 20.3, "70", "20", "70", "20", false},
      {"one pixel on", 71.2, 20.9, "70", "20", "71", "20", true},
      {"an expression", 72.5, 21.5, "(70)+1", "20", "(70)+2", "21", true},
      {"a rejected expression stays", 72, 22, "({Gone.width_xx})+1", "20",
       "({Gone.width_xx})+1", "22", true},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.what);
    form_mez->props_grid->Cells[1][0] = String(m.x_text);
    form_mez->props_grid->Cells[1][1] = String(m.y_text);
    edit_change_time = 0;
    cross.PosX = m.x;
    cross.PosY = m.y;
    // Called through the chart's event, so the test also covers that the editor has connected its
    // handler.
    form_mez->rchart1->OnCrossHairMove(form_mez->rchart1, &cross);
    EXPECT_EQ(cell(form_mez->props_grid, 1, 0), m.x_after);
    EXPECT_EQ(cell(form_mez->props_grid, 1, 1), m.y_after);
    EXPECT_EQ(edit_change_time, m.stamped ? 5000 : 0);
  }
  EXPECT_EQ(cell(form_mez->hed_grid, 1, 15), "") << "nothing beside the header rows";
}

TEST_F(PictureInteraction, MovesEveryHalfSecondRunTheProgramOnceAfterTheyStop) {
  open_on(mixed_pixels);
  form_mez->TreeList->SelectNode(1);
  measurement_clock = test_clock;
  count_runs();
  TRChart::TCrossHair cross{};
  std::vector<double> runs_at;
  // Moves come each 500 ms up to 15000, and the check each 1000 ms from 10250 on, always 250 ms
  // after a move while they last. At 15250 the last move is still too recent; at 16250 it is 1250
  // ms old and the program runs, once.
  for (double t = 10000; t <= 20000; t += 250) {
    test_now = t;
    if (t <= 15000 && static_cast<long>(t) % 500 == 0) {
      cross.PosX = 10 + (t - 10000) / 500;
      cross.PosY = 15;
      follow_cross_hair(&cross);
    }
    if (t >= 10250 && static_cast<long>(t - 10250) % 1000 == 0) {
      const size_t before = runs();
      check_pending_rerun();
      if (runs() > before) runs_at.push_back(t);
    }
  }
  EXPECT_EQ(runs_at, std::vector<double>{16250});
  // The run took the cross-hair's last position into the find.
  EXPECT_EQ(editor_find_at(0)->prop_values[0], 20);
  EXPECT_EQ(editor_find_at(0)->prop_values[1], 15);
}

TEST_F(PictureInteraction, ASwitchPressedTwiceIsOffAgainAfterTwoRuns) {
  open_on(mixed_pixels);
  count_runs();
  // The handler is called directly with the button as its sender. Each press toggles the switch
  // and runs the program, so two presses leave it off after two runs.
  form_mez->Edge_Dots_Button->OnClick(form_mez->Edge_Dots_Button);
  EXPECT_EQ(display_switches[1], 1);
  form_mez->Edge_Dots_Button->OnClick(form_mez->Edge_Dots_Button);
  EXPECT_EQ(display_switches[1], 0);
  EXPECT_EQ(runs(), 2u);
  EXPECT_EQ(display_switches[0], 0);
  EXPECT_EQ(display_switches[2], 0);
}

TEST_F(PictureInteraction, AGridClickReportsTheSendersTag) {
  // No picture is opened in this test; the call is needed because it shows the trace window and
  // turns tracing on, without which the line looked for below would not be kept.
  count_runs();
  TComponent sender(nullptr);
  sender.Tag = 7;
  EXPECT_EQ(report_grid_click(&sender), 7);
  EXPECT_EQ(traced_with("Clicked  =7").size(), 1u);
}

}  // namespace
