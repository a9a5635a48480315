#include "serve/record/mp4_fragments.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace record {
namespace {

uint64_t Be(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// A moof or moov is read whole to find the boxes inside; no writer of ours
// makes one near this size.
constexpr uint64_t kMaxHeaderBox = uint64_t(4) << 20;

// The boxes inside [p, end), each as its type and payload (after the box
// header). Stops at the first that does not fit.
template <typename Fn>
void EachBox(const uint8_t* p, const uint8_t* end, Fn fn) {
  while (end - p >= 8) {
    uint64_t size = Be(p, 4);
    size_t head = 8;
    if (size == 1) {
      if (end - p < 16) return;
      size = Be(p + 8, 8);
      head = 16;
    }
    if (size < head || size > uint64_t(end - p)) return;
    fn(std::string_view(reinterpret_cast<const char*>(p + 4), 4), p + head, p + size);
    p += size;
  }
}

// moov/trak/mdia/mdhd: the track's time scale.
uint32_t Timescale(const uint8_t* p, const uint8_t* end) {
  uint32_t scale = 0;
  auto inner = [&](auto& self, std::string_view type, const uint8_t* b, const uint8_t* e) -> void {
    if (type == "trak" || type == "mdia") {
      EachBox(b, e, [&](std::string_view t, const uint8_t* bb, const uint8_t* ee) { self(self, t, bb, ee); });
    } else if (type == "mdhd" && e - b >= 24) {
      const int at = b[0] == 1 ? 20 : 12;  // version 1 has 64-bit times
      if (e - b >= at + 4) scale = uint32_t(Be(b + at, 4));
    }
  };
  EachBox(p, end, [&](std::string_view t, const uint8_t* b, const uint8_t* e) { inner(inner, t, b, e); });
  return scale;
}

// moof/traf: the decode time at which its samples end (tfdt plus the
// samples' durations, each from the trun or the tfhd's default).
uint64_t FragmentEnd(const uint8_t* p, const uint8_t* end) {
  uint64_t fragment_end = 0;
  EachBox(p, end, [&](std::string_view type, const uint8_t* b, const uint8_t* e) {
    if (type != "traf") return;
    uint64_t base = 0, total = 0;
    uint32_t default_duration = 0;
    EachBox(b, e, [&](std::string_view t, const uint8_t* q, const uint8_t* qe) {
      if (qe - q < 8) return;
      const uint32_t flags = uint32_t(Be(q + 1, 3));
      if (t == "tfhd") {
        size_t at = 8;             // version and flags, track id
        if (flags & 0x1) at += 8;  // base data offset
        if (flags & 0x2) at += 4;  // sample description index
        if ((flags & 0x8) && size_t(qe - q) >= at + 4) default_duration = uint32_t(Be(q + at, 4));
      } else if (t == "tfdt") {
        base = q[0] == 1 && qe - q >= 12 ? Be(q + 4, 8) : Be(q + 4, 4);
      } else if (t == "trun") {
        const uint64_t count = Be(q + 4, 4);
        size_t at = 8;
        if (flags & 0x1) at += 4;  // data offset
        if (flags & 0x4) at += 4;  // first sample flags
        size_t entry = 0;
        for (uint32_t bit : {0x100u, 0x200u, 0x400u, 0x800u})
          if (flags & bit) entry += 4;
        if (!(flags & 0x100)) {
          total += count * default_duration;
          return;
        }
        for (uint64_t i = 0; i < count && at + 4 <= size_t(qe - q); ++i, at += entry) total += Be(q + at, 4);
      }
    });
    fragment_end = std::max(fragment_end, base + total);
  });
  return fragment_end;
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
  uint64_t at = 0, moof_end = 0;
  bool first = true, after_moof = false;
  uint8_t h[16];
  std::vector<uint8_t> box_bytes;
  // Reads the payload of the box at `at` (`head` bytes of header, `box` in all).
  auto payload = [&](uint64_t box, size_t head) {
    box_bytes.resize(box > kMaxHeaderBox ? 0 : box - head);
    return !box_bytes.empty() &&
           pread(fd, box_bytes.data(), box_bytes.size(), off_t(at + head)) == ssize_t(box_bytes.size());
  };
  while (at + 8 <= size) {
    if (pread(fd, h, sizeof h, off_t(at)) < 8) break;
    uint64_t box = Be(h, 4);
    const bool large = box == 1;
    if (large) {
      if (at + 16 > size) break;
      box = Be(h + 8, 8);
    }
    const size_t head = large ? 16 : 8;
    if (box < head || box > size - at) break;  // cut short (or a box "to the end")
    if (first && std::memcmp(h + 4, "ftyp", 4) != 0) {
      ::close(fd);
      return false;
    }
    first = false;
    const bool moof = std::memcmp(h + 4, "moof", 4) == 0;
    const bool mdat = std::memcmp(h + 4, "mdat", 4) == 0;
    if (std::memcmp(h + 4, "moov", 4) == 0) {
      extent->has_moov = true;
      if (payload(box, head))
        extent->timescale = Timescale(box_bytes.data(), box_bytes.data() + box_bytes.size());
    }
    if (moof && payload(box, head))
      moof_end = FragmentEnd(box_bytes.data(), box_bytes.data() + box_bytes.size());
    at += box;
    // A moof counts only with its mdat; anything else whole is kept.
    if (mdat && after_moof) {
      ++extent->fragments;
      extent->end_time = std::max(extent->end_time, moof_end);
    }
    if (!moof) extent->whole_bytes = at;
    after_moof = moof;
  }
  ::close(fd);
  return !first;
}

}  // namespace record
