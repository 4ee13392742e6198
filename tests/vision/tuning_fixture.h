// A cell with vision on and two simulated cameras (640 x 480 and 320 x 240,
// frames only when a test delivers them), a main window of its own shown offscreen
// with a first page ahead of the camera tuning tab, the run variables folder
// in the cell's temporary folder and the library's stopwatch paused, so that
// clicks on the grid are quick or slow by the tenths the test steps.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/screens/control_factory.h"
#include "app/screens/screens.h"
#include "app/shell/basics.h"
#include "app/store/operator_change.h"
#include "app/shell/trace.h"
#include "app/store/store_groups.h"
#include "app/vision/roi_parameters.h"
#include "app/vision/tuning_tab.h"
#include "app/vision/ueye_camera.h"
#include "app/vision/video_frames.h"
#include "platform/ueye/ueye.h"
#include "shared/folders.h"
#include "shared/lang_text.h"
#include "shared/periodic_tasks.h"
#include "shared/setup_items.h"
#include "shared/stopwatch.h"
#include "shared/text_utils.h"
#include "shared/variables.h"
#include "tests/app_setup/app_setup_support.h"
#include "tests/store/store_test_support.h"
#include "tests/vcl/main_window.h"
#include "tests/vision/camera_test_support.h"

namespace tuning_test {

namespace fs = std::filesystem;

using app_setup_test::read_file;
using store_test::write_file;

inline double value_of(const char* name) {
  const sVar* v = get_pnt_variable(name, 0);
  return v ? v->value : -999999;
}

// Tracing on into the shown ongoing-details window, its lines emptied.
struct Traced {
  Traced() {
    if (Win_Ongo == nullptr) Application->CreateForm(Win_Ongo);
    Win_Ongo->Show();
    while (num_in_buffer(&ongo_lines) > 0) remove_last_from_buffer(&ongo_lines);
    ongo_trace_on = 1;
  }
};

// The current language reads right to left while one lives.
struct Right_To_Left {
  Right_To_Left() {
    init_fixed_buffer(&Plint_Lang.params, "B HED", 0, ITEM_MAX_SLOTS, sizeof(s1P));
    s1P direction{};
    std::strcpy(direction.key, "Direction:");
    std::strcpy(direction.value, "RTL");
    add_to_buffer(&Plint_Lang.params, &direction);
  }
  ~Right_To_Left() { Plint_Lang.params.count = 0; }
};

// A first page ahead of the tab, as the front page is in the program.
inline sRow_Def first_rows[1] = {{"", CTL_LABEL, 1, 0x48000, 50, 50, nullptr, nullptr, 0}};
inline long first_event(const char*, long, sUser*) { return 0; }
inline sPanel_Def first_panel = {"", 100, 100, 0, 0, first_rows, 1, first_event};
inline sScreen_Panel first_panels[1];
inline sScreen first_screen = {"First", first_panels, 1, 0, first_event, "", nullptr};

class Tuning_Tab : public ::testing::Test {
 protected:
  void SetUp() override {
    // A main window of its own: no screen, page or tuning tab of a test
    // before, so the first page takes slot 0 and the tab is built anew.
    ensure_application();
    renew_main_window();
    forget_program_windows();
    // Showing the window runs the start-up, in a folder of no installation:
    // the installation a test before left would open its users and logs
    // pages first.
    for (sUser* item : {&Plint_Setup, &Plint_Setup_Application})
      std::memset(static_cast<void*>(item), 0, sizeof(sUser));
    store_test::enter_working_folder(store_test::fresh_folder());
    show_main_window(1280, 900);
    // The first showing of a main window in the process runs the start-up,
    // which makes the pages of a cell a case before loaded (the users' and
    // logs' tabs of its application): then a new window without them.
    renew_main_window();
    forget_program_windows();
    first_screen.tab_sheet = nullptr;
    first_panels[0] = sScreen_Panel{};
    quick_allocate_buffer(&buf_Vars);  // no region or exposure of a test before
    // No periodic task of a start before: a run of "Displays" runs the whole
    // list, and a measurement sequence left there set the cameras' exposure
    // variables.
    delete_prances(&SYS_prance);
    // No language of a start before: the tab shows the cell's own captions.
    init_langs();
    Plint_Lang.params.count = 0;
    camera_test::Cell cell;
    cell.entries = {"Cam0", "Cam1"};
    cell.cameras = {{"Cam0", ""}, {"Cam1", ""}};
    root = camera_test::load_cell(cell);
    camera_test::write_camera_pictures(root / "cameras", 1, 2, 640, 480);
    camera_test::write_camera_pictures(root / "cameras", 2, 2, 320, 240);
    ueye_camera_settings(1)->manual_frames = 1;
    ueye_camera_settings(2)->manual_frames = 1;
    fs::create_directories(root / "auto");
    str_set(AUTO_DATA_DIRECTORY, (root / "auto").c_str(), sizeof AUTO_DATA_DIRECTORY);
    run_folder = root / "auto" / "Run Time Info";
    // The hidden Video window and the counters window, when no case before
    // left them, belong to the application, as the program's do: a start of
    // the program later in the process makes its own in their place.
    if (!Video) Video = new TVideo(Application);
    if (!times_form) times_form = new Ttimes_form(Application);
    image_event = {};
    last_frame_display_ms = 0;
    operator_item = sUser{};
    sys_time_ms();  // its first reading starts the watch
    stopwatch(2);
    step_clock(1000);  // a first click is never quick
  }
  void TearDown() override {
    setup_video_frames(nullptr, 0, 0);
    stopwatch(1);
    camera_test::forget_cameras();
    operator_item = sUser{};
  }
  // The palletising start-up's part with vision on, after the front page:
  // the first page is in front and "Displays" has seen it.
  void start() {
    if (!first_screen.tab_sheet) {
      first_panels[0].definition = &first_panel;
      first_panels[0].flags = 0x40008;
      ASSERT_EQ(add_screen(&first_screen), 0);
    }
    start_camera_tuning();
    ASSERT_EQ(tuning_tab_built, 1);
    front->Atabs->ActivePageIndex = 0;
    displays();
  }
  // One run of "Displays" on the main loop's task list.
  static void displays() {
    prance_periodic(500);
    QCoreApplication::processEvents();
  }
  static void enter_tab() {
    front->Atabs->ActivePageIndex = tuning_tab_state.screen_slot;
    displays();
  }
  static void leave_tab() {
    front->Atabs->ActivePageIndex = 0;
    displays();
  }
  static void step_clock(int ms) {
    for (int i = 0; i < ms / 100; i++) stopwatch(3);
  }
  // The camera (1 or 2) takes count frames, 100 ms apart, each handled by
  // the message loop.
  static void frames(int camera, int count) {
    for (int i = 0; i < count; i++) {
      step_clock(100);
      ASSERT_TRUE(ueye_deliver_frame(camera));
      QCoreApplication::processEvents();
    }
  }
  // A user of that type ("Operator" to "System Developer") is logged on.
  static void log_on(const char* type) {
    static sUser user;
    user = sUser{};
    fillin_empty_obj(Any_Groups[GRP_OPERATORS], GRP_OPERATORS, &user, "Ben");
    if (s1P* slot = item_slot(&user, OPERATOR_FIELD_TYPE)) str_set(slot->value, type, sizeof slot->value);
    operator_item = user;
  }
  // A mouse event on the picture, as Qt delivers it.
  static void mouse(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons held,
                    Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QWidget* w = tuning_picture()->widget();
    QMouseEvent event(type, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), button, held, keys);
    QCoreApplication::sendEvent(w, &event);
  }
  static void move(int x, int y, Qt::MouseButtons held = Qt::NoButton, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    mouse(QEvent::MouseMove, x, y, Qt::NoButton, held, keys);
  }
  static void press(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
    mouse(QEvent::MouseButtonPress, x, y, button, button);
  }
  // The pointer on the picture for a frame point of the tab's view.
  static int picture_x(double column) {
    return static_cast<int>(column * video_frame_bitmap->Width() / current_video_view->aoi_width);
  }
  static int picture_y(double row) {
    return static_cast<int>(row * video_frame_bitmap->Height() / current_video_view->aoi_height);
  }
  // The picture's colour at a frame point, as the window shows it.
  static QColor picture_colour(double column, double row) {
    QCoreApplication::processEvents();
    return tuning_picture()->widget()->grab().toImage().pixelColor(picture_x(column), picture_y(row));
  }
  fs::path roi_file() const { return run_folder / "v_roi Variables.txt"; }
  fs::path parameter_file() const { return run_folder / "Run Variables.txt"; }
  void write_roi(const std::string& text) { write_file(roi_file(), text); }
  void write_parameters(const std::string& text) { write_file(parameter_file(), text); }
  fs::path root, run_folder;
};

}  // namespace tuning_test
