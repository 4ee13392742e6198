// Visibility of the functions and data that libkelvo.so exports. The library
// is built with hidden visibility; only what carries KELVO_API is reachable
// from the program and the tests.
#pragma once

#if defined(KELVO_BUILD)
#define KELVO_API __attribute__((visibility("default")))
#else
#define KELVO_API
#endif
