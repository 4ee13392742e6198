// The memory this process holds, for the tests that check that a long run
// or repeated loads do not grow it: its resident size. Under
// AddressSanitizer, freed blocks wait in the sanitizer's quarantine (a
// quarter of a gigabyte) before they are used again, so the resident size
// grows with what the program frees as much as with what it keeps; there
// the held memory is the bytes of the blocks the program holds.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <fstream>

#include "tests/shared/sanitizer_build.h"

#ifdef TEST_BUILT_WITH_ASAN
// The sanitizer runtime's own count (sanitizer/allocator_interface.h, which
// GCC does not install).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

inline long held_bytes() {
#ifdef TEST_BUILT_WITH_ASAN
  return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
  long pages = 0, resident = 0;
  std::ifstream statm("/proc/self/statm");
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
#endif
}
