// Addresses as people write them. MAC: "00:50:C2:01:02:03" (hexadecimal,
// colons or dashes) or the cameras' own six dotted decimals
// ("0.80.194.1.2.3"). IPv4: four dotted decimals.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tools {

using Mac = std::array<uint8_t, 6>;

std::optional<Mac> ParseMac(const std::string& text);

// The cameras' form: "0.80.194.1.2.3".
std::string DottedMac(const Mac& mac);

// Exactly four decimal parts 0-255 ("10.0.0.1"; no shorthand forms).
bool IsIpv4(const std::string& text);

}  // namespace tools
