// The HTTP picture stream of a playing session, against the simulated camera
// and against byte-scripted peers for the edge cases of the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "camsim/camsim.h"
#include "platform/sys/debug.h"
#include "stream_fixture.h"
#include "support/scripted_peer.h"

using streamtest::Session;
using streamtest::WaitUntil;
using testsupport::Script;
using testsupport::ScriptedPeer;

namespace {

const std::string kBoundary = "--bnd";
const std::string kHead =
    "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=" + kBoundary + "\r\n\r\n";
const std::string kRequest =
    "GET /VIDEO.CGI HTTP/1.0\r\nUser-Agent: admin\r\nAuthorization: Basic YWRtaW46YWRtaW4=\r\n\r\n";

// A part whose handed-on length (data + CR LF + boundary + 1) is `total`.
std::string PartOfTotal(size_t total, const std::string& headers = "Content-Type: image/jpeg\r\n") {
  return headers + "\r\n" + std::string(total - 2 - kBoundary.size() - 1, 'j') + "\r\n" + kBoundary + "\r\n";
}

TEST(HttpStream, PlaysTheSimulatedCamera) {
  auto state = std::make_shared<camsim::CameraState>();
  camsim::HttpOptions o;
  o.video.fps = 25;
  camsim::HttpCamera cam(state, o);
  Session s(cam.port());
  ASSERT_EQ(s.c->Play(), S_OK);
  LONG status = 0;
  s.c->get_Status(&status);
  EXPECT_EQ(status, 1);
  ASSERT_TRUE(WaitUntil([&] { return s.handed_on() >= 5; }, 10000));
  EXPECT_GT(s.c->pictures.m_lLastJpegLen.load(), 100);
  EXPECT_EQ(s.c->pictures.m_bLastJpegBusy.load(), 0);
  EXPECT_GE(s.c->clock_io.Year.load(), 2000);  // from the parts' Date lines
  EXPECT_EQ(s.c->clock_io.TimeString.get().size(), 19u);
  ASSERT_TRUE(WaitUntil([&] { return s.c->video.m_nFrameCount.load() > 0; }, 5000));  // the pipeline ran
  auto requests = cam.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].bytes, kRequest);

  ASSERT_EQ(s.c->Stop(), S_OK);
  s.c->get_Status(&status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(s.c->video.m_nPlayState.load(), 2);
  EXPECT_FALSE(s.c->video.workers.HasStream());
  EXPECT_FALSE(s.c->links.picture.IsConnected());
  // The end asked the control's window for a redraw.
  bool paint = false;
  while (auto m = win::GetMessage(s.window, 0)) paint |= m->message == win::WM_PAINT;
  EXPECT_TRUE(paint);
}

TEST(HttpStream, ReaderEdgeCasesOnTheWire) {
  // Upper-case Content-Length is not the length: the part ends at the
  // boundary. 100 bytes are dropped, 101 handed on. The Date line sets the
  // camera's clock and I/O fields.
  std::string stream = kHead + kBoundary + "\r\n" +
                       PartOfTotal(400, "Content-Type: image/jpeg\r\nContent-Length: 5000\r\n") +
                       PartOfTotal(100) +
                       PartOfTotal(101, "Content-type: image/jpeg\r\nDate: 2004-11-05 12:34:56 O_1001\r\n") +
                       "Content-Type: image/jpeg\r\n";
  ScriptedPeer peer({Script().ReadRequest().Send(stream).StayOpen()});
  std::mutex mu;
  std::vector<std::string> debug_lines;
  auto old_sink = sys::SetDebugSink([&](std::string_view line) {
    std::lock_guard<std::mutex> lock(mu);
    debug_lines.emplace_back(line);
  });
  Session s(peer.port());
  s.c->Play();
  ASSERT_TRUE(WaitUntil([&] { return s.handed_on() >= 2; }, 10000));
  s.c->Stop();
  sys::SetDebugSink(old_sink);
  {
    std::lock_guard<std::mutex> lock(mu);
    EXPECT_NE(std::find(debug_lines.begin(), debug_lines.end(), "Date: 2004-11-05 12:34:56 O_1001"),
              debug_lines.end());
  }
  EXPECT_EQ(s.handed_on(), 2u);
  EXPECT_EQ(s.c->pictures.m_lLastJpegLen.load(), 101);
  EXPECT_EQ(s.c->clock_io.Year.load(), 2004);
  EXPECT_EQ(s.c->clock_io.Month.load(), 11);
  EXPECT_EQ(s.c->clock_io.Day.load(), 5);
  EXPECT_EQ(s.c->clock_io.Hour.load(), 12);
  EXPECT_EQ(s.c->clock_io.Minute.load(), 34);
  EXPECT_EQ(s.c->clock_io.Second.load(), 56);
  EXPECT_EQ(s.c->clock_io.TimeString.get(), "2004/11/05 12:34:56");
  EXPECT_EQ(s.c->clock_io.IOOut1.load(), 1);
  EXPECT_EQ(s.c->clock_io.IOOut2.load(), 0);
  EXPECT_EQ(s.c->clock_io.ImageUpload.load(), 0);
  EXPECT_EQ(s.c->clock_io.EmailImage.load(), 1);
  EXPECT_EQ(peer.Received(0), kRequest);
}

// A 401 answer without "200" is data and yields no picture. A camera that
// then closes is reconnected after the 2 s pause; one that stays connected
// and silent only once the silence limit (2 x m_lConnectTimeout s) is out.
TEST(HttpStream, UnauthorizedIsDataThenTheStreamReconnects) {
  struct Case {
    const char* name;
    bool camera_closes;
    long min_ms, max_ms;  // from Play to the second connection
  } cases[] = {
      {"camera closes", true, 1800, 4000},          // the pause alone
      {"camera stays silent", false, 5800, 12000},  // 4 s of silence, then the pause
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string answer =
        "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"cam\"\r\n\r\nno access";
    Script first = Script().ReadRequest().Send(answer);
    ScriptedPeer peer(
        {c.camera_closes ? first.Close() : first.StayOpen(), Script().ReadRequest().StayOpen()});
    Session s(peer.port());
    s.c->conn.m_lConnectTimeout = 2;  // silence limit 4 s
    auto start = std::chrono::steady_clock::now();
    s.c->Play();
    ASSERT_TRUE(WaitUntil([&] { return peer.connections() >= 2; }, 15000));
    auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(waited.count(), c.min_ms);
    EXPECT_LT(waited.count(), c.max_ms);
    ASSERT_TRUE(WaitUntil([&] { return peer.Received(1).size() == kRequest.size(); }, 5000));
    EXPECT_EQ(peer.Received(1), peer.Received(0));  // the same credentials again
    EXPECT_EQ(s.handed_on(), 0u);
    LONG status = 0;
    s.c->get_Status(&status);
    EXPECT_EQ(status, 1);  // nothing of this reaches the host
    s.c->Stop();
  }
}

TEST(HttpStream, SendsTheProxyFormThroughTheProxy) {
  ScriptedPeer peer({Script().ReadRequest().StayOpen()});
  Session s(testsupport::UnusedPort());
  s.c->conn.m_sHostName.set("camera.invalid");  // reached only through the proxy
  s.c->conn.RemotePort = 8481;
  s.c->conn.ProxyFlag = 1;
  s.c->conn.ProxyServer.set("127.0.0.1");
  s.c->conn.ProxyPort = peer.port();
  s.c->Play();
  ASSERT_TRUE(WaitUntil([&] { return peer.Received(0).size() > 0; }, 5000));
  EXPECT_EQ(peer.Received(0),
            "GET HTTP://camera.invalid:8481/VIDEO.CGI HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\nHost: "
            "camera.invalid\r\n"
            "User-Agent: admin\r\nAuthorization: Basic YWRtaW46YWRtaW4=\r\n\r\n");
  s.c->Stop();
}

// A status line holding "401" after "HTTP" reconnects at once (after the
// pause), even though a "200" made it a header block.
TEST(HttpStream, RefusedStatusLineReconnectsAfterThePause) {
  ScriptedPeer peer({Script()
                         .ReadRequest()
                         .Send("HTTP/1.0 401 Unauthorized 200\r\nX-Filler: 0123456789\r\n\r\n")
                         .StayOpen(),
                     Script().ReadRequest().StayOpen()});
  Session s(peer.port());
  auto start = std::chrono::steady_clock::now();
  s.c->Play();
  ASSERT_TRUE(WaitUntil([&] { return peer.connections() >= 2; }, 10000));
  auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_GE(waited.count(), 1800);  // the 2 s pause, not the silence limit (10 s)
  EXPECT_LT(waited.count(), 6000);
  s.c->Stop();
}

TEST(HttpStream, CameraFaultsNeverReachTheHost) {
  struct Case {
    const char* name;
    camsim::Faults faults;
    bool pictures;  // whether pictures still arrive
  } cases[] = {
      {"no part length",
       [] {
         camsim::Faults f;
         f.no_part_length = true;
         return f;
       }(),
       true},
      // No part ever ends: the collection limit reconnects.
      {"wrong boundary",
       [] {
         camsim::Faults f;
         f.wrong_boundary = true;
         return f;
       }(),
       false},
      {"picture beyond the collection limit",
       [] {
         camsim::Faults f;
         f.oversized_part = 160000;
         return f;
       }(),
       false},
  };
  for (const auto& c : cases) {
    auto state = std::make_shared<camsim::CameraState>();
    camsim::HttpOptions o;
    o.video.fps = 25;
    o.faults = c.faults;
    camsim::HttpCamera cam(state, o);
    Session s(cam.port());
    s.c->Play();
    if (c.pictures) {
      EXPECT_TRUE(WaitUntil([&] { return s.handed_on() >= 3; }, 10000)) << c.name;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      EXPECT_EQ(s.handed_on(), 0u) << c.name;
    }
    LONG status = 0;
    s.c->get_Status(&status);
    EXPECT_EQ(status, 1) << c.name;
    EXPECT_EQ(s.c->conn.ErrCode.load(), 0) << c.name;
    s.c->Stop();
  }
}

TEST(HttpStream, CollectionLimitReconnects) {
  auto state = std::make_shared<camsim::CameraState>();
  camsim::HttpOptions o;
  o.video.fps = 25;
  o.faults.oversized_part = 160000;
  camsim::HttpCamera cam(state, o);
  Session s(cam.port());
  s.c->Play();
  // More than 150000 bytes without a picture: a new connection after the
  // 2 s pause (not the 10 s silence limit).
  EXPECT_TRUE(WaitUntil([&] { return cam.requests().size() >= 2; }, 6000));
  EXPECT_EQ(s.handed_on(), 0u);
  s.c->Stop();
}

TEST(HttpStream, ConnectFailureRetriesUntilStop) {
  Session s(testsupport::UnusedPort());
  s.c->Play();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  LONG status = 0;
  s.c->get_Status(&status);
  EXPECT_EQ(status, 1);
  auto start = std::chrono::steady_clock::now();
  s.c->Stop();
  // Stop wakes the retry pause at once.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_EQ(s.c->video.m_nPlayState.load(), 2);
}

}  // namespace
