#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <mutex>
#include <thread>

#include "codec/base64.h"
#include "serve/auth/authenticator.h"
#include "serve/auth/origin.h"
#include "serve/auth/password_hash.h"
#include "serve/auth/request_credentials.h"

namespace serve::auth {
namespace {

using namespace std::chrono_literals;

struct FakeClock {
  std::chrono::steady_clock::time_point now{std::chrono::hours(1000)};
  Clock fn() {
    return [this] { return now; };
  }
};

TEST(ServeAuth, PasswordHashesAreSaltedArgon2idAndVerify) {
  std::string a = HashPassword("correct horse"), b = HashPassword("correct horse");
  EXPECT_EQ(a.rfind("$argon2id$", 0), 0u) << a;
  EXPECT_NE(a, b);
  EXPECT_TRUE(VerifyPassword(a, "correct horse"));
  EXPECT_TRUE(VerifyPassword(b, "correct horse"));
  EXPECT_FALSE(VerifyPassword(a, "correct horsE"));
  EXPECT_FALSE(VerifyPassword("not a hash", "correct horse"));
}

TEST(ServeAuth, SessionsLiveUntilIdleForTheirLifetimeAndEndOnLogout) {
  FakeClock clock;
  SessionStore store(60s, clock.fn());
  std::string t1 = store.Create("alice"), t2 = store.Create("bob");
  EXPECT_NE(t1, t2);
  EXPECT_GE(t1.size(), 43u);
  EXPECT_EQ(store.Find(t1), "alice");
  clock.now += 50s;
  EXPECT_EQ(store.Find(t1), "alice");  // used: its lifetime starts again
  clock.now += 50s;
  EXPECT_EQ(store.Find(t1), "alice");
  EXPECT_EQ(store.Find(t2), std::nullopt);  // idle for 100 s
  store.Remove(t1);
  EXPECT_EQ(store.Find(t1), std::nullopt);
  EXPECT_EQ(store.Find(""), std::nullopt);
  EXPECT_EQ(store.Find(t1.substr(1)), std::nullopt);
}

TEST(ServeAuth, FullSessionTableDropsTheLeastRecentlyUsed) {
  FakeClock clock;
  SessionStore store(3600s, clock.fn());
  std::string first = store.Create("u0"), second = store.Create("u1");
  for (size_t i = 2; i < SessionStore::kMaxSessions; ++i) {
    clock.now += 1ms;
    store.Create("u");
  }
  clock.now += 1ms;
  EXPECT_TRUE(store.Find(first));  // now the most recent
  store.Create("new");
  EXPECT_TRUE(store.Find(first));
  EXPECT_FALSE(store.Find(second));
}

TEST(ServeAuth, RateLimiterBlocksAnAddressAfterRepeatedFailures) {
  FakeClock clock;
  RateLimiter limiter({3, 60s, 16}, clock.fn());
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(limiter.Blocked("10.0.0.1"));
    limiter.Failed("10.0.0.1");
    clock.now += 10s;
  }
  ASSERT_TRUE(limiter.Blocked("10.0.0.1"));
  EXPECT_EQ(*limiter.Blocked("10.0.0.1"), 30s);  // the first failure was 30 s ago
  EXPECT_FALSE(limiter.Blocked("10.0.0.2"));
  clock.now += 31s;
  EXPECT_FALSE(limiter.Blocked("10.0.0.1"));  // the first failure left the window
  limiter.Failed("10.0.0.1");
  EXPECT_TRUE(limiter.Blocked("10.0.0.1"));
  limiter.Succeeded("10.0.0.1");
  EXPECT_FALSE(limiter.Blocked("10.0.0.1"));
}

TEST(ServeAuth, ParsesBasicAndCookies) {
  struct {
    const char* header;
    bool ok;
    const char* user;
    const char* password;
  } basic[] = {
      {"Basic YWRtaW46c2VjcmV0", true, "admin", "secret"},
      {"basic   YWRtaW46c2VjcmV0 ", true, "admin", "secret"},
      {"Basic YTpiOmM=", true, "a", "b:c"},  // the password may hold ':'
      {"Basic Og==", true, "", ""},
      {"Bearer YWRtaW46c2VjcmV0", false, "", ""},
      {"Basic bm9jb2xvbg==", false, "", ""},  // "nocolon"
      {"Basic !!!", false, "", ""},
      {"Basic", false, "", ""},
      {"", false, "", ""},
  };
  for (auto& c : basic) {
    auto r = ParseBasic(c.header);
    ASSERT_EQ(bool(r), c.ok) << c.header;
    if (!r) continue;
    EXPECT_EQ(r->user, c.user) << c.header;
    EXPECT_EQ(r->password, c.password) << c.header;
  }
  EXPECT_EQ(CookieValue("a=1; tavik_session=tok; b=2", "tavik_session"), "tok");
  EXPECT_EQ(CookieValue("tavik_session=\"q\"", "tavik_session"), "q");
  EXPECT_EQ(CookieValue("xtavik_session=tok", "tavik_session"), std::nullopt);
  EXPECT_EQ(CookieValue("", "tavik_session"), std::nullopt);
  std::string set = SessionCookie("tok");
  for (const char* attr : {"tavik_session=tok", "HttpOnly", "SameSite=Strict", "Path=/"})
    EXPECT_NE(set.find(attr), std::string::npos) << attr;
}

TEST(ServeAuth, CrossSiteRequestsAreRefused) {
  struct {
    const char* origin;
    const char* referer;
    const char* host;
    bool ok;
  } cases[] = {
      {"", "", "127.0.0.1:8480", true},  // a program, not a browser
      {"http://127.0.0.1:8480", "", "127.0.0.1:8480", true},
      {"https://CAM.example:8480", "", "cam.example:8480", true},
      {"", "http://127.0.0.1:8480/#/camera/a", "127.0.0.1:8480", true},
      {"http://evil.example", "", "127.0.0.1:8480", false},
      {"http://127.0.0.1:8481", "", "127.0.0.1:8480", false},
      {"null", "", "127.0.0.1:8480", false},
      {"", "http://evil.example/x", "127.0.0.1:8480", false},
      {"http://evil.example", "http://127.0.0.1:8480/", "127.0.0.1:8480", false},  // Origin decides
      {"http://127.0.0.1:8480@evil.example", "", "127.0.0.1:8480", false},
  };
  for (auto& c : cases)
    EXPECT_EQ(SameOriginOrNone(c.origin, c.referer, c.host), c.ok) << c.origin << " | " << c.referer;
}

class AuthenticatorTest : public ::testing::Test {
 protected:
  AuthenticatorTest()
      : sessions_(3600s),
        limiter_({3, 300s, 16}),
        verifier_({{"alice", HashPassword("wonder")}}),
        auth_(sessions_, limiter_, verifier_) {}

  // The answer, which comes back on io_ (run here, as a connection's strand would).
  AuthResult Run(AuthRequest r) {
    std::optional<AuthResult> got;
    auth_.Authenticate(r, io_.get_executor(), [&](AuthResult res) { got = res; });
    Await(got);
    return *got;
  }
  void Await(const std::optional<AuthResult>& got) {
    io_.restart();  // the last guard's end stopped it
    auto guard = boost::asio::make_work_guard(io_);
    while (!got && io_.run_one_for(10s) > 0) {
    }
    EXPECT_TRUE(got) << "no answer";
  }
  static std::string Basic(const std::string& user, const std::string& pw) {
    return "Basic " + codec::Base64Encode(user + ":" + pw);
  }

  boost::asio::io_context io_;
  SessionStore sessions_;
  RateLimiter limiter_;
  Verifier verifier_;
  Authenticator auth_;
};

TEST_F(AuthenticatorTest, DecidesByCookieOrBasic) {
  EXPECT_EQ(Run({std::nullopt, "", "1.1.1.1"}).verdict, Verdict::kNoCredentials);
  EXPECT_EQ(Run({std::string("stale"), "", "1.1.1.1"}).verdict, Verdict::kRefused);
  AuthResult basic = Run({std::nullopt, Basic("alice", "wonder"), "1.1.1.1"});
  EXPECT_EQ(basic.verdict, Verdict::kAllowed);
  EXPECT_EQ(basic.user, "alice");
  // A stale cookie beside good Basic credentials: the credentials decide.
  EXPECT_EQ(Run({std::string("stale"), Basic("alice", "wonder"), "1.1.1.1"}).verdict, Verdict::kAllowed);
  EXPECT_EQ(Run({std::nullopt, Basic("alice", "wrong"), "1.1.1.1"}).verdict, Verdict::kRefused);
  EXPECT_EQ(Run({std::nullopt, Basic("bob", "wonder"), "1.1.1.1"}).verdict, Verdict::kRefused);

  std::optional<AuthResult> got;
  auth_.Login("alice", "wonder", "1.1.1.1", io_.get_executor(), [&](AuthResult r) { got = r; });
  Await(got);
  AuthResult login = *got;
  ASSERT_EQ(login.verdict, Verdict::kAllowed);
  ASSERT_FALSE(login.session_token.empty());
  EXPECT_EQ(Run({login.session_token, "", "2.2.2.2"}).user, "alice");
  auth_.Logout(login.session_token);
  EXPECT_EQ(Run({login.session_token, "", "2.2.2.2"}).verdict, Verdict::kRefused);
}

TEST_F(AuthenticatorTest, RepeatedFailuresLimitTheAddressEvenForTheRightPassword) {
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Run({std::nullopt, Basic("alice", "guess"), "9.9.9.9"}).verdict, Verdict::kRefused);
  AuthResult r = Run({std::nullopt, Basic("alice", "wonder"), "9.9.9.9"});
  EXPECT_EQ(r.verdict, Verdict::kLimited);
  EXPECT_GT(r.retry_after, 0s);
  EXPECT_EQ(Run({std::nullopt, Basic("alice", "wonder"), "8.8.8.8"}).verdict, Verdict::kAllowed);
}

// A check's callback holds the connection that waits for it: it must run,
// and be let go, on the connection's executor, never on a verifier thread,
// and a verifier that stops lets go of the checks still waiting there too.
TEST(ServeVerifier, CallbacksRunAndDieOnTheCallersExecutorAlsoWhenStopped) {
  boost::asio::io_context io;
  auto guard = boost::asio::make_work_guard(io);
  Verifier verifier({{"alice", HashPassword("wonder")}});
  std::mutex mu;
  std::vector<std::thread::id> ran, died;
  auto held = [&] {  // stands in for the connection a callback holds
    return std::shared_ptr<int>(new int(0), [&](int* p) {
      std::lock_guard<std::mutex> lock(mu);
      died.push_back(std::this_thread::get_id());
      delete p;
    });
  };
  constexpr int kChecks = 8;
  for (int i = 0; i < kChecks; ++i) {
    ASSERT_TRUE(
        verifier.Check("alice", i == 0 ? "wonder" : "wrong", io.get_executor(), [&, h = held()](bool) {
          std::lock_guard<std::mutex> lock(mu);
          ran.push_back(std::this_thread::get_id());
        }));
  }
  ASSERT_EQ(io.run_one_for(10s), 1u);  // the first answer
  verifier.Stop();                     // the others, mostly still waiting
  EXPECT_FALSE(verifier.Check("alice", "wonder", io.get_executor(), [](bool) {}));
  guard.reset();
  io.run();
  std::lock_guard<std::mutex> lock(mu);
  EXPECT_GE(ran.size(), 1u);
  EXPECT_LT(ran.size(), size_t(kChecks)) << "the checks still waiting are not made after Stop";
  ASSERT_EQ(died.size(), size_t(kChecks));
  for (std::thread::id id : ran) EXPECT_EQ(id, std::this_thread::get_id());
  for (std::thread::id id : died) EXPECT_EQ(id, std::this_thread::get_id());
}

}  // namespace
}  // namespace serve::auth
