// The TCP picture protocol of a playing session, against the simulated
// TCP-mode camera and byte-scripted peers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "camsim/camsim.h"
#include "stream_fixture.h"
#include "support/scripted_peer.h"

using streamtest::Session;
using streamtest::WaitUntil;
using testsupport::Script;
using testsupport::ScriptedPeer;

namespace {

std::string Length(uint32_t n) { return std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)}; }

// Median gap between the camera's recorded "0110" requests, in ms.
long MedianRequestGap(const camsim::TcpCamera& cam) {
  std::vector<std::chrono::system_clock::time_point> at;
  for (const auto& r : cam.requests())
    if (r.bytes == "0110") at.push_back(r.at);
  std::vector<long> gaps;
  for (size_t i = 1; i < at.size(); ++i)
    gaps.push_back(long(std::chrono::duration_cast<std::chrono::milliseconds>(at[i] - at[i - 1]).count()));
  if (gaps.empty()) return -1;
  std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
  return gaps[gaps.size() / 2];
}

TEST(TcpStream, PacesRequestsByTheCamerasFrameRate) {
  struct Case {
    uint16_t rate;
    long min_gap, max_gap;
  } cases[] = {{9, 90, 200}, {0, 0, 40}};
  for (const auto& c : cases) {
    auto state = std::make_shared<camsim::CameraState>();
    camsim::TcpSettings t;
    t.frame_rate = c.rate;
    state->SetTcp(t);
    camsim::TcpCamera cam(state);
    Session s(cam.port(), 0);
    s.c->Play();
    ASSERT_TRUE(WaitUntil([&] { return s.handed_on() >= 6; }, 10000)) << c.rate;
    s.c->Stop();
    EXPECT_EQ(s.c->pictures.m_lCameraRate.load(), c.rate);
    long gap = MedianRequestGap(cam);
    EXPECT_GE(gap, c.min_gap) << c.rate;
    EXPECT_LE(gap, c.max_gap) << c.rate;
  }
}

TEST(TcpStream, SendsEndOfStreamOnBothConnectionsAfterStop) {
  auto state = std::make_shared<camsim::CameraState>();
  camsim::TcpCamera cam(state);
  Session s(cam.port(), 0);
  LONG ok = 0;
  s.c->GetRealTimeData(&ok);  // opens the real-time connection
  ASSERT_EQ(ok, -1);
  s.c->Play();
  ASSERT_TRUE(WaitUntil([&] { return s.handed_on() >= 2; }, 10000));
  s.c->Stop();
  EXPECT_FALSE(s.c->links.picture.IsConnected());
  EXPECT_FALSE(s.c->links.realtime.IsConnected());
  ASSERT_TRUE(WaitUntil(
      [&] {
        size_t n = 0;
        for (const auto& r : cam.requests()) n += r.bytes == "1111";
        return n >= 2;
      },
      5000));
  std::vector<uint64_t> connections;
  for (const auto& r : cam.requests())
    if (r.bytes == "1111") connections.push_back(r.connection);
  ASSERT_EQ(connections.size(), 2u);
  EXPECT_NE(connections[0], connections[1]);
}

// A stop that comes while a picture is still arriving ends the stream as
// any other: "1111" goes out on that connection before it closes (it once
// counted as a broken connection and was closed without a word).
TEST(TcpStream, StopDuringAPictureStillSaysEndOfStream) {
  ScriptedPeer peer({Script()
                         .Send("0200" + std::string(126, '\0'))
                         .Read(4)
                         .Send(Length(1000) + std::string(10, 'p'))  // the rest never comes
                         .StayOpen()});
  Session s(peer.port(), 0);
  s.c->conn.Timeout = 30;  // the read would wait long: only the stop ends it
  s.c->Play();
  ASSERT_TRUE(WaitUntil([&] { return peer.Received(0).size() >= 4; }, 10000));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the partial picture is being read
  s.c->Stop();
  EXPECT_TRUE(WaitUntil([&] { return peer.Received(0) == "01101111"; }, 5000)) << peer.Received(0);
  EXPECT_EQ(peer.connections(), 1u);
}

TEST(TcpStream, GreetingVariantsOnTheWire) {
  using G = camsim::TcpSettings::Greeting;
  struct Case {
    const char* name;
    G greeting;
    std::string open_code;
    bool pictures;
  } cases[] = {
      {"0201", G::kOpen, "0201", true},
      {"0501 passed over", G::kSkip, "0200", true},
      {"refused", G::kRefuse, "0200", false},
  };
  for (const auto& c : cases) {
    auto state = std::make_shared<camsim::CameraState>();
    camsim::TcpSettings t;
    t.greeting = c.greeting;
    t.open_code = c.open_code;
    state->SetTcp(t);
    camsim::TcpCamera cam(state);
    Session s(cam.port(), 0);
    s.c->Play();
    if (c.pictures) {
      EXPECT_TRUE(WaitUntil([&] { return s.handed_on() >= 2; }, 10000)) << c.name;
    } else {
      // Refused: a new connection every 100 ms or so, no picture.
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
      EXPECT_EQ(s.handed_on(), 0u) << c.name;
    }
    s.c->Stop();
    EXPECT_EQ(s.c->video.m_nPlayState.load(), 2) << c.name;
  }
}

TEST(TcpStream, LengthLimitIs65536) {
  std::string payload(126, '\0');
  ScriptedPeer peer({
      Script()
          .Send("0200" + payload)
          .Read(4)
          .Send(Length(65536) + std::string(65536, 'p'))
          .Read(4)
          .Send(Length(65537))
          .StayOpen(),
      Script().Send("0200" + payload).StayOpen(),
  });
  Session s(peer.port(), 0);
  s.c->Play();
  ASSERT_TRUE(WaitUntil([&] { return peer.connections() >= 2; }, 10000));
  EXPECT_EQ(s.handed_on(), 1u);
  EXPECT_EQ(s.c->pictures.m_lLastJpegLen.load(), 65536);
  s.c->Stop();
  EXPECT_EQ(peer.Received(0).substr(0, 8), "01100110");
}

TEST(TcpStream, AuthenticatesWithUserAndPassword) {
  auto state = std::make_shared<camsim::CameraState>();
  camsim::TcpSettings t;
  t.greeting = camsim::TcpSettings::Greeting::kChallenge;
  state->SetTcp(t);
  camsim::TcpCamera cam(state);
  Session s(cam.port(), 0);
  s.c->Play();
  EXPECT_TRUE(WaitUntil([&] { return s.handed_on() >= 2; }, 10000));
  s.c->cred.Password.set("wrong");
  s.c->Stop();
  // A wrong password is refused and retried every 100 ms; no picture comes.
  Session bad(cam.port(), 0);
  bad.c->cred.Password.set("wrong");
  bad.c->Play();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(bad.handed_on(), 0u);
  bad.c->Stop();
}

}  // namespace
