// "HOST:PORT" texts of the configuration: a name, a dotted IPv4 address or a
// bracketed IPv6 address ("[::1]:8480"), then an optional port.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace serve {

struct HostPort {
  std::string host;   // without brackets
  uint16_t port = 0;  // 0 when the text has none
};

// Null with the reason in `why` when the text is not of that form.
std::optional<HostPort> ParseHostPort(std::string_view text, std::string* why);

}  // namespace serve
