// A Status names its cause: a refused connection, a name that does not
// resolve, a refused login (HTTP 401 and a refused greeting), and a camera
// that never answers, against the simulated camera and scripted peers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <utility>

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

// A snapshot, and a recording waiting for its first picture, stop waiting
// as soon as the camera has refused the login or the connection, long
// before their own time limits.
TEST_F(StatusCause, ASnapshotOrRecordingEndsAtOnceWhenTheCauseIsKnown) {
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

    const std::filesystem::path file = testing::TempDir() + "cause_" + std::to_string(getpid()) + ".avi";
    const auto started = steady_clock::now();
    tavik::Status rec = cam.StartRecording(file, {.wait = seconds(20)});
    EXPECT_LT(steady_clock::now() - started, seconds(5));
    EXPECT_EQ(rec.cause(), c.cause) << rec.message();
    EXPECT_EQ(rec.message(), c.message);
    EXPECT_FALSE(cam.playing());
    std::filesystem::remove(file);
  }
}

// A wrong password on every call that logs in, in both camera kinds (a
// TCP-mode camera's datagram commands carry no login; its real-time
// connection does): the refused login, not a bad answer.
TEST_F(StatusCause, EveryCallNamesTheRefusedLogin) {
  using Call = std::function<tavik::Status(tavik::Camera&)>;
  const std::pair<const char*, Call> http_calls[] = {
      {"Probe", [](tavik::Camera& c) { return c.Probe().status(); }},
      {"ReadRealTime", [](tavik::Camera& c) { return c.ReadRealTime().status(); }},
      {"SetOutput", [](tavik::Camera& c) { return c.SetOutput(1, true); }},
      {"ReadClock", [](tavik::Camera& c) { return c.ReadClock().status(); }},
      {"SetClock", [](tavik::Camera& c) { return c.SetClock(local_days(2024y / 5 / 6)); }},
      {"ReadConfig", [](tavik::Camera& c) { return c.ReadConfig(); }},
      {"Reset", [](tavik::Camera& c) { return c.Reset(); }},
      {"FactoryReset", [](tavik::Camera& c) { return c.FactoryReset(); }},
      {"SetImageConfig", [](tavik::Camera& c) { return c.SetImageConfig({}); }},
  };
  camsim::CameraState::Options challenge;
  challenge.tcp.greeting = camsim::TcpSettings::Greeting::kChallenge;
  struct Case {
    Kind kind;
    std::span<const std::pair<const char*, Call>> calls;  // the TCP mode's: ReadRealTime, SetOutput
  } cases[] = {{Kind::kHttp, http_calls}, {Kind::kTcp, std::span(http_calls).subspan(1, 2)}};
  for (const Case& k : cases) {
    SimCamera sim(k.kind, challenge);
    tavik::Camera cam;
    for (const auto& [name, call] : k.calls) {
      SCOPED_TRACE(std::string(k.kind == Kind::kHttp ? "HTTP " : "TCP ") + name);
      // Opened afresh for each TCP-mode call: a refused challenge answer
      // leaves the real-time connection open, as the automation surface
      // does, and the next call on it may meet the camera's close instead.
      if (!cam.is_open() || k.kind == Kind::kTcp) ASSERT_TRUE(cam.Open(sim.target("wrong")).ok());
      tavik::Status s = call(cam);
      EXPECT_EQ(s.cause(), tavik::Cause::kLoginRefused) << s.message();
      EXPECT_EQ(s.message(), "login refused by the camera (wrong user or password)");
      EXPECT_EQ(s.where(), sim.host());
    }
    if (k.kind == Kind::kHttp) {
      // Beside the cause, the automation surface's code; and a check of a
      // wrong pair is an answer, not a failure.
      EXPECT_EQ(cam.ReadRealTime().status().error_code(), 15);
      EXPECT_EQ(cam.CheckPassword("admin", "wrong").value_or(true), false);
    }
  }

  // The camera goes away: the next call cannot connect.
  SimCamera sim(Kind::kHttp);
  tavik::Camera cam;
  ASSERT_TRUE(cam.Open(sim.target()).ok());
  const std::string where = sim.host();
  sim.http.reset();
  tavik::Status s = cam.ReadRealTime().status();
  EXPECT_EQ(s.cause(), tavik::Cause::kRefused) << s.message();
  EXPECT_EQ(s.message(), "connection refused by " + where);
  EXPECT_EQ(s.error_code(), 12);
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
