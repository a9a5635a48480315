// Every request but the public ones needs a login; state-changing requests
// from another site's page are refused before anything else.
#include "serve/auth/origin.h"
#include "serve/auth/request_credentials.h"
#include "serve/http/responses.h"
#include "serve/log/log.h"
#include "serve/routes/services.h"
#include "serve/routes/unauthorized.h"

namespace serve {
namespace {

using http::Admission;
using http::bhttp::field;

// Verbs not listed here, such as GET, skip the origin check in MakeAccessPolicy, so a route that
// changes something must be registered under one of these four.
bool ChangesState(http::Verb v) {
  return v == http::Verb::post || v == http::Verb::put || v == http::Verb::delete_ || v == http::Verb::patch;
}

Admission Refuse(http::Response r) { return Admission{false, "", std::move(r)}; }

}  // namespace

// The returned policy holds auth by reference, so the authenticator must outlive it. A cross-site
// refusal or a public route calls done at once; otherwise done is called from the callback given
// to Authenticate.
http::AccessPolicy MakeAccessPolicy(auth::Authenticator& auth) {
  return [&auth](const http::Request& req, const http::Target& target, bool public_route,
                 const std::string& remote, http::asio::any_io_executor executor,
                 std::function<void(Admission)> done) {
    // This comes before the public_route test so that the login post, itself a public route, is
    // covered too.
    if (ChangesState(req.method()) &&
        !auth::SameOriginOrNone(req[field::origin], req[field::referer], req[field::host])) {
      log::Warn("http: cross-site " + std::string(req.method_string()) + " " + target.path + " from " +
                remote + " refused");
      return done(Refuse(http::Error(http::Status::forbidden, "cross-site request refused")));
    }
    // A public route is admitted without a user name, even if the request carries a session
    // cookie.
    if (public_route) return done(Admission{true});
    auth::AuthRequest ar;
    ar.session_token = auth::CookieValue(req[field::cookie], auth::kSessionCookie);
    ar.authorization = std::string(req[field::authorization]);
    ar.address = remote;
    // These facts are worked out now because the callback keeps copies and does not touch req or
    // target.
    bool page = IsPageNavigation(req, target);
    bool had_cookie = bool(ar.session_token);
    bool had_basic = !ar.authorization.empty();
    auth.Authenticate(ar, std::move(executor),
                      [done, page, had_cookie, had_basic, remote](auth::AuthResult r) {
                        if (r.verdict == auth::Verdict::kAllowed) return done(Admission{true, r.user});
                        // A refusal without an Authorization header is not logged, so a plain
                        // visit without a login leaves no line.
                        if (had_basic && r.verdict == auth::Verdict::kRefused)
                          log::Info("auth: Basic login refused from " + remote);
                        if (r.verdict == auth::Verdict::kLimited)
                          log::Warn("auth: " + remote + " is limited after failed logins");
                        done(Refuse(RefusalFor(r, page, had_cookie)));
                      });
  };
}

}  // namespace serve
