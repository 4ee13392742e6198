// The text of the next modal message box of the window layer, which is
// then closed with OK: armed before the call that shows the box.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <string>

// The text of the next message box, which is then closed with OK.
struct BoxWatch {
  std::string text;
  void arm() {
    text.clear();
    QTimer::singleShot(50, [this] { answer(); });
  }
  void answer() {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      text = box->text().toStdString();
      box->accept();
      return;
    }
    QTimer::singleShot(20, [this] { answer(); });
  }
};
