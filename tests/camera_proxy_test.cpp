// Camera requests carried by a real HTTP proxy: tinyproxy on 127.0.0.1 with a
// generated configuration, a scripted camera behind it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "camera/realtime.h"
#include "platform/net/socket_client.h"
#include "support/scripted_peer.h"

// Sends a state query and an output switch through a real tinyproxy process to a scripted camera,
// then checks both ends: the values the control stored and the bytes the camera received. The
// proxy object writes its configuration, starts the process and must report Ready before a request
// is made. The connection names the camera as its host and the proxy as the hop to it. The
// camera's scripted answers are used up in order: query, POST, read-back.
extern char** environ;

namespace {

using testsupport::Script;
using testsupport::ScriptedPeer;

// tinyproxy in the foreground, listening on 127.0.0.1 only, logging to its
// standard error; stopped (by its process id) when the object goes.
class Tinyproxy {
 public:
  Tinyproxy() {
    // The port has to be known before the process starts, since it goes into the configuration and
    // later to the clients.
    port_ = testsupport::FreePortForAServer();
    // mkdtemp overwrites the X characters in place, so the template is a writable array and not a
    // string literal.
    char dir_template[] = "/tmp/tavik-proxy-XXXXXX";
    dir_ = mkdtemp(dir_template);
    conf_ = dir_ + "/tinyproxy.conf";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the proxy is started to read it. The User and Group lines are written only for
    // root, because another user cannot switch accounts.
    std::ofstream(conf_) << "Port " << port_ << "\nListen 127.0.0.1\nAllow 127.0.0.1\n"
                         << "Timeout 30\nMaxClients 8\nLogLevel Critical\n"
                         << (geteuid() == 0 ? "User nobody\nGroup nogroup\n" : "");
    // With -d the process does not detach, so pid_ stays the id of the proxy itself and the
    // destructor can signal and reap it.
    const char* argv[] = {"tinyproxy", "-d", "-c", conf_.c_str(), nullptr};
    if (posix_spawnp(&pid_, "tinyproxy", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
  }
  ~Tinyproxy() {
    // The test on pid_ matters: kill with -1 would signal every process this user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Reaping the child leaves no zombie and makes sure it has ended before its configuration is
      // removed.
      waitpid(pid_, nullptr, 0);
    }
    std::remove(conf_.c_str());
    // rmdir takes only an empty directory, so the file has to go first.
    rmdir(dir_.c_str());
  }
  // True once the proxy accepts connections (bounded wait).
  bool Ready() const {
    if (pid_ <= 0) return false;
    // 50 tries with a 100 ms pause give about 5 seconds when connections are refused at once, plus
    // whatever the connects themselves take.
    for (int i = 0; i < 50; ++i) {
      net::SocketClient probe;
      if (probe.Connect(port_, "127.0.0.1", 1) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  uint16_t port() const { return port_; }

 private:
  uint16_t port_ = 0;
  pid_t pid_ = -1;
  std::string dir_, conf_;
};

TEST(CameraThroughProxy, StateQueryAndSwitchReachTheCameraAndAnswerTheControl) {
  Tinyproxy proxy;
  ASSERT_TRUE(proxy.Ready()) << "tinyproxy did not start";
  const std::string state =
      "HTTP/1.0 200 OK\r\n\r\nTrigger1=0&Trigger2=1&ImageUpload=0&ImageEmail=1&CurrentTime=2004-11-05 "
      "09:07:03\r\n";
  ScriptedPeer camera({
      Script().ReadRequest().Send(state).Close(),
      Script().ReadRequest().Send("HTTP/1.0 204 No Content\r\n\r\n").Close(),
      Script().ReadRequest().Send(state).Close(),
  });

  session::Connection conn;
  session::Credentials cred;
  session::ClockIo io;
  session::Connections links;
  cred.UserName.set("admin");
  cred.Password.set("1234");
  conn.m_sHostName.set("127.0.0.1");
  conn.RemotePort = camera.port();
  conn.TCPMode = 1;
  conn.Timeout = 2;
  conn.ProxyFlag = 1;
  conn.ProxyServer.set("127.0.0.1");
  conn.ProxyPort = proxy.port();

  EXPECT_EQ(camera::GetRealTimeData({conn, cred, io, links}), -1);
  EXPECT_EQ(io.IOOut2.load(), 1);
  EXPECT_EQ(io.EmailImage.load(), 1);
  EXPECT_EQ(io.TimeString.get(), "2004/11/05 09:07:03");
  std::string got = camera.Received(0);
  // rfind with position 0 is a prefix test. The camera sees a plain path in the request line, not
  // the absolute address a proxy is given.
  EXPECT_EQ(got.rfind("GET /IOCONTROL.CGI HTTP/1.0\r\n", 0), 0u) << got;
  EXPECT_NE(got.find("Authorization: Basic YWRtaW46MTIzNA==\r\n"), std::string::npos) << got;
  EXPECT_NE(got.find("User-Agent: admin\r\n"), std::string::npos) << got;
  EXPECT_NE(got.find("Via: "), std::string::npos) << got;  // it did pass the proxy

  // A POST with its body through the proxy, then the read-back.
  EXPECT_TRUE(camera::Switch({conn, cred, io, links}, camera::SwitchItem::kIOOut1, 1));
  std::string post = camera.Received(1);
  EXPECT_EQ(post.rfind("POST /IOCONTROL.CGI HTTP/1.0\r\n", 0), 0u) << post;
  // Only Trigger1 differs from the first answer; the other three values are sent back as the query
  // found them.
  EXPECT_NE(post.find("\r\n\r\nTrigger1=1&Trigger2=1&ImageUpload=0&ImageEmail=1\r\n\r\n"), std::string::npos)
      << post;
  // One connection each for the query, the POST and the read-back. The read-back still says
  // Trigger1=0, and Switch returns true all the same.
  EXPECT_EQ(camera.connections(), 3u);
  EXPECT_EQ(conn.ErrCode.load(), 0);
}

}  // namespace
