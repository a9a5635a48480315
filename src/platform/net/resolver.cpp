/*
 * Turns host text into an IPv4 address by trying dotted text, then an installed resolver, and
 * getaddrinfo when none is installed.
 */
#include "platform/net/resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <atomic>

namespace net {
namespace {

std::atomic<NameResolver> g_resolver{nullptr};

bool SystemLookup(const std::string& name, in_addr* out) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* res = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
  *out = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
  freeaddrinfo(res);
  return true;
}

}  // namespace

void SetNameResolver(NameResolver resolver) { g_resolver = resolver; }

bool ResolveIPv4(std::string_view text, in_addr* out) {
  std::string name(text);
  // c_str() would end at a zero byte, so a shorter name than the one given would be looked up.
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  if (inet_pton(AF_INET, name.c_str(), out) == 1) return true;
  if (NameResolver r = g_resolver.load()) {
    uint32_t a = 0;
    // An installed resolver has the last word: its refusal does not fall back to the system.
    if (!r(name, &a)) return false;
    out->s_addr = a;
    return true;
  }
  return SystemLookup(name, out);
}

}  // namespace net
