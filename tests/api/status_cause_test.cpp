// A Status names its cause: a refused connection, a name that does not
// resolve, a refused login (HTTP 401 and a refused greeting), and a camera
// that never answers, against the simulated camera and scripted peers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "camera_fixture.h"
#include "platform/net/socket_client.h"
#include "support/hanging_listener.h"
#include "support/scripted_peer.h"

namespace {

using apitest::Kind;
using apitest::SimCamera;
using namespace std::chrono;

// No name query may leave the machine: every name resolves to nothing.
bool NoNames(const std::string&, uint32_t*) { return false; }

class StatusCause : public testing::Test {
 protected:
  void SetUp() override {
    unsetenv("http_proxy");  // the cameras are reached directly
    unsetenv("HTTP_PROXY");
    net::SetNameResolver(NoNames);
  }
  void TearDown() override { net::SetNameResolver(nullptr); }
};

TEST_F(StatusCause, OpenNamesWhyNothingAnswers) {
  testsupport::HangingListener hanging;
  const std::string refused = "127.0.0.1:" + std::to_string(testsupport::UnusedPort());
  const std::string silent = "127.0.0.1:" + std::to_string(hanging.port());
  struct Case {
    std::string host;
    tavik::Cause cause;
    std::string message;
  };
  const Case cases[] = {
      {refused, tavik::Cause::kRefused, "connection refused by " + refused},
      {"cam.example.invalid", tavik::Cause::kUnresolved, "cannot resolve cam.example.invalid"},
      {silent, tavik::Cause::kTimedOut, "no connection within 5 s (" + silent + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    tavik::Camera cam;
    tavik::Status s = cam.Open({.host = c.host, .password = "admin"});
    EXPECT_EQ(s.cause(), c.cause) << s.message();
    EXPECT_EQ(s.message(), c.message);
    EXPECT_FALSE(cam.is_open());
  }
}

// A snapshot stops waiting as soon as the camera has refused the login or
// the connection, long before its own time limit.
TEST_F(StatusCause, ASnapshotEndsAtOnceWhenTheCauseIsKnown) {
  camsim::CameraState::Options challenge;
  challenge.tcp.greeting = camsim::TcpSettings::Greeting::kChallenge;
  SimCamera http(Kind::kHttp), tcp(Kind::kTcp, challenge);
  const std::string refused = "127.0.0.1:" + std::to_string(testsupport::UnusedPort());
  struct Case {
    const char* what;
    tavik::Target target;
    tavik::Cause cause;
    std::string message;
  } cases[] = {
      {"HTTP 401", http.target("wrong"), tavik::Cause::kLoginRefused,
       "login refused by the camera (wrong user or password)"},
      {"refused greeting", tcp.target("wrong"), tavik::Cause::kLoginRefused,
       "login refused by the camera (wrong user or password)"},
      {"refused connection",
       {.host = refused, .mode = tavik::Mode::kHttp},
       tavik::Cause::kRefused,
       "connection refused by " + refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tavik::Camera cam;
    ASSERT_TRUE(cam.Open(c.target).ok());
    const auto start = steady_clock::now();
    auto r = cam.Snapshot({.raw = true, .wait = seconds(20)});
    EXPECT_LT(steady_clock::now() - start, seconds(5));
    EXPECT_EQ(r.status().cause(), c.cause) << r.status().message();
    EXPECT_EQ(r.status().message(), c.message);
    EXPECT_EQ(r.status().where(), c.target.host);
  }
}

TEST_F(StatusCause, AnOperationNamesTheRefusedLoginOrTheErrorCode) {
  SimCamera sim(Kind::kHttp);
  tavik::Camera cam;
  ASSERT_TRUE(cam.Open(sim.target("wrong")).ok());
  tavik::Status s = cam.ReadRealTime().status();
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.error_code(), 15);  // the automation surface's code beside the cause
  EXPECT_TRUE(s.cause() == tavik::Cause::kLoginRefused || s.cause() == tavik::Cause::kBadAnswer)
      << s.message();

  // The camera goes away: the next operation cannot connect.
  const std::string where = sim.host();
  sim.http.reset();
  s = cam.ReadRealTime().status();
  EXPECT_EQ(s.error_code(), 12);
  EXPECT_EQ(s.where(), where);
  EXPECT_TRUE(s.cause() == tavik::Cause::kRefused || s.cause() == tavik::Cause::kNetwork) << s.message();
}

// A peer that answers with something else than a picture stream.
TEST_F(StatusCause, AStreamWithoutPicturesIsABadAnswer) {
  testsupport::ScriptedPeer peer({
      testsupport::Script().ReadRequest().Send("HTTP/1.0 503 Service Unavailable\r\n\r\n").Close(),
  });
  tavik::Camera cam;
  ASSERT_TRUE(
      cam.Open({.host = "127.0.0.1:" + std::to_string(peer.port()), .mode = tavik::Mode::kHttp}).ok());
  auto r = cam.Snapshot({.wait = seconds(10)});
  EXPECT_EQ(r.status().cause(), tavik::Cause::kBadAnswer) << r.status().message();
  EXPECT_NE(r.status().message().find("503 Service Unavailable"), std::string::npos) << r.status().message();
}

}  // namespace
