// The camera members of the control: argument conversion, null handling and
// the target setter against a scripted camera.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "control/gif89a3.h"
#include "platform/com/bstr.h"
#include "support/scripted_peer.h"

namespace {

using testsupport::Script;
using testsupport::ScriptedPeer;

// Turns a member's UTF-16 result into UTF-8, so that expectations can compare it with plain
// literals.
std::string Text(const com::Bstr& b) { return com::Utf16ToUtf8(b.view()); }

// Each test gets a fresh control aimed at loopback. The tests then point it at a scripted peer, or
// leave it on a port where nothing listens.
class CameraMembers : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    // No test may reach the built-in default address.
    cam.conn.m_sHostName.set("127.0.0.1");
    // A call that a test has not aimed at a peer is refused here, and the limits of 1 keep a
    // failed attempt short.
    cam.conn.RemotePort = testsupport::UnusedPort();
    cam.conn.m_lConnectTimeout = 1;
    cam.conn.Timeout = 1;
  }
  CGif89a3 cam;
};

// The put makes two connections, each answered by a bare 200 without a body, and still settles on
// mode 1 and the peer's port. The count is read after the null put, so 2 also shows that null
// connected to nothing.
TEST_F(CameraMembers, RemoteHostPutProbesAndTheGetterKeepsTheText) {
  ScriptedPeer peer({
      Script().ReadRequest().Send("HTTP/1.0 200 OK\r\n\r\n").Close(),
      Script().ReadRequest().Send("HTTP/1.0 200 OK\r\n\r\n").Close(),
  });
  // The upper-case scheme would expose a getter that returns a normalized address instead of the
  // text as given.
  std::string url = "HTTP://127.0.0.1:" + std::to_string(peer.port());
  com::Bstr value = com::BstrFromUtf8(url);
  EXPECT_EQ(cam.put_RemoteHost(value.get()), S_OK);
  com::Bstr got;
  EXPECT_EQ(cam.get_RemoteHost(got.out()), S_OK);
  EXPECT_EQ(Text(got), url);
  LONG mode = 0, port = 0;
  cam.get_TCPMode(&mode);
  cam.get_RemotePort(&port);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(port, peer.port());

  EXPECT_EQ(cam.put_RemoteHost(nullptr), S_OK);  // a null text does nothing
  EXPECT_EQ(cam.get_RemoteHost(got.out()), S_OK);
  EXPECT_EQ(Text(got), url);
  EXPECT_EQ(peer.connections(), 2u);
}

TEST_F(CameraMembers, ProxySettingsAndGetters) {
  com::Bstr server = com::BstrFromUtf8("proxy.local");
  cam.put_ProxyServer(server.get());
  cam.put_ProxyServer(nullptr);  // null leaves it
  com::Bstr got;
  cam.get_ProxyServer(got.out());
  EXPECT_EQ(Text(got), "proxy.local");
  // Unlike null, an empty text is stored and clears the server name.
  com::Bstr empty = com::BstrFromUtf8("");
  cam.put_ProxyServer(empty.get());
  cam.get_ProxyServer(got.out());
  EXPECT_EQ(Text(got), "");

  LONG v = 0;
  cam.put_ProxyPort(3128);
  cam.put_ProxyPort(0);  // ignored
  cam.get_ProxyPort(&v);
  EXPECT_EQ(v, 3128);
  cam.put_ProxyFlag(1);
  cam.get_ProxyFlag(&v);
  EXPECT_EQ(v, 1);

  EXPECT_EQ(cam.get_Second(nullptr), E_POINTER);
  EXPECT_EQ(cam.get_TimeString(nullptr), E_POINTER);
  EXPECT_EQ(cam.GetRealTimeData(nullptr), E_POINTER);
  EXPECT_EQ(cam.ProbeCamera(nullptr), E_POINTER);
  EXPECT_EQ(cam.SetEmailImage(1, nullptr), E_POINTER);
  // v still holds 1 from the proxy flag, so a 0 must have been written by the getter.
  cam.get_IsImageConnected(&v);
  EXPECT_EQ(v, 0);
  cam.get_IsRealTimeDataConnected(&v);
  EXPECT_EQ(v, 0);
}

TEST_F(CameraMembers, RealTimeDataAndSwitchThroughTheMembers) {
  ScriptedPeer peer({
      Script().ReadRequest().Send("HTTP/1.0 200 OK\r\n\r\nTrigger1=1&Trigger2=1&ImageUpload=0&ImageEmail=1&CurrentTime=2004-11-05 09:07:03\r\n").Close(),
  });
  // Setting the fields directly bypasses the host setter and its connections, leaving the peer's
  // only script for the query.
  cam.conn.TCPMode = 1;
  cam.conn.RemotePort = peer.port();
  LONG v = 0;
  EXPECT_EQ(cam.GetRealTimeData(&v), S_OK);
  // Success arrives in v as -1, COM's VARIANT_TRUE, separately from the returned S_OK.
  EXPECT_EQ(v, -1);
  cam.get_Day(&v);
  EXPECT_EQ(v, 5);
  cam.get_EmailImage(&v);
  EXPECT_EQ(v, 1);
  com::Bstr t;
  cam.get_TimeString(t.out());
  EXPECT_EQ(Text(t), "2004/11/05 09:07:03");

  // Nothing listens any more: the switch changes nothing and still returns
  // S_OK in HTTP mode; in TCP mode a failed output switch is S_FALSE.
  cam.conn.RemotePort = testsupport::UnusedPort();
  EXPECT_EQ(cam.put_IOOut1(0), S_OK);
  cam.get_IOOut1(&v);
  EXPECT_EQ(v, 1);
  cam.conn.TCPMode = 0;
  EXPECT_EQ(cam.put_IOOut2(0), S_FALSE);
  // Same mode and same dead port as the switch above, yet S_OK: this setter's result does not
  // reveal the failure.
  EXPECT_EQ(cam.put_ImageUpload(1), S_OK);
}

}  // namespace
