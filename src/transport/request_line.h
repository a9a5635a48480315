// The request line of every HTTP request to a camera, in the direct form or
// in the form an HTTP proxy takes, built in this one place.
//
//   direct: METHOD SP path SP VERSION
//   proxy:  METHOD SP "HTTP://" host ":" port path SP VERSION
//           CRLF "Proxy-Connection: Keep-Alive" CRLF "Host: " host
//
// No CR LF follows: the caller adds its own headers, each after a CR LF.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "transport/target.h"

namespace transport {

// The request text buffer of every camera request: line, headers, blank
// line and body, and a terminating zero.
inline constexpr size_t kRequestLimit = 1024;

// Host-given text placed in a request line or header: cut at its first CR or
// LF, so that it cannot end the line and start a new header or request.
std::string_view HeaderSafe(std::string_view text);

// Appends the request line (proxy form when the target uses the proxy) to r.
// Host and path go through HeaderSafe.
void AppendRequestLine(std::string& r, const Target& t, std::string_view method, std::string_view path,
                       std::string_view version);

}  // namespace transport
