/*
 * Keeps one read notifier per descriptor in a map shared by all calls, and runs the caller's
 * function from Qt's event loop.
 */
#include "platform/vcl/descriptor_watch.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <map>

void watch_readable(int fd, std::function<void()> fn) {
  static std::map<int, QSocketNotifier*> watches;
  if (fd < 0 || !QCoreApplication::instance()) return;
  if (auto old = watches.find(fd); old != watches.end()) {
    delete old->second;
    watches.erase(old);
  }
  // The application is the parent, so it deletes the notifier when it is itself destroyed.
  auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fn = std::move(fn)] { fn(); });
  QObject::connect(notifier, &QObject::destroyed, [fd, notifier] {
    if (auto w = watches.find(fd); w != watches.end() && w->second == notifier) watches.erase(w);
  });
  watches[fd] = notifier;
}
