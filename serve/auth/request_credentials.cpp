/*
 * Turns the Cookie and Authorization headers into plain values and builds the Set-Cookie texts. It
 * keeps no state; malformed Basic input gives null rather than an error.
 */
#include "serve/auth/request_credentials.h"

#include <sodium.h>

#include <vector>

#include "serve/auth/password_hash.h"

namespace serve::auth {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool IEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

// Returns the first cookie of that name. Names are compared exactly, and a cookie with an empty
// value gives an empty string, not null.
std::optional<std::string> CookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    size_t semi = header.find(';');
    std::string_view pair = Trim(header.substr(0, semi));
    // Moves on before the tests below, since their continue would otherwise read the same pair for
    // ever.
    header = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
    size_t eq = pair.find('=');
    if (eq == std::string_view::npos || Trim(pair.substr(0, eq)) != name) continue;
    std::string_view v = Trim(pair.substr(eq + 1));
    // The size test keeps a lone quote, which is both front and back, from being taken for a
    // quoted pair.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return std::string(v);
  }
  return std::nullopt;
}

std::optional<BasicCredentials> ParseBasic(std::string_view authorization) {
  authorization = Trim(authorization);
  size_t space = authorization.find(' ');
  if (space == std::string_view::npos || !IEquals(authorization.substr(0, space), "Basic"))
    return std::nullopt;
  std::string_view b64 = Trim(authorization.substr(space + 1));
  // Bounds the decoding work a header can ask for, and leaves the buffer below non-empty.
  if (b64.empty() || b64.size() > 1024) return std::nullopt;
  EnsureSodium();
  std::vector<unsigned char> bin(b64.size());
  size_t len = 0;
  // With no end pointer given, libsodium fails unless the whole text is valid base64, so trailing
  // rubbish is refused.
  if (sodium_base642bin(bin.data(), bin.size(), b64.data(), b64.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  std::string text(reinterpret_cast<char*>(bin.data()), len);
  sodium_memzero(bin.data(), bin.size());
  // Splits at the first colon: "ann:p:q" is user "ann" with password "p:q", so a user name cannot
  // hold a colon.
  size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  return BasicCredentials{text.substr(0, colon), text.substr(colon + 1)};
}

std::string SessionCookie(const std::string& token) {
  return std::string(kSessionCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict";
}

// Has the same name and path as the cookie it replaces, or the browser would keep the old one;
// Max-Age=0 expires it at once.
std::string ClearedSessionCookie() {
  return std::string(kSessionCookie) + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0";
}

}  // namespace serve::auth
