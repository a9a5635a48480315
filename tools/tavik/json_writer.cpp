/*
 * Builds a quoted JSON string from text, byte by byte, escaping the quote, the backslash and the
 * control characters.
 */
#include "json_writer.h"

#include <cstdio>

namespace shell {

std::string JsonString(std::string_view s) {
  std::string out = "\"";
  // Taken as unsigned, bytes from 0x80 up do not fall under the 0x20 test, so UTF-8 sequences pass
  // through unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(char(c));
        }
    }
  }
  out += "\"";
  return out;
}

}  // namespace shell
