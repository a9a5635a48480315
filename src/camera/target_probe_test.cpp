#include "camera/target_probe.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "camera/base64.h"
#include "codec/dotted_text.h"
#include "support/scripted_peer.h"

namespace camera {
namespace {

using testsupport::Script;
using testsupport::ScriptedPeer;

const std::string kMac("\x00\x50\xC2\x01\x02\x03", 6);

// A 226-byte device record, letters only but for its MAC (record bytes
// 204-209), so that no digit pair of it can decide a test.
std::string DeviceRecord() {
  std::string r(226, 'R');
  r.replace(204, 6, kMac);
  return r;
}

Script Timing() { return Script().ReadRequest().Send("HTTP/1.0 200 OK\r\n\r\nhome").Close(); }
Script Device(std::string answer) { return Script().ReadRequest().Send(std::move(answer)).Close(); }

class TargetProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    cred.UserName.set("admin");
    cred.Password.set("1234");
  }
  std::string Url(const ScriptedPeer& peer) { return "http://127.0.0.1:" + std::to_string(peer.port()); }

  session::Connection conn;
  session::Credentials cred;
};

TEST_F(TargetProbe, SchemeAndPortWithADeviceRecord) {
  std::string record = DeviceRecord();
  ScriptedPeer peer({Timing(), Device("HTTP/1.0 200 OK\r\nContent-Length: 226\r\n\r\n" + record)});
  std::string text = Url(peer);
  SetRemoteHost(conn, cred, text);

  EXPECT_EQ(conn.TCPMode.load(), 1);
  EXPECT_EQ(conn.RemotePort.load(), peer.port());
  EXPECT_EQ(conn.m_bPortInHost.load(), 1);
  EXPECT_EQ(conn.RemoteHost.get(), text);
  EXPECT_EQ(conn.m_sHostName.get(), "127.0.0.1");
  EXPECT_EQ(conn.m_byHostIP, (std::array<uint8_t, 4>{127, 0, 0, 1}));
  EXPECT_EQ(conn.m_lConnectTimeout.load(), 15);  // a fast timing answer
  EXPECT_EQ(std::string(conn.m_byCurrentDevice.begin() + 18, conn.m_byCurrentDevice.end()), record);
  EXPECT_EQ(std::string(conn.m_byCurrentDevice.begin() + 6, conn.m_byCurrentDevice.begin() + 12), kMac);
  EXPECT_EQ(peer.Received(0), "GET /HOME.htm HTTP/1.0\r\n\r\n");
  EXPECT_EQ(peer.Received(1), "GET /DevInfo.CGI HTTP/1.0\r\nUser-Agent: admin\r\nAuthorization: Basic " +
                                  Base64Encode("admin:1234") + "\r\n\r\n");
  EXPECT_EQ(conn.ErrCode.load(), 0);
}

TEST_F(TargetProbe, OutcomesOfTheDeviceAnswer) {
  struct Case {
    const char* name;
    std::string answer;
    int32_t mode;
    bool port_is_web;  // otherwise RemotePort stays as the text set it: the same number here
    bool record;
  } cases[] = {
      {"404", "HTTP/1.0 404 Not Found\r\n\r\n", 0, true, false},
      {"02 in a header", "HTTP/1.0 200 OK\r\nDate: 2002\r\n\r\n", 0, true, false},
      {"03 in the body", "HTTP/1.0 200 OK\r\n\r\nx03", 0, true, false},
      {"200 without Content-Length", "HTTP/1.0 200 OK\r\n\r\n", 1, true, false},
      {"no 200 with a blank", "HTTP/1.0 201 OK\r\nContent-Length: 226\r\n\r\n" + DeviceRecord(), 1, true, false},
      {"no header end", "HTTP/1.0 200 OK\r\n", 1, true, false},
      {"no header end, TCP code", "0501abc", 0, true, false},
      {"binary garbage", std::string("\x01\xff\x00\x7f", 4), 1, true, false},
      {"200 and Content-Length", "HTTP/1.0 200 OK\r\nContent-Length: 226\r\n\r\n" + DeviceRecord(), 1, true, true},
  };
  for (const auto& c : cases) {
    session::Connection fresh;
    ScriptedPeer peer({Timing(), Device(c.answer)});
    SetRemoteHost(fresh, cred, Url(peer));
    EXPECT_EQ(fresh.TCPMode.load(), c.mode) << c.name;
    EXPECT_EQ(fresh.RemotePort.load(), peer.port()) << c.name;
    bool stored = fresh.m_byCurrentDevice[18] == 'R';
    EXPECT_EQ(stored, c.record) << c.name;
  }
}

TEST_F(TargetProbe, BareAddressUsesWebPort80ThenRemotePort80) {
  std::unique_ptr<ScriptedPeer> peer;
  try {
    peer = std::make_unique<ScriptedPeer>(
        std::vector<Script>{Timing(), Device("HTTP/1.0 200 OK\r\nContent-Length: 226\r\n\r\n" + DeviceRecord())},
        "127.0.0.9", 80);
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "cannot listen on port 80";
  }
  SetRemoteHost(conn, cred, "127.0.0.9");
  EXPECT_EQ(conn.TCPMode.load(), 1);
  EXPECT_EQ(conn.RemotePort.load(), 80);
  EXPECT_EQ(conn.m_bPortInHost.load(), 0);
  EXPECT_EQ(conn.m_byCurrentDevice[18], 'R');
}

// With a bare address the probe asks web port 80 while RemotePort starts at
// 8481, so each outcome shows which port it leaves: the web port only for
// an HTTP answer with a header end that no TCP-mode code settles.
TEST_F(TargetProbe, BareAddressOutcomesLeaveTheirPort) {
  struct Case {
    const char* name;
    std::string answer;
    int32_t mode;
    int32_t port;
    bool record;
  } cases[] = {
      {"404", "HTTP/1.0 404 Not Found\r\n\r\n", 0, 8481, false},
      {"05 in a header", "HTTP/1.0 200 OK\r\nX: 05\r\n\r\n", 0, 8481, false},
      {"no header end", "HTTP/1.0 200 OK\r\n", 1, 8481, false},
      {"no 200 with a blank", "HTTP/1.0 201 OK\r\nContent-Length: 226\r\n\r\n" + DeviceRecord(), 1, 80, false},
      {"200 without Content-Length", "HTTP/1.0 200 OK\r\n\r\n", 1, 80, false},
      {"200 and Content-Length", "HTTP/1.0 200 OK\r\nContent-Length: 226\r\n\r\n" + DeviceRecord(), 1, 80, true},
  };
  for (const auto& c : cases) {
    std::unique_ptr<ScriptedPeer> peer;
    try {
      peer = std::make_unique<ScriptedPeer>(std::vector<Script>{Timing(), Device(c.answer)}, "127.0.0.10", 80);
    } catch (const std::runtime_error&) {
      GTEST_SKIP() << "cannot listen on port 80";
    }
    session::Connection fresh;
    SetRemoteHost(fresh, cred, "127.0.0.10");
    EXPECT_EQ(fresh.TCPMode.load(), c.mode) << c.name;
    EXPECT_EQ(fresh.RemotePort.load(), c.port) << c.name;
    EXPECT_EQ(fresh.m_byCurrentDevice[18] == 'R', c.record) << c.name;
  }
}

// A TCP-mode camera greets each connection at once and refuses the HTTP
// request that follows ("0400" holds none of the codes): the greeting is
// what settles TCP mode, whether it came before the request or after it.
TEST_F(TargetProbe, TheGreetingOfATcpModeCameraSettlesTcpMode) {
  const std::string greeting = "0301" + std::string(80, 'C') + std::string(46, '\0');
  const Script greets = Script().Send(greeting).ReadRequest().Send("0400").Close();
  ScriptedPeer peer({greets, greets});
  SetRemoteHost(conn, cred, "127.0.0.1:" + std::to_string(peer.port()));
  EXPECT_EQ(conn.TCPMode.load(), 0);
  EXPECT_EQ(peer.Received(1).substr(0, 4), "GET ");
}

TEST_F(TargetProbe, NothingListeningGivesTcpModeAndKeepsTheTimeout) {
  uint16_t port = testsupport::UnusedPort();
  SetRemoteHost(conn, cred, "127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(conn.TCPMode.load(), 0);
  EXPECT_EQ(conn.m_lConnectTimeout.load(), 5);
  EXPECT_EQ(conn.RemotePort.load(), port);
  EXPECT_EQ(conn.m_bPortInHost.load(), 1);

  // A later text without a port: port 8481 for the camera, 80 to probe, and
  // the port flag stays set.
  SetRemoteHost(conn, cred, "127.0.0.1");
  EXPECT_EQ(conn.m_bPortInHost.load(), 1);
  EXPECT_EQ(conn.RemotePort.load(), 8481);
}

// A camera that answers the timing request and then stops listening: the
// device request finds no one (step 9). TCP mode, the port from the text,
// and the connect time-out measured by the timing request.
TEST_F(TargetProbe, NoSecondConnectionGivesTcpModeWithTheMeasuredTimeout) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
  const uint16_t port = ntohs(a.sin_port);
  std::thread camera([listener] {
    int c = ::accept(listener, nullptr, nullptr);
    ::close(listener);  // no second connection
    if (c < 0) return;
    char buf[256];
    (void)::recv(c, buf, sizeof buf, 0);
    const char answer[] = "HTTP/1.0 200 OK\r\n\r\nhome";
    (void)::send(c, answer, sizeof answer - 1, MSG_NOSIGNAL);
    ::close(c);
  });
  conn.ProxyFlag = 0;
  SetRemoteHost(conn, cred, "127.0.0.1:" + std::to_string(port));
  camera.join();
  EXPECT_EQ(conn.TCPMode.load(), 0);
  EXPECT_EQ(conn.RemotePort.load(), port);
  EXPECT_EQ(conn.m_lConnectTimeout.load(), 15);
  EXPECT_EQ(conn.ProxyFlag.load(), 0);
}

TEST_F(TargetProbe, ConnectTimeoutFromASlowTimingAnswer) {
  EXPECT_EQ(ConnectTimeoutFor(200), 15);
  EXPECT_EQ(ConnectTimeoutFor(2000), 21);
  ScriptedPeer peer({Script().ReadRequest().Wait(2000).Send("HTTP/1.0 200 OK\r\n\r\n").Close(),
                     Device("HTTP/1.0 200 OK\r\n\r\n")});
  SetRemoteHost(conn, cred, Url(peer));
  EXPECT_EQ(conn.m_lConnectTimeout.load(), 21);
  EXPECT_EQ(conn.TCPMode.load(), 1);
}

TEST_F(TargetProbe, UnreachableSystemProxyIsDroppedAndTheCameraReachedDirectly) {
  std::string proxy = "http://127.0.0.1:" + std::to_string(testsupport::UnusedPort()) + "/";
  setenv("http_proxy", proxy.c_str(), 1);
  ScriptedPeer peer({Timing(), Device("HTTP/1.0 200 OK\r\n\r\n")});
  SetRemoteHost(conn, cred, Url(peer));
  EXPECT_EQ(conn.ProxyFlag.load(), 0);
  EXPECT_EQ(conn.ProxyServer.get(), "127.0.0.1");
  EXPECT_EQ(conn.TCPMode.load(), 1);
  EXPECT_EQ(peer.Received(0), "GET /HOME.htm HTTP/1.0\r\n\r\n");
}

// A system proxy text without ":" keeps ProxyServer and ProxyPort. The
// RemoteWeb put then leaves ProxyFlag 1 untested; the RemoteHost put tests
// the kept server and gives it up when nothing answers there.
TEST_F(TargetProbe, SystemProxyWithoutPort) {
  setenv("http_proxy", "http://proxyhost/", 1);
  const uint16_t nothing = testsupport::UnusedPort();
  conn.ProxyServer.set("127.0.0.1");
  conn.ProxyPort = nothing;
  conn.TCPMode = 1;
  SetRemoteWeb(conn, cred, 0);
  EXPECT_EQ(conn.ProxyFlag.load(), 1);
  EXPECT_EQ(conn.ProxyServer.get(), "127.0.0.1");
  EXPECT_EQ(conn.ProxyPort.load(), nothing);

  session::Connection other;
  other.ProxyServer.set("127.0.0.1");
  other.ProxyPort = nothing;
  ScriptedPeer peer({Timing(), Device("HTTP/1.0 200 OK\r\n\r\n")});
  SetRemoteHost(other, cred, Url(peer));
  EXPECT_EQ(other.ProxyFlag.load(), 0);
  EXPECT_EQ(other.TCPMode.load(), 1);
}

// A proxy the host chose (ProxyFlag 1) that does not answer at the probe:
// the probe gives it up at once, so even the timing request goes to the
// camera in the direct form.
TEST_F(TargetProbe, HostChosenProxyThatIsGoneIsGivenUp) {
  conn.ProxyFlag = 1;
  conn.ProxyServer.set("127.0.0.1");
  conn.ProxyPort = testsupport::UnusedPort();
  ScriptedPeer peer({Timing(), Device("HTTP/1.0 200 OK\r\n\r\n")});
  SetRemoteHost(conn, cred, Url(peer));
  EXPECT_EQ(conn.ProxyFlag.load(), 0);
  EXPECT_EQ(conn.TCPMode.load(), 1);
  EXPECT_EQ(peer.Received(0), "GET /HOME.htm HTTP/1.0\r\n\r\n");
  EXPECT_EQ(peer.Received(1).rfind("GET /DevInfo.CGI HTTP/1.0\r\n", 0), 0u);
}

TEST_F(TargetProbe, WebPortProbe) {
  conn.m_sHostName.set("127.0.0.1");
  conn.TCPMode = 1;
  SetRemoteWeb(conn, cred, 0);
  EXPECT_EQ(conn.RemoteWeb.load(), 0);
  EXPECT_EQ(conn.RemotePort.load(), 8481);

  ScriptedPeer peer({Timing(), Device("HTTP/1.0 201 OK\r\nContent-Length: 226\r\n\r\n" + DeviceRecord())});
  SetRemoteWeb(conn, cred, peer.port());
  EXPECT_EQ(conn.RemoteWeb.load(), peer.port());
  EXPECT_EQ(conn.RemotePort.load(), peer.port());
  EXPECT_EQ(conn.TCPMode.load(), 1);
  EXPECT_EQ(conn.m_byCurrentDevice[18], 'R');  // no " 200" test on this path
}

TEST_F(TargetProbe, ProbeCameraInHttpMode) {
  struct Case {
    const char* name;
    std::string answer;
    int32_t pval;
    int32_t err;
    bool record;
  } cases[] = {
      {"404", "HTTP/1.0 404 Not Found\r\n\r\n", 0, 7, false},
      {"200 with record", "HTTP/1.0 200 OK\r\nContent-Length: 226\r\n\r\n" + DeviceRecord(), -1, 7, true},
      {"200 without length", "HTTP/1.0 200 OK\r\n\r\n", -1, 7, false},
      {"neither", "HTTP/1.0 500 Oops\r\n\r\n", 0, 7, false},
      {"no header end", "HTTP/1.0 200 OK\r\n", 0, 15, false},
  };
  for (const auto& c : cases) {
    session::Connection fresh;
    fresh.TCPMode = 1;
    fresh.ErrCode = 7;
    fresh.Timeout = 1;
    fresh.m_sHostName.set("127.0.0.1");
    ScriptedPeer peer({Device(c.answer)});
    fresh.RemotePort = peer.port();
    EXPECT_EQ(ProbeCamera(fresh, cred), c.pval) << c.name;
    EXPECT_EQ(fresh.ErrCode.load(), c.err) << c.name;
    EXPECT_EQ(fresh.m_byCurrentDevice[18] == 'R', c.record) << c.name;
    EXPECT_EQ(fresh.TCPMode.load(), 1) << c.name;
  }
  session::Connection refused;
  refused.TCPMode = 1;
  refused.m_lConnectTimeout = 1;
  refused.m_sHostName.set("127.0.0.1");
  refused.RemotePort = testsupport::UnusedPort();
  EXPECT_EQ(ProbeCamera(refused, cred), 0);
  EXPECT_EQ(refused.ErrCode.load(), 12);

  session::Connection unsettled;  // TCPMode 99 and nobody settles it
  EXPECT_EQ(ProbeCamera(unsettled, cred), 0);
  EXPECT_EQ(unsettled.ErrCode.load(), 12);
}

TEST(DottedText, Parses) {
  struct Case {
    const char* text;
    size_t n;
    std::array<uint8_t, 4> out;
  } cases[] = {
      {"192.168.0.20", 4, {192, 168, 0, 20}},
      {" 10. 2.300.4x", 4, {10, 2, 300 & 0xFF, 4}},
      {"1.2", 4, {1, 2, 9, 9}},  // missing parts leave their bytes
      {"", 4, {0, 9, 9, 9}},     // empty: byte 0 only
      {"7.8.9.10", 2, {7, 8, 9, 9}},
  };
  for (const auto& c : cases) {
    std::array<uint8_t, 4> out{9, 9, 9, 9};
    ParseDottedText(c.text, out.data(), c.n);
    EXPECT_EQ(out, c.out) << c.text;
  }
}

}  // namespace
}  // namespace camera
