// The camera tuning tab on the main window, offscreen, stepped by runs of
// "Displays" on the main loop's task list: entering and leaving the tab,
// the buttons, the mouse on the live picture (Qt's own mouse events), the
// saving of a changed region on leaving and at shutdown, both directions of
// reading (pictures under build/screens/), and a screen table without room.
#include "app/vision/tuning_tab.h"

#include <QImage>

#include "app/shell/main_loop.h"
#include "tests/shell/traced_lines.h"
#include "tests/vision/tuning_fixture.h"

namespace {

using namespace tuning_test;

// The exact bytes a saved region file must have. Each number takes seven characters with two
// decimals, so 100 stands as " 100.00" after the colon, and each line ends in CR LF.
const char* const default_roi =
    "[v_roi_Parameter:cam_xx: 100.00]\r\n"
    "[v_roi_Parameter:cam_nx: 900.00]\r\n"
    "[v_roi_Parameter:cam_yy: 100.00]\r\n"
    "[v_roi_Parameter:cam_ny: 200.00]\r\n";

// Builds the entry that in_prance_list is asked about: expected in the list after a good start,
// and absent when the tab found no screen slot.
prs displays_task() {
  prs task{};
  str_set(task.name, "Displays", sizeof task.name);
  task.fn = watch_tuning_tabs;
  return task;
}

// Adds the two run variable files and a logged-on operator to the base fixture. The tests call
// start() themselves, because the files must lie in the run folder before it reads them.
class Tuning_Page : public Tuning_Tab {
 protected:
  void SetUp() override {
    // The base set-up goes first: it sets run_folder, which both writes below need, and it clears
    // operator_item, which would undo log_on.
    Tuning_Tab::SetUp();
    write_roi(
        "[v_roi_Parameter:cam_xx:  40.00]\r\n[v_roi_Parameter:cam_nx: 300.00]\r\n"
        "[v_roi_Parameter:cam_yy:  30.00]\r\n[v_roi_Parameter:cam_ny: 200.00]\r\n");
    // The two exposures differ so that the grid's text, 25 or 45, tells which camera the tab
    // shows.
    write_parameters("[Camera_Parameter:pm_exposure_cam0:  25.00]\r\n[Camera_Parameter:pm_exposure_cam1:  45.00]\r\n");
    log_on("Operator");
  }
  // Calls the click handler directly, without a mouse event. A failed ASSERT here ends this helper
  // but not the test that called it.
  static void press_button(int index) {
    TAdvGlowButton* button = tuning_button(index);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->OnClick);
    button->OnClick(button);
  }
  static std::string grid_value() { return String(tuning_parameter_grid()->Cells[1][1]).utf8(); }
  // A reference into the tab's state, not a copy, so each call after a click or a move sees the
  // values of that moment.
  static const sVideo_View& view() { return tuning_tab_state.tuning_view; }
};

TEST_F(Tuning_Page, EnteringStartsCameraZerosLivePictureFromItsFilesWithinOneRun) {
  start();
  EXPECT_TRUE(in_prance_list(&SYS_prance, displays_task()));
  // start() leaves the first page in front. The region and the exposures are already read by then,
  // but no camera runs.
  EXPECT_EQ(ueye_live[0], 0) << "nothing is shown until the tab is entered";
  EXPECT_EQ(tuning_roi.left, 40);
  EXPECT_EQ(value_of("pm_exposure_cam0"), 25);
  enter_tab();
  EXPECT_EQ(current_video_view, &tuning_tab_state.tuning_view);
  EXPECT_EQ(view().camera, 0);
  EXPECT_EQ(ueye_live[0], 1);
  EXPECT_EQ(view().flags, VIDEO_FULL_SENSOR | VIDEO_ROI);
  EXPECT_EQ(view().aoi_width, 640);
  EXPECT_EQ(view().roi_left, 40);
  EXPECT_EQ(view().roi_top, 30);
  EXPECT_EQ(view().roi_width, 300);
  EXPECT_EQ(view().roi_height, 200);
  // Marker 0 sits on the region's top-left corner and marker 1 on the opposite one: column 40 +
  // 300 = 340, row 30 + 200 = 230.
  EXPECT_EQ(view().markers[0].column, 40);
  EXPECT_EQ(view().markers[1].row, 230);
  EXPECT_EQ(view().markers[1].column, 340);
  EXPECT_EQ(grid_value(), "25");
  EXPECT_EQ(image_event_hook, roi_mouse_event);
  EXPECT_EQ(tuning_page_control(0)->ActivePageIndex, tuning_tab_state.picture_page);
  // Inside the picture's red top-left block, away from the region's lines.
  EXPECT_NE(picture_colour(100, 100), QColor(255, 0, 0)) << "no frame yet";
  // frames() counts cameras from 1, while ueye_live and view().camera count from 0, so this feeds
  // the camera shown as 0. Twelve frames move the paused stopwatch on by 1.2 seconds.
  frames(1, 12);
  const QColor shown = picture_colour(100, 100);
  EXPECT_GT(shown.red(), 200) << "frames reach the picture";
  EXPECT_LT(shown.green(), 60);
  // A run without a page change changes nothing.
  displays();
  EXPECT_EQ(ueye_live[0], 1);
}

TEST_F(Tuning_Page, Cam2RestartsWithCameraOneAndALaterEntryKeepsIt) {
  start();
  enter_tab();
  press_button(1);
  EXPECT_EQ(tuning_tab_state.tuning_camera, 1);
  EXPECT_EQ(view().camera, 1);
  EXPECT_EQ(ueye_live[1], 1);
  EXPECT_EQ(ueye_live[0], 0) << "camera 0 was stopped";
  EXPECT_EQ(view().aoi_width, 320);
  EXPECT_EQ(grid_value(), "45");
  // Leaving stops the camera but keeps the choice, so the next entry opens camera 1 again and not
  // camera 0.
  leave_tab();
  EXPECT_EQ(ueye_live[1], 0) << "leaving stops every camera";
  enter_tab();
  EXPECT_EQ(view().camera, 1);
  EXPECT_EQ(ueye_live[1], 1);
  press_button(0);
  EXPECT_EQ(view().camera, 0);
  EXPECT_EQ(ueye_live[0], 1);
  EXPECT_EQ(ueye_live[1], 0);
}

TEST_F(Tuning_Page, TheDefaultButtonShowsAtOnceAndIsWrittenOnlyOnLeaving) {
  start();
  enter_tab();
  const std::string before = read_file(roi_file());
  press_button(2);
  // In label order: left, width, top, height. The width of 900 is kept as it is, although the
  // camera's frame is 640 wide.
  const double shown[4] = {100, 900, 100, 200};
  for (int i = 0; i < 4; i++) EXPECT_EQ(tuning_value_label(i)->Value, shown[i]) << i;
  EXPECT_EQ(tuning_roi.width, 900);
  EXPECT_EQ(tuning_tab_state.roi_changed, 1);
  displays();
  EXPECT_EQ(read_file(roi_file()), before) << "no page changed";
  // Only the upper page control's page changes: neither stopped nor saved.
  TTabSheet* other = make_tab_sheet(front);
  // Gives the upper page control a second page, so that its active page can change while the main
  // window's page stays the same.
  other->PageControl = tuning_page_control(0);
  tuning_page_control(0)->ActivePageIndex = 1;
  displays();
  // Proves that the run did notice the inner page change; without this, the unchanged file and the
  // running camera would show nothing.
  EXPECT_EQ(display_watch_slots[2].changed, 1);
  EXPECT_EQ(ueye_live[0], 1);
  EXPECT_EQ(read_file(roi_file()), before);
  leave_tab();
  EXPECT_EQ(read_file(roi_file()), default_roi);
  EXPECT_EQ(tuning_tab_state.roi_changed, 0);
  EXPECT_EQ(ueye_live[0], 0);
}

TEST_F(Tuning_Page, DraggingWithTheLeftButtonMovesTheRegionAndLeavingSavesIt) {
  start();
  enter_tab();
  // picture_x and picture_y scale by the current view's size, so they can be used only after the
  // tab has been entered.
  const int x0 = picture_x(40), y0 = picture_y(30);
  // The press takes its position from the last move, so the pointer has to be brought onto the
  // marker before the button goes down.
  move(x0, y0);
  press(x0, y0);
  ASSERT_EQ(view().marker_grabbed, 1);
  ASSERT_EQ(view().grabbed_marker, 0);
  // The offsets are picture pixels, and what they come to in frame points depends on the picture's
  // scale. The checks therefore ask for growth and for agreement among view, variables, labels and
  // tuning_roi, not for fixed numbers.
  move(x0 + 37, y0 + 23, Qt::LeftButton);
  const int left = view().roi_left, top = view().roi_top;
  EXPECT_GT(left, 40);
  EXPECT_GT(top, 30);
  EXPECT_EQ(view().roi_width, 300) << "marker 0 keeps the size";
  EXPECT_EQ(value_of("cam_xx"), left);
  EXPECT_EQ(value_of("cam_yy"), top);
  EXPECT_EQ(value_of("cam_xx"), static_cast<int>(value_of("cam_xx"))) << "whole numbers";
  EXPECT_EQ(tuning_value_label(0)->Value, left) << "the labels at once";
  EXPECT_EQ(tuning_roi.left, left);
  EXPECT_EQ(tuning_tab_state.roi_changed, 1);
  frames(1, 12);
  save_grab(front->widget(), "camera_tuning_dragged");
  leave_tab();
  char line[64];
  // Pads as the saved file does: a left of 77 gives "  77.00", with two spaces in front.
  std::snprintf(line, sizeof line, "[v_roi_Parameter:cam_xx:%7.2f]\r\n", static_cast<double>(left));
  EXPECT_NE(read_file(roi_file()).find(line), std::string::npos) << read_file(roi_file());
  EXPECT_EQ(tuning_tab_state.roi_changed, 0);
}

TEST_F(Tuning_Page, TheRightButtonOrAModifierKeyOnlyTestsTheRelease) {
  start();
  enter_tab();
  const int x0 = picture_x(40), y0 = picture_y(30);
  struct Case {
    const char* what;
    Qt::MouseButtons held;
    Qt::KeyboardModifiers keys;
  } cases[] = {
      {"the right button", Qt::RightButton, Qt::NoModifier},
      {"both buttons", Qt::LeftButton | Qt::RightButton, Qt::NoModifier},
      {"Shift with the left button", Qt::LeftButton, Qt::ShiftModifier},
      {"Ctrl with the left button", Qt::LeftButton, Qt::ControlModifier},
      {"Alt with the left button", Qt::LeftButton, Qt::AltModifier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before ended with the marker let go, so each case moves back to the corner and
    // grabs it afresh.
    move(x0, y0);
    press(x0, y0);
    ASSERT_EQ(view().marker_grabbed, 1);
    // picture_x(50) serves here as a distance: 50 frame columns in picture pixels, which puts the
    // pointer near column 90. The later step of 300 columns goes to about column 340.
    move(x0 + picture_x(50), y0, c.held, c.keys);  // near: still grabbed, not moved
    EXPECT_EQ(view().marker_grabbed, 1);
    EXPECT_EQ(view().markers[0].column, 40);
    EXPECT_EQ(view().roi_left, 40);
    move(x0 + picture_x(300), y0, c.held, c.keys);  // far: let go
    EXPECT_EQ(view().marker_grabbed, 0);
    EXPECT_EQ(view().markers[0].column, 40);
  }
  EXPECT_EQ(tuning_tab_state.roi_changed, 0);
  EXPECT_EQ(value_of("cam_xx"), 40);
}

TEST_F(Tuning_Page, APressBeforeAnyMoveGrabsAtTheOrigin) {
  start();
  enter_tab();
  // The press itself lies far from both markers; the position that counts
  // is that of the last move, none yet: 0, 0, within 100 of marker 0.
  press(picture_x(500), picture_y(400));
  // Marker 0 at column 40, row 30 lies 50 from the origin, hence the grab.
  EXPECT_EQ(view().marker_grabbed, 1);
  EXPECT_EQ(view().grabbed_marker, 0);
  // Once moved there, the press grabs nothing.
  move(picture_x(500), picture_y(400));
  // Even the nearer marker, 1 at column 340, row 230, is 160 columns and 170 rows away from this
  // point.
  press(picture_x(500), picture_y(400));
  EXPECT_EQ(view().marker_grabbed, 0);
}

TEST_F(Tuning_Page, APendingRegionIsSavedAtShutdown) {
  start();
  enter_tab();
  press_button(2);
  ASSERT_EQ(tuning_tab_state.roi_changed, 1);
  // The tab is still in front and "Displays" has not run since the click, so the save has to come
  // from the exit functions.
  call_exit_fns();
  EXPECT_EQ(read_file(roi_file()), default_roi);
  EXPECT_EQ(tuning_tab_state.roi_changed, 0);
}

TEST_F(Tuning_Page, ASecondBuildChangesNothing) {
  start();
  const int slot = tuning_tab_state.screen_slot;
  const int pages = front->Atabs->PageCount();
  TTabSheet* sheet = tuning_screen.tab_sheet;
  TImage* picture = tuning_picture();
  build_video_tuning_tab();
  EXPECT_EQ(tuning_tab_state.screen_slot, slot);
  EXPECT_EQ(front->Atabs->PageCount(), pages);
  EXPECT_EQ(tuning_screen.tab_sheet, sheet);
  EXPECT_EQ(tuning_picture(), picture);
  EXPECT_EQ(screens[slot], &tuning_screen);
  // The slot after the tab's is still empty, so the second build did not enter the screen again.
  EXPECT_EQ(screens[slot + 1], nullptr);
}

// The tab's look in one direction: the captions, the value labels'
// layout, and a picture of the whole window with the live picture.
void expect_look(bool rtl, const char* png) {
  // The same captions are expected in both directions: right to left moves texts to the other side
  // but translates nothing.
  EXPECT_EQ(front->Atabs->Pages(tuning_tab_state.screen_slot)->Caption.get().utf8(), "טכני");
  EXPECT_TRUE(front->Atabs->Pages(tuning_tab_state.screen_slot)->TabVisible);
  EXPECT_EQ(tuning_page_control(0)->Pages(0)->Caption.get().utf8(), "  תמונה מלאה  ");
  EXPECT_EQ(tuning_page_control(1)->Pages(0)->Caption.get().utf8(), " אזור צילום ");
  EXPECT_EQ(tuning_button(2)->Caption.get().utf8(), "ברירת מחדל");
  EXPECT_EQ(tuning_button(0)->Caption.get().utf8(), "Cam1");
  EXPECT_EQ(tuning_button(0)->Font.Size, 14);
  const char* tags[4] = {"jv_roi_XX", "jv_roi_NX", "jv_roi_YY", "jv_roi_NY"};
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(tags[i]);
    TNumLab* label = tuning_value_label(i);
    const int w = label->Width;
    // Whole-number division rounds both parts down, so they may fall short of the width: 128 gives
    // 51 and 76, together 127. The expressions must match the layout's own rounding.
    EXPECT_EQ(label->LabelWidth, w * 4 / 10);
    EXPECT_EQ(label->LeftSpace, rtl ? 0 : w * 6 / 10);
    EXPECT_EQ(label->LeftTextAlignment, rtl ? taRightJustify : taLeftJustify);
    // The tag changes sides with the direction, and the text on the other side must be empty, or
    // it would show twice.
    EXPECT_EQ((rtl ? label->RightText : label->LeftText).utf8(), tags[i]);
    EXPECT_EQ((rtl ? label->LeftText : label->RightText).utf8(), "");
    EXPECT_EQ(label->ColorOutBakG, clBlue);
    EXPECT_EQ(label->Precision, 0);
  }
  // Labels 0 and 2 share a place at the panel's lower edge, 1 and 3 one
  // below it.
  EXPECT_EQ(tuning_value_label(0)->Top, tuning_value_label(2)->Top);
  EXPECT_EQ(tuning_value_label(1)->Left, tuning_value_label(3)->Left);
  EXPECT_GT(tuning_value_label(1)->Top, tuning_value_label(0)->Top);
  save_grab(front->widget(), png);
}

TEST_F(Tuning_Page, TheTabLeftToRight) {
  start();
  enter_tab();
  // Frames come before the look is checked, so that the saved window picture holds a live image.
  frames(1, 12);
  expect_look(false, "camera_tuning_ltr");
  // The camera's picture is mid grey with a red top-left corner block, the
  // region's outline dark blue over it.
  EXPECT_GT(picture_colour(100, 100).red(), 200);
  // Row 300 is below the region, which ends at row 230, so neither the outline nor the red block
  // reaches this point.
  EXPECT_LT(picture_colour(300, 300).red(), 160);
  // Row 30 is the region's top edge, and column 200 lies well between its corners at 40 and 340.
  const QColor outline = picture_colour(200, 30);
  EXPECT_GT(outline.blue(), 120);
  EXPECT_LT(outline.red(), 60);
}

TEST_F(Tuning_Page, TheTabRightToLeft) {
  // Made before start(), so the direction already holds while the tab is built; its destructor
  // empties the language again when the test ends.
  Right_To_Left rtl;
  start();
  enter_tab();
  frames(1, 12);
  expect_look(true, "camera_tuning_rtl");
}

// ---------------------------------------------------------------- no room

TEST_F(Tuning_Tab, WithoutRoomForItsScreenThereIsNoTabNoTaskAndNoFile) {
  // start() cannot be used here: it asserts that the tab was built, and the slots have to be
  // filled between adding the first page and starting the tuning.
  if (!first_screen.tab_sheet) {
    first_panels[0].definition = &first_panel;
    first_panels[0].flags = 0x40008;
    ASSERT_EQ(add_screen(&first_screen), 0);
  }
  Traced traced;
  // Every screen slot is taken.
  static sScreen taken = {"Taken", nullptr, 0, 0, first_event, "", nullptr};
  // Remembers which slots this test filled, so that clearing them later leaves the first page's
  // slot alone.
  std::vector<int> filled;
  for (int i = 0; i < SCREEN_SLOTS; i++)
    if (!screens[i]) {
      screens[i] = &taken;
      filled.push_back(i);
    }
  const int pages = front->Atabs->PageCount();
  write_roi("[v_roi_Parameter:cam_xx:  40.00]\r\n");
  start_camera_tuning();
  // Freed before the first check, so the filler screen is in the table just for the call under
  // test.
  for (int i : filled) screens[i] = nullptr;
  EXPECT_EQ(tuning_tab_built, 0);
  // Slot 0 belongs to the first page, so this value alone does not mean a tab exists;
  // tuning_tab_built tells that.
  EXPECT_EQ(tuning_tab_state.screen_slot, 0);
  EXPECT_EQ(front->Atabs->PageCount(), pages) << "no tab";
  EXPECT_FALSE(traced_with("Tuning Tab Not Built").empty());
  EXPECT_FALSE(in_prance_list(&SYS_prance, displays_task())) << "no task";
  EXPECT_EQ(get_pnt_variable("cam_xx", 0), nullptr) << "the region is not read";
  EXPECT_EQ(get_pnt_variable("pm_exposure_cam0", 0), nullptr);
  // Without a tab, resetting must create no variables and saving must write nothing: the one-line
  // region file stays as written above, and no parameter file appears.
  reset_roi_variables();
  save_roi_variables();
  save_camera_parameters();
  EXPECT_EQ(get_pnt_variable("cam_xx", 0), nullptr);
  EXPECT_EQ(read_file(roi_file()), "[v_roi_Parameter:cam_xx:  40.00]\r\n");
  EXPECT_FALSE(fs::exists(parameter_file()));
  // Called by hand, since the task is not in the list; it must cope with a tab that was never
  // built.
  EXPECT_EQ(watch_tuning_tabs(), 0);
}

}  // namespace
