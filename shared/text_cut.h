// Cutting a UTF-8 text to a byte limit without splitting a character, for
// texts that must fit a shorter buffer (trace lines, old item lines).
#pragma once

#include "shared/ondara_api.h"

// Copies at most max bytes of text into out (which holds max + 1), ending
// before a character that would not fit whole; out is always terminated.
ONDARA_API void copy_whole_characters(char* out, const char* text, int max);
