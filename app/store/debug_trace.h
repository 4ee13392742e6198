// Debug trace lines of the store's dialogues: "<label> <text>", written only
// while the trace is on.
#pragma once

void trace_words(const char* label, const char* text);
