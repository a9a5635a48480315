// Play and Stop: their guards, the threads they own, and the cost of a
// stalled camera.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sys/clock.h"
#include "platform/sys/fake_clock.h"
#include "stream_fixture.h"
#include "support/hanging_listener.h"
#include "support/scripted_peer.h"

using streamtest::Session;
using streamtest::WaitUntil;
using testsupport::Script;
using testsupport::ScriptedPeer;

namespace {

LONG StatusOf(CGif89a3& c) {
  LONG v = -7;
  c.get_Status(&v);
  return v;
}

TEST(Play, NeedsAWindowAndStartsOneThread) {
  ScriptedPeer peer({Script().ReadRequest().StayOpen()});
  Session s(peer.port());
  s.c->DetachWindow();
  EXPECT_EQ(s.c->Play(), S_OK);
  EXPECT_EQ(s.c->video.m_nPlayState.load(), 0);
  EXPECT_EQ(StatusOf(*s.c), 0);
  EXPECT_FALSE(s.c->video.workers.HasStream());

  s.c->AttachWindow(s.window);
  s.c->Play();
  s.c->Play();
  ASSERT_TRUE(WaitUntil([&] { return peer.connections() >= 1; }, 5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(peer.connections(), 1u);
  EXPECT_EQ(s.c->video.m_nPlayState.load(), 5);
  EXPECT_EQ(StatusOf(*s.c), 1);
  s.c->Stop();
  EXPECT_EQ(s.c->video.m_nPlayState.load(), 2);
  EXPECT_EQ(StatusOf(*s.c), 0);
  // Play again after Stop: a new thread and connection.
  s.c->Play();
  ASSERT_TRUE(WaitUntil([&] { return peer.connections() >= 2; }, 5000));
  s.c->Stop();
}

TEST(Play, UnsettledModeStartsNothing) {
  Session s(testsupport::UnusedPort(), 99);
  auto start = std::chrono::steady_clock::now();
  s.c->Play();
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::milliseconds(3000));
  EXPECT_EQ(s.c->video.m_nPlayState.load(), 0);
  EXPECT_EQ(StatusOf(*s.c), 0);
  EXPECT_FALSE(s.c->video.workers.HasStream());
}

TEST(Stop, WhenNotPlayingLeavesStatus) {
  Session s(testsupport::UnusedPort());
  s.c->put_Set4XXStatus(2);
  EXPECT_EQ(s.c->Stop(), S_OK);
  EXPECT_EQ(StatusOf(*s.c), 2);
  EXPECT_EQ(s.c->video.m_nPlayState.load(), 0);
}

TEST(Stop, DestroyingAPlayingSessionJoinsItsThreads) {
  ScriptedPeer peer({Script().ReadRequest().StayOpen()});
  {
    Session s(peer.port());
    s.c->Play();
    s.c->WindowProc(101, 0, 0);  // a pipeline run of its own, on m_byJpeg
    ASSERT_TRUE(WaitUntil([&] { return peer.connections() >= 1; }, 5000));
  }
  EXPECT_TRUE(peer.WaitFinished(1, 5000));  // the session closed its connection
}

TEST(WindowMessages, RouteToTheSession) {
  Session s(testsupport::UnusedPort());
  EXPECT_EQ(s.c->WindowProc(win::WM_ERASEBKGND, 0, 0), 1);
  s.c->cred.AuthType = 1;
  EXPECT_EQ(s.c->WindowProc(101, 0, 0), 1);
  EXPECT_EQ(s.c->cred.AuthType.load(), 0);
  EXPECT_EQ(s.c->WindowProc(win::WM_PAINT, 0, 0), 0);
  s.c->Play();
  s.c->WindowProc(win::WM_DESTROY, 0, 0);  // stops the video
  EXPECT_EQ(s.c->video.m_nPlayState.load(), 2);
}

// A camera whose connects hang: Stop must not wait for the connect time-out.
TEST(Stop, EndsAConnectInProgress) {
  for (int mode : {1, 0}) {
    testsupport::HangingListener hang;
    Session s(hang.port(), mode);
    s.c->conn.m_lConnectTimeout = 30;
    s.c->conn.Timeout = 30;
    s.c->Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto t0 = std::chrono::steady_clock::now();
    s.c->Stop();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(ms, 3000) << "TCPMode " << mode;
    EXPECT_EQ(s.c->video.m_nPlayState.load(), 2) << "TCPMode " << mode;
  }
}

// On a fake clock, so the interval is exact whatever the machine does
// meanwhile. In the last case the tick count wraps within the interval.
TEST(FrameRate, CountsPerSecondBetweenReads) {
  struct Case {
    uint32_t start_ms;  // the clock when the count starts
    int32_t pictures;
    uint32_t interval_ms;
    double rate;
  } cases[] = {
      {1000000, 20, 200, 100.0}, {1000000, 30, 1000, 30.0},     {1000000, 1, 3, 1000.0 / 3},
      {1000000, 0, 500, 0.0},    {0xFFFFFF00u, 64, 512, 125.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pictures);
    sys::FakeClock clock(c.start_ms);
    Session s(testsupport::UnusedPort());
    s.c->UseClock(clock);
    s.c->video.m_nFrameCount = c.pictures;
    clock.AdvanceMs(c.interval_ms);
    double rate = -1;
    ASSERT_EQ(s.c->get_FrameRate(&rate), S_OK);
    EXPECT_DOUBLE_EQ(rate, c.rate);
    EXPECT_EQ(s.c->video.m_nFrameCount.load(), 0);

    // A second read in the same millisecond: no interval, so the last value
    // stands and the count runs on into the next read.
    s.c->video.m_nFrameCount = 5;
    double again = -1;
    s.c->get_FrameRate(&again);
    EXPECT_DOUBLE_EQ(again, c.rate);
    EXPECT_EQ(s.c->video.m_nFrameCount.load(), 5);
    clock.AdvanceMs(100);
    s.c->get_FrameRate(&again);
    EXPECT_DOUBLE_EQ(again, 50.0);
  }
}

TEST(Play, WaitsForAnOldThreadThatStopGaveUpOn) {
  // The old thread is held inside the pipeline (the test owns its lock) when
  // the session is told to stop, as after a Stop that gave up waiting.
  const std::string stream =
      "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=--b\r\n\r\n"
      "Content-Type: image/jpeg\r\n\r\n" +
      std::string(200, 'j') + "\r\n--b\r\nContent-Type: image/jpeg\r\n";
  ScriptedPeer peer({Script().ReadRequest().Send(stream).StayOpen(), Script().ReadRequest().StayOpen()});
  Session s(peer.port());
  std::unique_lock<std::mutex> held(s.c->video.workers.pipeline_mu);
  s.c->Play();
  ASSERT_TRUE(WaitUntil([&] { return s.handed_on() == 1; }, 5000));  // now waiting for the lock
  s.c->video.m_nPlayState = 1;
  auto start = std::chrono::steady_clock::now();
  s.c->Play();  // the old thread cannot end: nothing starts
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
  EXPECT_EQ(s.c->video.m_nPlayState.load(), 1);
  EXPECT_EQ(peer.connections(), 1u);
  held.unlock();
  ASSERT_TRUE(WaitUntil([&] { return s.c->video.m_nPlayState.load() == 2; }, 5000));
  s.c->Play();  // the old thread has ended: a new stream starts
  EXPECT_TRUE(WaitUntil([&] { return peer.connections() == 2; }, 5000));
  EXPECT_EQ(s.c->video.m_nPlayState.load(), 5);
  s.c->Stop();
}

TEST(Play, StatusFollowsRecordingAtEachTurn) {
  ScriptedPeer peer({Script().ReadRequest().StayOpen()});
  Session s(peer.port());
  s.c->Play();
  ASSERT_TRUE(WaitUntil([&] { return peer.Received(0).size() > 0; }, 5000));
  // While recording the thread leaves Status alone; once recording ends it
  // sets Status back to 1, even on a silent stream.
  s.c->rec.Recording = 1;
  s.c->video.Status = 2;
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(StatusOf(*s.c), 2);
  s.c->rec.Recording = 0;
  EXPECT_TRUE(WaitUntil([&] { return StatusOf(*s.c) == 1; }, 2000));
  s.c->Stop();
  EXPECT_EQ(StatusOf(*s.c), 0);
}

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

TEST(Play, StalledCameraCostsNoProcessorTime) {
  // The camera takes the request and then says nothing.
  ScriptedPeer peer({Script().ReadRequest().StayOpen()});
  Session s(peer.port());
  s.c->Play();
  ASSERT_TRUE(WaitUntil([&] { return peer.Received(0).size() > 0; }, 5000));
  double cpu0 = ProcessCpuSeconds();
  auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  double cpu = ProcessCpuSeconds() - cpu0;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(cpu / wall, 0.05) << cpu << " s of CPU in " << wall << " s";
  EXPECT_EQ(StatusOf(*s.c), 1);
  s.c->Stop();
}

}  // namespace
