// The system beep of the window layer (the Windows MessageBeep with the
// default sound).
#pragma once

void system_beep();
// The beeps sounded so far, for whoever checks that one was given.
int system_beep_count();

// The Windows name: the default sound, whatever the type (MB_OK and the
// others). Non-zero, as the sound was asked for.
int MessageBeep(unsigned type);
