// The HTTP surface without cameras: who gets in, what is refused, limits.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <thread>

#include "serve/tests/host_fixture.h"

namespace servetest {
namespace {

// Each test gets a host of its own, so sessions and counted login failures from one test do not
// reach the next.
class HttpTest : public ::testing::Test {
 protected:
  HostFixture host_;
};

// Sends each request twice, without credentials and with an unknown session cookie. All 32 must
// answer 401 and not 429, so neither kind may count towards the limit on failed logins.
TEST_F(HttpTest, EveryEndpointButHealthNeedsALoginAndInvitesBasic) {
  Reply health = Fetch(host_.port(), "GET", "/healthz");
  EXPECT_EQ(health.status, 200);
  // The configuration has no cameras, so cam1 does not exist, and neither does the last path. Both
  // must still answer 401: a client without a login does not learn what exists.
  struct {
    const char* method;
    const char* target;
  } endpoints[] = {
      {"GET", "/"},
      {"GET", "/index.html"},
      {"GET", "/js/app.js"},
      {"GET", "/api/me"},
      {"GET", "/api/cameras"},
      {"GET", "/api/cameras/cam1"},
      {"GET", "/api/cameras/cam1/frame.jpeg"},
      {"GET", "/api/cameras/cam1/frame.jpeg?raw=1"},
      {"GET", "/api/cameras/cam1/stream.mjpeg"},
      {"GET", "/api/cameras/cam1/members/RotateAngle"},
      {"PUT", "/api/cameras/cam1/members/RotateAngle"},
      {"POST", "/api/cameras/cam1/members/GetRealTimeData"},
      {"GET", "/api/events"},
      {"GET", "/metrics"},
      {"POST", "/api/logout"},
      {"GET", "/no/such/thing"},
  };
  for (auto& e : endpoints) {
    Reply r = Fetch(host_.port(), e.method, e.target);
    EXPECT_EQ(r.status, 401) << e.method << " " << e.target;
    EXPECT_EQ(r.header("www-authenticate"), "Basic realm=\"tavik\", charset=\"UTF-8\"") << e.target;
    EXPECT_EQ(r.header("content-type"), "application/json") << e.target;
    // A cookie whose session is unknown gets no Basic invitation: the page logs in again.
    Reply stale = Fetch(host_.port(), e.method, e.target, {{"Cookie", "tavik_session=forged"}});
    EXPECT_EQ(stale.status, 401) << e.target;
    EXPECT_EQ(stale.header("www-authenticate"), "") << e.target;
  }
}

// The Accept header decides here: a client that takes HTML is redirected from the page to the
// form, where the test above expects a plain 401. The form and its style sheet must load without a
// login.
TEST_F(HttpTest, BrowsersOpeningThePageAreSentToTheLoginForm) {
  Reply r = Fetch(host_.port(), "GET", "/", {{"Accept", "text/html,application/xhtml+xml"}});
  EXPECT_EQ(r.status, 303);
  EXPECT_EQ(r.header("location"), "/login");
  Reply login = Fetch(host_.port(), "GET", "/login", {{"Accept", "text/html"}});
  EXPECT_EQ(login.status, 200);
  EXPECT_NE(login.body.find("<form method=\"post\" action=\"/api/login\">"), std::string::npos);
  EXPECT_NE(login.header("content-security-policy").find("default-src 'self'"), std::string::npos);
  EXPECT_EQ(Fetch(host_.port(), "GET", "/style.css").status, 200);  // the form's own look
  // An API address still answers 401, whatever the client accepts.
  EXPECT_EQ(Fetch(host_.port(), "GET", "/api/me", {{"Accept", "text/html"}}).status, 401);
}

// Follows one form session from a refused login through a good one to logout. The form answers
// with redirects in both cases, so the Location header tells them apart.
TEST_F(HttpTest, FormLoginSetsAStrictHttpOnlyCookieAndTellsWhyItFailed) {
  const std::vector<std::pair<std::string, std::string>> form = {
      {"Content-Type", "application/x-www-form-urlencoded"}};
  Reply bad = Fetch(host_.port(), "POST", "/api/login", form, "user=admin&password=nope");
  EXPECT_EQ(bad.status, 303);
  // The redirect carries a short code; the login page turns it into the sentence checked below.
  EXPECT_EQ(bad.header("location"), "/login?error=refused");
  EXPECT_EQ(bad.header("set-cookie"), "");
  Reply page = Fetch(host_.port(), "GET", "/login?error=refused");
  EXPECT_NE(page.body.find("Wrong user name or password."), std::string::npos);
  // The code decodes to a script tag, which must not appear as such in the page.
  Reply odd = Fetch(host_.port(), "GET", "/login?error=%3Cscript%3E");
  EXPECT_EQ(odd.body.find("<script>"), std::string::npos);

  Reply good =
      Fetch(host_.port(), "POST", "/api/login", form, std::string("user=admin&password=") + kWebPassword);
  EXPECT_EQ(good.status, 303);
  EXPECT_EQ(good.header("location"), "/");
  std::string set = good.header("set-cookie");
  EXPECT_NE(set.find("HttpOnly"), std::string::npos) << set;
  EXPECT_NE(set.find("SameSite=Strict"), std::string::npos) << set;
  // Only the name and value go back to the server, as a browser would send them.
  std::string cookie = set.substr(0, set.find(';'));
  Reply me = host_.Get("/api/me", cookie);
  EXPECT_EQ(me.status, 200);
  EXPECT_EQ(me.body, "{\"user\":\"admin\"}");
  EXPECT_EQ(host_.Get("/", cookie).status, 200);

  // Max-Age=0 makes a browser drop the cookie. Sending the old cookie once more then shows that
  // the session has ended on the server too.
  Reply out = Fetch(host_.port(), "POST", "/api/logout", {{"Cookie", cookie}});
  EXPECT_EQ(out.status, 200);
  EXPECT_NE(out.header("set-cookie").find("Max-Age=0"), std::string::npos);
  EXPECT_EQ(host_.Get("/api/me", cookie).status, 401);
}

// Unlike the unknown cookie, a wrong Basic password is answered with a new invitation, so the
// client can ask its user again.
TEST_F(HttpTest, BasicCredentialsWorkAndWrongOnesAreRefused) {
  Reply ok = Fetch(host_.port(), "GET", "/api/me", {{"Authorization", BasicAuth(kWebUser, kWebPassword)}});
  EXPECT_EQ(ok.status, 200);
  Reply bad = Fetch(host_.port(), "GET", "/api/me", {{"Authorization", BasicAuth(kWebUser, "wrong")}});
  EXPECT_EQ(bad.status, 401);
  EXPECT_NE(bad.header("www-authenticate"), "");
  EXPECT_EQ(bad.body, "{\"error\":\"wrong user name or password\"}");
}

TEST_F(HttpTest, RepeatedFailuresFromOneAddressAreLimited) {
  // Five wrong passwords are each answered 401; the sixth request is the first to be limited.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(Fetch(host_.port(), "GET", "/api/me", {{"Authorization", BasicAuth(kWebUser, "guess")}}).status,
              401);
  // The right password is refused as well: once the address is limited, good credentials do not
  // lift it.
  Reply r = Fetch(host_.port(), "GET", "/api/me", {{"Authorization", BasicAuth(kWebUser, kWebPassword)}});
  EXPECT_EQ(r.status, 429);
  EXPECT_NE(r.header("retry-after"), "");
  // The five failures came through Basic, yet the form is limited too, so both ways in share one
  // count. The form reports it by redirect instead of 429.
  Reply form =
      Fetch(host_.port(), "POST", "/api/login", {{"Content-Type", "application/x-www-form-urlencoded"}},
            std::string("user=admin&password=") + kWebPassword);
  EXPECT_EQ(form.header("location"), "/login?error=limited");
}

TEST_F(HttpTest, CrossSiteStateChangesAreRefusedEvenWithAValidSession) {
  std::string cookie = host_.LoginCookie();
  // An origin includes the port, so the host's own has to be built from the port it was given.
  std::string self = "http://127.0.0.1:" + std::to_string(host_.port());
  // Origin and Referer are each tried with a foreign and an own value. The "null" origin, which
  // browsers send when they withhold the real one, counts as foreign.
  struct {
    const char* header;
    std::string value;
    int status;
  } cases[] = {
      {"Origin", "http://evil.example", 403},       {"Origin", "null", 403},
      {"Referer", "http://evil.example/page", 403}, {"Origin", self, 200},
      {"Referer", self + "/#/camera/x", 200},
  };
  for (auto& c : cases) {
    Reply r = Fetch(host_.port(), "POST", "/api/logout", {{"Cookie", cookie}, {c.header, c.value}});
    EXPECT_EQ(r.status, c.status) << c.header << ": " << c.value;
    // An accepted logout ended the session, so the next case needs a new cookie. The refused ones
    // must leave it alive: the first three cases share one cookie, and the fourth still logs out
    // with it.
    if (c.status == 200) cookie = host_.LoginCookie();
  }
  // The login form too: no logging in from another site's page.
  Reply r = Fetch(host_.port(), "POST", "/api/login",
                  {{"Origin", "http://evil.example"}, {"Content-Type", "application/x-www-form-urlencoded"}},
                  std::string("user=admin&password=") + kWebPassword);
  // The name and password are right, so the refusal comes from the Origin header alone.
  EXPECT_EQ(r.status, 403);
}

// Sends broken input at several levels, from bytes that are not HTTP to a wrong method on a real
// path, and ends with a normal request on the same session to show that the server still works.
TEST_F(HttpTest, BadRequestsGetClearAnswersAndTheServerGoesOn) {
  std::string cookie = host_.LoginCookie();
  // Written as raw bytes because Fetch only builds well-formed requests. The bad target and the
  // dot-dot path carry a valid cookie, so that a 401 cannot take the place of the 400 under test.
  struct {
    const char* what;
    std::string bytes;
    const char* status_line;
  } cases[] = {
      {"huge header", "GET /api/me HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(10000, 'a') + "\r\n\r\n",
       "HTTP/1.1 431"},
      {"huge body",
       "POST /api/login HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n" + std::string(100000, 'a'),
       "HTTP/1.1 413"},
      {"not HTTP", "HELLO\r\n\r\n", "HTTP/1.1 400"},
      {"bad target", "GET nothing HTTP/1.1\r\nHost: x\r\nCookie: " + cookie + "\r\n\r\n", "HTTP/1.1 400"},
      {"dot-dot", "GET /js/../index.html HTTP/1.1\r\nHost: x\r\nCookie: " + cookie + "\r\n\r\n",
       "HTTP/1.1 400"},
  };
  for (auto& c : cases) {
    std::string got = RawExchange(host_.port(), c.bytes);
    // Twelve characters cover the version, a space and the three-digit status, as in "HTTP/1.1
    // 431".
    EXPECT_EQ(got.substr(0, 12), c.status_line) << c.what << ": " << got.substr(0, 200);
  }
  // The JSON breaks off after the colon. The answer must be an error in JSON, not a failed login.
  Reply bad_json =
      Fetch(host_.port(), "POST", "/api/login", {{"Content-Type", "application/json"}}, "{\"user\": ");
  EXPECT_EQ(bad_json.status, 400);
  EXPECT_NE(bad_json.body.find("\"error\""), std::string::npos);
  EXPECT_EQ(host_.Get("/no/such/thing", cookie).status, 404);
  // The path exists but does not take DELETE, so the answer is 405 and names the allowed method,
  // where the unknown path above gives 404.
  Reply wrong_method = Fetch(host_.port(), "DELETE", "/api/me", {{"Cookie", cookie}});
  EXPECT_EQ(wrong_method.status, 405);
  EXPECT_EQ(wrong_method.header("allow"), "GET");
  EXPECT_EQ(host_.Get("/api/me", cookie).status, 200);
}

TEST_F(HttpTest, AnAddressChangeIsCheckedBeforeAnythingIsSent) {
  // Only refusals here: a well-formed change would be sent as a broadcast.
  std::string cookie = host_.LoginCookie();
  // In order: no body, JSON that is not an object, an object without mac, and a mac that is a
  // number instead of a string.
  for (const char* body : {"", "[1]", R"({"address": "10.0.0.9", "subnet_mask": "255.0.0.0"})",
                           R"({"mac": 5, "address": "10.0.0.9", "subnet_mask": "255.0.0.0"})"}) {
    Reply r = Fetch(host_.port(), "POST", "/api/discovery/set-address",
                    {{"Cookie", cookie}, {"Content-Type", "application/json"}}, body);
    EXPECT_EQ(r.status, 400) << body << ": " << r.body;
  }
}

// Connections waiting for a slow password check when the host stops: they
// end with the host, and nothing of theirs outlives the HTTP threads'
// io_context (the sanitizer builds see a connection freed late or on the
// wrong thread).
TEST(HttpShutdown, TheHostStopsCleanlyWhileLoginsAreBeingChecked) {
  namespace asio = serve::http::asio;
  // Held by pointer and not through HttpTest, because the host has to be destroyed in the middle
  // of the test.
  auto host = std::make_unique<HostFixture>();
  asio::io_context io;
  std::vector<std::unique_ptr<serve::http::tcp::socket>> clients;
  const std::string request =
      "GET /api/me HTTP/1.1\r\nHost: x\r\nAuthorization: " + BasicAuth(kWebUser, "guess") + "\r\n\r\n";
  for (int i = 0; i < 4; ++i) {  // fewer than the failures that limit an address
    clients.push_back(std::make_unique<serve::http::tcp::socket>(io));
    clients.back()->connect({asio::ip::make_address("127.0.0.1"), host->port()});
    asio::write(*clients.back(), asio::buffer(request));
  }
  // What a client reads up to the end of a response head, and whether the
  // server closed the connection; for at most 5 s.
  auto read_head = [](serve::http::tcp::socket& s) {
    std::string got;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd p{s.native_handle(), POLLIN, 0};
      // Waits at most 50 ms at a time, so the five-second limit is checked even when nothing
      // arrives.
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      ssize_t n = ::recv(s.native_handle(), buf, sizeof buf, 0);
      // End of stream and a reset both count as closed; what came before is returned with it.
      if (n <= 0) return std::make_pair(got, true);
      got.append(buf, size_t(n));
    }
    return std::make_pair(got, false);
  };
  // One answer, so the other checks are under way or waiting when the host stops.
  EXPECT_EQ(read_head(*clients[0]).first.substr(0, 12), "HTTP/1.1 401");
  host.reset();
  // Starts at 1 because the answer of client 0 has already been read.
  for (size_t i = 1; i < clients.size(); ++i) {
    auto [got, closed] = read_head(*clients[i]);
    // Answered before the stop, or closed by it; never left hanging.
    EXPECT_TRUE(got.rfind("HTTP/1.1 401", 0) == 0 || closed) << i << ": " << got;
  }
}

// Fills the host's eight places with silent connections, probes until one is refused, then frees
// the places and probes until one is served.
TEST(HttpLimits, ConnectionsBeyondTheCapAreAnswered503) {
  serve::Config c = TestConfig();
  c.server.max_connections = 8;
  HostFixture host(c);
  std::vector<std::unique_ptr<serve::http::tcp::socket>> held;
  serve::http::asio::io_context io;
  // These connections send nothing; being open is enough to take up a place.
  for (int i = 0; i < 8; ++i) {
    held.push_back(std::make_unique<serve::http::tcp::socket>(io));
    held.back()->connect({serve::http::asio::ip::make_address("127.0.0.1"), host.port()});
  }
  // Wait until the server has taken all eight.
  for (int i = 0; i < 100; ++i) {
    // The probe is the ninth connection. If it gets in before the eight are counted, it is
    // answered 200 and may stay open, so a short time-out ends the read and the loop tries again.
    std::string got =
        RawExchange(host.port(), "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n", std::chrono::milliseconds(500));
    if (got.rfind("HTTP/1.1 503", 0) == 0) {
      // Destroying the sockets closes the connections, which frees their places.
      held.clear();
      EXPECT_NE(got.find("\r\n\r\n{\"error\": \"too many connections\"}\n"), std::string::npos) << got;
      // Freed places are taken again (once the server has seen them close).
      for (int k = 0; k < 100; ++k) {
        // "Connection: close" lets RawExchange return as soon as the answer is sent, instead of
        // waiting out its five seconds.
        if (RawExchange(host.port(), "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                .rfind("HTTP/1.1 200", 0) == 0)
          return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      FAIL() << "no place after the held connections closed";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FAIL() << "the ninth connection was never refused";
}

}  // namespace
}  // namespace servetest
