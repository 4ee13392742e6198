// Window tests run on Qt's offscreen platform, with one application object
// per test program, and save what a window looks like under the build folder.
#pragma once

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/vcl/vcl.h"

// Under the leak sanitizer: fontconfig keeps a cache for the life of the
// process that it never frees, and the C++ runtime keeps small tables of its
// own (allocated with realloc inside libstdc++).
extern "C" __attribute__((weak, used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libstdc++.so\n";
}

// Under the address sanitizer: Qt's own JSON reader (libQt6Core), which the
// offscreen platform runs on its screen file while the application object
// starts, frees with operator delete what it took with malloc. The runtime of
// GCC 12 cannot set that report aside by its frames, so a test program that
// starts the offscreen platform runs without the alloc-dealloc-mismatch check;
// every other check of the sanitizer stays on.
extern "C" __attribute__((weak, used, visibility("default"))) const char* __asan_default_options() {
  return "alloc_dealloc_mismatch=0";
}

// DUROVAZOD_TEST_QPA picks another platform for a run by hand (xcb under
// xvfb-run, to see the windows on a real X server).
// The offscreen screen is 1400 x 900 pixels, the size the demo tests show
// the main window at, so that the demo's whole-screen layout keeps it.
inline const bool offscreen_platform = [] {
  const char* by_hand = getenv("DUROVAZOD_TEST_QPA");
  if (by_hand && *by_hand) {
    setenv("QT_QPA_PLATFORM", by_hand, 1);
    return true;
  }
  // Test programs start side by side: each program writes its own file into
  // a private temporary folder (under its run's folder), which it removes
  // when it ends, so no other program can replace or remove it while Qt
  // reads it.
  static std::string config;
  static std::string folder;
  static pid_t owner = getpid();  // a forked child that exits leaves them alone
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/durovazod-qpa-XXXXXX";
  if (mkdtemp(pattern.data()) != nullptr) {
    folder = pattern;
    config = folder + "/offscreen_screen.json";
    if (FILE* f = fopen(config.c_str(), "w")) {
      fputs("{\"windowFrameMargins\": false, \"screens\": [{\"name\": \"OffscreenScreen\", "
            "\"x\": 0, \"y\": 0, \"width\": 1400, \"height\": 900, \"logicalDpi\": 96, "
            "\"logicalBaseDpi\": 96, \"dpr\": 1}]}\n",
            f);
      fclose(f);
    }
    atexit([] {
      if (getpid() != owner) return;
      unlink(config.c_str());
      rmdir(folder.c_str());
    });
  }
  setenv("QT_QPA_PLATFORM", config.empty() ? "offscreen" : ("offscreen:configfile=" + config).c_str(), 1);
  return true;
}();

inline void ensure_application() {
  if (Application) return;
  Application = new TApplication;
  static char name[] = "tests";
  char* argv[] = {name, nullptr};
  Application->Initialize(1, argv);
}

// True while a thread of Qt's pool is still in the process: one the pool
// let go may still be ending after the pool stopped waiting for it.
inline bool pool_threads_left() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return false;
  bool left = false;
  while (const dirent* e = readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    char name[32] = "";
    const std::string path = std::string("/proc/self/task/") + e->d_name + "/comm";
    if (FILE* f = std::fopen(path.c_str(), "r")) {
      if (!std::fgets(name, sizeof name, f)) name[0] = 0;
      std::fclose(f);
    }
    if (std::strncmp(name, "Thread (pooled)", 15) == 0) left = true;
  }
  closedir(tasks);
  return left;
}

// Forks a child that goes on with the program's windows. Qt paints large
// areas on its global thread pool; a child has none of the parent's
// threads, so a pool that kept idle threads would take its work and never
// run it. The pool lets its threads go first, and the child starts its own.
// The fork waits until those threads have ended, not only finished their
// run: an ending thread gives its GLib slices back under GLib's allocator
// lock, and a child forked then inherits the lock taken and hangs at the
// first slice its own threads ask for.
inline pid_t fork_with_windows() {
  QThreadPool::globalInstance()->waitForDone();
  QElapsedTimer ending;
  ending.start();
  while (pool_threads_left() && ending.elapsed() < 5000) usleep(1000);
  std::fflush(stdout);
  std::fflush(stderr);
  return fork();
}

// Runs the message loop until the condition holds or the time is up.
inline bool run_until(const std::function<bool()>& done, int timeout_ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

inline void run_for(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Each box answer belongs to one call; a newer call ends the older.
inline int box_answer_generation = 0;

// Presses a button of the next message box that opens, from delay_ms on:
// it looks again every 20 ms while no box is up, for ten seconds, so a box
// that a slow step (a robot exchange on a loaded machine) opens late is
// still answered and the test does not wait on it for ever.
inline void answer_next_box(QMessageBox::StandardButton button, int delay_ms = 200) {
  const int generation = ++box_answer_generation;
  auto since = std::make_shared<QElapsedTimer>();
  since->start();
  auto attempt = std::make_shared<std::function<void()>>();
  *attempt = [button, generation, since, weak = std::weak_ptr<std::function<void()>>(attempt)] {
    if (generation != box_answer_generation) return;
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      QTest::mouseClick(box->button(button), Qt::LeftButton);
      return;
    }
    if (since->elapsed() > 10000) return;
    if (auto again = weak.lock()) QTimer::singleShot(20, [again] { (*again)(); });
  };
  QTimer::singleShot(delay_ms, [attempt] { (*attempt)(); });
}

// Saves a picture of the widget as build/screens/<name>.png and returns its path.
inline std::string save_grab(QWidget* w, const char* name) {
  // The case reads back its own picture, in the run's temporary folder; the
  // one kept for a person in build/screens is put in place whole (renamed
  // over), so a run of the same program beside it never reads half of it.
  const QString own_dir = QDir::tempPath() + "/screens";
  QDir().mkpath(own_dir);
  const QString own = own_dir + "/" + name + ".png";
  w->grab().save(own);
  const QString dir = QString(TEST_BUILD_DIR) + "/screens";
  QDir().mkpath(dir);
  const QString kept = dir + "/" + name + ".png";
  const QString part = kept + "." + QString::number(QCoreApplication::applicationPid()) + ".part";
  QFile::remove(part);
  if (QFile::copy(own, part) && std::rename(part.toLocal8Bit().constData(), kept.toLocal8Bit().constData()) != 0)
    QFile::remove(part);
  return own.toStdString();
}

// Each answer belongs to one dialog; a newer one, or a step of
// answer_generation once the dialog is done, ends the older.
inline int answer_generation = 0;

// Answers the next file dialog that opens: picks the file, or cancels when
// the path is empty. Tries again while the dialog stays open.
inline void answer_file_dialog(const std::string& pick) {
  const int generation = ++answer_generation;
  auto attempt = std::make_shared<std::function<void()>>();
  *attempt = [pick, generation, weak = std::weak_ptr<std::function<void()>>(attempt)] {
    if (generation != answer_generation) return;
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog != nullptr) {
      if (pick.empty()) {
        dialog->reject();
      } else {
        // The name typed in full, as an engineer would.
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
          edit->setText(QString::fromStdString(pick));
        else
          dialog->selectFile(QString::fromStdString(pick));
        QMetaObject::invokeMethod(dialog, "accept");
      }
    }
    if (auto again = weak.lock()) QTimer::singleShot(30, [again] { (*again)(); });
  };
  QTimer::singleShot(20, [attempt] { (*attempt)(); });
}
