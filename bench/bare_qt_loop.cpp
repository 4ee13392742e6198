// The reference of the idle demo's measurement: a bare Qt program with a
// shown window and an empty 30 ms timer, the program's main-loop tick
// without its work. bench/demo_idle runs it beside the demo.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(400, 300);
  window.show();
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [] {});
  tick.start(30);
  return app.exec();
}
