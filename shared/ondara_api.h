// Visibility of the functions and data that libondara.so exports.
// The library is built with hidden visibility; only what carries ONDARA_API
// is reachable from the program, kelvo and the tests.
#pragma once

#if defined(ONDARA_BUILD)
#define ONDARA_API __attribute__((visibility("default")))
#else
#define ONDARA_API
#endif
