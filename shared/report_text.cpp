/*
 * Builds escaped copies of report texts character by character, with a null text treated as empty.
 */
#include "shared/report_text.h"

#include <cstring>

std::string html_text(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    switch (*p) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\r':
        // Before a line feed nothing is written, so that the pair gives one break, not two.
        if (p[1] != '\n') out += "<br>";
        break;
      case '\n': out += "<br>"; break;
      default: out += *p;
    }
  }
  return out;
}

std::string csv_field(const char* text, char separator) {
  const char* t = text ? text : "";
  const char special[] = {separator, '"', '\r', '\n', 0};
  // The closing 0 in special ends the set for strpbrk. With separator ';' the text a"b;c becomes
  // "a""b;c".
  if (std::strpbrk(t, special) == nullptr) return t;
  std::string out = "\"";
  for (const char* p = t; *p; ++p) {
    if (*p == '"') out += '"';
    out += *p;
  }
  return out + "\"";
}
