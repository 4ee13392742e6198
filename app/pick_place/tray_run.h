// Run states of the tray pick-and-place application, held as the mode of the
// front page's Start button. Window thread only.
#pragma once

int tray_run();
int tray_stop();
int tray_continue();
