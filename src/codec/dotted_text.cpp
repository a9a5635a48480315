/*
 * Walks the text one dot-separated part at a time, storing a byte per part until parts or output
 * run out.
 */
#include "codec/dotted_text.h"

namespace camera {

void ParseDottedText(std::string_view text, uint8_t* out, size_t n) {
  if (n == 0) return;
  if (text.empty()) {
    out[0] = 0;
    return;
  }
  size_t pos = 0;
  // A trailing dot leaves pos equal to text.size(), which substr accepts, so "1." stores 1, then
  // 0.
  for (size_t i = 0; i < n && pos <= text.size(); ++i) {
    size_t dot = text.find('.', pos);
    std::string_view part = text.substr(pos, dot == std::string_view::npos ? text.npos : dot - pos);
    size_t k = 0;
    while (k < part.size() && part[k] == ' ') ++k;
    uint32_t v = 0;
    for (; k < part.size() && part[k] >= '0' && part[k] <= '9'; ++k) v = v * 10 + (part[k] - '0');
    out[i] = static_cast<uint8_t>(v & 0xFF);
    if (dot == std::string_view::npos) break;
    pos = dot + 1;
  }
}

}  // namespace camera
