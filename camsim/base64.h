// Base64 (RFC 2045 alphabet, "=" padding, no line breaks) for the Basic
// credential the camera checks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace camsim {

std::string Base64Encode(std::string_view bytes);
// nullopt when the text holds a character outside the alphabet or bad padding.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace camsim
