// Every test program works in a folder of its own, made as it starts and
// removed with what is in it when it ends: the system's temporary folder
// (TMPDIR), the home folder (HOME, with Qt's settings under it) and the
// runtime folder (XDG_RUNTIME_DIR, the DDE conversation's sockets) of the
// process and of every program it starts point into it. So two runs of one
// program, side by side, share no file, and a run leaves nothing in /tmp or
// in the user's home. Its cases run in the folder "work" of it, so what the
// program writes into its current folder (its run counter) goes there too.
#pragma once

#include <filesystem>

// The run's folder, under the temporary folder the program was started with.
const std::filesystem::path& run_folder();
