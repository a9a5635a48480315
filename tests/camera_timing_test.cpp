// Timing rules of the camera operations on a fake clock, at their
// boundaries and without waiting them out: the connect time-out the probe
// measures from the camera's timing answer, and a datagram command's wait
// per try and its pause after a silent try.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "config_test_fixture.h"
#include "platform/com/bstr.h"
#include "platform/sys/fake_clock.h"
#include "stream_fixture.h"
#include "support/scripted_peer.h"

namespace {

using testsupport::Script;
using testsupport::ScriptedPeer;

// m_lConnectTimeout = (milliseconds until the timing answer) x 3 / 1000 + 15.
TEST(ProbeTiming, ConnectTimeoutFromTheTimingAnswer) {
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
  struct Case {
    int64_t answer_after_ms;
    int32_t connect_timeout;
  } cases[] = {{0, 15}, {333, 15}, {334, 16}, {2000, 21}, {59999, 194}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer_after_ms);
    sys::FakeClock clock;
    // The timing request is answered once the clock has moved on; the
    // device request that follows is not answered.
    ScriptedPeer camera({Script()
                             .ReadRequest()
                             .Call([&] { clock.AdvanceMs(c.answer_after_ms); })
                             .Send("HTTP/1.0 200 OK\r\n\r\n<html></html>")
                             .Close()});
    CGif89a3 s;
    s.UseClock(clock);
    s.conn.Timeout = 1;
    com::Bstr host = com::BstrFromUtf8("127.0.0.1:" + std::to_string(camera.port()));
    ASSERT_EQ(s.put_RemoteHost(host.get()), S_OK);
    EXPECT_EQ(s.conn.m_lConnectTimeout.load(), c.connect_timeout);
  }
}

class DatagramTiming : public configtest::SimCameraTest {};

// A silent camera: each of the three tries waits m_nDatagramTimeout (2 s)
// of the clock, and each silent try is followed by a pause of 300 ms.
TEST_F(DatagramTiming, WaitPerTryAndPauseAfterSilence) {
  camsim::DatagramCamera::Faults silent;
  silent.silent = true;
  dgram_->SetFaults(silent);
  sys::FakeClock clock;
  CGif89a3 c;
  Aim(c, 0);
  c.UseClock(clock);
  auto tries_seen = [&] { return Datagrams(6).size(); };
  // Lets the command see the clock's new time.
  auto let_it_look = [&](uint64_t mark) { ASSERT_TRUE(clock.AwaitReads(mark, 6)); };

  LONG result = 5;
  auto call = std::async(std::launch::async, [&] { return c.RequestDownload(&result); });
  for (size_t attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_TRUE(streamtest::WaitUntil([&] { return tries_seen() == attempt; }, 5000));
    uint64_t mark = clock.Mark();
    clock.AdvanceMs(1999);  // the try still waits
    let_it_look(mark);
    mark = clock.Mark();
    clock.AdvanceMs(1);  // the try ends: the pause begins
    let_it_look(mark);
    mark = clock.Mark();
    clock.AdvanceMs(299);
    let_it_look(mark);
    EXPECT_EQ(tries_seen(), attempt);  // no new try during the pause
    EXPECT_EQ(call.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    clock.AdvanceMs(1);
  }
  ASSERT_EQ(call.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(call.get(), S_OK);
  EXPECT_EQ(result, 15);  // no answer
  EXPECT_EQ(c.conn.ErrCode.load(), 15);
  EXPECT_EQ(tries_seen(), 3u);
}

}  // namespace
