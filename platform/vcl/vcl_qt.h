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

class QImage;
// Reads the file in the format Qt itself reads ("BMP", "PNG") and in no
// other; false when it is none (or missing). Left to find the format itself,
// or even given one, Qt loads all its image plugins and asks them about the
// file first.
bool read_image_as(const QString& file, const char* format, QImage* image);

// The largest point size, from largest down to 6, at which the text in the
// font fits the room when drawn with the flags (Qt::TextWordWrap wraps it).
int fitting_point_size(QFont font, const QRect& room, int flags, const QString& text, int largest);

// A point size worked out for a text in a font and a room, kept between
// paints: measuring takes a font at each size tried, so fit() runs again
// only when the text, the font or the room changed.
class Kept_Fit {
 public:
  template <class Fit>
  int points(const QString& text, const QFont& font, const QSize& room, Fit fit) {
    if (!known_ || text != text_ || font != font_ || room != room_) {
      points_ = fit();
      text_ = text;
      font_ = font;
      room_ = room;
      known_ = true;
    }
    return points_;
  }

 private:
  QString text_;
  QFont font_;
  QSize room_;
  int points_ = 0;
  bool known_ = false;
};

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
