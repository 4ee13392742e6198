// The region of interest and the exposure times of the tuning tab: their two
// files against fixtures written by hand (also under a locale with a
// decimal comma), the reading rules line by line, the exposure grid clicked
// offscreen with its file and the simulated camera's exposure after each
// click, and the geometry of grabbing and dragging the region's markers.
#include "app/vision/roi_parameters.h"

#include <clocale>
#include <cstdlib>

#include <QImage>
#include <QTableWidget>
#include <QTest>

#include "tests/shell/traced_lines.h"
#include "tests/vision/tuning_fixture.h"

namespace {

using namespace tuning_test;

// The numbers of the program's locale are written with a decimal comma
// while one lives; false when no such locale can be had here.
struct Decimal_Comma {
  // Stays false when the locale cannot be set or its decimal point is no comma; a test must look
  // at it before relying on commas.
  bool on = false;
  Decimal_Comma() {
    // setlocale gives null and leaves the locale as it was when the name is unknown. Only the
    // number category is switched.
    on = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    if (!on) {
      // Made from the system's locale sources into the build folder.
      const std::string folder = std::string(TEST_BUILD_DIR) + "/locales";
      fs::create_directories(folder);
      const std::string made = folder + "/de_DE.UTF-8";
      // A locale made by an earlier run is used again.
      if (!fs::exists(made)) {
        const std::string command = "localedef -i de_DE -f UTF-8 '" + made + "' >/dev/null 2>&1";
        // localedef can end with a nonzero status and still have written its output, so the
        // attempt counts as failed only when the folder is missing as well.
        if (std::system(command.c_str()) != 0 && !fs::exists(made)) return;
      }
      // The C library looks for locales under LOCPATH, so it has to be set before the second
      // setlocale. The setting outlives this object.
      setenv("LOCPATH", folder.c_str(), 1);
      on = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    on = on && std::localeconv()->decimal_point[0] == ',';
  }
  // Runs on every way out of the test, a skip or a failed ASSERT included, so the comma does not
  // leak into the tests after it.
  ~Decimal_Comma() { std::setlocale(LC_NUMERIC, "C"); }
};

// What a save writes after reset_roi_variables: each value right-aligned in seven characters with
// two decimals, and each line closed by CR and LF.
const char* const default_roi =
    "[v_roi_Parameter:cam_xx: 100.00]\r\n"
    "[v_roi_Parameter:cam_nx: 900.00]\r\n"
    "[v_roi_Parameter:cam_yy: 100.00]\r\n"
    "[v_roi_Parameter:cam_ny: 200.00]\r\n";

class Roi_Files : public Tuning_Tab {
 protected:
  // Labels 0 to 3 show the values, the exposures are set, and both files
  // are written.
  void save_both(const double (&labels)[4], double exposure0, double exposure1) {
    // The region is saved from the labels, so they are filled before the save. The exposures are
    // saved from their variables instead.
    for (int i = 0; i < 4; i++) tuning_value_label(i)->Value = labels[i];
    save_roi_variables();
    make_variable("pm_exposure_cam0", 0, exposure0);
    make_variable("pm_exposure_cam1", 0, exposure1);
    save_camera_parameters();
  }
  // Expects the values given to save_both by its callers. 12345.678 is rounded to 12345.68, which
  // is eight characters and so pushes past the seven of the field instead of being cut; -3 is
  // padded to seven.
  void expect_fixtures() {
    EXPECT_EQ(read_file(roi_file()),
              "[v_roi_Parameter:cam_xx: 100.00]\r\n"
              "[v_roi_Parameter:cam_nx:12345.68]\r\n"
              "[v_roi_Parameter:cam_yy:  -3.00]\r\n"
              "[v_roi_Parameter:cam_ny:   0.50]\r\n");
    EXPECT_EQ(read_file(parameter_file()),
              "[Camera_Parameter:pm_exposure_cam0: 100.00]\r\n"
              "[Camera_Parameter:pm_exposure_cam1:12345.68]\r\n");
  }
  // The variables are loaded over the ones just saved. The third decimal of 12345.678 is lost in
  // the file, so finding 12345.68 proves that the value came from there and was not simply left in
  // memory.
  void expect_read_back() {
    load_roi_variables();
    load_camera_parameters();
    EXPECT_DOUBLE_EQ(value_of("cam_nx"), 12345.68);
    EXPECT_DOUBLE_EQ(value_of("cam_yy"), -3);
    EXPECT_DOUBLE_EQ(value_of("cam_ny"), 0.5);
    EXPECT_DOUBLE_EQ(value_of("pm_exposure_cam1"), 12345.68);
    // The region holds whole pixels and drops the fraction: 12345.68 becomes 12345, where rounding
    // would give 12346. The label keeps the fraction.
    EXPECT_EQ(tuning_roi.width, 12345);
    EXPECT_EQ(tuning_roi.top, -3);
    EXPECT_EQ(tuning_value_label(1)->Value, 12345.68);
  }
};

TEST_F(Roi_Files, BothFilesEqualTheFixturesAndReadBack) {
  start();
  save_both({100, 12345.678, -3, 0.5}, 100, 12345.678);
  expect_fixtures();
  EXPECT_EQ(tuning_tab_state.roi_changed, 0);
  expect_read_back();
  // A new text is written to a file of its own first; one left behind under another extension
  // would show up here.
  for (const auto& entry : fs::directory_iterator(run_folder))
    EXPECT_EQ(entry.path().extension(), ".txt") << "nothing is left beside the files: " << entry.path();
}

TEST_F(Roi_Files, BothFilesAreTheSameUnderADecimalComma) {
  start();
  // Lives to the end of the test, so the saving, the fixtures and the reading back all run under
  // the comma.
  Decimal_Comma comma;
  if (!comma.on) GTEST_SKIP() << "no locale with a decimal comma here";
  char probe[32];
  // Without this probe the test could pass merely because the locale had no effect on printf.
  std::snprintf(probe, sizeof probe, "%.2f", 0.5);
  ASSERT_STREQ(probe, "0,50") << "the program's own printf writes a comma now";
  save_both({100, 12345.678, -3, 0.5}, 100, 12345.678);
  expect_fixtures();
  expect_read_back();
}

TEST_F(Roi_Files, ASaveRenamesANewFileOverTheOld) {
  start();
  tuning_value_label(0)->Value = 7;
  save_roi_variables();
  // A second name of the old file keeps the old text: the new text went
  // into a file of its own that took the name over.
  const fs::path kept = run_folder / "kept.old";
  // Both names share one file on disk. Had the second save written into it in place, the text
  // under the kept name would change too.
  fs::create_hard_link(roi_file(), kept);
  tuning_value_label(0)->Value = 8;
  save_roi_variables();
  EXPECT_NE(read_file(kept), read_file(roi_file()));
  EXPECT_NE(read_file(kept).find("cam_xx:   7.00]"), std::string::npos);
  EXPECT_NE(read_file(roi_file()).find("cam_xx:   8.00]"), std::string::npos);
}

TEST_F(Roi_Files, ASaveThatCannotWriteKeepsTheRegionPendingAndTraces) {
  start();
  // The run variables folder's name is taken by a file: nothing can be
  // written into it.
  write_file(run_folder, "not a folder");
  Traced traced;
  // The reset marks the region as changed, so the flag is known to be 1 before the save that
  // fails.
  reset_roi_variables();
  ASSERT_EQ(tuning_tab_state.roi_changed, 1);
  save_roi_variables();
  EXPECT_EQ(tuning_tab_state.roi_changed, 1) << "still to be saved";
  EXPECT_FALSE(traced_with("Not Saved").empty());
  EXPECT_EQ(read_file(run_folder), "not a folder");
  // Once the folder can be made, the next save writes it and clears it.
  fs::remove(run_folder);
  // No second reset is needed: the values and the pending mark have both outlived the failed save.
  save_roi_variables();
  EXPECT_EQ(tuning_tab_state.roi_changed, 0);
  EXPECT_EQ(read_file(roi_file()), default_roi);
}

// Each case writes one file and looks at one variable. An expected 0 for cam_nx means that the
// line was refused, while for cam_xx it means that the line was taken but held no number.
TEST_F(Roi_Files, ReadingTakesTheKeyAndAnExistingNameLineByLine) {
  start();
  struct Case {
    const char* what;
    bool run_file;  // "Run Variables.txt", else "v_roi Variables.txt"
    const char* text;
    const char* name;  // the variable looked at
    double expected;
  } cases[] = {
      {"the line as written", false, "[v_roi_Parameter:cam_nx: 640.00]\r\n", "cam_nx", 640},
      {"the name in capitals", false, "[v_roi_Parameter:CAM_NX: 640.00]\r\n", "cam_nx", 640},
      {"the key with a capital", false, "[V_roi_Parameter:cam_nx: 640.00]\r\n", "cam_nx", 0},
      {"no opening bracket", false, "v_roi_Parameter:cam_nx: 640.00]\r\n", "cam_nx", 0},
      {"text after the bracket", false, "[v_roi_Parameter:cam_nx: 640.00] 77:88\r\n", "cam_nx", 640},
      {"no closing bracket", false, "[v_roi_Parameter:cam_nx: 640.50   \r\n", "cam_nx", 640.5},
      {"the later line wins", false, "[v_roi_Parameter:cam_nx:10]\n[v_roi_Parameter:cam_nx:20]\n", "cam_nx", 20},
      {"lines end with LF alone too", false, "[v_roi_Parameter:cam_yy:5]\n[v_roi_Parameter:cam_ny:6]", "cam_ny", 6},
      {"the other file's key", false, "[Camera_Parameter:cam_nx: 640.00]\r\n", "cam_nx", 0},
      {"the parameters' file naming cam_xx", true, "[Camera_Parameter:cam_xx:  42.00]\r\n", "cam_xx", 42},
      {"no number: 0", true, "[Camera_Parameter:cam_xx:abc]\r\n", "cam_xx", 0},
      {"no value field: 0", true, "[Camera_Parameter:cam_xx]\r\n", "cam_xx", 0},
      {"an exposure", true, "[Camera_Parameter:pm_exposure_cam1:  35.00]\r\n", "pm_exposure_cam1", 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts without files, and the loads bring cam_nx back to 0. Otherwise the 640 of
    // the first case would let the second one pass without its line being read.
    fs::remove(roi_file());
    fs::remove(parameter_file());
    load_roi_variables();
    // The 7 tells a line that stored 0 from a line that was ignored: "abc" and the missing value
    // must both end at 0, not at 7.
    make_variable("cam_xx", 0, 7);  // changed only by a line that names it
    if (c.run_file) {
      write_parameters(c.text);
      load_camera_parameters();
    } else {
      write_roi(c.text);
      load_roi_variables();
    }
    EXPECT_DOUBLE_EQ(value_of(c.name), c.expected);
  }
  // A name that is no variable yet is not made by reading.
  write_roi("[v_roi_Parameter:cam_unknown_name: 5.00]\r\n");
  // Key and layout are right in both lines, so only the unknown name can be the reason that no
  // variable appears.
  write_parameters("[Camera_Parameter:pm_unknown_name: 5.00]\r\n");
  load_roi_variables();
  load_camera_parameters();
  EXPECT_EQ(get_pnt_variable("cam_unknown_name", 0), nullptr);
  EXPECT_EQ(get_pnt_variable("pm_unknown_name", 0), nullptr);
}

TEST_F(Roi_Files, NoFileGivesZeroesAndTheDefaultButtonTheDefaults) {
  start();
  for (int i = 0; i < 4; i++) EXPECT_EQ(tuning_value_label(i)->Value, 0) << i;
  for (const char* name : {"cam_xx", "cam_nx", "cam_yy", "cam_ny", "pm_exposure_cam0", "pm_exposure_cam1"})
    EXPECT_EQ(value_of(name), 0) << name;
  EXPECT_EQ(tuning_roi.left + tuning_roi.width + tuning_roi.top + tuning_roi.height, 0);
  // The folder itself must be missing too, so loading may not create it on the way.
  EXPECT_FALSE(fs::exists(run_folder)) << "loading writes nothing";
}

// ---------------------------------------------------------------- grid

class Exposure_Grid : public Tuning_Tab {
 protected:
  // The file has to exist before a test calls start(), which loads the 20 and the 40 from it.
  void SetUp() override {
    Tuning_Tab::SetUp();
    write_parameters(stored);
  }
  // Written in the same layout as a save, so the text can be compared character by character with
  // what a click leaves.
  const std::string stored =
      "[Camera_Parameter:pm_exposure_cam0:  20.00]\r\n[Camera_Parameter:pm_exposure_cam1:  40.00]\r\n";
  // The cast is unchecked and relies on the grid's widget being a QTableWidget.
  static QTableWidget* table() { return static_cast<QTableWidget*>(tuning_parameter_grid()->widget()); }
  // A real click on the cell, quick (100 ms after the one before) or slow
  // (a second after).
  static void click(int column, int row, bool quick) {
    // The clock moves before the press, so the step is the gap between the click before and this
    // one.
    step_clock(quick ? 100 : 1000);
    QTableWidget* t = table();
    // The model's index takes the row first, while this helper and Cells take the column first.
    const QRect cell = t->visualRect(t->model()->index(row, column));
    // visualRect gives viewport coordinates, and a table takes its mouse events on the viewport,
    // so the click goes there and not to the table itself.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  }
  static std::string cell(int column, int row) { return String(tuning_parameter_grid()->Cells[column][row]).utf8(); }
  // Gives the seven characters after the camera's key, padding included, such as "  40.00", or an
  // empty text when the file has no such key.
  std::string exposure_line(int camera) {
    const std::string text = read_file(parameter_file());
    const std::string key = "pm_exposure_cam" + std::to_string(camera) + ":";
    const size_t at = text.find(key);
    return at == std::string::npos ? "" : text.substr(at + key.size(), 7);
  }
};

TEST_F(Exposure_Grid, ArrowsStepByOneOrTenWhenQuickNeverBelowZeroAndEachClickIsSavedAndSent) {
  // The grid shows its parameters only to a user who is logged on, so this comes before the tab is
  // entered.
  log_on("Operator");
  start();
  enter_tab();
  TAdvStringGrid* grid = tuning_parameter_grid();
  // The header and one parameter row, although the file holds two exposures: the row is that of
  // camera 0.
  ASSERT_EQ(grid->RowCount, 2);
  EXPECT_EQ(grid->FixedRows, 1);
  EXPECT_EQ(cell(1, 1), "20");
  EXPECT_EQ(grid->ShapeOf(3, 1), csArrowUp);
  EXPECT_EQ(grid->ShapeOf(4, 1), csArrowDown);
  // The steps build on each other: 20 goes up by 1 to 21, quickly up by 10 to 31, slowly down to
  // 30. Then 5 is typed and less 10 would be -5, held at 0. A new step must reckon with the value
  // and the click time left by the one before.
  struct Step {
    const char* what;
    const char* typed;  // into column 1 first, or null
    int column;
    bool quick;
    int shown;
  } steps[] = {
      {"up", nullptr, 3, false, 21},
      {"quickly up again", nullptr, 3, true, 31},
      {"slowly down", nullptr, 4, false, 30},
      {"typed 5, quickly down: 0, not -5", "5", 4, true, 0},
      {"slowly down at 0 stays 0", nullptr, 4, false, 0},
      {"typed 17, a click in the value's own column takes it", "17", 1, false, 17},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Setting the text alone stores nothing; the click that follows takes it over and then applies
    // its own step.
    if (s.typed) grid->Cells[1][1] = String(s.typed);
    click(s.column, 1, s.quick);
    EXPECT_EQ(cell(1, 1), std::to_string(s.shown));
    EXPECT_DOUBLE_EQ(value_of("pm_exposure_cam0"), s.shown);
    char line[16];
    std::snprintf(line, sizeof line, "%7.2f", static_cast<double>(s.shown));
    EXPECT_EQ(exposure_line(0), line) << "the file is written again at every click";
    EXPECT_EQ(exposure_line(1), "  40.00") << "the other camera's line is kept";
    // The camera settings are counted from 1, so camera 0 is number 1 here.
    EXPECT_DOUBLE_EQ(ueye_camera_settings(1)->exposure, s.shown) << "camera 0 got it";
  }
  // It is 0 and not the 40 of the file: loading an exposure does not send it to the camera.
  EXPECT_DOUBLE_EQ(ueye_camera_settings(2)->exposure, 0) << "camera 1 was not touched";
  save_grab(front->widget(), "camera_tuning_grid");
}

TEST_F(Exposure_Grid, TheHeaderARowBeyondAndATypedTextThatIsNoWholeNumberChangeNothing) {
  log_on("Operator");
  start();
  enter_tab();
  // One good click puts 21 into the cell, the variable and the camera, a known state for the
  // refused clicks to leave alone.
  click(3, 1, false);
  ASSERT_EQ(cell(1, 1), "21");
  // With the file gone, any later save would show by bringing it back.
  fs::remove(parameter_file());
  TAdvStringGrid* grid = tuning_parameter_grid();
  click(3, 0, false);                             // the header row
  // The row comes before the column in this call. Row 2 has no cell to press, so the handler is
  // called directly, on the column of the up arrow.
  route_grid_click(grid->Tag, 2, 3);              // a row beyond the parameters
  grid->Cells[1][1] = String("2.5");              // typed: no whole number
  // The refused text cancels the step as well: the cell returns to 21, not to 22.
  click(3, 1, false);
  EXPECT_EQ(cell(1, 1), "21") << "the stored value is shown again";
  grid->Cells[1][1] = String("abc");
  click(4, 1, true);
  EXPECT_EQ(cell(1, 1), "21");
  EXPECT_DOUBLE_EQ(value_of("pm_exposure_cam0"), 21);
  EXPECT_FALSE(fs::exists(parameter_file())) << "nothing was saved";
  EXPECT_DOUBLE_EQ(ueye_camera_settings(1)->exposure, 21) << "nothing more was sent";
}

TEST_F(Exposure_Grid, WithNobodyLoggedOnTheGridHasOneEmptyRowAndNoArrows) {
  start();
  enter_tab();
  TAdvStringGrid* grid = tuning_parameter_grid();
  EXPECT_EQ(grid->RowCount, 1);
  EXPECT_EQ(grid->FixedRows, 0);
  EXPECT_EQ(grid->ColCount, 5);
  for (int c = 0; c < 5; c++) {
    EXPECT_EQ(cell(c, 0), "") << c;
    EXPECT_EQ(grid->ShapeOf(c, 0), -1) << c;
  }
  // Row 1 does not exist in a grid of one row; column 3 is where the up arrow would be.
  route_grid_click(grid->Tag, 1, 3);
  EXPECT_EQ(read_file(parameter_file()), stored) << "a click on no row saves nothing";
  EXPECT_DOUBLE_EQ(value_of("pm_exposure_cam0"), 20);
  EXPECT_DOUBLE_EQ(ueye_camera_settings(1)->exposure, 0) << "and sends nothing";
}

TEST_F(Exposure_Grid, RowZeroIsBlueTheOthersWhiteTheValueGreenAndOnlyColumnOneEdits) {
  log_on("Site Engineer");
  start();
  enter_tab();
  TAdvStringGrid* grid = tuning_parameter_grid();
  // Row, then column. The colour numbers carry blue in their highest byte, so 0xFF0000 is the blue
  // found as QColor(0, 0, 255) in the picture below.
  EXPECT_EQ(route_grid_colour(grid->Tag, 0, 2), 0xFF0000);
  EXPECT_EQ(route_grid_colour(grid->Tag, 1, 2), 0xFFFFFF);
  EXPECT_EQ(grid->Font.Color, clGreen);
  EXPECT_EQ(grid->FixedFont.Color, clBlue);
  EXPECT_EQ(grid->DefaultRowHeight, 40);
  // The columns share what is left after 20 pixels, in whole-number division: of 400, column 0
  // gets 200 and column 3 gets 60.
  const int w = grid->Width - 20;
  EXPECT_EQ(grid->ColWidths[0], w * 50 / 100);
  EXPECT_EQ(grid->ColWidths[3], w * 15 / 100);
  for (int column = 0; column < 5; column++) {
    // Starts as true, so the handler has to forbid the other columns itself.
    bool can = true;
    ASSERT_TRUE(grid->OnCanEditCell);
    grid->OnCanEditCell(grid, 1, column, can);
    EXPECT_EQ(can, column == 1) << column;
  }
  QCoreApplication::processEvents();
  const QImage shot = grid->widget()->grab().toImage();
  save_grab(grid->widget(), "camera_tuning_exposure_grid");
  QTableWidget* t = table();
  // Near the top of each row: the grid shows row 1 only in part.
  const QPoint header = t->visualRect(t->model()->index(0, 2)).topLeft() + QPoint(10, 5);
  const QPoint row1 = t->visualRect(t->model()->index(1, 2)).topLeft() + QPoint(10, 5);
  // The cell positions count from the viewport's corner but the picture from the grid's, so the
  // pixels are looked up with this offset added.
  const QPoint offset = t->viewport()->mapTo(grid->widget(), QPoint(0, 0));
  EXPECT_EQ(shot.pixelColor(header + offset), QColor(0, 0, 255)) << "row 0 is blue";
  EXPECT_EQ(shot.pixelColor(row1 + offset), QColor(255, 255, 255)) << "row 1 is white";
}

// ---------------------------------------------------------------- markers

// A view of camera 0 (640 x 480) shown on a picture of 320 x 240: half the
// area of interest, so every pointer position counts double. The region
// is 100, 100, 300 wide and 200 high unless a case says otherwise.
class Roi_Markers : public Tuning_Tab {
 protected:
  void SetUp() override {
    Tuning_Tab::SetUp();
    picture = new TImage(nullptr);
    picture->SetBounds(0, 0, 320, 240);
    view = new sVideo_View;
  }
  void TearDown() override {
    // The fixture is taken down while view and picture still exist. The global pointer is cleared
    // before the view is deleted, so it never points to freed memory.
    Tuning_Tab::TearDown();
    current_video_view = nullptr;
    delete view;
    delete picture;
  }
  // Marker 0 sits at the region's left top corner and marker 1 at the opposite one: 100, 100, 300,
  // 200 puts it at 400, 300. The fields are filled before setup_video_frames, which works from
  // them.
  void set_up(int left, int top, int width, int height) {
    view->image = picture;
    view->flags = VIDEO_FULL_SENSOR | VIDEO_ROI;
    view->roi_left = left;
    view->roi_top = top;
    view->roi_width = width;
    view->roi_height = height;
    view->marker_count = 2;
    setup_video_frames(view, 0, 1);
    // These two sizes give the factor 640 / 320 = 2 on which the numbers of all cases rest.
    ASSERT_EQ(view->aoi_width, 640);
    ASSERT_EQ(video_frame_bitmap->Width(), 320);
  }
  TImage* picture = nullptr;
  sVideo_View* view = nullptr;
};

// The limit holds for each axis by itself and includes 100: a press at 0, 0 is 100 off marker 0
// both ways and still grabs. At 60 x 60 the markers are at 100 and 160, so a press at 65 counts as
// 130, 30 from both, and the lower index wins.
TEST_F(Roi_Markers, PressesGrabTheNearestMarkerWithinAHundredFramePixels) {
  struct Case {
    const char* what;
    int width, height;  // of the region at 100, 100
    int x, y;           // the press, in picture pixels
    int grabbed;        // -1: none
  } cases[] = {
      {"exactly on marker 0 with marker 1 within 100", 60, 60, 50, 50, 0},
      {"nearer marker 1", 60, 60, 75, 75, 1},
      {"equally near both: the lower index", 60, 60, 65, 65, 0},
      {"100 frame pixels off in both axes", 300, 200, 0, 0, 0},
      {"102 frame pixels off in one axis", 300, 200, 50, 101, -1},
      {"far from both", 300, 200, 120, 30, -1},
      {"the pointer doubled onto marker 1", 300, 200, 200, 150, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_up(100, 100, c.width, c.height);
    // No marker has the index 7, so any write on a miss would show.
    view->grabbed_marker = 7;
    EXPECT_EQ(grab_roi_marker(view, c.x, c.y), c.grabbed);
    EXPECT_EQ(view->marker_grabbed, c.grabbed >= 0 ? 1 : 0);
    EXPECT_EQ(view->grabbed_marker, c.grabbed >= 0 ? c.grabbed : 7) << "a miss leaves the index";
  }
}

// Letting go takes twice the distance of grabbing, and exactly 200 still holds. Nothing is dragged
// here, so all distances count from marker 0 at 100, 100.
TEST_F(Roi_Markers, AGrabbedMarkerIsReleasedOnlyBeyondTwoHundred) {
  set_up(100, 100, 300, 200);
  ASSERT_EQ(grab_roi_marker(view, 50, 50), 0);
  check_roi_marker_grab(view, 150, 50);  // 200 frame pixels right of it
  EXPECT_EQ(view->marker_grabbed, 1);
  check_roi_marker_grab(view, 50, 151);  // 202 below
  EXPECT_EQ(view->marker_grabbed, 0);
  ASSERT_EQ(grab_roi_marker(view, 50, 50), 0);
  check_roi_marker_grab(view, 0, 0);  // 100 up and left
  EXPECT_EQ(view->marker_grabbed, 1);
}

// The pointer is doubled, then limited. Marker 0 dragged to 60, 70 puts the corner at 120, 140,
// and marker 1 follows to 420, 340. Marker 1 dragged to 250, 200 means 500, 400, less the corner
// 400 x 300. At 25, 25 the size would be -50, so it is held at 30.
TEST_F(Roi_Markers, DraggingMovesOrResizesTheRegionInWholeFramePixels) {
  struct Case {
    const char* what;
    int marker_x, marker_y;  // the press that grabs, in picture pixels
    int x, y;                // the drag
    int left, top, width, height;
    double m1_column, m1_row;
  } cases[] = {
      {"marker 0 moves the region, its size kept", 50, 50, 60, 70, 120, 140, 300, 200, 420, 340},
      {"marker 0 past the left edge stops at 0", 50, 50, -20, 60, 0, 120, 300, 200, 300, 320},
      {"marker 0 past the top edge stops at 0", 50, 50, 40, -5, 80, 0, 300, 200, 380, 200},
      {"marker 1 resizes", 200, 150, 250, 200, 100, 100, 400, 300, 500, 400},
      {"marker 1 above and left of marker 0: 30 x 30", 200, 150, 25, 25, 100, 100, 30, 30, 130, 130},
      {"marker 1 past the frame's edge: no upper limit", 200, 150, 400, 300, 100, 100, 700, 500, 800, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set up anew for each case, because a drag changes the region and the markers.
    set_up(100, 100, 300, 200);
    ASSERT_GE(grab_roi_marker(view, c.marker_x, c.marker_y), 0);
    EXPECT_EQ(drag_roi_marker(view, c.x, c.y), 0);
    EXPECT_EQ(view->roi_left, c.left);
    EXPECT_EQ(view->roi_top, c.top);
    EXPECT_EQ(view->roi_width, c.width);
    EXPECT_EQ(view->roi_height, c.height);
    EXPECT_EQ(view->markers[1].column, c.m1_column);
    EXPECT_EQ(view->markers[1].row, c.m1_row);
  }
}

TEST_F(Roi_Markers, WithoutAPictureBitmapNothingIsGrabbedOrDragged) {
  set_up(100, 100, 300, 200);
  // Kept so that it can be put back for the last check and the teardown.
  TBitmap* kept = video_frame_bitmap;
  video_frame_bitmap = nullptr;
  // The flag is set by hand because no press can grab now. A failed press clears it, while a drag
  // and a distance check leave it alone.
  view->marker_grabbed = 1;
  view->grabbed_marker = 0;
  EXPECT_EQ(grab_roi_marker(view, 50, 50), -1);
  EXPECT_EQ(view->marker_grabbed, 0);
  view->marker_grabbed = 1;
  EXPECT_EQ(drag_roi_marker(view, 60, 60), -1);
  // 300, 300 would count as 600, 600, far beyond the release distance, yet without the bitmap
  // nothing is judged.
  check_roi_marker_grab(view, 300, 300);
  EXPECT_EQ(view->marker_grabbed, 1);
  EXPECT_EQ(view->markers[0].column, 100);
  video_frame_bitmap = kept;
  // The bitmap is back and the flag still set, so the index 50 of 2 markers is the only reason for
  // the -1.
  view->grabbed_marker = 50;
  EXPECT_EQ(drag_roi_marker(view, 60, 60), -1) << "an index outside the markers";
}

}  // namespace
