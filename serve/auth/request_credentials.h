// The credentials a request carries: the session cookie, or HTTP Basic.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace serve::auth {

inline constexpr std::string_view kSessionCookie = "tavik_session";

// The value of cookie `name` in a Cookie header, or null.
std::optional<std::string> CookieValue(std::string_view cookie_header, std::string_view name);

struct BasicCredentials {
  std::string user, password;
};
// "Basic BASE64(user:password)"; null when the header is of another scheme or
// malformed.
std::optional<BasicCredentials> ParseBasic(std::string_view authorization);

// The Set-Cookie value that starts a session, and the one that ends it.
// The cookie has no Max-Age: the browser keeps it while it runs, and the
// server ends the session itself (so the page never loses its cookie
// silently and meets a Basic challenge instead of its login page).
std::string SessionCookie(const std::string& token);
std::string ClearedSessionCookie();

}  // namespace serve::auth
