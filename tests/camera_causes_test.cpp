// Why a camera operation failed, as conn.last_failure names it: each cause
// against the operations it can end, through the members. Refused: a port
// held by a bound socket that never listens; timed out: a listener whose
// connects hang, or a peer that takes the request and stays silent; login
// refused: the simulated camera with a wrong password, a TCP-mode greeting
// whose answer it refuses, a web form it turns down; unresolved: a name the
// stand-in resolver does not know (no query leaves the machine).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "camsim/camsim.h"
#include "camsim/family4xx_camera.h"
#include "camsim/http_camera.h"
#include "camsim/tcp_camera.h"
#include "control/gif89a3.h"
#include "platform/com/bstr.h"
#include "platform/net/resolver.h"
#include "support/hanging_listener.h"
#include "support/scripted_peer.h"

namespace {

using session::Cause;

bool NoNames(const std::string&, uint32_t*) { return false; }

struct Operation {
  const char* name;
  std::function<void(CGif89a3&)> run;
};

void Call(CGif89a3& c, HRESULT (CGif89a3::*m)(LONG*)) {
  LONG v = 0;
  (c.*m)(&v);
}

// The HTTP-mode operations, each on a connection of its own to RemotePort
// (the 4XX frame to Qrb4xxIPort). The ones that add 5 s to the connect
// limit are left out where the connect is meant to hang.
std::vector<Operation> HttpOperations(bool with_extra_connect_time) {
  std::vector<Operation> ops = {
      {"GetRealTimeData", [](CGif89a3& c) { Call(c, &CGif89a3::GetRealTimeData); }},
      {"IOOut1 put", [](CGif89a3& c) { c.put_IOOut1(1); }},
      {"Reset", [](CGif89a3& c) { Call(c, &CGif89a3::Reset); }},
      {"SetConfig",
       [](CGif89a3& c) {
         LONG v = 0;
         c.SetConfig(0, 0, &v);
       }},
      {"Qrb4XXLogin",
       [](CGif89a3& c) {
         com::Bstr u = com::BstrFromUtf8("admin"), p = com::BstrFromUtf8("admin");
         LONG v = 0;
         c.Qrb4XXLogin(u.get(), p.get(), &v);
       }},
      {"GetQ4xxValue",
       [](CGif89a3& c) {
         com::Bstr v;
         c.GetQ4xxValue(1, v.out());
       }},
  };
  if (with_extra_connect_time) {
    ops.push_back({"GetConfig", [](CGif89a3& c) { Call(c, &CGif89a3::GetConfig); }});
    ops.push_back({"ProbeCamera", [](CGif89a3& c) { Call(c, &CGif89a3::ProbeCamera); }});
  }
  return ops;
}

class Causes : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    net::SetNameResolver(NoNames);
  }
  void TearDown() override { net::SetNameResolver(nullptr); }

  // A session aimed at host:port in the given mode, with short limits.
  static std::unique_ptr<CGif89a3> Aimed(const std::string& host, int port, int mode = 1) {
    auto c = std::make_unique<CGif89a3>();
    c->conn.m_sHostName.set(host);
    c->conn.RemotePort = port;
    c->f4xx.Qrb4xxIPort = port;
    c->conn.TCPMode = mode;
    c->conn.ProxyFlag = 0;
    c->conn.m_lConnectTimeout = 1;
    c->conn.Timeout = 1;
    return c;
  }

  // Runs every operation on a fresh session and checks the cause it leaves.
  static void Expect(const std::vector<Operation>& ops,
                     const std::function<std::unique_ptr<CGif89a3>()>& make, Cause cause,
                     const std::string& where, const std::string& detail = "") {
    for (const Operation& op : ops) {
      SCOPED_TRACE(op.name);
      auto c = make();
      c->conn.last_failure.Set({Cause::kClosed, "left over", ""});  // an operation starts afresh
      op.run(*c);
      session::Failure f = c->conn.last_failure.Get();
      EXPECT_EQ(f.cause, cause) << f.where << " " << f.detail;
      EXPECT_EQ(f.where, where);
      if (!detail.empty()) EXPECT_EQ(f.detail, detail);
    }
  }
};

TEST_F(Causes, RefusedConnect) {
  const int port = testsupport::UnusedPort();
  Expect(
      HttpOperations(true), [&] { return Aimed("127.0.0.1", port); }, Cause::kRefused,
      "127.0.0.1:" + std::to_string(port));
}

TEST_F(Causes, UnresolvedName) {
  Expect(
      HttpOperations(true), [] { return Aimed("cam.example.invalid", 80); }, Cause::kUnresolved,
      "cam.example.invalid");
  // The datagram route resolves the name too.
  Expect(
      {{"GetConfig by datagram", [](CGif89a3& c) { Call(c, &CGif89a3::GetConfig); }},
       {"ProbeCamera by datagram", [](CGif89a3& c) { Call(c, &CGif89a3::ProbeCamera); }}},
      [] { return Aimed("cam.example.invalid", 80, 0); }, Cause::kUnresolved, "cam.example.invalid");
}

TEST_F(Causes, ConnectThatHangs) {
  testsupport::HangingListener hanging;
  Expect(
      HttpOperations(false), [&] { return Aimed("127.0.0.1", hanging.port()); }, Cause::kTimedOut,
      "127.0.0.1:" + std::to_string(hanging.port()), "no connection within 1 s");
}

TEST_F(Causes, AnswerThatNeverComes) {
  std::vector<testsupport::Script> silent(8, testsupport::Script().Read(1).StayOpen());
  testsupport::ScriptedPeer peer(silent);
  Expect(
      {{"GetRealTimeData", [](CGif89a3& c) { Call(c, &CGif89a3::GetRealTimeData); }},
       {"Reset", [](CGif89a3& c) { Call(c, &CGif89a3::Reset); }}},
      [&] { return Aimed("127.0.0.1", peer.port()); }, Cause::kTimedOut,
      "127.0.0.1:" + std::to_string(peer.port()), "no answer within 1 s");
}

TEST_F(Causes, LoginRefused) {
  auto state = std::make_shared<camsim::CameraState>();
  camsim::HttpCamera http(state);
  auto wrong_password = [&] {
    auto c = Aimed("127.0.0.1", http.port());
    c->cred.UserName.set("admin");
    c->cred.Password.set("wrong");
    return c;
  };
  std::vector<Operation> ops = HttpOperations(true);
  ops.erase(ops.begin() + 4, ops.begin() + 6);  // the 4XX family has no HTTP login
  Expect(ops, wrong_password, Cause::kLoginRefused, "127.0.0.1:" + std::to_string(http.port()),
         "HTTP/1.0 401 Unauthorized");

  // A TCP-mode camera that refuses the challenge answer, for the real-time
  // query and an output switch.
  camsim::CameraState::Options challenge;
  challenge.tcp.greeting = camsim::TcpSettings::Greeting::kChallenge;
  camsim::TcpCamera tcp(std::make_shared<camsim::CameraState>(challenge));
  Expect(
      {{"GetRealTimeData", [](CGif89a3& c) { Call(c, &CGif89a3::GetRealTimeData); }},
       {"IOOut1 put", [](CGif89a3& c) { c.put_IOOut1(1); }}},
      [&] {
        auto c = Aimed("127.0.0.1", tcp.port(), 0);
        c->cred.UserName.set("admin");
        c->cred.Password.set("wrong");
        return c;
      },
      Cause::kLoginRefused, "127.0.0.1:" + std::to_string(tcp.port()));

  // A web-form camera that turns the login down.
  camsim::Family4xxCamera f4xx;
  Expect(
      {{"Qrb4XXLogin with a wrong password",
        [](CGif89a3& c) {
          com::Bstr u = com::BstrFromUtf8("admin"), p = com::BstrFromUtf8("wrong");
          LONG v = 0;
          c.Qrb4XXLogin(u.get(), p.get(), &v);
        }}},
      [&] { return Aimed("127.0.0.1", f4xx.web_port()); }, Cause::kLoginRefused,
      "127.0.0.1:" + std::to_string(f4xx.web_port()));
}

// A success leaves no cause behind.
TEST_F(Causes, SuccessClearsTheCause) {
  auto state = std::make_shared<camsim::CameraState>();
  camsim::HttpCamera http(state);
  auto c = Aimed("127.0.0.1", http.port());
  c->cred.UserName.set("admin");
  c->cred.Password.set("admin");
  c->conn.last_failure.Set({Cause::kRefused, "earlier", ""});
  LONG v = 0;
  c->GetRealTimeData(&v);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(c->conn.last_failure.Get().cause, Cause::kNone);
}

}  // namespace
