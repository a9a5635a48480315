// Logging in and out. The page's login form posts here as a plain form
// (answered with redirects); API clients may post JSON instead.
#include "serve/auth/request_credentials.h"
#include "serve/http/exchange.h"
#include "serve/http/responses.h"
#include "serve/log/log.h"
#include "serve/routes/services.h"
#include "serve/routes/unauthorized.h"

namespace serve {
namespace {

using http::bhttp::field;

bool IsJson(const http::Request& req) {
  return req[field::content_type].find("application/json") != std::string_view::npos;
}

// Status 303 makes the browser fetch the location with GET, so reloading the page that follows
// does not post the form again. The 11 is HTTP/1.1, and prepare_payload states the empty body's
// length.
http::Response Redirect(const std::string& location) {
  http::Response r{http::Status::see_other, 11};
  r.set(field::location, location);
  r.prepare_payload();
  return r;
}

// The result goes into the login page's error parameter as well as the log, so the words must stay
// fit for a URL. Login calls this only after it has dealt with kAllowed, so the default stands for
// a refusal.
const char* ErrorCode(auth::Verdict v) {
  switch (v) {
    case auth::Verdict::kLimited:
      return "limited";
    case auth::Verdict::kBusy:
      return "busy";
    default:
      return "refused";
  }
}

void Login(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  const http::Request& req = ex->request();
  bool json = IsJson(req);
  std::string user, password;
  if (json) {
    // With exceptions turned off, bad JSON gives a discarded value instead of throwing. The object
    // test must come before value(), which throws on anything but an object; a missing key yields
    // null and fails the string test.
    auto body = nlohmann::json::parse(req.body(), nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.value("user", nlohmann::json()).is_string() ||
        !body.value("password", nlohmann::json()).is_string())
      return ex->Reply(
          http::Error(http::Status::bad_request, "expected {\"user\": TEXT, \"password\": TEXT}"));
    user = body["user"];
    password = body["password"];
  } else {
    auto form = http::ParseForm(req.body());
    if (!form || !form->count("user") || !form->count("password"))
      return ex->Reply(http::Error(http::Status::bad_request, "expected the form fields user and password"));
    user = (*form)["user"];
    password = (*form)["password"];
  }
  // The callback may run after this function has returned, so it takes its own copies of the names
  // and shares ownership of ex.
  std::string remote = ex->remote();
  s.auth.Login(
      user, std::move(password), remote, ex->executor(), [ex, json, user, remote](auth::AuthResult r) {
        if (r.verdict == auth::Verdict::kAllowed) {
          log::Info("auth: " + user + " logged in from " + remote);
          http::Response res = json ? http::Json(http::Status::ok, {{"user", user}}) : Redirect("/");
          // The session token reaches the client only in this cookie; the JSON answer names just
          // the user.
          res.set(field::set_cookie, auth::SessionCookie(r.session_token));
          return ex->Reply(std::move(res));
        }
        log::Info("auth: login as '" + user + "' from " + remote + " refused (" + ErrorCode(r.verdict) + ")");
        // A refused form login is sent back to the login page, for example to
        // /login?error=limited, while a JSON client gets the refusal as an HTTP error.
        if (!json) return ex->Reply(Redirect(std::string("/login?error=") + ErrorCode(r.verdict)));
        ex->Reply(RefusalFor(r, false, false));
      });
}

void Logout(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  // A client without a session cookie has no session to end here, but still gets the clearing
  // cookie and a normal answer.
  if (auto token = auth::CookieValue(ex->request()[field::cookie], auth::kSessionCookie))
    s.auth.Logout(*token);
  bool form =
      ex->request()[field::content_type].find("application/x-www-form-urlencoded") != std::string_view::npos;
  http::Response r = form ? Redirect("/login") : http::Json(http::Status::ok, nlohmann::json::object());
  r.set(field::set_cookie, auth::ClearedSessionCookie());
  ex->Reply(std::move(r));
}

}  // namespace

void AddAuthRoutes(http::Router& router, Services& s) {
  // Login has to be public, since the access policy would otherwise demand a login before one
  // could be made. The handlers keep s by reference, so it must outlive the router.
  router.Add(http::Verb::post, "/api/login", [&s](const auto& ex) { Login(s, ex); }, {.public_route = true});
  router.Add(http::Verb::post, "/api/logout", [&s](const auto& ex) { Logout(s, ex); });
  router.Add(http::Verb::get, "/api/me", [](const auto& ex) {
    ex->Reply(http::Json(http::Status::ok, {{"user", ex->user()}}));
  });
}

void AddHealthRoutes(http::Router& router, Services& s) {
  router.Add(http::Verb::get, "/healthz",
             [](const auto& ex) { ex->Reply(http::MakeResponse(http::Status::ok, "ok\n", "text/plain")); },
             {.public_route = true, .head = true});
}

}  // namespace serve
