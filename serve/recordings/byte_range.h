// The Range header of a download (RFC 9110 14.1.2), as browsers send it to
// seek in a video: one range of bytes, "bytes=FIRST-LAST", "bytes=FIRST-" or
// "bytes=-SUFFIX". Several ranges, other units and broken headers are
// ignored (the whole file is sent, which the standard allows).
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace serve {

struct ByteRange {
  uint64_t first = 0;
  uint64_t last = 0;  // inclusive
  uint64_t length() const { return last - first + 1; }
};

enum class RangeAnswer { kWhole, kPart, kUnsatisfiable };

// For a file of `size` bytes: kPart with *range set, kWhole, or
// kUnsatisfiable (416) for a range that starts beyond the end.
RangeAnswer ParseRange(std::string_view header, uint64_t size, ByteRange* range);

}  // namespace serve
