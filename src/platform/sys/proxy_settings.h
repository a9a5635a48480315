// The proxy settings source. The control was built to read the browser's proxy
// settings (an enable flag and a "host:port" text); here the http_proxy
// convention of the environment stands in: "http_proxy" (or "HTTP_PROXY"),
// e.g. "http://proxy.example:3128/". A set, non-empty variable means enabled.
#pragma once
#include <string>

namespace sys {

struct ProxySettings {
  int enable = 0;          // 1 when a proxy is configured
  std::string server;      // "host:port" (scheme, user info and path removed), at most 79 characters
};

ProxySettings ReadProxySettings();

}  // namespace sys
