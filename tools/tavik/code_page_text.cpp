#include "code_page_text.h"

#include "platform/com/codepage.h"

namespace jobs {

size_t CodePageBytes(const std::string& utf8) { return com::ToAnsi(com::Utf8ToUtf16(utf8)).size(); }

std::string CutToCodePageBytes(const std::string& utf8, size_t width) {
  std::string out = utf8;
  while (!out.empty() && CodePageBytes(out) > width) {
    // Drop the last character: its lead byte and the continuation bytes after it.
    size_t start = out.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(out[start]) & 0xC0) == 0x80) --start;
    out.resize(start);
  }
  return out;
}

}  // namespace jobs
