// Texts taken into reports as they were written: escaped for HTML, quoted
// as one field of a CSV row (RFC 4180, with the report's separator).
#pragma once

#include <string>

#include "shared/ondara_api.h"

// "&", "<", ">", '"' and "'" as character references, a line end as "<br>"
// (a carriage return before a line feed goes with it).
ONDARA_API std::string html_text(const char* text);
// The text as it is when it holds no separator, '"', carriage return or
// line feed; else in double quotes, each '"' in it doubled.
ONDARA_API std::string csv_field(const char* text, char separator);
