// What the transport says when a camera connection or its answer fails:
// the cause and where, for each way it can go wrong, direct and through the
// proxy. Names are resolved by a stand-in, so no query leaves the machine.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/net/resolver.h"
#include "support/hanging_listener.h"
#include "support/scripted_peer.h"
#include "transport/connect.h"
#include "transport/exchange.h"

namespace transport {
namespace {

using session::Cause;
using testsupport::Script;
using testsupport::ScriptedPeer;

// "cam.test" is 127.0.0.1; every other name is unknown.
bool TestNames(const std::string& name, uint32_t* address) {
  if (name != "cam.test") return false;
  *address = htonl(INADDR_LOOPBACK);
  return true;
}

class TransportFailures : public ::testing::Test {
 protected:
  TransportFailures() { net::SetNameResolver(TestNames); }
  ~TransportFailures() override { net::SetNameResolver(nullptr); }

  static Target At(std::string host, int port) {
    Target t;
    t.host = std::move(host);
    t.port = port;
    t.connect_timeout_s = 1;
    t.timeout_s = 1;
    return t;
  }
  static Target ThroughProxy(std::string proxy, int proxy_port) {
    Target t = At("cam.test", 80);
    t.use_proxy = true;
    t.proxy_server = std::move(proxy);
    t.proxy_port = proxy_port;
    return t;
  }
};

TEST_F(TransportFailures, ConnectNamesTheCauseAndTheEndItTried) {
  const int refused = testsupport::UnusedPort();
  testsupport::HangingListener hanging;
  const std::string refused_at = "127.0.0.1:" + std::to_string(refused);
  struct Case {
    const char* name;
    Target target;
    Cause cause;
    std::string where, detail;
  } cases[] = {
      {"refused", At("127.0.0.1", refused), Cause::kRefused, refused_at, ""},
      {"refused, by name", At("cam.test", refused), Cause::kRefused, "cam.test:" + std::to_string(refused),
       ""},
      {"unresolved", At("nowhere.test", 80), Cause::kUnresolved, "nowhere.test", ""},
      {"timed out", At("127.0.0.1", hanging.port()), Cause::kTimedOut,
       "127.0.0.1:" + std::to_string(hanging.port()), "no connection within 1 s"},
      {"proxy refused", ThroughProxy("127.0.0.1", refused), Cause::kRefused, refused_at, ""},
      {"proxy unresolved", ThroughProxy("proxy.test", 3128), Cause::kUnresolved, "proxy.test", ""},
  };
  for (const Case& c : cases) {
    Answer a = Exchange(c.target, AsBytes("x"), ReadPolicy::Exact(16, 1));
    EXPECT_EQ(a.outcome(), Outcome::kConnectFailed) << c.name;
    EXPECT_EQ(a.failure().cause, c.cause) << c.name;
    EXPECT_EQ(a.failure().where, c.where) << c.name;
    EXPECT_EQ(a.failure().detail, c.detail) << c.name;
  }
}

// A connect called off (the stream was stopped) is no failure of the
// camera: no cause, so nothing is reported or noted for it.
TEST_F(TransportFailures, ACalledOffConnectHasNoCause) {
  testsupport::HangingListener hanging;
  int called_off[2];
  ASSERT_EQ(pipe(called_off), 0);
  ASSERT_EQ(write(called_off[1], "x", 1), 1);
  net::SocketClient link;
  Connected c = Connect(link, At("127.0.0.1", hanging.port()), Route::kDirect, 5, called_off[0]);
  close(called_off[0]);
  close(called_off[1]);
  EXPECT_FALSE(c);
  EXPECT_EQ(c.failure.cause, Cause::kNone);
}

TEST_F(TransportFailures, AnswersThatDoNotComeNameTheirCause) {
  ScriptedPeer peer({Script().Read(1).Close(), Script().Read(1).StayOpen(), Script().Read(1).Send("ok")});
  const Target t = At("cam.test", peer.port());
  const std::string where = "cam.test:" + std::to_string(peer.port());

  Answer closed = Exchange(t, AsBytes("a"), ReadPolicy::UntilQuiet(16, 5, 1));
  EXPECT_EQ(closed.outcome(), Outcome::kNothingReceived);
  EXPECT_EQ(closed.failure().cause, Cause::kClosed);
  EXPECT_EQ(closed.failure().where, where);

  Answer silent = Exchange(t, AsBytes("b"), ReadPolicy::UntilQuiet(16, 5, 1));
  EXPECT_EQ(silent.outcome(), Outcome::kNothingReceived);
  EXPECT_EQ(silent.failure().cause, Cause::kTimedOut);
  EXPECT_EQ(silent.failure().detail, "no answer within 1 s");

  Answer answered = Exchange(t, AsBytes("c"), ReadPolicy::Exact(2, 1));
  ASSERT_TRUE(answered.answered());
  EXPECT_EQ(answered.text(), "ok");
  EXPECT_EQ(answered.failure().cause, Cause::kNone);
}

// The until-complete read stops as soon as the answer can be judged, and a
// peer that trickles bytes holds it no longer than the whole answer's wait.
TEST_F(TransportFailures, UntilCompleteStopsWhenJudgedOrAtItsWait) {
  ScriptedPeer peer({Script().Read(1).Send("3ab").Wait(100).Send("c-extra").StayOpen(),
                     Script().Read(1).Send("9a").StayOpen()});
  const Target t = At("127.0.0.1", peer.port());
  // The first byte says how many follow.
  auto needed = [](std::span<const uint8_t> b) { return b.empty() ? size_t(1) : size_t(1 + (b[0] - '0')); };

  Answer whole = Exchange(t, AsBytes("q"), ReadPolicy::UntilComplete(64, 2000, needed));
  ASSERT_TRUE(whole.answered());
  EXPECT_EQ(whole.text().substr(0, 4), "3abc");

  auto start = std::chrono::steady_clock::now();
  Answer part = Exchange(t, AsBytes("q"), ReadPolicy::UntilComplete(64, 300, needed));
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(part.answered());
  EXPECT_EQ(part.text(), "9a");
  EXPECT_GE(took, std::chrono::milliseconds(250));
  EXPECT_LT(took, std::chrono::milliseconds(2000));
}

}  // namespace
}  // namespace transport
