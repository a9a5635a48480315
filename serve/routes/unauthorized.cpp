/*
 * Tells page visits from API calls and words the refusal for a request that failed its login
 * check. The caller passes the outcome of IsPageNavigation to RefusalFor, where rate limiting and
 * overload are answered before it is looked at. A limited or busy visitor thus gets the plain
 * error even in a browser.
 */
#include "serve/routes/unauthorized.h"

#include "serve/http/responses.h"

namespace serve {

using http::bhttp::field;

bool IsPageNavigation(const http::Request& req, const http::Target& target) {
  if (req.method() != http::Verb::get && req.method() != http::Verb::head) return false;
  // Paths for programs never lead to the login form, even when the Accept header names HTML.
  if (target.path.rfind("/api/", 0) == 0 || target.path == "/metrics") return false;
  return req[field::accept].find("text/html") != std::string_view::npos;
}

http::Response RefusalFor(const auth::AuthResult& result, bool page_navigation, bool had_session_cookie) {
  using auth::Verdict;
  if (result.verdict == Verdict::kLimited) {
    http::Response r = http::Error(http::Status::too_many_requests,
                                   "too many failed logins from this address; try again in " +
                                       std::to_string(result.retry_after.count()) + " s");
    r.set(field::retry_after, std::to_string(result.retry_after.count()));
    return r;
  }
  if (result.verdict == Verdict::kBusy) {
    http::Response r = http::Error(http::Status::service_unavailable, "too many logins at once; try again");
    r.set(field::retry_after, "1");
    return r;
  }
  if (page_navigation) {
    http::Response r{http::Status::see_other, 11};
    r.set(field::location, "/login");
    // Sets the length of the empty body, so the client does not wait for more.
    r.prepare_payload();
    return r;
  }
  const char* text = result.verdict == Verdict::kNoCredentials ? "login required"
                     : had_session_cookie                      ? "the session has ended: log in again"
                                                               : "wrong user name or password";
  http::Response r = http::Error(http::Status::unauthorized, text);
  // A Basic challenge would make a browser open its own password box, so a client that had a
  // session cookie gets none.
  if (!had_session_cookie) r.set(field::www_authenticate, "Basic realm=\"tavik\", charset=\"UTF-8\"");
  return r;
}

}  // namespace serve
