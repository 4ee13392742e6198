// Window handles, window procedures and posted messages: a form gets a
// handle on first asking; messages posted to the handle, from any thread,
// reach the form's window procedure on the window thread at a later pass
// of the message loop. An owner keeps a form's procedure and installs its
// own in its place.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/vcl/vcl.h"

using HWND = void*;

struct TMessage {
  unsigned Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
};
using TWndMethod = std::function<void(TMessage& Message)>;

// The form's handle, the same at every call. It names the form until the
// form is destroyed, and never a later form.
HWND form_handle(TForm* form);
// The window procedure of the handle's form (the first one handles
// nothing); an empty one for a handle of no form.
TWndMethod window_proc(HWND window);
void set_window_proc(HWND window, TWndMethod procedure);
// False when the handle names no living form or there is no message loop.
bool PostMessage(HWND window, unsigned message, uintptr_t wparam, intptr_t lparam);
