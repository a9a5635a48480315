#include "serve/record/mp4_fragments.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace record {
namespace {

uint64_t Be(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

}  // namespace

bool ScanMp4Fragments(const std::string& path, Mp4Extent* extent) {
  *extent = {};
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  const uint64_t size = uint64_t(st.st_size);
  uint64_t at = 0;
  bool first = true, after_moof = false;
  uint8_t h[16];
  while (at + 8 <= size) {
    if (pread(fd, h, sizeof h, off_t(at)) < 8) break;
    uint64_t box = Be(h, 4);
    const bool large = box == 1;
    if (large) {
      if (at + 16 > size) break;
      box = Be(h + 8, 8);
    }
    if (box < (large ? 16u : 8u) || box > size - at) break;  // cut short (or a box "to the end")
    if (first && std::memcmp(h + 4, "ftyp", 4) != 0) {
      ::close(fd);
      return false;
    }
    first = false;
    const bool moof = std::memcmp(h + 4, "moof", 4) == 0;
    const bool mdat = std::memcmp(h + 4, "mdat", 4) == 0;
    if (std::memcmp(h + 4, "moov", 4) == 0) extent->has_moov = true;
    at += box;
    // A moof counts only with its mdat; anything else whole is kept.
    if (mdat && after_moof) ++extent->fragments;
    if (!moof) extent->whole_bytes = at;
    after_moof = moof;
  }
  ::close(fd);
  return !first;
}

}  // namespace record
