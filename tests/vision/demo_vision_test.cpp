// The demo installation with vision on, offscreen: it starts without a
// warning, its Vision item names the exit camera, the camera tuning tab is
// built, the development menu's "Save Picture" writes the camera's frame
// as images/image.bmp, and the tab shows the camera live and saves a
// dragged region when it is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <cstdio>

#include <QEvent>
#include <QSettings>
#include <QMouseEvent>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/shell/message_boxes.h"
#include "app/shell/front.h"
#include "app/shell/lang_choice.h"
#include "app/palletising/front_registry.h"
#include "app/palletising/camera_chart.h"
#include "app/palletising/pall_buttons.h"
#include "app/palletising/robot_monitor.h"
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QRect>
#include <QLabel>
#include <QWidget>
#include "app/vision/camera_set.h"
#include "app/vision/exit/exit_outputs.h"
#include "app/vision/exit/mezure_dog.h"
#include "app/palletising/mezure_data.h"
#include "app/vision/tuning_state.h"
#include "app/vision/ueye_camera.h"
#include "app/vision/video_frames.h"
#include "platform/daqnavi/daqnavi.h"
#include "shared/lang_text.h"
#include "platform/ueye/image_files.h"
#include "platform/ueye/ueye.h"
#include "shared/chat_viewer.h"
#include "shared/file_copy.h"
#include "shared/par_list.h"
#include "shared/ring_buffer.h"
#include "shared/variables.h"
#include "shared/folders.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"
#include "tests/vision/camera_test_support.h"
#include "tests/vision/mezure_cell.h"
#include "tests/shell/traced_lines.h"
#include "tests/store/item_text.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "app/vision/editor/measurement_editor.h"
#include "app/vision/mezure_group.h"
#include "tests/run_folder.h"

namespace {

namespace fs = std::filesystem;


const sMenu_Function_Item* menu_entry(const char* category, const char* caption) {
  for (int i = 0; i < num_in_buffer(&buf_Integration_Functions); i++) {
    const auto* item = static_cast<const sMenu_Function_Item*>(position_in_buffer(&buf_Integration_Functions, i));
    if (item->category && std::strcmp(item->category, category) == 0 && std::strcmp(item->caption, caption) == 0)
      return item;
  }
  return nullptr;
}

// The demo started with "Use_Vision: Yes" in its palletising application
// and its line application's "Reject_Line:" as given (the demo's own when
// empty); the number of warnings shown while it started.
int start_demo_with_vision(const std::string& reject_line = "") {
  camera_test::forget_cameras();
  daq_sim_reset();  // the board as at a program's start, with no input of a case before on

  ueye_set_camera_root("");  // the demo's own: "cameras" beside its working folder
  ensure_application();
  object_tab_test::WarningCounter warnings;
  qApp->installEventFilter(&warnings);
  object_tab_test::start_demo_cell(false, [reject_line](const fs::path& demo) {
    camera_test::set_demo_vision(demo, true);
    if (reject_line.empty()) return;
    camera_test::set_demo_field(
        demo / "APP_DATA" / "Applications" / "Demo_Pall" / "One_Pall_Apps" / "Demo_Pall_App.txt", "Reject_Line:",
        reject_line);
  });
  qApp->removeEventFilter(&warnings);
  return warnings.shown;
}

TEST(DemoVision, WithVisionOnSavePictureWritesTheExitCamerasFrame) {
  EXPECT_EQ(start_demo_with_vision(), 0);
  ASSERT_TRUE(vision_on());
  EXPECT_STREQ(vision_item.Name, "Cell_Vision");
  EXPECT_EQ(camera_type(), CAMERA_UEYE);
  ASSERT_NE(camera_items[0], nullptr);
  EXPECT_STREQ(camera_items[0]->Name, "Exit_Camera");
  // Vision on: the palletising start-up built the camera tuning tab and
  // loaded its region and exposures.
  ASSERT_EQ(tuning_tab_built, 1);
  EXPECT_TRUE(front->Atabs->Pages(tuning_tab_state.screen_slot)->TabVisible);
  EXPECT_NE(get_pnt_variable("cam_xx", 0), nullptr);
  EXPECT_NE(get_pnt_variable("pm_exposure_cam0", 0), nullptr);

  const sMenu_Function_Item* save = menu_entry("MGRP_visi", "Save Picture");
  ASSERT_NE(save, nullptr);
  ASSERT_NE(menu_entry("MGRP_visi", "Picture 0"), nullptr);
  EXPECT_EQ(save->function(), 0);
  const fs::path image = fs::path(BASE_DIRECTORY) / "images" / "image.bmp";
  sImage_Frame saved;
  ASSERT_TRUE(read_image_file(image.string(), 3, &saved)) << image;
  EXPECT_EQ(saved.width, 640);
  EXPECT_EQ(saved.height, 480);
  close_cameras();
  camera_test::forget_cameras();
}

// On the tuning tab showing the camera: marker 1, the region's bottom-right
// corner, dragged 40 pixels right with the mouse.
void drag_region_corner() {
  TImage* picture = tuning_picture();
  QWidget* w = picture->widget();
  auto send = [w](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
  };
  const sVideo_View& view = tuning_tab_state.tuning_view;
  // The picture shown keeps the camera's proportions inside its control,
  // as large as the control lets it be.
  const QSize shown = static_cast<QLabel*>(w)->pixmap().size();
  ASSERT_GT(shown.height(), 0);
  EXPECT_NEAR(static_cast<double>(shown.width()) / shown.height(),
              static_cast<double>(view.aoi_width) / view.aoi_height, 0.02);
  EXPECT_LE(shown.width(), w->width());
  EXPECT_LE(shown.height(), w->height());
  EXPECT_TRUE(shown.width() == w->width() || shown.height() == w->height());
  const QPoint corner(static_cast<int>(view.markers[1].column * video_frame_bitmap->Width() / view.aoi_width),
                      static_cast<int>(view.markers[1].row * video_frame_bitmap->Height() / view.aoi_height));
  send(QEvent::MouseMove, corner, Qt::NoButton, Qt::NoButton);
  send(QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
  ASSERT_EQ(view.grabbed_marker, 1);
  const int width = view.roi_width;
  send(QEvent::MouseMove, corner + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_GT(view.roi_width, width);
  EXPECT_EQ(tuning_tab_state.roi_changed, 1);
}

// The tuning tab in the running demo (its own main-loop timer and the
// camera's live thread): entering shows the exit camera live, a drag of the
// region's corner and leaving the tab write "v_roi Variables.txt".
TEST(DemoVision, TheTuningTabShowsTheCameraLiveAndLeavingItSavesADraggedRegion) {
  ASSERT_EQ(start_demo_with_vision(), 0);
  ASSERT_EQ(tuning_tab_built, 1);
  const int slot = tuning_tab_state.screen_slot;
  front->Atabs->ActivePageIndex = slot;
  ASSERT_TRUE(run_until([] { return current_video_view == &tuning_tab_state.tuning_view && ueye_live[0]; }));
  ASSERT_TRUE(run_until([] { return last_frame_display_ms > 0; })) << "a frame was shown";
  const sVideo_View& view = tuning_tab_state.tuning_view;
  drag_region_corner();
  front->Atabs->ActivePageIndex = 0;
  char folder[TEXT_SIZE];
  make_mez_vars_run_dir(folder);
  const fs::path file = fs::path(folder) / "v_roi Variables.txt";
  // The region is kept by this installation, in its working folder.
  EXPECT_EQ(fs::path(folder), fs::path(WORKING_DIRECTORY) / "Run Time Info");
  EXPECT_FALSE(fs::exists("/Run Time Info/v_roi Variables.txt") &&
               fs::last_write_time("/Run Time Info/v_roi Variables.txt") > fs::file_time_type::clock::now() - std::chrono::minutes(1));
  ASSERT_TRUE(run_until([&] { return tuning_tab_state.roi_changed == 0; }));
  EXPECT_TRUE(fs::exists(file)) << file;
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  char line[64];
  std::snprintf(line, sizeof line, "[v_roi_Parameter:cam_nx:%7.2f]", static_cast<double>(view.roi_width));
  EXPECT_NE(text.str().find(line), std::string::npos) << text.str();
  EXPECT_EQ(ueye_live[0], 0) << "leaving stopped the live picture";
  close_cameras();
  camera_test::forget_cameras();
}


// The event lines of the demo copy's log that hold the text.
int logged(const std::string& text) {
  std::ifstream in(fs::path(BASE_DIRECTORY) / "logs" / "log.txt");
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.find(text) != std::string::npos;
  return n;
}

// A board's commands file of a demo run, by name: in this run's own folder,
// never a shared one, where another test program running meanwhile would add
// its lines to it.
fs::path board_commands_file(const char* name) {
  const fs::path folder = run_folder() / "board_commands";
  fs::create_directories(folder);
  return folder / name;
}

// The demo with vision on, its board's inputs set through the commands file
// (empty at the start), and the measurement's sequence running.
void start_demo_with_board_commands(const fs::path& commands, const std::string& reject_line = "") {
  fs::remove(commands);
  setenv("DUROVAZOD_BOARD_COMMANDS", commands.c_str(), 1);
  ASSERT_EQ(start_demo_with_vision(reject_line), 0);
  ASSERT_TRUE(run_until([] { return mezure_dog.active != 0 && mezure_dog.step > 0; })) << "the sequence runs";
}

// The demo's exit camera on the running program: its trigger (input 10) set
// through the simulated board's commands file, its pictures the files of
// its folder. The demo's good lot standing two seconds is decided once and
// goes to line 1's output, its bad lot to line 2's; then, with its pictures
// cut short, unreadable, removed, and with the camera gone, a lot is never
// routed (no line output at any write), and
// the missing picture is logged once a lot, naming the camera.
TEST(DemoVision, TheExitCameraDecidesALotOnceAndNeverOnAStalePicture) {
  const fs::path commands = board_commands_file("demo_exit_board_commands");
  start_demo_with_board_commands(commands);
  ASSERT_FALSE(HasFatalFailure());
  auto trigger = [&](int on) { std::ofstream(commands, std::ios::app) << "input 0 10 " << on << "\n"; };
  constexpr uint32_t LINE_OUTPUTS = 1 << 4 | 1 << 5;
  auto line_outputs = [] { return static_cast<uint32_t>(daq_sim_output(0, 0)) & LINE_OUTPUTS; };

  trigger(1);
  ASSERT_TRUE(run_until([&] { return line_outputs() != 0; })) << "the lot is decided";
  EXPECT_EQ(line_outputs(), 1u << 4) << "line 1";
  run_for(2000);
  EXPECT_EQ(logged("|6,Output Set|"), 1) << "one decision while the lot stands";
  EXPECT_EQ(logged("New Lot"), 1);
  EXPECT_EQ(logged("OK Input Line Conveyor 1 Output Line Line 1"), 1);
  // The "Exit" tab shows the measured picture under the program's marks:
  // the picture's dark lower left corner (the piece below its edge) at the
  // corner of the chart's data area, the grey beyond the picture above it.
  const sFront_Screen& f = front_screens[0];
  front->Atabs->ActivePageIndex = f.page;
  ASSERT_NE(f.process_tabs, nullptr);
  f.process_tabs->ActivePageIndex = f.first_camera_tab;
  run_for(300);
  TRChart* chart = area_camera_charts[0];
  ASSERT_NE(chart, nullptr);
  const QImage shown = chart->widget()->grab().toImage();
  const int w = chart->Width - chart->LRim - chart->RRim, h = chart->Height - chart->TRim - chart->BRim;
  const QColor piece = shown.pixelColor(chart->LRim + 3, chart->TRim + h - 3);
  const QColor beyond = shown.pixelColor(chart->LRim + w * 9 / 10, chart->TRim + h / 20);
  EXPECT_LT(piece.value(), 90) << "the piece's dark grey";
  EXPECT_NEAR(beyond.value(), 128, 20) << "the picture's grey beyond the piece";
  fs::create_directories(fs::path(TEST_BUILD_DIR) / "screens");
  front->widget()->grab().toImage().save(
      QString::fromStdString((fs::path(TEST_BUILD_DIR) / "screens" / "demo_exit_tab.png").string()));
  // The measurement's texts on the chart and the tab's controls lie apart,
  // at both screen sizes and in both languages.
  for (int language = 0; language < 2; language++) {
    for (const QSize size : {QSize(1024, 768), QSize(1400, 1000)}) {
      SCOPED_TRACE(std::string(Plint_Lang.Name) + " " + std::to_string(size.width()));
      front->SetBounds(0, 0, size.width(), size.height());
      run_for(300);
      std::vector<std::pair<QRect, std::string>> texts;
      for (int i = 0; i < chart->ItemCount(); i++) {
        const TRChart::TDrawn d = chart->ItemAt(i);
        if (d.kind != 3 || d.text.empty()) continue;
        QFont font = chart->widget()->font();
        if (d.text_size > 0) font.setPointSize(d.text_size);
        int x, y;
        chart->to_pixels(d.x1, d.y1, &x, &y);
        const QString text = QString::fromStdWString(d.text);
        texts.emplace_back(QFontMetrics(font).boundingRect(text).translated(x, y), text.toStdString());
      }
      for (size_t i = 0; i < texts.size(); i++)
        for (size_t j = i + 1; j < texts.size(); j++)
          EXPECT_FALSE(texts[i].first.intersects(texts[j].first)) << texts[i].second << " and " << texts[j].second;
      EXPECT_FALSE(texts.empty()) << "the measurement's result on the chart";
      QWidget* tab = chart->widget()->parentWidget();
      std::vector<QWidget*> shown;
      for (QWidget* w : tab->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible() && !w->geometry().isEmpty()) shown.push_back(w);
      EXPECT_GE(shown.size(), 10u) << "the tab's chart, captions, numbers, lamps and buttons";
      for (size_t i = 0; i < shown.size(); i++)
        for (size_t j = i + 1; j < shown.size(); j++)
          EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
              << shown[i]->metaObject()->className() << " " << shown[i]->objectName().toStdString() << " and "
              << shown[j]->metaObject()->className() << " " << shown[j]->objectName().toStdString();
      front->widget()->grab().toImage().save(QString::fromStdString(
          (fs::path(TEST_BUILD_DIR) / "screens" /
           ("demo_exit_tab_" + std::string(Plint_Lang.Name) + "_" + std::to_string(size.width()) + ".png"))
              .string()));
    }
    next_language();
  }
  trigger(0);
  ASSERT_TRUE(run_until([&] { return line_outputs() == 0; }));

  // The demo's bad lot, its spot too long, in the camera's picture: line 2.
  const fs::path frames = fs::current_path() / "cameras" / "1";
  ASSERT_TRUE(fs::is_directory(frames)) << frames;
  fs::copy_file(fs::current_path() / "cameras" / "lots" / "bad_lot.jpg", frames / "lot.jpg",
                fs::copy_options::overwrite_existing);
  trigger(1);
  ASSERT_TRUE(run_until([&] { return line_outputs() != 0; })) << "the bad lot is decided";
  EXPECT_EQ(line_outputs(), 1u << 5) << "line 2";
  EXPECT_EQ(logged("OK Input Line Conveyor 2 Output Line Line 2"), 1);
  trigger(0);
  ASSERT_TRUE(run_until([&] { return line_outputs() == 0; }));

  const struct {
    const char* what;
    void (*spoil)(const fs::path& frames);
  } cases[] = {
      {"cut short", [](const fs::path& f) {
         // Half of the demo's good lot, as a camera folder holds it while
         // the picture is written.
         std::ifstream in(fs::current_path() / "cameras" / "lots" / "good_lot.jpg", std::ios::binary);
         const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         for (const auto& e : fs::directory_iterator(f))
           std::ofstream(e.path(), std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
       }},
      {"unreadable", [](const fs::path& f) {
         for (const auto& e : fs::directory_iterator(f)) std::ofstream(e.path(), std::ios::trunc) << "no picture";
       }},
      {"removed", [](const fs::path& f) {
         for (const auto& e : fs::directory_iterator(f)) fs::remove(e.path());
       }},
      {"camera gone", [](const fs::path&) { is_ExitCamera(ueye_handle[0]); }},
  };
  for (int k = 0; k < static_cast<int>(std::size(cases)); k++) {
    SCOPED_TRACE(cases[k].what);
    cases[k].spoil(frames);
    const size_t writes = daq_sim_write_log(0).size();
    trigger(1);
    ASSERT_TRUE(run_until([k] { return logged("No Picture From Camera Exit_Camera") == k + 1; }));
    run_for(1500);
    const std::vector<daq_sim_write> log = daq_sim_write_log(0);
    for (size_t i = writes; i < log.size(); i++)
      EXPECT_EQ(log[i].word & LINE_OUTPUTS, 0u) << "no line output at " << log[i].ms;
    EXPECT_EQ(logged("No Picture From Camera Exit_Camera"), k + 1) << "once for the lot";
    EXPECT_EQ(logged("|6,Output Set|"), 2) << "only the good and the bad lot's decisions";
    trigger(0);
    run_for(300);
  }
  unsetenv("DUROVAZOD_BOARD_COMMANDS");
  close_cameras();
  camera_test::forget_cameras();
}

// The names in a folder ("" for a folder that is not there).
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code e;
  for (const auto& entry : fs::directory_iterator(folder, e)) names.insert(entry.path().filename().string());
  return names;
}

// Where a program might write beside its installation: the home folder, the
// system's temporary folder, the file system's root (as "/Run Time Info"
// once was) and the folders above the working one. The run gets a home that
// is a plain file, so nothing can be made under it (the test runs as root,
// for whom no folder's modes stop a write), temporary and runtime folders of
// its own to look into afterwards, and an installation folder with nothing
// else in it; the root is listed before and after. The demo's exit camera
// decides a lot and the tuning tab saves a dragged region; every file they
// wrote lies in the installation.
TEST(DemoVision, EveryFileTheRunWritesLiesInTheInstallation) {
  const std::set<std::string> root_before = names_in("/");
  const bool root_folder_there = fs::exists("/Run Time Info");
  const fs::file_time_type root_folder_time =
      root_folder_there ? fs::last_write_time("/Run Time Info") : fs::file_time_type{};
  // The demo is copied into the test's own folder; the run's home,
  // temporary and runtime folders and the board's commands go beside it.
  fs::path own, home, tmp, runtime, commands;
  std::vector<std::pair<std::string, std::string>> before_env;
  camera_test::forget_cameras();
  ueye_set_camera_root("");
  ensure_application();
  const fs::path demo = object_tab_test::start_demo_cell(false, [&](const fs::path& copy) {
    camera_test::set_demo_vision(copy, true);
    own = copy.parent_path();
    home = own / "home_is_a_file", tmp = own / "tmp", runtime = own / "runtime", commands = own / "board_commands";
    std::ofstream(home) << "not a folder\n";
    fs::create_directories(tmp);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(commands).close();
    for (const auto& [name, value] : {std::pair<const char*, fs::path>{"HOME", home},
                                      {"TMPDIR", tmp},
                                      {"XDG_RUNTIME_DIR", runtime},
                                      {"DUROVAZOD_BOARD_COMMANDS", commands}}) {
      const char* was = std::getenv(name);
      before_env.emplace_back(name, was ? was : "");
      setenv(name, value.c_str(), 1);
    }
  });
  ASSERT_TRUE(run_until([] { return mezure_dog.active != 0 && mezure_dog.step > 0; })) << "the sequence runs";
  // The lot: the trigger up, decided, the trigger down.
  std::ofstream(commands, std::ios::app) << "input 0 10 1\n";
  ASSERT_TRUE(run_until([] { return (daq_sim_output(0, 0) & (1 << 4 | 1 << 5)) != 0; })) << "the lot is decided";
  std::ofstream(commands, std::ios::app) << "input 0 10 0\n";
  ASSERT_TRUE(run_until([] { return (daq_sim_output(0, 0) & (1 << 4 | 1 << 5)) == 0; }));
  // The tuning tab: a region dragged and saved on leaving.
  front->Atabs->ActivePageIndex = tuning_tab_state.screen_slot;
  ASSERT_TRUE(run_until([] { return current_video_view == &tuning_tab_state.tuning_view && ueye_live[0]; }));
  ASSERT_TRUE(run_until([] { return last_frame_display_ms > 0; }));
  drag_region_corner();
  front->Atabs->ActivePageIndex = 0;
  ASSERT_TRUE(run_until([] { return tuning_tab_state.roi_changed == 0; }));
  close_cameras();
  camera_test::forget_cameras();
  run_for(100);

  // What the run wrote is in the installation.
  EXPECT_TRUE(fs::exists(demo / "bin" / "Run Time Info" / "v_roi Variables.txt"));
  EXPECT_TRUE(fs::exists(demo / "logs" / "log.txt"));
  // The file dialogs' settings lie in the working folder, not the user's.
  EXPECT_EQ(fs::path(QSettings(QSettings::UserScope, "QtProject").fileName().toStdString()).parent_path(),
            demo / "bin");
  // Nothing beside it.
  EXPECT_EQ(names_in(own), (std::set<std::string>{"demo", "home_is_a_file", "tmp", "runtime", "board_commands"}));
  EXPECT_TRUE(fs::is_regular_file(home));
  EXPECT_EQ(names_in(tmp), std::set<std::string>{}) << "nothing in the temporary folder";
  for (const auto& e : fs::recursive_directory_iterator(runtime))
    EXPECT_TRUE(e.is_directory() || e.is_socket()) << "only the vision link's socket at run time: " << e.path();
  EXPECT_EQ(names_in("/"), root_before) << "nothing at the file system's root";
  EXPECT_EQ(fs::exists("/Run Time Info"), root_folder_there);
  if (root_folder_there) {
    EXPECT_EQ(fs::last_write_time("/Run Time Info"), root_folder_time);
  }
  for (const auto& [name, value] : before_env) {
    if (value.empty()) unsetenv(name.c_str());
    else setenv(name.c_str(), value.c_str(), 1);
  }
}

// The road of a lot as the README gives it on the running demo: the
// trigger on, then in one go the verify-exit input on, the trigger off and
// the verify-exit input off, each a line added to the board's commands
// file, read by the measurement and by whoever else reads the board. The
// lot is decided once and booked into the queue of its line's conveyor.
TEST(DemoVision, TheReadmesLotIsBookedIntoItsConveyorsQueue) {
  const fs::path commands = board_commands_file("demo_readme_board_commands");
  start_demo_with_board_commands(commands);
  ASSERT_FALSE(HasFatalFailure());
  std::ofstream(commands, std::ios::app) << "input 0 10 1\n";
  ASSERT_TRUE(run_until([] { return logged("OK Input Line Conveyor 1 Output Line Line 1") == 1; })) << "decided";
  std::ofstream(commands, std::ios::app) << "input 0 11 1\ninput 0 10 0\ninput 0 11 0\n";
  // Other parts of a running cell read the board too, between the
  // measurement's reads: every line is still seen by the measurement.
  InstantDiCtrl other_reader;
  DeviceInformation board;
  board.DeviceNumber = 0;
  ASSERT_EQ(other_reader.setSelectedDevice(board), Success);
  for (int i = 0; i < 5; i++) {
    uint8_t bytes[2] = {};
    EXPECT_EQ(other_reader.Read(0, 2, bytes), Success);
  }
  EXPECT_TRUE(run_until([] { return logged("Exit Buffer Name") == 1; })) << "booked";
  run_for(1000);
  EXPECT_EQ(logged("Exit Buffer Name"), 1) << "once";
  EXPECT_EQ(logged("|6,Output Set|"), 1);
  unsetenv("DUROVAZOD_BOARD_COMMANDS");
  close_cameras();
  camera_test::forget_cameras();
}


// The event lines of the log that hold both texts.
int logged_with(const std::string& a, const std::string& b) {
  std::ifstream in(fs::path(BASE_DIRECTORY) / "logs" / "log.txt");
  int n = 0;
  for (std::string line; std::getline(in, line);)
    n += line.find(a) != std::string::npos && line.find(b) != std::string::npos;
  return n;
}

// The demo's good lot with its spot drawn anew, rows rows long (0: no spot),
// put in place of the camera's picture whole (written beside it first).
void show_spot_lot(int rows) {
  camera_test::Picture p = camera_test::decode_jpeg(fs::current_path() / "cameras" / "lots" / "good_lot.jpg", 3);
  auto paint = [&p](int row, int column, unsigned char level) {
    for (int b = 0; b < p.bytes; b++) p.pixels[(static_cast<size_t>(row) * p.width + column) * p.bytes + b] = level;
  };
  for (int row = 310; row < 350; row++)
    for (int column = 146; column < 157; column++) paint(row, column, 222);
  for (int row = 320; row < 320 + rows; row++)
    for (int column = 150; column < 153; column++) paint(row, column, 47);
  const fs::path frames = fs::current_path() / "cameras" / "1";
  camera_test::write_jpeg(frames / "lot.part", p);
  fs::rename(frames / "lot.part", frames / "lot.jpg");
}

// The board's commands, one line each, in order.
void board(const fs::path& commands, std::initializer_list<const char*> lines) {
  std::ofstream out(commands, std::ios::app);
  for (const char* line : lines) out << line << "\n";
}

constexpr uint32_t LINE_1_OUTPUT = 1 << 4, LINE_2_OUTPUT = 1 << 5;
uint32_t line_outputs() { return static_cast<uint32_t>(daq_sim_output(0, 0)) & (LINE_1_OUTPUT | LINE_2_OUTPUT); }

// The demo's exit program decides by the length of the lot's spot, as the
// README says: 6 rows is its good lot (line 1, output 4), 14 its bad lot
// (line 2, output 5); a lot without a spot, or with one of a length neither
// line names, goes down the reject road with "Reject_Line: Yes" (the
// camera's output 5 serves line 2 and the reject road) and is held, no
// output on, with "No"; its tries go on while it stands.
TEST(DemoVision, TheExitProgramDecidesByTheLengthOfTheSpot) {
  const struct {
    int rows;
    int line;  // 1, 2, or 0 for none of them
  } lots[] = {{0, 0}, {3, 0}, {4, 0}, {6, 1}, {8, 0}, {14, 2}, {22, 0}};
  for (const char* reject_line : {"Yes", "No"}) {
    SCOPED_TRACE(reject_line);
    const bool rejects = std::string(reject_line) == "Yes";
    const fs::path commands = board_commands_file("demo_spot_board_commands");
    start_demo_with_board_commands(commands, reject_line);
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& lot : lots) {
      SCOPED_TRACE("spot of " + std::to_string(lot.rows) + " rows");
      show_spot_lot(lot.rows);
      const int decided = logged("|6,Output Set|");
      const int rejected_lots = logged("| Reject");
      const size_t writes = daq_sim_write_log(0).size();
      board(commands, {"input 0 10 1"});
      const std::string ok = "OK Input Line Conveyor " + std::to_string(lot.line) + " Output Line Line " +
                             std::to_string(lot.line);
      const int ok_before = logged_with("|6,Output Set|", ok);
      if (lot.line != 0) {
        ASSERT_TRUE(run_until([&] { return line_outputs() != 0; })) << "decided";
        EXPECT_EQ(line_outputs(), lot.line == 1 ? LINE_1_OUTPUT : LINE_2_OUTPUT);
        EXPECT_EQ(logged("|6,Output Set|"), decided + 1);
        EXPECT_EQ(logged_with("|6,Output Set|", ok), ok_before + 1);
        EXPECT_EQ(pending_lots[0].input_line, lot.line - 1);
      } else if (rejects) {
        ASSERT_TRUE(run_until([&] { return logged("| Reject") == rejected_lots + 1; })) << "rejected";
        ASSERT_TRUE(run_until([&] { return line_outputs() != 0; }));
        EXPECT_EQ(line_outputs(), LINE_2_OUTPUT) << "the reject road";
        EXPECT_EQ(pending_lots[0].input_line, -1);
        EXPECT_EQ(pending_lots[0].rejects, 1);
        EXPECT_EQ(logged("|6,Output Set|"), decided + 1);
        EXPECT_EQ(logged("Output To Reject Road"), logged("| Reject"));
      } else {
        ASSERT_TRUE(run_until([] { return pending_lots[0].rejects >= 5; })) << "tried while it stands";
        EXPECT_EQ(line_outputs(), 0u);
        EXPECT_EQ(logged("| Reject"), rejected_lots) << "never rejected";
        EXPECT_EQ(logged("|6,Output Set|"), decided);
      }
      const std::vector<daq_sim_write> log = daq_sim_write_log(0);
      const uint32_t others = lot.line == 1 ? LINE_2_OUTPUT : lot.line == 2 ? LINE_1_OUTPUT
                              : rejects ? LINE_1_OUTPUT : LINE_1_OUTPUT | LINE_2_OUTPUT;
      for (size_t i = writes; i < log.size(); i++)
        EXPECT_EQ(log[i].word & others, 0u) << "no other road at " << log[i].ms;
      board(commands, {"input 0 10 0"});
      ASSERT_TRUE(run_until([] { return line_outputs() == 0 && trigger_level[0] == 0; }));
    }
    unsetenv("DUROVAZOD_BOARD_COMMANDS");
    close_cameras();
    camera_test::forget_cameras();
  }
}

// The running demo: the engineer opens the exit camera's program, whose
// calibration becomes current, and then a program of marks that names no
// calibration (or one that is gone). Its Calibrate find gives its pixel
// sizes as results, the trace says that it measures in pixels, and the exit
// camera's calibration file keeps what it holds.
TEST(DemoVision, AProgramWithoutItsCalibrationLeavesTheExitCalibrationAlone) {
  for (const char* calibration : {"", "Gone"}) {
    SCOPED_TRACE(calibration);
    const fs::path demo = object_tab_test::start_demo_cell(false, [calibration](const fs::path& copy) {
      store_test::Item_Text marks("Marks");
      marks.field("Calibration:", calibration);
      marks.table("Mez_Table:", mezure_test::mez_columns,
                  {mezure_test::mez_row("Marks", "Calibrate",
                                        {"10", "10", "0", "0", "110", "10", "100", "0", "10", "110", "0", "100"})});
      marks.table("Panes:", {"name."}, {{"Main"}});
      std::ofstream(copy / "APP_DATA" / "Applications" / "Demo_Pall" / "Mezures" / "Marks.txt") << marks.text();
    });
    const fs::path exit_calibration =
        demo / "APP_DATA" / "Applications" / "Demo_Pall" / "Calibrations" / "Exit_Calibration.txt";
    std::stringstream before;
    before << std::ifstream(exit_calibration).rdbuf();
    ASSERT_NE(before.str().find("X_Pixel_Size: 0.5"), std::string::npos);
    sUser* exit_lot = get_item_by_name(GRP_MEZURE, "Exit_Lot");
    sUser* marks = get_item_by_name(GRP_MEZURE, "Marks");
    ASSERT_NE(exit_lot, nullptr);
    ASSERT_NE(marks, nullptr);
    Mezure_Gui_FN("Edit:", GUI_BUTTON, exit_lot);
    ASSERT_STREQ(calibration_item.Name, "Exit_Calibration");
    ongo_trace_on = 1;
    Mezure_Gui_FN("Edit:", GUI_BUTTON, marks);
    const mez_find* found = editor_find_at(0);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, "Marks");
    EXPECT_NEAR(found->prop_values[12], 1, 1e-9) << "the x pixel size, a result only";
    EXPECT_EQ(traced_with((std::string("Calibration Not Found [") + calibration + "]").c_str()).size(), 1u);
    std::stringstream after;
    after << std::ifstream(exit_calibration).rdbuf();
    EXPECT_EQ(after.str(), before.str());
    form_mez->Hide();
  }
}

// The lot id of the first event line that holds the text ("" for none).
std::string lot_of(const std::string& text) {
  std::ifstream in(fs::path(BASE_DIRECTORY) / "logs" / "log.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.find(text) == std::string::npos) continue;
    size_t at = 0;
    for (int bar = 0; bar < 3; bar++) at = line.find('|', at) + 1;
    return line.substr(at, line.find(' ', at) - at);
  }
  return "";
}

// Trays that queue at a stopped station keep the photo-eye on: the good
// lot is decided and booked when its verify exit comes on, and the bad lot
// behind it, under the trigger that never dropped, is measured on its own
// picture, routed down its own road and booked once into its own queue,
// each lot under one id from its entry to its booking.
TEST(DemoVision, ALotFollowingUnderATriggerThatStaysOnIsMeasuredAndBookedOnItsOwn) {
  const fs::path commands = board_commands_file("demo_queue_board_commands");
  start_demo_with_board_commands(commands);
  ASSERT_FALSE(HasFatalFailure());
  const int in_1_before = num_in_buffer(find_exit_buffer("In_1")), in_2_before = num_in_buffer(find_exit_buffer("In_2"));
  show_spot_lot(6);
  board(commands, {"input 0 10 1"});
  ASSERT_TRUE(run_until([] { return line_outputs() == LINE_1_OUTPUT; })) << "the good lot";
  const int runs = runs_since_paint;
  show_spot_lot(14);  // the bad lot closes up behind it
  board(commands, {"input 0 11 1", "input 0 11 0"});
  ASSERT_TRUE(run_until([] { return logged("Exit Buffer Name In_1") == 1; })) << "the good lot booked";
  ASSERT_TRUE(run_until([] { return line_outputs() == LINE_2_OUTPUT; })) << "the bad lot, on its own road";
  EXPECT_GT(runs_since_paint, runs) << "measured on a picture of its own";
  board(commands, {"input 0 11 1", "input 0 11 0"});
  ASSERT_TRUE(run_until([] { return logged("Exit Buffer Name In_2") == 1; })) << "the bad lot booked";
  // The next lot behind them, under the same trigger, is one of its own.
  ASSERT_TRUE(run_until([] { return logged("New Lot") == 3 && logged("|6,Output Set|") == 3; }));
  EXPECT_EQ(logged("Exit Buffer Name"), 2) << "each lot once";
  S0buffer* in_1 = find_exit_buffer("In_1");
  S0buffer* in_2 = find_exit_buffer("In_2");
  ASSERT_NE(in_1, nullptr);
  ASSERT_NE(in_2, nullptr);
  // The queues live for the process: an earlier run's lots stay there.
  ASSERT_EQ(num_in_buffer(in_1), in_1_before + 1);
  ASSERT_EQ(num_in_buffer(in_2), in_2_before + 1);
  const std::string good = lot_of("New Lot");
  ASSERT_FALSE(good.empty());
  EXPECT_STREQ(exit_buffer_lot(in_1, in_1_before)->name, good.c_str());
  EXPECT_EQ(logged_with("|" + good + " ", "Exit Buffer Name In_1"), 1);
  EXPECT_EQ(logged_with("|" + good + " ", "Conveyor 1 Output Line Line 1"), 1);
  const std::string bad = exit_buffer_lot(in_2, in_2_before)->name;
  EXPECT_NE(bad, good);
  EXPECT_EQ(logged_with("|" + bad + " ", "New Lot"), 1);
  EXPECT_EQ(logged_with("|" + bad + " ", "Conveyor 2 Output Line Line 2"), 1);
  EXPECT_EQ(logged_with("|" + bad + " ", "Exit Buffer Name In_2"), 1);
  board(commands, {"input 0 10 0"});
  ASSERT_TRUE(run_until([] { return line_outputs() == 0; }));
  unsetenv("DUROVAZOD_BOARD_COMMANDS");
  close_cameras();
  camera_test::forget_cameras();
}

// "FIND" on the camera's column with no lot at the camera: the picture is
// measured and what it showed is logged for the camera; no lot enters, no
// output is set.
TEST(DemoVision, FindWithoutALotLogsWhatItMeasuredAndSetsNoOutput) {
  const fs::path commands = board_commands_file("demo_find_board_commands");
  start_demo_with_board_commands(commands);
  ASSERT_FALSE(HasFatalFailure());
  show_spot_lot(6);
  const size_t writes = daq_sim_write_log(0).size();
  sUser event{};
  event.event_panel = front_screens[0].first_camera_panel;
  event.group_index = 4;
  event.event_index = 1;
  camera_column_event("FIND", GUI_BUTTON, &event);
  ASSERT_TRUE(run_until([] { return logged("Find Without Lot Camera Exit_Camera") == 1; }));
  EXPECT_EQ(logged("Find Without Lot Camera Exit_Camera: OK Input Line Conveyor 1 Output Line Line 1"), 1);
  EXPECT_EQ(logged("New Lot"), 0);
  EXPECT_EQ(logged("|6,Output Set|"), 0);
  const std::vector<daq_sim_write> log = daq_sim_write_log(0);
  for (size_t i = writes; i < log.size(); i++) EXPECT_EQ(log[i].word & (LINE_1_OUTPUT | LINE_2_OUTPUT), 0u);
  unsetenv("DUROVAZOD_BOARD_COMMANDS");
  close_cameras();
  camera_test::forget_cameras();
}


// How long the window thread has waited, ready to run, for a processor
// the machine's other work held, in ms (the kernel's own accounting, read
// from any thread): a wait of the window thread less this is the time the
// program itself kept it, however loaded the machine is.
double window_thread_queued_ms() {
  static const std::string path = "/proc/self/task/" + std::to_string(getpid()) + "/schedstat";
  std::ifstream stat(path);
  double on_cpu = 0, queued = 0;
  stat >> on_cpu >> queued;
  return queued / 1e6;
}

// The longest tick of the sequence "Mezure" on the running program, in ms:
// its step function timed where the scheduler calls it, less what it waited
// for a processor.
double longest_mezure_tick = 0;
long timed_mezure_step(sDog* dog) {
  const double queued = window_thread_queued_ms();
  const auto begun = std::chrono::steady_clock::now();
  const long result = measurement_dog_step(dog);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
  longest_mezure_tick = std::max(longest_mezure_tick, ms - (window_thread_queued_ms() - queued));
  return result;
}

// How long the window thread leaves what is posted to it waiting, as a
// click waits: a thread of its own posts an event, waits for its answer and
// posts the next 5 ms later; the longest wait counts, less the time the
// window thread and the posting thread waited meanwhile for a processor the
// machine's other work held, and less the time the window thread spent
// meanwhile in the case's own steps (`aside`), not the program's (the
// longest wait as it came is kept too).
class Window_Answers {
 public:
  Window_Answers() : probe_([state = state_] { run(state); }) {}
  ~Window_Answers() {
    state_->stop = true;
    probe_.join();
  }
  // Runs step, the case's own work on the window thread (a picture written
  // and put in place, the board's commands appended): the time it held the
  // thread, less what the thread waited for a processor meanwhile, is taken
  // from the wait it falls in. A file put in place of another may wait for
  // the disk to take the one it replaces, hundreds of ms beside other
  // builds, with the thread asleep: none of it is the program's.
  template <class Step>
  void aside(Step step) {
    {
      std::lock_guard<std::mutex> hold(state_->lock);
      state_->aside_begun = clock::now();
      state_->aside_begun_queued_ms = window_thread_queued_ms();
      state_->in_aside = true;
    }
    step();
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->aside_ms = state_->aside_so_far_ms();
    state_->in_aside = false;
  }
  double longest_ms() const { return state_->longest_ms.load(); }
  double longest_raw_ms() const { return state_->longest_raw_ms.load(); }
  int answered() const { return state_->answered.load(); }
  // How long the post now unanswered has waited, in ms; 0 when none is.
  double waiting_ms() const {
    const int64_t since = state_->pending_since.load();
    if (since == 0) return 0;
    return std::chrono::duration<double, std::milli>(clock::now().time_since_epoch() - clock::duration(since)).count();
  }

 private:
  using clock = std::chrono::steady_clock;
  struct State {
    std::atomic<bool> stop{false};
    std::atomic<double> longest_ms{0}, longest_raw_ms{0};
    std::atomic<int> answered{0};
    std::atomic<int64_t> pending_since{0};  // the unanswered post's time, 0: none
    // Written by the window thread before it counts its answer.
    clock::time_point answered_at;
    double window_queued_ms = 0, answered_aside_ms = 0;
    // The window thread's time in the case's own steps, less its queue
    // time there, the step under way included; under the lock.
    std::mutex lock;
    double aside_ms = 0;
    bool in_aside = false;
    clock::time_point aside_begun;
    double aside_begun_queued_ms = 0;
    double aside_so_far_ms() const {
      if (!in_aside) return aside_ms;
      const double held = std::chrono::duration<double, std::milli>(clock::now() - aside_begun).count();
      return aside_ms + held - (window_thread_queued_ms() - aside_begun_queued_ms);
    }
    double aside_now_ms() {
      std::lock_guard<std::mutex> hold(lock);
      return aside_so_far_ms();
    }
  };
  static double own_queued_ms() {
    std::ifstream stat("/proc/thread-self/schedstat");
    double on_cpu = 0, queued = 0;
    stat >> on_cpu >> queued;
    return queued / 1e6;
  }
  static void run(std::shared_ptr<State> state) {
    while (!state->stop) {
      const int before = state->answered;
      const double window_queued = window_thread_queued_ms(), own_queued = own_queued_ms();
      const clock::time_point posted = clock::now();
      const double aside = state->aside_now_ms();
      state->pending_since = posted.time_since_epoch().count();
      QMetaObject::invokeMethod(
          qApp,
          [state] {
            state->answered_at = clock::now();
            state->window_queued_ms = window_thread_queued_ms();
            state->answered_aside_ms = state->aside_now_ms();
            state->answered++;
          },
          Qt::QueuedConnection);
      const double own_after_post = own_queued_ms();
      while (!state->stop && state->answered == before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      state->pending_since = 0;
      if (state->answered != before) {
        const double raw = std::chrono::duration<double, std::milli>(state->answered_at - posted).count();
        const double ms = raw - (state->window_queued_ms - window_queued) - (own_after_post - own_queued) -
                          (state->answered_aside_ms - aside);
        if (ms > state->longest_ms) state->longest_ms = ms;
        if (raw > state->longest_raw_ms) state->longest_raw_ms = raw;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::thread probe_;
};

// The window-answer measure itself: the window thread held until a post has
// waited 400 ms counts as a wait of the program (beyond the 100 ms a click
// may wait), and the same hold inside a step of the case's own counts for
// nothing, though the wait as it came was as long.
TEST(DemoVision, TheWindowWaitLeavesOutTheCasesOwnStepsOnly) {
  ensure_application();
  for (bool own_step : {false, true}) {
    SCOPED_TRACE(own_step);
    Window_Answers answers;
    ASSERT_TRUE(run_until([&] { return answers.answered() > 2; }));
    auto hold = [&answers] {
      while (answers.waiting_ms() < 400) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    const int before = answers.answered();
    if (own_step)
      answers.aside(hold);
    else
      hold();
    ASSERT_TRUE(run_until([&] { return answers.answered() > before + 2; }));
    EXPECT_GE(answers.longest_raw_ms(), 400);
    if (own_step)
      EXPECT_LT(answers.longest_ms(), 100);
    else
      EXPECT_GT(answers.longest_ms(), 100);
  }
}

// The window never stands still for longer than a click may wait: while
// lots are decided, booked (the verify exit's 200 ms pulse) and routed by
// the operator's line button, the sequence's longest tick stays well below
// 100 ms, the pulse is timed across the ticks that go on meanwhile, and the
// robot watchdog's reads of the line counters (a line a tick) leave the
// window answering within 100 ms.
TEST(DemoVision, TheWindowAnswersWithinATenthOfASecondWhileLotsAreDecided) {
  const fs::path commands = board_commands_file("demo_answer_board_commands");
  start_demo_with_board_commands(commands);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(mezure_dog.step_fn, measurement_dog_step);
  mezure_dog.step_fn = timed_mezure_step;
  longest_mezure_tick = 0;
  const int32_t lines_read = robot_lines_read, reads = robot_data_counter;
  Window_Answers answers;
  const int booked = logged("Exit Buffer Name");
  for (int rows : {6, 14}) {
    SCOPED_TRACE(rows);
    answers.aside([&] { show_spot_lot(rows); });
    answers.aside([&] { board(commands, {"input 0 10 1"}); });
    ASSERT_TRUE(run_until([] { return line_outputs() != 0; })) << "decided";
    answers.aside([&] { board(commands, {"input 0 11 1", "input 0 11 0", "input 0 10 0"}); });
    ASSERT_TRUE(run_until([] { return output_pulses_running() == 1; })) << "the verify exit's pulse";
    EXPECT_NE(daq_sim_output(0, 0) & 1 << 6, 0) << "on the board";
    ASSERT_TRUE(run_until([] { return output_pulses_running() == 0; }));
    EXPECT_EQ(daq_sim_output(0, 0) & 1 << 6, 0);
    ASSERT_TRUE(run_until([&] { return logged("Exit Buffer Name") == booked + (rows == 6 ? 1 : 2); }));
    ASSERT_TRUE(run_until([] { return line_outputs() == 0 && trigger_level[0] == 0; }));
  }
  // The operator's line 1 for the (bad) lot at the camera.
  answers.aside([&] { board(commands, {"input 0 10 1"}); });
  ASSERT_TRUE(run_until([] { return line_outputs() == LINE_2_OUTPUT; }));
  sUser event{};
  event.event_panel = front_screens[0].first_camera_panel;
  event.group_index = 5;
  event.event_index = 0;
  camera_column_event("", GUI_BUTTON, &event);
  ASSERT_TRUE(run_until([] { return line_outputs() == LINE_1_OUTPUT && manual_route_pending[0] == 0; }));
  EXPECT_EQ(logged("Operator's Line 1"), 1);
  answers.aside([&] { board(commands, {"input 0 10 0"}); });
  ASSERT_TRUE(run_until([] { return line_outputs() == 0 && trigger_level[0] == 0; }));
  mezure_dog.step_fn = measurement_dog_step;
  EXPECT_LT(longest_mezure_tick, 100) << "the longest tick, in ms";
  ::testing::Test::RecordProperty("longest_mezure_tick_ms", std::to_string(longest_mezure_tick));
  ASSERT_TRUE(run_until([&] { return robot_data_counter > reads + 1; }, 15000)) << "the robot watchdog read the lines";
  EXPECT_GT(robot_lines_read, lines_read + 1);
  EXPECT_GT(answers.answered(), 50);
  EXPECT_LT(answers.longest_ms(), 100) << "the longest wait of the window thread, in ms";
  ::testing::Test::RecordProperty("longest_window_wait_ms", std::to_string(answers.longest_ms()));
  ::testing::Test::RecordProperty("longest_window_wait_with_queue_ms", std::to_string(answers.longest_raw_ms()));
  unsetenv("DUROVAZOD_BOARD_COMMANDS");
  close_cameras();
  camera_test::forget_cameras();
}

}  // namespace
