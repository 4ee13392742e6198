// Whether this test program is built with AddressSanitizer, for the few
// checks of memory held or CPU time spent that the sanitizer itself changes.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TEST_BUILT_WITH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEST_BUILT_WITH_ASAN 1
#endif
#endif

#ifdef TEST_BUILT_WITH_ASAN
inline constexpr bool built_with_asan = true;
#else
inline constexpr bool built_with_asan = false;
#endif
