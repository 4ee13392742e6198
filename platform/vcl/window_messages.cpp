/*
 * Hands out opaque handles for forms and carries messages to their procedures through Qt's event
 * queue. One table maps a handle to its form, widget and procedure, and one mutex guards both the
 * table and the handle counter. A posted message looks its handle up again when it runs, so a form
 * destroyed in the meantime gets nothing.
 */
#include "platform/vcl/window_messages.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <mutex>
#include <unordered_map>

namespace {

struct Window {
  TForm* form = nullptr;
  QPointer<QWidget> widget;  // gone with the form
  TWndMethod procedure;
};

std::mutex windows_lock;
std::unordered_map<HWND, Window> windows;
uintptr_t last_handle = 0;

// Called with the lock held: the handle's entry while its form lives.
Window* living(HWND handle) {
  const auto found = windows.find(handle);
  if (found == windows.end()) return nullptr;
  if (found->second.widget.isNull()) {
    windows.erase(found);
    return nullptr;
  }
  return &found->second;
}

void deliver(HWND handle, TMessage message) {
  // The procedure is copied out and run after the lock is released: it may itself call PostMessage
  // or set_window_proc, which take the same non-recursive mutex and would deadlock.
  TWndMethod procedure;
  {
    std::lock_guard<std::mutex> hold(windows_lock);
    const Window* window = living(handle);
    if (window == nullptr) return;
    procedure = window->procedure;
  }
  if (procedure) procedure(message);
}

}  // namespace

HWND form_handle(TForm* form) {
  if (form == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(windows_lock);
  // Entries of destroyed forms are dropped before the comparison, so a new form allocated at an
  // old form's address can't inherit its handle.
  for (auto it = windows.begin(); it != windows.end();) {
    if (it->second.widget.isNull()) {
      it = windows.erase(it);
      continue;
    }
    if (it->second.form == form) return it->first;
    ++it;
  }
  // Handles count up 0x10, 0x20 and so on, so a dropped one isn't given out again.
  last_handle += 0x10;
  HWND handle = reinterpret_cast<HWND>(last_handle);
  Window& made = windows[handle];
  made.form = form;
  made.widget = form->widget();
  made.procedure = [](TMessage&) {};
  return handle;
}

TWndMethod window_proc(HWND handle) {
  std::lock_guard<std::mutex> hold(windows_lock);
  const Window* window = living(handle);
  return window ? window->procedure : TWndMethod();
}

void set_window_proc(HWND handle, TWndMethod procedure) {
  std::lock_guard<std::mutex> hold(windows_lock);
  if (Window* window = living(handle)) window->procedure = std::move(procedure);
}

bool PostMessage(HWND handle, unsigned message, uintptr_t wparam, intptr_t lparam) {
  QCoreApplication* loop = QCoreApplication::instance();
  if (loop == nullptr) return false;
  {
    std::lock_guard<std::mutex> hold(windows_lock);
    if (living(handle) == nullptr) return false;
  }
  TMessage posted;
  posted.Msg = message;
  posted.WParam = wparam;
  posted.LParam = lparam;
  QMetaObject::invokeMethod(loop, [handle, posted] { deliver(handle, posted); }, Qt::QueuedConnection);
  return true;
}
