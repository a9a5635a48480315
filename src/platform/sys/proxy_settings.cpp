/*
 * Reduces the environment's proxy variable to a bare host and port, leaving the result disabled
 * when nothing remains.
 */
#include "platform/sys/proxy_settings.h"

#include <cstdlib>

namespace sys {

ProxySettings ReadProxySettings() {
  ProxySettings s;
  const char* v = std::getenv("http_proxy");
  if (!v || !*v) v = std::getenv("HTTP_PROXY");
  if (!v || !*v) return s;
  std::string text(v);
  // The scheme goes first, because the search for '/' would otherwise stop at its slashes and cut
  // off the host.
  if (auto p = text.find("://"); p != std::string::npos) text.erase(0, p + 3);
  if (auto p = text.find('/'); p != std::string::npos) text.erase(p);
  if (auto p = text.rfind('@'); p != std::string::npos) text.erase(0, p + 1);
  if (text.size() > 79) text.resize(79);
  if (text.empty()) return s;
  s.enable = 1;
  s.server = text;
  return s;
}

}  // namespace sys
