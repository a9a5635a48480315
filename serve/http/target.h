// A request target split into its decoded path and query parameters.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace serve::http {

struct Target {
  std::string path;                          // percent-decoded, starts with '/'
  std::map<std::string, std::string> query;  // decoded; a repeated name keeps its last value
};

// "%41" -> "A", "+" -> " " when `plus_is_space` (query and form texts).
// Null for a broken escape.
std::optional<std::string> PercentDecode(std::string_view text, bool plus_is_space);
// Null when the target is not an origin-form path ("/..."), has a broken
// escape, or decodes to a path holding a NUL or a ".." segment.
std::optional<Target> ParseTarget(std::string_view target);
// name=value&... (application/x-www-form-urlencoded and query strings).
std::optional<std::map<std::string, std::string>> ParseForm(std::string_view text);

}  // namespace serve::http
