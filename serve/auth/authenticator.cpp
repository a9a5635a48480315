/*
 * Decides who a request is by trying the cheap proofs first: the session token, then a pair
 * remembered as good, and last the slow password check. Basic credentials and the login form share
 * that last step, which asks the limiter before the verifier and reports the outcome back to the
 * limiter. Only a login opens a session. Answers known at once are given before the call returns;
 * that of a slow check comes later on the executor.
 */
#include "serve/auth/authenticator.h"

#include "serve/auth/request_credentials.h"

namespace serve::auth {

void Authenticator::Authenticate(const AuthRequest& request, boost::asio::any_io_executor executor,
                                 std::function<void(AuthResult)> done) {
  if (request.session_token) {
    if (auto user = sessions_.Find(*request.session_token)) return done(AuthResult{Verdict::kAllowed, *user});
  }
  if (auto basic = ParseBasic(request.authorization)) {
    if (verifier_.Remembered(basic->user, basic->password))
      return done(AuthResult{Verdict::kAllowed, basic->user});
    return CheckPassword(std::move(basic->user), std::move(basic->password), request.address, false,
                         std::move(executor), std::move(done));
  }
  // A cookie whose session has ended is no invitation to Basic: the page logs in again.
  done(AuthResult{request.session_token ? Verdict::kRefused : Verdict::kNoCredentials});
}

void Authenticator::Login(std::string user, std::string password, std::string address,
                          boost::asio::any_io_executor executor, std::function<void(AuthResult)> done) {
  CheckPassword(std::move(user), std::move(password), std::move(address), true, std::move(executor),
                std::move(done));
}

void Authenticator::CheckPassword(std::string user, std::string password, std::string address,
                                  bool start_session, boost::asio::any_io_executor executor,
                                  std::function<void(AuthResult)> done) {
  if (auto wait = limiter_.Blocked(address)) {
    AuthResult r{Verdict::kLimited};
    r.retry_after = *wait;
    return done(r);
  }
  // Holds its own copies of user and done: user is moved into Check below, and done must still be
  // callable here when Check turns the job away.
  auto finish = [this, user, address, start_session, done](bool good) {
    if (!good) {
      limiter_.Failed(address);
      return done(AuthResult{Verdict::kRefused});
    }
    limiter_.Succeeded(address);
    AuthResult r{Verdict::kAllowed, user};
    if (start_session) r.session_token = sessions_.Create(user);
    done(r);
  };
  // A check turned away never runs finish, so it does not count as a failure against the address.
  if (!verifier_.Check(std::move(user), std::move(password), std::move(executor), std::move(finish)))
    done(AuthResult{Verdict::kBusy});
}

}  // namespace serve::auth
