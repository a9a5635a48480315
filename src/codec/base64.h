// Base64 of RFC 2045: the alphabet A-Z a-z 0-9 + /, "=" padding to a multiple
// of four characters, no line breaks. Shared by the camera credential and the
// mail encodings.
#pragma once
#include <string>
#include <string_view>

namespace codec {

std::string Base64Encode(std::string_view bytes);

}  // namespace codec
