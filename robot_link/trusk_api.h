// Visibility of what libtrusk.so exports: the driver-table entry and its
// presence probe. Everything else in the library, including its own copies of
// the shared text and buffer helpers, stays hidden.
#pragma once

#if defined(TRUSK_BUILD)
#define TRUSK_API __attribute__((visibility("default")))
#else
#define TRUSK_API
#endif
