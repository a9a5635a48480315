/*
 * Splits an address text into host and optional port by its form alone; no name is looked up.
 * Bracketed and plain texts take separate branches that both leave the host in hp.host and the
 * remainder, empty or starting with ':', in `rest`, so the checks of host and port are shared.
 */
#include "serve/config/host_port.h"

#include <charconv>

namespace serve {

std::optional<HostPort> ParseHostPort(std::string_view text, std::string* why, bool allow_port_zero) {
  HostPort hp;
  std::string_view rest;
  if (!text.empty() && text.front() == '[') {
    size_t close = text.find(']');
    if (close == std::string_view::npos) {
      *why = "an IPv6 address needs its closing ']'";
      return std::nullopt;
    }
    hp.host = std::string(text.substr(1, close - 1));
    rest = text.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') {
      *why = "expected ':' after ']'";
      return std::nullopt;
    }
  } else {
    // Splitting at the last colon leaves one in the host when an IPv6 address comes without
    // brackets: "::1" gives the host ":", which is refused below.
    size_t colon = text.rfind(':');
    hp.host = std::string(text.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
    if (hp.host.find(':') != std::string::npos) {
      *why = "write an IPv6 address in brackets: [ADDRESS]:PORT";
      return std::nullopt;
    }
  }
  if (hp.host.empty()) {
    *why = "no host";
    return std::nullopt;
  }
  for (char c : hp.host) {
    // The cast makes bytes from 0x7f up compare alike whether char is signed or not.
    if (c <= ' ' || c == '/' || c == '@' || c == '?' || c == '#' || static_cast<unsigned char>(c) >= 0x7f) {
      *why = "the host holds a character that no host name has";
      return std::nullopt;
    }
  }
  if (!rest.empty()) {
    std::string_view digits = rest.substr(1);
    unsigned port = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // "h:" has no digits, "h:80x" stops before the end, and "h:99999" fits an unsigned but not a
    // port.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || port > 65535 ||
        (port == 0 && !allow_port_zero)) {
      *why = allow_port_zero ? "the port must be a number from 0 to 65535"
                             : "the port must be a number from 1 to 65535";
      return std::nullopt;
    }
    hp.port = uint16_t(port);
    hp.has_port = true;
  }
  return hp;
}

}  // namespace serve
