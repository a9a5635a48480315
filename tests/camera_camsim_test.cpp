// The control against the simulated camera: target probe, real-time data and
// output switching, in HTTP mode and in TCP mode with the challenge login.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "camsim/camsim.h"
#include "control/gif89a3.h"
#include "platform/com/bstr.h"

namespace {

class CameraCamsim : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    cam.conn.m_sHostName.set("127.0.0.1");
    com::Bstr user = com::BstrFromUtf8("admin");
    cam.put_UserName(user.get());
    cam.put_Password(user.get());
  }
  LONG Get(HRESULT (CGif89a3::*getter)(LONG*)) {
    LONG v = 0;
    (cam.*getter)(&v);
    return v;
  }
  CGif89a3 cam;
};

TEST_F(CameraCamsim, HttpCameraProbedReadAndSwitched) {
  auto state = std::make_shared<camsim::CameraState>();
  camsim::DateTime t;
  t.year = 2004, t.month = 11, t.date = 5, t.hour = 9, t.minute = 7, t.second = 3;
  state->SetClock(t);
  camsim::IoState io;
  io.out2 = 1;
  io.email = 1;
  state->SetIo(io);
  camsim::HttpCamera http(state);

  com::Bstr host = com::BstrFromUtf8("127.0.0.1:" + std::to_string(http.port()));
  cam.put_RemoteHost(host.get());
  ASSERT_EQ(Get(&CGif89a3::get_TCPMode), 1);
  EXPECT_EQ(Get(&CGif89a3::get_RemotePort), http.port());
  auto record = state->DeviceRecord();
  EXPECT_TRUE(std::equal(record.begin(), record.end(), cam.conn.m_byCurrentDevice.begin() + 18));
  auto mac = state->GetMac();
  EXPECT_TRUE(std::equal(mac.begin(), mac.end(), cam.conn.m_byCurrentDevice.begin() + 6));

  LONG v = 0;
  cam.ProbeCamera(&v);
  EXPECT_EQ(v, -1);

  cam.GetRealTimeData(&v);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(Get(&CGif89a3::get_IOOut2), 1);
  EXPECT_EQ(Get(&CGif89a3::get_EmailImage), 1);
  EXPECT_EQ(Get(&CGif89a3::get_Year), 2004);
  EXPECT_EQ(Get(&CGif89a3::get_Day), 5);
  EXPECT_EQ(Get(&CGif89a3::get_Date), 5);

  EXPECT_EQ(cam.put_IOOut1(1), S_OK);
  EXPECT_EQ(state->Io().out1, 1);
  EXPECT_EQ(state->Io().out2, 1);  // the other items sent as stored
  EXPECT_EQ(Get(&CGif89a3::get_IOOut1), 1);  // read back
}

TEST_F(CameraCamsim, TcpCameraWithChallengeLogin) {
  camsim::CameraState::Options so;
  so.tcp.greeting = camsim::TcpSettings::Greeting::kChallenge;
  auto state = std::make_shared<camsim::CameraState>(so);
  state->SetInputs(1, 0);
  camsim::TcpCamera tcp(state);
  cam.conn.TCPMode = 0;
  cam.conn.RemotePort = tcp.port();

  LONG v = 0;
  cam.GetRealTimeData(&v);
  ASSERT_EQ(v, -1) << "login refused: the selector bits differ?";
  EXPECT_EQ(Get(&CGif89a3::get_IOIn1), 1);
  EXPECT_EQ(Get(&CGif89a3::get_IsRealTimeDataConnected), 1);

  EXPECT_EQ(cam.put_IOOut2(1), S_OK);
  EXPECT_EQ(state->Io().out2, 1);
  EXPECT_EQ(Get(&CGif89a3::get_IOOut2), 1);
}

// The one real-time connection serves callers on two threads at once (the
// host's and, in a viewer, the stream's): each query and each switch gets
// its own answer, and all of them travel over the same connection.
TEST_F(CameraCamsim, TcpRealTimeConnectionServesTwoThreads) {
  auto state = std::make_shared<camsim::CameraState>();
  camsim::TcpCamera tcp(state);
  cam.conn.TCPMode = 0;
  cam.conn.RemotePort = tcp.port();
  constexpr int kCalls = 150;
  std::atomic<int> failed_queries{0}, failed_switches{0};
  std::thread queries([&] {
    for (int i = 0; i < kCalls; ++i) {
      LONG v = 0;
      cam.GetRealTimeData(&v);
      if (v != -1) ++failed_queries;
    }
  });
  std::thread switches([&] {
    for (int i = 0; i < kCalls; ++i)
      if (cam.put_IOOut1(i & 1) != S_OK) ++failed_switches;
  });
  queries.join();
  switches.join();
  EXPECT_EQ(failed_queries.load(), 0);
  EXPECT_EQ(failed_switches.load(), 0);
  EXPECT_EQ(state->Io().out1, (kCalls - 1) & 1);
  std::set<uint64_t> connections;
  for (const auto& r : tcp.requests()) connections.insert(r.connection);
  EXPECT_EQ(connections.size(), 1u);
}

}  // namespace
