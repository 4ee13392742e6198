// The stand-ins are static libraries linked into libkelvo.so (and the
// program). Their functions keep default visibility so that every user shares
// one copy: the device list set by the program or a test is the one the
// library's ports open.
#pragma once

#define PLATFORM_API __attribute__((visibility("default")))
