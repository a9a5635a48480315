/*
 * Parses a Range header by peeling off the unit, splitting at the first dash and reading each side
 * with Number. *range is written only on kPart, so a caller's default survives the other two
 * answers.
 */
#include "serve/recordings/byte_range.h"

#include <charconv>

namespace serve {
namespace {

std::optional<uint64_t> Number(std::string_view s) {
  // 19 digits cannot overflow: 9999999999999999999 is below 2^64. Longer numbers are refused, not
  // clamped.
  if (s.empty() || s.size() > 19) return std::nullopt;
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

RangeAnswer ParseRange(std::string_view header, uint64_t size, ByteRange* range) {
  header = Trim(header);
  if (header.substr(0, 6) != "bytes=") return RangeAnswer::kWhole;
  std::string_view spec = Trim(header.substr(6));
  if (spec.find(',') != std::string_view::npos) return RangeAnswer::kWhole;
  const size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return RangeAnswer::kWhole;
  const std::string_view a = Trim(spec.substr(0, dash)), b = Trim(spec.substr(dash + 1));
  if (a.empty()) {  // the last SUFFIX bytes
    auto suffix = Number(b);
    if (!suffix) return RangeAnswer::kWhole;
    if (*suffix == 0 || size == 0) return RangeAnswer::kUnsatisfiable;
    // With 1000 bytes, "-100" gives 900 to 999; "-5000" starts at 0, where the subtraction would
    // wrap.
    range->first = *suffix >= size ? 0 : size - *suffix;
    range->last = size - 1;
    return RangeAnswer::kPart;
  }
  auto first = Number(a);
  if (!first) return RangeAnswer::kWhole;
  // size - 1 would wrap for an empty file; a well-formed range then fails the check against size
  // below.
  uint64_t last = size ? size - 1 : 0;
  if (!b.empty()) {
    auto l = Number(b);
    if (!l || *l < *first) return RangeAnswer::kWhole;
    if (*l < last) last = *l;
  }
  if (*first >= size) return RangeAnswer::kUnsatisfiable;
  range->first = *first;
  range->last = last;
  return RangeAnswer::kPart;
}

}  // namespace serve
