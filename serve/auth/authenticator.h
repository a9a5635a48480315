// Who a request is: a live session cookie, or HTTP Basic credentials checked
// against the web users (slowly, on the verifier's threads, unless the pair
// was checked good a moment ago). Failed checks count against the client's
// address (rate_limiter.h); a limited address is not checked at all.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "serve/auth/rate_limiter.h"
#include "serve/auth/session_store.h"
#include "serve/auth/verifier.h"

namespace serve::auth {

struct AuthRequest {
  std::optional<std::string> session_token;  // the session cookie's value, when sent
  std::string authorization;                 // the Authorization header, or empty
  std::string address;                       // the client's address
};

enum class Verdict {
  kAllowed,
  kNoCredentials,  // nothing to check: the answer invites Basic
  kRefused,        // wrong credentials or a session that has ended
  kLimited,        // too many failures from this address: retry_after
  kBusy,           // too many checks waiting
};

struct AuthResult {
  Verdict verdict = Verdict::kNoCredentials;
  std::string user;
  std::chrono::seconds retry_after{0};
  std::string session_token;  // Login only: the new session
};

class Authenticator {
 public:
  Authenticator(SessionStore& sessions, RateLimiter& limiter, Verifier& verifier)
      : sessions_(sessions), limiter_(limiter), verifier_(verifier) {}

  // Calls done at most once: before returning, or later on `executor` (the
  // caller's, so that what done holds is let go there). Not at all when the
  // host stops during a slow check.
  void Authenticate(const AuthRequest& request, boost::asio::any_io_executor executor,
                    std::function<void(AuthResult)> done);
  // The login form: on success a new session, whose token the result carries.
  void Login(std::string user, std::string password, std::string address,
             boost::asio::any_io_executor executor, std::function<void(AuthResult)> done);
  void Logout(const std::string& token) { sessions_.Remove(token); }

  SessionStore& sessions() { return sessions_; }

 private:
  void CheckPassword(std::string user, std::string password, std::string address, bool start_session,
                     boost::asio::any_io_executor executor, std::function<void(AuthResult)> done);

  SessionStore& sessions_;
  RateLimiter& limiter_;
  Verifier& verifier_;
};

}  // namespace serve::auth
