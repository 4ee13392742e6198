// Inside the window layer only: conversions between the layer's types and Qt's.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <exception>

#include "platform/vcl/vcl.h"

inline QString qs(const String& s) { return QString::fromStdWString(s.wide()); }
inline String from_qs(const QString& s) { return String(s.toStdWString()); }

QColor qcolor(TColor c);

// The largest point size, from largest down to 6, at which the text in the
// font fits the room when drawn with the flags (Qt::TextWordWrap wraps it).
int fitting_point_size(QFont font, const QRect& room, int flags, const QString& text, int largest);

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
