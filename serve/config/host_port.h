// "HOST:PORT" texts of the configuration: a name, a dotted IPv4 address or a
// bracketed IPv6 address ("[::1]:8480"), then an optional port.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace serve {

struct HostPort {
  std::string host;  // without brackets
  uint16_t port = 0;
  bool has_port = false;
};

// Null with the reason in `why` when the text is not of that form. Port 0
// (any free port) only when `allow_port_zero`.
std::optional<HostPort> ParseHostPort(std::string_view text, std::string* why, bool allow_port_zero = false);

}  // namespace serve
