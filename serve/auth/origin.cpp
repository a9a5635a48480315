#include "serve/auth/origin.h"

#include <cctype>
#include <string>

namespace serve::auth {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "http://host:port/path" -> "host:port"; empty when not of that form.
// The scheme is not compared: a proxy in front may speak https to the browser.
std::string Authority(std::string_view url) {
  size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return "";
  std::string_view rest = url.substr(scheme + 3);
  size_t end = rest.find_first_of("/?#");
  rest = rest.substr(0, end);
  if (rest.find('@') != std::string_view::npos) return "";
  return Lower(rest);
}

}  // namespace

bool SameOriginOrNone(std::string_view origin, std::string_view referer, std::string_view host) {
  std::string_view from = !origin.empty() ? origin : referer;
  if (from.empty()) return true;
  std::string authority = Authority(from);  // "null" (an opaque origin) gives "" and is refused
  return !authority.empty() && authority == Lower(host);
}

}  // namespace serve::auth
