// A file descriptor watched by the message loop: the function runs on the
// window thread each time the descriptor has bytes to read, in whichever
// message loop runs then (the program's, a modal form's, a message box's or
// a file dialog's).
#pragma once

#include <functional>

// Needs the application; a second watch of the same descriptor replaces the first.
void watch_readable(int fd, std::function<void()> fn);
