// Dotted decimal texts: IPv4 addresses (4 parts) and the cameras' MAC form
// (6 parts), checked strictly before they reach the control, whose own
// parser takes any text.
#pragma once
#include <charconv>
#include <string_view>

namespace tavik::internal {

// Exactly `parts` decimal numbers 0-255 joined by dots.
inline bool IsDotted(std::string_view s, int parts) {
  for (int k = 0; k < parts; ++k) {
    const size_t dot = s.find('.');
    if ((k == parts - 1) != (dot == std::string_view::npos)) return false;
    const std::string_view part = s.substr(0, dot);
    unsigned v = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    if (part.empty() || ec != std::errc() || end != part.data() + part.size() || v > 255) return false;
    if (dot != std::string_view::npos) s.remove_prefix(dot + 1);
  }
  return true;
}

}  // namespace tavik::internal
