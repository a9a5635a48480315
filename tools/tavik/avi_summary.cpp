#include "avi_summary.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace jobs {
namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Walks the chunks in [pos, end): counts the video chunks inside "movi"
// lists (and their "rec " groups) and reads the first video stream header.
// Reads chunk headers only, never past `end`.
void Walk(std::FILE* f, uint64_t pos, uint64_t end, bool in_movi, AviSummary* n, int depth) {
  while (pos + 8 <= end && depth < 8) {
    uint8_t h[8 + 36];
    if (std::fseek(f, long(pos), SEEK_SET) != 0 || std::fread(h, 1, 8, f) != 8) return;
    const uint64_t size = Le32(h + 4);
    const uint64_t next = pos + 8 + size + (size & 1);
    if (!std::memcmp(h, "LIST", 4) || !std::memcmp(h, "RIFF", 4)) {
      if (size < 4 || std::fread(h + 8, 1, 4, f) != 4) return;
      const bool movi = !std::memcmp(h + 8, "movi", 4) || (in_movi && !std::memcmp(h + 8, "rec ", 4));
      // "hdrl" and "strl" hold the stream headers; "AVIX" (OpenDML) more pictures.
      const bool descend = movi || !std::memcmp(h, "RIFF", 4) || !std::memcmp(h + 8, "hdrl", 4) ||
                           !std::memcmp(h + 8, "strl", 4);
      if (descend) Walk(f, pos + 12, std::min(end, pos + 8 + size), movi, n, depth + 1);
    } else if (!std::memcmp(h, "strh", 4) && size >= 36 && !n->ok) {
      if (std::fread(h + 8, 1, 36, f) == 36 && !std::memcmp(h + 8, "vids", 4)) {
        n->scale = std::max<long>(1, long(Le32(h + 8 + 20)));
        n->rate = long(Le32(h + 8 + 24));
        n->frames = long(Le32(h + 8 + 32));
        n->ok = true;
      }
    } else if (in_movi && h[2] == 'd' && (h[3] == 'c' || h[3] == 'b') && size > 0) {
      ++n->pictures;
    }
    pos = next;
  }
}

}  // namespace

AviSummary SummarizeAvi(const std::string& path) {
  AviSummary n;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return n;
  uint8_t h[12];
  if (std::fread(h, 1, 12, f) == 12 && !std::memcmp(h, "RIFF", 4) && !std::memcmp(h + 8, "AVI ", 4)) {
    std::fseek(f, 0, SEEK_END);
    Walk(f, 0, uint64_t(std::ftell(f)), false, &n, 0);
  }
  std::fclose(f);
  return n;
}

}  // namespace jobs
