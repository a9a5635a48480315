/*
 * Prints a GUID's fields, zero-padded to fixed widths, through a stack buffer into a string.
 */
#include "platform/com/guid.h"

#include <cstdio>

namespace com {

std::string FormatGuid(const GUID& g) {
  // 32 hex digits, 4 hyphens, 2 braces and the terminating zero.
  char buf[39];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

}  // namespace com
