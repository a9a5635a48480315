/*
 * Appends a request line to the caller's string, with host and path cut at their first line break;
 * method and version go in as given.
 */
#include "transport/request_line.h"

namespace transport {

std::string_view HeaderSafe(std::string_view text) {
  size_t cut = text.find_first_of("\r\n");
  return cut == std::string_view::npos ? text : text.substr(0, cut);
}

void AppendRequestLine(std::string& r, const Target& t, std::string_view method, std::string_view path,
                       std::string_view version) {
  const std::string_view host = HeaderSafe(t.host);
  r += method;
  r += ' ';
  if (t.use_proxy) {
    r += "HTTP://";
    r += host;
    r += ':';
    r += std::to_string(t.port);
  }
  r += HeaderSafe(path);
  r += ' ';
  r += version;
  if (t.use_proxy) {
    // The Host line is left open too, so the caller's leading CR LF fits both forms.
    r += "\r\nProxy-Connection: Keep-Alive\r\nHost: ";
    r += host;
  }
}

}  // namespace transport
