// Serial ports are numbered "COM1", "COM2", ... as on the cell PC. On Linux
// each number stands for a device file: by default COMn is /dev/ttyS(n-1);
// a configurable list maps numbers to other devices (USB adapters,
// pseudo-terminals). The list comes from the environment variable
// DUROVAZOD_COM_PORTS ("1=/dev/ttyUSB0,12=/dev/pts/3") on first use and can be
// changed at run time.
#pragma once

#include "platform/win/platform_api.h"

constexpr int COM_PORTS_MAX = 256;

// The device file that "COMn" stands for; null when n is outside 1 to
// COM_PORTS_MAX - 1.
PLATFORM_API const char* com_device_path(int port);

// Maps one port to a device; a null or empty path restores the default.
PLATFORM_API void com_device_set(int port, const char* path);

// Adds the entries of a list "n=path,n=path" (blanks, commas or semicolons
// between entries); entries that do not parse are skipped. Returns the number
// of entries taken.
PLATFORM_API int com_devices_load(const char* list);

// Forgets every mapping (the environment is not read again).
PLATFORM_API void com_devices_reset();

// The DOS device query: for a name "COMn" whose device file is present,
// writes the device path into target and returns the characters stored
// (with the terminator); 0 when the name is not a COM port or its device is
// missing. A device is present when it is a character device and, for the
// on-board ports /dev/ttyS*, the kernel knows a UART behind it.
PLATFORM_API int QueryDosDevice(const char* name, char* target, int size);
