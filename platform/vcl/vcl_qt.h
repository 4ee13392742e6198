// Inside the window layer only: conversions between the layer's types and Qt's.
#pragma once

#include <QColor>
#include <QString>
#include <exception>

#include "platform/vcl/vcl.h"

inline QString qs(const String& s) { return QString::fromStdWString(s.wide()); }
inline String from_qs(const QString& s) { return String(s.toStdWString()); }

QColor qcolor(TColor c);

// Runs an event handler of the program. An exception that escapes it is
// shown in the application's exception box and the message loop goes on.
template <class F>
void guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    if (Application) Application->ShowException(e.what());
  } catch (...) {
    if (Application) Application->ShowException("Unknown exception");
  }
}
